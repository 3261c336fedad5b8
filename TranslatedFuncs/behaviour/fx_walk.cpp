// The per-frame walk over the live effect elements: every element of the three active lists is
// stepped, aged, expired at the end of its life or ended when it leaves the activity box, and
// its light follows it. Also the impact actions an element's step triggers.

#include <array>

#include "../core/list_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "fx_element_records.hpp"
#include "fx_end_sequence.hpp"
#include "fx_reaction_records.hpp"
#include "fx_reaction_rows.hpp"
#include "fx_system_records.hpp"
#include "fx_update_records.hpp"
#include "fx_walk_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_u32;
namespace el = effect::element;
namespace wk = effect::walk;
namespace il = intrusive_list;

std::uint32_t flags_of(const std::uint8_t* rdram, std::uint32_t e) { return load_u32(rdram, e + el::flags); }

// Effects count as frozen while the game state word holds either frozen value or the pause byte is
// non-zero. fx_list_update still runs its collection pass before it checks this.
bool frozen(const std::uint8_t* rdram) {
    const std::int32_t state = vexo::load_s32(rdram, wk::game_state);
    return state == wk::state_frozen_a || state == wk::state_frozen_b || vexo::load_u8(rdram, effect::globals::paused) != 0;
}

// The box holds its minimum and excludes its maximum on every axis.
bool inside_activity_box(const std::uint8_t* rdram, std::uint32_t e) {
    // Checks x, y and z in turn. A NaN coordinate fails both comparisons, so the element counts as
    // outside.
    for (std::uint32_t i = 0; i < 3; ++i) {
        const float p = load_f32(rdram, e + el::position + 4 * i);
        if (!(load_f32(rdram, wk::activity_min + 4 * i) <= p && p < load_f32(rdram, wk::activity_max + 4 * i))) return false;
    }
    return true;
}

// A held element is left as it is even after its life is over. Otherwise fx_element_end runs
// first, and only then does the pool take the element back.
void expire_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t system, std::uint32_t e) {
    if ((flags_of(rdram, e) & wk::flag_hold) != 0) return;
    call(rdram, ctx, fx_element_end, {e});
    effect::pool::end_element(rdram, ctx, system, e);
}

// Turns the light back on, since step_element switched it off, then moves it to the element. Each
// coordinate is truncated to an integer and stored in 16 bits, so 12.9 becomes 12 and only the low
// half of the integer is kept. The radius is the global scale times the element's own light
// strength.
void follow_with_light(std::uint8_t* rdram, std::uint32_t e) {
    const std::uint32_t light = load_u32(rdram, e + el::light);
    if (light == 0) return;
    vexo::store_u16(rdram, light + wk::light::active, 1);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::int32_t p = abi::truncate_to_s32(load_f32(rdram, e + el::position + 4 * i));
        vexo::store_u16(rdram, light + wk::light::position + 2 * i, static_cast<std::uint16_t>(p));
    }
    vexo::store_f32(rdram, light + wk::light::radius,
                    load_f32(rdram, wk::light_radius_scale) * load_f32(rdram, e + el::light_strength));
}

// Only elements that this frame's collection marked and that are live are stepped. The light goes
// dark at the start, so an element that expires or leaves the box this frame leaves its light off.
// Only a completed update turns it back on.
void step_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t system, std::uint32_t e) {
    const std::uint32_t flags = flags_of(rdram, e);
    if ((flags & (el::flag_collected | wk::flag_live)) != (el::flag_collected | wk::flag_live)) return;
    store_u32(rdram, e + el::flags, flags & ~wk::flags_cleared_per_step);
    const std::uint32_t light = load_u32(rdram, e + el::light);
    if (light != 0) vexo::store_u16(rdram, light + wk::light::active, 0);

    const std::int16_t lifetime = vexo::load_s16(rdram, e + el::lifetime);
    // The flags are read again because the store above cleared the per-step bits. A lifetime of 30
    // expires once age reaches 30.0, and a lifetime of 1 expires whatever the age.
    if (static_cast<float>(lifetime) <= load_f32(rdram, e + el::age) || lifetime == 1 ||
        (flags_of(rdram, e) & wk::flag_expire) != 0) {
        expire_element(rdram, ctx, system, e);
        return;
    }
    // An element outside the box is ended straight through the pool, with no fx_element_end and no
    // check of flag_hold. Elements of the waiting type skip the step and keep their age.
    if (!inside_activity_box(rdram, e)) {
        if (vexo::load_u16(rdram, e + el::effect_id) != wk::id_waits_outside) effect::pool::end_element(rdram, ctx, system, e);
        return;
    }
    // stepping_mode holds its value only while fx_element_update runs, and is reset to 0 right
    // after it.
    store_u32(rdram, wk::stepping_mode, wk::stepping_value);
    call(rdram, ctx, fx_element_update, {e});
    store_u32(rdram, wk::stepping_mode, 0);
    follow_with_light(rdram, e);
    // The age grows by the frame step, which fx_list_update has already scaled by the time scale
    // for this walk.
    vexo::store_f32(rdram, e + el::age, load_f32(rdram, e + el::age) + load_f32(rdram, effect::update::frame_step));
}

}  // namespace

// a0 effect system: one frame of every live element.
GAME_FUNCTION(fx_list_update) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    // The pool holds 128 elements, so the collection cannot overflow.
    std::array<std::uint32_t, effect::system::slot_count> collected{};
    std::uint32_t count = 0;
    // First gathers every element of the active lists into a local array, following pool_next, so
    // that elements ended during stepping cannot break the walk. Each gathered element gets
    // flag_collected and loses flag_matrix_built.
    for (std::uint32_t k = 0; k < effect::system::active_list_count; ++k) {
        const std::uint32_t list = system + effect::system::active_lists + il::size * k;
        for (std::uint32_t e = load_u32(rdram, list + il::head); e != 0 && count < collected.size();
             e = load_u32(rdram, e + el::pool_next)) {
            collected[count++] = e;
            store_u32(rdram, e + el::flags, (flags_of(rdram, e) & ~el::flag_matrix_built) | el::flag_collected);
        }
    }
    // While frozen nothing ages or moves, but the elements stay collected with their matrix flag
    // cleared.
    if (frozen(rdram)) return;

    // The frame step is scaled only for this walk: a step of 1.0 with a time scale of 0.5 ages
    // each element by 0.5. The unscaled value is restored afterwards.
    const float saved_step = load_f32(rdram, effect::update::frame_step);
    vexo::store_f32(rdram, effect::update::frame_step, saved_step * load_f32(rdram, effect::update::time_scale));
    for (std::uint32_t i = 0; i < count; ++i) step_element(rdram, ctx, system, collected[i]);
    vexo::store_f32(rdram, effect::update::frame_step, saved_step);
}

// a0 effect element: the event, follow-up effect and sound of its impact slot.
GAME_FUNCTION(fx_element_impact) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    // The alternative impact row is used when fx_element_alt_slots returns 1.
    const bool alt = call(rdram, ctx, fx_element_alt_slots, {e}) == 1;
    const effect::reaction::Row r = effect::reaction::read_row(rdram, e, alt ? wk::row_impact_alt : wk::row_impact);
    const math::Vec3 at = math::load_vec3(rdram, e + el::position);
    // The event, follow-up and sound are independent of each other, and each one is skipped when
    // its field equals none. The element is passed in both of send_event's first two places.
    if (r.event != effect::reaction::none)
        effect::reaction::send_event(rdram, ctx, e, e, r.event, at, r.event_word_a, r.event_word_b);
    if (r.follow_up != effect::reaction::none) {
        // The facing byte is taken as signed, so 0xFF is passed as -1, that is 0xFFFFFFFF.
        const auto placement = static_cast<std::int8_t>(vexo::load_u8(rdram, e + el::facing));
        call(rdram, ctx, fx_spawn_from_element, {e, r.follow_up, static_cast<std::uint32_t>(placement), 1});
    }
    // The sound id is sign-extended from 16 bits. The position goes as three raw float words and
    // also as the address of the element's position.
    if (r.sound != effect::reaction::none)
        call(rdram, ctx, snd_req_server_a,
             {static_cast<std::uint32_t>(static_cast<std::int16_t>(r.sound)), math::bits(at.x), math::bits(at.y),
              math::bits(at.z), e + el::position, e});
}

// a0 effect element: v0 = 1 while it uses the alternative action slots.
GAME_FUNCTION(fx_element_alt_slots) {
    // Returns exactly 1 or 0, whatever other bits the flag word holds.
    vexo::return_s32(ctx, (load_u32(rdram, vexo::arg_u32(ctx, 0) + el::flags) & wk::flag_alt_slots) != 0 ? 1 : 0);
}

}  // namespace game
