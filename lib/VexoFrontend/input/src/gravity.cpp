// The direction of gravity in the controller's frame: turned with the gyroscope and pulled
// toward the accelerometer, quickly while the controller is steady and slowly while it shakes.

#include <algorithm>
#include <cmath>

#include "vec3.hpp"
#include "vexoinput/motion.hpp"

namespace vexoinput {

namespace {

// Shakiness and the smoothed acceleration keep 2^(-dt/0.25) of their old value each update, so
// each halves every 0.25 s; a 0.125 s step keeps about 0.71.
constexpr float steadiness_half_time = 0.25f;
// Shakiness at or below 0.01 gives the still speed of 1.0 and at or above 0.4 gives the shaky
// speed of 0.1; between them the speed is linear, so 0.205 gives 0.55.
constexpr float shakiness_low = 0.01f;
constexpr float shakiness_high = 0.4f;
constexpr float speed_when_still = 1.0f;
constexpr float speed_when_shaky = 0.1f;
// The limit is the rotation rate in radians per second times 0.1, but never below 0.01, so a
// resting controller still gets a small pull.
constexpr float limit_per_rotation_speed = 0.1f;
constexpr float min_correction_speed = 0.01f;
// A gap up to 0.05 is corrected at no more than the limit; from 0.25 up the full speed applies.
constexpr float close_gap = 0.05f;
constexpr float far_gap = 0.25f;

struct Quaternion {
    float w;
    Vec3 v;
};

// Hamilton product: w = a.w·b.w − a.v·b.v and v = a.w·b.v + b.w·a.v + a.v×b.v.
Quaternion multiply(Quaternion a, Quaternion b) {
    return {a.w * b.w - dot(a.v, b.v), b.v * a.w + a.v * b.w + cross(a.v, b.v)};
}

// Turns vectors back by the rotation the gyroscope saw during dt.
class BackRotation {
public:
    // The gyroscope reads degrees per second, so the angle is |gyro|·π/180·dt radians. A zero
    // reading is kept as the identity, which avoids normalizing a zero axis.
    BackRotation(Vec3 gyro, float dt) : identity_(is_zero(gyro)) {
        if (identity_) return;
        const float angle = length(gyro) * pi / 180.0f * dt;
        const Vec3 axis = normalized(gyro);
        rotation_ = {std::cos(angle / 2.0f), axis * std::sin(angle / 2.0f)};
    }

    // Computes q⁻¹·v·q. The conjugate serves as the inverse because the quaternion has unit
    // length: cos² + sin² times a normalized axis.
    Vec3 operator()(Vec3 v) const {
        if (identity_) return v;
        const Quaternion inverse{rotation_.w, rotation_.v * -1.0f};
        return multiply(multiply(inverse, {0.0f, v}), rotation_).v;
    }

private:
    bool identity_;
    Quaternion rotation_{1.0f, {}};
};

float clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

}  // namespace

// The state carries across calls. Gravity and the smoothed acceleration are first turned into this
// sample's frame, and only then compared with the new reading.
void update_gravity(MotionState& state, Vec3 calibrated_gyro, Vec3 accel, float gravity_length, float dt) {
    const BackRotation back(calibrated_gyro, dt);
    // An all-zero accelerometer reading gives no direction. In that case only the gyroscope
    // rotation is applied, and shakiness and the smoothed acceleration stay as they were.
    if (length_squared(accel) == 0.0f) {
        state.gravity = back(state.gravity);
        return;
    }
    // Turning the smoothed value first means that rotation alone does not count as shaking.
    state.smoothed_accel = back(state.smoothed_accel);
    const float keep = std::exp2(-dt / steadiness_half_time);
    // Shakiness jumps at once to the current deviation from the smoothed value, but falls only by
    // the half-time decay.
    state.shakiness = std::max(state.shakiness * keep, length(accel - state.smoothed_accel));
    // Keeps the fraction `keep` of the old difference from the new reading. With keep 0.5 the
    // smoothed value lands halfway between the old value and the reading.
    state.smoothed_accel = accel + (state.smoothed_accel - accel) * keep;
    state.gravity = back(state.gravity);

    // Gravity points opposite the measured acceleration, scaled to gravity_length. The
    // acceleration is nonzero here because of the early return.
    const Vec3 target = accel * (-gravity_length / length(accel));
    const Vec3 gap = target - state.gravity;
    const float gap_length = length(gap);
    const Vec3 direction = gap_length == 0.0f ? gap : gap / gap_length;

    float speed = speed_when_still + (speed_when_shaky - speed_when_still) *
                                         clamp01((state.shakiness - shakiness_low) / (shakiness_high - shakiness_low));
    const float rotation_speed = length(calibrated_gyro) * pi / 180.0f;
    const float limit = std::max(rotation_speed * limit_per_rotation_speed, min_correction_speed);
    // Above the limit, only the excess is scaled by the gap. For example, still and not rotating:
    // speed 1.0, limit 0.01, gap 0.15 gives a factor of 0.5, so the speed is 0.505.
    if (speed > limit) speed = limit + (speed - limit) * clamp01((gap_length - close_gap) / (far_gap - close_gap));

    const Vec3 step = direction * (speed * dt);
    // A step that would reach or pass the target lands exactly on it.
    state.gravity = length_squared(step) < length_squared(gap) ? state.gravity + step : target;
}

}  // namespace vexoinput
