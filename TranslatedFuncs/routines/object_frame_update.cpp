// One frame of one object: its animation, the animation's displacement carried into the move
// toward its goal, its turn, its matrix rebuilt by its per-type routine with the translation
// through the warp slots, and its world bounds.

#include "../core/heap_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_access.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_u32;
using vexo::store_u32;

// Bit game_flag_clear_part_bit of this word makes every updated object drop bit 0x100 of its part
// bits at the start of its frame.
constexpr std::uint32_t game_flags = 0x801659C8;
constexpr std::uint32_t game_flag_clear_part_bit = 0x80;
constexpr std::uint16_t part_bit_cleared = 0x100;
constexpr std::uint32_t model_item_tag = 0x800F8F28;
// Brain-flag bit that leaves the rebuilt matrix's translation as the per-type routine set it,
// skipping the warp slots.
constexpr std::uint32_t flag_skip_warps = 0x100000;

// Kinds that stay where they stood before the frame.
bool kind_stays(std::int32_t kind) { return kind == 0 || kind == 6 || kind == 7 || kind == 10; }
constexpr std::int32_t kind_actor = 1;
constexpr std::int32_t kind_held_value = 6;

// Vectors on the routine's own frame.
constexpr std::uint32_t frame_before = 0;
// The three vectors sit back to back at 12-byte steps, so frame_size is 36.
constexpr std::uint32_t frame_target = 12;
constexpr std::uint32_t frame_warped = 24;
constexpr std::uint32_t frame_size = 36;

std::uint32_t call(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::initializer_list<std::uint32_t> args) {
    return abi::call(rdram, ctx, function, args);
}

// Target is goal + (after - before): with before.y 0, after.y 2 and goal.y 10 the motion step
// receives y 12. The animation's displacement is replayed as a move rather than kept as a jump.
void move_toward_goal(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, const Vec3& before, const Vec3& after,
                      const abi::StackFrame& frame) {
    const Vec3 goal = math::load_vec3(rdram, obj + object::goal_position);
    math::store_vec3(rdram, frame.at(frame_target),
                     {(after.x - before.x) + goal.x, (after.y - before.y) + goal.y, (after.z - before.z) + goal.z});
    call(rdram, ctx, obj_motion_step_00234658, {obj, frame.at(frame_target)});
    // Only kind 1 runs the state step, which receives the pre-frame position and the now-moved
    // position.
    if (object::kind_of(rdram, obj) == kind_actor)
        // The state step reads the world record from its stack word; a0 carries it as well.
        call(rdram, ctx, obj_update_state,
             {world::record, obj, frame.at(frame_before), obj + object::position, world::record});
}

// With no model item the per-type routine, the warps and the bounds are all skipped, leaving last
// frame's matrix and box.
void rebuild_matrix(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, const abi::StackFrame& frame) {
    const std::uint32_t key = load_u32(rdram, obj + object::model_item);
    const std::uint32_t item =
        call(rdram, ctx, res_get, {key, key, load_u32(rdram, obj + object::model_item_size), 0, 0, 0, model_item_tag, 1});
    if (item == 0) return;
    const std::uint32_t header = call(rdram, ctx, chunk_ptr, {load_u32(rdram, item + heap::block::mem), 0});
    // The per-type routine runs first because the warp step below overwrites the translation words
    // it writes.
    abi::call_at(rdram, ctx, load_u32(rdram, obj + object::matrix_routine), {obj, obj + object::brain});
    if ((load_u32(rdram, obj + object::brain_flags) & flag_skip_warps) == 0) {
        const std::uint32_t translation = obj + object::matrix + 0x30;
        // The warp list receives the three translation words by value and writes the result into
        // the frame's warped vector, which is then copied back over the translation.
        call(rdram, ctx, list_call_each,
             {frame.at(frame_warped), load_u32(rdram, translation), load_u32(rdram, translation + 4),
              load_u32(rdram, translation + 8)});
        for (std::uint32_t k = 0; k < 12; k += 4) store_u32(rdram, translation + k, load_u32(rdram, frame.at(frame_warped + k)));
    }
    // Bounds come last, from the model header's chunk 0, so they follow the final, warped
    // translation.
    call(rdram, ctx, gfx_box_transform, {obj + object::matrix, header, obj + object::box_min});
}

}  // namespace

// a0 object: one frame of a bound object; in world mode 4 only of a drawable one.
GAME_FUNCTION(obj_update_frame) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Objects without an animation table do nothing; in the play state, unshown ones also do
    // nothing.
    std::uint32_t f = object::flags_of(rdram, obj);
    if ((f & object::flag_anim_table) == 0) return;
    if (vexo::load_s32(rdram, world::record + world::play_state) == world::state_play && (f & object::flag_shown) == 0) return;
    if ((load_u32(rdram, game_flags) & game_flag_clear_part_bit) != 0)
        vexo::store_u16(rdram, obj + object::part_bits, vexo::load_u16(rdram, obj + object::part_bits) & ~part_bit_cleared);

    f = object::flags_of(rdram, obj);
    const bool attached = (f & object::flag_player) != 0;
    abi::StackFrame frame(ctx, frame_size);
    const Vec3 before = math::load_vec3(rdram, obj + object::position);
    math::store_vec3(rdram, frame.at(frame_before), before);

    call(rdram, ctx, obj_anim_update, {obj});
    const Vec3 after = math::load_vec3(rdram, obj + object::position);
    // Position goes back to its pre-animation value. Player-attached objects and the staying kinds
    // therefore lose the animation's displacement, and the others regain it only through the
    // motion step.
    math::store_vec3(rdram, obj + object::position, before);
    if (!attached && !kind_stays(object::kind_of(rdram, obj))) move_toward_goal(rdram, ctx, obj, before, after, frame);

    // The turn comes before the matrix rebuild so the new matrix reflects both turn and move.
    call(rdram, ctx, obj_turn_step, {obj});
    rebuild_matrix(rdram, ctx, obj, frame);

    // A non-zero hold word skips one update and is cleared. Otherwise the value takes the
    // sign-extended current entry id, so byte 0xFF becomes 0xFFFFFFFF.
    if (object::kind_of(rdram, obj) == kind_held_value) {
        if (load_u32(rdram, obj + object::kind6_hold) != 0) {
            store_u32(rdram, obj + object::kind6_hold, 0);
        } else {
            vexo::store_u32(rdram, obj + object::kind6_value,
                            static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s8(rdram, obj + object::current_entry_id))));
        }
    }
}

}  // namespace game
