// Small scene routines held for other code by address: a box against one plane, a spawn of
// a placed object with most parameters zero, and an empty routine.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t placed_object_pool = 0x12038;  // in the world record
constexpr std::uint32_t plane_d = 0x0C;
constexpr std::uint32_t box_max = 0x0C;

float lower(float a, float b) { return b < a ? b : a; }

}  // namespace

// a0 plane {nx, ny, nz, d}, a1 box {min, max}: v0 1 when some corner p has n.p <= d.
GAME_FUNCTION(plane_box_test) {
    const std::uint32_t plane = vexo::arg_u32(ctx, 0);
    const std::uint32_t box = vexo::arg_u32(ctx, 1);
    float s = 0.0f;
    for (std::uint32_t axis = 0; axis < 12; axis += 4) {
        const float n = vexo::load_f32(rdram, plane + axis);
        s += lower(n * vexo::load_f32(rdram, box + axis), n * vexo::load_f32(rdram, box + box_max + axis));
    }
    vexo::return_s32(ctx, vexo::load_f32(rdram, plane + plane_d) >= s ? 1 : 0);
}

// a0 world, a1 word passed on, a2 x, a3 y; stack: z, type id, word passed on.
GAME_FUNCTION(placed_spawn_wrap) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t z = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t type_id = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t last = vexo::stack_arg_u32(rdram, ctx, 2);
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(
                              rdram, ctx, objpool_spawn,
                              {world + placed_object_pool, 0, type_id, 0, 0, 0, vexo::arg_u32(ctx, 2),
                               vexo::arg_u32(ctx, 3), z, vexo::arg_u32(ctx, 1), last})));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(scene_empty_b) {}

}  // namespace game
