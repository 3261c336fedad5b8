// One frame of a live effect element: its phase, the large records' touch, growth, angles,
// steering, the level collision with its reactions and the trail; and the entry through
// which other code ends an element.

#include <algorithm>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "fx_element_records.hpp"
#include "fx_element_update_steps.hpp"
#include "fx_system_records.hpp"
#include "fx_update_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace el = effect::element;
namespace up = effect::update;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;

constexpr std::uint16_t id_vortex = 1224;

std::uint32_t definition_flags(const std::uint8_t* rdram, std::uint32_t element) {
    return load_u32(rdram, load_u32(rdram, element + el::definition) + effect::entry::flags);
}

void add_f32(std::uint8_t* rdram, std::uint32_t at, float amount) { store_f32(rdram, at, load_f32(rdram, at) + amount); }

// Ages and the phase accumulator.
void advance_time(std::uint8_t* rdram, std::uint32_t element, float dt) {
    math::store_vec3(rdram, element + el::previous_position, math::load_vec3(rdram, element + el::position));
    add_f32(rdram, element + el::total_age, dt);
    const float step = dt * load_f32(rdram, element + el::rate) * load_f32(rdram, up::time_scale) *
                       load_f32(rdram, up::animation_factor);
    add_f32(rdram, element + el::phase, step);
}

// Sizes that ease toward their rate times themselves, up to a cap; false when one of them
// went below zero.
bool grow_by_curves(std::uint8_t* rdram, std::uint32_t element, float dt) {
    const float caps[3] = {load_f32(rdram, up::curve_cap_wide), load_f32(rdram, up::curve_cap_wide),
                           load_f32(rdram, up::curve_cap_third)};
    bool alive = true;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const float size = load_f32(rdram, element + el::sizes + 4 * i);
        const float goal = std::min(size * load_f32(rdram, element + el::size_rates + 4 * i), caps[i]);
        const float grown = size + (goal - size) * dt;
        store_f32(rdram, element + el::sizes + 4 * i, grown);
        alive = alive && !(grown < 0.0f);
    }
    return alive;
}

// Sizes that grow by their rates, the first two scaled, each held at its cap.
void grow_linearly(std::uint8_t* rdram, std::uint32_t element, float dt) {
    const float factor = load_f32(rdram, up::linear_growth);
    const float caps[3] = {load_f32(rdram, up::linear_cap_wide), load_f32(rdram, up::linear_cap_wide),
                           load_f32(rdram, up::linear_cap_third)};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const float step = load_f32(rdram, element + el::size_rates + 4 * i) * dt;
        const float grown = load_f32(rdram, element + el::sizes + 4 * i) + (i < 2 ? step * factor : step);
        store_f32(rdram, element + el::sizes + 4 * i, grown > caps[i] ? caps[i] : grown);
    }
}

void turn_angles(std::uint8_t* rdram, std::uint32_t element, float dt) {
    for (std::uint32_t i = 0; i < 3; ++i)
        add_f32(rdram, element + el::angles + 4 * i, load_f32(rdram, element + el::angle_rates + 4 * i) * dt);
}

// At rest on the ground or floating still: no collision pass and no trail this frame.
bool at_rest(const std::uint8_t* rdram, std::uint32_t element) {
    const float gravity = load_f32(rdram, element + el::gravity);
    const bool grounded = gravity == 0.0f || (gravity < 0.0f && load_f32(rdram, element + el::position + 4) == 0.0f);
    const math::Vec3 v = math::load_vec3(rdram, element + el::velocity);
    return grounded && v.x * v.x + v.y * v.y + v.z * v.z < load_f32(rdram, up::rest_speed_sq);
}

void remove_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    abi::call(rdram, ctx, fx_element_retire, {element});
    abi::call(rdram, ctx, fx_helper_b, {effect::system::address, element});
    abi::call(rdram, ctx, fx_helper_a, {element});
}

// Everything after the start check; the caller restores the frame step.
void update_started(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    if (vexo::load_u16(rdram, element + el::effect_id) == id_vortex) abi::call(rdram, ctx, fx_vortex_update, {element});
    up::run_phase_steps(rdram, ctx, element);
    if (up::taken_by_large_record(rdram, ctx, element)) return;

    const float dt = load_f32(rdram, up::frame_step);
    advance_time(rdram, element, dt);
    if ((definition_flags(rdram, element) & up::def_linear_growth) != 0) {
        grow_linearly(rdram, element, dt);
    } else if (!grow_by_curves(rdram, element, dt)) {
        remove_element(rdram, ctx, element);
        return;
    }
    turn_angles(rdram, element, dt);

    math::store_vec3(rdram, load_u32(rdram, effect::globals::scratch_pointer) + up::contact::vector,
                     math::load_vec3(rdram, element + el::velocity));
    abi::call(rdram, ctx, fx_element_impact, {element});
    abi::call(rdram, ctx, fx_element_steer, {element});
    if (at_rest(rdram, element)) return;

    if ((load_u32(rdram, element + el::flags) & up::flags_no_collision_pass) == 0) up::run_collision_pass(rdram, ctx, element);
    if ((load_u32(rdram, element + el::flags) & (el::flag_no_trail | el::flag_reactions)) == el::flag_reactions)
        abi::call(rdram, ctx, fx_element_trail, {element});
}

}  // namespace

// a0 effect element.
GAME_FUNCTION(fx_element_update) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    if (load_f32(rdram, element + el::age) < 0.0f) return;
    const std::uint32_t frame_step = load_u32(rdram, up::frame_step);
    update_started(rdram, ctx, element);
    vexo::store_u32(rdram, up::frame_step, frame_step);
}

// a0 effect element: its end reactions.
GAME_FUNCTION(fx_element_retire) { abi::call(rdram, ctx, fx_element_end, {vexo::arg_u32(ctx, 0)}); }

}  // namespace game
