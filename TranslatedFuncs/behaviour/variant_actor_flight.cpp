// The variant actor's flight and last routines: the climb and tilt of the hovering
// variant, the hovering states that chase and return, the countdown of the home-height
// step, the install of another type's set-up by variant, and the step of the dead actor.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "../world/motion_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "actor_steps.hpp"
#include "actor_variants.hpp"
#include "approach_calls.hpp"
#include "game/functions.hpp"
#include "variant_actor_fields.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace va = variant_actor;
using actor_step::start_state;
using vexo::load_f32;
using vexo::load_s8;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;
using vexo::store_u8;

// Routines of the callback group and of the large records, reached by game address.
constexpr std::uint32_t actor_blend_at = 0x0029A9D0;
// Reached through call_at only from actor_a_dead_step. It gets the large record from obj_get_34
// and a zero second word, and runs when the mode word is 0 and actor_helper_a reports
// variant_type_d.
constexpr std::uint32_t bigrec_queue_notice_at = 0x002CC828;

// This float is read from game memory on every call. It scales the turn factor before
// actor_step::turn, so a turn factor of 0 stops the flight turn altogether.
constexpr std::uint32_t flight_turn = 0x800FB930;
// climb_rate times the motion length times the speed factor gives math_limit's third argument.
// speed times climb_limit gives a clamp that is the same on both sides: a speed of 0.5 keeps vy
// within half of climb_limit either way.
constexpr std::uint32_t climb_rate = 0x800FB934, climb_limit = 0x800FB938;
// Read as a double and multiplied by the new vy in double precision. The result is narrowed to
// float before it is clamped to [pitch_low, pitch_high].
constexpr std::uint32_t pitch_scale = 0x800FB940;  // f64
constexpr std::uint32_t pitch_high = 0x800FB948, pitch_low = 0x800FB94C;
// The tilt is compared to the pitch by the floats these addresses hold, not by the signs
// themselves. pitch_same_side is true when the float picked by the current tilt's sign equals the
// float picked by the new pitch's sign.
constexpr std::uint32_t pitch_class_positive = 0x800FB950, pitch_class_negative = 0x800FB954;
// These pair with the pitch classes above. tilt_class_negative is read when the current tilt is
// below 0.0, and tilt_class_positive otherwise, including at exactly 0.0.
constexpr std::uint32_t tilt_class_negative = 0x800FB958, tilt_class_positive = 0x800FB95C;
// Multiplied, as a double, by the target's turn angle. The result is narrowed to float and clamped
// to [roll_low, roll_high].
constexpr std::uint32_t roll_scale = 0x800FB960;  // f64
constexpr std::uint32_t roll_high = 0x800FB968, roll_low = 0x800FB96C;
// These are compared against roll_now_negative or roll_now_positive, which are separate from the
// tilt classes. A match picks mid_rate_bits for the roll, and a mismatch picks the faster
// fast_rate_bits.
constexpr std::uint32_t roll_class_positive = 0x800FB970, roll_class_negative = 0x800FB974;
constexpr std::uint32_t roll_now_negative = 0x800FB978, roll_now_positive = 0x800FB97C;
// These are raw float bit patterns, handed unchanged to approach_bits as the largest step per
// call. The tilt uses the slow or mid rate, and the roll uses the mid or fast rate.
constexpr std::uint32_t slow_rate_bits = 0x3DB2B8C4;  // 5 degrees
constexpr std::uint32_t mid_rate_bits = 0x3E32B8C4;   // 10 degrees
constexpr std::uint32_t fast_rate_bits = 0x3EB2B8C4;  // 20 degrees
// This rate is used in actor_a_tilt_decay_step only when the actor is not hovering. Roll and tilt
// both move toward zero by it on each call.
constexpr std::uint32_t tilt_decay = 0x800FB988;
// The same float is passed as both the speed and the turn factor. chase_factor_expired applies
// only while the expired byte is exactly 1.
constexpr std::uint32_t chase_factor_expired = 0x800FB98C, chase_factor = 0x800FB990;
// The left bound is negated. The hover chase attacks only when the aim turn lies within [-left,
// right], so the bounds may differ on each side.
constexpr std::uint32_t chase_angle_left = 0x800FB994, chase_angle_right = 0x800FB998;
// return_near is a floor on the flat distance. The return speed is return_base minus d times
// return_scale_a times return_scale_b, so at any distance below return_near the speed no longer
// changes.
constexpr std::uint32_t return_near = 0x800FB99C, return_scale_a = 0x800FB9A0, return_scale_b = 0x800FB9A4;
constexpr std::uint32_t return_base = 0x800FB9A8, return_turn = 0x800FB9AC;
// The actor counts as level when something is sensed and -return_below < rise < return_above, with
// both ends open. An entry_time above return_time ends the return whether or not it is level.
constexpr std::uint32_t return_below = 0x800FB9B0, return_above = 0x800FB9B4, return_time = 0x800FB9B8;
// Compared as a double against the float entry_time widened to double. It is checked only in the
// dead step's branch that is not the fall state.
constexpr std::uint32_t dead_time = 0x800FBC88;  // f64

// Passed as float bits to the routine at actor_blend_at. The float it leaves in f0 becomes the new
// countdown.
constexpr float timer_blend_from = 90.0f, timer_blend_to = 30.0f;

// The countdown of the home-height step and its expiry flag.
constexpr std::uint32_t expired = brain::alert_latch;  // s8, 1 once the countdown ran out
// Decremented by the frame-time factor once per actor_a_tilt_decay_step. It is left alone once the
// expired byte is set.
constexpr std::uint32_t countdown = brain::word_44;    // f32
// Offset 4 is the second float of each point, the one compared with object::position + 4. Every
// tilt-decay step copies set_up_height over home_height, so the hover chase rises toward the
// height the actor was set up at.
constexpr std::uint32_t home_height = brain::home_point + 4;
constexpr std::uint32_t set_up_height = brain::creation_position + 4;

// The aim pair size is rounded up to a multiple of 8, so the motion record that follows it in the
// stack frame starts 8-aligned. For example, 0x2C becomes 0x30, and 0x30 stays 0x30.
constexpr std::uint32_t pair_size = (aim::pair_size + 7) & ~7u;

// Variant bytes that install another type, and the type id of the object that starts in 50.
constexpr std::int32_t variant_type_d = 9, variant_type_i = 10, variant_type_g = 15;
// An object of this type id starts in state 50 whatever its flags say, because this check runs
// after the flag-based choice of 2 or 0.
constexpr std::uint16_t type_id_state_50 = 1127;
// When this object flag is set, the install starts the actor in state 2 instead of 0.
constexpr std::uint32_t flag_variant_start_2 = 0x80000;
// Cleared from the object flags by the install whenever world_obj_query_b returns exactly 1.
constexpr std::uint32_t flag_shown = 0x100;
// With the quiet bit clear, the install sets expired to 1 and spreads an alert. With the release
// bit set, the dead step releases the slot and frees a pooled object after its own work.
constexpr std::uint32_t sub_flag_quiet_install = 0x8000, sub_flag_release_dead = 0x10000;
constexpr std::uint32_t actor_variant_sub_link_flags = actor_variant::sub_link_flags;
// These two sub-record words become the last two arguments of obj_flag_trigger when the dead actor
// fires trigger_death.
constexpr std::uint32_t sub_trigger_first = 0x24, sub_trigger_second = 0x28;
// Passed as the fourth argument to obj_falloff_max, together with the object's own position as the
// point.
constexpr std::uint32_t alert_radius = 3;

// Dead actor.
constexpr std::uint32_t mode_word = game_state::state_mode;
// This range holds 22 ids, split into phases by (anim - 7020) % 5. For example, 7025 is phase 0,
// 7026 is phase 1, and 7027 falls through to the common dead handling.
constexpr std::int16_t fall_anims_first = 7020, fall_anims_last = 7041;
// flag_spawned_death and flag_walking are cleared in the non-fall branch of the dead step.
// flag_pooled is tested after the slot is released to decide on obj_free.
constexpr std::uint32_t flag_spawned_death = 0x1000000, flag_walking = 0x20000, flag_pooled = 0x80000;
constexpr std::uint32_t trigger_death = 4;
// An actor whose current id is state_fall moves to state_after_fall once its animation finishes.
// Any other dead actor moves to state_dead once dead_time has passed.
constexpr std::int8_t state_fall = 54;
constexpr std::uint32_t state_after_fall = 55, state_dead = 62;

// Shorthand for reading a float from game memory at a game address.
float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

// A NaN v fails both comparisons and is returned unchanged.
float clamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

using approach_calls::approach_bits;

using approach_calls::toward_zero;

// Calls the flight tilt with its two float factors on the stack.
void tilt_toward(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t pair,
                 std::uint32_t motion, float speed, float turn) {
    // The two floats travel as bit patterns in the fifth and sixth argument slots.
    // actor_a_flight_tilt reads them back with stack_float_arg 0 and 1.
    abi::call(rdram, ctx, actor_a_flight_tilt, {obj, actor, pair, motion, math::bits(speed), math::bits(turn)});
}

// Senses both targets into the pair and measures the last step into the motion record.
void sense_and_measure(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor,
                       std::uint32_t pair, std::uint32_t motion) {
    // The measured step fills the motion record, whose motion::length later scales the climb in
    // actor_a_flight_tilt. This must run before tilt_toward.
    actor_step::sense(rdram, ctx, obj, actor, pair, 1, 1);
    abi::call(rdram, ctx, obj_vector_delta, {obj, actor, motion});
}

// Plays the animation a selector chooses, from its first cycle.
void play_selected(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor,
                   MipsFunction selector) {
    // The selector returns an animation id, and obj_anim_pick turns it into an index with
    // 0xFFFFFFFF as its third argument. Both are stored before restart_cycles, so the new
    // animation starts from its first cycle.
    const std::uint32_t id = abi::call(rdram, ctx, selector, {obj, actor});
    const std::uint32_t index = abi::call(rdram, ctx, obj_anim_pick, {obj, id, 0xFFFFFFFF});
    store_u8(rdram, actor + brain::anim_index, static_cast<std::uint8_t>(index));
    vexo::store_u16(rdram, actor + brain::anim_id, static_cast<std::uint16_t>(id));
    actor_step::restart_cycles(rdram, actor);
}

}  // namespace

// a2 aim pair, a3 motion record, stack +0x10 speed factor, +0x14 turn factor.
GAME_FUNCTION(actor_a_flight_tilt) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0), actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t pair = vexo::arg_u32(ctx, 2), motion = vexo::arg_u32(ctx, 3);
    // The speed and turn factors come from the stack words at +0x10 and +0x14, the fifth and sixth
    // arguments.
    const float speed = math::stack_float_arg(rdram, ctx, 0), turn = math::stack_float_arg(rdram, ctx, 1);
    // Only the target half of the aim pair drives the turn, the climb and the roll.
    const std::uint32_t target = pair + aim::pair_target;
    actor_step::turn(rdram, ctx, obj, actor, turn * f32(rdram, flight_turn), f32(rdram, target + aim::turn));
    // Every caller turns. Only when actor_get_b187 returns 1 does the climb, pitch and roll
    // follow; for any other value the routine ends after the turn.
    if (static_cast<std::int32_t>(abi::call(rdram, ctx, actor_get_b187, {obj, actor})) != 1) return;

    // Climb toward the target's height within the speed's limit.
    const std::uint32_t vy_at = obj + object::velocity + 4;
    // math_limit takes its inputs in f12 (the current vertical velocity) and f14 (the target's
    // vertical delta), and returns the stepped velocity in f0.
    vexo::set_fpr_f32(ctx, 12, f32(rdram, vy_at));
    vexo::set_fpr_f32(ctx, 14, f32(rdram, target + aim::delta + 4));
    abi::call(rdram, ctx, math_limit,
              {obj, actor, math::bits(f32(rdram, motion + motion::length) * speed * f32(rdram, climb_rate))});
    // The limit scales with the speed factor, so a speed of 0 pins vy at 0.
    const float limit = speed * f32(rdram, climb_limit);
    const float vy = clamp(vexo::fpr_f32(ctx, 0), -limit, limit);
    store_f32(rdram, vy_at, vy);

    // Pitch with the climb and roll with the turn, faster when turning the tilt over.
    const float pitch = clamp(static_cast<float>(vexo::load_f64(rdram, pitch_scale) * vy), f32(rdram, pitch_low),
                              f32(rdram, pitch_high));
    // The stored tilt approaches the clamped pitch. Its step is the slow rate when the two classes
    // match and the mid rate when they differ.
    const float tilt_now = f32(rdram, actor + va::tilt);
    const bool pitch_same_side = f32(rdram, tilt_now < 0.0f ? tilt_class_negative : tilt_class_positive) ==
                                 f32(rdram, pitch < 0.0f ? pitch_class_negative : pitch_class_positive);
    store_f32(rdram, actor + va::tilt,
              approach_bits(rdram, ctx, tilt_now, pitch, pitch_same_side ? slow_rate_bits : mid_rate_bits));

    // The roll target comes from the target's turn angle, not from the climb, so a sharp turn
    // rolls the actor even while it is level.
    const float roll = clamp(static_cast<float>(vexo::load_f64(rdram, roll_scale) * f32(rdram, target + aim::turn)),
                             f32(rdram, roll_low), f32(rdram, roll_high));
    const float roll_now = f32(rdram, actor + va::roll);
    const bool roll_same_side = f32(rdram, roll_now < 0.0f ? roll_now_negative : roll_now_positive) ==
                                f32(rdram, roll < 0.0f ? roll_class_negative : roll_class_positive);
    store_f32(rdram, actor + va::roll,
              approach_bits(rdram, ctx, roll_now, roll, roll_same_side ? mid_rate_bits : fast_rate_bits));
}

// Home height is reset from the set-up height on every call, before anything else. The hovering
// test needs actor_get_b187 to return 1 and the current state to be 4 or 14.
GAME_FUNCTION(actor_a_tilt_decay_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0), actor = vexo::arg_u32(ctx, 1);
    store_u32(rdram, actor + home_height, load_u32(rdram, actor + set_up_height));
    const std::int8_t state = load_s8(rdram, actor + brain::current_id);
    const bool hovering = static_cast<std::int32_t>(abi::call(rdram, ctx, actor_get_b187, {obj, actor})) == 1 &&
                          (state == 4 || state == 14);
    if (!hovering) {
        const float rate = f32(rdram, tilt_decay);
        store_f32(rdram, actor + va::roll, toward_zero(rdram, ctx, f32(rdram, actor + va::roll), rate));
        store_f32(rdram, actor + va::tilt, toward_zero(rdram, ctx, f32(rdram, actor + va::tilt), rate));
    }
    // Once expired is set it stays set, until actor_a_arm_timer or actor_a_variant_install clears
    // it.
    if (load_s8(rdram, actor + expired) != 0) return;
    // For example, a countdown of 2.0 with a frame factor of 1.0 reaches 1.0, then 0.0, which is
    // not below zero. It reaches -1.0 on the third step, which sets expired.
    const float left = f32(rdram, actor + countdown) - f32(rdram, math::frame_time_factor);
    store_f32(rdram, actor + countdown, left);
    if (left < 0.0f) store_u8(rdram, actor + expired, 1);
}

GAME_FUNCTION(actor_a_arm_timer) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0), actor = vexo::arg_u32(ctx, 1);
    // expired is cleared before the countdown is rearmed, so the tilt-decay step resumes counting
    // at once.
    store_u8(rdram, actor + expired, 0);
    abi::call_at(rdram, ctx, actor_blend_at, {obj, actor, math::bits(timer_blend_from), math::bits(timer_blend_to)});
    // The countdown is whatever float the blend routine leaves in f0.
    store_f32(rdram, actor + countdown, vexo::fpr_f32(ctx, 0));
}

// Hovers at home height toward the target and attacks when it lies ahead.
GAME_FUNCTION(actor_a_hover_chase) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0), actor = vexo::arg_u32(ctx, 1);
    // The frame holds the aim pair at offset 0 and the motion record right after its rounded size.
    // It stays valid until the routine returns.
    abi::StackFrame frame(ctx, pair_size + motion::size);
    const std::uint32_t pair = frame.at(0), motion = frame.at(pair_size);
    sense_and_measure(rdram, ctx, obj, actor, pair, motion);
    const float rise = f32(rdram, actor + home_height) - f32(rdram, obj + object::position + 4);
    // Both halves of the pair get their vertical delta replaced by the gap to home height. The
    // climb in actor_a_flight_tilt then aims at home height instead of the target's height.
    store_f32(rdram, pair + aim::pair_reference + aim::delta + 4, rise);
    store_f32(rdram, pair + aim::pair_target + aim::delta + 4, rise);
    const float factor = f32(rdram, load_s8(rdram, actor + expired) == 1 ? chase_factor_expired : chase_factor);
    tilt_toward(rdram, ctx, obj, actor, pair, motion, factor, factor);

    // With no sensed object, the actor only hovers and never attacks.
    if (load_u32(rdram, pair + aim::object) == 0) return;
    const float angle = f32(rdram, pair + aim::turn);
    if (angle < -f32(rdram, chase_angle_left) || angle > f32(rdram, chase_angle_right)) return;
    // actor_helper_b returns the state to attack with. A result of 0 means no attack.
    const std::uint32_t action = abi::call(rdram, ctx, actor_helper_b, {obj, actor, pair});
    if (action == 0) return;
    // The animated id is set to 0xFF before the new state starts.
    store_u8(rdram, actor + brain::animated_id, 0xFF);
    start_state(rdram, ctx, obj, actor, action);
}

// Flies back, slower the nearer home it is, and rests once level with the target or late.
GAME_FUNCTION(actor_a_hover_return) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0), actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, pair_size + motion::size);
    const std::uint32_t pair = frame.at(0), motion = frame.at(pair_size);
    sense_and_measure(rdram, ctx, obj, actor, pair, motion);
    // The flat distance is floored at return_near before it scales the speed.
    float d = f32(rdram, pair + aim::pair_target + aim::flat_length);
    if (d < f32(rdram, return_near)) d = f32(rdram, return_near);
    const float speed = f32(rdram, return_base) - d * f32(rdram, return_scale_a) * f32(rdram, return_scale_b);
    tilt_toward(rdram, ctx, obj, actor, pair, motion, speed, f32(rdram, return_turn));

    // This vertical delta comes from the first half of the pair at offset 0, while the distance
    // came from the target half.
    const float rise = f32(rdram, pair + aim::delta + 4);
    const bool level =
        load_u32(rdram, pair + aim::object) != 0 && rise > -f32(rdram, return_below) && rise < f32(rdram, return_above);
    // Either a level arrival with an object sensed, or too long in this state, sends the actor
    // back to state 4.
    if (level || f32(rdram, actor + brain::entry_time) > f32(rdram, return_time))
        start_state(rdram, ctx, obj, actor, 4);
}

// Hands the actor to the set-up of the type its variant byte names, then starts it.
GAME_FUNCTION(actor_a_variant_install) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0), actor = vexo::arg_u32(ctx, 1);
    // Only the variant bytes 9, 10 and 15 install another type's set-up. Any other value skips
    // straight to choosing the start state.
    switch (static_cast<std::int32_t>(abi::call(rdram, ctx, actor_helper_a, {obj, actor}))) {
        case variant_type_d:
            abi::call(rdram, ctx, actor_type_init_d, {obj, actor});
            break;
        case variant_type_i:
            abi::call(rdram, ctx, actor_type_init_i, {obj, actor});
            break;
        case variant_type_g:
            abi::call(rdram, ctx, actor_type_init_g, {obj, actor});
            break;
        default:
            break;
    }
    // The start state is 2 when the flag is set and 0 otherwise, unless the type id below
    // overrides it with 50.
    std::uint32_t state = (load_u32(rdram, obj + object::flags) & flag_variant_start_2) != 0 ? 2 : 0;
    if (vexo::load_u16(rdram, obj + object::type_id) == type_id_state_50) state = 50;
    start_state(rdram, ctx, obj, actor, state);

    // expired starts at 0. It becomes 1 only for a sub-record without the quiet bit, which also
    // spreads an alert of radius 3 from the object's position.
    store_u8(rdram, actor + expired, 0);
    const std::uint32_t sub = load_u32(rdram, obj + object::type_record);
    if ((load_u32(rdram, sub + actor_variant_sub_link_flags) & sub_flag_quiet_install) == 0) {
        store_u8(rdram, actor + expired, 1);
        abi::call(rdram, ctx, obj_falloff_max, {obj, actor, obj + object::position, alert_radius});
    }
    if (abi::call(rdram, ctx, world_obj_query_b, {world::record, obj}) == 1)
        store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) & ~flag_shown);
}

GAME_FUNCTION(actor_a_dead_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0), actor = vexo::arg_u32(ctx, 1);
    // The large record is notified only while the mode word is 0 and the variant is type d. The
    // notice is skipped when obj_get_34 returns 0.
    if (load_u32(rdram, mode_word) == 0 &&
        static_cast<std::int32_t>(abi::call(rdram, ctx, actor_helper_a, {obj, actor})) == variant_type_d) {
        const std::uint32_t large = abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
        if (large != 0) abi::call_at(rdram, ctx, bigrec_queue_notice_at, {large, 0});
    }

    // The falling variant plays its fall animations through to their ends.
    const std::int16_t anim = vexo::load_s16(rdram, actor + brain::anim_id);
    // Phases 0 and 1 of the fall range return early every call. The common dead handling below
    // never runs while those animations play.
    if (static_cast<std::int32_t>(abi::call(rdram, ctx, actor_get_b187, {obj, actor})) == 2 &&
        anim >= fall_anims_first && anim <= fall_anims_last) {
        const std::int32_t phase = (anim - fall_anims_first) % 5;
        if (phase == 0) {
            // Phase 0 moves on to the next animation only once finished_count is nonzero.
            if (vexo::load_u8(rdram, actor + brain::finished_count) != 0)
                play_selected(rdram, ctx, obj, actor, tabsel_entry_107b20);
            return;
        }
        if (phase == 1) {
            // Phase 1 moves on only when obj_kind1_low_bits returns nonzero.
            if (abi::call(rdram, ctx, obj_kind1_low_bits, {obj}) != 0)
                play_selected(rdram, ctx, obj, actor, tabsel_entry_107b50);
            return;
        }
    }

    // entry_time is held at 0 until the animation finishes, so dead_time counts from the
    // animation's end rather than from the state's start.
    if (vexo::load_u8(rdram, actor + brain::finished_count) == 0) {
        store_f32(rdram, actor + brain::entry_time, 0.0f);
        return;
    }
    const std::uint32_t sub = load_u32(rdram, obj + object::type_record);
    if (load_s8(rdram, actor + brain::current_id) == state_fall) {
        start_state(rdram, ctx, obj, actor, state_after_fall);
    } else {
        store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) & ~flag_spawned_death);
        // The spawned-death flag is cleared before the trigger fires and the walking flag after
        // it. This repeats on every call once the animation has finished.
        abi::call(rdram, ctx, obj_flag_trigger,
                  {obj, actor, trigger_death, load_u32(rdram, sub + sub_trigger_first),
                   load_u32(rdram, sub + sub_trigger_second)});
        store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) & ~flag_walking);
        if (static_cast<double>(f32(rdram, actor + brain::entry_time)) > vexo::load_f64(rdram, dead_time))
            start_state(rdram, ctx, obj, actor, state_dead);
    }
    // Without the release bit, the actor stays as it is. With it, the slot is released every call,
    // and a pooled object is freed.
    if ((load_u32(rdram, sub + actor_variant_sub_link_flags) & sub_flag_release_dead) == 0) return;
    store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) & ~0x2100u);
    abi::call(rdram, ctx, obj_release_slot_10c, {obj, actor});
    if ((load_u32(rdram, obj + object::flags) & flag_pooled) != 0) abi::call(rdram, ctx, obj_free, {obj});
}

}  // namespace game
