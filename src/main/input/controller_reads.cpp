/*
 * Answers the runtime's controller reads. Each read starts from the bound controller state. On
 * port 0 it then adds mouse aim and the left button as Z, and finally lets the current script
 * entry override buttons and stick. `delivered` records whether any of these supplied input.
 * Presence follows player assignments once players exist; otherwise it follows the connected
 * controller count.
 */
#include "controller_reads.hpp"

#include <SDL.h>

#include "aim.hpp"
#include "platform/time.hpp"
#include "vexoinput/bindings.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/players.hpp"
#include "vexoui/config/general.hpp"

namespace varkon {

namespace {

// Seconds since the first read of controller 0 that found a script.
double script_seconds() {
    // Captured on the first call, which comes only from a port-0 read with a non-empty script, so
    // script time 0 is that read.
    static const std::uint64_t start = platform::now_ns();
    return static_cast<double>(platform::now_ns() - start) / 1000000000.0;
}

void add_mouse_input(ControllerState& state) {
    // Zero sensitivity or UI focus turns off both mouse aim and the left-click Z.
    if (vexoui::config::get_mouse_sensitivity() == 0.0 || vexoinput::is_game_input_blocked_by_ui()) return;
    float dx = 0.0f;
    float dy = 0.0f;
    vexoinput::read_mouse_motion(&dx, &dy);
    add_mouse_delta(dx, dy);
    if ((SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0) {
        // ORs Z into the bound buttons instead of replacing them.
        state.buttons |= z_trigger_bit;
        state.delivered = true;
    }
}

}  // namespace

void apply_script_entry(const InputScriptEntry& entry, ControllerState& state) {
    // An entry whose buttons and stick are all zero leaves the controller's input in place, so
    // such lines only add aim.
    if (entry.buttons != 0 || entry.stick_x != 0.0f || entry.stick_y != 0.0f) {
        // Only the low 16 bits of the script's button word reach the game.
        state.buttons = static_cast<std::uint16_t>(entry.buttons);
        state.stick_x = entry.stick_x;
        state.stick_y = entry.stick_y;
        state.delivered = true;
    }
    if (entry.aim_dx != 0.0f || entry.aim_dy != 0.0f) add_mouse_delta(entry.aim_dx, entry.aim_dy);
}

bool read_controller(std::uint32_t port, std::uint16_t* buttons, float* x, float* y) {
    ControllerState state;
    state.delivered =
        vexoinput::read_n64_controller_state(static_cast<std::int32_t>(port), &state.buttons, &state.stick_x, &state.stick_y);
    if (port == 0) {
        add_mouse_input(state);
        const auto& script = input_script();
        if (!script.empty()) {
            if (const auto entry = current_script_entry(script, script_seconds())) apply_script_entry(*entry, state);
        }
    }
    *buttons = state.buttons;
    *x = state.stick_x;
    *y = state.stick_y;
    return state.delivered;
}

ostrel::input::DeviceInfo query_controller_device(std::uint32_t port) {
    const bool present = vexoinput::get_player_count() != 0
                             ? vexoinput::is_player_assigned(port, false)
                             : port == 0 || port < vexoinput::get_connected_controller_count();
    if (!present) return {0, 0};
    return {1, port == 0 ? 1u : 0u};
}

}  // namespace varkon
