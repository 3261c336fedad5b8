// Rewriting three angles about x, y and z into the angles of the same rotation composed in
// another axis order. The middle angle of the new order comes from an arcsine of one
// element of the rotation, the outer two from arctangents of element pairs; where the
// cosine of the middle angle is within a band of zero (the gimbal case) one outer angle is
// 0 and the other takes the whole rotation about the remaining axis.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "math_library.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using mathlib::f32_at;

// Four floats each: the upper and lower clamp of the arcsine argument, then the upper and
// lower end of the band of the middle angle's cosine in which the case is degenerate.
constexpr std::uint32_t zyx_to_yxz = 0x800F49C8;
constexpr std::uint32_t zyx_to_yzx = 0x800F49D8;
constexpr std::uint32_t yzx_to_zyx = 0x800F49E8;
constexpr std::uint32_t yxz_to_zyx = 0x800F49F8;

// Sines and cosines of the input angles, taken in the order x, y, z.
struct SinesCosines {
    float s0, c0, s1, c1, s2, c2;
};

struct Angles {
    float x, y, z;
};

SinesCosines sines_cosines(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t triple) {
    const abi::StackFrame frame(ctx, 24);
    for (std::uint32_t i = 0; i < 3; ++i) {
        vexo::set_fpr_f32(ctx, 12, vexo::load_f32(rdram, triple + 4 * i));
        ctx->gpr[vexo::reg::a1] = vexo::sign_extend(frame.at(8 * i));
        ctx->gpr[vexo::reg::a2] = vexo::sign_extend(frame.at(8 * i + 4));
        game::math_fsincos(rdram, ctx);
    }
    const auto at = [&](std::uint32_t offset) { return vexo::load_f32(rdram, frame.at(offset)); };
    return {at(0), at(4), at(8), at(12), at(16), at(20)};
}

float clamped(const std::uint8_t* rdram, float v, std::uint32_t limits) {
    if (v > f32_at(rdram, limits)) v = f32_at(rdram, limits);
    if (f32_at(rdram, limits + 4) > v) v = f32_at(rdram, limits + 4);
    return v;
}

float arcsine(std::uint8_t* rdram, MipsContext* ctx, float v) {
    return math::call_f32(rdram, ctx, game::math_fasin, v);
}

float arctangent2(std::uint8_t* rdram, MipsContext* ctx, float y, float x) {
    vexo::set_fpr_f32(ctx, 14, x);
    return math::call_f32(rdram, ctx, game::math_fatan2, y);
}

// Whether the middle angle leaves the outer two apart: its cosine outside the band.
bool outer_angles_apart(std::uint8_t* rdram, MipsContext* ctx, float middle, std::uint32_t limits) {
    const float k = math::call_f32(rdram, ctx, game::math_fcos, middle);
    return k > f32_at(rdram, limits + 8) || f32_at(rdram, limits + 12) > k;
}

void store(std::uint8_t* rdram, std::uint32_t triple, const Angles& a) {
    vexo::store_f32(rdram, triple, a.x);
    vexo::store_f32(rdram, triple + 4, a.y);
    vexo::store_f32(rdram, triple + 8, a.z);
}

}  // namespace

// a0 the angle triple of Rz(z) Ry(y) Rx(x): rewritten as that of Ry(y') Rx(x') Rz(z').
GAME_FUNCTION(math_euler_zyx_to_yxz) {
    const std::uint32_t triple = vexo::arg_u32(ctx, 0);
    const auto [s0, c0, s1, c1, s2, c2] = sines_cosines(rdram, ctx, triple);
    const float v = clamped(rdram, s1 * s2 * c0 - c2 * s0, zyx_to_yxz);
    Angles out{};
    out.x = arcsine(rdram, ctx, -v);
    if (outer_angles_apart(rdram, ctx, out.x, zyx_to_yxz)) {
        out.y = arctangent2(rdram, ctx, c2 * c0 * s1 + s0 * s2, c0 * c1);
        out.z = arctangent2(rdram, ctx, c1 * s2, s1 * s0 * s2 + c2 * c0);
    } else {
        out.y = 0.0f;
        out.z = arctangent2(rdram, ctx, -s1, c1 * c2);
    }
    store(rdram, triple, out);
}

// a0 the angle triple of Rz(z) Ry(y) Rx(x): rewritten as that of Ry(y') Rz(z') Rx(x').
GAME_FUNCTION(math_euler_zyx_to_yzx) {
    const std::uint32_t triple = vexo::arg_u32(ctx, 0);
    const auto [s0, c0, s1, c1, s2, c2] = sines_cosines(rdram, ctx, triple);
    const float v = clamped(rdram, s2 * c1, zyx_to_yzx);
    Angles out{};
    out.z = arcsine(rdram, ctx, v);
    if (outer_angles_apart(rdram, ctx, out.z, zyx_to_yzx)) {
        out.x = arctangent2(rdram, ctx, s0 * c2 - c0 * s1 * s2, c0 * c2 + s1 * s2 * s0);
        out.y = arctangent2(rdram, ctx, s1, c1 * c2);
    } else {
        out.x = arctangent2(rdram, ctx, c1 * s0, s2 * c0 - c2 * s1 * s0);
        out.y = 0.0f;
    }
    store(rdram, triple, out);
}

// a0 the angle triple of Ry(y) Rz(z) Rx(x): rewritten as that of Rz(z') Ry(y') Rx(x').
GAME_FUNCTION(math_euler_yzx_to_zyx) {
    const std::uint32_t triple = vexo::arg_u32(ctx, 0);
    const auto [s0, c0, s1, c1, s2, c2] = sines_cosines(rdram, ctx, triple);
    const float v = clamped(rdram, -s1 * c2, yzx_to_zyx);
    Angles out{};
    out.y = arcsine(rdram, ctx, -v);
    if (outer_angles_apart(rdram, ctx, out.y, yzx_to_zyx)) {
        out.x = arctangent2(rdram, ctx, c0 * s1 * s2 + c1 * s0, c0 * c1 - s0 * s1 * s2);
        out.z = arctangent2(rdram, ctx, s2, c1 * c2);
    } else {
        out.x = arctangent2(rdram, ctx, -s0 * c2, c2 * c0);
        out.z = 0.0f;
    }
    store(rdram, triple, out);
}

// a0 the angle triple of Ry(y) Rx(x) Rz(z): rewritten as that of Rz(z') Ry(y') Rx(x').
GAME_FUNCTION(math_euler_yxz_to_zyx) {
    const std::uint32_t triple = vexo::arg_u32(ctx, 0);
    const auto [s0, c0, s1, c1, s2, c2] = sines_cosines(rdram, ctx, triple);
    const float v = clamped(rdram, s0 * c1 * s2 - c2 * s1, yxz_to_zyx);
    Angles out{};
    out.y = arcsine(rdram, ctx, -v);
    if (outer_angles_apart(rdram, ctx, out.y, yxz_to_zyx)) {
        out.x = arctangent2(rdram, ctx, c1 * c2 * s0 + s1 * s2, c0 * c1);
        out.z = arctangent2(rdram, ctx, s2 * c0, s0 * s1 * s2 + c1 * c2);
    } else {
        out.x = arctangent2(rdram, ctx, s0, c0 * c2);
        out.z = 0.0f;
    }
    store(rdram, triple, out);
}

}  // namespace game
