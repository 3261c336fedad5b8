#pragma once
// The game routines the weather particles call with float arguments: random draws and
// turning a vector by a matrix held in RDRAM.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/mips_context.hpp"

namespace game::weather {

// A random value between low (included) and high.
inline float random_between(std::uint8_t* rdram, MipsContext* ctx, float low, float high) {
    vexo::set_fpr_f32(ctx, 12, high);
    vexo::set_fpr_f32(ctx, 14, low);
    math_rand_range(rdram, ctx);
    return vexo::fpr_f32(ctx, 0);
}

inline std::int32_t random_int(std::uint8_t* rdram, MipsContext* ctx) {
    return static_cast<std::int32_t>(abi::call(rdram, ctx, math_rand, {}));
}

// The vector v turned (and moved) by the matrix at `matrix`.
inline math::Vec3 transform(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t matrix, math::Vec3 v) {
    abi::StackFrame frame(ctx, 2 * math::vec3_bytes);
    math::store_vec3(rdram, frame.at(0), v);
    abi::call(rdram, ctx, math_mtx_xform_point, {matrix, frame.at(0), frame.at(math::vec3_bytes)});
    return math::load_vec3(rdram, frame.at(math::vec3_bytes));
}

}  // namespace game::weather
