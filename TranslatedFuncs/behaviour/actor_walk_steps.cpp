// Per-state steps of walking actors: sense the reference object and turn toward it, or turn
// toward the alert point, then end the state by the animation's cycles, its time or a
// timer. One of them lets go of a held object part-way through one animation.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using actor_step::start_state;
using actor_step::turn;
using actor_step::turn_limit;

struct TurnLimits {
    std::uint32_t usual, after_approach;
};
constexpr TurnLimits walk_a_limits{0x800FBCC4, 0x800FBCC8};
constexpr TurnLimits walk_b_limits{0x800FBD18, 0x800FBD1C};
constexpr TurnLimits walk_c_limits{0x800FBE04, 0x800FBE08};
constexpr TurnLimits linked_limits{0x800FBD24, 0x800FBD28};
constexpr TurnLimits chase_point_limits{0x800FBCE8, 0x800FBCEC};
constexpr TurnLimits chase_point_b_limits{0x800FBE0C, 0x800FBE10};

constexpr std::uint32_t walk_b_random_turn_time = 0x800FBD20;
constexpr std::uint32_t linked_turn_scale = 0x800FBD30;        // f64
constexpr std::uint32_t linked_release_fraction = 0x800FBD38;  // f64
constexpr std::uint32_t face_target_patience = 0x800FBCF0;
constexpr std::uint32_t face_half_angle_bits = 0x3E860A93;  // 15 degrees

constexpr std::uint32_t alert_point = 0x80105940;  // f32 x3
constexpr std::uint32_t sub_walk_on = 0x20;        // sub-record word: not 0 walks on after a cycle
constexpr std::uint32_t flag_turning_anim = 0x8000;
constexpr std::int32_t turning_anim_first = 4400, turning_anim_last = 4554;
constexpr std::uint32_t release_anim = 10000;
constexpr std::uint32_t linked_release_state = 2;
constexpr std::int8_t chase_cycles = 5;

constexpr std::uint32_t state_idle = 10, state_walk = 4, state_turn_end = 20;

constexpr std::uint32_t pair_size = (aim::pair_size + 7) & ~7u;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

bool cycle_done(const std::uint8_t* rdram, std::uint32_t actor) {
    return vexo::load_u8(rdram, actor + brain::finished_count) != 0;
}

void raise_object_flags(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t bits) {
    vexo::store_u32(rdram, obj + object::flags, vexo::load_u32(rdram, obj + object::flags) | bits);
}

// Senses the reference object and turns toward it by at most the limit of the rule,
// multiplied by `scale`.
void sense_and_turn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, TurnLimits limits,
                    double scale = 1.0) {
    abi::StackFrame frame(ctx, pair_size);
    const std::uint32_t pair = frame.at(0);
    actor_step::sense(rdram, ctx, obj, actor, pair, 0, 1);
    const auto limit = static_cast<float>(turn_limit(rdram, actor, limits.usual, limits.after_approach) * scale);
    turn(rdram, ctx, obj, actor, limit, f32(rdram, pair + aim::turn));
}

void turn_to_alert_point(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor,
                         TurnLimits limits) {
    abi::call(rdram, ctx, obj_angle_to_point,
              {obj, vexo::load_u32(rdram, alert_point), vexo::load_u32(rdram, alert_point + 4),
               vexo::load_u32(rdram, alert_point + 8)});
    const float angle = vexo::fpr_f32(ctx, 0);
    turn(rdram, ctx, obj, actor, turn_limit(rdram, actor, limits.usual, limits.after_approach), angle);
}

bool in_range(std::int32_t v, std::int32_t first, std::int32_t last) { return v >= first && v <= last; }

}  // namespace

GAME_FUNCTION(actor_walk_step_a) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    sense_and_turn(rdram, ctx, obj, actor, walk_a_limits);
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    if (vexo::load_u32(rdram, sub + sub_walk_on) == 0)
        start_state(rdram, ctx, obj, actor, state_idle);
    else if (cycle_done(rdram, actor))
        start_state(rdram, ctx, obj, actor, state_walk);
}

GAME_FUNCTION(actor_walk_step_c) {
    sense_and_turn(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), walk_c_limits);
}

// Turns twice as fast. A turning animation ends the state once its timer has run out (and
// lets one more cycle play before that); any other animation ends it after a cycle.
GAME_FUNCTION(actor_walk_step_b) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    sense_and_turn(rdram, ctx, obj, actor, walk_b_limits, 2.0);
    const std::uint32_t flags_at = actor + brain::flags;
    if (in_range(vexo::load_u16(rdram, actor + brain::anim_id), turning_anim_first, turning_anim_last))
        vexo::store_u32(rdram, flags_at, vexo::load_u32(rdram, flags_at) | flag_turning_anim);
    const float left = f32(rdram, actor + brain::word_64) - f32(rdram, math::frame_time_factor);
    vexo::store_f32(rdram, actor + brain::word_64, left);
    if (cycle_done(rdram, actor)) {
        if ((vexo::load_u32(rdram, flags_at) & flag_turning_anim) == 0) {
            start_state(rdram, ctx, obj, actor, state_idle);
            raise_object_flags(rdram, obj, object::flag_root_motion);
        } else if (left <= 0.0f) {
            start_state(rdram, ctx, obj, actor, state_turn_end);
            raise_object_flags(rdram, obj, object::flag_root_motion);
        } else {
            vexo::store_u32(rdram, flags_at, vexo::load_u32(rdram, flags_at) & ~flag_turning_anim);
            vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
        }
    }
    if (f32(rdram, walk_b_random_turn_time) < f32(rdram, actor + brain::word_64))
        abi::call(rdram, ctx, actor_helper_c, {obj, actor});
}

// While the animation of id 10000 plays the actor turns, slower or faster by a factor, and
// lets go of the held object once the given fraction of the animation has played.
GAME_FUNCTION(actor_walk_linked_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t held = vexo::load_u32(rdram, actor + brain::linked_actor_object);
    const auto playing =
        static_cast<std::int32_t>(abi::call(rdram, ctx, obj_anim_pick, {obj, release_anim, 0xFFFFFFFF}));
    if (playing == vexo::load_s16(rdram, obj + object::anim_index)) {
        sense_and_turn(rdram, ctx, obj, actor, linked_limits, vexo::load_f64(rdram, linked_turn_scale));
        const double release_at = static_cast<double>(vexo::load_s16(rdram, obj + object::anim_length)) *
                                  vexo::load_f64(rdram, linked_release_fraction);
        if (held != 0 && release_at <= static_cast<double>(f32(rdram, obj + object::anim_time))) {
            start_state(rdram, ctx, held, held + object::brain, linked_release_state);
            vexo::store_u32(rdram, actor + brain::linked_actor_object, 0);
        }
    }
    if (cycle_done(rdram, actor)) start_state(rdram, ctx, obj, actor, state_idle);
}

GAME_FUNCTION(actor_chase_point_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    turn_to_alert_point(rdram, ctx, obj, actor, chase_point_limits);
    if (vexo::load_s8(rdram, actor + brain::finished_count) >= chase_cycles)
        abi::call(rdram, ctx, actor_helper_d, {obj, actor});
}

GAME_FUNCTION(actor_chase_point_step_b) {
    turn_to_alert_point(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), chase_point_b_limits);
}

// Facing animations keep the state while the reference object stays in the cone (restarting
// the state time) and end it after a while without it; other animations end after a cycle.
GAME_FUNCTION(actor_face_target_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    raise_object_flags(rdram, obj, object::flag_root_motion);
    const std::int32_t anim = vexo::load_u16(rdram, actor + brain::anim_id);
    if (in_range(anim, 8300, 8304) || in_range(anim, 8310, 8314) || in_range(anim, 8320, 8324)) {
        const std::uint32_t side =
            abi::call(rdram, ctx, obj_target_angles,
                      {obj, actor, vexo::load_u32(rdram, actor + brain::reference_object), face_half_angle_bits});
        if (side != 0)
            vexo::store_f32(rdram, actor + brain::entry_time, 0.0f);
        else if (f32(rdram, face_target_patience) < f32(rdram, actor + brain::entry_time))
            start_state(rdram, ctx, obj, actor, state_idle);
    } else if (cycle_done(rdram, actor)) {
        start_state(rdram, ctx, obj, actor, state_idle);
    }
}

}  // namespace game
