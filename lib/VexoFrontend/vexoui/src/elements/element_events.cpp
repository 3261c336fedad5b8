// Elements: the engine events they hear, turned into the framework's event records, and the
// delivery of those records to mods' callbacks and the element's own handling.

#include <array>
#include <optional>
#include <string_view>

#include "vexoui/document.hpp"
#include "vexoui/element.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/menu_actions.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {

namespace {

// Maps one framework event type to up to three engine event names, each of which gets its own
// engine listener.
struct EngineEvents {
    EventType type;
    std::array<std::string_view, 3> names;  // empty names unused
};

// Key presses are listened for apart: Navigate and MenuAction share one "keydown" listener.
constexpr std::array<EngineEvents, 6> kEngineEvents{{
    {EventType::Click, {"click"}},
    {EventType::Focus, {"focus", "blur"}},
    {EventType::Hover, {"mouseover", "mouseout"}},
    {EventType::Drag, {"drag", "dragstart", "dragend"}},
    {EventType::Text, {"change"}},
    {EventType::MouseButton, {"mousedown", "mouseup"}},
}};

// An element hears a framework event type only when that type's bit is set in its event mask.
bool listens(const Element& element, EventType type) { return (element.event_mask() & event_mask_bit(type)) != 0; }

// Swaps the thread's open context for the element's context while an event is handled, and
// restores it afterwards, also when the handling throws.
class ContextSwap {
public:
    // The thread's open context is closed and remembered first. The element's context is opened
    // only if it is not already open, and opened_ records that, so the destructor closes only what
    // this object opened and then reopens the paused context.
    explicit ContextSwap(ContextId element_context) : paused_(close_current_context_if_open()) {
        if (!element_context.is_none() && element_context.open_unless_open()) opened_ = element_context;
    }
    ~ContextSwap() {
        if (!opened_.is_none()) opened_.close();
        if (!paused_.is_none()) paused_.open();
    }
    ContextSwap(const ContextSwap&) = delete;
    ContextSwap& operator=(const ContextSwap&) = delete;

private:
    ContextId paused_;
    ContextId opened_;
};

std::optional<NavDirection> arrow_direction(int key_identifier) {
    switch (key_identifier) {
        case engine::KI_LEFT: return NavDirection::Left;
        case engine::KI_UP: return NavDirection::Up;
        case engine::KI_RIGHT: return NavDirection::Right;
        case engine::KI_DOWN: return NavDirection::Down;
        default: return std::nullopt;
    }
}

void deliver_key_down(Element& element, engine::Event& event) {
    // Only the low 8 bits of the key identifier are used, both for the arrow keys and for
    // menu_action_for_key.
    const int key = event.get_int("key_identifier", 0) & 0xFF;
    if (listens(element, EventType::Navigate)) {
        // When the element's own key navigation consumes the key, the function returns, so neither
        // a Navigate nor a MenuAction event is dispatched for that key.
        if (element.handle_key_navigation(event)) return;
        if (const auto direction = arrow_direction(key)) element.dispatch_event({EventType::Navigate, EventNavigate{*direction}});
    }
    if (listens(element, EventType::MenuAction)) {
        const MenuAction action = menu_action_for_key(key);
        if (action != MenuAction::None) element.dispatch_event({EventType::MenuAction, EventMenuAction{action}});
    }
}

// Events heard in the target phase and while bubbling up from a descendant.
bool deliver_any_phase(Element& element, engine::Event& event) {
    const std::string& type = event.type();
    const float x = event.get_float("mouse_x", 0);
    const float y = event.get_float("mouse_y", 0);
    if (type == "mousedown" || type == "mouseup") {
        // The default of 3 lies outside 0 to 2, so an event without a button value is dropped.
        const int button = event.get_int("button", 3);
        if (button >= 0 && button <= 2)
            element.dispatch_event({EventType::MouseButton, EventMouseButton{x, y, button, type == "mousedown"}});
    } else if (type == "click") {
        element.dispatch_event({EventType::Click, EventClick{x, y}});
    } else if (type == "drag") {
        element.dispatch_event({EventType::Drag, EventDrag{x, y, DragPhase::Move}});
    } else if (type == "keydown") {
        deliver_key_down(element, event);
    } else {
        return false;
    }
    return true;
}

// Events heard only when the element itself is the target.
void deliver_at_target(Element& element, engine::Event& event, ContextId context) {
    const std::string& type = event.type();
    const float x = event.get_float("mouse_x", 0);
    const float y = event.get_float("mouse_y", 0);
    if (type == "mouseover") {
        element.dispatch_event({EventType::Hover, EventHover{true}});
        // A hovered element is noted with the root document as a candidate for focus.
        context.get_root_element()->note_focus_candidate(&element);
    } else if (type == "mouseout") {
        element.dispatch_event({EventType::Hover, EventHover{false}});
    } else if (type == "focus") {
        element.dispatch_event({EventType::Focus, EventFocus{true}});
        Document* root = context.get_root_element();
        // The root document queues its update once when some other element gains focus, but not
        // when the root itself gains it.
        if (root != &element) root->queue_update_once();
    } else if (type == "blur") {
        element.dispatch_event({EventType::Focus, EventFocus{false}});
    } else if (type == "dragstart") {
        element.dispatch_event({EventType::Drag, EventDrag{x, y, DragPhase::Start}});
    } else if (type == "dragend") {
        element.dispatch_event({EventType::Drag, EventDrag{x, y, DragPhase::End}});
    } else if (type == "change" && listens(element, EventType::Text)) {
        // No Text event is dispatched when the element has no value attribute.
        if (auto value = element.rml_element()->get_attribute("value")) element.dispatch_event(make_text_event(*value));
    }
}

}  // namespace

// The element's life token is checked first, so listeners are removed only while the engine
// element still exists. Once that element is gone, the stored handles are left alone.
EngineListeners::~EngineListeners() {
    if (element_life_.expired()) return;
    for (const int handle : handles_) element_->remove_event_listener(handle);
}

// Each call records the element and its life token again, then stores the handle the engine
// returns for later removal.
void EngineListeners::add(engine::Element& element, std::string type, std::function<void(engine::Event&)> listener) {
    element_ = &element;
    element_life_ = element.life();
    handles_.push_back(element.add_event_listener(std::move(type), std::move(listener), false));
}

// One engine listener is added for each engine name of each event type in the mask. A single
// "keydown" listener serves Navigate and MenuAction, even when both are set.
void Element::register_event_listeners(std::uint32_t event_mask) {
    event_mask_ = event_mask;
    auto listen = [this](std::string_view name) {
        // The listener captures this. EngineListeners removes it when it is destroyed, as long as
        // the engine element is still alive.
        engine_listeners_.add(*rml_element_, std::string(name), [this](engine::Event& event) { process_event(event); });
    };
    for (const EngineEvents& events : kEngineEvents) {
        if (!listens(*this, events.type)) continue;
        for (const std::string_view name : events.names)
            if (!name.empty()) listen(name);
    }
    if (listens(*this, EventType::Navigate) || listens(*this, EventType::MenuAction)) listen("keydown");
}

void Element::process_event(engine::Event& event) {
    const engine::Element* target = event.target();
    // The context comes from the target's document. A null target passes null, and ContextSwap
    // opens nothing for a context that is none.
    const ContextId context = get_context_of_document(target != nullptr ? target->owner_document() : nullptr);
    ContextSwap swap(context);
    if (deliver_any_phase(*this, event)) return;
    if (event.phase() == engine::EventPhase::Target) deliver_at_target(*this, event, context);
}

bool Element::handle_key_navigation(engine::Event&) { return false; }

void Element::handle_event(const Event&) {}

// Each mod callback is queued with the element's resource id rather than called, and only then
// does the element's own handle_event run, synchronously.
void Element::dispatch_event(const Event& event) {
    for (const ModCallback& callback : mod_callbacks_) queue_ui_callback(resource_id(), event, callback);
    handle_event(event);
}

Event make_text_event(std::string_view text) { return {EventType::Text, EventText{std::string(text)}}; }

}  // namespace vexoui
