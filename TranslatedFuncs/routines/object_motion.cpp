// An object carried to the point it wants to reach this frame: through the collision sweep
// when it collides, with notices for the floor areas it leaves and enters and for the actor
// it bumps into, then its motion routine.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_access.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t default_filter = 0x801271C0;
constexpr std::uint32_t actor_filter_11 = 0x801272E0;
constexpr std::uint8_t actor_filter_byte = 11;
constexpr std::uint32_t filter_gravity = 0x08;  // f32 of the SweepFilter
constexpr std::uint32_t entry_filter = 0x0C;    // word of the behaviour entry

// Animation ids whose sweeps run without gravity.
constexpr std::uint32_t weightless_first = 11020;
constexpr std::uint32_t weightless_count = 8;

// Notices to the floor areas' linked records and to a bumped actor.
constexpr std::uint32_t notice_left = 0x80;
constexpr std::uint32_t notice_entered = 0x40;
constexpr std::uint32_t notice_contact = 0x20;

constexpr std::int32_t kind_actor = 1;

std::uint32_t choose_filter(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t entry) {
    std::uint32_t filter = load_u32(rdram, entry + entry_filter);
    if (filter == 0) filter = default_filter;
    const std::uint32_t type = object::type_of(rdram, obj);
    if (object::class_of(rdram, obj) == object::class_actor && object::kind_of(rdram, obj) == kind_actor &&
        vexo::load_u8(rdram, type + type_record::byte_74) == actor_filter_byte)
        filter = actor_filter_11;
    return filter;
}

bool weightless(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint32_t id = vexo::load_u16(rdram, obj + object::sweep_anim_id);
    if (id - weightless_first < weightless_count) return true;
    const std::int32_t kind = object::kind_of(rdram, obj);
    return kind == kind_actor && object::class_of(rdram, obj) == static_cast<std::uint8_t>(kind) &&
           load_u32(rdram, obj + object::word_354) != 0;
}

// The floor area left is told before the one entered; a move within one area tells nothing.
void floor_notices(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t left) {
    const std::uint32_t entered = load_u32(rdram, obj + object::floor_ref);
    if (entered == left) return;
    auto notify = [&](std::uint32_t triangle, std::uint32_t bits) {
        abi::call(rdram, ctx, objlink_spawn_b, {triangle, bits, obj});
    };
    if (left == 0) {
        if (entered != 0) notify(entered, notice_entered);
        return;
    }
    if (entered != 0) {
        if (vexo::load_u16(rdram, left) == vexo::load_u16(rdram, entered)) return;
        notify(left, notice_left);
        notify(load_u32(rdram, obj + object::floor_ref), notice_entered);
        return;
    }
    notify(left, notice_left);
    const std::uint32_t now = load_u32(rdram, obj + object::floor_ref);
    if (now != 0) notify(now, notice_entered);
}

}  // namespace

// a0 object, a1 address of the point it moves to this frame.
GAME_FUNCTION(obj_motion_step_00234658) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t target = vexo::arg_u32(ctx, 1);
    const std::uint32_t entry = load_u32(rdram, obj + object::current_entry);
    if ((object::flags_of(rdram, obj) & object::flag_rides_platforms) == 0 || entry == 0) {
        for (std::uint32_t k = 0; k < 12; k += 4) store_u32(rdram, obj + object::position + k, load_u32(rdram, target + k));
        return;
    }
    const std::uint32_t filter = choose_filter(rdram, obj, entry);
    const std::uint32_t gravity = load_u32(rdram, filter + filter_gravity);
    if (weightless(rdram, obj)) vexo::store_f32(rdram, filter + filter_gravity, 0.0f);

    const std::uint32_t floor_before = load_u32(rdram, obj + object::floor_ref);
    const std::uint32_t hits = abi::call(rdram, ctx, s0_float_1237,
                                         {obj, load_u32(rdram, target), load_u32(rdram, target + 4),
                                          load_u32(rdram, target + 8), filter});
    if (load_u32(rdram, obj + object::floor_ref) != floor_before)
        store_u32(rdram, obj + object::previous_floor_ref, floor_before);
    store_u32(rdram, filter + filter_gravity, gravity);

    if (object::kind_of(rdram, obj) == kind_actor) floor_notices(rdram, ctx, obj, floor_before);

    const std::uint32_t hit = load_u32(rdram, sweep::default_result + sweep::result::object);
    if (hits != 0 && (object::flags_of(rdram, obj) & object::flag_player) == 0 && object::kind_of(rdram, obj) == kind_actor &&
        hit != 0 && object::class_of(rdram, hit) == object::class_actor)
        abi::call(rdram, ctx, objlink_spawn, {hit, notice_contact, obj});

    const std::uint32_t routine = load_u32(rdram, obj + object::motion_routine);
    if (routine != 0) abi::call_at(rdram, ctx, routine, {obj, obj + object::brain, filter});
}

}  // namespace game
