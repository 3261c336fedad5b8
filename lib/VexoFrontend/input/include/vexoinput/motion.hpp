#pragma once
// Controller motion: the gyroscope's bias removed by a calibration that runs while the
// controller lies still, an estimate of gravity in the controller's frame, and the turns
// projected onto a horizontal and a vertical motion for aiming, summed between polls.

#include <cstdint>

typedef union SDL_Event SDL_Event;

namespace vexoinput {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The samples while the controller may be lying still.
struct StillnessWindow {
    Vec3 gyro_min;
    Vec3 gyro_max;
    Vec3 gyro_mean;
    Vec3 accel_min;
    Vec3 accel_max;
    Vec3 accel_mean;
    Vec3 first_accel;
    std::int32_t count = 0;
    float sampled_time = 0.0f;  // seconds
};

struct GyroCalibration {
    Vec3 bias_sum;
    float magnitude_sum = 0.0f;
    std::int32_t count = 0;  // 0: not calibrated yet
};

struct MotionSum {
    float x = 0.0f;
    float y = 0.0f;
};

// One per controller entry; belongs to the main thread except the two motion sums, which
// the motion mutex guards.
struct MotionState {
    Vec3 accelerometer;  // g
    Vec3 calibrated_gyro;  // degrees per second
    Vec3 gravity;
    Vec3 smoothed_accel;
    float shakiness = 0.0f;
    GyroCalibration calibration;
    StillnessWindow window;
    float confidence = 0.0f;
    Vec3 min_gyro_spread{1.0f, 1.0f, 1.0f};
    Vec3 min_accel_spread{0.25f, 0.25f, 0.25f};
    float threshold = 1.0f;
    float still_time = 0.0f;
    std::uint32_t last_gyro_time = 0;  // SDL event time stamp, ms
    MotionSum latched;
    MotionSum accumulated;
};

// One sample: gyroscope in degrees per second, accelerometer in g, time step in seconds.
void process_motion(MotionState& state, Vec3 gyro, Vec3 accel, float dt);
void calibrate_while_still(MotionState& state, Vec3 gyro, Vec3 accel, float dt);
void add_stillness_sample(StillnessWindow& window, Vec3 gyro, Vec3 accel, float dt);
void update_gravity(MotionState& state, Vec3 calibrated_gyro, Vec3 accel, float gravity_length, float dt);

// The aiming motion of one calibrated sample: the turn about the controller's x axis, and
// the vertical turn taken about the gravity direction.
MotionSum player_space_motion(Vec3 calibrated_gyro, Vec3 gravity);

// Main thread: an SDL_CONTROLLERSENSORUPDATE event.
void handle_sensor_event(const SDL_Event& event);
// Adds to the summed motion of the controller (made when missing).
void add_controller_motion(std::int32_t instance_id, float x, float y);
// A copy of a controller's state; a fresh one for a controller without an entry.
MotionState get_controller_motion_state(std::int32_t instance_id);

}  // namespace vexoinput
