#pragma once
// The root element of every UI context: wraps the context's engine document, fills it, and is a
// vertical navigation container. The arrow keys move the focus through the navigation containers
// below it. It remembers the element that last had focus and the focusable element the pointer
// last moved over.

#include "vexoui/element.hpp"

namespace vexoui::engine {
class Document;
}

namespace vexoui {

class Document : public Element {
public:
    Document(ResourceId resource_id, engine::Document* document);
    ~Document() override;

    std::string_view get_type_name() const override { return "Document"; }
    // Moves the focus on an arrow key bubbling up from the focused element; true when the key was used.
    bool handle_key_navigation(engine::Event& event) override;
    // On an update asked for by queue_update_once, remembers the open context's focused element.
    void handle_event(const Event& event) override;

    // Asks for one update, unless one is already pending.
    void queue_update_once();
    // Remembers the element as the pointer's candidate when it can take focus.
    NavState note_focus_candidate(Element* hovered);
    Element* focused_element() const { return focused_element_; }
    Element* hover_candidate() const { return hover_candidate_; }
    // Called before the element is destroyed.
    void forget_child(const Element* element);

private:
    Element* focused_element_ = nullptr;
    Element* hover_candidate_ = nullptr;
    bool update_pending_ = false;
};

}  // namespace vexoui
