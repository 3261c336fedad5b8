// The pursuit type: it watches the first large record, runs along the waypoint graph away
// from it, turns with a limit graded by the angle left to turn, attacks through the attack
// choice, rests between attacks and, as type 705, shows its value on the meter.

#include <cstdint>

#include "../gfx/gfx2d_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/motion_records.hpp"
#include "../world/object_records.hpp"
#include "actor_steps.hpp"
#include "approach_calls.hpp"
#include "game/functions.hpp"
#include "pursuit_fields.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using actor_step::start_state;

// The turn limit rises from `base` toward `target` as the angle left to turn passes
// `threshold`, by `scale` per radian, at most by the fraction `most`.
struct GradedTurn {
    std::uint32_t base, threshold, scale, most, target;
};
constexpr GradedTurn turn_toward_target{0x800FBFE4, 0x800FBFE8, 0x800FBFEC, 0x800FBFF0, 0x800FBFF4};
constexpr GradedTurn turn_toward_pursued{0x800FBFF8, 0x800FBFFC, 0x800FC000, 0x800FC004, 0x800FC008};
constexpr GradedTurn turn_aiming{0x800FC00C, 0x800FC010, 0x800FC014, 0x800FC018, 0x800FC01C};
constexpr GradedTurn turn_path_ready{0x800FC028, 0x800FC02C, 0x800FC030, 0x800FC034, 0x800FC02C};
constexpr GradedTurn turn_path{0x800FC038, 0x800FC03C, 0x800FC040, 0x800FC044, 0x800FC048};
constexpr GradedTurn turn_chasing{0x800FC06C, 0x800FC070, 0x800FC074, 0x800FC078, 0x800FC07C};

// An attack is chosen while the first target lies within these angles on either side.
struct AttackCone {
    std::uint32_t negative, positive;
};
constexpr AttackCone aim_cone{0x800FC020, 0x800FC024};
constexpr AttackCone path_cone{0x800FC04C, 0x800FC050};
constexpr AttackCone chase_cone{0x800FC060, 0x800FC064};

constexpr std::uint32_t meter_scale = 0x800FBFD0;
constexpr std::uint32_t ready_rest = 0x800FBFD4;
constexpr std::uint32_t climb_scale = 0x800FBF60;
constexpr std::uint32_t climb_fastest = 0x800FBF64, sink_fastest = 0x800FBF68;
constexpr std::uint32_t pitch_scale = 0x800FBF70;  // f64
constexpr std::uint32_t pitch_highest = 0x800FBF78, pitch_lowest = 0x800FBF7C;
constexpr std::uint32_t lean_scale = 0x800FBF80;  // f64
constexpr std::uint32_t lean_highest = 0x800FBF88, lean_lowest = 0x800FBF8C;
constexpr std::uint32_t retarget_time = 0x800FBF90;
constexpr std::uint32_t relax_rate = 0x800FBFB0;
constexpr std::uint32_t arrival_without_target = 0x800FC058;
constexpr std::uint32_t arrival_at_waypoint = 0x800FC054;
constexpr std::uint32_t arrival_otherwise = 0x800FC05C;
constexpr std::uint32_t chase_cooldown = 0x800FC068;

constexpr std::uint32_t pitch_rate_bits = 0x3DB2B8C4;  // 5 degrees
constexpr std::uint32_t lean_rate_bits = 0x3E32B8C4;   // 10 degrees
constexpr std::uint32_t turn_limit_bits = 0x3E0EFA36;  // 8 degrees
constexpr std::uint32_t rest_short_bits = 0x42B40000;  // 90.0
constexpr std::uint32_t rest_long_bits = 0x41F00000;   // 30.0
constexpr std::uint32_t wait_short_bits = 0x42700000;  // 60.0
constexpr std::uint32_t wait_long_bits = 0x42F00000;   // 120.0

constexpr std::uint32_t last_alert_point = 0x8010594C;  // f32 x3
constexpr std::uint32_t alert_point = 0x80105940;       // f32 x3

constexpr std::uint16_t meter_type_id = 705;
constexpr std::uint32_t flag_no_waypoint = 0x80000;
constexpr std::int32_t target_kind_object = 2, target_kind_waypoint = 4;
constexpr std::uint16_t waypoint_flag_stop = 0x1;
constexpr std::uint32_t waypoint_flags = 0x14;  // u16 of a path element

constexpr std::uint32_t state_walk = 3, state_run = 4, state_attack = 6, state_flee = 7, state_rest = 10,
                        state_alerted = 12, state_stop = 11;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

float frame_time(const std::uint8_t* rdram) { return f32(rdram, math::frame_time_factor); }

std::int8_t current_state(const std::uint8_t* rdram, std::uint32_t actor) {
    return vexo::load_s8(rdram, actor + brain::current_id);
}

std::int32_t variant_index(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    return static_cast<std::int32_t>(abi::call(rdram, ctx, actor_get_b187, {obj, actor}));
}

void graded_turn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, const GradedTurn& g,
                 float angle) {
    const float size = angle < 0.0f ? -angle : angle;
    const float threshold = f32(rdram, g.threshold);
    float k = 0.0f;
    if (!(size < threshold)) {
        k = (size - threshold) * f32(rdram, g.scale);
        if (k > f32(rdram, g.most)) k = f32(rdram, g.most);
    }
    const float base = f32(rdram, g.base);
    const float rate = base + (f32(rdram, g.target) - base) * k;
    actor_step::turn(rdram, ctx, obj, actor, rate, angle);
}

// Starts the attack the attack choice names when the first target lies within the cone;
// true when one started.
bool choose_attack(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t block,
                   const AttackCone& cone) {
    if (vexo::load_u32(rdram, block + aim::pair_reference + aim::object) == 0) return false;
    const float a = f32(rdram, block + aim::pair_reference + aim::turn);
    const bool inside = a < 0.0f ? -a <= f32(rdram, cone.negative) : a <= f32(rdram, cone.positive);
    if (!inside) return false;
    const std::uint32_t v = abi::call(rdram, ctx, actor_helper_b, {obj, actor, block});
    if (v != 14 && v != 17 && v != 18) return false;
    vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
    start_state(rdram, ctx, obj, actor, v);
    return true;
}

float clamp_high_then_low(float v, float high, float low) {
    if (v > high) v = high;
    if (v < low) v = low;
    return v;
}

using approach_calls::approach_bits;

float relax(std::uint8_t* rdram, MipsContext* ctx, float value) {
    return approach_calls::toward_zero(rdram, ctx, value, f32(rdram, relax_rate));
}

float blend(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t from_bits,
            std::uint32_t to_bits) {
    abi::call(rdram, ctx, actor_blend, {obj, actor, from_bits, to_bits});
    return vexo::fpr_f32(ctx, 0);
}

void sense(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t block,
           std::uint32_t second, std::uint32_t first) {
    actor_step::sense(rdram, ctx, obj, actor, block, second, first);
}

// The ready flag and rest timer of the per-step control (see actor_pursuit_control).
void count_rest(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    const std::uint32_t rest = actor + brain::word_44;
    const std::int8_t ready = vexo::load_s8(rdram, actor + brain::alert_latch);
    if (ready == 1) {
        const float left = f32(rdram, rest) - frame_time(rdram);
        vexo::store_f32(rdram, rest, left);
        if (left <= 0.0f) {
            vexo::store_f32(rdram, rest, 0.0f);
            vexo::store_u8(rdram, actor + brain::alert_latch, 0);
            start_state(rdram, ctx, obj, actor, state_rest);
        }
    } else if (ready == 0) {
        if (f32(rdram, ready_rest) < f32(rdram, rest)) {
            vexo::store_u8(rdram, actor + brain::alert_latch, 1);
            if (abi::call(rdram, ctx, actor_variant_mask_test, {obj, actor}) != 0)
                start_state(rdram, ctx, obj, actor, state_alerted);
            math::store_vec3(rdram, alert_point, math::load_vec3(rdram, last_alert_point));
        } else if (f32(rdram, rest) > 0.0f) {
            const float left = f32(rdram, rest) - frame_time(rdram);
            vexo::store_f32(rdram, rest, left < 0.0f ? 0.0f : left);
        }
        vexo::store_f32(rdram, actor + pursuit::rest_174, 0.0f);
    }
}

}  // namespace

// Per step: the meter of type 705, then, in any state but 0, the no-waypoint flag, the rest
// cycle and the reach test that starts the attack state.
GAME_FUNCTION(actor_pursuit_control) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::int32_t value = vexo::load_s32(rdram, actor + brain::hit_points);
    const bool shows_meter = vexo::load_u16(rdram, obj + object::type_id) == meter_type_id;
    if (value == 0) {
        if (shows_meter) abi::call(rdram, ctx, actor_clear_word40, {gfx2d::state::record});
        return;
    }
    if (shows_meter) {
        std::int32_t meter = 0;
        if (value >= 0) {
            const float share = static_cast<float>(value) /
                                static_cast<float>(vexo::load_s32(rdram, actor + brain::initial_hit_points));
            meter = abi::truncate_to_s32(share * f32(rdram, meter_scale));
        }
        abi::call(rdram, ctx, actor_set_word44, {gfx2d::state::record, static_cast<std::uint32_t>(meter)});
    }
    if (current_state(rdram, actor) == 0) return;

    const std::uint32_t flags = vexo::load_u32(rdram, actor + brain::flags);
    const bool none = vexo::load_s32(rdram, actor + pursuit::no_waypoint) == 1;
    vexo::store_u32(rdram, actor + brain::flags, none ? flags | flag_no_waypoint : flags & ~flag_no_waypoint);
    count_rest(rdram, ctx, obj, actor);

    if (current_state(rdram, actor) == state_attack) return;
    const std::uint32_t cooldown = actor + pursuit::reach_cooldown;
    if (f32(rdram, cooldown) > 0.0f) {
        vexo::store_f32(rdram, cooldown, f32(rdram, cooldown) - frame_time(rdram));
        vexo::store_u32(rdram, actor + pursuit::no_waypoint, 0);
    } else if (abi::call(rdram, ctx, actor_target_in_range, {obj, actor, 0}) == 1) {
        start_state(rdram, ctx, obj, actor, state_attack);
    }
}

// a2 the target block, a3 the step record: the second variant climbs or sinks with the
// pursued record and tilts with its climb and turn; every variant turns toward it, and
// redraws its retarget timer while it faces an object of another variant.
GAME_FUNCTION(actor_pursuit_pitch) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t block = vexo::arg_u32(ctx, 2);
    const std::uint32_t step = vexo::arg_u32(ctx, 3);
    const std::uint32_t second = block + aim::pair_target;
    if (variant_index(rdram, ctx, obj, actor) == 1) {
        const std::uint32_t vy_at = obj + object::velocity + 4;
        vexo::set_fpr_f32(ctx, 12, f32(rdram, vy_at));
        vexo::set_fpr_f32(ctx, 14, f32(rdram, second + aim::delta + 4));
        const float bound = f32(rdram, climb_scale) * f32(rdram, step + motion::length);
        abi::call(rdram, ctx, math_limit, {obj, actor, math::bits(bound)});
        float vy = vexo::fpr_f32(ctx, 0);
        if (vy > f32(rdram, climb_fastest))
            vy = f32(rdram, climb_fastest);
        else if (vy < f32(rdram, sink_fastest))
            vy = f32(rdram, sink_fastest);
        vexo::store_f32(rdram, vy_at, vy);

        const float p =
            clamp_high_then_low(static_cast<float>(-static_cast<double>(vy) * vexo::load_f64(rdram, pitch_scale)),
                                f32(rdram, pitch_highest), f32(rdram, pitch_lowest));
        vexo::store_f32(rdram, actor + pursuit::pitch_tilt,
                        approach_bits(rdram, ctx, f32(rdram, actor + pursuit::pitch_tilt), p, pitch_rate_bits));
        const float q = clamp_high_then_low(
            static_cast<float>(static_cast<double>(f32(rdram, second + aim::turn)) * vexo::load_f64(rdram, lean_scale)),
            f32(rdram, lean_highest), f32(rdram, lean_lowest));
        vexo::store_f32(rdram, actor + pursuit::turn_tilt,
                        approach_bits(rdram, ctx, f32(rdram, actor + pursuit::turn_tilt), q, lean_rate_bits));
    }
    abi::call(rdram, ctx, obj_clamp_step, {obj, actor, turn_limit_bits, vexo::load_u32(rdram, second + aim::turn)});

    const std::uint32_t other = vexo::load_u32(rdram, second + aim::object);
    if (vexo::load_s32(rdram, second + aim::code) == target_kind_object && other != 0 &&
        f32(rdram, actor + pursuit::retarget_timer) > f32(rdram, retarget_time)) {
        if (variant_index(rdram, ctx, obj, actor) != variant_index(rdram, ctx, other, other + object::brain)) {
            vexo::set_fpr_f32(ctx, 12, 0.0f);
            vexo::set_fpr_f32(ctx, 14, f32(rdram, retarget_time));
            abi::call(rdram, ctx, math_rand_range, {});
            vexo::store_f32(rdram, actor + pursuit::retarget_timer, vexo::fpr_f32(ctx, 0));
        }
    }
}

// Per state: senses, climbs and turns, attacks when the attack choice names an attack (and
// rests after it), and rests when the wait has run out.
GAME_FUNCTION(actor_pursuit_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, aim::pair_size + motion::size);
    const std::uint32_t block = frame.at(0);
    const std::uint32_t step = frame.at(aim::pair_size);
    sense(rdram, ctx, obj, actor, block, 1, 1);
    abi::call(rdram, ctx, obj_vector_delta, {obj, actor, step});
    abi::call(rdram, ctx, actor_pursuit_pitch, {obj, actor, block, step});

    const std::uint32_t v = abi::call(rdram, ctx, actor_helper_b, {obj, actor, block});
    if (v != 0) {
        vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
        start_state(rdram, ctx, obj, actor, v);
        vexo::store_u8(rdram, actor + brain::alert_latch, 0);
        vexo::store_f32(rdram, actor + brain::word_44, blend(rdram, ctx, obj, actor, rest_short_bits, rest_long_bits));
    }
    const std::uint32_t wait = actor + brain::word_64;
    vexo::store_f32(rdram, wait, f32(rdram, wait) + frame_time(rdram));
    if (f32(rdram, wait) > blend(rdram, ctx, obj, actor, wait_short_bits, wait_long_bits)) {
        vexo::store_f32(rdram, wait, 0.0f);
        start_state(rdram, ctx, obj, actor, state_rest);
    }
}

// Per state: the tilts relax toward level and the rest timer runs until it raises the
// ready flag.
GAME_FUNCTION(actor_pursuit_relax) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    if (!(variant_index(rdram, ctx, obj, actor) == 1 && current_state(rdram, actor) == state_run)) {
        vexo::store_f32(rdram, actor + pursuit::turn_tilt, relax(rdram, ctx, f32(rdram, actor + pursuit::turn_tilt)));
        vexo::store_f32(rdram, actor + pursuit::pitch_tilt, relax(rdram, ctx, f32(rdram, actor + pursuit::pitch_tilt)));
    }
    if (vexo::load_s8(rdram, actor + brain::alert_latch) == 0) {
        const float left = f32(rdram, actor + brain::word_44) - frame_time(rdram);
        vexo::store_f32(rdram, actor + brain::word_44, left);
        if (left < 0.0f) vexo::store_u8(rdram, actor + brain::alert_latch, 1);
    }
}

// Per state: turns toward the first target (or the pursued record), picks a new animation
// after each cycle, runs once ready and walks once the state's wait is over.
GAME_FUNCTION(actor_turn_anim_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, aim::pair_size);
    const std::uint32_t block = frame.at(0);
    sense(rdram, ctx, obj, actor, block, 1, 1);
    if (vexo::load_u32(rdram, block + aim::pair_reference + aim::object) != 0)
        graded_turn(rdram, ctx, obj, actor, turn_toward_target, f32(rdram, block + aim::pair_reference + aim::turn));
    else
        graded_turn(rdram, ctx, obj, actor, turn_toward_pursued, f32(rdram, block + aim::pair_target + aim::turn));

    if (vexo::load_u8(rdram, actor + brain::finished_count) != 0) {
        vexo::store_u8(rdram, obj + object::anim_ended, 0);
        vexo::store_u8(rdram, obj + object::entry_started_123, 1);
        vexo::store_u8(rdram, obj + object::entry_started_137, 1);
        if (variant_index(rdram, ctx, obj, actor) == 0) {
            const std::uint32_t g = abi::call(rdram, ctx, tabsel_entry_106e80, {obj, actor});
            if (static_cast<std::int32_t>(g) != -1) {
                const auto avoid = static_cast<std::uint32_t>(
                    static_cast<std::int32_t>(vexo::load_s8(rdram, actor + brain::anim_index)));
                vexo::store_u8(rdram, actor + brain::anim_index,
                               static_cast<std::uint8_t>(abi::call(rdram, ctx, obj_anim_pick, {obj, g, avoid})));
                vexo::store_u16(rdram, actor + brain::anim_id, static_cast<std::uint16_t>(g));
            }
        }
        actor_step::restart_cycles(rdram, actor);
    }
    if (vexo::load_s8(rdram, actor + brain::alert_latch) == 1) start_state(rdram, ctx, obj, actor, state_run);
    if (f32(rdram, actor + brain::entry_time) >= f32(rdram, actor + brain::word_64))
        start_state(rdram, ctx, obj, actor, state_walk);
}

// Per state: faces the pursued record as its first target, attacks when it can and runs
// while a waypoint leads away. v0 1 when an attack started.
GAME_FUNCTION(actor_aim_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, aim::pair_size);
    const std::uint32_t block = frame.at(0);
    vexo::store_u32(rdram, block + aim::pair_reference + aim::object,
                    abi::call(rdram, ctx, obj_get_34, {pursuit::pursued_holder}));
    sense(rdram, ctx, obj, actor, block, 0, 1);
    graded_turn(rdram, ctx, obj, actor, turn_aiming, f32(rdram, block + aim::pair_reference + aim::turn));
    if (choose_attack(rdram, ctx, obj, actor, block, aim_cone)) {
        vexo::return_s32(ctx, 1);
        return;
    }
    vexo::return_s32(ctx, 0);
    if (vexo::load_s32(rdram, actor + pursuit::no_waypoint) == 0) start_state(rdram, ctx, obj, actor, state_run);
}

// a3 the mode: runs while ready in that mode and walks otherwise, turns, attacks when it
// can, and follows its path: a waypoint reached stops the run at a stop element and
// steps the path on at any other. v0 1 when an attack started.
GAME_FUNCTION(actor_path_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const auto mode = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    abi::StackFrame frame(ctx, aim::pair_size);
    const std::uint32_t block = frame.at(0);
    sense(rdram, ctx, obj, actor, block, 1, static_cast<std::uint32_t>(mode));

    const std::int32_t f = vexo::load_s8(rdram, actor + brain::alert_latch);
    if (f != 0) {
        if (f == mode && current_state(rdram, actor) != state_run) start_state(rdram, ctx, obj, actor, state_run);
    } else if (current_state(rdram, actor) != state_walk) {
        start_state(rdram, ctx, obj, actor, state_walk);
    }
    if ((f == 0 || f == mode) && vexo::load_s8(rdram, actor + brain::alert_latch) == 1) {
        float a;
        if (vexo::load_u32(rdram, block + aim::pair_reference + aim::object) != 0) {
            a = f32(rdram, block + aim::pair_reference + aim::turn);
        } else {
            a = f32(rdram, block + aim::pair_target + aim::turn);
            vexo::store_u8(rdram, actor + brain::alert_latch, 0);
        }
        graded_turn(rdram, ctx, obj, actor, turn_path_ready, a);
    } else {
        graded_turn(rdram, ctx, obj, actor, turn_path, f32(rdram, block + aim::pair_target + aim::turn));
    }
    if (choose_attack(rdram, ctx, obj, actor, block, path_cone)) {
        vexo::return_s32(ctx, 1);
        return;
    }
    vexo::return_s32(ctx, 0);

    const std::int32_t kind = vexo::load_s32(rdram, block + aim::pair_target + aim::code);
    std::uint32_t arrival = arrival_otherwise;
    if (kind == 0)
        arrival = arrival_without_target;
    else if (kind == target_kind_waypoint)
        arrival = current_state(rdram, actor) == state_walk ? arrival_otherwise : arrival_at_waypoint;
    const std::uint32_t path = actor + brain::world_ref;
    if (f32(rdram, block + aim::pair_target + aim::delta_length) <= f32(rdram, arrival) &&
        kind == target_kind_waypoint) {
        // A path the level does not hold has no stop mark: it is stepped on.
        const std::uint32_t element = abi::call(rdram, ctx, world_ref_elem, {path});
        if (element != 0 && (vexo::load_u16(rdram, element + waypoint_flags) & waypoint_flag_stop) != 0) {
            start_state(rdram, ctx, obj, actor, state_stop);
            return;
        }
        abi::call(rdram, ctx, world_ref_advance, {path});
    }
    abi::call(rdram, ctx, actor_helper_c, {obj, actor});
}

// Per state: senses the pursued record; within reach it flees when no waypoint leads away
// (and holds off the reach test for a while) or turns toward it, out of reach it attacks
// when it can or runs.
GAME_FUNCTION(actor_chase_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, aim::pair_size);
    const std::uint32_t block = frame.at(0);
    abi::call(rdram, ctx, actor_pursuit_sense, {obj, actor, block});
    if (abi::call(rdram, ctx, actor_target_in_range, {obj, actor, 0}) != 0) {
        if (vexo::load_s32(rdram, actor + pursuit::no_waypoint) == 1) {
            vexo::store_f32(rdram, actor + pursuit::reach_cooldown, f32(rdram, chase_cooldown));
            start_state(rdram, ctx, obj, actor, state_flee);
        } else if (vexo::load_u32(rdram, block + aim::pair_target + aim::object) != 0) {
            graded_turn(rdram, ctx, obj, actor, turn_chasing, f32(rdram, block + aim::pair_target + aim::turn));
        }
    } else if (!choose_attack(rdram, ctx, obj, actor, block, chase_cone)) {
        start_state(rdram, ctx, obj, actor, state_run);
    }
}

}  // namespace game
