/*
 * Collects mouse and controller motion as it arrives and hands it over in whole frames.
 * add_mouse_motion adds deltas into an accumulating sum. latch_motion moves every sum into its
 * latched copy and zeroes the sum. read_mouse_motion returns only the latched mouse delta, scaled
 * by the sensitivity, so reads within a frame agree.
 */
#include <utility>

#include "device_state.hpp"
#include "vexoinput/devices.hpp"
#include "vexoui/config/general.hpp"

namespace vexoinput {

namespace detail {

std::mutex& motion_mutex() {
    static std::mutex mutex;
    return mutex;
}

MotionSum& accumulated_mouse_motion() {
    static MotionSum motion;
    return motion;
}

MotionSum& latched_mouse_motion() {
    static MotionSum motion;
    return motion;
}

void latch_motion() {
    // The device-list lock is taken before the motion lock. Controller motion lives in the device
    // states, so both are latched in one step.
    std::lock_guard list_lock(devices().mutex);
    std::lock_guard motion_lock(motion_mutex());
    latched_mouse_motion() = std::exchange(accumulated_mouse_motion(), {});
    for (auto& [instance, state] : devices().controllers) {
        state.motion.latched = std::exchange(state.motion.accumulated, {});
    }
}

}  // namespace detail

void add_mouse_motion(float dx, float dy) {
    std::lock_guard lock(detail::motion_mutex());
    detail::accumulated_mouse_motion().x += dx;
    detail::accumulated_mouse_motion().y += dy;
}

void read_mouse_motion(float* dx, float* dy) {
    // Sensitivity is a percentage: 100 gives a scale of 1, and 50 halves the motion. It is read
    // before the motion lock is taken.
    const auto scale = static_cast<float>(vexoui::config::get_mouse_sensitivity()) / 100.0f;
    std::lock_guard lock(detail::motion_mutex());
    *dx = detail::latched_mouse_motion().x * scale;
    *dy = detail::latched_mouse_motion().y * scale;
}

}  // namespace vexoinput
