#pragma once
// The framework's own event record, handed to elements and queued for mods' callbacks.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vexoui {

// An element's event mask holds the bit 1 << type for each type it listens to.
enum class EventType : std::uint32_t {
    None = 0,
    Click = 1,
    Focus = 2,
    Hover = 3,
    Enable = 4,
    Drag = 5,
    Text = 6,
    Update = 7,
    Navigate = 8,
    MouseButton = 9,
    MenuAction = 10,
};

enum class NavDirection : std::uint32_t { Up = 0, Right = 1, Down = 2, Left = 3 };
enum class DragPhase : std::uint32_t { Start = 1, Move = 2, End = 3 };
enum class MenuAction : std::uint32_t { None = 0, Accept = 1, Apply = 2, Back = 3, Toggle = 4, TabLeft = 5, TabRight = 6 };

struct EventClick {
    float x = 0, y = 0;
};
struct EventFocus {
    bool active = false;
};
struct EventHover {
    bool active = false;
};
struct EventEnable {
    bool active = false;  // true when the element became enabled
};
struct EventDrag {
    float x = 0, y = 0;
    DragPhase phase = DragPhase::Start;
};
struct EventText {
    std::string text;
};
struct EventNavigate {
    NavDirection direction = NavDirection::Up;
};
struct EventMouseButton {
    float x = 0, y = 0;
    std::int32_t button = 0;
    bool pressed = false;
};
struct EventMenuAction {
    MenuAction action = MenuAction::None;
};
struct EventUpdate {};

using EventPayload = std::variant<EventClick, EventFocus, EventHover, EventEnable, EventDrag, EventText, EventNavigate,
                                  EventMouseButton, EventMenuAction, EventUpdate>;

struct Event {
    EventType type = EventType::None;
    EventPayload payload;
};

constexpr std::uint32_t event_mask_bit(EventType type) { return 1u << static_cast<std::uint32_t>(type); }

inline Event make_update_event() { return {EventType::Update, EventUpdate{}}; }
Event make_text_event(std::string_view text);

}  // namespace vexoui
