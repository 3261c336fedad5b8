// The variant actor's locomotion step: sense both targets, turn (and for the flying
// variants climb and tilt), pick idle animations, attack, start the next state by the
// target's kind and distance, serve an animation request, and run the variant timer.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/motion_records.hpp"
#include "../world/object_records.hpp"
#include "../world/target_codes.hpp"
#include "../world/type_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "variant_actor_fields.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace va = variant_actor;
using actor_step::play_now;
using actor_step::restart_cycles;
using actor_step::start_state;
using actor_step::turn;
using actor_step::turn_limit;

// Bits ORed into the object's flags at the start of every locomotion step, so the object's other
// flag bits are kept.
constexpr std::uint32_t object_flags_moving = 0x20020000;
constexpr std::uint16_t special_type_id = 300;  // always approaches as if alerted

// Turn limits: walking variants toward the aim target, or with the far-arrival state flag
// toward the reference object; flying variants while the target is far.
constexpr std::uint32_t walk_turn = 0x800FBBA8, walk_turn_after = 0x800FBBAC;
// Multiplies the walking turn limit while the held-turn flag is set; the near-distance scaling is
// then skipped.
constexpr std::uint32_t held_turn_scale = 0x800FBBB0;
// When the aim target is closer than near_distance, the walking limit is scaled by
// near_turn_scale, and in state 3 also by the f64 at near_state3_scale.
constexpr std::uint32_t near_distance = 0x800FBBB4, near_turn_scale = 0x800FBBB8;
constexpr std::uint32_t near_state3_scale = 0x800FBBC0;  // f64
// Used when the far-arrival state flag is set and the turn is not held; the turn then follows the
// pair's own turn value, not the target's.
constexpr std::uint32_t face_turn = 0x800FBBC8, face_turn_after = 0x800FBBCC;
// Flying variants turn only while the target's distance is strictly greater than this; nearer,
// they keep their heading.
constexpr std::uint32_t fly_turn_distance = 0x800FBB88;
constexpr std::uint32_t fly_turn = 0x800FBB8C, fly_turn_after = 0x800FBB90;
// Multiplied by the motion vector's length to give the rate passed to math_limit for the climb.
constexpr std::uint32_t climb_rate_scale = 0x800FBB94;
// Each limit clamps the vertical velocity to a symmetric range of plus or minus its value.
constexpr std::uint32_t climb_limit_variant2 = 0x800FBB80, climb_limit_variant1 = 0x800FBB84;
// The tilt target is the vertical velocity times the negated tilt_scale, clamped between tilt_low
// and tilt_high.
constexpr std::uint32_t tilt_scale = 0x800FBB98;  // f64
constexpr std::uint32_t tilt_high = 0x800FBBA0, tilt_low = 0x800FBBA4;
constexpr std::uint32_t tilt_rate_bits = 0x3D8EFA36;  // 0.0698 radian per unit of frame time
// An attack is considered only when the absolute turn to the aimed object is at most this.
constexpr std::uint32_t attack_angle = 0x800FBBD0;
// Arrival distances by the aim target's kind.
constexpr std::uint32_t arrive_reference = 0x800FBBD8, arrive_reference_calm = 0x800FBBDC;
// arrival_distance picks one of these by kind and doubles it under the far-arrival state flag.
constexpr std::uint32_t arrive_target = 0x800FBBE0, arrive_lead = 0x800FBBD4, arrive_other = 0x800FBBE4;
// When the object is blending after reaching a lead target, this scales the target's x and z delta
// added to the frame start position.
constexpr std::uint32_t lead_shift = 0x800FBBE8;  // f64

// Variant timer.
constexpr std::uint32_t climb_up_limit = 0x800FBA3C, climb_down_limit = 0x800FBA38;
// Stored while the climb is steep, so the countdown restarts from this value once the climb eases.
constexpr std::uint32_t timer_reset = 0x800FBA40;
// Bounds handed to math_rand_range in float registers 12 and 14 when the timer re-arms.
constexpr std::uint32_t timer_low = 0x800FBA44, timer_high = 0x800FBA48;

// Several names share an id: state 4 is the chase state, the alerted approach and the state in
// which the variant timer re-arms.
constexpr std::uint32_t state_idle = 10, state_path_end = 11, state_lead = 13, state_chase = 4;
constexpr std::uint32_t state_chase_far = 6, state_approach_calm = 3, state_approach_alert = 4;
constexpr std::uint32_t state_first_cycle = 5, state_timer_rearms = 4;
constexpr std::uint32_t state_variant_1 = 39, state_variant_0 = 41;

// Rounds the aim pair size up to a multiple of 8 so the motion buffer that follows it in the stack
// frame starts 8-aligned; 28 becomes 32.
constexpr std::uint32_t pair_size = (aim::pair_size + 7) & ~7u;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

// The state id is a signed byte, so callers compare it against constants cast to int8_t.
std::int8_t current_state(const std::uint8_t* rdram, std::uint32_t actor) {
    return vexo::load_s8(rdram, actor + brain::current_id);
}

// Clears the ended mark and sets both entry-started bytes before the scan. A scan result of 0
// leaves without restarting cycles, -1 restarts cycles without playing, and any other id is played
// at once, then cycles restart.
void pick_idle_animation(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    vexo::store_u8(rdram, obj + object::anim_ended, 0);
    vexo::store_u8(rdram, obj + object::entry_started_123, 1);
    vexo::store_u8(rdram, obj + object::entry_started_137, 1);
    const std::int8_t index = vexo::load_s8(rdram, actor + brain::state_index);
    // Guards the idle_lists lookup, which is only indexed for a state index that has lists.
    if (!va::has_lists(index)) return;
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    const auto id = static_cast<std::int32_t>(
        abi::call(rdram, ctx, obj_scan_masked_list,
                  {obj, actor, va::idle_lists[index], vexo::load_u16(rdram, sub + type_record::anim_group_mask)}));
    if (id == 0) return;
    if (id != -1) play_now(rdram, ctx, obj, actor, static_cast<std::uint32_t>(id));
    restart_cycles(rdram, actor);
}

// Walking variants: toward the aim target, or toward the reference object while the state
// asks for it.
void turn_walking(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t pair) {
    // The held-turn flag wins over the far-arrival flag, so a held turn always steers toward the
    // aim target.
    const std::uint32_t flags = vexo::load_u32(rdram, actor + brain::flags);
    const bool held = (flags & va::flag_held_turn) != 0;
    const std::uint32_t target = pair + aim::pair_target;
    if ((vexo::load_u32(rdram, actor + brain::entry_flags) & va::state_flag_far_arrival) == 0 || held) {
        float limit = turn_limit(rdram, actor, walk_turn, walk_turn_after);
        if (held) {
            limit = limit * f32(rdram, held_turn_scale);
        } else if (f32(rdram, target + aim::delta_length) < f32(rdram, near_distance)) {
            limit = limit * f32(rdram, near_turn_scale);
            // State 3 is the calm approach id, so a calm approach near the target turns with the
            // extra f64 scale on top of near_turn_scale.
            if (current_state(rdram, actor) == 3)
                limit = static_cast<float>(limit * vexo::load_f64(rdram, near_state3_scale));
        }
        turn(rdram, ctx, obj, actor, limit, f32(rdram, target + aim::turn));
    } else {
        // Facing the reference object uses the pair's own turn value with the face limits and no
        // distance scaling.
        turn(rdram, ctx, obj, actor, turn_limit(rdram, actor, face_turn, face_turn_after),
             f32(rdram, pair + aim::turn));
    }
}

// Flying variants 1 and 2: turn while far, start the move, climb toward the target within
// the variant's limit and (variant 2) tilt with the climb.
void fly(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t pair,
         std::uint32_t motion, std::int8_t index, std::uint32_t chase, std::uint32_t approach) {
    const std::uint32_t target = pair + aim::pair_target;
    if (f32(rdram, target + aim::delta_length) > f32(rdram, fly_turn_distance))
        turn(rdram, ctx, obj, actor, turn_limit(rdram, actor, fly_turn, fly_turn_after),
             f32(rdram, target + aim::turn));
    // The state is restarted on every flying step: approach for a reference target, chase for any
    // other kind.
    const bool to_reference = vexo::load_s32(rdram, target + aim::code) == target_code::reference;
    start_state(rdram, ctx, obj, actor, to_reference ? approach : chase);

    // The y component sits 4 bytes into the velocity vector.
    const std::uint32_t vy_at = obj + object::velocity + 4;
    // math_limit takes the current vertical velocity in register 12 and the target's y delta in
    // register 14, with the rate passed as raw float bits; its result is read back from register
    // 0.
    vexo::set_fpr_f32(ctx, 12, f32(rdram, vy_at));
    vexo::set_fpr_f32(ctx, 14, f32(rdram, target + aim::delta + 4));
    abi::call(rdram, ctx, math_limit,
              {obj, actor, math::bits(f32(rdram, motion + motion::length) * f32(rdram, climb_rate_scale))});
    float vy = vexo::fpr_f32(ctx, 0);
    const float h = f32(rdram, index == 2 ? climb_limit_variant2 : climb_limit_variant1);
    // For example, with h = 2 a result of 3.5 becomes 2 and -5 becomes -2.
    if (vy > h)
        vy = h;
    else if (vy < -h)
        vy = -h;
    vexo::store_f32(rdram, vy_at, vy);
    // Only variant 2 tilts; variant 1 returns after the climb.
    if (index != 2) return;

    // The tilt has the opposite sign to the climb; with a scale of 0.5, climbing at 2 gives -1
    // before the clamp.
    float tilt = static_cast<float>(-vexo::load_f64(rdram, tilt_scale) * vy);
    if (tilt > f32(rdram, tilt_high))
        tilt = f32(rdram, tilt_high);
    else if (tilt < f32(rdram, tilt_low))
        tilt = f32(rdram, tilt_low);
    // math_approach moves the stored tilt in register 12 toward the new tilt in register 14, and
    // the result replaces the stored tilt.
    vexo::set_fpr_f32(ctx, 12, f32(rdram, actor + va::tilt));
    vexo::set_fpr_f32(ctx, 14, tilt);
    abi::call(rdram, ctx, math_approach, {obj, actor, tilt_rate_bits});
    vexo::store_f32(rdram, actor + va::tilt, vexo::fpr_f32(ctx, 0));
}

float arrival_distance(const std::uint8_t* rdram, std::uint32_t actor, std::int32_t kind, std::uint32_t approach) {
    float d;
    switch (kind) {
        case target_code::reference:
            // The calm-specific distance applies only to reference targets; an alerted approach
            // uses arrive_reference.
            d = f32(rdram, approach == state_approach_calm ? arrive_reference_calm : arrive_reference);
            break;
        case target_code::target:
            d = f32(rdram, arrive_target);
            break;
        case target_code::lead:
            d = f32(rdram, arrive_lead);
            break;
        default:
            d = f32(rdram, arrive_other);
            break;
    }
    // For example, an arrival distance of 40 becomes 80 when the far-arrival flag is set.
    if ((vexo::load_u32(rdram, actor + brain::entry_flags) & va::state_flag_far_arrival) != 0) d = d + d;
    return d;
}

void arrive(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t target,
            std::int32_t kind) {
    const std::uint32_t ref = actor + brain::world_ref;
    if (kind == target_code::reference) {
        // A path without an element has no stop mark: it is stepped on.
        const std::uint32_t element = abi::call(rdram, ctx, world_ref_elem, {ref});
        // A stop mark ends the path with state 11; otherwise the world reference advances to its
        // next element and the current state is left unchanged.
        if (element != 0 && (vexo::load_u16(rdram, element + va::elem_flags) & va::elem_flag_stop) != 0)
            start_state(rdram, ctx, obj, actor, state_path_end);
        else
            abi::call(rdram, ctx, world_ref_advance, {ref});
    } else if (kind == target_code::lead) {
        start_state(rdram, ctx, obj, actor, state_lead);
        // Only x (offset 0) and z (offset 8) of the frame start position are shifted; y is
        // untouched.
        if ((vexo::load_u32(rdram, obj + object::flags) & object::flag_blending) != 0) {
            const double shift = vexo::load_f64(rdram, lead_shift);
            const std::uint32_t x_at = actor + brain::frame_start_position, z_at = x_at + 8;
            vexo::store_f32(rdram, x_at,
                            static_cast<float>(f32(rdram, x_at) + shift * f32(rdram, target + aim::delta)));
            vexo::store_f32(rdram, z_at,
                            static_cast<float>(f32(rdram, z_at) + shift * f32(rdram, target + aim::delta + 8)));
        }
    } else {
        // Any kind other than reference or lead simply goes idle on arrival.
        start_state(rdram, ctx, obj, actor, state_idle);
    }
}

void serve_anim_request(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    const std::uint32_t id = vexo::load_u32(rdram, actor + va::requested_anim);
    // Both a pending request and a real id are needed. The request word is cleared before playing,
    // so each request is served at most once.
    if (vexo::load_u32(rdram, actor + va::anim_request) == 0 || id == va::no_anim) return;
    vexo::store_u32(rdram, actor + va::anim_request, 0);
    vexo::store_u32(rdram, actor + brain::word_198, 1);
    play_now(rdram, ctx, obj, actor, id);
    restart_cycles(rdram, actor);
}

}  // namespace

GAME_FUNCTION(actor_helper_d) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // The stack frame holds the aim pair at offset 0, followed by the motion vector at pair_size.
    abi::StackFrame frame(ctx, pair_size + motion::size);
    const std::uint32_t pair = frame.at(0);
    const std::uint32_t motion = frame.at(pair_size);
    const std::uint32_t target = pair + aim::pair_target;

    vexo::store_u32(rdram, obj + object::flags, vexo::load_u32(rdram, obj + object::flags) | object_flags_moving);
    // sense fills the aim pair that every later step reads.
    actor_step::sense(rdram, ctx, obj, actor, pair, 1, 1);

    // Idle animations are picked only in the idle state after at least one animation cycle has
    // finished.
    if (current_state(rdram, actor) == static_cast<std::int8_t>(state_idle) &&
        vexo::load_u8(rdram, actor + brain::finished_count) != 0)
        pick_idle_animation(rdram, ctx, obj, actor);

    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    const std::int32_t kind = vexo::load_s32(rdram, target + aim::code);
    // A fleeing target uses the far chase state only when the type record's chase-far field is
    // nonzero.
    const std::uint32_t chase = kind == target_code::flee && vexo::load_u16(rdram, sub + va::sub_chase_far) != 0
                                    ? state_chase_far
                                    : state_chase;
    const bool alert = vexo::load_u8(rdram, actor + brain::alert_latch) != 0 ||
                       vexo::load_u16(rdram, obj + object::type_id) == special_type_id;
    const std::uint32_t approach = alert ? state_approach_alert : state_approach_calm;

    // Writes the motion vector into the frame; the flying climb reads its length.
    abi::call(rdram, ctx, obj_vector_delta, {obj, actor, motion});

    const std::int8_t index = vexo::load_s8(rdram, actor + brain::state_index);
    // State indexes 1 and 2 fly; every other index walks.
    if (index == 1 || index == 2)
        fly(rdram, ctx, obj, actor, pair, motion, index, chase, approach);
    else
        turn_walking(rdram, ctx, obj, actor, pair);

    const float facing = f32(rdram, pair + aim::turn);
    // For example, a turn of -0.2 against an attack angle of 0.3 passes the test.
    if (vexo::load_u32(rdram, pair + aim::object) != 0 &&
        (facing < 0.0f ? -facing : facing) <= f32(rdram, attack_angle)) {
        const std::uint32_t action = abi::call(rdram, ctx, actor_helper_b, {obj, actor, pair});
        // A nonzero result is a state id. Starting it returns early, skipping arrival, the
        // animation request, actor_helper_c and the variant timer.
        if (action != 0) {
            vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
            start_state(rdram, ctx, obj, actor, action);
            return;
        }
    }

    const float arrival = arrival_distance(rdram, actor, kind, approach);
    // On the first cycle of state 5, no new state is chosen and no animation request is served.
    const bool first_cycle = current_state(rdram, actor) == static_cast<std::int8_t>(state_first_cycle) &&
                             vexo::load_u8(rdram, actor + brain::finished_count) == 0;
    if (!first_cycle) {
        // The comparison is inclusive, so a distance equal to the arrival distance counts as
        // arrived.
        if (f32(rdram, target + aim::delta_length) <= arrival) {
            arrive(rdram, ctx, obj, actor, target, kind);
        } else if (kind == target_code::reference) {
            start_state(rdram, ctx, obj, actor, approach);
        } else if ((vexo::load_u32(rdram, actor + brain::flags) & va::flag_held_turn) == 0) {
            start_state(rdram, ctx, obj, actor, chase);
        }
        serve_anim_request(rdram, ctx, obj, actor);
    }
    // The state is re-read after arrive, so reaching a lead target this step already skips
    // actor_helper_c.
    if (first_cycle || current_state(rdram, actor) != static_cast<std::int8_t>(state_lead))
        abi::call(rdram, ctx, actor_helper_c, {obj, actor});
    abi::call(rdram, ctx, actor_a_variant_timer, {obj, actor, pair});
}

// a2 the aim pair: a steep climb toward the target holds the timer at its reset value;
// otherwise it runs down and, in the walking state, re-arms at random and changes variant.
GAME_FUNCTION(actor_a_variant_timer) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t pair = vexo::arg_u32(ctx, 2);
    // While the object is blending, the timer is frozen unless the timer-always state flag is set.
    if ((vexo::load_u32(rdram, actor + brain::entry_flags) & va::state_flag_timer_always) == 0 &&
        (vexo::load_u32(rdram, obj + object::flags) & object::flag_blending) != 0)
        return;
    const std::int8_t index = vexo::load_s8(rdram, actor + brain::state_index);
    // Reads the per-variant byte i of the brain's state bytes; nonzero marks that variant as
    // available.
    const auto variant_set = [&](std::uint32_t i) { return vexo::load_u8(rdram, actor + brain::state_bytes + i) != 0; };

    const float climb = f32(rdram, pair + aim::pair_target + aim::delta + 4);
    // Upward and downward climbs use separate limits; for example, a climb of -3 with a down limit
    // of 2 is steep.
    const bool steep = climb >= 0.0f ? climb > f32(rdram, climb_up_limit) : -climb > f32(rdram, climb_down_limit);
    if (steep) {
        vexo::store_f32(rdram, actor + va::variant_timer, f32(rdram, timer_reset));
        // During a steep climb only index 0 can switch, and only to variant 1.
        if (variant_set(1) && index == 0) start_state(rdram, ctx, obj, actor, state_variant_1);
        return;
    }
    // Counts down by the frame time factor and clamps at 0, so the exact zero test below can be
    // met.
    float left = f32(rdram, actor + va::variant_timer) - f32(rdram, math::frame_time_factor);
    if (left < 0.0f) left = 0.0f;
    vexo::store_f32(rdram, actor + va::variant_timer, left);
    // Re-arming needs nonzero hit points, state 4 and a timer of exactly 0.
    if (vexo::load_u32(rdram, actor + brain::hit_points) == 0 ||
        current_state(rdram, actor) != static_cast<std::int8_t>(state_timer_rearms) ||
        f32(rdram, actor + va::variant_timer) != 0.0f)
        return;
    vexo::set_fpr_f32(ctx, 12, f32(rdram, timer_low));
    vexo::set_fpr_f32(ctx, 14, f32(rdram, timer_high));
    abi::call(rdram, ctx, math_rand_range, {});
    vexo::store_f32(rdram, actor + va::variant_timer, vexo::fpr_f32(ctx, 0));
    // Index 0 switches to variant 1 and index 1 to variant 0, each only if that variant's byte is
    // set; index 2 never switches here.
    if (index == 0 && variant_set(1))
        start_state(rdram, ctx, obj, actor, state_variant_1);
    else if (index == 1 && variant_set(0))
        start_state(rdram, ctx, obj, actor, state_variant_0);
}

}  // namespace game
