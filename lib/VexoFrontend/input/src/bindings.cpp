/*
 * Turns a player's profiles into a console controller state. read_n64_controller_state resolves
 * the player's controller and keyboard profiles, ORs the console buttons each profile presses
 * through button_masks, and sums the stick inputs of both. binding_value turns each binding into a
 * value from 0 to 1, read from the keyboard snapshot or from the player's controller under the
 * controller-list mutex. Analog reads add a profile's two bindings and clamp the sum, while
 * digital reads test each binding against 0.5.
 */
#include "vexoinput/bindings.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "axis_scale.hpp"
#include "device_state.hpp"
#include "keyboard_view.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/config/general.hpp"

namespace vexoinput {

namespace {

// Keys and buttons give 1 or 0, so this threshold only matters for axes: a raw 16384 is exactly
// 0.5 and counts as pressed.
constexpr float pressed_threshold = 0.5f;
// Button ids above this are rejected before SDL is asked.
constexpr std::uint32_t last_controller_button = 20;
// Axis ids 1 to 6 stand for SDL axes 0 to 5.
constexpr std::int32_t last_axis_id = 6;
constexpr std::int32_t return_scancode = 40;
constexpr std::uint16_t alt_modifiers = 0x300;

// The console buttons; the stick directions and the menu inputs have none.
constexpr std::array<std::pair<GameInput, std::uint16_t>, 14> button_masks = {{
    {GameInput::A, 0x8000},
    {GameInput::B, 0x4000},
    {GameInput::Z, 0x2000},
    {GameInput::START, 0x1000},
    {GameInput::DPAD_UP, 0x0800},
    {GameInput::DPAD_DOWN, 0x0400},
    {GameInput::DPAD_LEFT, 0x0200},
    {GameInput::DPAD_RIGHT, 0x0100},
    {GameInput::L, 0x0020},
    {GameInput::R, 0x0010},
    {GameInput::C_UP, 0x0008},
    {GameInput::C_DOWN, 0x0004},
    {GameInput::C_LEFT, 0x0002},
    {GameInput::C_RIGHT, 0x0001},
}};

// The caller holds the controller-list mutex.
SDL_GameController* controller_of_player_locked(std::int32_t player) {
    // In single-player mode the player number indexes the list built at the last poll directly; a
    // negative player gets no controller.
    if (is_single_player_mode()) return player >= 0 ? detail::controller_at(static_cast<std::size_t>(player)) : nullptr;
    if (static_cast<std::uint32_t>(player) >= player_slot_count) return nullptr;
    return get_player_slot(player, false).controller;
}

float binding_value(std::int32_t player, InputBinding binding) {
    switch (binding.input_type) {
        case InputType::Keyboard:
            // Return reads as released while Alt is held, so the window-mode toggle does not also
            // press the input bound to Return.
            if (binding.input_id == return_scancode && (detail::keyboard_modifiers() & alt_modifiers) != 0) return 0.0f;
            return detail::is_key_down(binding.input_id) ? 1.0f : 0.0f;
        case InputType::ControllerButton:
            // A negative id is rejected here, because its unsigned cast would become a huge button
            // number.
            return binding.input_id >= 0 && get_controller_button(player, static_cast<std::uint32_t>(binding.input_id)) ? 1.0f
                                                                                                                       : 0.0f;
        case InputType::ControllerAxis:
            // Already 0 to 1 in the direction of the id's sign.
            return get_controller_axis(player, binding.input_id);
        default:
            return 0.0f;
    }
}

std::array<InputBinding, 2> bindings_of(std::int32_t profile, GameInput input) {
    return {get_input_binding(profile, input, 0), get_input_binding(profile, input, 1)};
}

float analog(std::int32_t player, std::int32_t profile, GameInput input) {
    return read_binding_analog(player, bindings_of(profile, input));
}

void add_stick(std::int32_t player, std::int32_t profile, float& x, float& y) {
    // Opposite directions cancel each other: X_AXIS_POS at 0.8 and X_AXIS_NEG at 0.3 give 0.5, and
    // both keys held fully give 0.
    x += analog(player, profile, GameInput::X_AXIS_POS) - analog(player, profile, GameInput::X_AXIS_NEG);
    y += analog(player, profile, GameInput::Y_AXIS_POS) - analog(player, profile, GameInput::Y_AXIS_NEG);
}

float outside_deadzone(float value, float deadzone) {
    // A dead zone of 1 or more zeroes every value, which also avoids dividing by zero below.
    if (deadzone >= 1.0f || deadzone > std::abs(value)) return 0.0f;
    // Rescales what is left to the full range: with a dead zone of 0.2, 0.6 becomes 0.5 and -1
    // stays -1.
    return value > 0.0f ? (value - deadzone) / (1.0f - deadzone) : (value + deadzone) / (1.0f - deadzone);
}

}  // namespace

bool read_n64_controller_state(std::int32_t player, std::uint16_t* buttons, float* x, float* y) {
    *buttons = 0;
    *x = 0.0f;
    *y = 0.0f;
    // The outputs are zeroed first, so a blocked read returns a neutral state, and the result is
    // true either way.
    if (is_game_input_blocked_by_ui()) return true;
    const PlayerProfiles profiles = resolve_player_profiles(player);
    // read_n64_buttons skips no_profile, so each profile is read only when it applies.
    read_n64_buttons(player, profiles.controller, *buttons);
    read_n64_buttons(player, profiles.keyboard, *buttons);
    if (profiles.controller != no_profile) {
        add_stick(player, profiles.controller, *x, *y);
        // The dead zone applies only to the controller part, before the keyboard is added: with a
        // dead zone of 0.2, a controller x of 0.1 becomes 0, and a held key then gives a full 1.
        apply_stick_deadzone(*x, *y);
    }
    if (profiles.keyboard != no_profile) add_stick(player, profiles.keyboard, *x, *y);
    *x = std::clamp(*x, -1.0f, 1.0f);
    *y = std::clamp(*y, -1.0f, 1.0f);
    return true;
}

void read_n64_buttons(std::int32_t player, std::int32_t profile, std::uint16_t& buttons) {
    if (profile < 0 || !is_profile_active_for_player(player, profile)) return;
    for (const auto& [input, mask] : button_masks) {
        if (read_binding_digital(player, bindings_of(profile, input))) buttons |= mask;
    }
}

float read_binding_analog(std::int32_t player, std::span<const InputBinding> bindings) {
    float sum = 0.0f;
    for (const InputBinding& binding : bindings) sum += binding_value(player, binding);
    // Two bindings held fully sum to 2, which is clamped to 1.
    return std::clamp(sum, 0.0f, 1.0f);
}

bool read_binding_digital(std::int32_t player, std::span<const InputBinding> bindings) {
    return std::any_of(bindings.begin(), bindings.end(),
                       [player](const InputBinding& binding) { return binding_value(player, binding) >= pressed_threshold; });
}

bool get_controller_button(std::int32_t player, std::uint32_t button) {
    if (button > last_controller_button) return false;
    // The list is rebuilt at each poll, so the lock stays held while the controller is chosen and
    // read.
    std::lock_guard lock(detail::devices().mutex);
    SDL_GameController* controller = controller_of_player_locked(player);
    return controller != nullptr &&
           SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(button)) != 0;
}

float get_controller_axis(std::int32_t player, std::int32_t axis) {
    // Widening before abs avoids overflow for the smallest int32 id.
    const std::int64_t magnitude = std::abs(static_cast<std::int64_t>(axis));
    if (magnitude == 0 || magnitude > last_axis_id) return 0.0f;
    float value = 0.0f;
    {
        std::lock_guard lock(detail::devices().mutex);
        if (SDL_GameController* controller = controller_of_player_locked(player)) {
            // Subtracting 1 turns the id back into the SDL axis; axis_scale maps the raw value to
            // -1 up to just under 1.
            value = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(magnitude - 1)) * axis_scale;
        }
    }
    // A negative id flips the sign, and the clamp drops the opposite direction: for id -2, a raw
    // -16384 gives 0.5, while a raw +16384 gives 0.
    return std::clamp(axis < 0 ? -value : value, 0.0f, 1.0f);
}

void apply_stick_deadzone(float& x, float& y) {
    // A hand-edited setting may hold any number.
    const auto deadzone = static_cast<float>(std::clamp(vexoui::config::get_joystick_deadzone(), 0.0, 100.0) / 100.0);
    x = outside_deadzone(x, deadzone);
    y = outside_deadzone(y, deadzone);
}

bool is_fullscreen_toggle_key(std::int32_t scancode, std::uint16_t modifiers) {
    // The same test that makes binding_value read Return as released while Alt is held.
    return scancode == return_scancode && (modifiers & alt_modifiers) != 0;
}

}  // namespace vexoinput
