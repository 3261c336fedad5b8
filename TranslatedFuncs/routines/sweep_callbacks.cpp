// Small routines that game data reaches by address: the cached face normal of a query,
// the choice of the nearer of two hits, and two callbacks that store a vector passed by
// value.

#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_u32;
using vexo::store_u32;

namespace q = sweep::query;
namespace h = sweep::hit;

// How far behind the segment's start a hit may lie, in the collision code's start
// tolerance, scaled by each twin's own factor.
constexpr std::uint32_t start_tolerance = 0x80102B78;   // f32
constexpr std::uint32_t behind_factor_a = 0x800F8B94;   // f32
constexpr std::uint32_t behind_factor_b = 0x800F8C74;   // f32

bool better_hit(const std::uint8_t* rdram, std::uint32_t query, std::uint32_t hit, std::uint32_t behind_factor) {
    const float fraction = load_f32(rdram, hit + h::fraction);
    if (0.0f >= fraction) {
        if (load_u32(rdram, hit + h::response) == sweep::response::pass_through) return false;
        const auto kind = static_cast<std::int32_t>(load_u32(rdram, hit + h::kind));
        if (kind == h::kind_no_start_tolerance_a || kind == h::kind_no_start_tolerance_b) return false;
        const float allowed = -(load_f32(rdram, start_tolerance) * load_f32(rdram, behind_factor));
        if (allowed > fraction * load_f32(rdram, query + q::length)) return false;
    }
    return load_f32(rdram, query + q::best_fraction) > fraction;
}

void store_vec(std::uint8_t* rdram, std::uint32_t to, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    store_u32(rdram, to, x);
    store_u32(rdram, to + 4, y);
    store_u32(rdram, to + 8, z);
}

}  // namespace

// a0 query, a1 hit: v0 = 1 when the cached normal equals the hit's, component by component.
GAME_FUNCTION(sweep_query_normal_same) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t hit = vexo::arg_u32(ctx, 1);
    for (std::uint32_t axis = 0; axis < 12; axis += 4) {
        if (load_f32(rdram, query + q::cached_normal + axis) != load_f32(rdram, hit + h::normal + axis)) {
            vexo::return_s32(ctx, 0);
            return;
        }
    }
    vexo::return_s32(ctx, 1);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(sweep_query_normal_keep) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t hit = vexo::arg_u32(ctx, 1);
    for (std::uint32_t axis = 0; axis < 12; axis += 4)
        store_u32(rdram, query + q::cached_normal + axis, load_u32(rdram, hit + h::normal + axis));
}

// a0 query, a1 candidate hit: v0 = 1 when the candidate is to replace the query's hit.
GAME_FUNCTION(sweep_hit_better_a) {
    vexo::return_s32(ctx, better_hit(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), behind_factor_a) ? 1 : 0);
}

GAME_FUNCTION(sweep_hit_better_b) {
    vexo::return_s32(ctx, better_hit(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), behind_factor_b) ? 1 : 0);
}

// a1..a3 the vector, the seventh argument word its destination.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(s0_vec_out_cb_a) {
    store_vec(rdram, vexo::stack_arg_u32(rdram, ctx, 2), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3));
    vexo::return_s32(ctx, 1);
}

// a0 a record, a2, a3 and the fifth argument word the vector, the eighth its destination:
// v0 = the record's word +0x14.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(s0_vec_out_cb_b) {
    store_vec(rdram, vexo::stack_arg_u32(rdram, ctx, 3), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3),
              vexo::stack_arg_u32(rdram, ctx, 0));
    vexo::return_s32(ctx, static_cast<std::int32_t>(load_u32(rdram, vexo::arg_u32(ctx, 0) + 0x14)));
}

}  // namespace game
