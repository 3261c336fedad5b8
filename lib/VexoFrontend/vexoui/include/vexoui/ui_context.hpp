#pragma once
// UI contexts: one screen's worth of user interface each, built on one hidden engine document.
// All work on a context happens between opening it on a thread and closing it again; opening
// takes the context's own lock, so one thread at a time changes it. Misuse ends the program
// with a numbered context error (context_errors.hpp).

#include <cstdint>

#include "vexoui/ids.hpp"

namespace vexoui::engine {
class Document;
class Element;
}  // namespace vexoui::engine

namespace vexoui {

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

}  // namespace vexoui
