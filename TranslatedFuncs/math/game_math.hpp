#pragma once
// Shared pieces of the game's math routines: float arguments and results, 3-vectors and
// quaternions in RDRAM, the library calls they make and the FPU conversions.

#include <bit>
#include <cstdint>

#include "float_call.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game::math {

// The per-frame scale of every rate (written by the frame timing once a frame).
inline constexpr std::uint32_t frame_time_factor = 0x80104E78;
// The sine of the last half angle a rotation routine turned into a quaternion.
inline constexpr std::uint32_t half_angle_sine = 0x80138670;

inline std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// A float argument that travels in a0-a3 as its bit pattern.
inline float float_arg(const MipsContext* ctx, unsigned n) { return std::bit_cast<float>(vexo::arg_u32(ctx, n)); }
// A float argument in the caller's stack word at sp + 0x10 + 4n.
inline float stack_float_arg(const std::uint8_t* rdram, const MipsContext* ctx, unsigned n) {
    return std::bit_cast<float>(vexo::stack_arg_u32(rdram, ctx, n));
}
inline void return_f32(MipsContext* ctx, float value) { vexo::set_fpr_f32(ctx, 0, value); }

// 3-vector: x +0, y +4, z +8.
struct Vec3 {
    float x;
    float y;
    float z;
};
inline constexpr std::uint32_t vec3_bytes = 12;

inline Vec3 load_vec3(const std::uint8_t* rdram, std::uint32_t at) {
    return {vexo::load_f32(rdram, at), vexo::load_f32(rdram, at + 4), vexo::load_f32(rdram, at + 8)};
}
inline void store_vec3(std::uint8_t* rdram, std::uint32_t at, Vec3 v) {
    vexo::store_f32(rdram, at, v.x);
    vexo::store_f32(rdram, at + 4, v.y);
    vexo::store_f32(rdram, at + 8, v.z);
}

// Quaternion: x +0, y +4, z +8, scalar part w +0xC.
inline constexpr std::uint32_t quat_bytes = 16;

// The game library's single-precision routines, called as game code calls them.
inline float call_sqrtf(std::uint8_t* rdram, MipsContext* ctx, float x) { return call_f32(rdram, ctx, game::sqrtf, x); }
inline float call_sinf(std::uint8_t* rdram, MipsContext* ctx, float x) { return call_f32(rdram, ctx, game::sinf, x); }
inline float call_cosf(std::uint8_t* rdram, MipsContext* ctx, float x) { return call_f32(rdram, ctx, game::cosf, x); }
inline float call_arccos(std::uint8_t* rdram, MipsContext* ctx, float x) {
    return call_f32(rdram, ctx, game::math_trig_table, x);
}

// The conversion of the game's compiled code: toward zero, and 0x80000000 for NaN and for
// values whose truncation leaves the signed 32-bit range.
inline std::uint32_t truncate_word(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return 0x80000000u;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

// The float-to-unsigned conversion with the routine's threshold word: at or above it the
// value less the threshold, with bit 31 set.
inline std::uint32_t truncate_unsigned(float value, float threshold) {
    if (value >= threshold) return truncate_word(value - threshold) | 0x80000000u;
    return truncate_word(value);
}

}  // namespace game::math
