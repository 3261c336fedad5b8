/*
 * Turns controller sensor events into aim motion for each controller. An accelerometer event only
 * stores the latest reading, converted to g. A gyro event is converted to degrees per second and
 * timed against the previous gyro event. It then goes through calibration and gravity tracking and
 * is projected onto a pitch and a turn, which are added to the controller's accumulated sum. All
 * state for each controller lives in the shared device map, under the list mutex, and the sums
 * also need the motion mutex.
 */
#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "device_state.hpp"
#include "vec3.hpp"
#include "vexoinput/motion.hpp"

namespace vexoinput {

namespace {

constexpr float standard_gravity = 9.80665f;
constexpr float degrees_per_radian = 57.29578f;
constexpr float seconds_per_millisecond = 0.001f;
constexpr float yaw_relax_factor = 1.41f;

// The main thread alone adds and removes entries, so the state stays where it is while
// this thread works on it.
MotionState& motion_of(SDL_JoystickID instance) {
    // Uses the creating lookup, so a sensor event for an unregistered instance adds a new entry
    // with a null controller.
    std::lock_guard lock(detail::devices().mutex);
    return detail::controller_state_locked(instance).motion;
}

Vec3 sensor_values(const SDL_ControllerSensorEvent& event) { return {event.data[0], event.data[1], event.data[2]}; }

}  // namespace

void process_motion(MotionState& state, Vec3 gyro, Vec3 accel, float dt) {
    // When both readings are all zero, calibration, gravity and the stored calibrated rate are
    // left as they were.
    if (is_zero(gyro) && is_zero(accel)) return;
    calibrate_while_still(state, gyro, accel, dt);
    const GyroCalibration& calibration = state.calibration;
    Vec3 bias;
    float gravity_length = 1.0f;
    // Until calibration has a sample, the gyro is used without bias and the gravity length stays
    // at 1 g; a magnitude_sum of 30 over a count of 30 also gives 1.
    if (calibration.count > 0) {
        bias = calibration.bias_sum / static_cast<float>(calibration.count);
        gravity_length = calibration.magnitude_sum / static_cast<float>(calibration.count);
    }
    const Vec3 calibrated = gyro - bias;
    update_gravity(state, calibrated, accel, gravity_length, dt);
    state.calibrated_gyro = calibrated;
}

MotionSum player_space_motion(Vec3 calibrated_gyro, Vec3 gravity) {
    const float along_gravity = gravity.y * calibrated_gyro.y + gravity.z * calibrated_gyro.z;
    // Example: gyro y 3 and z 4 with gravity (0, 0, 1) give along_gravity 4, hypot 5 and cap 5.64,
    // so turn is 5; because along_gravity is positive, y becomes -5.
    const float turn = std::min(std::hypot(calibrated_gyro.y, calibrated_gyro.z), yaw_relax_factor * std::abs(along_gravity));
    return {calibrated_gyro.x, along_gravity > 0.0f ? -turn : turn};
}

void handle_sensor_event(const SDL_Event& event) {
    const SDL_ControllerSensorEvent& sensor = event.csensor;
    MotionState& state = motion_of(sensor.which);
    if (sensor.sensor == SDL_SENSOR_ACCEL) {
        state.accelerometer = sensor_values(sensor) / standard_gravity;
        return;
    }
    if (sensor.sensor != SDL_SENSOR_GYRO) return;
    const Vec3 gyro = sensor_values(sensor) * degrees_per_radian;
    // The gap is taken in 32-bit unsigned arithmetic, so a timestamp that has wrapped still gives
    // a small positive gap; 16 ms becomes 0.016 s.
    const float dt = static_cast<float>(static_cast<std::uint32_t>(sensor.timestamp - state.last_gyro_time)) *
                     seconds_per_millisecond;
    process_motion(state, gyro, state.accelerometer, dt);
    // Stored only after processing, because dt needs the previous timestamp.
    state.last_gyro_time = sensor.timestamp;
    const MotionSum motion = player_space_motion(state.calibrated_gyro, state.gravity);
    add_controller_motion(sensor.which, motion.x, motion.y);
}

void add_controller_motion(std::int32_t instance_id, float x, float y) {
    std::lock_guard list_lock(detail::devices().mutex);
    // The list mutex is taken first, as device_state.hpp requires wherever both are held.
    std::lock_guard motion_lock(detail::motion_mutex());
    MotionSum& sum = detail::controller_state_locked(instance_id).motion.accumulated;
    sum.x += x;
    sum.y += y;
}

MotionState get_controller_motion_state(std::int32_t instance_id) {
    std::lock_guard list_lock(detail::devices().mutex);
    std::lock_guard motion_lock(detail::motion_mutex());
    const auto found = detail::devices().controllers.find(instance_id);
    // Uses find rather than the creating lookup, so an unknown id returns a default state and adds
    // no entry.
    return found != detail::devices().controllers.end() ? found->second.motion : MotionState{};
}

}  // namespace vexoinput
