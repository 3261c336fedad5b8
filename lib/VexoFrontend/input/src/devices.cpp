/*
 * Owns the shared device state and refreshes input once per poll: first the keyboard view, then
 * the controller list, then the motion sums.
 */
#include "vexoinput/devices.hpp"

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
    detail::latch_motion();
}

bool is_game_input_blocked_by_ui() { return vexoui::is_context_capturing_input(); }

}  // namespace vexoinput
