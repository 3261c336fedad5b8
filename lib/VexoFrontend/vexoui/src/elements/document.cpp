/*
 * Root element that wraps a context's engine document, laid out at full size as a vertical
 * navigation container. It listens for focus, update and navigate events. It remembers the element
 * focused at the last requested update and the latest focusable hover candidate, and drops either
 * when that child is forgotten. queue_update_once and handle_event together allow at most one
 * pending focus refresh at a time.
 */
#include "vexoui/document.hpp"

#include <atomic>
#include <string>

#include "vexoui/engine/document.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {

namespace {

constexpr std::uint32_t kDocumentEvents =
    event_mask_bit(EventType::Focus) | event_mask_bit(EventType::Update) | event_mask_bit(EventType::Navigate);

std::atomic<unsigned> documents_made{0};

}  // namespace

Document::Document(ResourceId resource_id, engine::Document* document) : Element(resource_id, document) {
    clear_wrapper_flag();
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    make_nav_container(NavigationType::Vertical);
    // A shared atomic counter numbers documents across all threads as Document #0, #1 and so on.
    set_name("Document #" + std::to_string(documents_made++));
    register_event_listeners(kDocumentEvents);
}

Document::~Document() = default;

void Document::handle_event(const Event& event) {
    // Acts only on updates this document requested through queue_update_once. A null focus lookup
    // keeps the previously remembered element.
    if (event.type != EventType::Update || !update_pending_) return;
    if (Element* focused = get_current_context().get_focused_element()) focused_element_ = focused;
    update_pending_ = false;
}

void Document::queue_update_once() {
    if (update_pending_) return;
    update_pending_ = true;
    queue_update();
}

NavState Document::note_focus_candidate(Element* hovered) {
    const NavState state = hovered->get_nav_state();
    // Only a focusable state replaces the candidate; other states leave the earlier one in place.
    if (state == NavState::Focusable) hover_candidate_ = hovered;
    return state;
}

void Document::forget_child(const Element* element) {
    // Clears the remembered pointers so neither outlives the child it names.
    if (focused_element_ == element) focused_element_ = nullptr;
    if (hover_candidate_ == element) hover_candidate_ = nullptr;
}

}  // namespace vexoui
