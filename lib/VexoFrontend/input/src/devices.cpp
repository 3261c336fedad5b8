#include "vexoinput/devices.hpp"

#include <utility>

#include "device_state.hpp"
#include "keyboard_view.hpp"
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
    detail::refresh_keyboard_view();
    rebuild_controller_list();
    std::lock_guard lock(detail::motion_mutex());
    detail::latched_mouse_motion() = std::exchange(detail::accumulated_mouse_motion(), {});
}

bool is_game_input_blocked_by_ui() { return vexoui::is_context_capturing_input(); }

}  // namespace vexoinput
