// Elements: the event kinds they hear and the delivery of the framework's event records.

#include "vexoui/element.hpp"

namespace vexoui {

void Element::register_event_listeners(std::uint32_t event_mask) { event_mask_ = event_mask; }

bool Element::handle_key_navigation(engine::Event&) { return false; }

void Element::handle_event(const Event&) {}

void Element::dispatch_event(const Event& event) {
    for (const ModCallback& callback : mod_callbacks_) queue_ui_callback(resource_id(), event, callback);
    handle_event(event);
}

}  // namespace vexoui
