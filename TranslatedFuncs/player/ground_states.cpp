// The per-step routines of the hover, rest, walk, jump and side-hop states: each orders the
// player's sway, look control and motion for the step, then decides on a state change and
// on the requested animation.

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

// mode_is_multiplayer treats any nonzero word here as multiplayer.
constexpr std::uint32_t game_mode = game_state::state_mode;
// Walk and airborne use momentum motion only in multiplayer, and only when this setting is below
// their own limit constant.
constexpr std::uint32_t momentum_threshold = 0x80124EC4;  // f32 of the match settings
constexpr std::uint32_t world_state = 0x801660F4;
constexpr std::uint32_t world_record = 0x8013DC70;
constexpr std::uint32_t overlay_group = 0x801647C0;
constexpr std::uint32_t hover_overlay_item = 0x800FDE08;

// Look parameter blocks.
constexpr std::uint32_t look_standing = 0x8010A530;
constexpr std::uint32_t look_lowered = 0x8010A548;
// Motion parameter blocks.
constexpr std::uint32_t walk_block = 0x8010A47C;
constexpr std::uint32_t side_hop_block = 0x8010A4E8;
constexpr std::uint32_t lowered_walk_block = 0x8010A50C;
constexpr std::uint32_t momentum_block = 0x8010A5E4;

// The constants marked f64 are read with load_f64; all others are read as f32 by the helpers here.
constexpr std::uint32_t hover_turn_scale = 0x800FDE18;  // f64
constexpr std::uint32_t hover_ease = 0x800FDE20;
constexpr std::uint32_t hover_pitch_scale = 0x800FDE28;  // f64
constexpr std::uint32_t hover_forward_acceleration = 0x800FDE30;
constexpr std::uint32_t hover_forward_back_cap = 0x800FDE34;
constexpr std::uint32_t hover_forward_cap = 0x800FDE38;
constexpr std::uint32_t hover_forward_decay = 0x800FDE3C;
constexpr std::uint32_t hover_side_acceleration = 0x800FDE40;
constexpr std::uint32_t hover_side_back_cap = 0x800FDE44;
constexpr std::uint32_t hover_side_cap = 0x800FDE48;
constexpr std::uint32_t hover_side_decay = 0x800FDE4C;
constexpr std::uint32_t hover_rise = 0x800FDE50;
constexpr std::uint32_t hover_climb = 0x800FDE54;
constexpr std::uint32_t hover_settle = 0x800FDE58;
constexpr std::uint32_t hover_forward_angle = 0x800FDE5C;
constexpr std::uint32_t hover_side_angle = 0x800FDE60;
// In hover, vertical speed is pushed toward this value by player_motion::limited while jump or
// climb is held.
constexpr float hover_vertical_limit = 71.68f;

// The rest-state thresholds apply to view_offset and to the heading change caused by look control
// in the same step.
constexpr std::uint32_t rest_lowered_above = 0x800FDE64;
constexpr std::uint32_t rest_turn_left_above = 0x800FDE68;
constexpr std::uint32_t rest_turn_right_below = 0x800FDE6C;

constexpr std::uint32_t walk_lowered_look_above = 0x800FDE70;
constexpr std::uint32_t walk_lowered_motion_above = 0x800FDE74;
constexpr std::uint32_t walk_momentum_below = 0x800FDE78;
// These four doubles pace footsteps: the speed must be strictly above the speed value, and the
// timer at least the interval.
constexpr std::uint32_t quiet_step_speed = 0x800FDE80;     // f64
constexpr std::uint32_t quiet_step_interval = 0x800FDE88;  // f64
constexpr std::uint32_t step_speed = 0x800FDE90;           // f64
constexpr std::uint32_t step_interval = 0x800FDE98;        // f64

constexpr std::uint32_t jump_rise_scale = 0x800FDEA0;
constexpr std::uint32_t jump_hold_time = 0x800FDEA8;  // f64
constexpr std::uint32_t airborne_momentum_below = 0x800FDEB0;
constexpr std::uint32_t landing_below_low = 0x800FDEB4;
constexpr std::uint32_t landing_above_low = 0x800FDEB8;
constexpr std::uint32_t side_hop_hold_time = 0x800FDEC0;  // f64
constexpr std::uint32_t side_hop_rise = 0x800FDEC8;

// Byte offset, in the type record, of the float scaled into the jump-hold rise.
constexpr std::uint32_t type_jump_speed = 0x24;  // f32 of the type record

// Walk, airborne and side-hop air each ease settle_value toward 0 at this rate every step; hover
// sets it to 0 outright.
constexpr float settle_rate = 0.25f;

// Button bits.
constexpr std::uint32_t buttons_start = 0xE000;
constexpr std::uint32_t button_jump = 0x10;
// Any one bit is enough. A held jump bit wins over climb.
constexpr std::uint32_t buttons_climb = 0x2020;

// Object flag bits.
constexpr std::uint32_t flags_lowered = 0xC0000;
// Quiet steps are chosen only when the masked step bits equal 0x4000 exactly. The values 0x5000,
// 0x1000 and 0 use normal steps.
constexpr std::uint32_t flags_step_kind = 0x5000;
constexpr std::uint32_t flags_quiet_steps = 0x4000;
// When set in the previous state word, the airborne step applies no walk motion.
constexpr std::uint32_t prev_flag_no_air_walk = 0x8000;

// Controller record: the raw stick.
constexpr std::uint32_t pad_stick_x = 0xC6;
constexpr std::uint32_t pad_stick_y = 0xC7;

// With this zoom state, forward input alone doesn't count as moving in the rest state.
constexpr std::int32_t zoom_adjusted = 2;
// This kind, together with companion code 5, keeps the player resting despite movement input.
constexpr std::int32_t kind_keeps_rest = 17;
constexpr std::int8_t companion_code_keeps_rest = 5;

// Sounds and animation ids.
constexpr std::uint32_t quiet_step_sound = 14982;
// While either kept animation is current and byte_122 is zero, rest leaves the requested animation
// unchanged.
constexpr std::int32_t anim_kept_a = 4400, anim_kept_b = 4405;
constexpr std::int32_t anim_lowered = 2600, anim_turn_left = 2910, anim_turn_right = 2900, anim_stand = 1;
constexpr std::int32_t anim_lowered_walk = 2610, anim_lowered_walk_back = 2615;
constexpr std::int32_t anim_walk = 2010, anim_walk_back = 2015, anim_strafe_right = 2060, anim_strafe_left = 2050;
constexpr std::int32_t anim_landing = 2040;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

bool mode_is_multiplayer(const std::uint8_t* rdram) { return load_u32(rdram, game_mode) != 0; }

// Every state change in this file goes through player_states::enter.
void enter(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t object, std::uint32_t state) {
    player_states::enter(rdram, ctx, record, object, state);
}

void look(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t object, std::uint32_t block) {
    abi::call(rdram, ctx, player_read_mouse_look, {record, object, block});
}

void walk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t object, std::uint32_t block) {
    abi::call(rdram, ctx, player_walk_motion, {record, object, block});
}

// Momentum motion always uses momentum_block.
void momentum(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t object) {
    abi::call(rdram, ctx, player_momentum_motion, {record, object, momentum_block});
}

// The state tests that may take the player out of a ground state first.
bool left_by_state_tests(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t object) {
    return abi::call(rdram, ctx, player_try_state5, {record, object}) == 1 ||
           abi::call(rdram, ctx, player_try_none, {record, object}) == 1;
}

bool on_ground(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t object) {
    return abi::call(rdram, ctx, obj_kind1_low_bits, {object}) != 0;
}

// The second velocity word, which every routine here treats as vertical speed.
float vertical_speed(const std::uint8_t* rdram, std::uint32_t object) { return f32(rdram, object + bigrec::vel + 4); }

// The requested animation id is stored in sub_mode; rest reads it back to keep the kept
// animations.
void set_animation(std::uint8_t* rdram, std::uint32_t record, std::int32_t id) {
    vexo::store_u32(rdram, record + bigrec::sub_mode, static_cast<std::uint32_t>(id));
}

// A hover speed follows its input up to a cap that differs by direction, else settles.
float hover_speed(std::uint8_t* rdram, MipsContext* ctx, float speed, float input, std::uint32_t acceleration,
                  std::uint32_t back_cap, std::uint32_t cap, std::uint32_t decay) {
    if (input == 0.0f) return player_motion::toward_zero(rdram, ctx, speed, f32(rdram, decay));
    const float bound = input >= 0.0f ? input * f32(rdram, cap) : -input * f32(rdram, back_cap);
    return player_motion::limited(rdram, ctx, speed, f32(rdram, acceleration) * input, bound);
}

// Maps a surface class to a step sound id; 0 means the surface plays no sound.
std::uint32_t footstep_sound(std::int32_t surface) {
    switch (surface) {
        case 2:
            return 14004;
        case 3:
            return 14002;
        case 0:
        case 14:
            return 14006;
        default:
            return 0;
    }
}

void footsteps(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t object) {
    const std::uint32_t timer_at = record + bigrec::footstep_time;
    // The timer grows by the frame factor even without ground contact. After time without contact,
    // the first step with enough speed therefore sounds at once.
    store_f32(rdram, timer_at, f32(rdram, timer_at) + frame_factor(rdram));
    if (load_s32(rdram, record + bigrec::ground_contact) == 0) return;
    const auto speed = static_cast<double>(f32(rdram, record + bigrec::horizontal_speed));
    const auto timer = static_cast<double>(f32(rdram, timer_at));
    const std::uint32_t pos = object + bigrec::pos;
    if ((load_u32(rdram, object + bigrec::move_flags) & flags_step_kind) == flags_quiet_steps) {
        const double interval = load_f64(rdram, quiet_step_interval);
        if (!(speed > load_f64(rdram, quiet_step_speed) && timer >= interval)) return;
        // The interval is subtracted rather than reset, keeping the remainder. For example, timer
        // 1.3 with interval 1.0 leaves 0.3.
        store_f32(rdram, timer_at, static_cast<float>(timer - interval));
        abi::call(rdram, ctx, snd_req_server_a,
                  {quiet_step_sound, load_u32(rdram, pos), load_u32(rdram, pos + 4), load_u32(rdram, pos + 8),
                   math::bits(0.0f), 0xFFFFFFFFu});
        return;
    }
    const double interval = load_f64(rdram, step_interval);
    if (!(speed > load_f64(rdram, step_speed) && timer >= interval)) return;
    store_f32(rdram, timer_at, static_cast<float>(timer - interval));
    // The interval is already consumed when the sound is suppressed by world state 3, multiplayer
    // or a nonzero second_factor, so suppressed steps keep their rhythm.
    if (load_u32(rdram, world_state) == 3 || mode_is_multiplayer(rdram) ||
        load_s32(rdram, record + bigrec::second_factor) != 0)
        return;
    const std::uint32_t sound = footstep_sound(load_s32(rdram, record + bigrec::surface_class));
    if (sound == 0) return;
    abi::call(rdram, ctx, snd_req_server_a_ex, {sound});
    abi::call(rdram, ctx, snd_play_conditional, {pos});
}

}  // namespace

// State 1 (and 0, which it takes to 1 once the start buttons are released): free flight by
// the raw stick and the movement inputs until the start buttons are pressed together.
GAME_FUNCTION(player_routine_hover) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    const std::uint32_t held = load_u32(rdram, record + bigrec::buttons_held);
    // Because hover's exit needs state 1, entering in state 0 means the start buttons must be
    // released and pressed again before leaving.
    if (load_s32(rdram, record + bigrec::player_state) == 0 && (held & buttons_start) == 0)
        store_u32(rdram, record + bigrec::player_state, 1);
    store_f32(rdram, record + bigrec::settle_value, 0.0f);

    // The raw stick turns and tilts; a record without a controller record has none.
    if (const std::uint32_t pad = load_u32(rdram, record + bigrec::pad); pad != 0) {
        const std::uint32_t heading_at = object + bigrec::heading;
        const auto stick_x = static_cast<double>(vexo::load_s8(rdram, pad + pad_stick_x));
        ease(rdram, ctx, heading_at,
             static_cast<float>(static_cast<double>(f32(rdram, heading_at)) +
                                load_f64(rdram, hover_turn_scale) * stick_x),
             f32(rdram, hover_ease));
        const std::uint32_t pitch_at = record + bigrec::view_pitch;
        const auto stick_y = static_cast<double>(-static_cast<std::int32_t>(vexo::load_s8(rdram, pad + pad_stick_y)));
        ease(rdram, ctx, pitch_at,
             static_cast<float>(static_cast<double>(f32(rdram, pitch_at)) +
                                stick_y * load_f64(rdram, hover_pitch_scale)),
             f32(rdram, hover_ease));
    }

    // Both speeds go through hover_speed with their own acceleration, caps and decay, and are
    // stored back before being used for motion.
    const float forward =
        hover_speed(rdram, ctx, f32(rdram, record + bigrec::forward_speed), f32(rdram, record + bigrec::forward_input),
                    hover_forward_acceleration, hover_forward_back_cap, hover_forward_cap, hover_forward_decay);
    store_f32(rdram, record + bigrec::forward_speed, forward);
    const float side =
        hover_speed(rdram, ctx, f32(rdram, record + bigrec::side_speed), f32(rdram, record + bigrec::strafe_input),
                    hover_side_acceleration, hover_side_back_cap, hover_side_cap, hover_side_decay);
    store_f32(rdram, record + bigrec::side_speed, side);

    const std::uint32_t vy_at = object + bigrec::vel + 4;
    // A held jump or climb bit raises vertical speed toward the limit at that button's rate. With
    // neither held, the speed decays by hover_settle.
    if ((held & button_jump) != 0 || (held & buttons_climb) != 0) {
        const float acceleration = (held & button_jump) != 0 ? f32(rdram, hover_rise) : f32(rdram, hover_climb);
        store_f32(rdram, vy_at,
                  player_motion::limited(rdram, ctx, f32(rdram, vy_at), acceleration, hover_vertical_limit));
    } else {
        store_f32(rdram, vy_at, player_motion::toward_zero(rdram, ctx, f32(rdram, vy_at), f32(rdram, hover_settle)));
    }

    // The move is sin/cos of the two offset angles weighted by forward and side speed. It is
    // scaled by the frame factor and added to pending_pos rather than to the object position.
    const float heading = f32(rdram, object + bigrec::heading);
    const float forward_angle = heading + f32(rdram, hover_forward_angle);
    const float side_angle = heading - f32(rdram, hover_side_angle);
    const float ff = frame_factor(rdram);
    const float dx =
        math::call_sinf(rdram, ctx, forward_angle) * forward + math::call_sinf(rdram, ctx, side_angle) * side;
    const float dz =
        math::call_cosf(rdram, ctx, forward_angle) * forward + math::call_cosf(rdram, ctx, side_angle) * side;
    const std::uint32_t pending = record + bigrec::pending_pos;
    math::Vec3 p = math::load_vec3(rdram, pending);
    p.x = p.x + dx * ff;
    p.y = p.y + f32(rdram, vy_at) * ff;
    p.z = p.z + dz * ff;
    math::store_vec3(rdram, pending, p);

    // The floor triangle is replaced only when scene_helper_a returns nonzero; otherwise the
    // previous one is kept.
    if (const std::uint32_t floor = abi::call(rdram, ctx, scene_helper_a, {world_record, object + bigrec::pos, 0, 0});
        floor != 0)
        store_u32(rdram, object + bigrec::floor_tri, floor);

    if (load_s32(rdram, record + bigrec::player_state) == 1 && (held & buttons_start) == buttons_start &&
        (load_u32(rdram, record + bigrec::buttons_new) & buttons_start) != 0) {
        enter(rdram, ctx, record, object, 2);
        abi::call(rdram, ctx, hud_msg_post,
                  {overlay_group, load_u32(rdram, record + bigrec::view), hover_overlay_item});
    }
}

GAME_FUNCTION(player_routine_rest) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    // The sway runs before the look, and the heading is sampled around the look so that turn holds
    // only the look's change for this step.
    abi::call(rdram, ctx, player_view_sway_rest, {record, object});
    const bool lowered = f32(rdram, record + bigrec::view_offset) > f32(rdram, rest_lowered_above);
    const float before = f32(rdram, object + bigrec::heading);
    look(rdram, ctx, record, object, lowered ? look_lowered : look_standing);
    const float turn = f32(rdram, object + bigrec::heading) - before;
    // After the state tests succeed, nothing else in this step runs.
    if (left_by_state_tests(rdram, ctx, record, object)) return;

    // Strafe input always counts as moving. Forward input counts only when zoom_state is not
    // zoom_adjusted.
    const bool moving = f32(rdram, record + bigrec::strafe_input) != 0.0f ||
                        (load_s32(rdram, record + bigrec::zoom_state) != zoom_adjusted &&
                         f32(rdram, record + bigrec::forward_input) != 0.0f);
    const bool kept_resting = load_s32(rdram, record + bigrec::cur_kind) == kind_keeps_rest &&
                              vexo::load_s8(rdram, record + bigrec::companion_state_code) == companion_code_keeps_rest;
    // After entering state 3, the routine still picks an animation in this step.
    if (moving && !kept_resting) enter(rdram, ctx, record, object, 3);

    const std::int32_t current = load_s32(rdram, record + bigrec::sub_mode);
    if ((current == anim_kept_a || current == anim_kept_b) && vexo::load_s8(rdram, record + bigrec::byte_122) == 0)
        return;
    std::int32_t id = anim_stand;
    // Priority is lowered flags, then left turn above its threshold, then right turn below its
    // threshold, then standing.
    if ((load_u32(rdram, object + bigrec::move_flags) & flags_lowered) != 0)
        id = anim_lowered;
    else if (turn > f32(rdram, rest_turn_left_above))
        id = anim_turn_left;
    else if (turn < f32(rdram, rest_turn_right_below))
        id = anim_turn_right;
    set_animation(rdram, record, id);
}

GAME_FUNCTION(player_routine_walk) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    abi::call(rdram, ctx, player_view_sway_walk, {record, object});
    ease(rdram, ctx, record + bigrec::settle_value, 0.0f, settle_rate);
    const float lowering = f32(rdram, record + bigrec::view_offset);
    look(rdram, ctx, record, object, lowering > f32(rdram, walk_lowered_look_above) ? look_lowered : look_standing);
    // Look and motion use separate lowering thresholds. Momentum replaces walking only without
    // ground contact, in multiplayer, and when the match setting is below walk_momentum_below.
    if (lowering > f32(rdram, walk_lowered_motion_above)) {
        walk(rdram, ctx, record, object, lowered_walk_block);
    } else if (load_s32(rdram, record + bigrec::ground_contact) == 0 && mode_is_multiplayer(rdram) &&
               f32(rdram, momentum_threshold) < f32(rdram, walk_momentum_below)) {
        momentum(rdram, ctx, record, object);
    } else {
        walk(rdram, ctx, record, object, walk_block);
    }
    if (left_by_state_tests(rdram, ctx, record, object)) return;

    const float forward = f32(rdram, record + bigrec::forward_speed);
    const float side = f32(rdram, record + bigrec::side_speed);
    // Both speeds must be exactly zero to return to state 2. Footsteps and the animation still run
    // for this step.
    if (forward == 0.0f && side == 0.0f) enter(rdram, ctx, record, object, 2);
    footsteps(rdram, ctx, record, object);

    std::int32_t id;
    // Ties go to walking. For example, forward 1 with side -1 picks anim_walk, while side -2 picks
    // anim_strafe_left.
    if ((load_u32(rdram, object + bigrec::move_flags) & flags_lowered) != 0)
        id = forward < 0.0f ? anim_lowered_walk_back : anim_lowered_walk;
    else if (std::fabs(side) <= std::fabs(forward))
        id = forward < 0.0f ? anim_walk_back : anim_walk;
    else
        id = side < 0.0f ? anim_strafe_left : anim_strafe_right;
    set_animation(rdram, record, id);
}

GAME_FUNCTION(player_routine_airborne) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    ease(rdram, ctx, record + bigrec::settle_value, 0.0f, settle_rate);
    look(rdram, ctx, record, object, look_standing);
    // Momentum takes precedence. Otherwise walk motion runs unless the previous state word carries
    // the no-air-walk flag.
    if (mode_is_multiplayer(rdram) && f32(rdram, momentum_threshold) < f32(rdram, airborne_momentum_below))
        momentum(rdram, ctx, record, object);
    else if ((load_u32(rdram, record + bigrec::previous_state_word) & prev_flag_no_air_walk) == 0)
        walk(rdram, ctx, record, object, walk_block);
    // While rising, landing is not checked.
    if (vertical_speed(rdram, object) > 0.0f) return;

    if (on_ground(rdram, ctx, object)) enter(rdram, ctx, record, object, 2);
    // Vertical speed is read again because entering state 2 may have changed it.
    if (vertical_speed(rdram, object) > 0.0f) return;
    // Float register 12 carries 0.0 into the call, and the float result is read from register 0.
    // The landing animation is requested when that value is in [0, landing_above_low) or in
    // (-landing_below_low, 0).
    vexo::set_fpr_f32(ctx, 12, 0.0f);
    abi::call(rdram, ctx, obj_kind1_word_40_b, {object, 0});
    const float v = vexo::fpr_f32(ctx, 0);
    if ((v >= 0.0f && v < f32(rdram, landing_above_low)) || (v < 0.0f && -v < f32(rdram, landing_below_low)))
        set_animation(rdram, record, anim_landing);
}

GAME_FUNCTION(player_routine_jump_hold) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    // An AI-driven record counts as holding the jump without the button.
    const bool holding = load_u32(rdram, record + bigrec::ai_driven) != 0 ||
                         (load_u32(rdram, record + bigrec::buttons_held) & button_jump) != 0;
    const std::uint32_t type = load_u32(rdram, object + bigrec::type_rec);
    // While holding and state_time is below jump_hold_time, vertical speed is set, not added, each
    // step. Ending the hold enters state 6, and the airborne step runs after either branch.
    if (holding && static_cast<double>(f32(rdram, record + bigrec::state_time)) < load_f64(rdram, jump_hold_time)) {
        // The rise comes from the character's type; without one the speed is left alone.
        if (type != 0)
            store_f32(rdram, object + bigrec::vel + 4,
                      f32(rdram, jump_rise_scale) * f32(rdram, type + type_jump_speed));
    } else {
        enter(rdram, ctx, record, object, 6);
    }
    abi::call(rdram, ctx, player_routine_airborne, {record, object});
}

GAME_FUNCTION(player_routine_side_hop_air) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    ease(rdram, ctx, record + bigrec::settle_value, 0.0f, settle_rate);
    look(rdram, ctx, record, object, look_standing);
    walk(rdram, ctx, record, object, side_hop_block);
    // Landing is checked only once vertical speed is not positive and the object reports ground.
    if (vertical_speed(rdram, object) <= 0.0f && on_ground(rdram, ctx, object)) enter(rdram, ctx, record, object, 2);
}

GAME_FUNCTION(player_routine_side_hop_hold) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    const float side = f32(rdram, record + bigrec::side_speed);
    const float input = f32(rdram, record + bigrec::strafe_input);
    // The hop counts as released when strafe input no longer pushes the same way as the side
    // speed. For example, side -3 with input 0 is released; a side speed of exactly 0 never is.
    const bool released = (side < 0.0f && input >= 0.0f) || (side > 0.0f && input <= 0.0f);
    // A release or the end of the hold time enters state 8. Otherwise vertical speed is set to
    // side_hop_rise, and the side-hop air step runs in both cases.
    if (released ||
        !(static_cast<double>(f32(rdram, record + bigrec::state_time)) < load_f64(rdram, side_hop_hold_time)))
        enter(rdram, ctx, record, object, 8);
    else
        store_f32(rdram, object + bigrec::vel + 4, f32(rdram, side_hop_rise));
    abi::call(rdram, ctx, player_routine_side_hop_air, {record, object});
}

}  // namespace game
