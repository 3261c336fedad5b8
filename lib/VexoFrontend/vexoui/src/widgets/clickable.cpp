// Pointer boxes that report presses and drags with the pointer position.

#include "vexoui/widgets/clickable.hpp"

namespace vexoui {

namespace {

// The Drag event is added to the mask only for a draggable box.
constexpr std::uint32_t kClickableEvents = event_mask_bit(EventType::Hover) | event_mask_bit(EventType::Enable) |
                                           event_mask_bit(EventType::MouseButton);
// Button index 0 is the one treated as the left button.
constexpr std::int32_t kClickableLeftButton = 0;

}  // namespace

Clickable::Clickable(ResourceId resource_id, Element* parent, bool draggable)
    : Element(resource_id, parent, kClickableEvents | (draggable ? event_mask_bit(EventType::Drag) : 0), "div", false) {
    set_cursor(Cursor::Pointer);
    if (draggable) set_drag(Drag::Drag);
}

void Clickable::add_pressed_callback(std::function<void(float x, float y)> callback) {
    pressed_callbacks_.push_back(std::move(callback));
}

void Clickable::add_dragged_callback(std::function<void(float x, float y, DragPhase phase)> callback) {
    dragged_callbacks_.push_back(std::move(callback));
}

void Clickable::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Hover:
            set_style_enabled("hover", std::get<EventHover>(event.payload).active && is_enabled());
            break;
        case EventType::Enable: show_pressable_enabled(std::get<EventEnable>(event.payload).active); break;
        case EventType::Drag: {
            // A disabled box ignores drags. Each callback gets every drag phase along with the
            // position.
            if (!is_enabled()) return;
            const auto& drag = std::get<EventDrag>(event.payload);
            for (const auto& callback : dragged_callbacks_) callback(drag.x, drag.y, drag.phase);
            break;
        }
        case EventType::MouseButton: {
            const auto& button = std::get<EventMouseButton>(event.payload);
            // Only presses of the left button on an enabled box fire. Releases and other buttons
            // are dropped.
            if (!is_enabled() || button.button != kClickableLeftButton || !button.pressed) return;
            for (const auto& callback : pressed_callbacks_) callback(button.x, button.y);
            break;
        }
        default: break;
    }
}

}  // namespace vexoui
