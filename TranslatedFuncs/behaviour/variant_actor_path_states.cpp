// The variant actor's standing state, its pause at a path point and the animation choice at
// a path point.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "actor_steps.hpp"
#include "actor_variants.hpp"
#include "game/functions.hpp"
#include "variant_actor_fields.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace va = variant_actor;
using actor_step::start_state;
using actor_step::turn;
using actor_step::turn_limit;

// The standing state senses an aim each step and turns toward it. It may then start a variant
// change, or else end the standing animation after a computed number of cycles, or pass a finished
// other animation to a helper. The path-pause state senses and turns the same way, then weighs the
// path element's scaled pause time against the actor's entry time. Once the pause is over it plays
// the element's animation, returns to the held state and advances the world reference. The path
// animation pick scans two mask-filtered lists for the current state index and chooses between
// their results at random. All three work through fixed offsets in the actor's brain record and
// the object's type record, and switch states with start_state.
constexpr std::uint32_t stand_turn = 0x800FBC04, stand_turn_after = 0x800FBC08;
constexpr std::uint32_t pause_turn = 0x800FBBF8, pause_turn_after = 0x800FBBFC;
// Multiplied by the element's pause value to give the wait that actor_a_path_pause compares with
// the actor's entry time.
constexpr std::uint32_t pause_scale = 0x800FBC00;
// Standing animations end after a number of cycles that grows with the blend factor.
constexpr std::uint32_t stand_blend_scale = 0x800FBC10;  // f64
// Both are f32 words: the cycle limit is truncate(v * slope + base), where v is the f64 blend
// scale times the actor's type byte cc.
constexpr std::uint32_t stand_cycles_slope = 0x800FBC18, stand_cycles_base = 0x800FBC1C;
// Inclusive range of animation ids treated as standing animations; outside it a finished animation
// goes to actor_helper_d instead of the cycle limit.
constexpr std::int32_t stand_anim_first = 4500, stand_anim_last = 4554;

// State ids for start_state; being in state_lead also suppresses the random turn at the end of a
// stand step.
constexpr std::uint32_t state_variant_change = 19, state_idle = 10, state_lead = 13;
// The state entry's speed word is copied raw into the brain's anim_speed when a variant change
// starts.
constexpr std::uint32_t entry_anim_speed = 0x14;  // f32 of a state entry

// Rounds the aim pair size up to a multiple of 8 so the scratch stack frame stays 8-aligned, e.g.
// a 13-byte pair takes 16 bytes.
constexpr std::uint32_t pair_size = (aim::pair_size + 7) & ~7u;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

void random_turn_unless_leading(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    // current_id is a signed byte, so the state id is compared as int8 too.
    if (vexo::load_s8(rdram, actor + brain::current_id) != static_cast<std::int8_t>(state_lead))
        abi::call(rdram, ctx, actor_helper_c, {obj, actor});
}

// With the variant-change flag: the first available variant whose field is set starts the
// change. False when none qualifies.
bool start_variant_change(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    // The sub-record's variant field word holds one mask bit per variant.
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    const std::uint16_t fields = vexo::load_u16(rdram, sub + va::sub_variant_fields);
    // Variants 0 to 2 are tried in order. One qualifies only when the actor's state byte for it is
    // nonzero and its mask bit is set, and the first that qualifies wins.
    for (std::int32_t i = 0; i < 3; ++i) {
        if (vexo::load_u8(rdram, actor + brain::state_bytes + static_cast<std::uint32_t>(i)) == 0) continue;
        if ((fields & actor_variant::mask(i)) == 0) continue;
        // start_state runs first so that current_id and current_entry already describe the new
        // state when they are copied into animated_id and anim_speed.
        start_state(rdram, ctx, obj, actor, state_variant_change);
        vexo::store_u32(rdram, actor + brain::flags,
                        vexo::load_u32(rdram, actor + brain::flags) | va::flag_variant_change);
        vexo::store_u8(rdram, actor + brain::animated_id, vexo::load_u8(rdram, actor + brain::current_id));
        const std::uint32_t entry = vexo::load_u32(rdram, actor + brain::current_entry);
        vexo::store_u32(rdram, actor + brain::anim_speed, vexo::load_u32(rdram, entry + entry_anim_speed));
        // A true result makes actor_a_stand skip its cycle check for this step.
        return true;
    }
    return false;
}

}  // namespace

GAME_FUNCTION(actor_a_stand) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    {
        // The scoped frame gives sense a scratch aim pair on the game stack; the turn value is
        // read out of it before the frame is popped at the closing brace.
        abi::StackFrame frame(ctx, pair_size);
        const std::uint32_t pair = frame.at(0);
        actor_step::sense(rdram, ctx, obj, actor, pair, 0, 1);
        turn(rdram, ctx, obj, actor, turn_limit(rdram, actor, stand_turn, stand_turn_after),
             f32(rdram, pair + aim::turn));
    }
    // Short-circuit: start_variant_change is tried only while the variant-change flag is set.
    const bool changing = (vexo::load_u32(rdram, actor + brain::flags) & va::flag_variant_change) != 0 &&
                          start_variant_change(rdram, ctx, obj, actor);
    if (!changing) {
        const std::int32_t anim = vexo::load_s16(rdram, actor + brain::anim_id);
        const auto cycles = static_cast<std::int32_t>(vexo::load_s8(rdram, actor + brain::finished_count));
        if (anim >= stand_anim_first && anim <= stand_anim_last) {
            // The product is taken in double and narrowed to float before the slope and base are
            // applied.
            const auto v = static_cast<float>(vexo::load_f64(rdram, stand_blend_scale) *
                                              vexo::load_u8(rdram, actor + brain::type_byte_cc));
            // For example, with v at 2, a slope of 1.5 and a base of 1, the sum is 4.0 and the
            // limit is 4 cycles; fractions truncate toward zero.
            const std::int32_t limit =
                abi::truncate_to_s32(v * f32(rdram, stand_cycles_slope) + f32(rdram, stand_cycles_base));
            // A limit of 0 or less ends the standing animation on the first step that reaches
            // here.
            if (cycles >= limit) start_state(rdram, ctx, obj, actor, state_idle);
        } else if (cycles != 0) {
            abi::call(rdram, ctx, actor_helper_d, {obj, actor});
        }
    }
    // Runs on every path, including right after a variant change.
    random_turn_unless_leading(rdram, ctx, obj, actor);
}

// Waits at the path point for its pause time (a negative time waits for ever where the
// sub-record says so), then plays the point's animation, goes back to the state it came
// from and steps along the path.
GAME_FUNCTION(actor_a_path_pause) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t ref = actor + brain::world_ref;
    // The element is fetched before the sense and turn; a zero element still gets the turn before
    // the early return below.
    const std::uint32_t element = abi::call(rdram, ctx, world_ref_elem, {ref});
    {
        abi::StackFrame frame(ctx, pair_size);
        const std::uint32_t pair = frame.at(0);
        actor_step::sense(rdram, ctx, obj, actor, pair, 0, 1);
        turn(rdram, ctx, obj, actor, turn_limit(rdram, actor, pause_turn, pause_turn_after),
             f32(rdram, pair + aim::turn));
    }
    // A path without an element has no pause to end.
    if (element == 0) return;
    // The scaled wait; its sign picks between the open-ended and the timed case.
    const float t = f32(rdram, element + va::elem_pause) * f32(rdram, pause_scale);
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    // A negative wait holds only when the sub-record's open-pause flag is set; otherwise it ends
    // the pause on the same step.
    if (t < 0.0f) {
        if ((vexo::load_u32(rdram, sub + actor_variant::sub_link_flags) & va::sub_flag_open_pause) != 0) return;
    } else if (t >= f32(rdram, actor + brain::entry_time)) {
        return;
    }
    // no_anim is stored as the request without playing anything. An id of 0 leaves requested_anim
    // alone, and any other id is requested, played now and has its cycle count restarted.
    const std::int32_t id = vexo::load_s16(rdram, element + va::elem_anim);
    if (id == static_cast<std::int32_t>(va::no_anim)) {
        vexo::store_u32(rdram, actor + va::requested_anim, va::no_anim);
    } else if (id != 0) {
        vexo::store_u32(rdram, actor + va::requested_anim, static_cast<std::uint32_t>(id));
        // word_198 is set only when an animation is actually played.
        vexo::store_u32(rdram, actor + brain::word_198, 1);
        actor_step::play_now(rdram, ctx, obj, actor, static_cast<std::uint32_t>(id));
        actor_step::restart_cycles(rdram, actor);
    }
    // held_id is sign-extended, so a negative byte reaches start_state as a full negative word.
    const auto previous =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s8(rdram, actor + brain::held_id)));
    start_state(rdram, ctx, obj, actor, previous);
    // Advancing after the state switch moves the world reference on to the next path point.
    abi::call(rdram, ctx, world_ref_advance, {ref});
}

// v0 an animation id for the path point from the variant's two lists, or 0.
GAME_FUNCTION(actor_a_path_anim_pick) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t element = abi::call(rdram, ctx, world_ref_elem, {actor + brain::world_ref});
    // The signed state index selects one of three list addresses in each table.
    const std::int8_t index = vexo::load_s8(rdram, actor + brain::state_index);
    std::int32_t first = -1, second = -1;
    if (element != 0 && va::has_lists(index)) {
        // A zero mask gives -1 without scanning. Otherwise the scan's result is the candidate, and
        // a scan that returns all ones counts as none.
        const auto pick = [&](const std::uint32_t(&lists)[3], std::uint32_t mask_at) -> std::int32_t {
            const std::uint16_t mask = vexo::load_u16(rdram, element + mask_at);
            if (mask == 0) return -1;
            return static_cast<std::int32_t>(
                abi::call(rdram, ctx, obj_scan_masked_list, {obj, actor, lists[index], mask}));
        };
        first = pick(va::idle_lists, va::elem_first_mask);
        second = pick(va::path_lists, va::elem_second_mask);
    }
    std::int32_t result;
    // Neither list gave a candidate, so the result is 0.
    if (first == -1 && second == -1) {
        result = 0;
    } else if (first == -1 || second == -1) {
        // With only one candidate, that one is the result.
        result = first == -1 ? second : first;
    } else {
        const auto r = static_cast<std::int32_t>(abi::call(rdram, ctx, math_rand, {}));
        // For a non-negative random value, remainders 0 to 500 (501 of 1000) pick the second
        // list's id, so it is picked slightly more often than the first.
        result = abi::div_s32_unguarded(r, 1000).remainder <= 500 ? second : first;
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
