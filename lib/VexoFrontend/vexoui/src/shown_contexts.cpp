/*
 * Keeps a stack of the shown UI contexts, oldest first, each paired with its document, and guards
 * it with the UI mutex. show_context pushes a context, brings its document to the front and
 * focuses its autofocus element unless mouse mode is on. hide_context removes the context. If that
 * context was the topmost one capturing the mouse, focus passes to the next such context, which
 * gets its remembered element first. Both first pause the calling thread's open context, because
 * the UI mutex must be taken before any context's lock. The query functions read or copy the stack
 * under the same lock.
 */
#include "vexoui/shown_contexts.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/open_context.hpp"
#include "ui_mutex.hpp"
#include "vexoui/element.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/focus_order.hpp"
#include "vexoui/error_box.hpp"

namespace vexoui {

namespace {

// The document is stored with its context so hide_all_contexts can hide every document without
// asking the contexts for them.
struct ShownEntry {
    ContextId context;
    engine::Document* document;
};

std::vector<ShownEntry> shown_stack;
// While true, showing a context leaves focus where it is.
bool mouse_mode = false;

bool has_entry(ContextId context) {
    return std::any_of(shown_stack.begin(), shown_stack.end(),
                       [&](const ShownEntry& entry) { return entry.context == context; });
}

// Scans from the top of the stack down and returns an empty ContextId when no shown context
// captures the mouse.
ContextId topmost_mouse_capturing() {
    for (auto entry = shown_stack.rbegin(); entry != shown_stack.rend(); ++entry) {
        if (entry->context.captures_mouse()) return entry->context;
    }
    return {};
}

// Null elements and elements with no owning document are ignored; focus is set through the context
// of the document that owns the element.
void focus(engine::Element* element) {
    if (element != nullptr && element->owner_document() != nullptr) element->owner_document()->context().focus(element);
}

// Closes the thread's open context for the duration of a show or hide, still as its own.
class OpenContextPause {
public:
    OpenContextPause() : paused_(pause_current_context()) {}
    ~OpenContextPause() { resume_context(paused_); }
    OpenContextPause(const OpenContextPause&) = delete;
    OpenContextPause& operator=(const OpenContextPause&) = delete;

private:
    ContextId paused_;
};

}  // namespace

void show_context(ContextId context) {
    OpenContextPause pause;
    std::lock_guard lock(ui_mutex());
    if (has_entry(context)) show_error_box("Attemped to show the same context twice");
    engine::Document* document = context.get_document();
    shown_stack.push_back({context, document});
    document->pull_to_front();
    document->show();
    if (!mouse_mode) focus(context.get_autofocus_element());
}

void hide_context(ContextId context) {
    // The UI mutex comes before any context's lock (the frame hook opens contexts under it),
    // so the caller's context stays closed for the whole hide, passing on the focus included.
    OpenContextPause pause;
    std::lock_guard lock(ui_mutex());
    // This is read before the entry is removed, so the code can tell whether the hidden context
    // was the one holding mouse focus.
    const ContextId topmost_before = topmost_mouse_capturing();
    if (!has_entry(context)) show_error_box("Attemped to hide a context that isn't shown");
    // erase_if removes every entry for this context, including duplicates left by repeated shows.
    std::erase_if(shown_stack, [&](const ShownEntry& entry) { return entry.context == context; });
    context.get_document()->hide();
    // Hiding a context below the topmost mouse-capturing one leaves focus untouched.
    if (topmost_before != context) return;
    const ContextId next = topmost_mouse_capturing();
    if (next.is_none()) return;
    Element* remembered = next.get_remembered_focus_element();
    // The remembered element is used only while it can still take focus; otherwise the next
    // context's autofocus element is used.
    if (remembered != nullptr && remembered->get_nav_state() == NavState::Focusable) {
        remembered->focus();
    } else {
        focus(next.get_autofocus_element());
    }
}

void hide_all_contexts() {
    UiLock lock;
    for (const ShownEntry& entry : shown_stack) entry.document->hide();
    shown_stack.clear();
}

bool is_context_shown(ContextId context) {
    UiLock lock;
    return has_entry(context);
}

std::vector<ContextId> shown_context_stack() {
    UiLock lock;
    std::vector<ContextId> contexts;
    contexts.reserve(shown_stack.size());
    for (const ShownEntry& entry : shown_stack) contexts.push_back(entry.context);
    return contexts;
}

bool any_context_shown() {
    UiLock lock;
    return !shown_stack.empty();
}

bool is_context_capturing_input() {
    UiLock lock;
    return std::any_of(shown_stack.begin(), shown_stack.end(),
                       [](const ShownEntry& entry) { return entry.context.captures_input(); });
}

bool is_context_capturing_mouse() {
    UiLock lock;
    return std::any_of(shown_stack.begin(), shown_stack.end(),
                       [](const ShownEntry& entry) { return entry.context.captures_mouse(); });
}

void set_ui_mouse_mode(bool enabled) {
    UiLock lock;
    mouse_mode = enabled;
}

// The document counts first if it carries the attribute itself. Otherwise the code walks the tab
// order from its first element. If the walk wraps back to that first element, the first element is
// returned. It returns null when there are no tab elements or the walk runs out.
engine::Element* find_autofocus_element(engine::Document& document) {
    if (document.has_attribute("autofocus")) return &document;
    engine::Element* first = engine::find_next_tab_element(document, true);
    for (engine::Element* element = first; element != nullptr;) {
        if (element->has_attribute("autofocus")) return element;
        element = engine::find_next_tab_element(*element, true);
        if (element == first) return first;
    }
    return nullptr;
}

}  // namespace vexoui
