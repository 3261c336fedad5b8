// Vectors and angles reduced to one float: the heading in the x-z plane, the pitch against
// it, the size of a wrapped angle difference and the distances of two points.

#include "angle_wrap.hpp"
#include "game_math.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

using math::UpperBound;

namespace heading {
constexpr std::uint32_t x_max = 0x800FA2D8;
constexpr std::uint32_t x_min = 0x800FA2DC;
constexpr std::uint32_t offset = 0x800FA2E0;  // f64
constexpr std::uint32_t z_max = 0x800FA2E8;
constexpr std::uint32_t z_min = 0x800FA2EC;
}  // namespace heading

namespace pitch {
constexpr std::uint32_t ratio_min = 0x800FA354;
constexpr std::uint32_t ratio_max = 0x800FA358;
constexpr std::uint32_t offset = 0x800FA35C;
}  // namespace pitch

// Wrap ranges of the angle difference, four words each: b, a - b, then per branch the
// same pair again.
constexpr std::uint32_t diff_ranges = 0x800FA2F0;

float clamped(float value, float max, float min) {
    if (value > max) return max;
    if (min > value) return min;
    return value;
}

// |v| by negating values below zero: a NaN stays as it is.
float magnitude(float v) { return v < 0.0f ? -v : v; }

float wrap_with(const std::uint8_t* rdram, float v, std::uint32_t range_index) {
    return math::wrap_angle(v, math::load_wrap_range(rdram, diff_ranges + 16 * range_index), UpperBound::inclusive);
}

float distance_sq(const std::uint8_t* rdram, const MipsContext* ctx) {
    const math::Vec3 p = math::load_vec3(rdram, vexo::arg_u32(ctx, 0));
    const math::Vec3 q = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const float dx = p.x - q.x;
    const float dy = p.y - q.y;
    const float dz = p.z - q.z;
    return ((dx * dx) + (dy * dy)) + (dz * dz);
}

}  // namespace

// a0 vector: f0 = its heading about the y axis; 0.0 for a vector without x and z.
GAME_FUNCTION(math_vec_xz_angle) {
    const math::Vec3 v = math::load_vec3(rdram, vexo::arg_u32(ctx, 0));
    const float sq = (v.z * v.z) + (v.x * v.x);
    if (sq == 0.0f) {
        math::return_f32(ctx, 0.0f);
        return;
    }
    const float len = math::call_sqrtf(rdram, ctx, sq);
    if (len == 0.0f) {
        math::return_f32(ctx, 0.0f);
        return;
    }
    using namespace heading;
    if (magnitude(v.z) > magnitude(v.x)) {
        const float ratio = clamped(v.x / len, vexo::load_f32(rdram, x_max), vexo::load_f32(rdram, x_min));
        const float alpha = math::call_arccos(rdram, ctx, ratio);
        const double d = vexo::load_f64(rdram, offset);
        const double angle = v.z < 0.0f ? static_cast<double>(alpha) - d : static_cast<double>(-alpha) - d;
        math::return_f32(ctx, static_cast<float>(angle));
    } else {
        const float ratio = clamped(v.z / len, vexo::load_f32(rdram, z_max), vexo::load_f32(rdram, z_min));
        const float alpha = math::call_arccos(rdram, ctx, -ratio);
        math::return_f32(ctx, v.x < 0.0f ? alpha : -alpha);
    }
}

// a0 vector: f0 = its angle against the horizontal plane; 0.0 for a level vector or a
// ratio outside the table's range.
GAME_FUNCTION(math_vec_pitch_angle) {
    const math::Vec3 v = math::load_vec3(rdram, vexo::arg_u32(ctx, 0));
    if (v.y == 0.0f) {
        math::return_f32(ctx, 0.0f);
        return;
    }
    const float sq = ((v.y * v.y) + (v.x * v.x)) + (v.z * v.z);
    if (sq == 0.0f) {
        math::return_f32(ctx, 0.0f);
        return;
    }
    const float ratio = v.y / math::call_sqrtf(rdram, ctx, sq);
    if (vexo::load_f32(rdram, pitch::ratio_min) > ratio || ratio > vexo::load_f32(rdram, pitch::ratio_max)) {
        math::return_f32(ctx, 0.0f);
        return;
    }
    math::return_f32(ctx, math::call_arccos(rdram, ctx, ratio) - vexo::load_f32(rdram, pitch::offset));
}

// f12 a, f14 b: f0 = the size of a - b with both brought into the wrap range.
GAME_FUNCTION(math_angle_diff_abs) {
    const float a = vexo::fpr_f32(ctx, 12);
    const float b = vexo::fpr_f32(ctx, 14);
    const float d = wrap_with(rdram, a - wrap_with(rdram, b, 0), 1);
    if (d > 0.0f) {
        math::return_f32(ctx, wrap_with(rdram, a - wrap_with(rdram, b, 2), 3));
    } else {
        math::return_f32(ctx, -wrap_with(rdram, a - wrap_with(rdram, b, 4), 5));
    }
}

// a0 point p, a1 point q.
GAME_FUNCTION(math_vec3_dist_sq) { math::return_f32(ctx, distance_sq(rdram, ctx)); }
GAME_FUNCTION(math_vec3_dist) { math::return_f32(ctx, math::call_sqrtf(rdram, ctx, distance_sq(rdram, ctx))); }

}  // namespace game
