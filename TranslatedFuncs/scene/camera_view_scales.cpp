/*
 * Sets a camera's x and y view scales each frame, reading tuning constants at fixed addresses in
 * game memory. update_wobble either pins both scales to one still value or derives each from a
 * sine of the axis's phase. It then advances both phases by the frame time and eases amplitudes
 * and rates toward targets through the game's approach routine. update_recovery rebuilds only the
 * y scale from a u16 counter that climbs to 50 and then stops.
 */
#include "camera_view_scales.hpp"

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "camera_calls.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::camera_view {

namespace {

using camera_calls::bits;
using camera_calls::f32_at;
using camera_calls::f64_at;

// Offsets into the large record; wobble_enabled is a bit of the word at large_flags.
constexpr std::uint32_t large_flags = 0xCE8;
constexpr std::uint32_t large_wobble_rate = 0xD68;  // f32
constexpr std::uint32_t wobble_enabled = 0x40;

// One axis's wobble: scale = factor × amplitude × (sine + offset) + bias, unless that
// exceeds the limit, where it is the offset itself.
struct WobbleAxis {
    std::uint32_t factor;  // f64
    std::uint32_t offset;  // f32
    std::uint32_t bias;    // f64
    std::uint32_t limit;   // f64
    std::uint32_t amplitude;
    std::uint32_t phase;
    std::uint32_t rate;
    std::uint32_t scale;
};
constexpr WobbleAxis x_axis{
    0x800FB4B0,           0x800FB4B8,          0x800FB4C0,          0x800FB4C8, camera::wobble_amplitude,
    camera::wobble_phase, camera::wobble_rate, camera::view_scale_x};
// The y axis uses its own constants and reads the camera's amplitude, phase and rate one f32 (4
// bytes) after the x axis's.
constexpr WobbleAxis y_axis{0x800FB4D0,
                            0x800FB4D8,
                            0x800FB4E0,
                            0x800FB4E8,
                            camera::wobble_amplitude + 4,
                            camera::wobble_phase + 4,
                            camera::wobble_rate + 4,
                            camera::view_scale_y};

constexpr std::uint32_t rate_weight_factor = 0x800FB4F0;  // f64
constexpr std::uint32_t rate_weight_limit = 0x800FB4F8;
constexpr std::uint32_t amplitude_fraction = 0x800FB4FC;
constexpr std::uint32_t k500 = 0x800FB500;
constexpr std::uint32_t k504 = 0x800FB504;
constexpr std::uint32_t k508 = 0x800FB508;
constexpr std::uint32_t rate_fraction = 0x800FB50C;
constexpr std::uint32_t k510 = 0x800FB510;
constexpr std::uint32_t k514 = 0x800FB514;
constexpr std::uint32_t still_scale = 0x800FB518;
constexpr float x_amplitude_target = 0.1f;
constexpr float y_amplitude_target = 0.05f;

constexpr std::uint32_t recovery_step = 0x800FB51C;
constexpr std::uint32_t recovery_rate = 0x800FB520;
constexpr std::uint32_t recovery_base = 0x800FB524;
constexpr std::uint32_t unsigned_threshold = 0x800FB528;
constexpr std::uint16_t recovery_end = 50;

// The sine comes from the game's sinf on the stored phase; the product and bias are computed in
// double from the widened f32 fields.
double wobble_value(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, const WobbleAxis& axis) {
    const float swing = math::call_sinf(rdram, ctx, f32_at(rdram, cam + axis.phase)) + f32_at(rdram, axis.offset);
    return f64_at(rdram, axis.factor) * f32_at(rdram, cam + axis.amplitude) * swing + f64_at(rdram, axis.bias);
}

void wobble_axis(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, const WobbleAxis& axis) {
    // The limit test is in double, while the stored scale is narrowed to f32.
    const bool over = wobble_value(rdram, ctx, cam, axis) > f64_at(rdram, axis.limit);
    // The stored value takes the sine a second time, as the game does.
    const float scale = over ? f32_at(rdram, axis.offset) : static_cast<float>(wobble_value(rdram, ctx, cam, axis));
    vexo::store_f32(rdram, cam + axis.scale, scale);
}

void approach(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t value, float target, std::uint32_t fraction) {
    // Passes the field's address, the target's f32 bit pattern and the raw word at the fraction
    // address, in that order.
    abi::call(rdram, ctx, math_approach_ptr, {value, bits(target), vexo::load_u32(rdram, fraction)});
}

}  // namespace

void update_wobble(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, std::uint32_t large, bool in_sequence) {
    // Any one of no large record, a clear wobble bit, a non-zero pose word or an open sequence
    // window holds both scales still.
    const bool wobbles = large != 0 && (vexo::load_u32(rdram, large + large_flags) & wobble_enabled) != 0 &&
                         vexo::load_u32(rdram, cam + camera::pose_word) == 0 && !in_sequence;
    if (!wobbles) {
        vexo::store_f32(rdram, cam + camera::view_scale_x, f32_at(rdram, still_scale));
        vexo::store_f32(rdram, cam + camera::view_scale_y, f32_at(rdram, still_scale));
        return;
    }
    // Scales use the phases from before this frame's advance, and the amplitude and rate easing
    // below only affects the next frame.
    wobble_axis(rdram, ctx, cam, x_axis);
    wobble_axis(rdram, ctx, cam, y_axis);
    const float dt = f32_at(rdram, math::frame_time_factor);
    for (const WobbleAxis* axis : {&x_axis, &y_axis}) {
        const std::uint32_t phase = cam + axis->phase;
        // The phase grows by rate times the frame-time factor, with no wrapping.
        vexo::store_f32(rdram, phase, f32_at(rdram, phase) + f32_at(rdram, cam + axis->rate) * dt);
    }

    float s = static_cast<float>(f64_at(rdram, rate_weight_factor) * f32_at(rdram, large + large_wobble_rate));
    // Clamps s into the range from 0 to the rate-weight limit, so that rest = k504 − s cannot go
    // below k504 − limit.
    if (s < 0.0f) s = 0.0f;
    if (s > f32_at(rdram, rate_weight_limit)) s = f32_at(rdram, rate_weight_limit);

    approach(rdram, ctx, cam + x_axis.amplitude, x_amplitude_target, amplitude_fraction);
    approach(rdram, ctx, cam + y_axis.amplitude, y_amplitude_target, amplitude_fraction);
    const float rest = f32_at(rdram, k504) - s;
    // Each rate target blends s and rest with its own pair of weights; x weights s by k500, and y
    // weights it by k510.
    approach(rdram, ctx, cam + x_axis.rate, s * f32_at(rdram, k500) + rest * f32_at(rdram, k508), rate_fraction);
    approach(rdram, ctx, cam + y_axis.rate, rest * f32_at(rdram, k514) + s * f32_at(rdram, k510), rate_fraction);
}

void update_recovery(std::uint8_t* rdram, std::uint32_t cam) {
    const std::uint16_t n = vexo::load_u16(rdram, cam + camera::recovery_counter);
    // At 50 the recovery has ended, and the y scale is left as other code set it.
    if (n == recovery_end) return;
    vexo::store_f32(rdram, cam + camera::view_scale_y,
                    f32_at(rdram, recovery_base) + static_cast<float>(recovery_end - n) * f32_at(rdram, recovery_step));
    const float rate = f32_at(rdram, recovery_rate) * f32_at(rdram, math::frame_time_factor);
    // The frame's advance is the rate scaled by frame time, truncated to a whole unsigned step.
    const std::uint32_t step = math::truncate_unsigned(rate, f32_at(rdram, unsigned_threshold));
    std::uint16_t next = static_cast<std::uint16_t>(n + step);
    // Caps the counter at 50 so the check above ends the recovery next call.
    if (next > recovery_end) next = recovery_end;
    vexo::store_u16(rdram, cam + camera::recovery_counter, next);
}

}  // namespace game::camera_view
