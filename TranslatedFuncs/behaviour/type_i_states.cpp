// State routines of type I: its meter and second phase, the pushing hit, the height
// changes between its lower and upper levels, the destination spots, the walk along the
// route with recovery and attacks, the target choice and the way home.

#include <cmath>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "singleton_type_calls.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using namespace singleton_type;
using actor_step::start_state;

// Globals of the type.
constexpr std::uint32_t spot_indices = 0x8016A590;    // s32 x7
// Timer counted down by the frame time factor in actor_i_walk while a variant 2 actor is at the
// lower level, so that reaching zero starts the rise; it is set to a random value between wait_low
// and wait_high on arrival at an upper destination and cleared when the rise state runs.
constexpr std::uint32_t lower_wait = 0x8016A5B0;      // f32
// Nearest lower-flagged route point to the object, stored by actor_i_home_point and walked toward
// by actor_i_walk_home.
constexpr std::uint32_t home_point = 0x8016A5C0;      // f32 x3
constexpr std::uint32_t upper_height = 0x8016A5D0;    // f32
// Seven 12-byte entries, each holding the first three words of a spot waypoint, filled in the same
// order as spot_indices.
constexpr std::uint32_t spot_positions = 0x8016A5E0;  // f32 x3 x7
// Nonzero while a variant 2 actor regains health in actor_i_walk. While it is set, the meter skips
// the alert update and the phase threshold, and it drops any tracked large record; reaching full
// health clears it.
constexpr std::uint32_t recovering = 0x8016A640;
constexpr std::uint32_t home_index = 0x8016A650;
// Holds the last object in the type 1613 list whose type id matches helper_type_id. The list is
// searched again on each call while this is still zero.
constexpr std::uint32_t cached_1613 = 0x8016A670;
constexpr std::uint32_t script_player = 0x8016A680;
constexpr std::uint32_t destination = 0x8016A6F0;  // f32 x3
// Set to 1 when the rise finishes and to 0 by land_low; the spot choice, the attack path and the
// wait timer all branch on it.
constexpr std::uint32_t at_upper = 0x8016A700;
// Zero means the spots have not been collected. A level with no flagged spots keeps it at zero, so
// the scan repeats on every call.
constexpr std::uint32_t spot_count = 0x8016A710;  // u8
constexpr std::uint32_t lower_height = 0x8016A720;
constexpr std::uint32_t destination_index = 0x8016A730;
constexpr std::uint32_t second_phase = 0x8016A740;
// Health seen by the previous meter call; a lower current value starts the hurt script.
constexpr std::uint32_t checked_health = 0x8016A750;
constexpr std::uint32_t level_float = 0x8015B088;  // above 0: the upper-height behaviours
constexpr std::uint32_t hurt_script = 0x0044C4B0;

// Tuning of the cartridge data.
constexpr std::uint32_t phase_fraction = 0x800FC28C;
constexpr std::uint32_t upper_anim_speed = 0x800FC290, usual_anim_speed = 0x800FC294;
constexpr std::uint32_t meter_scale = 0x800FC298;
constexpr std::uint32_t hit_frame_first = 0x800FC29C, hit_frame_last = 0x800FC2A0;
constexpr std::uint32_t hit_left_angle = 0x800FC2A4, hit_right_angle = 0x800FC2A8;
constexpr std::uint32_t push_bias = 0x800FC2AC, push_lift = 0x800FC2B0;
constexpr std::uint32_t push_length = 0x800FC2B4, push_scale = 0x800FC2B8;
constexpr std::uint32_t descend_offset = 0x800FC2BC, descend_rate = 0x800FC2C0;
constexpr std::uint32_t drop_rate = 0x800FC2C4, rise_frame = 0x800FC2C8;
constexpr std::uint32_t rise_speed = 0x800FC2CC, rise_rate = 0x800FC2D0;
constexpr std::uint32_t fall_rate = 0x800FC2D4, recovery_rate = 0x800FC2D8;
constexpr std::uint32_t arrival_d2 = 0x800FC2DC;
constexpr std::uint32_t wait_low = 0x800FC2E0, wait_high = 0x800FC2E4;
constexpr std::uint32_t helper_memory = 0x800FC2E8, large_record_memory = 0x800FC2EC;
constexpr std::uint32_t memory_decay = 0x800FC2F0;
constexpr std::uint32_t home_arrival_d2 = 0x800FC300;

constexpr float approach_level_rate = 102.4f;  // bits 0x42CCCCCC
constexpr float speed_rate = 0.25f;
constexpr std::uint32_t lower_turn_bits = 0x3E860A93, upper_turn_bits = 0x3E8E0A93, home_turn_bits = 0x3EC90FDC;
constexpr std::uint32_t hit_amount = 2560, hit_push_bits = 0x433851EB, hit_class = 0x100;

constexpr std::uint16_t point_lower = 0x10, point_upper = 0x20, point_spot = 0x100;
constexpr std::uint32_t max_spots = 7;
constexpr std::uint32_t spot_stride = 12;

constexpr std::uint32_t flag_track_large_record = 0x40000;
constexpr std::uint32_t state_flag_no_route = 0x400;
constexpr std::uint32_t helper_type_id = 0x64D;
constexpr std::uint32_t sub_sense_bits = 0x50, sub_attack_fields = 0x98;
constexpr std::uint16_t region_flag = 0x1;
constexpr std::uint32_t region_flags = 0x2;  // u16 of the region record

constexpr std::uint32_t state_rest = 4, state_second_phase = 6, state_rise = 64, state_fall = 63;
constexpr std::uint32_t state_descend = 43, state_drop = 40;
constexpr std::uint32_t hurt_word_160 = 0x160;
constexpr std::uint32_t record_words = 5 * 4;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_u32(rdram, at); }
std::int32_t s32(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_s32(rdram, at); }

// A zero result means there is no large record.
std::uint32_t first_large_record(std::uint8_t* rdram, MipsContext* ctx) {
    return abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
}

// A record counts as usable when it is non-null and its mode word is anything but 1.
bool usable_large_record(const std::uint8_t* rdram, std::uint32_t p) {
    return p != 0 && s32(rdram, p + large_record_mode) != 1;
}

// Undoes what the meter's tracking branch sets: it clears all four brain words together with the
// tracking flag.
void forget_targets(std::uint8_t* rdram, std::uint32_t actor) {
    for (const std::uint32_t at : {brain::reference_object, brain::word_88, brain::target, brain::word_7c})
        vexo::store_u32(rdram, actor + at, 0);
    clear_bits(rdram, actor + brain::flags, flag_track_large_record);
}

// The resting state depends on the phase, so every path that ends a cycle through here lands in
// state_second_phase once the second phase is active.
void rest_or_second_phase(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    start_state(rdram, ctx, obj, actor, word(rdram, second_phase) == 0 ? state_rest : state_second_phase);
}

// Moves actor +0x58 toward `target` at `rate` and the object's y toward it at the level rate.
void approach_height(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, float target,
                     float rate) {
    // The brain's frame-start y moves at the caller's rate, but the object's y always moves at the
    // fixed level rate. The two heights can therefore differ until both reach the target.
    const std::uint32_t level_at = actor + brain::frame_start_position + 4;
    vexo::store_f32(rdram, level_at, approach(rdram, ctx, f32(rdram, level_at), target, rate));
    const std::uint32_t y_at = obj + object::position + 4;
    vexo::store_f32(rdram, y_at, approach(rdram, ctx, f32(rdram, y_at), target, approach_level_rate));
}

void set_height(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t actor, float y) {
    vexo::store_f32(rdram, actor + brain::frame_start_position + 4, y);
    vexo::store_f32(rdram, obj + object::position + 4, y);
}

// Zeroes the vertical speed, snaps both heights to the lower height and clears at_upper. When
// level_float is positive it moves on to the descend state rather than resting.
void land_low(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    vexo::store_f32(rdram, obj + object::velocity + 4, 0.0f);
    set_height(rdram, obj, actor, f32(rdram, lower_height));
    vexo::store_u32(rdram, at_upper, 0);
    start_state(rdram, ctx, obj, actor, f32(rdram, level_float) > 0.0f ? state_descend : state_rest);
}

// Writes 0xFF into both id bytes; actor_i_walk does this before each rest or attack state it
// starts.
void restart_cycle_bytes(std::uint8_t* rdram, std::uint32_t actor) {
    vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
    vexo::store_u8(rdram, actor + brain::current_id, 0xFF);
}

// Route work in actor_i_walk and actor_i_walk_home runs only on frames whose global slot equals
// the actor's signed slot byte.
bool at_time_slot(const std::uint8_t* rdram, std::uint32_t actor) {
    return vexo::load_s8(rdram, actor + aim::time_slot) == s32(rdram, aim::current_time_slot);
}

void store_point(std::uint8_t* rdram, std::uint32_t at, math::Vec3 p) { math::store_vec3(rdram, at, p); }

math::Vec3 position_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return math::load_vec3(rdram, obj + object::position);
}

}  // namespace

GAME_FUNCTION(actor_i_meter) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::int32_t health = s32(rdram, actor + brain::hit_points);
    // At zero health the meter record is cleared and the call ends early, so checked_health and
    // the meter level keep their previous values.
    if (health == 0) {
        abi::call(rdram, ctx, actor_clear_word40, {meter_record});
        return;
    }
    // The alert update runs only in the first phase and only when the actor is not recovering.
    if (word(rdram, second_phase) == 0 && word(rdram, recovering) == 0)
        abi::call(rdram, ctx, actor_alert_update, {obj, actor});
    const std::int8_t v = variant(rdram, actor);

    const std::uint32_t p = first_large_record(rdram, ctx);
    // A large record is tracked only when it is usable and neither phase flag is set; in every
    // other case all targets are dropped.
    if (!usable_large_record(rdram, p) || word(rdram, second_phase) != 0 || word(rdram, recovering) != 0) {
        forget_targets(rdram, actor);
    } else {
        vexo::store_u32(rdram, actor + brain::word_88, p);
        set_bits(rdram, actor + brain::flags, flag_track_large_record);
    }

    const std::int32_t maximum = s32(rdram, actor + brain::initial_hit_points);
    // The phase test is done in floats. For example, with a maximum of 1000 and a fraction of 0.5
    // it passes once health is 500 or less.
    if (word(rdram, recovering) == 0 &&
        static_cast<float>(health) <= static_cast<float>(maximum) * f32(rdram, phase_fraction)) {
        // A positive level_float forces second_phase back to 0 on every frame below the threshold,
        // so that phase never starts there.
        if (f32(rdram, level_float) > 0.0f) {
            vexo::store_u32(rdram, second_phase, 0);
        } else if (word(rdram, second_phase) == 0) {
            vexo::store_u32(rdram, second_phase, 1);
            if (v == 2) {
                if (word(rdram, at_upper) != 0) {
                    vexo::store_u32(rdram, recovering, 1);
                    vexo::store_u32(rdram, second_phase, 0);
                } else {
                    start_state(rdram, ctx, obj, actor, state_rise);
                }
            } else {
                start_state(rdram, ctx, obj, actor, state_second_phase);
            }
        }
    }
    // A variant 0 actor found resting during the second phase is put back into state_second_phase
    // on each call.
    if (v == 0 && word(rdram, second_phase) != 0 && state_id(rdram, actor) == state_rest)
        start_state(rdram, ctx, obj, actor, state_second_phase);

    const std::uint32_t speed_at = actor + brain::anim_speed_factor;
    // The animation speed eases toward the upper value at 0.25 per call only for a variant 2 actor
    // resting at the upper level. In every other case it is set straight to the usual value.
    if (word(rdram, at_upper) != 0 && v == 2 && state_id(rdram, actor) == state_rest)
        vexo::store_f32(rdram, speed_at, approach(rdram, ctx, f32(rdram, speed_at), f32(rdram, upper_anim_speed),
                                                  speed_rate));
    else
        vexo::store_f32(rdram, speed_at, f32(rdram, usual_anim_speed));

    vexo::store_u32(rdram, actor + hurt_word_160, 0);
    // The hurt script starts only when health has fallen since the previous call, but the player
    // is stepped on every call.
    if (health < s32(rdram, checked_health)) abi::call_at(rdram, ctx, address::script_player_start, {script_player, hurt_script});
    abi::call_at(rdram, ctx, address::script_player_step, {script_player});

    // Negative health gives level 0. Otherwise the health fraction is scaled and truncated: for
    // example, 300 of 1200 with a meter_scale of 64 gives 0.25 × 64 = 16.
    const std::uint32_t level =
        health < 0 ? 0
                   : math::truncate_word((static_cast<float>(health) / static_cast<float>(maximum)) *
                                         f32(rdram, meter_scale));
    abi::call(rdram, ctx, actor_set_word44, {meter_record, level});
    vexo::store_u32(rdram, checked_health, static_cast<std::uint32_t>(health));
}

GAME_FUNCTION(actor_i_push_hit) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // The frame holds the sense block followed by a five-word hit record.
    abi::StackFrame frame(ctx, block_size + record_words);
    const std::uint32_t block = frame.at(0);
    const std::uint32_t record = frame.at(block_size);
    clear_bits(rdram, obj + object::flags, object::flag_root_motion);
    sense(rdram, ctx, obj, actor, block, 0, 1);

    const float frame_time = f32(rdram, obj + object::anim_time);
    const float a = f32(rdram, block + aim::turn);
    // A hit needs the animation time inside the hit frames, the target's turn angle within the
    // limit for its side, and the target distance below the type record float at +0x54. Positive
    // angles are tested against hit_right_angle and negative angles, negated, against
    // hit_left_angle.
    const bool in_window = f32(rdram, hit_frame_first) <= frame_time && frame_time <= f32(rdram, hit_frame_last);
    const bool facing = (a >= 0.0f && a < f32(rdram, hit_right_angle)) || (a < 0.0f && -a < f32(rdram, hit_left_angle));
    const std::uint32_t sub = word(rdram, obj + object::type_record);
    if (in_window && facing && f32(rdram, sub + 0x54) > f32(rdram, block + aim::delta_length)) {
        const std::uint32_t h = word(rdram, block + aim::object);
        const float dx = f32(rdram, h + object::position) - f32(rdram, obj + object::position);
        const float dz = f32(rdram, h + object::position + 8) - f32(rdram, obj + object::position + 8);
        // push_bias is added under the root, and the vertical lift does not count toward the
        // length. The scaled push is therefore not a unit vector: for example, with dx 3, dz 4,
        // bias 0 and push_length 10, it becomes (6, lift × 2, 8).
        const float length = math::call_sqrtf(rdram, ctx, (f32(rdram, push_bias) + dx * dx) + dz * dz);
        float w[3] = {dx, f32(rdram, push_lift), dz};
        // A zero length leaves the push unscaled as (dx, lift, dz).
        if (length != 0.0f)
            for (float& c : w) c *= f32(rdram, push_length) / length;
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t at = h + object::velocity + 4 * i;
            vexo::store_f32(rdram, at, f32(rdram, at) + w[i] * f32(rdram, push_scale));
        }
        // The hit record is filled first and then handed to the target's hook together with the
        // target's brain.
        abi::call(rdram, ctx, obj_store_record5, {record, obj, hit_amount, hit_push_bits, hit_class, 0});
        abi::call(rdram, ctx, obj_call_hook_148, {h, h + object::brain, record});
    }
    // The cycle ends the same way whether or not a hit landed.
    if (cycle_done(rdram, actor)) rest_or_second_phase(rdram, ctx, obj, actor);
}

GAME_FUNCTION(actor_i_level_move) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Vertical speed and root motion are cleared on every call; the rise branch then sets its own
    // vertical speed after this.
    vexo::store_f32(rdram, obj + object::velocity + 4, 0.0f);
    clear_bits(rdram, obj + object::flags, object::flag_root_motion);
    // Read before the switch, so each branch acts on the cycle state as it stood on entry.
    const bool done = cycle_done(rdram, actor);
    const float lower = f32(rdram, lower_height);
    switch (state_id(rdram, actor)) {
        case state_descend:
            vexo::store_u8(rdram, actor + variant_index, 0);
            approach_height(rdram, ctx, obj, actor, lower + f32(rdram, descend_offset), f32(rdram, descend_rate));
            if (done) rest_or_second_phase(rdram, ctx, obj, actor);
            break;
        case state_fall:
            approach_height(rdram, ctx, obj, actor, lower, f32(rdram, fall_rate));
            if (done) land_low(rdram, ctx, obj, actor);
            break;
        case state_rise:
            vexo::store_f32(rdram, lower_wait, 0.0f);
            // Until rise_frame the actor is held at the lower height. If the cycle ends before
            // that frame, it lands low instead of reaching the top.
            if (f32(rdram, obj + object::anim_time) < f32(rdram, rise_frame)) {
                approach_height(rdram, ctx, obj, actor, lower, f32(rdram, fall_rate));
                if (done) land_low(rdram, ctx, obj, actor);
                break;
            }
            vexo::store_f32(rdram, obj + object::velocity + 4, f32(rdram, rise_speed));
            approach_height(rdram, ctx, obj, actor, f32(rdram, upper_height), f32(rdram, rise_rate));
            if (done) {
                vexo::store_u32(rdram, at_upper, 1);
                vexo::store_f32(rdram, obj + object::velocity + 4, 0.0f);
                set_height(rdram, obj, actor, f32(rdram, upper_height));
                // A second phase that started before the rise turns into recovery once the actor
                // is up.
                if (word(rdram, second_phase) != 0) {
                    vexo::store_u32(rdram, recovering, 1);
                    vexo::store_u32(rdram, second_phase, 0);
                }
                start_state(rdram, ctx, obj, actor, state_rest);
            }
            break;
        case state_drop:
            // Unlike the fall, the drop does not call land_low, so at_upper and the vertical speed
            // are left as they were.
            vexo::store_u8(rdram, actor + variant_index, 2);
            approach_height(rdram, ctx, obj, actor, lower, f32(rdram, drop_rate));
            if (done)
                start_state(rdram, ctx, obj, actor, word(rdram, second_phase) != 0 ? state_rise : state_rest);
            break;
        default:
            break;
    }
}

// Collects the spots flagged 0x100 once (the first seven in array order), then makes one
// of them, drawn at random, the destination.
GAME_FUNCTION(actor_i_pick_spot) {
    // Spots are chosen only while the actor is at the upper level.
    if (word(rdram, at_upper) == 0) return;
    if (vexo::load_u8(rdram, spot_count) == 0) {
        const auto count = s32(rdram, waypoint_count);
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint32_t elem =
                abi::call(rdram, ctx, objb_array_elem, {waypoint_graph, static_cast<std::uint32_t>(i)});
            if ((vexo::load_u16(rdram, elem + waypoint_flags) & point_spot) == 0) continue;
            const std::uint32_t n = vexo::load_u8(rdram, spot_count);
            // The waypoint's array index is stored, not its position in the spot list; the walk
            // later uses it as the goal node.
            vexo::store_u32(rdram, spot_indices + 4 * n, static_cast<std::uint32_t>(i));
            for (std::uint32_t c = 0; c < 3; ++c)
                vexo::store_u32(rdram, spot_positions + spot_stride * n + 4 * c, word(rdram, elem + 4 * c));
            vexo::store_u8(rdram, spot_count, static_cast<std::uint8_t>(n + 1));
            if (n + 1 >= max_spots) break;
        }
    }
    // A level without spots leaves the destination as it was.
    const std::uint32_t count = vexo::load_u8(rdram, spot_count);
    if (count == 0) return;
    // For example, with 3 spots collected, a random value of 10 picks entry 10 % 3 = 1.
    const std::uint32_t k = rand(rdram, ctx) % count;
    vexo::store_u32(rdram, destination_index, word(rdram, spot_indices + 4 * k));
    for (std::uint32_t c = 0; c < 3; ++c)
        vexo::store_u32(rdram, destination + 4 * c, word(rdram, spot_positions + spot_stride * k + 4 * c));
}

GAME_FUNCTION(actor_i_walk) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, block_size + math::vec3_bytes);
    const std::uint32_t block = frame.at(0);
    const std::uint32_t local = frame.at(block_size);
    // The local point starts at zero, and it stays zero when no nearest point is found.
    store_point(rdram, local, {0.0f, 0.0f, 0.0f});
    set_bits(rdram, obj + object::flags, object::flag_root_motion);
    sense(rdram, ctx, obj, actor, block, 0, 1);
    vexo::store_f32(rdram, obj + object::velocity + 4, 0.0f);

    const bool upper = word(rdram, at_upper) != 0;
    // Route work is skipped when the entry flag bit 0x400 is set or it is not this actor's time
    // slot.
    if ((word(rdram, actor + brain::entry_flags) & state_flag_no_route) == 0 && at_time_slot(rdram, actor)) {
        const std::uint32_t tracked = word(rdram, actor + brain::word_88);
        // When the actor is low and tracking, both its node and the destination come from the
        // nearest lower points, to itself and to the tracked record. A miss (index -1) keeps the
        // old position but stores 0xFFFF as the node and 0xFFFFFFFF as destination_index.
        if (!upper && tracked != 0) {
            set_height(rdram, obj, actor, f32(rdram, lower_height));
            const NearestPoint near = nearest_flagged_point(rdram, ctx, point_lower, position_of(rdram, obj));
            if (near.index >= 0) store_point(rdram, local, near.position);
            vexo::store_u16(rdram, actor + brain::current_node, static_cast<std::uint16_t>(near.index));
            const NearestPoint goal = nearest_flagged_point(rdram, ctx, point_lower, position_of(rdram, tracked));
            if (goal.index >= 0) store_point(rdram, destination, goal.position);
            vexo::store_u32(rdram, destination_index, static_cast<std::uint32_t>(goal.index));
        } else if (upper) {
            set_height(rdram, obj, actor, f32(rdram, upper_height));
            const NearestPoint near = nearest_flagged_point(rdram, ctx, point_upper, position_of(rdram, obj));
            if (near.index >= 0) store_point(rdram, local, near.position);
            vexo::store_u16(rdram, actor + brain::current_node, static_cast<std::uint16_t>(near.index));
        }
        // Only the low 16 bits of destination_index go into the goal node.
        vexo::store_u16(rdram, actor + brain::goal_node, static_cast<std::uint16_t>(word(rdram, destination_index)));
        const std::uint32_t ok =
            abi::call_at(rdram, ctx, address::obj_path_waypoint,
                      {obj, actor, word(rdram, destination), word(rdram, destination + 4), word(rdram, destination + 8),
                       local});
        // Only variant 2 turns toward the returned local point, with a turn limit that depends on
        // the level it is on.
        if (ok != 0 && variant(rdram, actor) == 2) {
            const float a = angle_to(rdram, ctx, obj, local);
            abi::call(rdram, ctx, obj_clamp_step,
                      {obj, actor, upper ? upper_turn_bits : lower_turn_bits, math::bits(a)});
        }
    }

    if (variant(rdram, actor) == 2) {
        if (word(rdram, recovering) != 0) {
            const std::int32_t maximum = s32(rdram, actor + brain::initial_hit_points);
            // The gain is a share of the maximum per frame. For example, a maximum of 1000 with a
            // rate of 0.01 and a frame factor of 1 gives 10, and the result is then truncated and
            // clamped to the maximum.
            const float gain = static_cast<float>(maximum) *
                               (f32(rdram, recovery_rate) * f32(rdram, math::frame_time_factor));
            std::int32_t health = abi::truncate_to_s32(
                static_cast<float>(s32(rdram, actor + brain::hit_points)) + gain);
            const bool full = health >= maximum;
            if (full) health = maximum;
            vexo::store_u32(rdram, actor + brain::hit_points, static_cast<std::uint32_t>(health));
            // Full health ends the recovery, restarts the cycle bytes and rests, and skips the
            // rest of the walk.
            if (full) {
                vexo::store_u32(rdram, recovering, 0);
                restart_cycle_bytes(rdram, actor);
                start_state(rdram, ctx, obj, actor, state_rest);
                return;
            }
        }
        if (word(rdram, at_upper) == 0) {
            const float left = f32(rdram, lower_wait) - f32(rdram, math::frame_time_factor);
            vexo::store_f32(rdram, lower_wait, left);
            // When the lower wait runs out the actor rises at once, which also ends this call.
            if (left <= 0.0f) {
                start_state(rdram, ctx, obj, actor, state_rise);
                return;
            }
        } else if (dist_sq(rdram, ctx, destination, obj + object::position) <= f32(rdram, arrival_d2)) {
            // On arrival at the upper destination a new lower wait is drawn. The actor falls only
            // if it is tracking a record and not recovering; otherwise it rests.
            vexo::store_f32(rdram, lower_wait, rand_range(rdram, ctx, f32(rdram, wait_low), f32(rdram, wait_high)));
            if (word(rdram, actor + brain::word_88) != 0 && word(rdram, recovering) == 0) {
                start_state(rdram, ctx, obj, actor, state_fall);
            } else {
                restart_cycle_bytes(rdram, actor);
                start_state(rdram, ctx, obj, actor, state_rest);
            }
            return;
        }
    }

    // Attacks need a sensed object and the lower level.
    if (word(rdram, block + aim::object) == 0 || word(rdram, at_upper) != 0) return;
    abi::call(rdram, ctx, actor_tuning_a, {});
    // actor_tuning_a leaves a turn limit in float register 0; a target that is turned further away
    // than that is not attacked.
    if (std::abs(f32(rdram, block + aim::turn)) > vexo::fpr_f32(ctx, 0)) return;
    // The helper returns a state id, where zero means no attack. That state is started after the
    // entry-count flag is cleared, the cycle bytes are restarted and the alert latch is set.
    const std::uint32_t s = abi::call(rdram, ctx, actor_helper_b, {obj, actor, block});
    if (s == 0) return;
    clear_bits(rdram, obj + object::flags, object::flag_count_entries);
    restart_cycle_bytes(rdram, actor);
    vexo::store_u8(rdram, actor + brain::alert_latch, 1);
    start_state(rdram, ctx, obj, actor, s);
}

GAME_FUNCTION(actor_i_target_select) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Nothing is changed at zero health, not even the alert update.
    if (s32(rdram, actor + brain::hit_points) == 0) return;
    const std::uint32_t sub = word(rdram, obj + object::type_record);
    set_bits(rdram, sub + sub_sense_bits, 0x3C);
    // Keeps only the bits of mask 0x83E0 in the halfword at +0x98.
    vexo::store_u16(rdram, sub + sub_attack_fields, vexo::load_u16(rdram, sub + sub_attack_fields) & 0x83E0);

    // A level_float of zero or below targets the usable large record; above zero it targets the
    // cached helper object. When neither is found, the previous target and memory words remain.
    if (f32(rdram, level_float) <= 0.0f) {
        const std::uint32_t p = first_large_record(rdram, ctx);
        if (usable_large_record(rdram, p)) {
            vexo::store_u32(rdram, actor + brain::target, p);
            vexo::store_u32(rdram, actor + brain::word_7c, word(rdram, large_record_memory));
        }
    } else {
        if (word(rdram, cached_1613) == 0) {
            const std::int32_t count = s32(rdram, world::record + world::type1613_count);
            for (std::int32_t i = 0; i < count; ++i) {
                const std::uint32_t q = word(rdram, world::record + world::type1613_list + 4 * static_cast<std::uint32_t>(i));
                if (vexo::load_u16(rdram, q + object::type_id) == helper_type_id) vexo::store_u32(rdram, cached_1613, q);
            }
        }
        const std::uint32_t helper = word(rdram, cached_1613);
        if (helper != 0) {
            vexo::store_u32(rdram, actor + brain::target, helper);
            vexo::store_u32(rdram, actor + brain::word_7c, word(rdram, helper_memory));
        }
    }

    const std::uint32_t region = word(rdram, obj + object::floor_ref);
    // When there is no floor region, or its flag bit 1 is clear, the word at +0x354 is cleared.
    // The float at +0x160 is then moved toward memory_decay through math_approach_b, which takes
    // its inputs in float registers 12 and 14 and returns its result in register 0.
    if (region == 0 || (vexo::load_u16(rdram, region + region_flags) & region_flag) == 0) {
        vexo::store_u32(rdram, obj + object::word_354, 0);
        const std::uint32_t memory_at = actor + hurt_word_160;
        vexo::set_fpr_f32(ctx, 12, f32(rdram, memory_at));
        vexo::set_fpr_f32(ctx, 14, f32(rdram, memory_decay));
        abi::call(rdram, ctx, math_approach_b, {});
        vexo::store_f32(rdram, memory_at, vexo::fpr_f32(ctx, 0));
    } else {
        vexo::store_u32(rdram, obj + object::word_354, 1);
    }
    // Unlike the meter, this runs the alert update in every phase.
    abi::call(rdram, ctx, actor_alert_update, {obj, actor});
}

GAME_FUNCTION(actor_i_home_point) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const NearestPoint near = nearest_flagged_point(rdram, ctx, point_lower, position_of(rdram, obj));
    // When no lower point is found, the old home position stays but home_index becomes 0xFFFFFFFF.
    if (near.index >= 0) store_point(rdram, home_point, near.position);
    vexo::store_u32(rdram, home_index, static_cast<std::uint32_t>(near.index));
}

GAME_FUNCTION(actor_i_walk_home) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Only the reference and tracked words are cleared here; the tracking flag bit in brain::flags
    // is left as it is.
    vexo::store_u32(rdram, actor + brain::reference_object, 0);
    vexo::store_u32(rdram, actor + brain::word_88, 0);
    if (at_time_slot(rdram, actor)) {
        abi::StackFrame frame(ctx, math::vec3_bytes);
        const std::uint32_t local = frame.at(0);
        store_point(rdram, local, {0.0f, 0.0f, 0.0f});
        vexo::store_u16(rdram, actor + brain::goal_node, static_cast<std::uint16_t>(word(rdram, home_index)));
        const std::uint32_t ok = abi::call_at(
            rdram, ctx, address::obj_path_waypoint,
            {obj, actor, word(rdram, home_point), word(rdram, home_point + 4), word(rdram, home_point + 8), local});
        if (ok != 0) {
            const float a = angle_to(rdram, ctx, obj, local);
            abi::call(rdram, ctx, obj_clamp_step, {obj, actor, home_turn_bits, math::bits(a)});
        }
    }
    // Only variant 2 leaves the way home here: within the squared home distance it starts the
    // rise. Other variants keep walking until some other state is started.
    if (variant(rdram, actor) == 2 && dist_sq(rdram, ctx, home_point, obj + object::position) <= f32(rdram, home_arrival_d2))
        start_state(rdram, ctx, obj, actor, state_rise);
}

}  // namespace game
