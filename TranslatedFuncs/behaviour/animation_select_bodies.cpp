// Per-step bodies that turn toward the first target with a graded limit and, after each
// animation cycle, choose the next animation from a selection list; beside them the small
// handlers their states name: random seeds, an attack window, a graded value by kind, a
// blended wait and the nearest path element or waypoint.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../gfx/gfx2d_records.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "../world/world_ref_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using actor_step::start_state;

// A, B, C, D: the limit runs from A toward B as the angle passes B, by C per radian, at
// most by the fraction D.
struct TrackTurn {
    // Address of the four floats A, B, C and D, at +0, +4, +8 and +12; they are read again on
    // every step.
    std::uint32_t constants;
    // Runs after a finished cycle when actor_get_b187 answered 0; its result is an animation
    // reference, or -1 to keep the current animation.
    MipsFunction selector;
};

constexpr std::uint32_t random_low = 0x800FC0A0, random_high = 0x800FC0A4;
constexpr std::uint32_t first_wait = 0x800FC0A8;
constexpr std::uint32_t window_negative = 0x800FC0AC, window_positive = 0x800FC0B0;
// Kinds 0 and 1 each have their own pair; every other kind uses the third pair.
constexpr std::uint32_t lerp_pairs[] = {0x800FC0B4, 0x800FC0BC, 0x800FC0C4};  // P, then Q
constexpr std::uint32_t lerp_threshold = 0x800FC0CC, lerp_scale = 0x800FC0D0, lerp_most = 0x800FC0D4;
constexpr std::uint32_t meter_data = 0x800F3D48;

constexpr std::uint32_t blend_short_bits = 0x42340000;  // 45.0
constexpr std::uint32_t blend_long_bits = 0x41F00000;   // 30.0
constexpr std::uint16_t meter_type_id = 705;
constexpr std::uint32_t state_run = 4;
constexpr std::int8_t cycles_before_run = 4;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

// (|x| - from) * scale, at most `most`; 0 below `from`.
float graded_share(float x, float from, float scale, float most) {
    const float size = x < 0.0f ? -x : x;
    if (size < from) return 0.0f;
    // Example: from 1, scale 0.5, most 0.25. Then x = -2 gives size 2 and t 0.5, which is capped
    // to 0.25, while x = 0.5 gives 0.
    const float t = (size - from) * scale;
    return t > most ? most : t;
}

void track_step(std::uint8_t* rdram, MipsContext* ctx, const TrackTurn& body) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Reserves stack room for one aim pair record, which sense fills in at block before it is read
    // below.
    abi::StackFrame frame(ctx, aim::pair_size);
    const std::uint32_t block = frame.at(0);
    actor_step::sense(rdram, ctx, obj, actor, block, 0, 1);
    // A null object in the first target's reference means there is no target, so the actor
    // switches to state 4 instead of turning.
    if (vexo::load_u32(rdram, block + aim::pair_reference + aim::object) == 0) {
        start_state(rdram, ctx, obj, actor, state_run);
    } else {
        const float x = f32(rdram, block + aim::pair_reference + aim::turn);
        const float a = f32(rdram, body.constants);
        const float b = f32(rdram, body.constants + 4);
        // The limit is A + t(B - A), so t = 0 keeps it at A. Example: A 0.1, B 0.5 and t 0.25 give
        // a limit of 0.2.
        const float t = graded_share(x, b, f32(rdram, body.constants + 8), f32(rdram, body.constants + 12));
        actor_step::turn(rdram, ctx, obj, actor, a + t * (b - a), x);
        // A new animation is chosen only once the counter of finished cycles is nonzero, and
        // restart_cycles follows each such pass.
        if (vexo::load_u8(rdram, actor + brain::finished_count) != 0) {
            vexo::store_u8(rdram, obj + object::anim_ended, 0);
            vexo::store_u8(rdram, obj + object::entry_started_123, 1);
            vexo::store_u8(rdram, obj + object::entry_started_137, 1);
            // A nonzero answer keeps the current animation, but the three flags above stay set and
            // the cycles still restart.
            if (static_cast<std::int32_t>(abi::call(rdram, ctx, actor_get_b187, {obj, actor})) == 0) {
                const std::uint32_t reference = abi::call(rdram, ctx, body.selector, {obj, actor});
                if (static_cast<std::int32_t>(reference) != -1) {
                    // The current index is sign-extended and passed to obj_anim_pick as the one to
                    // avoid, so a negative index stays negative.
                    const auto avoid = static_cast<std::uint32_t>(
                        static_cast<std::int32_t>(vexo::load_s8(rdram, actor + brain::anim_index)));
                    vexo::store_u8(rdram, actor + brain::anim_index,
                                   static_cast<std::uint8_t>(abi::call(rdram, ctx, obj_anim_pick, {obj, reference, avoid})));
                    // The chosen reference is stored beside the index, truncated to 16 bits.
                    vexo::store_u16(rdram, actor + brain::anim_id, static_cast<std::uint16_t>(reference));
                }
            }
            actor_step::restart_cycles(rdram, actor);
        }
    }
    // Runs on every step, including the step that switched to state 4.
    abi::call(rdram, ctx, actor_helper_c, {obj, actor});
}

}  // namespace

GAME_FUNCTION(actor_step_track_a) { track_step(rdram, ctx, {0x800FC080, tabsel_entry_1077f8}); }

GAME_FUNCTION(actor_step_track_b) { track_step(rdram, ctx, {0x800FC090, tabsel_entry_107768}); }

// Seeds the three random values and the waits; type 705 shows its meter.
GAME_FUNCTION(actor_init_random_6c) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_f32(rdram, actor + brain::wander_wait, 0.0f);
    vexo::store_f32(rdram, actor + brain::entry10_wait, f32(rdram, first_wait));
    // Three draws from the same range, stored as consecutive floats; math_rand_range takes its
    // bounds in f12 and f14 and answers in f0.
    for (std::uint32_t i = 0; i < 3; ++i) {
        vexo::set_fpr_f32(ctx, 12, f32(rdram, random_low));
        vexo::set_fpr_f32(ctx, 14, f32(rdram, random_high));
        abi::call(rdram, ctx, math_rand_range, {});
        vexo::store_f32(rdram, actor + brain::words_6c + 4 * i, vexo::fpr_f32(ctx, 0));
    }
    vexo::store_u8(rdram, actor + brain::alert_latch, 0);
    // Only objects of type 705 get the meter; the answer of ptr_or_default is passed as the data
    // for actor_init_params.
    if (vexo::load_u16(rdram, obj + object::type_id) == meter_type_id) {
        const std::uint32_t data = abi::call(rdram, ctx, ptr_or_default, {meter_data});
        abi::call(rdram, ctx, actor_init_params, {gfx2d::state::record, obj, data, 0});
    }
}

// a2 a target block: starts the attack the attack choice names while the first target lies
// in the window; v0 1 when one started.
GAME_FUNCTION(actor_try_state_in_window) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t block = vexo::arg_u32(ctx, 2);
    std::int32_t started = 0;
    if (vexo::load_u32(rdram, block + aim::pair_reference + aim::object) != 0) {
        const float x = f32(rdram, block + aim::pair_reference + aim::turn);
        // The window is uneven: a negative turn is compared by its size against window_negative,
        // and a zero or positive turn against window_positive.
        if (x < 0.0f ? -x <= f32(rdram, window_negative) : x <= f32(rdram, window_positive)) {
            const std::uint32_t n = abi::call(rdram, ctx, actor_helper_b, {obj, actor, block});
            // Only the choices 14, 17 and 18 start a state; any other answer leaves started at 0.
            if (n == 14 || n == 17 || n == 18) {
                vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
                start_state(rdram, ctx, obj, actor, n);
                started = 1;
            }
        }
    }
    vexo::return_s32(ctx, started);
}

// a0 a kind, a1 a value (float bits): f0 the value graded between the kind's pair.
GAME_FUNCTION(actor_lerp_by_kind) {
    const auto kind = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    // Negative kinds also fall to the third pair.
    const std::uint32_t pair = lerp_pairs[kind == 0 ? 0 : kind == 1 ? 1 : 2];
    const float t = graded_share(math::float_arg(ctx, 1), f32(rdram, lerp_threshold), f32(rdram, lerp_scale),
                                 f32(rdram, lerp_most));
    const float p = f32(rdram, pair);
    // P + t(Q - P). Example: P 2, Q 6 and t 0.25 give 3; below the threshold t is 0 and the answer
    // is P.
    math::return_f32(ctx, (f32(rdram, pair + 4) - p) * t + p);
}

GAME_FUNCTION(actor_blend_45_30) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_u8(rdram, actor + brain::alert_latch, 0);
    // The two floats go as raw bits in a2 and a3; actor_blend answers in f0, which is kept in
    // word_64.
    abi::call(rdram, ctx, actor_blend, {obj, actor, blend_short_bits, blend_long_bits});
    vexo::store_f32(rdram, actor + brain::word_64, vexo::fpr_f32(ctx, 0));
}

// Keeps the actor's path reference at the element of its entry nearest to it.
GAME_FUNCTION(actor_update_nearest_96) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t path = actor + brain::world_ref;
    // Does nothing while alert_latch is set or while the path reference's state is 0.
    if (vexo::load_u8(rdram, actor + brain::alert_latch) != 0 || vexo::load_u8(rdram, path + world_ref::state) == 0)
        return;
    // The entry is a signed byte, sign-extended before the call.
    const auto entry = static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s8(rdram, path + world_ref::entry)));
    const std::uint32_t nearest =
        abi::call(rdram, ctx, scene_block80_nearest, {world::record, entry, obj + object::position});
    vexo::store_u16(rdram, path + world_ref::current, static_cast<std::uint16_t>(nearest));
}

GAME_FUNCTION(actor_step_then_state4) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::call(rdram, ctx, actor_chase_point_step_b, {obj, actor});
    // This compare is signed: from the fifth finished cycle on, alert_latch becomes 1 and the
    // actor switches to state 4.
    if (vexo::load_s8(rdram, actor + brain::finished_count) > cycles_before_run) {
        vexo::store_u8(rdram, actor + brain::alert_latch, 1);
        start_state(rdram, ctx, obj, actor, state_run);
    }
}

// Empty bodies with 16 bytes of patchable entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_0029EF30) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_0029EF38) {}

GAME_FUNCTION(actor_store_nearest_110) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Sets alert_latch to 2, where actor_step_then_state4 sets it to 1 and the other handlers here
    // clear it.
    vexo::store_u8(rdram, actor + brain::alert_latch, 2);
    const std::uint32_t nearest = abi::call(rdram, ctx, path_nearest_node, {nav_graph::holder, obj + object::position});
    // The index of the nearest node is kept in 16 bits.
    vexo::store_u16(rdram, actor + brain::current_node, static_cast<std::uint16_t>(nearest));
}

}  // namespace game
