// Steps that move an actor by its velocity: pushed sideways away from the reference object or
// slowed down, sent to a random point around home, or bobbing at a surface.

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

// Routines of the callback group, reached by game address.
constexpr std::uint32_t actor_blend_at = 0x0029A9D0;
constexpr std::uint32_t actor_release_after_time_at = 0x0029A8B4;

// Push-or-damp constants: the push (f32) and the damping of x/z and of y (f64).
struct PushRule {
    std::uint32_t push, damp_xz, damp_y;
};
constexpr PushRule push_step_rule{0x800FBF94, 0x800FBF98, 0x800FBFA0};
constexpr PushRule push_target_rule{0x800FBFB4, 0x800FBFB8, 0x800FBFC0};
constexpr std::uint32_t push_half_angle_bits = 0x3EB2B8C4;  // 20 degrees
constexpr std::uint32_t push_turn_bits = 0x3E0EFA36;        // 8 degrees
constexpr float push_blend_from = 60.0f, push_blend_to = 30.0f;

constexpr std::uint32_t wander_radius = 0x800FBD40;
constexpr std::uint32_t wander_angle_low = 0x800FBD44, wander_angle_high = 0x800FBD48;
constexpr std::uint32_t entry_move_filter = 0xC;  // word of a state entry

constexpr std::uint32_t bob_phase_rate = 0x800FBD54;
constexpr std::uint32_t bob_frequency = 0x800FBD58, bob_amplitude = 0x800FBD5C, bob_offset = 0x800FBD60;
constexpr std::uint32_t bob_rise_limit = 0x800FBD64, bob_sink_limit = 0x800FBD68;
constexpr std::uint32_t bob_rate_bits = 0x4123D70A;  // 10.24

constexpr std::uint32_t state_walk = 4, state_surfaced = 62;

constexpr std::uint32_t pair_size = (aim::pair_size + 7) & ~7u;
constexpr std::uint32_t matrix_size = 64;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

// Inside the cone of the reference object the actor is pushed to the side away from it,
// along its own facing; outside it its velocity is damped.
void push_or_damp(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, PushRule rule) {
    const std::uint32_t target = vexo::load_u32(rdram, actor + brain::reference_object);
    if (target == 0) return;
    const auto side =
        static_cast<std::int32_t>(abi::call(rdram, ctx, obj_target_angles, {obj, actor, target, push_half_angle_bits}));
    const std::uint32_t velocity = obj + object::velocity;
    if (side != 0) {
        abi::StackFrame frame(ctx, matrix_size + 2 * math::vec3_bytes);
        const std::uint32_t matrix = frame.at(0), push = frame.at(matrix_size),
                            turned = frame.at(matrix_size + math::vec3_bytes);
        math::store_vec3(rdram, push, {-static_cast<float>(side) * f32(rdram, rule.push), 0.0f, 0.0f});
        abi::call(rdram, ctx, math_mtx_rot_y, {matrix, vexo::load_u32(rdram, obj + object::heading)});
        abi::call(rdram, ctx, math_mtx_xform_point, {matrix, push, turned});
        const math::Vec3 v = math::load_vec3(rdram, velocity), d = math::load_vec3(rdram, turned);
        math::store_vec3(rdram, velocity, {v.x + d.x, v.y + d.y, v.z + d.z});
        return;
    }
    const double xz = vexo::load_f64(rdram, rule.damp_xz), y = vexo::load_f64(rdram, rule.damp_y);
    const math::Vec3 v = math::load_vec3(rdram, velocity);
    math::store_vec3(rdram, velocity,
                     {static_cast<float>(v.x * xz), static_cast<float>(v.y * y), static_cast<float>(v.z * xz)});
}

float draw(std::uint8_t* rdram, MipsContext* ctx, float low, float high) {
    vexo::set_fpr_f32(ctx, 12, low);
    vexo::set_fpr_f32(ctx, 14, high);
    abi::call(rdram, ctx, math_rand_range, {});
    return vexo::fpr_f32(ctx, 0);
}

}  // namespace

GAME_FUNCTION(actor_push_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    {
        abi::StackFrame frame(ctx, pair_size);
        const std::uint32_t pair = frame.at(0);
        actor_step::sense(rdram, ctx, obj, actor, pair, 1, 1);
        abi::call(rdram, ctx, obj_clamp_step, {obj, actor, push_turn_bits, vexo::load_u32(rdram, pair + aim::turn)});
    }
    abi::call_at(rdram, ctx, actor_blend_at, {obj, actor, math::bits(push_blend_from), math::bits(push_blend_to)});
    if (f32(rdram, actor + brain::entry_time) > vexo::fpr_f32(ctx, 0)) start_state(rdram, ctx, obj, actor, state_walk);
    push_or_damp(rdram, ctx, obj, actor, push_step_rule);
}

GAME_FUNCTION(actor_push_target) {
    push_or_damp(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), push_target_rule);
}

// Moves the object toward a random point within the wander radius of home (the sub-record's
// radius where its type has one), with the move filter of the current state entry.
GAME_FUNCTION(actor_wander_pick) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    float radius = f32(rdram, wander_radius);
    if (abi::call(rdram, ctx, obj_typeflag_10, {obj}) != 0) {
        abi::call(rdram, ctx, obj_kind1_float_40, {obj});
        radius = vexo::fpr_f32(ctx, 0);
    }
    const float d = draw(rdram, ctx, 0.0f, radius);
    const float a = draw(rdram, ctx, f32(rdram, wander_angle_low), f32(rdram, wander_angle_high));
    const math::Vec3 home = math::load_vec3(rdram, actor + brain::home_point);
    const float x = math::call_cosf(rdram, ctx, a) * d + home.x;
    const float z = math::call_sinf(rdram, ctx, a) * d + home.z;
    const std::uint32_t entry = vexo::load_u32(rdram, actor + brain::current_entry);
    abi::call(
        rdram, ctx, s0_float_1237,
        {obj, math::bits(x), math::bits(home.y), math::bits(z), vexo::load_u32(rdram, entry + entry_move_filter)});
    math::store_vec3(rdram, actor + brain::frame_start_position, math::load_vec3(rdram, obj + object::position));
}

// Follows the surface height of the aim target with a bobbing offset, within two limits,
// and surfaces (state 62) once it reaches it.
GAME_FUNCTION(actor_bob_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const auto surfaced = [&] {
        return vexo::load_s8(rdram, actor + brain::current_id) == static_cast<std::int8_t>(state_surfaced);
    };
    if (surfaced()) abi::call_at(rdram, ctx, actor_release_after_time_at, {obj, actor});

    abi::StackFrame frame(ctx, pair_size);
    const std::uint32_t pair = frame.at(0);
    const std::uint32_t surface_y = pair + aim::pair_target + aim::point + 4;
    const std::uint32_t climb = pair + aim::pair_target + aim::delta + 4;
    actor_step::sense(rdram, ctx, obj, actor, pair, 1, 0);

    const float phase =
        f32(rdram, actor + brain::word_64) + f32(rdram, bob_phase_rate) * f32(rdram, math::frame_time_factor);
    vexo::store_f32(rdram, actor + brain::word_64, phase);
    const float s = math::call_sinf(rdram, ctx, f32(rdram, bob_frequency) * phase) * f32(rdram, bob_amplitude) +
                    f32(rdram, bob_offset);
    vexo::store_f32(rdram, climb, f32(rdram, climb) + s);

    const std::uint32_t vy_at = obj + object::velocity + 4;
    vexo::set_fpr_f32(ctx, 12, f32(rdram, vy_at));
    vexo::set_fpr_f32(ctx, 14, f32(rdram, climb));
    abi::call(rdram, ctx, math_approach, {obj, actor, bob_rate_bits});
    float vy = vexo::fpr_f32(ctx, 0);
    if (vy > f32(rdram, bob_rise_limit))
        vy = f32(rdram, bob_rise_limit);
    else if (vy < f32(rdram, bob_sink_limit))
        vy = f32(rdram, bob_sink_limit);
    vexo::store_f32(rdram, vy_at, vy);

    if (f32(rdram, obj + object::position + 4) + vy >= f32(rdram, surface_y)) {
        vexo::store_f32(rdram, vy_at, f32(rdram, climb));
        if (!surfaced()) start_state(rdram, ctx, obj, actor, state_surfaced);
    }
}

}  // namespace game
