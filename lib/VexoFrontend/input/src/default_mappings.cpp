/*
 * Holds the built-in keyboard and controller bindings for each game input. The set functions may
 * change the tables only until the first get_default_mapping call, which freezes them. After that
 * any set throws, and reads run without the lock. Because the tables never change once frozen, get
 * can return references into the maps.
 */
#include "vexoinput/default_mappings.hpp"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace vexoinput {

namespace {

using Mapping = std::unordered_map<GameInput, std::vector<InputBinding>>;

constexpr InputBinding key(std::int32_t scancode) { return {InputType::Keyboard, scancode}; }
constexpr InputBinding button(std::int32_t number) { return {InputType::ControllerButton, number}; }
// +-(SDL axis + 1); SDL's stick Y axes are negative when pushed up.
constexpr InputBinding axis(std::int32_t signed_id) { return {InputType::ControllerAxis, signed_id}; }

struct Defaults {
    // Guards the tables until they are fixed; afterwards they are only read.
    std::mutex setter_mutex;
    // Becomes true at the first read and is never reset.
    std::atomic<bool> used{false};
    // Some inputs share a binding, here and in the controller table, such as key 40 for both START
    // and ACCEPT_MENU.
    Mapping keyboard = {
        {GameInput::Y_AXIS_POS, {key(26)}},     {GameInput::Y_AXIS_NEG, {key(22)}},
        {GameInput::X_AXIS_NEG, {key(4)}},      {GameInput::X_AXIS_POS, {key(7)}},
        {GameInput::A, {key(44)}},              {GameInput::B, {key(225)}},
        {GameInput::Z, {key(20)}},              {GameInput::L, {key(8)}},
        {GameInput::R, {key(21)}},              {GameInput::START, {key(40)}},
        {GameInput::C_UP, {key(82)}},           {GameInput::C_DOWN, {key(81)}},
        {GameInput::C_LEFT, {key(80)}},         {GameInput::C_RIGHT, {key(79)}},
        {GameInput::DPAD_UP, {key(12)}},        {GameInput::DPAD_DOWN, {key(14)}},
        {GameInput::DPAD_LEFT, {key(13)}},      {GameInput::DPAD_RIGHT, {key(15)}},
        {GameInput::TOGGLE_MENU, {key(41)}},    {GameInput::ACCEPT_MENU, {key(40)}},
        {GameInput::BACK_MENU, {key(106)}},     {GameInput::APPLY_MENU, {key(9)}},
        {GameInput::TAB_LEFT_MENU, {key(107)}}, {GameInput::TAB_RIGHT_MENU, {key(108)}},
    };
    // An input may list more than one binding: each C direction has an axis and a button. By the
    // rule above, axis(-2) is SDL axis 1 in the negative direction.
    Mapping controller = {
        {GameInput::Y_AXIS_POS, {axis(-2)}},
        {GameInput::Y_AXIS_NEG, {axis(2)}},
        {GameInput::X_AXIS_NEG, {axis(-1)}},
        {GameInput::X_AXIS_POS, {axis(1)}},
        {GameInput::A, {button(0)}},
        {GameInput::B, {button(2)}},
        {GameInput::Z, {axis(5)}},
        {GameInput::L, {button(9)}},
        {GameInput::R, {axis(6)}},
        {GameInput::START, {button(6)}},
        {GameInput::C_UP, {axis(-4), button(8)}},
        {GameInput::C_DOWN, {axis(4), button(10)}},
        {GameInput::C_LEFT, {axis(-3), button(3)}},
        {GameInput::C_RIGHT, {axis(3), button(1)}},
        {GameInput::DPAD_UP, {button(11)}},
        {GameInput::DPAD_DOWN, {button(12)}},
        {GameInput::DPAD_LEFT, {button(13)}},
        {GameInput::DPAD_RIGHT, {button(14)}},
        {GameInput::TOGGLE_MENU, {button(4)}},
        {GameInput::ACCEPT_MENU, {button(0)}},
        {GameInput::BACK_MENU, {button(2)}},
        {GameInput::APPLY_MENU, {button(3), button(6)}},
        {GameInput::TAB_LEFT_MENU, {button(9)}},
        {GameInput::TAB_RIGHT_MENU, {button(10)}},
    };
};

Defaults& defaults() {
    static Defaults state;
    return state;
}

// Returned by reference for any missing entry, so it must live as long as any caller.
const std::vector<InputBinding> no_bindings;

// The member pointer picks the keyboard or controller table, so both setters share the freeze
// check. The assignment replaces the whole binding list for that input, or adds the input if the
// table lacked it.
void set_default(Mapping Defaults::*table, GameInput input, const std::vector<InputBinding>& bindings) {
    Defaults& state = defaults();
    std::lock_guard lock(state.setter_mutex);
    // A relaxed load is enough because the flag is only stored while this same mutex is held.
    if (state.used.load(std::memory_order_relaxed)) {
        throw std::runtime_error("Cannot set default mapping after it has been used.");
    }
    (state.*table)[input] = bindings;
}

}  // namespace

const std::vector<InputBinding>& get_default_mapping(DeviceKind kind, GameInput input) {
    Defaults& state = defaults();
    // Once the acquire load sees true, the tables are read without locking.
    if (!state.used.load(std::memory_order_acquire)) {
        // Taking the setters' lock orders every earlier set before the freeze.
        std::lock_guard lock(state.setter_mutex);
        state.used.store(true, std::memory_order_release);
    }
    const Mapping* table = kind == DeviceKind::Keyboard     ? &state.keyboard
                           : kind == DeviceKind::Controller ? &state.controller
                                                            : nullptr;
    // A device kind other than keyboard or controller has no defaults.
    if (table == nullptr) return no_bindings;
    const auto found = table->find(input);
    // The returned reference stays valid because the frozen tables are never changed again.
    return found != table->end() ? found->second : no_bindings;
}

void set_default_keyboard_mapping(GameInput input, const std::vector<InputBinding>& bindings) {
    set_default(&Defaults::keyboard, input, bindings);
}

void set_default_controller_mapping(GameInput input, const std::vector<InputBinding>& bindings) {
    set_default(&Defaults::controller, input, bindings);
}

}  // namespace vexoinput
