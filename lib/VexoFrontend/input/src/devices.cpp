#include "vexoinput/devices.hpp"

#include <utility>

#include "device_state.hpp"
#include "keyboard_view.hpp"
#include "vexoinput/controllers.hpp"
#include "vexoui/shown_contexts.hpp"

namespace vexoinput {

namespace detail {

Devices& devices() {
    static Devices state;
    return state;
}

}  // namespace detail

void poll_devices() {
    detail::refresh_keyboard_view();
    rebuild_controller_list();
    std::lock_guard lock(detail::motion_mutex());
    detail::latched_mouse_motion() = std::exchange(detail::accumulated_mouse_motion(), {});
}

bool is_game_input_blocked_by_ui() { return vexoui::is_context_capturing_input(); }

}  // namespace vexoinput
