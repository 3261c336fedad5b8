// Removing the gyroscope's bias: while the controller lies still, the bias follows the mean
// rotation rate of the still samples.

#include <algorithm>
#include <cmath>

#include "vec3.hpp"
#include "vexoinput/motion.hpp"

namespace vexoinput {

namespace {

// A window needs at least 10 samples and 0.5 s before its spreads are judged, and 2 s of stillness
// before the bias is corrected.
constexpr std::int32_t min_window_samples = 10;
constexpr float min_window_time_for_spreads = 0.5f;
constexpr float min_window_time_for_correction = 2.0f;
// The threshold scales the smallest spreads seen so far. It grows 0.1 per second up to 2, and
// drops by 0.1, never below 1, when stillness ends after corrections began.
constexpr float max_threshold = 2.0f;
// While confidence is below 1, the smallest spreads grow by 0.2 per second on each axis, so a
// floor set too low is slowly forgotten.
constexpr float spread_growth_per_second = 0.2f;
constexpr float threshold_growth_per_second = 0.1f;
constexpr float threshold_drop = 0.1f;
// still_time is capped at 3 s. Its fraction of 3 s scales the blend rate, so the first corrections
// after stillness begins are gentle.
constexpr float ease_in_time = 3.0f;
// The bias half-time is 0.1 s times confidence. At confidence 0 the half-time is 0 and the bias
// takes the window mean outright; at 0.5 it is 0.05 s.
constexpr float half_time_at_full_confidence = 0.1f;
// Confidence grows 1 per second of correction and stops at 1.
constexpr float confidence_growth_per_second = 1.0f;
// On an axis whose share of the normalized acceleration exceeds 0.7, the gravity turn is not
// subtracted. That axis keeps the plain blend toward the mean.
constexpr float accel_axis_limit = 0.7f;

Vec3 component_min(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vec3 component_max(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
bool within(Vec3 spread, Vec3 limit, float scale) {
    // Each axis must stay within its limit times the scale; one axis over makes the result false.
    return spread.x <= limit.x * scale && spread.y <= limit.y * scale && spread.z <= limit.z * scale;
}

void raise_threshold(MotionState& state, float dt) {
    // Shared by every path that is waiting or that judged the window restless before any
    // correction.
    state.threshold = std::min(state.threshold + threshold_growth_per_second * dt, max_threshold);
}

// The turn of the gravity direction from the window's first reading to this one, in degrees
// per second over the window, is no bias.
Vec3 gravity_turn_rate(const StillnessWindow& window, Vec3 accel) {
    // The cross product has length sin(angle). Parallel or opposite readings give a zero axis,
    // which is returned as a zero turn.
    const Vec3 first = normalized(window.first_accel);
    const Vec3 now = normalized(accel);
    const Vec3 axis = cross(now, first);
    if (length_squared(axis) <= 0.0f) return axis;
    // Clamped because rounding can push the dot product of unit vectors just past ±1, outside
    // acos's domain.
    const float cosine = std::clamp(dot(first, now), -1.0f, 1.0f);
    const float rate = std::acos(cosine) * 180.0f / pi / window.sampled_time;
    // Scales the axis to length rate. For example, a 90° turn over a 2 s window gives 45 degrees
    // per second about that axis.
    return axis * (rate / length(axis));
}

void correct_bias(MotionState& state, Vec3 accel, float dt, float half_time) {
    state.still_time = std::min(state.still_time + dt, ease_in_time);
    const float ease = state.still_time / ease_in_time;
    // Averages the stored sum over its count. A count of 0 is treated as 1, so an empty
    // calibration yields bias_sum itself.
    const Vec3 old_bias = state.calibration.bias_sum / static_cast<float>(std::max(state.calibration.count, 1));
    // keep = 2^(-ease·dt/half_time). With ease 1, dt 0.1 and half_time 0.1, keep is 0.5, so the
    // bias moves halfway to the target.
    const float keep = half_time <= 0.0f ? 0.0f : std::exp2(-ease * dt / half_time);
    const Vec3 mean = state.window.gyro_mean;
    Vec3 bias = mean + (old_bias - mean) * keep;
    state.confidence = std::min(state.confidence + dt * confidence_growth_per_second, 1.0f);

    const Vec3 turn = gravity_turn_rate(state.window, accel);
    const Vec3 up = normalized(accel);
    // On an axis that passes the limit, the line-141 value is replaced by the same blend toward
    // the mean minus the gravity turn rate.
    const auto corrected = [&](float up_k, float mean_k, float turn_k, float old_k, float& bias_k) {
        if (std::abs(up_k) <= accel_axis_limit) bias_k = (mean_k - turn_k) + keep * (old_k - (mean_k - turn_k));
    };
    corrected(up.x, mean.x, turn.x, old_bias.x, bias.x);
    corrected(up.y, mean.y, turn.y, old_bias.y, bias.y);
    corrected(up.z, mean.z, turn.z, old_bias.z, bias.z);

    // Stores the blended bias with a count of 1, so the next call's average returns it unchanged.
    // The window's mean acceleration magnitude goes in alongside it.
    state.calibration = {bias, length(state.window.accel_mean), 1};
}

}  // namespace

// A window whose count is 0 is rebuilt from this sample, whatever its other fields hold. Resetting
// a window therefore only needs a zero count and time.
void add_stillness_sample(StillnessWindow& window, Vec3 gyro, Vec3 accel, float dt) {
    if (window.count == 0) {
        window.gyro_min = window.gyro_max = window.gyro_mean = gyro;
        window.accel_min = window.accel_max = window.accel_mean = accel;
        window.first_accel = accel;
        window.count = 1;
        window.sampled_time += dt;
        return;
    }
    window.gyro_min = component_min(window.gyro_min, gyro);
    window.gyro_max = component_max(window.gyro_max, gyro);
    window.accel_min = component_min(window.accel_min, accel);
    window.accel_max = component_max(window.accel_max, accel);
    window.count += 1;
    window.sampled_time += dt;
    // Running mean: mean += (x − mean)/n. For example, a mean of 2 with a third sample of 5
    // becomes 2 + 3/3 = 3.
    window.gyro_mean = window.gyro_mean + (gyro - window.gyro_mean) / static_cast<float>(window.count);
    window.accel_mean = window.accel_mean + (accel - window.accel_mean) / static_cast<float>(window.count);
}

// Called once per sample. It grows the window and judges stillness, then corrects the bias, waits,
// or restarts the window.
void calibrate_while_still(MotionState& state, Vec3 gyro, Vec3 accel, float dt) {
    // Taken before correct_bias raises confidence, so this sample uses the previous confidence.
    const float half_time = half_time_at_full_confidence * state.confidence;
    StillnessWindow& window = state.window;
    add_stillness_sample(window, gyro, accel, dt);
    if (state.confidence < 1.0f) {
        const float growth = spread_growth_per_second * dt;
        state.min_gyro_spread = state.min_gyro_spread + Vec3{growth, growth, growth};
        state.min_accel_spread = state.min_accel_spread + Vec3{growth, growth, growth};
    }
    // A window too short to judge only raises the threshold.
    if (window.count < min_window_samples || window.sampled_time < min_window_time_for_spreads) {
        raise_threshold(state, dt);
        return;
    }
    const Vec3 gyro_spread = window.gyro_max - window.gyro_min;
    const Vec3 accel_spread = window.accel_max - window.accel_min;
    // Each floor shrinks to the smallest spread any judged window has shown on that axis.
    state.min_gyro_spread = component_min(state.min_gyro_spread, gyro_spread);
    state.min_accel_spread = component_min(state.min_accel_spread, accel_spread);
    // Both the gyroscope and the accelerometer spreads must pass. A still gyroscope with a shaking
    // accelerometer resets the window.
    const bool still = within(gyro_spread, state.min_gyro_spread, state.threshold) &&
                       within(accel_spread, state.min_accel_spread, state.threshold);
    if (still) {
        if (window.sampled_time < min_window_time_for_correction) {
            raise_threshold(state, dt);
            return;
        }
        correct_bias(state, accel, dt, half_time);
        return;
    }
    // Restlessness after corrections began lowers the threshold and restarts the ease-in.
    // Restlessness before that raises the threshold instead.
    if (state.still_time > 0.0f) {
        state.threshold = std::max(state.threshold - threshold_drop, 1.0f);
        state.still_time = 0.0f;
    } else {
        raise_threshold(state, dt);
    }
    // A zero count makes the next sample rebuild the window from scratch.
    window.count = 0;
    window.sampled_time = 0.0f;
}

}  // namespace vexoinput
