// Timers and queues of one player record that the player update runs down each frame: the
// kind-switch timer, the shake, the wander input of the demonstration state and the view
// offset spring.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/play_modes.hpp"
#include "../world/type_descriptors.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Seconds of the current frame; every timer in this file takes it away once per call.
constexpr std::uint32_t frame_time = 0x80104E78;
// When this word is non-zero, each frame that still has shake time and a non-zero value also deals
// a small hit to the record.
constexpr std::uint32_t shake_hits_on = 0x80104E6C;

// Float threshold of the kind-switch time: the switch sound plays on the frame the time drops from
// above it to at or below it.
constexpr std::uint32_t switch_sound_below = 0x800FDAE0;
constexpr std::uint32_t switch_sound = 0x242;
// Value of play_mode::multiplayer in which a record whose sel byte is non-zero keeps its kind when
// the timer runs.
constexpr std::int32_t mode_special_type = 5;

// Each shake draw passes one of these range floats to math_rand_b and, for the side, turn and
// pitch axes, takes away the matching middle float.
constexpr std::uint32_t shake_side_range = 0x800FDAE4;
constexpr std::uint32_t shake_side_middle = 0x800FDAE8;
constexpr std::uint32_t shake_scale = 0x800FDAEC;
constexpr std::uint32_t shake_lift_range = 0x800FDAF0;
constexpr std::uint32_t shake_turn_range = 0x800FDAF4;
constexpr std::uint32_t shake_turn_middle = 0x800FDAF8;
constexpr std::uint32_t shake_turn_scale = 0x800FDAFC;
constexpr std::uint32_t shake_pitch_range = 0x800FDB00;
constexpr std::uint32_t shake_pitch_middle = 0x800FDB04;
// Bit of obj_flags that is set while shake time remains.
constexpr std::uint32_t shake_flag = 0x800000;
// The small hit a shake deals each frame: amount, force bits and flags.
constexpr std::uint32_t shake_hit_amount = 0x19;
// Raw float bits, passed as an integer argument to obj_store_record5.
constexpr std::uint32_t shake_hit_force = 0x41CCCCCC;
constexpr std::uint32_t shake_hit_flags = 0x80;
// Stack bytes reserved for the hit record that obj_store_record5 fills and bigrec_hit_intake
// reads.
constexpr std::uint32_t hit_record_bytes = 20;

// Wander state, shared by every player that runs it.
constexpr std::uint32_t wander_x = 0x8010A9D8;
constexpr std::uint32_t wander_y = 0x8010A9DC;
constexpr std::uint32_t wander_target_x = 0x8010A9E0;
constexpr std::uint32_t wander_target_y = 0x8010A9E4;
// Number of consecutive calls the toggle button has been held, 0 once it is released, so only the
// first held frame flips the mode.
constexpr std::uint32_t wander_hold = 0x8010A9E8;
constexpr std::uint32_t wander_mode = 0x8010A9EC;
constexpr std::uint32_t wander_speed_x = 0x800FDB08;
constexpr std::uint32_t wander_speed_y = 0x800FDB0C;
constexpr std::uint32_t wander_heading_scale = 0x800FDB10;
constexpr std::uint32_t wander_look_scale = 0x800FDB14;
constexpr std::uint32_t wander_fixed_turn = 0x800FDB18;
// Compared as a double against the s32 at word_bcc.
constexpr std::uint32_t wander_time_limit = 0x800FDB20;  // f64
constexpr std::uint32_t wander_toggle_button = 0x20;
constexpr std::int32_t mode_wander = 0;
constexpr std::int32_t mode_fixed_turn = 2;
constexpr std::int32_t mode_still = 3;
// Game address handed to ui_defer_call when the wander time runs out.
constexpr std::uint32_t wander_end_routine = 0x00418AF8;

// Dead zone of the spring: a positive gap is checked against the high value, the size of a
// negative gap against the low value.
constexpr std::uint32_t spring_dead_low = 0x800FDB28;
constexpr std::uint32_t spring_dead_high = 0x800FDB2C;
// The spring settles at once when its time is not above this.
constexpr std::uint32_t spring_least_time = 0x800FDB30;  // f64
constexpr std::uint32_t spring_gain = 0x800FDB38;        // f64

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }
float frame_seconds(const std::uint8_t* rdram) { return f32(rdram, frame_time); }

// The first set bit in the order 0x10, 0x1, 0x4, 0x4000000 picks the kind; a mask of 0x5 gives 0
// because 0x1 is tested before 0x4; with none of them set the result is no_type.
std::int32_t default_kind(std::uint32_t mask) {
    if (mask & 0x10) return 4;
    if (mask & 0x1) return 0;
    if (mask & 0x4) return 2;
    if (mask & 0x4000000) return 26;
    return type_desc::no_type;
}

// Whether the current kind's descriptor asks to keep the next kind as it is.
bool keeps_next_kind(const std::uint8_t* rdram, std::int32_t kind) {
    // Kinds outside the descriptor table, and a null descriptor, never keep the next kind.
    if (kind < 0 || kind >= type_desc::type_ids) return false;
    const std::uint32_t descriptor = load_u32(rdram, type_desc::descriptor_slot(static_cast<std::uint32_t>(kind)));
    return descriptor != 0 && (load_u32(rdram, descriptor + type_desc::flags) & type_desc::flag_bit4) != 0;
}

// Reads the float stored at range and returns math_rand_b's float result for it.
float random_scaled(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t range) {
    return math::call_f32(rdram, ctx, math_rand_b, f32(rdram, range));
}

void add_f32(std::uint8_t* rdram, std::uint32_t at, float amount) { store_f32(rdram, at, f32(rdram, at) + amount); }

std::int32_t sign(std::int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
// The gap is truncated to an integer before its sign is taken, so a gap of 0.7 gives 0, which
// wander_axis counts as arrived.
std::int32_t step_sign(float target, float at) { return sign(abi::truncate_to_s32(target - at)); }

// One axis of the wander point moves toward its target; true when it has arrived.
bool wander_axis(std::uint8_t* rdram, std::uint32_t point, std::uint32_t target, std::uint32_t speed) {
    const float goal = f32(rdram, target);
    const std::int32_t before = step_sign(goal, f32(rdram, point));
    const float moved = f32(rdram, point) + f32(rdram, speed) * (static_cast<float>(before) * frame_seconds(rdram));
    store_f32(rdram, point, moved);
    const std::int32_t after = step_sign(goal, moved);
    // Arrival is when the sign becomes 0 or flips. Point 10, goal 12, speed 30, frame 0.1: before
    // is 1, moved is 13, after is -1, so the point snaps to 12 and true is returned.
    if (after != 0 && after == before) return false;
    store_f32(rdram, point, goal);
    return true;
}

}  // namespace

// Runs only while kind_time is positive, so everything below happens at most once more after the
// time reaches zero.
GAME_FUNCTION(bigrec_kind_switch_timer) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const float old_time = f32(rdram, record + bigrec::kind_time);
    if (!(old_time > 0.0f)) return;
    const float ft = frame_seconds(rdram);
    float time = old_time - ft;
    add_f32(rdram, record + bigrec::kind_elapsed, ft);
    const float sound_below = f32(rdram, switch_sound_below);
    // A frame that overshoots below zero clamps the time to 0 and skips the sound, even if it
    // crossed the threshold.
    if (time < 0.0f)
        time = 0.0f;
    else if (old_time > sound_below && time <= sound_below)
        abi::call(rdram, ctx, snd_req_server_a_ex, {switch_sound});
    store_f32(rdram, record + bigrec::kind_time, time);

    const std::uint32_t sel = load_u32(rdram, record + bigrec::sel);
    // A record in the special play mode whose sel points to a non-zero byte keeps its kinds
    // untouched.
    const bool special_holder = load_s32(rdram, play_mode::multiplayer) == mode_special_type && sel != 0 &&
                                vexo::load_u8(rdram, sel) != 0;
    if (!special_holder) {
        const std::int32_t kind = load_s32(rdram, record + bigrec::cur_kind);
        // The current kind is remembered in pending_kind and restored_type falls back to the
        // default kind of the single- or multiplayer mask, unless the descriptor asks to keep it.
        if (kind == type_desc::no_type || !keeps_next_kind(rdram, kind)) {
            store_u32(rdram, record + bigrec::pending_kind, static_cast<std::uint32_t>(kind));
            const std::uint32_t masks =
                abi::call(rdram, ctx, find_record28, {vexo::load_u8(rdram, record + bigrec::char_type)});
            const std::uint32_t mask = load_u32(
                rdram, masks + (play_mode::one_player(rdram) ? record28::mask_single : record28::mask_multi));
            store_u32(rdram, record + bigrec::restored_type, static_cast<std::uint32_t>(default_kind(mask)));
        }
    }
    const std::int32_t remembered = load_s32(rdram, record + bigrec::pending_kind);
    // On the frame the time reaches zero, the remembered kind overrides the default that may have
    // just been set; for example a current kind of 4 without the keep flag ends with restored_type
    // 4.
    if (f32(rdram, record + bigrec::kind_time) <= 0.0f && remembered != type_desc::no_type)
        store_u32(rdram, record + bigrec::restored_type, static_cast<std::uint32_t>(remembered));
}

GAME_FUNCTION(bigrec_shake_timer) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    // word_139c holds the remaining shake time.
    const float time = f32(rdram, record + bigrec::word_139c) - frame_seconds(rdram);
    if (!(time > 0.0f)) {
        store_f32(rdram, record + bigrec::word_139c, 0.0f);
        return;
    }
    store_f32(rdram, record + bigrec::word_139c, time);
    // With a zero value the time still runs down, but no draws, hit or flag update happen.
    if (load_s32(rdram, record + bigrec::value) == 0) return;

    // The random sequence is drawn in this order.
    const float scale = f32(rdram, shake_scale);
    const std::uint32_t pending = record + bigrec::pending_pos;
    // Side draws go to the x (+0) and z (+8) words of pending_pos; the lift draw at +4 has no
    // middle taken away. Heading uses its own scale and view pitch is not scaled.
    add_f32(rdram, pending, (random_scaled(rdram, ctx, shake_side_range) - f32(rdram, shake_side_middle)) * scale);
    add_f32(rdram, pending + 8, (random_scaled(rdram, ctx, shake_side_range) - f32(rdram, shake_side_middle)) * scale);
    add_f32(rdram, pending + 4, random_scaled(rdram, ctx, shake_lift_range) * scale);
    add_f32(rdram, record + bigrec::heading,
            (random_scaled(rdram, ctx, shake_turn_range) - f32(rdram, shake_turn_middle)) * f32(rdram, shake_turn_scale));
    add_f32(rdram, record + bigrec::view_pitch,
            random_scaled(rdram, ctx, shake_pitch_range) - f32(rdram, shake_pitch_middle));

    if (load_u32(rdram, shake_hits_on) != 0) {
        abi::StackFrame hit(ctx, hit_record_bytes);
        abi::call(rdram, ctx, obj_store_record5,
                  {hit.at(0), load_u32(rdram, record + bigrec::shake_hit_source), shake_hit_amount, shake_hit_force,
                   shake_hit_flags, 0});
        // The hit record on the stack is passed together with the record and its obj_state.
        abi::call(rdram, ctx, bigrec_hit_intake, {record, record + bigrec::obj_state, hit.at(0)});
    }
    const std::uint32_t flags = load_u32(rdram, record + bigrec::obj_flags);
    // The shake flag follows whether shake time is left after this frame.
    store_u32(rdram, record + bigrec::obj_flags,
              f32(rdram, record + bigrec::word_139c) > 0.0f ? flags | shake_flag : flags & ~shake_flag);
}

GAME_FUNCTION(player_demo_wander) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::int32_t hold =
        (load_u32(rdram, record + bigrec::buttons_held) & wander_toggle_button) != 0 ? load_s32(rdram, wander_hold) + 1 : 0;
    store_u32(rdram, wander_hold, static_cast<std::uint32_t>(hold));
    if (hold == 1)
        store_u32(rdram, wander_mode, load_s32(rdram, wander_mode) == mode_wander ? mode_still : mode_wander);

    const std::int32_t mode = load_s32(rdram, wander_mode);
    if (mode == mode_wander) {
        const bool x_arrived = wander_axis(rdram, wander_x, wander_target_x, wander_speed_x);
        const bool y_arrived = wander_axis(rdram, wander_y, wander_target_y, wander_speed_y);
        // Only when both axes arrived are new targets drawn: x from rand_range bounds 0 and 359, y
        // from bounds -10 and 40.
        if (x_arrived && y_arrived) {
            const auto tx = static_cast<std::int32_t>(abi::call(rdram, ctx, rand_range, {0, 359}));
            store_f32(rdram, wander_target_x, static_cast<float>(tx));
            const auto ty = static_cast<std::int32_t>(
                abi::call(rdram, ctx, rand_range, {static_cast<std::uint32_t>(-10), 40}));
            store_f32(rdram, wander_target_y, static_cast<float>(ty));
        }
        // The wander point drives the record's inputs directly, with y negated for look.
        store_f32(rdram, record + bigrec::heading, f32(rdram, wander_heading_scale) * f32(rdram, wander_x));
        store_f32(rdram, record + bigrec::look_input, f32(rdram, wander_look_scale) * -f32(rdram, wander_y));
    } else if (mode == mode_fixed_turn) {
        store_f32(rdram, record + bigrec::turn_input, f32(rdram, wander_fixed_turn));
    }

    // Past the time limit the counter restarts at 0, the end routine is deferred and the deferred
    // calls run at once.
    if (static_cast<double>(load_s32(rdram, record + bigrec::word_bcc)) >= load_f64(rdram, wander_time_limit)) {
        store_u32(rdram, record + bigrec::word_bcc, 0);
        abi::call(rdram, ctx, ui_defer_call, {wander_end_routine});
        abi::call(rdram, ctx, ui_run_deferred, {});
    }
}

GAME_FUNCTION(bigrec_offset_spring) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t offset_at = record + bigrec::spring_offset;
    const std::uint32_t target_at = record + bigrec::spring_target;
    const std::uint32_t time_at = record + bigrec::spring_time;
    const float offset = f32(rdram, offset_at);
    const float target = f32(rdram, target_at);
    const float time = f32(rdram, time_at);
    const float d = target - offset;
    // Outside the dead zone and with enough time left, the offset moves by a step s = gain x gap /
    // time x frame seconds. Gain 1, gap 2, time 0.5 and frame 0.1 give s 0.4, and the time drops
    // to 0.4.
    const bool outside = d > f32(rdram, spring_dead_high) || (d < 0.0f && -d > f32(rdram, spring_dead_low));
    if (outside && static_cast<double>(time) > load_f64(rdram, spring_least_time)) {
        const float ft = frame_seconds(rdram);
        const float s =
            static_cast<float>(load_f64(rdram, spring_gain) * static_cast<double>(d) / static_cast<double>(time)) * ft;
        store_f32(rdram, time_at, time - ft);
        // A step that would reach or pass the gap is replaced by the gap itself, so the offset
        // lands exactly on the target.
        const bool passes = (s > 0.0f && d <= s) || (s <= 0.0f && s <= d);
        store_f32(rdram, offset_at, offset + (passes ? d : s));
        return;
    }

    // Settled: the offset lands on the target and the next target comes from the queue.
    store_f32(rdram, offset_at, target);
    store_f32(rdram, target_at, 0.0f);
    const std::uint32_t low_at = record + bigrec::spring_negative;
    const std::uint32_t high_at = record + bigrec::spring_positive;
    const float low = f32(rdram, low_at);
    const float high = f32(rdram, high_at);
    auto take_low = [&] {
        // spring_negative holds a size; the target becomes its negation.
        store_f32(rdram, target_at, -low);
        store_f32(rdram, low_at, 0.0f);
    };
    auto take_high = [&] {
        store_f32(rdram, target_at, high);
        store_f32(rdram, high_at, 0.0f);
    };
    // Uses the offset from before settling: a non-negative offset prefers a queued negative
    // target, a negative offset a queued positive one; otherwise the larger entry wins, ties go to
    // a positive high, and with both zero the target stays 0. Offset 0.3, low 0, high 1 takes
    // high.
    if (offset >= 0.0f && low > 0.0f)
        take_low();
    else if (offset < 0.0f && high > 0.0f)
        take_high();
    else if (low < high)
        take_high();
    else if (high < low)
        take_low();
    else if (high > 0.0f)
        take_high();
}

}  // namespace game
