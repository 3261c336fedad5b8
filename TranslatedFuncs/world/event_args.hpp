#pragma once
// The words an event handler receives: a0 receiving object, a1 parameter, a2 event number,
// a3 point x, sp+0x10/0x14 point y, z, sp+0x18/0x1C the argument pair.

#include <cstdint>

#include "../math/game_math.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game::event_args {

inline std::uint32_t receiver(const MipsContext* ctx) { return vexo::arg_u32(ctx, 0); }
inline std::uint32_t parameter(const MipsContext* ctx) { return vexo::arg_u32(ctx, 1); }
inline std::uint32_t pair1(const std::uint8_t* rdram, const MipsContext* ctx) {
    return vexo::stack_arg_u32(rdram, ctx, 2);
}
inline std::uint32_t pair2(const std::uint8_t* rdram, const MipsContext* ctx) {
    return vexo::stack_arg_u32(rdram, ctx, 3);
}

inline math::Vec3 point(const std::uint8_t* rdram, const MipsContext* ctx) {
    return {math::float_arg(ctx, 3), math::stack_float_arg(rdram, ctx, 0), math::stack_float_arg(rdram, ctx, 1)};
}

// The point as three words in memory: x goes to a3's home slot of the caller's argument
// area, where y and z follow. A callee may move it there.
inline std::uint32_t point_in_place(std::uint8_t* rdram, const MipsContext* ctx) {
    const std::uint32_t at = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::sp]) + 0x0C;
    vexo::store_u32(rdram, at, vexo::arg_u32(ctx, 3));
    return at;
}

// Byte n of a pair word, byte 0 the most significant; halves likewise.
inline std::uint32_t byte_of(std::uint32_t word, unsigned n) { return (word >> (24 - 8 * n)) & 0xFF; }
inline std::int16_t upper_half(std::uint32_t word) { return static_cast<std::int16_t>(word >> 16); }
inline std::int16_t lower_half(std::uint32_t word) { return static_cast<std::int16_t>(word); }

}  // namespace game::event_args
