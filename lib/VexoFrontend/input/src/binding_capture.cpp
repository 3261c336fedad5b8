/*
 * Keeps one binding capture for the whole program in a set of atomics. begin_binding_capture
 * stores the target (player, game input, binding index, device kind), then the event pump hands
 * keys, controller buttons and axis moves to the capture_* functions, each of which cancels,
 * finishes or ignores the event. finish_binding_capture writes the binding into the captured
 * player's profile of the captured device kind. Both cancel and finish go through end_capture,
 * which resets the target and raises ended_this_pump so the pump keeps further events from the UI
 * until it clears the flag.
 */
#include "vexoinput/binding_capture.hpp"

#include <atomic>

#include <SDL.h>

#include "axis_scale.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/sdl_events.hpp"

namespace vexoinput {

namespace {

constexpr std::int32_t escape_scancode = 41;
// An axis counts only past half its range in either direction: a raw 20000 gives about 0.61 and is
// captured, a raw 12000 gives about 0.37 and is ignored.
constexpr float deflection_threshold = 0.5f;

// The controls page writes from the UI's thread, the pump from the main thread.
struct BindingCapture {
    // -1, COUNT, -1 and no_device mean that no target is set; end_capture puts these values back.
    std::atomic<bool> active{false};
    std::atomic<std::int32_t> player{-1};
    std::atomic<GameInput> input{GameInput::COUNT};
    std::atomic<std::int32_t> binding_index{-1};
    std::atomic<DeviceKind> device{no_device};
    std::atomic<bool> ended_this_pump{false};
};

BindingCapture capture;

// Toggle Menu and the two menu inputs that accept choices must stay reachable by stick and
// D-pad, which move the focus in the menus.
bool is_menu_navigation_input(GameInput input) {
    // For these inputs the D-pad buttons and every axis are ignored rather than treated as a
    // cancel, so the capture keeps waiting for another button.
    return input == GameInput::TOGGLE_MENU || input == GameInput::ACCEPT_MENU || input == GameInput::APPLY_MENU;
}

bool is_dpad_button(std::uint8_t button) {
    // Relies on SDL numbering the four D-pad buttons consecutively from up to right.
    return button >= SDL_CONTROLLER_BUTTON_DPAD_UP && button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
}

// The captured player's profile of that kind, or no_profile.
std::int32_t captured_profile(DeviceKind kind) {
    const std::int32_t player = capture.player.load();
    // The unsigned cast folds negative players (such as the -1 of no capture) and players past 127
    // into one test: -1 becomes 4294967295.
    if (static_cast<std::uint32_t>(player) >= player_slot_count) return no_profile;
    const std::int32_t profile = get_player_profile(player, kind);
    // The range check keeps an unset or stale profile index away from the binding calls, which
    // throw for an index that names no profile.
    return profile >= 0 && profile < get_input_profile_count() ? profile : no_profile;
}

// The button that opens the menu on the edited controller profile ends the capture.
bool is_toggle_menu_button(std::uint8_t button) {
    const std::int32_t profile = captured_profile(DeviceKind::Controller);
    if (profile == no_profile) return false;
    // A profile holds two bindings per input, so indices 0 and 1 cover all of them.
    for (std::uint32_t index = 0; index < 2; ++index) {
        const InputBinding binding = get_input_binding(profile, GameInput::TOGGLE_MENU, index);
        if (binding.input_type == InputType::ControllerButton && binding.input_id == button) return true;
    }
    return false;
}

void end_capture() {
    // Active is cleared first, so callers see the capture as over before its target is reset.
    capture.active.store(false);
    capture.player.store(-1);
    capture.input.store(GameInput::COUNT);
    capture.binding_index.store(-1);
    capture.device.store(no_device);
    capture.ended_this_pump.store(true);
}

void tell_ui_axis_deflected(std::uint8_t axis) {
    SDL_Event event{};
    // The UI receives an SDL_USEREVENT whose code is the SDL axis number.
    event.type = SDL_USEREVENT;
    event.user.code = axis;
    vexoui::post_sdl_event(event);
}

}  // namespace

void begin_binding_capture(std::int32_t player, GameInput input, std::int32_t binding_index, DeviceKind device) {
    // Active is stored last, so a pump that sees it true finds the target already written.
    // Replacing a running capture only overwrites the fields and raises no ended flag.
    capture.ended_this_pump.store(false);
    capture.player.store(player);
    capture.input.store(input);
    capture.binding_index.store(binding_index);
    capture.device.store(device);
    capture.active.store(true);
}

bool is_binding_capture_active() { return capture.active.load(); }

void cancel_binding_capture() { end_capture(); }

void finish_binding_capture(InputBinding binding) {
    // Without a valid profile the binding is dropped, but the capture still ends.
    const std::int32_t profile = captured_profile(capture.device.load());
    if (profile != no_profile) {
        // A binding index of 2 or more, including the -1 of no capture once it is cast, writes
        // nothing.
        set_input_binding(profile, capture.input.load(), static_cast<std::uint32_t>(capture.binding_index.load()), binding);
    }
    end_capture();
}

bool capture_accepts_controller(std::int32_t instance_id) {
    // Keyboard captures and the no_device of an idle capture reject every controller.
    if (capture.device.load() != DeviceKind::Controller) return false;
    if (is_single_player_mode()) return true;
    const std::int32_t player = capture.player.load();
    if (static_cast<std::uint32_t>(player) >= player_slot_count) return false;
    // Reads the live table, not the one being assigned.
    SDL_GameController* controller = get_player_slot(player, false).controller;
    return controller != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == instance_id;
}

DeviceKind get_binding_capture_device() { return capture.device.load(); }
GameInput get_binding_capture_game_input() { return capture.input.load(); }

bool binding_capture_ended_this_pump() { return capture.ended_this_pump.load(); }
void clear_binding_capture_ended() { capture.ended_this_pump.store(false); }

void capture_key_press(std::int32_t scancode) {
    // Escape cancels a capture of either device kind; any other key during a controller capture is
    // ignored and the capture keeps running.
    if (scancode == escape_scancode) {
        cancel_binding_capture();
    } else if (capture.device.load() == DeviceKind::Keyboard) {
        finish_binding_capture({InputType::Keyboard, scancode});
    }
}

void capture_controller_button(std::uint8_t button) {
    // This test comes first, so the button already bound to Toggle Menu cancels the capture
    // whatever input is being edited, and never becomes a binding.
    if (is_toggle_menu_button(button)) {
        cancel_binding_capture();
    } else if (!(is_menu_navigation_input(capture.input.load()) && is_dpad_button(button))) {
        finish_binding_capture({InputType::ControllerButton, button});
    }
}

void capture_controller_axis(std::uint8_t axis, std::int16_t value) {
    if (is_menu_navigation_input(capture.input.load())) return;
    const float deflection = static_cast<float>(value) * axis_scale;
    // Axis ids are shifted by one so that axis 0 still carries a sign: SDL axis 2 pushed negative
    // becomes -3.
    const std::int32_t id = static_cast<std::int32_t>(axis) + 1;
    // A deflection between -0.5 and 0.5 leaves the capture running.
    if (deflection > deflection_threshold) {
        tell_ui_axis_deflected(axis);
        finish_binding_capture({InputType::ControllerAxis, id});
    } else if (deflection < -deflection_threshold) {
        tell_ui_axis_deflected(axis);
        finish_binding_capture({InputType::ControllerAxis, -id});
    }
}

}  // namespace vexoinput
