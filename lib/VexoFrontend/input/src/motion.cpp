#include "device_state.hpp"
#include "vexoinput/devices.hpp"
#include "vexoui/config/general.hpp"

namespace vexoinput {

namespace detail {

std::mutex& motion_mutex() {
    static std::mutex mutex;
    return mutex;
}

MotionPair& accumulated_mouse_motion() {
    static MotionPair motion;
    return motion;
}

MotionPair& latched_mouse_motion() {
    static MotionPair motion;
    return motion;
}

}  // namespace detail

void add_mouse_motion(float dx, float dy) {
    std::lock_guard lock(detail::motion_mutex());
    detail::accumulated_mouse_motion().x += dx;
    detail::accumulated_mouse_motion().y += dy;
}

void read_mouse_motion(float* dx, float* dy) {
    const auto scale = static_cast<float>(vexoui::config::get_mouse_sensitivity()) / 100.0f;
    std::lock_guard lock(detail::motion_mutex());
    *dx = detail::latched_mouse_motion().x * scale;
    *dy = detail::latched_mouse_motion().y * scale;
}

}  // namespace vexoinput
