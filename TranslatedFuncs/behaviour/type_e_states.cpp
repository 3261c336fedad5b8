// State routines of type E: its meter, the chase under its ceiling, holding the object it
// rides, strikes within the frame windows of its animations, the blends of its time
// limits, waiting, deciding the next state and the way back to its home point.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "../world/motion_records.hpp"
#include "../world/object_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "singleton_type_calls.hpp"
#include "type_e_globals.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using namespace singleton_type;
using namespace type_e;
using actor_step::start_state;
using math::bits;
using math::Vec3;

// Script started on the script player whenever actor_e_meter sees the hit points drop.
constexpr std::uint32_t hurt_script = 0x0044C510;
// memory_time is copied into brain::word_7c each frame; meter_scale turns the health fraction into
// a meter level.
constexpr std::uint32_t memory_time = 0x800FC3C4, meter_scale = 0x800FC3C8;
constexpr std::uint32_t ride_top_scale = 0x800FC3D0;  // f64
// The climb bound is climb_bound_scale times the distance moved; the vertical speed is then
// clamped between climb_min and climb_max.
constexpr std::uint32_t climb_bound_scale = 0x800FC3D8, climb_max = 0x800FC3DC, climb_min = 0x800FC3E0;
// Turn-rate scales in the chase: one while held, one when the second record's delta length is
// under near_distance.
constexpr std::uint32_t held_turn_scale = 0x800FC3E4, near_distance = 0x800FC3E8, near_turn_scale = 0x800FC3EC;
constexpr std::uint32_t state3_turn_scale = 0x800FC3F0;  // f64
// A hold can begin once the animation time reaches hold_frame and the ridden object is closer than
// the squared distance hold_d2.
constexpr std::uint32_t hold_frame = 0x800FC3F8, hold_d2 = 0x800FC3FC;
constexpr std::uint32_t hold_height_scale = 0x800FC400;  // f64
constexpr std::uint32_t hold_vertical_speed = 0x800FC408;
// Constants of push_target: the bias under the root, the lift, the length the push is scaled to
// and the overall scales.
constexpr std::uint32_t push_bias = 0x800FC43C, push_lift = 0x800FC440, push_length = 0x800FC444;
constexpr std::uint32_t push_scale = 0x800FC448;
constexpr std::uint32_t push_lift_scale = 0x800FC450;  // f64
// blend_from is the starting value of two blends; random_pick is set from pick_odd or pick_even by
// a random bit.
constexpr std::uint32_t blend_from = 0x800FC478, pick_odd = 0x800FC47C, pick_even = 0x800FC480;

// Raw float bits passed as turn limits to obj_clamp_step without conversion.
constexpr std::uint32_t slow_turn_bits = 0x3D0EFA36, recover_turn_bits = 0x3EB2B8C4;
// Step size given to approach for each axis of the return home.
constexpr float home_rate = 50.0f;

// A strike pushes only inside its animation's frame window and angle.
struct StrikeWindow {
    // Matched against the actor's brain::anim_id.
    std::int16_t anim;
    // RDRAM addresses of f32 values: the first and last animation time of the window, then the
    // largest angle on the left and on the right.
    std::uint32_t first, last, left, right;
};
// strike_lands stops at the first entry whose animation matches, so ids must not repeat.
constexpr StrikeWindow strike_windows[] = {
    {4200, 0x800FC40C, 0x800FC410, 0x800FC414, 0x800FC418},
    {4000, 0x800FC41C, 0x800FC420, 0x800FC424, 0x800FC428},
    {4001, 0x800FC42C, 0x800FC430, 0x800FC434, 0x800FC438},
};

constexpr std::uint32_t ridden_object = 0x200;     // object word, 0 = none
constexpr std::uint32_t hold_point = 0x32C;        // object f32 x3
constexpr std::uint32_t time_limit = brain::word_64;  // f32
constexpr std::uint32_t one_shot = brain::word_44;    // f32, counts down while byte +0x37 is 0
constexpr std::uint32_t packed_word = 0x1BC;
// Set on brain::part_bits by the meter while the packed word is nonzero, outside states 13 and 26.
constexpr std::uint16_t part_bit_ids = 0x100;
constexpr std::uint32_t flag_keep = 0x100000, flag_again = 0x8000, flag_held = 0x400000;
constexpr std::uint32_t state_flag_no_turn = 0x400;
constexpr std::uint32_t sub_reach = 0x54;
// Set on the object's flags each frame of the chase.
constexpr std::uint32_t climb_flags = 0x20020000;

constexpr std::int8_t state_look_away = 15, state_home = 13, state_hold_ids = 26, state_slow = 3;
constexpr std::int8_t state_action_17 = 17, state_action_18 = 18;
// State 15 is chosen when flag_again is set; 18 and 4 are the random fallbacks.
constexpr std::uint32_t state_rest = 4, state_hurt = 12, state_at_home = 13, state_again = 15, state_attack = 18;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_u32(rdram, at); }

// Tests rand's lowest bit; an even result chooses the first option.
bool random_even(std::uint8_t* rdram, MipsContext* ctx) { return (rand(rdram, ctx) & 1) == 0; }

void look(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    // Look tracking with a pitch offset of 0.
    abi::call(rdram, ctx, actor_e_look_track, {obj, actor, 0});
}

void turn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t limit_bits,
          std::uint32_t block) {
    abi::call(rdram, ctx, obj_clamp_step, {obj, actor, limit_bits, word(rdram, block + aim::turn)});
}

// obj_vector_delta fills a motion record on the stack and the record's length is returned; hold
// and wait call it only for that update.
float moved(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    abi::StackFrame frame(ctx, motion::size);
    abi::call(rdram, ctx, obj_vector_delta, {obj, actor, frame.at(0)});
    return f32(rdram, frame.at(motion::length));
}

// The decision: the chosen action when there is one (true), else nothing started (false).
bool decide(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t block) {
    const std::uint32_t s = abi::call(rdram, ctx, actor_shared_b, {obj, actor, block});
    if (s == 0) return false;
    // A nonzero action is started at once and reported as true.
    restart_state(rdram, ctx, obj, actor, s);
    return true;
}

// The fallback most routines share: a dodge, then 18 or 4 at random.
void dodge_then_attack_or_rest(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    abi::call(rdram, ctx, actor_e_dodge, {obj, actor});
    // animated_id is set to 0xFF before the next state starts, as in the other fallbacks.
    vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
    start_state(rdram, ctx, obj, actor, random_even(rdram, ctx) ? state_attack : state_rest);
}

float blend(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, float from, float to) {
    abi::call(rdram, ctx, actor_blend, {obj, actor, bits(from), bits(to)});
    // actor_blend leaves its float result in f0.
    return vexo::fpr_f32(ctx, 0);
}

void push_target(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t h) {
    const float dx = f32(rdram, h + object::position) - f32(rdram, obj + object::position);
    const float dz = f32(rdram, h + object::position + 8) - f32(rdram, obj + object::position + 8);
    // push_bias is added under the root, so the length includes it even when dx and dz are 0.
    const float length = math::call_sqrtf(rdram, ctx, (f32(rdram, push_bias) + dx * dx) + dz * dz);
    // The lift is the y of w before scaling, so all three parts are scaled together to length
    // push_length.
    Vec3 w = {dx, f32(rdram, push_lift), dz};
    if (length != 0.0f) {
        const float s = f32(rdram, push_length) / length;
        w = {w.x * s, w.y * s, w.z * s};
    }
    const float scale = f32(rdram, push_scale);
    w.x *= scale;
    w.z *= scale;
    // y gets push_scale and then the f64 push_lift_scale as well; x and z get only push_scale.
    w.y = static_cast<float>(vexo::load_f64(rdram, push_lift_scale) * (scale * w.y));
    const Vec3 v = math::load_vec3(rdram, h + object::velocity);
    // The push is added to the target's velocity, not written over it.
    math::store_vec3(rdram, h + object::velocity, {v.x + w.x, v.y + w.y, v.z + w.z});
}

bool strike_lands(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t actor, std::uint32_t block) {
    const std::int16_t anim = vexo::load_s16(rdram, actor + brain::anim_id);
    const float f = f32(rdram, obj + object::anim_time);
    const float a = f32(rdram, block + aim::turn);
    const float d = f32(rdram, block + aim::flat_length);
    const float reach = f32(rdram, word(rdram, obj + object::type_record) + sub_reach);
    for (const StrikeWindow& w : strike_windows) {
        if (w.anim != anim) continue;
        const bool in_window = f32(rdram, w.first) <= f && f <= f32(rdram, w.last);
        // A positive angle is tested against the right bound and a negative one by its size
        // against the left: a = -0.3 with a left bound of 0.5 counts as facing.
        const bool facing = (a >= 0.0f && a < f32(rdram, w.right)) || (a < 0.0f && -a < f32(rdram, w.left));
        // The target must also be strictly nearer than the type record's reach at offset 0x54.
        return in_window && facing && d < reach;
    }
    // An animation with no window never lands a strike.
    return false;
}

// Moves one coordinate toward its goal; the velocity word takes what is still left.
void approach_axis(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at, std::uint32_t velocity_at, float goal) {
    const float value = f32(rdram, at);
    // A coordinate already at its goal is left alone, and its velocity word is not written.
    if (value == goal) return;
    const float next = approach(rdram, ctx, value, goal, home_rate);
    vexo::store_f32(rdram, at, next);
    // For example, starting at 0 with a goal of 120 and a step of 50, next is 50 and the velocity
    // word gets 70.
    vexo::store_f32(rdram, velocity_at, goal - next);
}

}  // namespace

GAME_FUNCTION(actor_e_meter) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, actor + brain::word_7c, word(rdram, memory_time));
    const std::uint32_t p = word(rdram, bigrec::list_head);
    // The target follows the list head only when it is nonzero.
    if (p != 0) vexo::store_u32(rdram, actor + brain::target, p);
    look(rdram, ctx, obj, actor);

    const std::int32_t health = vexo::load_s32(rdram, actor + brain::hit_points);
    const std::int32_t maximum = vexo::load_s32(rdram, actor + brain::initial_hit_points);
    // level = truncate(meter_scale × health / maximum); 128000 of 256000 gives half of
    // meter_scale. The maximum comes from set-up and must not be 0.
    const std::uint32_t level =
        math::truncate_word(f32(rdram, meter_scale) * (static_cast<float>(health) / static_cast<float>(maximum)));
    abi::call(rdram, ctx, actor_set_word44, {meter_record, level});
    // A drop since the previous frame starts the hurt script; in state 15 it also restarts the
    // actor in state 12.
    if (health < vexo::load_s32(rdram, checked_health)) {
        abi::call_at(rdram, ctx, address::script_player_start, {script_player, hurt_script});
        if (state_id(rdram, actor) == state_look_away) restart_state(rdram, ctx, obj, actor, state_hurt);
    }
    // The script player is stepped every frame, after a possible start.
    abi::call_at(rdram, ctx, address::script_player_step, {script_player});
    // Stored after the compare, so each drop triggers the script only once.
    vexo::store_u32(rdram, checked_health, static_cast<std::uint32_t>(health));

    const std::int8_t state = state_id(rdram, actor);
    if (word(rdram, actor + packed_word) != 0 && state != state_home && state != state_hold_ids)
        vexo::store_u16(rdram, actor + brain::part_bits,
                        static_cast<std::uint16_t>(vexo::load_u16(rdram, actor + brain::part_bits) | part_bit_ids));
    // While the alert latch is 0, one_shot counts down by the frame time factor; once it falls
    // below 0 the latch is set and the countdown stops.
    if (vexo::load_u8(rdram, actor + brain::alert_latch) == 0) {
        const float left = f32(rdram, actor + one_shot) - f32(rdram, math::frame_time_factor);
        vexo::store_f32(rdram, actor + one_shot, left);
        if (left < 0.0f) vexo::store_u8(rdram, actor + brain::alert_latch, 1);
    }
}

GAME_FUNCTION(actor_e_chase) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Only the flag_keep bit of the brain flags survives each frame of the chase.
    vexo::store_u32(rdram, actor + brain::flags, word(rdram, actor + brain::flags) & flag_keep);
    look(rdram, ctx, obj, actor);
    set_bits(rdram, obj + object::flags, climb_flags);
    abi::StackFrame frame(ctx, block_size);
    const std::uint32_t block = frame.at(0);
    sense(rdram, ctx, obj, actor, block, 1, 1);
    // The distance moved this frame scales the climb bound below.
    const float m = moved(rdram, ctx, obj, actor);

    const std::uint32_t y_at = obj + object::position + 4;
    const std::uint32_t vy_at = obj + object::velocity + 4;
    const std::uint32_t k = word(rdram, obj + ridden_object);
    if (k != 0) {
        // top is the ridden object's y plus ride_top_scale times its height offset.
        const float top = static_cast<float>(static_cast<double>(f32(rdram, k + object::position + 4)) +
                                             vexo::load_f64(rdram, ride_top_scale) *
                                                 static_cast<double>(f32(rdram, k + object::height_offset)));
        const float y = f32(rdram, y_at);
        // The climb runs only when the object is below the ceiling or above top and the ridden
        // object has the player flag.
        if ((y < f32(rdram, ceiling) || y > top) && (word(rdram, k + object::flags) & object::flag_player) != 0) {
            // math_limit takes the current vertical speed in f12, top in f14 and the bound as bits
            // in a2, and returns the limited speed in f0.
            vexo::set_fpr_f32(ctx, 12, f32(rdram, vy_at));
            vexo::set_fpr_f32(ctx, 14, top);
            abi::call(rdram, ctx, math_limit, {0, 0, bits(f32(rdram, climb_bound_scale) * m)});
            float vy = vexo::fpr_f32(ctx, 0);
            // The maximum is applied before the minimum, so the minimum wins when the two bounds
            // cross.
            if (vy > f32(rdram, climb_max)) vy = f32(rdram, climb_max);
            if (vy < f32(rdram, climb_min)) vy = f32(rdram, climb_min);
            vexo::store_f32(rdram, vy_at, vy);
        }
    }
    // After the climb, a y above the ceiling is put back on it, the frame start y follows and the
    // vertical speed is zeroed.
    if (f32(rdram, y_at) > f32(rdram, ceiling)) {
        vexo::store_f32(rdram, actor + brain::frame_start_position + 4, f32(rdram, ceiling));
        vexo::store_f32(rdram, y_at, f32(rdram, ceiling));
        vexo::store_f32(rdram, vy_at, 0.0f);
    }

    const std::uint32_t flags = word(rdram, actor + brain::flags);
    // The no-turn entry flag stops turning unless the held flag is set, which always allows it.
    if ((word(rdram, actor + brain::entry_flags) & state_flag_no_turn) == 0 || (flags & flag_held) != 0) {
        // The base turn rate comes from actor_tuning_by_prev in f0.
        abi::call(rdram, ctx, actor_tuning_by_prev, {obj, actor});
        float r = vexo::fpr_f32(ctx, 0);
        if ((flags & flag_held) != 0) {
            r *= f32(rdram, held_turn_scale);
        } else {
            // The near-distance scale and the state 3 scale can both apply, one after the other.
            if (f32(rdram, block + record2 + aim::delta_length) < f32(rdram, near_distance))
                r *= f32(rdram, near_turn_scale);
            if (state_id(rdram, actor) == state_slow)
                r = static_cast<float>(r * vexo::load_f64(rdram, state3_turn_scale));
        }
        turn(rdram, ctx, obj, actor, bits(r), block);
    }

    const Vec3 at = math::load_vec3(rdram, obj + object::position);
    const Vec3 rest = math::load_vec3(rdram, obj + object::goal_position);
    // Resting means the position equals the goal position exactly, on all three axes.
    const bool resting = at.x == rest.x && at.y == rest.y && at.z == rest.z;
    // At the end of a cycle or at rest an action is chosen; when none is, only a dodge is tried.
    if ((cycle_done(rdram, actor) || resting) && !decide(rdram, ctx, obj, actor, block))
        abi::call(rdram, ctx, actor_e_dodge, {obj, actor});
}

GAME_FUNCTION(actor_e_hold) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, block_size);
    const std::uint32_t block = frame.at(0);
    sense(rdram, ctx, obj, actor, block, 1, 1);
    // Called only to update the motion record; the length is discarded.
    moved(rdram, ctx, obj, actor);

    bool turning = true;
    const std::uint32_t k = word(rdram, obj + ridden_object);
    if (k != 0 && f32(rdram, obj + object::anim_time) >= f32(rdram, hold_frame) &&
        (word(rdram, k + object::flags) & object::flag_player) != 0) {
        const Vec3 h = math::load_vec3(rdram, obj + hold_point);
        const Vec3 kp = math::load_vec3(rdram, k + object::position);
        const float dy = kp.y - h.y, dx = kp.x - h.x, dz = kp.z - h.z;
        if ((dy * dy + dx * dx) + dz * dz < f32(rdram, hold_d2)) {
            const std::int32_t health = vexo::load_s32(rdram, actor + brain::hit_points);
            // A hold begins only when none is active and the latch is clear; the latch stays set
            // until the cycle ends, so at most one hold begins per cycle.
            if (word(rdram, hold_active) == 0) {
                if (word(rdram, hold_latch) == 0) {
                    vexo::store_u32(rdram, hold_active, 1);
                    vexo::store_u32(rdram, hold_latch, 1);
                    vexo::store_u32(rdram, hold_health, static_cast<std::uint32_t>(health));
                }
            } else if (health < vexo::load_s32(rdram, hold_health)) {
                vexo::store_u32(rdram, hold_active, 0);
            }
            if (word(rdram, hold_active) != 0) {
                // The held object's position and goal are both set to the hold point with its y
                // scaled, and its vertical speed is fixed at hold_vertical_speed.
                const Vec3 held = {h.x, static_cast<float>(h.y * vexo::load_f64(rdram, hold_height_scale)), h.z};
                math::store_vec3(rdram, k + object::goal_position, held);
                vexo::store_f32(rdram, k + object::velocity + 4, f32(rdram, hold_vertical_speed));
                math::store_vec3(rdram, k + object::position, held);
                // The actor does not turn while it holds something.
                turning = false;
            }
        }
    }
    if (turning) turn(rdram, ctx, obj, actor, slow_turn_bits, block);
    if (!cycle_done(rdram, actor)) return;
    // The latch is cleared at the end of the cycle, which lets the next hold begin.
    vexo::store_u32(rdram, hold_latch, 0);
    if (!decide(rdram, ctx, obj, actor, block)) dodge_then_attack_or_rest(rdram, ctx, obj, actor);
}

GAME_FUNCTION(actor_e_strike) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, block_size);
    const std::uint32_t block = frame.at(0);
    sense(rdram, ctx, obj, actor, block, 1, 1);
    turn(rdram, ctx, obj, actor, slow_turn_bits, block);
    const std::uint32_t h = word(rdram, block + aim::object);
    // A push needs a reference object, an aim object and a strike inside its animation's window,
    // angle and reach; it can repeat on every frame inside the window.
    if (word(rdram, actor + brain::reference_object) != 0 && h != 0 && strike_lands(rdram, obj, actor, block))
        push_target(rdram, ctx, obj, h);
    // Nothing more happens until the cycle ends, and nothing more after that if decide started an
    // action.
    if (!cycle_done(rdram, actor) || decide(rdram, ctx, obj, actor, block)) return;
    abi::call(rdram, ctx, actor_e_dodge, {obj, actor});
    vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
    // With flag_again set the next state is 15; otherwise it is 18 or 4 at random.
    if ((word(rdram, actor + brain::flags) & flag_again) != 0)
        start_state(rdram, ctx, obj, actor, state_again);
    else
        start_state(rdram, ctx, obj, actor, random_even(rdram, ctx) ? state_attack : state_rest);
}

GAME_FUNCTION(actor_e_blend_64a) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // The blend from 120 to 60 becomes the time limit that actor_e_wait compares with the entry
    // time.
    vexo::store_f32(rdram, actor + time_limit, blend(rdram, ctx, vexo::arg_u32(ctx, 0), actor, 120.0f, 60.0f));
}

GAME_FUNCTION(actor_e_blend_64b) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // flag_again is cleared, so the fallbacks in actor_e_strike and actor_e_recover do not choose
    // state 15.
    clear_bits(rdram, actor + brain::flags, flag_again);
    vexo::store_f32(rdram, actor + time_limit, blend(rdram, ctx, obj, actor, f32(rdram, blend_from), 30.0f));
    clear_bits(rdram, obj + object::flags, object::flag_count_entries);
    const std::int8_t state = state_id(rdram, actor);
    // In states 17 and 18 the reaction timer is also set from a blend; it has to run down before
    // actor_shared_b pushes action 17.
    if (state == state_action_17 || state == state_action_18)
        vexo::store_f32(rdram, actor + reaction_timer, blend(rdram, ctx, obj, actor, f32(rdram, blend_from), 15.0f));
    clear_bits(rdram, actor + brain::flags, flag_again);
}

GAME_FUNCTION(actor_e_blend_64c) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_f32(rdram, actor + time_limit, blend(rdram, ctx, vexo::arg_u32(ctx, 0), actor, 30.0f, 15.0f));
    // The lowest bit of rand15_b picks pick_odd or pick_even for random_pick.
    const std::uint32_t r = abi::call(rdram, ctx, rand15_b, {});
    vexo::store_f32(rdram, random_pick, f32(rdram, (r & 1) != 0 ? pick_odd : pick_even));
}

GAME_FUNCTION(actor_e_blend_64d) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_f32(rdram, actor + time_limit, blend(rdram, ctx, obj, actor, 60.0f, 30.0f));
    clear_bits(rdram, obj + object::flags, object::flag_count_entries);
}

GAME_FUNCTION(actor_e_recover) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    {
        abi::StackFrame frame(ctx, block_size);
        const std::uint32_t block = frame.at(0);
        sense(rdram, ctx, obj, actor, block, 0, 1);
        turn(rdram, ctx, obj, actor, recover_turn_bits, block);
    }
    if (!cycle_done(rdram, actor)) return;
    vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
    std::uint32_t next;
    // id_flag, set when the hook sees id 200, forces 18 first; then flag_again chooses 15;
    // otherwise a coin toss picks 18 or 4.
    if (word(rdram, id_flag) != 0)
        next = state_attack;
    else if ((word(rdram, actor + brain::flags) & flag_again) != 0)
        next = state_again;
    else
        next = random_even(rdram, ctx) ? state_attack : state_rest;
    start_state(rdram, ctx, obj, actor, next);
}

GAME_FUNCTION(actor_e_wait) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, block_size);
    const std::uint32_t block = frame.at(0);
    sense(rdram, ctx, obj, actor, block, 0, 1);
    look(rdram, ctx, obj, actor);
    moved(rdram, ctx, obj, actor);
    // Waits while the time limit is at or above the entry time; only a smaller limit lets the
    // decision run.
    if (!(f32(rdram, actor + time_limit) < f32(rdram, actor + brain::entry_time))) return;
    if (!decide(rdram, ctx, obj, actor, block)) dodge_then_attack_or_rest(rdram, ctx, obj, actor);
}

GAME_FUNCTION(actor_e_decide) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, block_size);
    const std::uint32_t block = frame.at(0);
    sense(rdram, ctx, obj, actor, block, 1, 1);
    if (!cycle_done(rdram, actor)) return;
    // Unlike decide, this calls start_state and tries no dodge when no action is chosen.
    const std::uint32_t s = abi::call(rdram, ctx, actor_shared_b, {obj, actor, block});
    vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
    if (s != 0)
        start_state(rdram, ctx, obj, actor, s);
    else
        start_state(rdram, ctx, obj, actor, random_even(rdram, ctx) ? state_attack : state_rest);
}

// Flies back to the home point at the ceiling's height, not the point's own.
GAME_FUNCTION(actor_e_return_home) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const Vec3 home = math::load_vec3(rdram, home_point);
    const float top = f32(rdram, ceiling);
    // x, z and y each move on their own by home_rate; y aims at the ceiling.
    approach_axis(rdram, ctx, obj + object::position, obj + object::velocity, home.x);
    approach_axis(rdram, ctx, obj + object::position + 8, obj + object::velocity + 8, home.z);
    approach_axis(rdram, ctx, obj + object::position + 4, obj + object::velocity + 4, top);
    // The frame start position is set to the home target on every frame.
    math::store_vec3(rdram, actor + brain::frame_start_position, {home.x, top, home.z});
    // The switch to state 13 depends only on cycle_done, not on reaching the home point.
    if (cycle_done(rdram, actor)) start_state(rdram, ctx, obj, actor, state_at_home);
}

GAME_FUNCTION(actor_e_turn_cycle) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    {
        abi::StackFrame frame(ctx, block_size);
        const std::uint32_t block = frame.at(0);
        sense(rdram, ctx, obj, actor, block, 0, 1);
        // Without a reference object the actor does not turn.
        if (word(rdram, actor + brain::reference_object) != 0) turn(rdram, ctx, obj, actor, slow_turn_bits, block);
    }
    // Each finished cycle leads to state 18.
    if (cycle_done(rdram, actor)) start_state(rdram, ctx, obj, actor, state_attack);
}

}  // namespace game
