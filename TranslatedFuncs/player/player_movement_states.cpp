// The per-step routines of the paired and climbing movement states: the three paired states that pick
// their number from the horizontal speed (walking in areas of flag 0x2000, free motion in
// areas of flag 0x1000 and while flag 0x20000 holds), climbing, the move toward a stored
// point and the arc carrying the player to a target object.

#include <cmath>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "motion_calls.hpp"
#include "player_states.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using player_motion::ease;
using player_motion::frame_factor;
using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Zero means single player: it picks the swim block and allows the leaving sounds of states 11 and
// 12.
constexpr std::uint32_t game_mode = game_state::state_mode;
// Bit lowering_bit is set while the wading pitch condition holds and cleared on every other wading
// step.
constexpr std::uint32_t lowering_word = 0x80126EC0;
constexpr std::uint32_t lowering_bit = 0x100000;

// Look parameter blocks.
constexpr std::uint32_t look_standing = 0x8010A530;
constexpr std::uint32_t look_swimming = 0x8010A608;
constexpr std::uint32_t look_floating = 0x8010A620;
// Motion parameter blocks.
constexpr std::uint32_t wading_block = 0x8010A578;
// States 11 and 12 use the first block in single player and the second in multiplayer.
constexpr std::uint32_t swim_block = 0x8010A59C;
constexpr std::uint32_t swim_block_multiplayer = 0x8010A5C0;
constexpr std::uint32_t float_block = 0x8010A638;
// A sign-extended sound id in a motion block, played by play_at at the object's position.
constexpr std::uint32_t block_sound = 0x22;  // s16 of a motion block

// States 9/10.
constexpr std::uint32_t wade_pitch_scale = 0x800FDECC;
// Compared with the view pitch times wade_pitch_scale; a value below it and above 0, with forward
// input, lowers raise_blocked.
constexpr std::uint32_t wade_pitch_below = 0x800FDED0;  // f64
constexpr std::uint32_t wade_lowering = 0x800FDED8;
constexpr std::uint32_t wade_sway_a = 0x800FDEDC;
// The one scale shared by the three sways of states 9 and 10.
constexpr std::uint32_t wade_sway_scale = 0x800FDEE0;  // f64
constexpr std::uint32_t wade_sway_b = 0x800FDEE8;
constexpr std::uint32_t wade_sway_c = 0x800FDEEC;
// animate_pair thresholds: forward speed at or above the first gives anim_forward, at or below the
// second anim_back.
constexpr std::uint32_t wade_anim_forward = 0x800FDEF0;  // f64
constexpr std::uint32_t wade_anim_back = 0x800FDEF8;     // f64
// A footstep needs horizontal speed above this and the step timer above the interval; the timer
// then restarts at 0.
constexpr std::uint32_t wade_step_speed = 0x800FDF00;    // f64
constexpr std::uint32_t wade_step_interval = 0x800FDF08; // f64
// States 11/12.
constexpr std::uint32_t swim_sway_a = 0x800FDF10;
// The swimming sways use this scale doubled.
constexpr std::uint32_t swim_sway_scale = 0x800FDF18;  // f64
constexpr std::uint32_t swim_sway_b = 0x800FDF20;
constexpr std::uint32_t swim_sway_c = 0x800FDF24;
// State time that must pass before a swimmer without flag_swimming leaves.
constexpr std::uint32_t swim_leave_after = 0x800FDF28;
// On leaving in single player, sound 0 plays only while word_fa8 is above this.
constexpr std::uint32_t swim_leave_sound_above = 0x800FDF2C;
constexpr std::uint32_t swim_anim_forward = 0x800FDF30;  // f64
constexpr std::uint32_t swim_anim_back = 0x800FDF38;     // f64
constexpr std::uint32_t swim_stroke_speed = 0x800FDF40;  // f64
// After a stroke the timer restarts at a random value up to the jitter, so the next stroke comes
// that much sooner.
constexpr std::uint32_t swim_stroke_interval = 0x800FDF48;
constexpr std::uint32_t swim_stroke_jitter = 0x800FDF4C;
// States 13/14.
constexpr std::uint32_t float_anim_forward = 0x800FDF50;  // f64
constexpr std::uint32_t float_anim_back = 0x800FDF58;     // f64
// State time that must pass before a floater without flag_floating goes to state 3.
constexpr std::uint32_t float_leave_after = 0x800FDF60;
// Climbing.
constexpr std::uint32_t climb_step_back = 0x800FDF64;
constexpr std::uint32_t climb_turn_scale = 0x800FDF68;
constexpr std::uint32_t climb_pitch_scale = 0x800FDF6C;
// Bounds of the pitch formed from the look input before it is multiplied by the gain.
constexpr std::uint32_t climb_pitch_low = 0x800FDF70;
constexpr std::uint32_t climb_pitch_high = 0x800FDF74;
constexpr std::uint32_t climb_pitch_gain = 0x800FDF78;
// The first turn of a jump off the wall: yaw at or above left_from adds left, at or below
// right_from subtracts right.
constexpr std::uint32_t jump_turn_left_from = 0x800FDF7C;
constexpr std::uint32_t jump_turn_left = 0x800FDF80;
constexpr std::uint32_t jump_turn_right_from = 0x800FDF84;
constexpr std::uint32_t jump_turn_right = 0x800FDF88;
// Added to the turned heading to give the direction of the push, which adds sin and cos of it
// times jump_push to x and z velocity.
constexpr std::uint32_t jump_push_angle = 0x800FDF8C;
constexpr std::uint32_t jump_push = 0x800FDF90;  // f64
// A second turn by the same rule, added after the push so it changes only the heading.
constexpr std::uint32_t jump_turn2_left_from = 0x800FDF98;
constexpr std::uint32_t jump_turn2_left = 0x800FDF9C;
constexpr std::uint32_t jump_turn2_right_from = 0x800FDFA0;
constexpr std::uint32_t jump_turn2_right = 0x800FDFA4;
// Multiplies the state time to give the phase of the climbing sway.
constexpr std::uint32_t climb_sway_rate = 0x800FDFA8;      // f64
// climb_speed step and cap of the upward speed; the cap scales with the input's deflection.
constexpr std::uint32_t climb_acceleration = 0x800FDFB0;   // f64
constexpr std::uint32_t climb_cap = 0x800FDFB8;            // f64
constexpr std::uint32_t climb_decay = 0x800FDFC0;
constexpr std::uint32_t climb_side_acceleration = 0x800FDFC8;  // f64
constexpr std::uint32_t climb_side_cap = 0x800FDFD0;           // f64
constexpr std::uint32_t climb_side_decay = 0x800FDFD8;
// State time that ends a stroke; both speeds are then multiplied by climb_stroke_keep.
constexpr std::uint32_t climb_stroke_interval = 0x800FDFE0;  // f64
constexpr std::uint32_t climb_stroke_keep = 0x800FDFE8;      // f64
// Subtracted from the heading to give the direction of the sideways climbing step.
constexpr std::uint32_t climb_side_angle = 0x800FDFF0;
// Upward speed times this and the frame factor moves the pending height.
constexpr std::uint32_t climb_rise_scale = 0x800FDFF8;  // f64
// Move toward a point.
constexpr std::uint32_t approach_near = 0x800FE000;
constexpr std::uint32_t approach_step = 0x800FE004;
constexpr std::uint32_t approach_distance_scale = 0x800FE008;
constexpr std::uint32_t approach_c10 = 0x800FE010;  // f64
constexpr std::uint32_t approach_c18 = 0x800FE018;  // f64
constexpr std::uint32_t approach_c20 = 0x800FE020;  // f64
constexpr std::uint32_t approach_c28 = 0x800FE028;  // f64
// The direction is rescaled to this length before the step multiplies it.
constexpr std::uint32_t approach_length = 0x800FE030;
// Arc.
constexpr std::uint32_t arc_turn_add = 0x800FE050;
constexpr std::uint32_t arc_turn_subtract = 0x800FE054;
// Fraction of the remaining turn taken per step: rate up when the target is above the heading,
// rate down otherwise.
constexpr std::uint32_t arc_rate_up = 0x800FE058;    // f64
constexpr std::uint32_t arc_rate_down = 0x800FE060;  // f64
// Peak lift of the arc is a quarter of this times the target's height.
constexpr std::uint32_t arc_height_scale = 0x800FE068;

// Arc target object.
constexpr std::uint32_t arc_end = 0x38;       // f32 x, y, z
constexpr std::uint32_t arc_height = 0x44;    // f32
// Duration in the byte times 15; a byte of 4 gives 60.
constexpr std::uint32_t arc_duration = 0x66;  // u8, units of 15
constexpr float arc_duration_unit = 15.0f;

// Object flags that keep each state.
constexpr std::uint32_t flag_wading = 0x2000;
constexpr std::uint32_t flag_swimming = 0x1000;
constexpr std::uint32_t flag_floating = 0x20000;
constexpr std::uint32_t flag_climbing = 0x100;
// Leaving the swim goes to state 5 when either of these bits is set, else to state 10.
constexpr std::uint32_t flags_jump_out = 0x3;

// Easing rates; the sway eases toward zero at 0.9 when there is no forward input and toward its
// target at 0.25 otherwise.
constexpr float settle_rate = 0.25f;
constexpr float climb_look_rate = 0.25f;
constexpr float climb_pitch_rate = 0.5f;
constexpr float climb_sway_ease = 0.25f;
constexpr float climb_sway_stop_ease = 0.9f;

// animate_pair leaves sub_mode alone while it holds this id and byte_122 is 0.
constexpr std::int32_t anim_kept = 4420;
constexpr std::int32_t anim_forward = 2210, anim_idle = 20, anim_back = 2215;
constexpr std::int32_t anim_climb_up = 2630, anim_climb_down = 2620;
// Sound index given to bigrec_play_sound at each climbing stroke.
constexpr std::uint32_t climb_stroke_sound = 10;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }
double f64(const std::uint8_t* rdram, std::uint32_t at) { return load_f64(rdram, at); }
// Multiplies in double precision and rounds the product once to float.
float scaled(double constant, float value) { return static_cast<float>(constant * static_cast<double>(value)); }

void enter(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t object, std::uint32_t state) {
    player_states::enter(rdram, ctx, record, object, state);
}

void look(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t object, std::uint32_t block) {
    abi::call(rdram, ctx, player_read_mouse_look, {record, object, block});
}

// True only when player_try_state5 returns exactly 1.
bool jumped_out(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t object) {
    return abi::call(rdram, ctx, player_try_state5, {record, object}) == 1;
}

// True when any bit of flag is set in the object's move_flags.
bool has_flag(const std::uint8_t* rdram, std::uint32_t object, std::uint32_t flag) {
    return (load_u32(rdram, object + bigrec::move_flags) & flag) != 0;
}

// The pair's lower number while the player stands still, the upper one while it moves;
// the number is written as it stands, without the entry sequence.
void pick_of_pair(std::uint8_t* rdram, std::uint32_t record, std::uint32_t still) {
    // Exact compare: any nonzero horizontal speed, however small, picks the moving number.
    const bool moving = f32(rdram, record + bigrec::horizontal_speed) != 0.0f;
    store_u32(rdram, record + bigrec::player_state, moving ? still + 1 : still);
}

// Forward is tested first, so when both thresholds hold the forward animation wins; between them
// the idle id is written.
void animate_pair(std::uint8_t* rdram, std::uint32_t record, std::uint32_t forward_from, std::uint32_t back_to) {
    if (load_s32(rdram, record + bigrec::sub_mode) == anim_kept && vexo::load_s8(rdram, record + bigrec::byte_122) == 0)
        return;
    const auto speed = static_cast<double>(f32(rdram, record + bigrec::forward_speed));
    std::int32_t id = anim_idle;
    if (speed >= f64(rdram, forward_from))
        id = anim_forward;
    else if (speed <= f64(rdram, back_to))
        id = anim_back;
    store_u32(rdram, record + bigrec::sub_mode, static_cast<std::uint32_t>(id));
}

// k × sin(time × rate), formed in double precision.
float sway(std::uint8_t* rdram, MipsContext* ctx, double k, float time, std::uint32_t rate, double times = 1.0) {
    // The sine's argument time × rate is formed in float; only the products after the sine use
    // double.
    return static_cast<float>(k * (times * static_cast<double>(math::call_sinf(rdram, ctx, time * f32(rdram, rate)))));
}

void play_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t sound_at, std::uint32_t object) {
    // The block holds an s16; it is sign-extended to a word before being passed.
    const auto sound = static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, sound_at)));
    const std::uint32_t pos = object + bigrec::pos;
    // Arguments: sound id, the position's x, y and z bits, 0.0 and an all-ones word.
    abi::call(rdram, ctx, snd_req_server_a,
              {sound, load_u32(rdram, pos), load_u32(rdram, pos + 4), load_u32(rdram, pos + 8), math::bits(0.0f),
               0xFFFFFFFFu});
}

float advance_step_timer(std::uint8_t* rdram, std::uint32_t record) {
    const float timer = f32(rdram, record + bigrec::footstep_time) + frame_factor(rdram);
    store_f32(rdram, record + bigrec::footstep_time, timer);
    return timer;
}

// A climbing speed follows its input up to a cap scaled by the deflection, else settles.
float climb_speed(std::uint8_t* rdram, MipsContext* ctx, float speed, float input, std::uint32_t acceleration,
                  std::uint32_t cap, std::uint32_t decay) {
    // With no input the speed settles toward zero by decay; otherwise it changes by acceleration ×
    // input up to cap × |input|, so input −0.5 with a cap of 2 limits it at 1.
    if (input == 0.0f) return player_motion::toward_zero(rdram, ctx, speed, f32(rdram, decay));
    return player_motion::limited(rdram, ctx, speed, scaled(f64(rdram, acceleration), input),
                                  scaled(f64(rdram, cap), std::fabs(input)));
}

// The turn a jump off the wall gives the heading, by the look yaw offset.
float jump_turn(const std::uint8_t* rdram, float yaw, std::uint32_t left_from, std::uint32_t left,
                std::uint32_t right_from, std::uint32_t right) {
    // The left threshold is tested first.
    if (yaw >= f32(rdram, left_from)) return f32(rdram, left);
    if (yaw <= f32(rdram, right_from)) return -f32(rdram, right);
    return 0.0f;
}

void climb_jump_off(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t object) {
    // The pending yaw is folded into the heading and then cleared, along with climb_word.
    const float yaw = f32(rdram, record + bigrec::pending_yaw);
    const std::uint32_t heading_at = object + bigrec::heading;
    float heading = f32(rdram, heading_at) + yaw;
    heading = heading + jump_turn(rdram, yaw, jump_turn_left_from, jump_turn_left, jump_turn_right_from, jump_turn_right);
    const float g = heading + f32(rdram, jump_push_angle);
    const double push = f64(rdram, jump_push);
    const std::uint32_t vx = object + bigrec::vel;
    const std::uint32_t vz = object + bigrec::vel + 8;
    store_f32(rdram, vx,
              static_cast<float>(static_cast<double>(f32(rdram, vx)) +
                                 static_cast<double>(math::call_sinf(rdram, ctx, g)) * push));
    store_f32(rdram, vz,
              static_cast<float>(static_cast<double>(f32(rdram, vz)) +
                                 static_cast<double>(math::call_cosf(rdram, ctx, g)) * push));
    heading =
        heading + jump_turn(rdram, yaw, jump_turn2_left_from, jump_turn2_left, jump_turn2_right_from, jump_turn2_right);
    store_f32(rdram, heading_at, heading);
    store_f32(rdram, record + bigrec::pending_yaw, 0.0f);
    store_u32(rdram, record + bigrec::climb_word, 0);
}

void climb_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t object) {
    const float time = f32(rdram, record + bigrec::state_time);
    const float sway_factor = f32(rdram, record + bigrec::halt_value);
    const float before = f32(rdram, record + bigrec::forward_speed);
    const float forward_input = f32(rdram, record + bigrec::forward_input);
    // Without forward input the sway settles to 0; with it the target is halt_value × previous
    // upward speed × sin of the phase.
    if (forward_input == 0.0f) {
        ease(rdram, ctx, record + bigrec::settle_value, 0.0f, climb_sway_stop_ease);
    } else {
        const float phase = scaled(f64(rdram, climb_sway_rate), time);
        ease(rdram, ctx, record + bigrec::settle_value, sway_factor * before * math::call_sinf(rdram, ctx, phase),
             climb_sway_ease);
    }

    float up = climb_speed(rdram, ctx, before, forward_input, climb_acceleration, climb_cap, climb_decay);
    float side = climb_speed(rdram, ctx, f32(rdram, record + bigrec::side_speed),
                             f32(rdram, record + bigrec::strafe_input), climb_side_acceleration, climb_side_cap,
                             climb_side_decay);
    // At rest the state time restarts; halt_value flips sign only if the upward speed was nonzero
    // before this step.
    if (up == 0.0f && side == 0.0f) {
        store_f32(rdram, record + bigrec::state_time, 0.0f);
        if (before != 0.0f) store_f32(rdram, record + bigrec::halt_value, -sway_factor);
    } else if (static_cast<double>(time) > f64(rdram, climb_stroke_interval)) {
        // A stroke: the speeds drop and the time restarts by one interval, keeping what
        // ran past it.
        const double keep = f64(rdram, climb_stroke_keep);
        up = scaled(keep, up);
        side = scaled(keep, side);
        store_f32(rdram, record + bigrec::state_time,
                  static_cast<float>(static_cast<double>(time) - f64(rdram, climb_stroke_interval)));
        // Each stroke flips halt_value, so the sway swings to the other side from stroke to
        // stroke.
        store_f32(rdram, record + bigrec::halt_value, -sway_factor);
        abi::call(rdram, ctx, bigrec_play_sound, {record, climb_stroke_sound});
    }
    store_f32(rdram, record + bigrec::forward_speed, up);
    store_f32(rdram, record + bigrec::side_speed, side);

    const float g = f32(rdram, object + bigrec::heading) - f32(rdram, climb_side_angle);
    const float step = f32(rdram, record + bigrec::step_distance);
    const std::uint32_t pending = record + bigrec::pending_pos;
    math::Vec3 p = math::load_vec3(rdram, pending);
    // Sideways motion is scaled by step_distance; the rise is scaled by the frame factor instead.
    p.x = p.x + math::call_sinf(rdram, ctx, g) * side * step;
    p.z = p.z + math::call_cosf(rdram, ctx, g) * side * step;
    p.y = static_cast<float>(static_cast<double>(p.y) +
                             static_cast<double>(up) *
                                 (f64(rdram, climb_rise_scale) * static_cast<double>(frame_factor(rdram))));
    math::store_vec3(rdram, pending, p);
    // An upward speed of 0 or less shows the climbing-down animation.
    store_u32(rdram, record + bigrec::sub_mode, up > 0.0f ? anim_climb_up : anim_climb_down);
}

float wrapped(std::uint8_t* rdram, MipsContext* ctx, float angle) {
    // math_angle_wrap works on a float in memory, so the angle goes through a stack slot and is
    // read back.
    abi::StackFrame f(ctx, 4);
    store_f32(rdram, f.at(0), angle);
    abi::call(rdram, ctx, math_angle_wrap, {f.at(0)});
    return f32(rdram, f.at(0));
}

// The heading turned part of the way toward the arc's target heading, the shorter way round.
float arc_heading(std::uint8_t* rdram, MipsContext* ctx, float a, float b) {
    // Equal angles skip the wrapping; otherwise b moves to its other side when that is nearer to
    // a.
    if (a != b) {
        a = wrapped(rdram, ctx, a);
        b = wrapped(rdram, ctx, b);
        if (b > a) {
            const float other = b - f32(rdram, arc_turn_subtract);
            if (std::fabs(other - a) < b - a) b = other;
        } else if (b < a) {
            const float other = b + f32(rdram, arc_turn_add);
            if (std::fabs(other - a) < a - b) b = other;
        }
    }
    const double rate = b <= a ? f64(rdram, arc_rate_down) : f64(rdram, arc_rate_up);
    float next = static_cast<float>(static_cast<double>(a) + static_cast<double>(b - a) * rate);
    // A step that would pass the target is clamped to it before the result is wrapped.
    if ((b > a && next > b) || (b <= a && next < b)) next = b;
    return wrapped(rdram, ctx, next);
}

}  // namespace

GAME_FUNCTION(player_routine_states_9_10) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    // Writes 9 when standing still and 10 when moving.
    pick_of_pair(rdram, record, 9);
    ease(rdram, ctx, record + bigrec::settle_value, 0.0f, settle_rate);
    look(rdram, ctx, record, object, look_standing);
    abi::call(rdram, ctx, player_walk_motion, {record, object, wading_block});
    // The wading flag is checked after the motion step; without it the ring slot is reset and
    // state 5 is entered before any sway is set.
    if (!has_flag(rdram, object, flag_wading)) {
        abi::call(rdram, ctx, obj_reset_slot, {record + bigrec::ring});
        enter(rdram, ctx, record, object, 5);
        return;
    }

    const float f = f32(rdram, record + bigrec::view_pitch) * f32(rdram, wade_pitch_scale);
    const std::uint32_t word = load_u32(rdram, lowering_word);
    // Pitch factor e.g. above 0 and below the constant, with forward input, lowers raise_blocked
    // and sets the lowering bit.
    if (static_cast<double>(f) < f64(rdram, wade_pitch_below) && f > 0.0f &&
        f32(rdram, record + bigrec::forward_input) > 0.0f) {
        store_f32(rdram, record + bigrec::raise_blocked,
                  f32(rdram, record + bigrec::raise_blocked) - f32(rdram, wade_lowering));
        store_u32(rdram, lowering_word, word | lowering_bit);
    } else {
        store_u32(rdram, lowering_word, word & ~lowering_bit);
    }

    const float time = f32(rdram, record + bigrec::state_time);
    const double k = f64(rdram, wade_sway_scale);
    store_f32(rdram, record + bigrec::pitch_decay, sway(rdram, ctx, k, time, wade_sway_a));
    store_f32(rdram, record + bigrec::heading_decay, sway(rdram, ctx, k, time, wade_sway_b));
    store_f32(rdram, record + bigrec::roll_decay, sway(rdram, ctx, k, time, wade_sway_c));
    // A jump out ends the step before animation and footsteps.
    if (jumped_out(rdram, ctx, record, object)) return;

    animate_pair(rdram, record, wade_anim_forward, wade_anim_back);
    const float timer = advance_step_timer(rdram, record);
    if (static_cast<double>(f32(rdram, record + bigrec::horizontal_speed)) > f64(rdram, wade_step_speed) &&
        static_cast<double>(timer) > f64(rdram, wade_step_interval)) {
        store_f32(rdram, record + bigrec::footstep_time, 0.0f);
        play_at(rdram, ctx, wading_block + block_sound, object);
    }
}

GAME_FUNCTION(player_routine_states_11_12) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    // Writes 11 when still and 12 when moving.
    pick_of_pair(rdram, record, 11);
    look(rdram, ctx, record, object, look_swimming);

    const float time = f32(rdram, record + bigrec::state_time);
    const double k = f64(rdram, swim_sway_scale);
    store_f32(rdram, record + bigrec::pitch_decay, sway(rdram, ctx, k, time, swim_sway_a, 2.0));
    store_f32(rdram, record + bigrec::heading_decay, sway(rdram, ctx, k, time, swim_sway_b, 2.0));
    store_f32(rdram, record + bigrec::roll_decay, sway(rdram, ctx, k, time, swim_sway_c, 2.0));

    const bool single = load_u32(rdram, game_mode) == 0;
    abi::call(rdram, ctx, player_free_motion, {record, object, single ? swim_block : swim_block_multiplayer});

    // Both the lost flag and enough state time are needed; vertical velocity is then zeroed.
    if (!has_flag(rdram, object, flag_swimming) &&
        f32(rdram, record + bigrec::state_time) > f32(rdram, swim_leave_after)) {
        abi::call(rdram, ctx, obj_reset_slot, {record + bigrec::ring});
        store_f32(rdram, object + bigrec::vel + 4, 0.0f);
        // A nonzero word_fb0 plays sound 1 instead of the word_fa8 check.
        if (single) {
            if (load_s32(rdram, record + bigrec::word_fb0) != 0)
                abi::call(rdram, ctx, bigrec_play_sound, {record, 1});
            else if (f32(rdram, record + bigrec::word_fa8) > f32(rdram, swim_leave_sound_above))
                abi::call(rdram, ctx, bigrec_play_sound, {record, 0});
        }
        if (has_flag(rdram, object, flags_jump_out)) {
            enter(rdram, ctx, record, object, 5);
            return;
        }
        enter(rdram, ctx, record, object, 10);
    }

    animate_pair(rdram, record, swim_anim_forward, swim_anim_back);
    const float timer = advance_step_timer(rdram, record);
    if (static_cast<double>(f32(rdram, record + bigrec::horizontal_speed)) > f64(rdram, swim_stroke_speed) &&
        timer > f32(rdram, swim_stroke_interval)) {
        store_f32(rdram, record + bigrec::footstep_time,
                  math::call_f32(rdram, ctx, math_rand_b, f32(rdram, swim_stroke_jitter)));
        play_at(rdram, ctx, swim_block + block_sound, object);
    }
}

GAME_FUNCTION(player_routine_states_13_14) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    // Writes 13 when still and 14 when moving.
    pick_of_pair(rdram, record, 13);
    look(rdram, ctx, record, object, look_floating);
    abi::call(rdram, ctx, player_free_motion, {record, object, float_block});
    animate_pair(rdram, record, float_anim_forward, float_anim_back);
    if (!has_flag(rdram, object, flag_floating) &&
        f32(rdram, record + bigrec::state_time) > f32(rdram, float_leave_after))
        enter(rdram, ctx, record, object, 3);
}

GAME_FUNCTION(player_routine_climb) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    // Without the climbing flag the player steps back against its heading and enters state 2.
    if (!has_flag(rdram, object, flag_climbing)) {
        // Off the wall: a step back along the heading, then standing again.
        const float heading = f32(rdram, object + bigrec::heading);
        const float back = f32(rdram, climb_step_back);
        const std::uint32_t pending = record + bigrec::pending_pos;
        store_f32(rdram, pending, f32(rdram, pending) - math::call_sinf(rdram, ctx, heading) * back);
        store_f32(rdram, pending + 8, f32(rdram, pending + 8) - math::call_cosf(rdram, ctx, heading) * back);
        enter(rdram, ctx, record, object, 2);
        return;
    }

    // The pending yaw eases toward turn input times the scale at climb_look_rate.
    ease(rdram, ctx, record + bigrec::pending_yaw,
         f32(rdram, record + bigrec::turn_input) * f32(rdram, climb_turn_scale), climb_look_rate);
    // Negated look input, clamped to the low and high bounds, then eased in times the gain.
    float pitch = -f32(rdram, record + bigrec::look_input) * f32(rdram, climb_pitch_scale);
    if (pitch < f32(rdram, climb_pitch_low)) pitch = f32(rdram, climb_pitch_low);
    if (pitch > f32(rdram, climb_pitch_high)) pitch = f32(rdram, climb_pitch_high);
    ease(rdram, ctx, record + bigrec::view_pitch, f32(rdram, climb_pitch_gain) * pitch, climb_pitch_rate);

    // A jump off the wall replaces the climbing step for this call.
    if (jumped_out(rdram, ctx, record, object))
        climb_jump_off(rdram, ctx, record, object);
    else
        climb_step(rdram, ctx, record, object);
}

// a0 player record: the pending position one step from the start point toward the target
// point, the step shortening as the target comes near.
GAME_FUNCTION(player_move_toward_point) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const math::Vec3 start = math::load_vec3(rdram, record + bigrec::move_start);
    const math::Vec3 target = math::load_vec3(rdram, record + bigrec::state17_position);
    math::Vec3 d{target.x - start.x, target.y - start.y, target.z - start.z};
    const float dist = math::call_sqrtf(rdram, ctx, d.x * d.x + d.y * d.y + d.z * d.z);

    float step = f32(rdram, approach_step);
    // Near the target the step is c28 + c20 × (cos(c18 × (c10 − dist × scale)) + c10), so it
    // follows the distance smoothly.
    if (dist < f32(rdram, approach_near)) {
        const double c10 = f64(rdram, approach_c10);
        const auto angle = static_cast<float>(
            f64(rdram, approach_c18) * (c10 - static_cast<double>(dist * f32(rdram, approach_distance_scale))));
        step = static_cast<float>(f64(rdram, approach_c28) +
                                  f64(rdram, approach_c20) *
                                      (static_cast<double>(math::call_cosf(rdram, ctx, angle)) + c10));
    }
    // At zero distance the direction stays zero and the pending position is the start point.
    if (dist != 0.0f) {
        const float k = f32(rdram, approach_length) / dist;
        d = {d.x * k, d.y * k, d.z * k};
    }
    d = {d.x * step, d.y * step, d.z * step};
    // Written from the start point each call; the start itself is never moved here.
    math::store_vec3(rdram, record + bigrec::pending_pos, {start.x + d.x, start.y + d.y, start.z + d.z});
}

GAME_FUNCTION(player_routine_arc) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    look(rdram, ctx, record, object, look_standing);
    const std::uint32_t target = load_u32(rdram, record + bigrec::facing_scene_record);
    // Without a target object the arc ends and the player stands in state 2.
    if (target == 0) {
        enter(rdram, ctx, record, object, 2);
        return;
    }
    // facing_value serves as the arc's running time.
    const float time = f32(rdram, record + bigrec::facing_value) + frame_factor(rdram);
    store_f32(rdram, record + bigrec::facing_value, time);
    const float heading =
        arc_heading(rdram, ctx, f32(rdram, record + bigrec::heading), f32(rdram, record + bigrec::facing_angle));
    store_f32(rdram, record + bigrec::heading, heading);
    // The companion takes the same heading.
    store_f32(rdram, record + bigrec::companion_heading, heading);

    const auto duration = static_cast<float>(vexo::load_u8(rdram, target + arc_duration)) * arc_duration_unit;
    // Also ends the arc when the duration byte is 0, before any division by it.
    if (!(time < duration)) {
        enter(rdram, ctx, record, object, 2);
        return;
    }
    const float u = time / duration;
    const math::Vec3 from = math::load_vec3(rdram, record + bigrec::facing_position);
    const math::Vec3 to = math::load_vec3(rdram, target + arc_end);
    // u − u² is 0 at both ends and 0.25 at u = 0.5; at u = 0.25 it is 0.1875.
    const float lift = f32(rdram, arc_height_scale) * (u - u * u) * f32(rdram, target + arc_height);
    // Straight interpolation from facing_position to the target's end point, with the lift added
    // to the height.
    math::store_vec3(rdram, record + bigrec::pending_pos,
                     {from.x + u * (to.x - from.x), from.y + u * (to.y - from.y) + lift, from.z + u * (to.z - from.z)});
}

}  // namespace game
