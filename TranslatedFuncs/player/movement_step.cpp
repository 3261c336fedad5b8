// The movement step of the player update: clocks and ground contact, the landing, the state
// tests and the current state's routine, area reactions, the lowering and head room, the
// move against the level and the pick-up scan.

#include "movement_step.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

#include "../scene/level_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "game/functions.hpp"
#include "player_globals.hpp"
#include "vexo/memory.hpp"
#include "vexo/runtime.hpp"

namespace game::player {
namespace {

using abi::call;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u16;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u16;
using vexo::store_u32;
using vexo::store_u8;
namespace region = level::region;
namespace type = type_record;

// Cartridge constants.
constexpr std::uint32_t gravity_line = 0x800FDB88;           // f32, K88
constexpr std::uint32_t phase_rate_b = 0x800FDB90;           // f64, for +0xE08
constexpr std::uint32_t phase_rate_a = 0x800FDB98;           // f64, for +0xE04
constexpr std::uint32_t landing_speed = 0x800FDBA0;          // f32
constexpr std::uint32_t landing_gravity_scale = 0x800FDBA4;  // f32
constexpr std::uint32_t unsigned_bias = 0x800FDBA8;          // f64, 2^32 for a negative word
constexpr std::uint32_t landing_value_scale = 0x800FDBB0;    // f32
constexpr std::uint32_t landing_hit_scale = 0x800FDBB4;      // f32
constexpr std::uint32_t lowering_fall_min = 0x800FDBB8;      // f32
constexpr std::uint32_t lowering_rise_min = 0x800FDBBC;      // f32
constexpr std::uint32_t lowered_low = 0x800FDBC0;            // f32
constexpr std::uint32_t lowered_high = 0x800FDBC4;           // f32
constexpr std::uint32_t second_lowering = 0x800FDBC8;        // f32
constexpr std::uint32_t second_lowering_min = 0x800FDBD0;    // f64
constexpr std::uint32_t bounce_speed_scale = 0x800FDBD8;     // f64
constexpr std::uint32_t pickup_reach_below = 0x800FDBE0;     // f32
// take_pickup stores this word at +0x654 when it destroys a linked record instead of taking the
// pick-up.
constexpr std::uint32_t held_destroyed_value = 0x800FDBE4;   // f32

// Game words.
constexpr std::uint32_t area_view_switch = 0x8015ADD0;
// Set to the object that world_find_type_obj finds when an area turns the view switch on.
constexpr std::uint32_t area_view_object = 0x8015ADB4;
constexpr std::uint32_t area_event_time = 0x8015B078;  // f32
constexpr std::uint32_t world_name = 0x8015A92C;
constexpr std::uint32_t level_name_a = 0x800FDB48;
constexpr std::uint32_t level_name_b = 0x800FDB54;
constexpr std::uint32_t event_word_a = 0x80104F74;
constexpr std::uint32_t event_word_b = 0x80104F7C;
// object_of_kind compares the first byte of this object with the kind it wants.
constexpr std::uint32_t contact_object = 0x80126FF0;  // address of the object the move touched
constexpr std::uint32_t contact_link = 0x8012708C;
constexpr std::uint32_t contact_kind = 0x801270A0;
constexpr std::uint32_t sweep_query = 0x80127160;
constexpr std::uint32_t collision_result = 0x80126FE0;  // address of the current result record
constexpr std::uint32_t result_height = 0xE8;           // f32 of the result record
constexpr std::uint32_t pickup_pointers = 0x8015AD2C;
constexpr std::uint32_t pickup_count = 0x8015AD6C;
// The pointers fill the words from pickup_pointers up to the count word: (0x8015AD6C - 0x8015AD2C)
// / 4 = 16 entries.
constexpr std::uint32_t pickup_capacity = (pickup_count - pickup_pointers) / 4;
constexpr std::uint32_t pickup_spawn_match = 0x8015AAD4;
constexpr std::uint32_t taken_offset = 0x8015AD10;  // f32 x, y, z, then the heading
constexpr std::uint32_t taken_heading = 0x8015AD1C;
constexpr std::uint32_t taken_bits = 0x8015AD24;
constexpr std::uint32_t taken_word = 0x8015AD28;
constexpr std::uint32_t taken_zoom = 0x8015B094;
constexpr std::uint32_t taken_view_flags = 0x8015B098;
constexpr std::uint32_t current_area = 0x8015AAA8;

// Numbers built by the code.
constexpr std::uint32_t approach_rate_quarter = 0x3E800000;  // 0.25f
constexpr std::uint32_t landing_hit_force = 0x41CCCCCC;      // 25.6f
constexpr std::uint32_t landing_hit_flags = 0x4080;
constexpr std::uint32_t landing_hurt_sound = 0x3730;
constexpr std::uint32_t landing_down_sound = 0x372E;
constexpr std::uint32_t landing_voice = 5;
constexpr std::uint32_t pickup_sound = 0x5FE;
// Amount passed to bigrec_hit_apply when a 0x4000 area's floor height is at or above the player.
constexpr std::uint32_t crush_amount = 0x3E700;
constexpr std::uint32_t crush_death = 29;
constexpr std::uint32_t floor_death = 19;
// The hit record that obj_store_record5 builds takes 20 bytes of game stack.
constexpr std::uint32_t hit_record_words = 5;

// Record bits and fields of this step alone.
constexpr std::uint32_t move_flag_no_airborne = 0x2000;
// Either bit makes the lowering count as held, which forces the lowered target and clears the view
// lowering flag.
constexpr std::uint32_t move_flags_lowering_held = 0xC0000;
constexpr std::uint32_t move_flag_floor_area = 0x80000;
constexpr std::uint32_t move_flag_toggle = 0x40000;
// Set only while the level move call runs.
constexpr std::uint32_t obj_flag_moving = 0x10000;
constexpr std::uint32_t state_flag_release = 0x8000;
constexpr std::uint32_t lowering_button = 0x400;
constexpr std::uint32_t view_flag_lowering = 0x8;
constexpr std::uint32_t view_flag_event_a = 0x20;
constexpr std::uint32_t view_flag_event_b = 0x40;
constexpr std::uint32_t state_flag_lowered = 0x80;
// Set on a floor triangle once the player has stood on it, so its region-enter event fires only
// the first time.
constexpr std::uint16_t triangle_entered = 0x400;
constexpr std::uint32_t triangle_flags = 2;  // u16 of a floor triangle
constexpr std::uint32_t pickup_not_collectable = 0x800000;
constexpr std::uint32_t player_654 = 0x654;  // f32
constexpr std::uint32_t player_66c = 0x66C;  // word copied for the taken pick-up

// States the step names.
constexpr std::int32_t state_normal = 2;
constexpr std::int32_t state_crouch_walk = 3;
constexpr std::int32_t state_lowering_keeps = 4;
constexpr std::int32_t state_jump = 5;
constexpr std::int32_t state_airborne = 6;
constexpr std::int32_t state_second_lowering_a = 11;
constexpr std::int32_t state_second_lowering_b = 12;
constexpr std::int32_t state_climb = 15;

// Raw bits of a float, for passing it in an integer argument slot.
std::uint32_t bits_of(float value) { return std::bit_cast<std::uint32_t>(value); }
float f0(MipsContext* ctx) { return vexo::fpr_f32(ctx, 0); }
// Several game calls answer in f0; this keeps the raw bits so they can be passed on as integer
// arguments.
std::uint32_t f0_bits(MipsContext* ctx) { return bits_of(vexo::fpr_f32(ctx, 0)); }

// Calls a one-float game function with its argument in f12 and answers f0, so sinf, cosf and sqrtf
// here are the game's own routines.
float call_f(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, float argument) {
    vexo::set_fpr_f32(ctx, 12, argument);
    call(rdram, ctx, function, {});
    return f0(ctx);
}

// math_approach_ptr on a float kept on the game stack; answers the value reached.
float approach(std::uint8_t* rdram, MipsContext* ctx, float value, float target) {
    // The value needs an address the game routine can write through, so it lives in an 8-byte game
    // stack frame.
    const abi::StackFrame frame(ctx, 8);
    store_f32(rdram, frame.at(0), value);
    // The fixed rate 0.25 is passed as raw bits.
    call(rdram, ctx, math_approach_ptr, {frame.at(0), bits_of(target), approach_rate_quarter});
    return load_f32(rdram, frame.at(0));
}

// Per-step inputs shared by every helper: the player record r, the link bits ORed into the
// objlink_spawn_b flags, and the frame time and mode read once at the start.
struct Step {
    std::uint8_t* rdram;
    MipsContext* ctx;
    std::uint32_t r;
    std::uint32_t link_bits;
    float frame_time;
    std::int32_t mode;

    std::int32_t state() const { return load_s32(rdram, r + bigrec::player_state); }
    std::uint32_t type() const { return load_u32(rdram, r + bigrec::type_rec); }
    float f(std::uint32_t offset) const { return load_f32(rdram, r + offset); }
    void set(std::uint32_t offset, float value) const { store_f32(rdram, r + offset, value); }
    std::uint32_t w(std::uint32_t offset) const { return load_u32(rdram, r + offset); }
    void set_w(std::uint32_t offset, std::uint32_t value) const { store_u32(rdram, r + offset, value); }
    float gravity_setting() const { return load_f32(rdram, match_gravity); }
    // Momentum carries between ground and air only outside single mode, and only when the match
    // gravity is below the gravity_line constant.
    bool momentum_rules() const { return mode != mode_single && gravity_setting() < load_f32(rdram, gravity_line); }
};

// A 0x20 area turns the view switch on once, recording the view object and resetting the view
// records; a 0x40 area turns it off. With the switch already on, 0x20 has no effect.
void area_view_switch_step(const Step& s, std::uint32_t area) {
    if (area == 0) return;
    const std::uint16_t bits = load_u16(s.rdram, area + region::view_bits);
    if ((bits & 0x20) != 0 && load_s32(s.rdram, area_view_switch) != 1) {
        store_u32(s.rdram, area_view_switch, 1);
        store_u32(
            s.rdram, area_view_object,
            call(s.rdram, s.ctx, world_find_type_obj, {world_record, load_u16(s.rdram, area + region::view_type_id)}));
        call(s.rdram, s.ctx, view_reset_records, {});
    } else if ((bits & 0x40) != 0 && load_s32(s.rdram, area_view_switch) == 1) {
        store_u32(s.rdram, area_view_switch, 0);
    }
}

void landing(const Step& s) {
    const float fall = s.f(bigrec::vertical_speed);
    // Only falls faster than landing_speed reach the sound and the damage; downward speeds are
    // negative here.
    if (!(fall < load_f32(s.rdram, landing_speed))) return;
    call(s.rdram, s.ctx, obj_surface_sound, {s.r});
    // The fall limits scale by the gravity_line value, plus the match gravity times
    // landing_gravity_scale when the gravity is above that line.
    float scale = load_f32(s.rdram, gravity_line);
    if (s.gravity_setting() > load_f32(s.rdram, gravity_line))
        scale += s.gravity_setting() * load_f32(s.rdram, landing_gravity_scale);
    const std::uint32_t t = s.type();
    const float safe = load_f32(s.rdram, t + type::kind11_safe_fall) * scale;
    const float fatal = load_f32(s.rdram, t + type::kind11_fatal_fall) * scale;
    // share is the type's hit points times how far the fall passed the safe limit toward the fatal
    // one: with safe 10, fatal 30, a fall of -20 and 100 hit points it is (20 - 10) / 20 * 100 =
    // 50.
    if (fall < -safe) {
        const std::int32_t base = load_s32(s.rdram, t + type::hit_points);
        // Hit points are read signed; a negative word is turned back into its unsigned value by
        // adding 2^32.
        double full = static_cast<double>(base);
        if (base < 0) full += vexo::load_f64(s.rdram, unsigned_bias);
        const float share = (-fall - safe) / (fatal - safe) * static_cast<float>(full);
        // Sounds play only when the world play state is 0; the hit is applied in every play state.
        if (load_s32(s.rdram, world_play_state) == 0) {
            call(s.rdram, s.ctx, snd_req_stop_id, {call(s.rdram, s.ctx, bigrec_sound_id, {s.r, landing_voice})});
            const std::int32_t lost = abi::truncate_to_s32(share * load_f32(s.rdram, landing_value_scale));
            // The hurt sound plays when the scaled loss is at most the player's value, the other
            // sound when the loss exceeds it.
            call(s.rdram, s.ctx, snd_req_server_a_ex,
                 {lost <= load_s32(s.rdram, s.r + bigrec::value) ? landing_hurt_sound : landing_down_sound});
        }
        // Five words of game stack hold the hit record between obj_store_record5 and
        // bigrec_hit_intake.
        const abi::StackFrame hit(s.ctx, 4 * hit_record_words);
        const auto amount =
            static_cast<std::uint32_t>(abi::truncate_to_s32(share * load_f32(s.rdram, landing_hit_scale)));
        call(s.rdram, s.ctx, obj_store_record5, {hit.at(0), 0, amount, landing_hit_force, landing_hit_flags, 0});
        call(s.rdram, s.ctx, bigrec_hit_intake, {s.r, s.r + bigrec::obj_state, hit.at(0)});
    }
    // Only characters of type 1 also get the obj_list_falloff_max call at their position.
    if (load_u8(s.rdram, s.r + bigrec::char_type) == 1)
        call(s.rdram, s.ctx, obj_list_falloff_max, {world_record, 2, s.r + bigrec::pos});
}

// Handles changes of ground contact: leaving the ground turns body speeds into world velocity, and
// touching down applies the landing and turns world velocity back into body speeds.
void ground_contact(const Step& s) {
    const std::uint32_t ground = call(s.rdram, s.ctx, obj_kind1_low_bits, {s.r});
    const std::uint32_t before = s.w(bigrec::ground_contact);
    const float yaw = s.f(bigrec::heading);
    const auto sin_cos = [&](float& sn, float& cs) {
        sn = call_f(s.rdram, s.ctx, sinf, yaw);
        cs = call_f(s.rdram, s.ctx, cosf, yaw);
    };
    // Leaving the ground with heading h gives world x = -sin h * forward - cos h * side and world
    // z = -cos h * forward + sin h * side. At heading 0 that is x = -side and z = -forward, with
    // the vertical part zeroed.
    if (ground == 0) {
        if (before != 0 && s.momentum_rules()) {
            float sn, cs;
            sin_cos(sn, cs);
            const float fwd = s.f(bigrec::forward_speed), side = s.f(bigrec::side_speed);
            s.set(bigrec::world_velocity, -sn * fwd - cs * side);
            s.set(bigrec::world_velocity + 8, -cs * fwd + sn * side);
            s.set(bigrec::world_velocity + 4, 0.0f);
        }
        s.set_w(bigrec::ground_contact, 0);
        return;
    }
    // Touching down runs landing before the speeds change, so landing still sees the falling
    // speed.
    if (before == 0) {
        landing(s);
        if (s.momentum_rules()) {
            float sn, cs;
            sin_cos(sn, cs);
            const float vx = s.f(bigrec::world_velocity), vz = s.f(bigrec::world_velocity + 8);
            // The squared horizontal world speed must exceed the gravity_line value to carry over;
            // otherwise the body speeds stop. At heading 0 the formulas give forward = -z and side
            // = -x, the inverse of the take-off case.
            if (vx * vx + vz * vz > load_f32(s.rdram, gravity_line)) {
                s.set(bigrec::forward_speed, -sn * vx - cs * vz);
                s.set(bigrec::side_speed, sn * vz - cs * vx);
            } else {
                s.set(bigrec::forward_speed, 0.0f);
                s.set(bigrec::side_speed, 0.0f);
            }
        }
    }
    // Stored in every grounded case, so the next step compares against this contact value.
    s.set_w(bigrec::ground_contact, ground);
}

// Runs the current state's step routine from the state table, passing the record as both a0 and
// a1.
void state_routine(const Step& s) {
    const std::int32_t state = s.state();
    // While float_helper_1257 answers nonzero, only down states keep running their routine.
    if (call(s.rdram, s.ctx, float_helper_1257, {}) != 0 && !is_down_state(state)) return;
    const std::uint32_t routine =
        load_u32(s.rdram, state_table + state_entry_size * static_cast<std::uint32_t>(state) + state_step_routine);
    // A state entry with no routine leaves the state idle this step.
    if (routine != 0) abi::call_at(s.rdram, s.ctx, routine, {s.r, s.r});
}

void area_contact(const Step& s, std::uint32_t area) {
    // The prior position is copied before any area drift, even when there is no area.
    for (std::uint32_t i = 0; i < 3; ++i) s.set_w(bigrec::prior_pos + 4 * i, s.w(bigrec::pos + 4 * i));
    if (area == 0) return;
    // Area drift writes into pending_pos, which the level move uses later.
    call(s.rdram, s.ctx, obj_area_drift, {s.r, area, s.r + bigrec::pending_pos, 1});
    const std::uint32_t state_bits = load_u32(s.rdram, area + region::state);
    if ((state_bits & 0x4000) != 0) {
        // For a 0x4000 area, the floor triangle's height at the player's x and z comes back in f0;
        // a position at or below it applies the crush hit with crush_death.
        call(s.rdram, s.ctx, coll_tri_point_query, {s.w(bigrec::floor_tri), s.w(bigrec::pos), s.w(bigrec::pos + 8)});
        if (s.f(bigrec::pos + 4) <= f0(s.ctx))
            call(s.rdram, s.ctx, bigrec_hit_apply, {s.r, s.r, crush_amount, 0, crush_death, 0, 0});
    }
    if ((state_bits & 0x80000) != 0) {
        // The floor area timer counts down by frame time. At zero or below, a player with a
        // positive value takes damage equal to the high half of the surface flags shifted up by 8
        // (0x00030000 gives 0x300), and the timer restarts from the area's damage period word.
        const float left = s.f(bigrec::floor_area_time) - s.frame_time;
        s.set(bigrec::floor_area_time, left);
        if (left <= 0.0f) {
            if (load_s32(s.rdram, s.r + bigrec::value) > 0)
                call(s.rdram, s.ctx, bigrec_hit_apply,
                     {s.r, s.r, (load_u32(s.rdram, area + region::surface_flags) >> 16) << 8, 0, floor_death, 0, 0});
            s.set_w(bigrec::floor_area_time, load_u32(s.rdram, area + region::damage_period));
        }
    }
}

// The lowering (crouch) offset and the second offset of states 11 and 12; answers the
// address of the state's flags word.
std::uint32_t push_and_lowering(const Step& s) {
    // A pending push is added into pending_pos once and then cleared, so each push acts for one
    // step only.
    for (std::uint32_t i = 0; i < 3; ++i) {
        s.set(bigrec::pending_pos + 4 * i, s.f(bigrec::pending_pos + 4 * i) + s.f(bigrec::position_push + 4 * i));
        s.set_w(bigrec::position_push + 4 * i, 0);
    }
    const std::int32_t state = s.state();
    // The state table entry may point to a flags word; 0 means the state has none.
    const std::uint32_t flags_word =
        load_u32(s.rdram, state_table + state_entry_size * static_cast<std::uint32_t>(state) + state_flags_address);

    bool held = false;
    // Without a held lowering bit, a new lowering press in states 2 or 3 in single mode toggles
    // second_factor, and states other than 2, 3 and 4 drop it.
    if ((s.w(bigrec::move_flags) & move_flags_lowering_held) == 0) {
        if ((state == state_normal || state == state_crouch_walk) &&
            (s.w(bigrec::buttons_new) & lowering_button) != 0 && s.mode == mode_single) {
            // The press writes the view flags word as the lowering bit alone.
            s.set_w(bigrec::view_flags, view_flag_lowering);
            s.set_w(bigrec::second_factor, s.w(bigrec::second_factor) ^ 1);
        }
        if (state != state_normal && state != state_crouch_walk && state != state_lowering_keeps)
            s.set_w(bigrec::second_factor, 0);
    } else {
        held = true;
        s.set_w(bigrec::view_flags, s.w(bigrec::view_flags) & ~view_flag_lowering);
    }

    const std::uint32_t t = s.type();
    const float depth = load_f32(s.rdram, t + type::kind11_lowering_depth);
    // The offset aims at the type's lowering depth while toggled or held, and at 0 otherwise.
    const float target = (s.w(bigrec::second_factor) != 0 || held) ? depth : 0.0f;
    const float offset = s.f(bigrec::view_offset);
    // d is this step's quarter-rate move. Moves smaller than the rise or fall minimum are dropped,
    // so the offset settles instead of creeping.
    float d = approach(s.rdram, s.ctx, offset, target) - offset;
    if ((d >= 0.0f && d < load_f32(s.rdram, lowering_rise_min)) ||
        (d < 0.0f && -d < load_f32(s.rdram, lowering_fall_min)))
        d = 0.0f;
    // Once the offset stops moving and aims at 0, the lowering view bit clears.
    if (d == 0.0f && target == 0.0f) s.set_w(bigrec::view_flags, s.w(bigrec::view_flags) & ~view_flag_lowering);
    s.set(bigrec::view_offset, offset + d);

    if (flags_word != 0) {
        // The lowered bit of the state's flags is set while depth minus the offset lies within
        // [lowered_low, lowered_high], and cleared outside that range.
        const float room = depth - s.f(bigrec::view_offset);
        const std::uint32_t flags = load_u32(s.rdram, flags_word);
        const bool lowered = !(room < load_f32(s.rdram, lowered_low) || room > load_f32(s.rdram, lowered_high));
        store_u32(s.rdram, flags_word, lowered ? flags | state_flag_lowered : flags & ~state_flag_lowered);
    }

    // States 11 and 12 ease a second offset toward second_lowering, and other states ease it back
    // to 0; moves below second_lowering_min are dropped.
    const float second_target = (state == state_second_lowering_a || state == state_second_lowering_b)
                                    ? load_f32(s.rdram, second_lowering)
                                    : 0.0f;
    const float second = s.f(bigrec::second_view_offset);
    float d2 = approach(s.rdram, s.ctx, second, second_target) - second;
    if (std::fabs(static_cast<double>(d2)) < vexo::load_f64(s.rdram, second_lowering_min)) d2 = 0.0f;
    s.set(bigrec::second_view_offset, second + d2);
    // The flags word address is passed on to the level move and to the bump call.
    return flags_word;
}

// Grows linked_size toward the type's base minus the smoothed value and the offsets. The growth is
// cut short by an upward sweep from the feet when it hits something.
void head_room(const Step& s, std::uint32_t area) {
    const std::uint32_t t = s.type();
    float h = load_f32(s.rdram, t + type::kind11_factor_base) - s.f(bigrec::smoothed_value);
    // The lowering offset counts only while the lowering view bit is clear.
    if ((s.w(bigrec::view_flags) & view_flag_lowering) == 0) h -= s.f(bigrec::view_offset);
    h -= s.f(bigrec::second_view_offset);
    h -= s.f(bigrec::linked_size);
    // Only growth is swept; a negative h is added directly and shrinks linked_size.
    if (h > 0.0f) {
        // Four float answers, each read from f0 right after its call, are passed to the sweep as
        // raw bits.
        call(s.rdram, s.ctx, obj_kind_value_b, {s.r});
        const std::uint32_t a = f0_bits(s.ctx);
        call(s.rdram, s.ctx, util_float_1362, {s.r});
        const std::uint32_t b = f0_bits(s.ctx);
        call(s.rdram, s.ctx, util_1361, {s.r});
        const std::uint32_t c = f0_bits(s.ctx);
        call(s.rdram, s.ctx, obj_kind_value, {s.r});
        const std::uint32_t d = f0_bits(s.ctx);
        const std::uint32_t x = s.w(bigrec::pos), z = s.w(bigrec::pos + 8);
        const float y = s.f(bigrec::pos + 4);
        const std::uint32_t hit =
            call(s.rdram, s.ctx, s0_float_1240, {s.r, x, bits_of(y), z, x, bits_of(y + h), z, sweep_query, a, b, c, d});
        const std::uint32_t result = load_u32(s.rdram, collision_result);
        // On a hit, the growth is limited to the height reached and raise_blocked drops by the
        // part lost: with h = 4 and a result 1 above the feet, raise_blocked falls by 3 and
        // linked_size grows by 1.
        if (hit != 0 && result != 0) {
            const float reached = load_f32(s.rdram, result + result_height) - s.f(bigrec::pos + 4);
            s.set(bigrec::raise_blocked, s.f(bigrec::raise_blocked) - (h - reached));
            h = reached;
        }
    }
    s.set(bigrec::linked_size, s.f(bigrec::linked_size) + h);
    call(s.rdram, s.ctx, bigrec_flag_actions, {s.r, s.r, area});
}

// Called once when the move ends in a different area, with the new area's floor triangle.
void entered_area(const Step& s, std::uint32_t area, std::uint32_t triangle) {
    const std::uint32_t state_bits = load_u32(s.rdram, area + region::state);
    // Entering a damaging floor area restarts its timer from the damage period; a 0x100 area flips
    // the toggle move flag on each entry.
    if ((state_bits & 0x80000) != 0) s.set_w(bigrec::floor_area_time, load_u32(s.rdram, area + region::damage_period));
    if ((state_bits & 0x100) != 0) s.set_w(bigrec::move_flags, s.w(bigrec::move_flags) ^ move_flag_toggle);
    // The event and id reactions below need a floor triangle.
    if (triangle == 0) return;
    const float event_time = load_f32(s.rdram, area_event_time);
    // A region-enter event fires only on a triangle not yet marked entered, only while the area
    // event time is 0 or below, and only in the level named by level_name_a without view flag 0x20
    // or by level_name_b without 0x40.
    if ((state_bits & 0x200) != 0 && event_time <= 0.0f &&
        (load_u16(s.rdram, triangle + triangle_flags) & triangle_entered) == 0) {
        const std::uint32_t view_flags = s.w(bigrec::view_flags);
        const bool first =
            call(s.rdram, s.ctx, strcmp, {level_name_a, world_name}) == 0 && (view_flags & view_flag_event_a) == 0;
        if (first ||
            (call(s.rdram, s.ctx, strcmp, {level_name_b, world_name}) == 0 && (view_flags & view_flag_event_b) == 0))
            call(s.rdram, s.ctx, scene_region_enter, {world_record, area});
    }
    // Entering an area with bit 0x10000000 ends a running area event.
    if ((state_bits & 0x10000000) != 0 && event_time > 0.0f)
        call(s.rdram, s.ctx, scene_region_leave, {world_record, area});
    // event_word_b is cleared before event_word_a takes the area's event id.
    if ((state_bits & 0x20000) != 0) {
        store_u32(s.rdram, event_word_b, 0);
        store_u32(s.rdram, event_word_a, load_u16(s.rdram, area + region::event_id));
    }
    const std::uint16_t entry = load_u16(s.rdram, area + region::area_flags);
    if ((entry & 0x2) != 0)
        call(s.rdram, s.ctx, bigrec_pending_add, {s.r, load_u16(s.rdram, area + region::pending_id)});
    if ((entry & 0x20) != 0)
        call(s.rdram, s.ctx, bigrec_queue_notice, {s.r, load_u16(s.rdram, area + region::notice_id)});
}

struct Moved {
    std::uint32_t area_before;
    std::uint32_t area_after;
    std::uint32_t passes;
};

// Moves the player to pending_pos against the level, keeps the start position in start, and
// reports the areas before and after along with the move's answer.
Moved move(const Step& s, std::uint32_t flags_word, const abi::StackFrame& start) {
    const std::uint32_t triangle_before = s.w(bigrec::floor_tri);
    for (std::uint32_t i = 0; i < 3; ++i) store_u32(s.rdram, start.at(4 * i), s.w(bigrec::pos + 4 * i));
    Moved m{};
    m.area_before = call(s.rdram, s.ctx, obj_rec136, {s.r});
    // With lives at 0 the move is skipped, and passes stays 0 from the zero-initialised result.
    if (load_u16(s.rdram, s.r + bigrec::lives) != 0) {
        // The moving flag is set only for the duration of the level move call.
        s.set_w(bigrec::obj_flags, s.w(bigrec::obj_flags) | obj_flag_moving);
        m.passes = call(
            s.rdram, s.ctx, s0_float_1237,
            {s.r, s.w(bigrec::pending_pos), s.w(bigrec::pending_pos + 4), s.w(bigrec::pending_pos + 8), flags_word});
        s.set_w(bigrec::surface_class, s.w(bigrec::surface_word));
        s.set_w(bigrec::obj_flags, s.w(bigrec::obj_flags) & ~obj_flag_moving);
    }
    const std::uint32_t triangle_after = s.w(bigrec::floor_tri);
    m.area_after = call(s.rdram, s.ctx, obj_rec136, {s.r});
    // An area change unlinks from the old triangle with bit 2 and links to the new one with bit 1,
    // both ORed onto link_bits.
    if (m.area_before != m.area_after) {
        call(s.rdram, s.ctx, objlink_spawn_b, {triangle_before, s.link_bits | 2, s.r});
        call(s.rdram, s.ctx, objlink_spawn_b, {triangle_after, s.link_bits | 1, s.r});
        const bool floor_area = m.area_after != 0 && (load_u32(s.rdram, m.area_after + region::state) & 0x80) != 0;
        s.set_w(bigrec::move_flags, floor_area ? s.w(bigrec::move_flags) | move_flag_floor_area
                                               : s.w(bigrec::move_flags) & ~move_flag_floor_area);
        // entered_area runs before the triangle is marked below, so it sees an unvisited
        // triangle's entered bit still clear.
        if (m.area_after != 0) entered_area(s, m.area_after, triangle_after);
    }
    // The entered bit is set whenever the floor triangle changes, with or without an area change.
    if (triangle_after != 0 && triangle_after != triangle_before)
        store_u16(s.rdram, triangle_after + triangle_flags,
                  static_cast<std::uint16_t>(load_u16(s.rdram, triangle_after + triangle_flags) | triangle_entered));
    return m;
}

// Answers the object the last move touched if its first byte equals kind, and 0 otherwise.
std::uint32_t object_of_kind(const Step& s, std::uint8_t kind) {
    const std::uint32_t obj = load_u32(s.rdram, contact_object);
    return obj != 0 && load_u8(s.rdram, obj) == kind ? obj : 0;
}

void after_move(const Step& s, const Moved& m, std::uint32_t flags_word, const abi::StackFrame& start) {
    // The state step reads the world record from its stack word; a0 carries it as well.
    call(s.rdram, s.ctx, obj_update_state, {world_record, s.r, start.at(0), s.r + bigrec::pos, world_record});
    std::uint32_t handled = 0;
    // The contact reactions run only when the move answered nonzero.
    if (m.passes != 0) {
        if (const std::uint32_t obj = object_of_kind(s, 1); obj != 0)
            call(s.rdram, s.ctx, objlink_spawn, {obj, 2, s.r});
        if (const std::uint32_t link = load_u32(s.rdram, contact_link); link != 0)
            call(s.rdram, s.ctx, objlink_spawn_b, {link, s.link_bits | 4, s.r});
        call(s.rdram, s.ctx, player_bump_object, {s.r, s.r, flags_word});
        handled = call(s.rdram, s.ctx, bigrec_handler_zero, {s.r, s.r});
        const std::int32_t state = s.state();
        // A kind 2 contact while jumping or airborne removes upward speed, scales the body speeds
        // by bounce_speed_scale and forces the airborne state.
        if (load_s32(s.rdram, contact_kind) == 2 && (state == state_jump || state == state_airborne)) {
            if (s.f(bigrec::vel + 4) > 0.0f) s.set(bigrec::vel + 4, 0.0f);
            const double scale = vexo::load_f64(s.rdram, bounce_speed_scale);
            s.set(bigrec::forward_speed, static_cast<float>(static_cast<double>(s.f(bigrec::forward_speed)) * scale));
            s.set(bigrec::side_speed, static_cast<float>(static_cast<double>(s.f(bigrec::side_speed)) * scale));
            s.set_w(bigrec::player_state, state_airborne);
        }
    }
    // A touched kind 3 object reaches pickup_touch even when passes was 0.
    if (const std::uint32_t obj = object_of_kind(s, 3); obj != 0) call(s.rdram, s.ctx, pickup_touch, {s.r, obj});

    if (m.area_before != 0 && m.area_after != 0) {
        // A held object is released when crossing from an area without view bit 0x8 into one with
        // it, provided the release state flag is set and bigrec_handler_zero answered 0.
        if ((s.w(bigrec::state_flags) & state_flag_release) != 0 && handled == 0 &&
            (load_u16(s.rdram, m.area_before + region::view_bits) & 0x8) == 0 &&
            (load_u16(s.rdram, m.area_after + region::view_bits) & 0x8) != 0)
            call(s.rdram, s.ctx, player_release_held_object, {s.r, s.r});
        const std::uint32_t area_code = load_u16(s.rdram, m.area_after + region::area_id);
        // An area with bit 0x4000000 stores its id as the player's area code when the two differ.
        if ((load_u32(s.rdram, m.area_after + region::state) & 0x4000000) != 0 && area_code != s.w(bigrec::area_code))
            s.set_w(bigrec::area_code, area_code);
    }
}

// The pick-up objects the world lists; the list holds at most pickup_capacity pointers,
// whatever its count word says.
std::uint32_t listed_pickups(const Step& s) {
    const std::int32_t count = load_s32(s.rdram, pickup_count);
    if (count <= 0) return 0;
    // A count of 20 reads as 16, and a count of -1 reads as 0.
    return static_cast<std::uint32_t>(count) < pickup_capacity ? static_cast<std::uint32_t>(count) : pickup_capacity;
}

// Records the player's heading and the player's offset from obj for the pick-up.
void place_relative(const Step& s, std::uint32_t obj) {
    store_u32(s.rdram, taken_heading, s.w(bigrec::heading));
    for (std::uint32_t i = 0; i < 3; ++i)
        store_f32(s.rdram, taken_offset + 4 * i,
                  s.f(bigrec::pos + 4 * i) - load_f32(s.rdram, obj + object::position + 4 * i));
}

// Play state 3: each listed pick-up with pick-up bit 1 and the matching spawn id overwrites the
// taken offset, so the last match stands.
void scan_spawn_matches(const Step& s) {
    const std::uint32_t count = listed_pickups(s);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t obj = load_u32(s.rdram, pickup_pointers + 4 * i);
        if (obj == 0) continue;
        const std::uint32_t t = load_u32(s.rdram, obj + object::type_record);
        if (t != 0 && (load_u32(s.rdram, t + type::pickup_bits) & 1) != 0 &&
            load_u32(s.rdram, t + type::pickup_spawn_id) == load_u32(s.rdram, pickup_spawn_match))
            place_relative(s, obj);
    }
}

bool eligible(const Step& s, std::uint32_t t) {
    // Outside single mode every pick-up is eligible. In single mode the character type picks the
    // type flag to test: type 3 takes all and other types take none.
    if (s.mode != mode_single) return true;
    const std::uint32_t flags = load_u32(s.rdram, t + type::flags);
    switch (load_u8(s.rdram, s.r + bigrec::char_type)) {
        case 1:
            return (flags & type::pickup_for_type_1) != 0;
        case 2:
            return (flags & type::pickup_for_type_2) != 0;
        case 3:
            return true;
        default:
            return false;
    }
}

bool touches(const Step& s, std::uint32_t obj, std::uint32_t t) {
    const float dx = s.f(bigrec::pos) - load_f32(s.rdram, obj + object::position);
    const float dy = s.f(bigrec::pos + 4) - load_f32(s.rdram, obj + object::position + 4);
    const float dz = s.f(bigrec::pos + 8) - load_f32(s.rdram, obj + object::position + 8);
    // The horizontal distance is truncated to an integer before the radius test, so 2.9 compares
    // as 2.
    const float distance = call_f(s.rdram, s.ctx, sqrtf, dx * dx + dz * dz);
    // The height difference dy must lie in [pickup_reach_below, pickup_height).
    return static_cast<float>(abi::truncate_to_s32(distance)) < load_f32(s.rdram, t + type::pickup_radius) &&
           dy < load_f32(s.rdram, t + type::pickup_height) && dy >= load_f32(s.rdram, pickup_reach_below);
}

void take_pickup(const Step& s, std::uint32_t obj, std::uint32_t t) {
    // When obj_flag_15ac answers nonzero and a saved link value exists, the linked saved record is
    // destroyed instead and the pick-up is left where it is.
    if (call(s.rdram, s.ctx, obj_flag_15ac, {s.r}) != 0 && s.w(bigrec::link_saved_value) != 0) {
        call(s.rdram, s.ctx, obj_destroy, {s.w(bigrec::link_saved_record)});
        s.set_w(player_654, load_u32(s.rdram, held_destroyed_value));
        return;
    }
    // A pick-up without bit 1 zeroes the taken offset and leaves the stored heading as it was;
    // other pick-ups record the relative placement.
    if ((load_u32(s.rdram, t + type::pickup_bits) & 1) == 0) {
        for (std::uint32_t i = 0; i < 3; ++i) store_f32(s.rdram, taken_offset + 4 * i, 0.0f);
    } else {
        place_relative(s, obj);
    }
    const std::uint32_t zoomed = s.w(bigrec::zoom_state) != 0 ? 4 : 0;
    // taken_bits holds 1 for link_flag, 2 for second_factor and 4 when zoomed, so a link flag with
    // zoom gives 5. The zoom value is kept only together with bit 4.
    store_u32(s.rdram, taken_bits,
              (s.w(bigrec::link_flag) != 0 ? 1u : 0u) | (s.w(bigrec::second_factor) != 0 ? 2u : 0u) | zoomed);
    if (zoomed != 0) store_u32(s.rdram, taken_zoom, s.w(bigrec::zoom));
    store_u32(s.rdram, taken_word, s.w(player_66c));
    // The pick-up sound plays at the player only outside single mode.
    if (s.mode != mode_single)
        call(s.rdram, s.ctx, snd_req_server_a,
             {pickup_sound, s.w(bigrec::pos), s.w(bigrec::pos + 4), s.w(bigrec::pos + 8), 0, 0xFFFFFFFFu});
    s.set_w(bigrec::view_flags, load_u32(s.rdram, taken_view_flags));
    call(s.rdram, s.ctx, player_note_area_objects, {s.r, load_u32(s.rdram, current_area)});
    // The state reset with the type's spawn id and 3 ends the pick-up.
    call(s.rdram, s.ctx, bigrec_state_reset, {s.r, load_u32(s.rdram, t + type::pickup_spawn_id), 3, 0, 0});
}

void scan_pickups(const Step& s) {
    const std::uint32_t count = listed_pickups(s);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t obj = load_u32(s.rdram, pickup_pointers + 4 * i);
        if (obj == 0) continue;
        const std::uint32_t t = load_u32(s.rdram, obj + object::type_record);
        // The type record, eligibility and the not-collectable brain bit are tested before the
        // distance, which needs a sqrtf call.
        if (t == 0 || !eligible(s, t) || (load_u32(s.rdram, obj + object::brain_flags) & pickup_not_collectable) != 0)
            continue;
        if (!touches(s, obj, t)) continue;
        take_pickup(s, obj, t);
        return;  // the first touched pick-up ends the step
    }
}

}  // namespace

// Runs one movement step of record; link_bits are ORed into every link flag the move sets.
void update_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t link_bits) {
    const Step s{rdram, ctx, record, link_bits, load_f32(rdram, frame_time), load_s32(rdram, mode_word)};
    const std::uint32_t r = record;

    // The state and flags at the start of the step are saved before any routine can change them.
    s.set_w(bigrec::step_start_state, s.w(bigrec::player_state));
    s.set_w(bigrec::step_start_flags, s.w(bigrec::state_flags));
    // The floor triangle of the previous move.
    const std::uint32_t triangle = s.w(bigrec::floor_tri);
    std::uint32_t area = call(rdram, ctx, obj_rec136, {r});
    area_view_switch_step(s, area);

    call(rdram, ctx, bigrec_update_speed_e98, {r, r, area});
    // In single mode with a floor triangle, the scene record lookup runs and is followed by two
    // sound fx offset calls with f12 = 0.
    if (s.mode == mode_single && triangle != 0) {
        call(rdram, ctx, scene_rec136_get, {world_record, triangle});
        for (int i = 0; i < 2; ++i) {
            vexo::set_fpr_f32(ctx, 12, 0.0f);
            call(rdram, ctx, snd_req_set_fx_offset, {});
        }
    }
    // step_distance is speed_factor times the frame time.
    s.set(bigrec::step_distance, s.f(bigrec::speed_factor) * s.frame_time);
    call(rdram, ctx, bigrec_smooth_e94, {r, r});

    const float fwd = s.f(bigrec::forward_speed), side = s.f(bigrec::side_speed);
    // Horizontal body speed: forward 3 and side 4 give 5. Both phases then advance by their f64
    // rate times this speed.
    const float speed = call_f(rdram, ctx, sqrtf, fwd * fwd + side * side);
    s.set(bigrec::horizontal_speed, speed);
    s.set(bigrec::speed_phase + 4,
          static_cast<float>(static_cast<double>(s.f(bigrec::speed_phase + 4)) +
                             vexo::load_f64(rdram, phase_rate_b) * static_cast<double>(speed)));
    s.set(bigrec::speed_phase, static_cast<float>(static_cast<double>(s.f(bigrec::speed_phase)) +
                                                  vexo::load_f64(rdram, phase_rate_a) * static_cast<double>(speed)));
    // pending_pos starts as the current position; area drift and pushes add to it before the level
    // move.
    for (std::uint32_t i = 0; i < 3; ++i) s.set_w(bigrec::pending_pos + 4 * i, s.w(bigrec::pos + 4 * i));

    if (s.f(bigrec::kind_time) > 0.0f) call(rdram, ctx, bigrec_kind_switch_timer, {r});
    if (s.f(bigrec::word_139c) != 0.0f) call(rdram, ctx, bigrec_shake_timer, {r});
    if (load_s32(rdram, r + bigrec::notice_count) > 0) call(rdram, ctx, hud_notice_update, {r});
    s.set(bigrec::state_time, s.f(bigrec::state_time) + s.frame_time);

    // Ground contact runs before vertical_speed is refreshed below, so landing sees the previous
    // step's vertical speed.
    ground_contact(s);
    s.set_w(bigrec::vertical_speed, s.w(bigrec::vel + 4));
    // Airborne time counts only off the ground, outside the climb state and without the
    // no-airborne flag; every other case resets it.
    if (s.w(bigrec::ground_contact) == 0 && s.state() != state_climb &&
        (s.w(bigrec::move_flags) & move_flag_no_airborne) == 0)
        s.set(bigrec::airborne_time, s.f(bigrec::airborne_time) + s.frame_time);
    else
        s.set(bigrec::airborne_time, 0.0f);

    // The state tests run only from state 2 upward and while the player's value is nonzero. They
    // come before the state routine, so the routine runs whatever state they pick.
    if (s.w(bigrec::player_state) >= 2 && load_s32(rdram, r + bigrec::value) != 0) {
        call(rdram, ctx, player_try_state32, {r, r});
        call(rdram, ctx, player_try_states_12_10, {r, r});
        call(rdram, ctx, player_try_state13, {r, r});
        call(rdram, ctx, player_try_state15, {r, r});
        call(rdram, ctx, bigrec_zoom_update, {r});
    }
    state_routine(s);

    // Outside single mode, a selection record that holds the special places the carried token for
    // its signed player number.
    if (s.mode != mode_single) {
        const std::uint32_t sel = s.w(bigrec::sel);
        if (sel != 0 && load_u8(rdram, sel + sel::holds_special) != 0)
            call(rdram, ctx, state_place_carried_token,
                 {static_cast<std::uint32_t>(
                     static_cast<std::int32_t>(vexo::load_s8(rdram, sel + sel::player_number)))});
    }

    // The area is read again because the state routine may have moved the player.
    area = call(rdram, ctx, obj_rec136, {r});
    area_contact(s, area);
    const std::uint32_t flags_word = push_and_lowering(s);
    head_room(s, area);

    // A 12-byte game stack frame holds the start position for both the move and the state update
    // after it.
    const abi::StackFrame start(ctx, 12);
    const Moved m = move(s, flags_word, start);
    after_move(s, m, flags_word, start);

    const std::int32_t play = load_s32(rdram, world_play_state);
    // Play state 3 only places the taken offset relative to spawn matches, play state 0 scans for
    // pick-ups to take, and other play states do neither.
    if (play == 3)
        scan_spawn_matches(s);
    else if (play == 0)
        scan_pickups(s);
}

}  // namespace game::player
