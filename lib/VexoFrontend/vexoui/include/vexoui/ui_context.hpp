#pragma once
// UI contexts: one screen's worth of user interface each, built on one hidden engine document.
// All work on a context happens between opening it on a thread and closing it again; opening
// takes the context's own lock, so one thread at a time changes it. Misuse ends the program
// with a numbered context error (context_errors.hpp).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "vexoui/ids.hpp"

namespace vexoui::engine {
class Document;
class Element;
}  // namespace vexoui::engine

namespace vexoui {

class Document;
class Element;
class Style;

class ContextId {
public:
    std::uint32_t id = id_bits::kNone;

    bool is_none() const { return id == id_bits::kNone; }
    friend bool operator==(ContextId, ContextId) = default;

    // Error 0 when the thread has any context open, 1 when the id does not resolve. Waits while
    // another thread holds the context.
    void open() const;
    // Error 2 when nothing is open, 3 when another context is.
    void close() const;
    // False, doing nothing, when this context is already the thread's open one.
    bool open_unless_open() const;

    engine::Document* get_document() const;                   // error 17
    engine::Element* get_autofocus_element() const;           // error 18; may be null
    void set_autofocus_element(engine::Element* element) const;  // error 19

    Document* get_root_element() const;  // error 17
    // The element the root document last saw with the focus; may be null. Error 17.
    Element* get_remembered_focus_element() const;

    // Resources of this context, which must be the thread's open one (errors 6 and 7 unless noted).
    // A reserved id, holding no object yet; element ids carry the element flag.
    ResourceId create_resource_id(bool is_element) const;
    // Stores the object under a just-reserved id, destroying what was there; an element gets its id
    // text and a first update. The table keeps the object.
    Style* add_resource(ResourceId id, std::unique_ptr<Style> object) const;
    template <typename T, typename... Args>
    T* create_element(Args&&... args) const {
        const ResourceId id = create_resource_id(true);
        auto element = std::make_unique<T>(id, std::forward<Args>(args)...);
        T* created = element.get();
        add_resource(id, std::move(element));
        return created;
    }
    // A plain "div" element that hears no events and takes no text.
    Element* create_element(Element* parent) const;
    Style* create_style() const;
    // An element under a parent that does not destroy its children; teardown destroys it.
    void add_loose_element(Element& element) const;
    // Errors 14 and 15, and 16 when the id does not resolve. The id stops resolving before the
    // object is destroyed.
    void destroy_resource(ResourceId id) const;
    // The root forgets the element, then its resource is destroyed.
    void destroy_element(Element& element) const;

    // Queued work, delivered by process_updates on the UI frame: one Update per queued element,
    // then the texts in queue order (texts of elements that are gone are dropped).
    void queue_element_update(ResourceId id) const;                   // errors 8 and 9
    void queue_set_text(const Element& element, std::string text) const;  // errors 10 and 11
    void process_updates() const;                                      // error 20 unless open
    // The element wrapping the engine element with keyboard focus, or null.
    Element* get_focused_element() const;

    // False, and ignored, for ids that do not resolve.
    bool captures_input() const;
    bool captures_mouse() const;
    void set_captures_input(bool captures) const;
    void set_captures_mouse(bool captures) const;
};

// A new closed context on a fresh hidden document; error 0 when the thread has a context open.
ContextId create_context();
// Closes the thread's open context and returns it, or returns none when nothing was open.
ContextId close_current_context_if_open();
// The thread's open context; error 5 when none is open.
ContextId get_current_context();
// None for a document that belongs to no context.
ContextId get_context_of_document(const engine::Document* document);
// Hides every context and destroys them all, each while it is open; ids start again from the first.
void destroy_all_contexts();

}  // namespace vexoui
