#pragma once
// Calls the state routines of the singleton types I, D and E make again and again: float
// approaches, distances, random draws, the first large record and the waypoint graph's
// nearest flagged point.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "actor_steps.hpp"
#include "approach_calls.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::singleton_type {

// Game addresses of routines these types reach through the function lookup.
namespace address {
inline constexpr std::uint32_t obj_float_block_update = 0x002C2A00;
inline constexpr std::uint32_t obj_path_waypoint = 0x002C2F0C;
inline constexpr std::uint32_t obj_turn_to = 0x002C241C;
inline constexpr std::uint32_t script_player_init = 0x002091CC;
inline constexpr std::uint32_t script_player_start = 0x002091FC;
inline constexpr std::uint32_t script_player_step = 0x00207B88;
inline constexpr std::uint32_t cmdq_clear = 0x0026A95C;
inline constexpr std::uint32_t cmdq_push = 0x0026A964;
inline constexpr std::uint32_t cmdq_process = 0x0026A9A8;
inline constexpr std::uint32_t math_mtx_rot_compose_a = 0x0026372C;
}  // namespace address

// The first record of the large-record list (0 = none); it names no target while its
// word +0xCD0 is 1.
inline constexpr std::uint32_t large_record_mode = 0xCD0;

// The waypoint graph: its element count, and each element's position and flags.
inline constexpr std::uint32_t waypoint_graph = 0x8015ABD0;
inline constexpr std::uint32_t waypoint_count = 0x8015ABD4;
inline constexpr std::uint32_t waypoint_flags = 0x0C;  // u16

// The 2D state record that shows the active object's health meter.
inline constexpr std::uint32_t meter_record = 0x8015B0A0;

// The target block's record 1 (toward actor word +0x80) and record 2 (toward +0x88).
inline constexpr std::uint32_t block_size = 0x88;
inline constexpr std::uint32_t record2 = 0x44;

inline constexpr std::uint32_t variant_index = brain::state_index;  // s8

inline float f32(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

inline std::int8_t variant(const std::uint8_t* rdram, std::uint32_t actor) {
    return vexo::load_s8(rdram, actor + variant_index);
}

inline bool cycle_done(const std::uint8_t* rdram, std::uint32_t actor) {
    return vexo::load_u8(rdram, actor + brain::finished_count) != 0;
}

inline std::int8_t state_id(const std::uint8_t* rdram, std::uint32_t actor) {
    return vexo::load_s8(rdram, actor + brain::current_id);
}

inline void set_bits(std::uint8_t* rdram, std::uint32_t at, std::uint32_t bits) {
    vexo::store_u32(rdram, at, vexo::load_u32(rdram, at) | bits);
}

inline void clear_bits(std::uint8_t* rdram, std::uint32_t at, std::uint32_t bits) {
    vexo::store_u32(rdram, at, vexo::load_u32(rdram, at) & ~bits);
}

// `math_approach`: value moved toward target by rate × the frame-time factor.
using approach_calls::approach;

inline float rand_range(std::uint8_t* rdram, MipsContext* ctx, float a, float b) {
    vexo::set_fpr_f32(ctx, 12, a);
    vexo::set_fpr_f32(ctx, 14, b);
    abi::call(rdram, ctx, math_rand_range, {});
    return vexo::fpr_f32(ctx, 0);
}

inline std::uint32_t rand(std::uint8_t* rdram, MipsContext* ctx) { return abi::call(rdram, ctx, math_rand, {}); }

inline float dist_sq(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t a, std::uint32_t b) {
    abi::call(rdram, ctx, math_vec3_dist_sq, {a, b});
    return vexo::fpr_f32(ctx, 0);
}

inline float dist(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t a, std::uint32_t b) {
    abi::call(rdram, ctx, math_vec3_dist, {a, b});
    return vexo::fpr_f32(ctx, 0);
}

// Fills the target block: record 2 when `record2_on`, record 1 when `record1_on`.
inline void sense(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t block,
                  std::uint32_t record2_on, std::uint32_t record1_on) {
    actor_step::sense(rdram, ctx, obj, actor, block, record2_on, record1_on);
}

// The signed turn angle from the object's facing to the point at `point`.
inline float angle_to(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t point) {
    abi::call_at(
        rdram, ctx, address::obj_float_block_update,
        {obj, vexo::load_u32(rdram, point), vexo::load_u32(rdram, point + 4), vexo::load_u32(rdram, point + 8)});
    return vexo::fpr_f32(ctx, 0);
}

// Starts state `id` so that the animation advance takes it as new.
inline void restart_state(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor,
                          std::uint32_t id) {
    vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
    actor_step::start_state(rdram, ctx, obj, actor, id);
}

struct NearestPoint {
    std::int32_t index = -1;
    math::Vec3 position{};
};

// Over the waypoint graph in index order: the element nearest to `from` whose flags share
// a bit with `mask`; an equal distance keeps the earlier element.
inline NearestPoint nearest_flagged_point(std::uint8_t* rdram, MipsContext* ctx, std::uint16_t mask, math::Vec3 from) {
    NearestPoint best;
    float best_d2 = 0.0f;
    const auto count = static_cast<std::int32_t>(vexo::load_u32(rdram, waypoint_count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t elem =
            abi::call(rdram, ctx, objb_array_elem, {waypoint_graph, static_cast<std::uint32_t>(i)});
        if ((vexo::load_u16(rdram, elem + waypoint_flags) & mask) == 0) continue;
        const math::Vec3 p = math::load_vec3(rdram, elem);
        const float dx = p.x - from.x, dy = p.y - from.y, dz = p.z - from.z;
        const float d2 = (dx * dx + dy * dy) + dz * dz;
        if (best.index < 0 || d2 < best_d2) {
            best.index = i;
            best.position = p;
            best_d2 = d2;
        }
    }
    return best;
}

}  // namespace game::singleton_type
