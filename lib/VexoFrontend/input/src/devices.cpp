#include "vexoinput/devices.hpp"

#include "device_state.hpp"
#include "vexoinput/controllers.hpp"
#include "vexoinput/players.hpp"
#include "vexo/lifecycle.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/shown_contexts.hpp"

namespace vexoinput {

namespace detail {

Devices& devices() {
    static Devices state;
    return state;
}

}  // namespace detail

namespace {

using detail::devices;

void open_controller(int joystick_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(joystick_index);
    if (controller != nullptr) add_opened_controller(joystick_index, controller);
}

void set_key(SDL_Scancode scancode, bool down) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return;
    std::lock_guard lock(devices().mutex);
    devices().live_keys[scancode] = down;
}

void add_mouse_motion(float dx, float dy) {
    std::lock_guard lock(devices().mutex);
    devices().mouse_dx += dx;
    devices().mouse_dy += dy;
}

double mouse_sensitivity() {
    return vexoui::config::has_mouse_sensitivity_option() ? vexoui::config::get_mouse_sensitivity() : 0.0;
}

// Mouse aim wants the pointer captured; the UI wants it visible.
void update_mouse_mode() {
    const bool captured = !is_game_input_blocked_by_ui() && vexo::game_started() && mouse_sensitivity() != 0.0;
    if ((SDL_GetRelativeMouseMode() == SDL_TRUE) != captured) SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor(captured ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace

void pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_CONTROLLERDEVICEADDED:
                open_controller(event.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                remove_opened_controller(event.cdevice.which);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                set_key(event.key.keysym.scancode, event.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEMOTION:
                add_mouse_motion(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel));
                break;
            case SDL_QUIT:
                vexo::request_exit();
                break;
            default:
                break;
        }
        handle_assignment_event(event);
    }
    update_mouse_mode();
}

void poll_devices() {
    {
        std::lock_guard lock(devices().mutex);
        devices().keys = devices().live_keys;
    }
    rebuild_controller_list();
}

void read_mouse_motion(float* dx, float* dy) {
    const float scale = static_cast<float>(mouse_sensitivity() / 100.0);
    std::lock_guard lock(devices().mutex);
    *dx = devices().mouse_dx * scale;
    *dy = devices().mouse_dy * scale;
    devices().mouse_dx = 0.0f;
    devices().mouse_dy = 0.0f;
}

bool is_game_input_blocked_by_ui() { return vexoui::is_context_capturing_input(); }

}  // namespace vexoinput
