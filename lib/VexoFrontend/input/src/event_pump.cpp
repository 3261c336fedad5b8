/*
 * Drains the SDL event queue on the main thread and routes each event. Quits and window closes go
 * to the lifecycle. Keys and controller input go to binding capture or the UI, mouse motion goes
 * to the aim sum, and hotplug and sensor events go to the controller code. Dropped files reach the
 * UI in batches. forward_event_to_ui holds events back from the UI while raw input is being
 * captured. After the queue is drained, the per-pump capture flag is cleared, and the mod menu
 * update is requested once per run.
 */
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "controller_hotplug.hpp"
#include "vexo/lifecycle.hpp"
#include "vexoinput/binding_capture.hpp"
#include "vexoinput/bindings.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/motion.hpp"
#include "vexoinput/players.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/config/graphics.hpp"
#include "vexoui/dropped_files.hpp"
#include "vexoui/prompt.hpp"
#include "vexoui/sdl_events.hpp"
#include "vexoui/shown_contexts.hpp"

namespace vexoinput {

namespace {

constexpr std::int32_t f11_scancode = 68;

// Main thread only.
bool quit_reported = false;
// Set by a window-close event and consumed by the next SDL_QUIT, which is how a window close is
// told apart from other quits.
bool close_requested = false;
bool mod_menu_updated = false;
std::vector<std::string> dropped_files;

// Closing the window during a game asks first; any other quit ends the program.
std::int32_t handle_quit() {
    // The exchange resets the flag, so a later quit from elsewhere is not taken for a window
    // close.
    const bool closed_window = std::exchange(close_requested, false);
    if (vexo::game_started() && closed_window) {
        vexoui::open_quit_game_prompt();
        vexoui::enter_mouse_mode();
        // Returning 0 keeps the pump running so the prompt can be answered.
        return 0;
    }
    vexo::request_exit();
    return 1;
}

void handle_key_down(const SDL_Event& event) {
    // Held keys repeat into the UI, not into the game's toggles and captures.
    if (event.key.repeat != 0 && !vexoui::is_context_capturing_input()) return;
    const std::int32_t scancode = event.key.keysym.scancode;
    // When no capture is active, a fullscreen toggle key changes the window mode but is not
    // forwarded to the UI.
    const bool alt_return = is_fullscreen_toggle_key(scancode, event.key.keysym.mod);
    if (scancode == f11_scancode || alt_return) vexoui::config::update_window_mode();
    if (is_binding_capture_active()) {
        capture_key_press(scancode);
    } else if (!alt_return) {
        forward_event_to_ui(event);
    }
}

void handle_drop_file(const SDL_Event& event) {
    if (event.drop.file == nullptr) return;
    dropped_files.emplace_back(event.drop.file);
    // SDL allocates the dropped path, so it is copied into the batch and then freed here.
    SDL_free(event.drop.file);
}

// The options exist once a game can have started.
bool mouse_aiming() {
    return vexo::game_started() && !is_game_input_blocked_by_ui() && vexoui::config::has_mouse_sensitivity_option() &&
           vexoui::config::get_mouse_sensitivity() != 0.0;
}

void update_mouse_aim() {
    const bool aiming = mouse_aiming();
    // The cursor is shown only in mouse mode when not aiming; relative mouse mode follows aiming.
    SDL_ShowCursor(!aiming && vexoui::is_mouse_mode_active() ? SDL_ENABLE : SDL_DISABLE);
    SDL_SetRelativeMouseMode(aiming ? SDL_TRUE : SDL_FALSE);
}

}  // namespace

void pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // Once a quit has been reported, the loop stops at the next event it polls.
        if (quit_reported) break;
        quit_reported = on_sdl_event(event) != 0;
        // Checked again after every event, because an event may open or close a UI context or
        // start a game.
        update_mouse_aim();
    }
    clear_binding_capture_ended();
    // Requested once, on the first pump after a game has started.
    if (!mod_menu_updated && vexo::game_started()) {
        mod_menu_updated = true;
        vexoui::request_mod_menu_update();
    }
}

std::int32_t on_sdl_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // A quit that is turned into a prompt falls through to handle_assignment_event like
            // any other event.
            if (handle_quit() != 0) return 1;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) close_requested = true;
            forward_event_to_ui(event);
            break;
        case SDL_KEYDOWN:
            handle_key_down(event);
            break;
        case SDL_MOUSEMOTION:
            if (!is_game_input_blocked_by_ui()) {
                // Motion is added to the sum only while the UI leaves input to the game, but the
                // event is forwarded either way.
                add_mouse_motion(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel));
            }
            forward_event_to_ui(event);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (capture_accepts_controller(event.caxis.which)) {
                capture_controller_axis(event.caxis.axis, event.caxis.value);
            } else {
                forward_event_to_ui(event);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (is_binding_capture_active() && capture_accepts_controller(event.cbutton.which)) {
                capture_controller_button(event.cbutton.button);
            } else {
                forward_event_to_ui(event);
            }
            break;
        case SDL_CONTROLLERBUTTONUP:
            // Button releases skip forward_event_to_ui, so the UI gets them even while capture
            // holds back other events.
            vexoui::post_sdl_event(event);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            detail::handle_controller_added(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            detail::handle_controller_removed(event.cdevice.which);
            break;
        case SDL_CONTROLLERSENSORUPDATE:
            handle_sensor_event(event);
            break;
        case SDL_DROPBEGIN:
            // A new drop batch discards any files left from an earlier batch.
            dropped_files.clear();
            break;
        case SDL_DROPFILE:
            handle_drop_file(event);
            break;
        case SDL_DROPCOMPLETE:
            vexoui::drop_files(dropped_files);
            break;
        default:
            forward_event_to_ui(event);
            break;
    }
    // Every event reaches player assignment except a quit that ends the program.
    handle_assignment_event(event);
    return 0;
}

void forward_event_to_ui(const SDL_Event& event) {
    // Events are also held back for the rest of the pump in which a binding capture ended.
    if (!is_capturing_raw_input() && !binding_capture_ended_this_pump()) vexoui::post_sdl_event(event);
}

bool is_capturing_raw_input() { return assignment_needs_players() || is_binding_capture_active(); }

}  // namespace vexoinput
