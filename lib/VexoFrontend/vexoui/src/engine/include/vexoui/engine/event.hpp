#pragma once
// Events, their parameters, and the key identifiers and modifiers input arrives with.

#include <functional>
#include <map>
#include <string>
#include <variant>

namespace vexoui::engine {

class Element;

// Key identifiers. The numbers of the keys the UI handles are fixed; letters, digits and function keys
// count on from them.
enum KeyIdentifier : int {
    KI_UNKNOWN = 0,
    KI_SPACE = 1,
    KI_0 = 2,    // to KI_9 = 11
    KI_A = 12,   // to KI_Z = 37
    KI_C = 14, KI_F = 17, KI_V = 33, KI_X = 35,
    KI_OEM_1 = 38, KI_OEM_PLUS = 39, KI_OEM_COMMA = 40, KI_OEM_MINUS = 41, KI_OEM_PERIOD = 42, KI_OEM_2 = 43,
    KI_OEM_3 = 44, KI_OEM_4 = 45, KI_OEM_5 = 46, KI_OEM_6 = 47, KI_OEM_7 = 48,
    KI_NUMPAD0 = 51,  // to KI_NUMPAD9 = 60
    KI_NUMPADENTER = 61, KI_MULTIPLY = 62, KI_ADD = 63, KI_SUBTRACT = 65, KI_DECIMAL = 66, KI_DIVIDE = 67,
    KI_BACK = 69,
    KI_TAB = 70,
    KI_RETURN = 72,
    KI_PAUSE = 73,
    KI_CAPITAL = 74,
    KI_ESCAPE = 81,
    KI_PRIOR = 86, KI_NEXT = 87, KI_END = 88, KI_HOME = 89,
    KI_LEFT = 90, KI_UP = 91, KI_RIGHT = 92, KI_DOWN = 93,
    KI_INSERT = 98, KI_DELETE = 99,
    KI_F1 = 107,  // to KI_F24 = 130
    KI_F7 = 113, KI_F8 = 114, KI_F15 = 121, KI_F16 = 122, KI_F17 = 123, KI_F24 = 130,
};

enum KeyModifier : int { KM_CTRL = 1, KM_SHIFT = 2, KM_ALT = 4, KM_META = 8 };

enum class EventPhase { None, Capture, Target, Bubble };

using EventParameter = std::variant<int, float, std::string>;

class Event {
public:
    Event(std::string type, Element* target, bool bubbles) : type_(std::move(type)), target_(target), bubbles_(bubbles) {}

    const std::string& type() const { return type_; }
    Element* target() const { return target_; }
    Element* current() const { return current_; }
    EventPhase phase() const { return phase_; }
    bool bubbles() const { return bubbles_; }

    void stop_propagation() { stopped_ = true; }
    bool is_propagation_stopped() const { return stopped_; }

    void set_parameter(const std::string& name, EventParameter value) { parameters_[name] = std::move(value); }
    bool has_parameter(const std::string& name) const { return parameters_.count(name) != 0; }
    int get_int(const std::string& name, int fallback) const;
    float get_float(const std::string& name, float fallback) const;
    std::string get_string(const std::string& name) const;

    // Used by the dispatcher only.
    void enter(Element* current, EventPhase phase) {
        current_ = current;
        phase_ = phase;
    }

private:
    std::string type_;
    Element* target_;
    Element* current_ = nullptr;
    EventPhase phase_ = EventPhase::None;
    bool bubbles_;
    bool stopped_ = false;
    std::map<std::string, EventParameter> parameters_;
};

using EventListener = std::function<void(Event&)>;

// Runs the capture, target and bubble phases along the target's ancestors. Returns false when a
// listener stopped the propagation.
bool dispatch_event(Event& event);

}  // namespace vexoui::engine
