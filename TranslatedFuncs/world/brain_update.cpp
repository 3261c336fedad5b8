// The per-frame update of an actor's brain: the skip countdown, the previous position
// and heading, the navigation node, the time in the current entry, platform riding, the
// brain's own routine and the entry's animation.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "brain_records.hpp"
#include "game/functions.hpp"
#include "object_access.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

constexpr std::uint32_t nav_graph = 0x8015ABD0;
// Objects of this kind record their previous place before the frame routine; all other kinds
// record it after brain_entry_anim.
constexpr std::int32_t kind_element = 2;
// When a slot's sound id word holds this value, obj_release_slot_10c is called for the slot.
constexpr std::uint32_t released_sound = 0xFFFFFFFF;

void remember_place(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t b) {
    math::store_vec3(rdram, b + brain::previous_position, math::load_vec3(rdram, obj + object::position));
    // The heading is copied as raw word bits.
    vexo::store_u32(rdram, b + brain::previous_heading, vexo::load_u32(rdram, obj + object::heading));
}

void track_node(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t b) {
    // A current node of -1 is filled from the nearest graph node; once a node is set,
    // objb_node_advance moves on from it.
    if (vexo::load_s16(rdram, b + brain::current_node) == -1) {
        const std::uint32_t node = abi::call(rdram, ctx, path_nearest_node, {nav_graph, obj + object::position});
        vexo::store_u16(rdram, b + brain::current_node, static_cast<std::uint16_t>(node));
    } else {
        abi::call(rdram, ctx, objb_node_advance, {nav_graph, obj, b});
    }
}

}  // namespace

// a0 object, a1 its brain.
GAME_FUNCTION(brain_update) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t b = vexo::arg_u32(ctx, 1);
    const std::uint32_t slot = vexo::load_u32(rdram, b + brain::sound_slot);
    if (slot != 0 && vexo::load_u32(rdram, slot + brain::slot_sound_id) == released_sound)
        abi::call(rdram, ctx, obj_release_slot_10c, {obj, b});
    const std::uint8_t skip = vexo::load_u8(rdram, b + brain::skip_countdown);
    // While skip_countdown is nonzero the frame only counts it down (3 skips three frames) and
    // zeroes frame_time_factor, so later readers of that global see 0.
    if (skip != 0) {
        vexo::store_u8(rdram, b + brain::skip_countdown, static_cast<std::uint8_t>(skip - 1));
        vexo::store_f32(rdram, math::frame_time_factor, 0.0f);
        return;
    }
    // Marker placement runs before the behaviour-table check, so it also happens for brains
    // without a table.
    if (vexo::load_u16(rdram, obj + object::type_id) == brain::marker_type_id)
        abi::call(rdram, ctx, obj_marker_place_002BDE90,
                  {obj, b + brain::marker_element, brain::marker_source, brain::marker_length_bits});
    // Without a behaviour table nothing below runs: no node tracking, no entry time and no
    // routines.
    if (vexo::load_u32(rdram, b + brain::behaviour_table) == 0) return;
    const std::int32_t kind = object::kind_of(rdram, obj);
    if (kind == kind_element) remember_place(rdram, obj, b);
    math::store_vec3(rdram, b + brain::frame_start_position, math::load_vec3(rdram, obj + object::position));
    if (kind == type_record::kind_actor) track_node(rdram, ctx, obj, b);
    // entry_time adds this frame's time factor, so 1.5 plus a factor of 0.5 gives 2.0.
    vexo::store_f32(rdram, b + brain::entry_time,
                    vexo::load_f32(rdram, b + brain::entry_time) + vexo::load_f32(rdram, math::frame_time_factor));
    if ((object::flags_of(rdram, obj) & object::flag_rides_platforms) != 0)
        abi::call(rdram, ctx, obj_ride_platform, {obj, b});
    const std::uint32_t routine = vexo::load_u32(rdram, b + brain::frame_routine);
    if (routine != 0) abi::call_at(rdram, ctx, routine, {obj, b});
    abi::call(rdram, ctx, brain_entry_anim, {obj, b});
    // For non-element kinds the previous place is the position left after the routine and the
    // animation.
    if (kind != kind_element) remember_place(rdram, obj, b);
}

}  // namespace game
