#pragma once
// The root element of every UI context: wraps the context's engine document, fills it, and is a
// vertical navigation container. It remembers the element that last had focus and the focusable
// element the pointer last moved over.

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

    Element* focused_element() const { return focused_element_; }
    Element* hover_candidate() const { return hover_candidate_; }
    // Called before the element is destroyed.
    void forget_child(const Element* element);

protected:
    Element* focused_element_ = nullptr;
    Element* hover_candidate_ = nullptr;
    bool update_pending_ = false;
};

}  // namespace vexoui
