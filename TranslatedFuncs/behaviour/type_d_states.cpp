// Type D in its states: aiming its yaw at the target, choosing an attack in reach,
// switching between its two variants, its meter and its look-tracking.

#include <bit>
#include <cmath>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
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

// State handlers for type D. Each takes the object in argument 0 and the actor in argument 1, and
// most reserve an aim block on the stack of block_size bytes. aim_yaw fills that block through
// actor_d_aim, and attack_pick then reads it through actor_d_attack_pick. The f32 words at
// 0x8016A7xx are shared by every call: actor_d_aim adjusts yaw_rate each time, and pool_a and
// pool_b gate the variant states and feed the meter's health sum. The variant states swap the
// behaviour table once cycle_done reports the current cycle complete.
constexpr std::uint32_t pool_a = 0x8016A760, pool_b = 0x8016A770;  // f32
constexpr std::uint32_t random_yaw = 0x8016A780;                  // f32
constexpr std::uint32_t yaw_rate = 0x8016A790;                    // f32
constexpr std::uint32_t script_player = 0x8016A7A0;
constexpr std::uint32_t health_sum = 0x8016A810, previous_health_sum = 0x8016A820;
// These words hold the behaviour table addresses; the variant states copy the word, not the
// address itself.
constexpr std::uint32_t variant0_table = 0x80108A58, variant1_table = 0x80108A5C;

// Thresholds read from game memory as f32. The _d2 values are squared distances, compared with
// dist_sq.
constexpr std::uint32_t close_d2 = 0x800FC324;
constexpr std::uint32_t facing_left = 0x800FC328, facing_right = 0x800FC32C;
constexpr std::uint32_t reach_d2 = 0x800FC330;
constexpr std::uint32_t reach_left = 0x800FC334, reach_right = 0x800FC338;
constexpr std::uint32_t aim_far = 0x800FC33C;
constexpr std::uint32_t yaw_low = 0x800FC340, yaw_high = 0x800FC344, yaw_edge = 0x800FC348;
constexpr std::uint32_t yaw_avoided = 0x800FC34C, yaw_replacement = 0x800FC350;
constexpr std::uint32_t rate_rest = 0x800FC354, rate_turning = 0x800FC358;
constexpr std::uint32_t memory_time = 0x800FC368, meter_scale = 0x800FC36C;
constexpr std::uint32_t engage_near = 0x800FC370, engage_below = 0x800FC374, engage_variant1 = 0x800FC378;
constexpr std::uint32_t pitch_limit = 0x800FC37C;
// Bit pattern bit_cast to a float and used as the step by which yaw_rate grows toward
// rate_turning.
constexpr std::uint32_t rate_growth_bits = 0x3B64C38A;

constexpr std::uint32_t marker_position = brain::marker_point_b;  // f32 x3: where variant 1 aims from
constexpr std::uint32_t look_pitch = 0x28;                        // f32
constexpr std::uint32_t flag_track_large_record = 0x40000;
constexpr std::uint32_t flag_attack_again = 0x8000;
constexpr std::uint32_t state_flag_look_from_marker = 0x2;
constexpr std::uint32_t vector_y = 0x1C;  // of target record 1

// State ids passed to start_state; 39 and 41 are the variant-switch states.
constexpr std::uint32_t state_rest = 4, state_attack_near = 14, state_attack_far = 18;
constexpr std::uint32_t state_variant0 = 39, state_variant1 = 41;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_u32(rdram, at); }

// Clears the object's entry-count flag, resets the current and animated ids to 0xFF, and sets the
// alert latch before starting the state. It returns 1 so callers can assign its result directly.
std::uint32_t start_attack(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor,
                           std::uint32_t id) {
    clear_bits(rdram, obj + object::flags, object::flag_count_entries);
    vexo::store_u8(rdram, actor + brain::current_id, 0xFF);
    vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
    vexo::store_u8(rdram, actor + brain::alert_latch, 1);
    start_state(rdram, ctx, obj, actor, id);
    return 1;
}

// a is a signed turn: zero or positive is checked against right, negative by its magnitude against
// left. With right 0.5 and left 0.3, 0.4 is within and -0.4 is not.
bool within(float a, float right, float left) { return (a >= 0.0f && a <= right) || (a < 0.0f && -a <= left); }

// The nearest large record, 0 when the list is empty.
std::uint32_t nearest_large_record(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    return abi::call(rdram, ctx, obj_list_nearest,
                     {bigrec::holder, word(rdram, obj + object::position), word(rdram, obj + object::position + 4),
                      word(rdram, obj + object::position + 8)});
}

// Both wrappers route through the exported handlers below via abi::call, not direct C++ calls.
std::uint32_t attack_pick(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor,
                          std::uint32_t block) {
    return abi::call(rdram, ctx, actor_d_attack_pick, {obj, actor, block});
}

void aim_yaw(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t block) {
    abi::call(rdram, ctx, actor_d_aim, {obj, actor, block});
}

// Senses with the object standing at its marker point for the call.
void sense_from_marker(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor,
                       std::uint32_t block) {
    const math::Vec3 kept = math::load_vec3(rdram, obj + object::position);
    math::store_vec3(rdram, obj + object::position, math::load_vec3(rdram, actor + marker_position));
    sense(rdram, ctx, obj, actor, block, 0, 1);
    // Restoring the position keeps the marker point visible to sense alone.
    math::store_vec3(rdram, obj + object::position, kept);
}

// The yaw target of variant 1 toward a large record far off: the horizontal angle from it
// to the object, held out of the band beside the front.
float far_yaw_target(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t p) {
    // The callees take addresses, so the vector and the angle word live in this frame. The angle
    // sits after the vector.
    abi::StackFrame frame(ctx, math::vec3_bytes + 4);
    const std::uint32_t vec = frame.at(0), angle = frame.at(math::vec3_bytes);
    const math::Vec3 o = math::load_vec3(rdram, obj + object::position);
    const math::Vec3 q = math::load_vec3(rdram, p + object::position);
    math::store_vec3(rdram, vec, {o.x - q.x, o.y - q.y, o.z - q.z});
    abi::call(rdram, ctx, math_vec_xz_angle, {vec});
    vexo::store_f32(rdram, angle, vexo::fpr_f32(ctx, 0));
    abi::call(rdram, ctx, math_angle_wrap, {angle});
    float x = f32(rdram, angle);
    const float low = f32(rdram, yaw_low), high = f32(rdram, yaw_high), edge = f32(rdram, yaw_edge);
    // Angles from low up to 0 snap to 0. Angles below low, or positive but below high, are capped
    // at edge when at or above it. Other angles pass unchanged.
    if (x <= 0.0f && x >= low) {
        x = 0.0f;
    } else if ((x <= 0.0f && x < low) || (x > 0.0f && x < high)) {
        if (x >= edge) x = edge;
    }
    return x;
}

float random_yaw_target(std::uint8_t* rdram, MipsContext* ctx) {
    // Wraps the shared random yaw in place. The avoided value is replaced in memory, so later
    // calls also read the replacement.
    abi::call(rdram, ctx, math_angle_wrap, {random_yaw});
    if (f32(rdram, random_yaw) == f32(rdram, yaw_avoided)) vexo::store_f32(rdram, random_yaw, f32(rdram, yaw_replacement));
    return f32(rdram, random_yaw);
}

}  // namespace

// Returns 1 when it started an attack and 0 otherwise; both the aim block's object and the
// reference object are required. Facing means the heading is unchanged since the previous heading.
// Variant 1 inside close_d2 attacks near on an odd random number, otherwise far only when facing.
// Beyond that range it attacks far only when facing and the turn is within the facing limits.
// Other variants attack near within reach_d2 and the reach limits.
GAME_FUNCTION(actor_d_attack_pick) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t block = vexo::arg_u32(ctx, 2);
    const std::uint32_t target = word(rdram, actor + brain::reference_object);
    std::uint32_t result = 0;
    if (word(rdram, block + aim::object) != 0 && target != 0) {
        const float d2 = dist_sq(rdram, ctx, obj + object::position, target + object::position);
        const float a = f32(rdram, block + aim::turn);
        const bool facing = f32(rdram, obj + object::heading) == f32(rdram, actor + brain::previous_heading);
        if (variant(rdram, actor) == 1) {
            if (d2 <= f32(rdram, close_d2)) {
                if ((rand(rdram, ctx) & 1) != 0)
                    result = start_attack(rdram, ctx, obj, actor, state_attack_near);
                else if (facing)
                    result = start_attack(rdram, ctx, obj, actor, state_attack_far);
            } else if (facing && within(a, f32(rdram, facing_right), f32(rdram, facing_left))) {
                result = start_attack(rdram, ctx, obj, actor, state_attack_far);
            }
        } else if (d2 <= f32(rdram, reach_d2) && within(a, f32(rdram, reach_right), f32(rdram, reach_left))) {
            result = start_attack(rdram, ctx, obj, actor, state_attack_near);
        }
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

GAME_FUNCTION(actor_d_aim) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t block = vexo::arg_u32(ctx, 2);
    const std::int8_t v = variant(rdram, actor);
    if (v == 0) {
        sense(rdram, ctx, obj, actor, block, 0, 1);
        const std::uint32_t target = word(rdram, actor + brain::reference_object);
        // The raw yaw_rate word goes to obj_turn_to unconverted.
        if (target != 0) abi::call_at(rdram, ctx, address::obj_turn_to, {obj, actor, target, word(rdram, yaw_rate)});
    } else if (v == 1) {
        const std::uint32_t p = nearest_large_record(rdram, ctx, obj);
        // With no large record there is nothing to aim away from: the random yaw holds.
        const float d = p == 0 ? 0.0f : dist(rdram, ctx, obj + object::position, p + object::position);
        sense_from_marker(rdram, ctx, obj, actor, block);
        const float target =
            p != 0 && d >= f32(rdram, aim_far) ? far_yaw_target(rdram, ctx, obj, p) : random_yaw_target(rdram, ctx);
        const std::uint32_t yaw_at = obj + object::heading;
        vexo::store_f32(rdram, yaw_at, approach(rdram, ctx, f32(rdram, yaw_at), target, f32(rdram, yaw_rate)));
    }
    // Every variant, including those that did not turn, updates the rate. While the heading moves,
    // yaw_rate ramps toward rate_turning by the growth step; once it holds still, the rate drops
    // back to rate_rest.
    if (f32(rdram, obj + object::heading) != f32(rdram, actor + brain::previous_heading))
        vexo::store_f32(rdram, yaw_rate, approach(rdram, ctx, f32(rdram, yaw_rate), f32(rdram, rate_turning),
                                                  std::bit_cast<float>(rate_growth_bits)));
    else
        vexo::store_f32(rdram, yaw_rate, f32(rdram, rate_rest));
}

GAME_FUNCTION(actor_d_meter) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    static_cast<void>(obj);
    // A large record that is not in mode 1 becomes the target, with the memory time copied as a
    // raw word. No record, or mode 1, clears the four tracking words and the track flag.
    const std::uint32_t p = abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
    if (p != 0 && vexo::load_s32(rdram, p + large_record_mode) != 1) {
        vexo::store_u32(rdram, actor + brain::target, p);
        vexo::store_u32(rdram, actor + brain::word_7c, word(rdram, memory_time));
    } else {
        for (const std::uint32_t at : {brain::reference_object, brain::word_88, brain::target, brain::word_7c})
            vexo::store_u32(rdram, actor + at, 0);
        clear_bits(rdram, actor + brain::flags, flag_track_large_record);
    }
    const std::int32_t health = vexo::load_s32(rdram, actor + brain::hit_points);
    const std::int32_t maximum = vexo::load_s32(rdram, actor + brain::initial_hit_points);
    // The meter level is health over maximum times meter_scale, truncated. For example, 50 of 100
    // with a scale of 20 gives 10.
    const std::uint32_t level =
        math::truncate_word((static_cast<float>(health) / static_cast<float>(maximum)) * f32(rdram, meter_scale));
    // The health sum adds both pools to the health. It is stored before the script step and copied
    // to the previous sum at the end.
    vexo::store_f32(rdram, health_sum, (static_cast<float>(health) + f32(rdram, pool_b)) + f32(rdram, pool_a));
    abi::call(rdram, ctx, actor_set_word44, {meter_record, level});
    abi::call_at(rdram, ctx, address::script_player_step, {script_player});
    if (health == 0) abi::call(rdram, ctx, actor_clear_word40, {meter_record});
    vexo::store_f32(rdram, previous_health_sum, f32(rdram, health_sum));
}

GAME_FUNCTION(actor_d_engage) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, block_size);
    const std::uint32_t block = frame.at(0);
    // An INFINITY distance makes both range checks below fail. Variant 0 then always starts state
    // 39 and variant 1 starts nothing.
    const std::uint32_t p = nearest_large_record(rdram, ctx, obj);
    // With no large record it counts as far off.
    const float d = p == 0 ? INFINITY : dist(rdram, ctx, obj + object::position, p + object::position);
    // Aiming fills the block that attack_pick reads, and both run before the variant checks.
    aim_yaw(rdram, ctx, obj, actor, block);
    attack_pick(rdram, ctx, obj, actor, block);
    const bool pools = f32(rdram, pool_a) > 0.0f || f32(rdram, pool_b) > 0.0f;
    const std::int8_t v = variant(rdram, actor);
    if (v == 0) {
        // Variant 0 starts state 39 unless three things all hold: the record is near, the block's
        // vector y is below engage_below, and a pool is positive.
        if (!(d < f32(rdram, engage_near) && f32(rdram, block + vector_y) < f32(rdram, engage_below) && pools))
            start_state(rdram, ctx, obj, actor, state_variant0);
    } else if (v == 1) {
        if (d <= f32(rdram, engage_variant1) && pools) start_state(rdram, ctx, obj, actor, state_variant1);
    }
}

GAME_FUNCTION(actor_d_variant0) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, block_size);
    aim_yaw(rdram, ctx, obj, actor, frame.at(0));
    // Aiming runs on every call. The variant index, table and next state change only after the
    // cycle completes.
    if (!cycle_done(rdram, actor)) return;
    vexo::store_u8(rdram, actor + variant_index, 0);
    vexo::store_u32(rdram, actor + brain::behaviour_table, word(rdram, variant0_table));
    start_state(rdram, ctx, obj, actor, state_attack_near);
}

GAME_FUNCTION(actor_d_variant1) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, block_size);
    const std::uint32_t block = frame.at(0);
    aim_yaw(rdram, ctx, obj, actor, block);
    if (!cycle_done(rdram, actor)) return;
    vexo::store_u8(rdram, actor + variant_index, 1);
    vexo::store_u32(rdram, actor + brain::behaviour_table, word(rdram, variant1_table));
    // Uses the block filled by aim_yaw above and falls back to the rest state when no attack
    // starts.
    if (attack_pick(rdram, ctx, obj, actor, block) == 0) start_state(rdram, ctx, obj, actor, state_rest);
}

GAME_FUNCTION(actor_d_recover) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, block_size);
    const std::uint32_t block = frame.at(0);
    // Variant 1 keeps aiming throughout. Every variant aims again on completion, so the block is
    // fresh for the checks below.
    if (variant(rdram, actor) == 1) aim_yaw(rdram, ctx, obj, actor, block);
    if (!cycle_done(rdram, actor)) return;
    aim_yaw(rdram, ctx, obj, actor, block);
    // The && chain calls attack_pick only when an aim object exists, flag 0x8000 is set and the
    // state is 18.
    const bool again = word(rdram, block + aim::object) != 0 &&
                       (word(rdram, actor + brain::flags) & flag_attack_again) != 0 &&
                       state_id(rdram, actor) == static_cast<std::int8_t>(state_attack_far) &&
                       attack_pick(rdram, ctx, obj, actor, block) == 1;
    if (!again) start_state(rdram, ctx, obj, actor, state_rest);
}

GAME_FUNCTION(actor_d_settle) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Variant 1 runs the look step from its marker point with entry flag 2 set. It restores the
    // flag and position afterward and skips the pitch cap.
    if (variant(rdram, actor) == 1) {
        const math::Vec3 kept = math::load_vec3(rdram, obj + object::position);
        math::store_vec3(rdram, obj + object::position, math::load_vec3(rdram, actor + marker_position));
        set_bits(rdram, actor + brain::entry_flags, state_flag_look_from_marker);
        abi::call(rdram, ctx, actor_shared_a, {obj, actor, 0});
        clear_bits(rdram, actor + brain::entry_flags, state_flag_look_from_marker);
        math::store_vec3(rdram, obj + object::position, kept);
        return;
    }
    abi::call(rdram, ctx, actor_shared_a, {obj, actor, 0});
    // Other variants cap the look pitch at pitch_limit after the look step.
    if (f32(rdram, actor + look_pitch) > f32(rdram, pitch_limit))
        vexo::store_f32(rdram, actor + look_pitch, f32(rdram, pitch_limit));
}

}  // namespace game
