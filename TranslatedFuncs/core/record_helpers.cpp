// Small record routines beside the object pool.

#include <cmath>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t scaled_vector = 0x14;          // f32 x, y, z in the record
constexpr std::uint32_t scaled_length = 0x800FB080;    // f32

}  // namespace

// a0 record, a1 vector: stores the vector and rescales it to the cartridge's length.
GAME_FUNCTION(vec3_set_scaled) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const std::uint32_t vector = vexo::arg_u32(ctx, 1);
    float v[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        v[i] = vexo::load_f32(rdram, vector + 4 * i);
        vexo::store_f32(rdram, rec + scaled_vector + 4 * i, v[i]);
    }
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f) return;
    const float factor = vexo::load_f32(rdram, scaled_length) / length;
    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_f32(rdram, rec + scaled_vector + 4 * i, v[i] * factor);
}

// a0 record, a1, a2, a3, sp+0x10: where its words +0x20, +0x08, +0x0C and +0x10 go.
GAME_FUNCTION(rec_get_four_words) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 1), vexo::load_u32(rdram, rec + 0x20));
    vexo::store_u32(rdram, vexo::stack_arg_u32(rdram, ctx, 0), vexo::load_u32(rdram, rec + 0x10));
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 2), vexo::load_u32(rdram, rec + 0x08));
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 3), vexo::load_u32(rdram, rec + 0x0C));
}

// a0 offset table: v0 = its end offset.
GAME_FUNCTION(offtab_end_word) {
    abi::StackFrame frame(ctx, 8);
    abi::call(rdram, ctx, chunk_block_extent, {vexo::arg_u32(ctx, 0), frame.at(0), frame.at(4)});
    vexo::return_s32(ctx, vexo::load_s32(rdram, frame.at(4)));
}

GAME_FUNCTION(objpool_empty_a) {}
GAME_FUNCTION(objpool_empty_b) {}
GAME_FUNCTION(objpool_empty_c) {}

}  // namespace game
