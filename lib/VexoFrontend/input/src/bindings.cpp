#include "vexoinput/bindings.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "device_state.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/players.hpp"

namespace vexoinput {

namespace {

constexpr float pressed_threshold = 0.5f;
constexpr float axis_full_scale = 32767.0f;

// Console button bits of the inputs that are buttons; the stick directions have none.
// The menu inputs never reach the game.
constexpr std::array<std::uint16_t, game_input_count> button_bits = {
    0, 0, 0, 0,                      // Up, Down, Left, Right
    0x8000, 0x4000, 0x2000,          // A, B, Z
    0x0020, 0x0010, 0x1000,          // L, R, Start
    0x0008, 0x0004, 0x0002, 0x0001,  // C Up, C Down, C Left, C Right
    0x0800, 0x0400, 0x0200, 0x0100,  // D-Pad Up, Down, Left, Right
};

// 0 to 1: how far a binding is pressed. The caller holds the devices mutex.
float binding_strength(const InputBinding& binding, bool with_keyboard, SDL_GameController* controller) {
    switch (binding.input_type) {
        case InputType::Keyboard:
            return with_keyboard && binding.input_id >= 0 && binding.input_id < SDL_NUM_SCANCODES &&
                           detail::devices().keys[binding.input_id]
                       ? 1.0f
                       : 0.0f;
        case InputType::ControllerButton:
            return controller != nullptr &&
                           SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(binding.input_id))
                       ? 1.0f
                       : 0.0f;
        case InputType::ControllerAxis: {
            if (controller == nullptr || binding.input_id == 0) return 0.0f;
            const auto axis = static_cast<SDL_GameControllerAxis>(std::abs(binding.input_id) - 1);
            const float value = SDL_GameControllerGetAxis(controller, axis) / axis_full_scale;
            return std::clamp(binding.input_id > 0 ? value : -value, 0.0f, 1.0f);
        }
        case InputType::None:
            break;
    }
    return 0.0f;
}

}  // namespace

bool read_n64_controller_state(std::int32_t player, std::uint16_t* buttons, float* x, float* y) {
    *buttons = 0;
    *x = 0.0f;
    *y = 0.0f;
    if (player < 0) return false;
    const bool blocked = is_game_input_blocked_by_ui();

    std::lock_guard devices_lock(detail::devices().mutex);
    // Player n has the n-th opened controller.
    std::vector<SDL_GameController*> controllers;
    if (SDL_GameController* own = detail::controller_at(static_cast<std::size_t>(player))) {
        controllers.push_back(own);
    }
    const bool with_keyboard = player == 0;
    if (!with_keyboard && controllers.empty()) return false;
    if (blocked) return true;

    std::array<float, game_input_count> strength{};
    for (std::size_t input = 0; input < game_input_count; ++input) {
        const auto game_input = static_cast<GameInput>(input);
        for (const InputBinding& binding : get_default_mapping(DeviceKind::Keyboard, game_input)) {
            strength[input] = std::max(strength[input], binding_strength(binding, with_keyboard, nullptr));
        }
        for (SDL_GameController* controller : controllers) {
            for (const InputBinding& binding : get_default_mapping(DeviceKind::Controller, game_input)) {
                strength[input] = std::max(strength[input], binding_strength(binding, false, controller));
            }
        }
        if (button_bits[input] != 0 && strength[input] >= pressed_threshold) *buttons |= button_bits[input];
    }
    const auto at = [&strength](GameInput input) { return strength[static_cast<std::size_t>(input)]; };
    *x = std::clamp(at(GameInput::X_AXIS_POS) - at(GameInput::X_AXIS_NEG), -1.0f, 1.0f);
    *y = std::clamp(at(GameInput::Y_AXIS_POS) - at(GameInput::Y_AXIS_NEG), -1.0f, 1.0f);
    return true;
}

}  // namespace vexoinput
