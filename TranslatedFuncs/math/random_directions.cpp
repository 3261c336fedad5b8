// Directions blended toward a random one: a target vector with one or three random
// components, both it and the direction normalised, then interpolated by t. The direction
// at a1 is left normalised; the result goes to the buffer at a0, v0 = a0.

#include "../support/abi.hpp"
#include "game_math.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

using math::Vec3;

// One draw of the main generator reduced to 0..19999.
std::int32_t draw(std::uint8_t* rdram, MipsContext* ctx) {
    const auto r = static_cast<std::int32_t>(abi::call(rdram, ctx, math_rand, {}));
    return r % 20000;
}

// A draw scaled as (m - A) * B with A and B at `words`.
float scaled_draw(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t words) {
    const auto m = static_cast<float>(draw(rdram, ctx));
    return (m - vexo::load_f32(rdram, words)) * vexo::load_f32(rdram, words + 4);
}

Vec3 normalised(std::uint8_t* rdram, MipsContext* ctx, Vec3 v, std::uint32_t unit_word) {
    const float len = math::call_sqrtf(rdram, ctx, ((v.y * v.y) + (v.x * v.x)) + (v.z * v.z));
    if (len == 0.0f) return v;
    const float k = vexo::load_f32(rdram, unit_word) / len;
    return {v.x * k, v.y * k, k * v.z};
}

// Normalises r with the word at `units`, the direction at a1 in place with the next word,
// and returns the blend.
void blend(std::uint8_t* rdram, MipsContext* ctx, Vec3 r, std::uint32_t units) {
    const std::uint32_t dir = vexo::arg_u32(ctx, 1);
    const float t = math::float_arg(ctx, 2);
    r = normalised(rdram, ctx, r, units);
    const Vec3 v = normalised(rdram, ctx, math::load_vec3(rdram, dir), units + 4);
    math::store_vec3(rdram, dir, v);
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    math::store_vec3(rdram, out, {((r.x - v.x) * t) + v.x, ((r.y - v.y) * t) + v.y, ((r.z - v.z) * t) + v.z});
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

}  // namespace

// a0 result, a1 direction, a2 fraction t: all three target components drawn.
GAME_FUNCTION(math_vec_rand_blend) {
    Vec3 r{};
    r.x = static_cast<float>(draw(rdram, ctx) - 10000);
    r.y = static_cast<float>(draw(rdram, ctx) - 10000);
    r.z = static_cast<float>(draw(rdram, ctx) - 10000);
    blend(rdram, ctx, r, 0x800FA284);
}

// As above with only x drawn, scaled in double precision.
GAME_FUNCTION(math_vec_rand_blend_x) {
    Vec3 r = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    r.x = static_cast<float>(vexo::load_f64(rdram, 0x800FA290) * static_cast<double>(draw(rdram, ctx) - 10000));
    blend(rdram, ctx, r, 0x800FA298);
}

GAME_FUNCTION(math_vec_rand_blend_y) {
    Vec3 r = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    r.y = scaled_draw(rdram, ctx, 0x800FA2A0);
    blend(rdram, ctx, r, 0x800FA2A8);
}

GAME_FUNCTION(math_vec_rand_blend_z) {
    Vec3 r = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    r.z = scaled_draw(rdram, ctx, 0x800FA2B0);
    blend(rdram, ctx, r, 0x800FA2B8);
}

}  // namespace game
