// Trigger objects (the world record's flag-2 list) start an entry of their own when a
// moving actor or player object crosses into or out of their radius in x and z.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

// Type-record kinds of the moving object that the trigger flags tell apart; a mover of any other
// kind matches neither, so it never starts an entry.
constexpr std::int32_t mover_player = 11;
constexpr std::int32_t mover_actor = 1;

constexpr std::uint32_t enter_radius_crossing = 0x24;  // f32, kind 6
// Every leave test reads this offset directly rather than a rule field; only kind 6 has nonzero
// leave bits, so kind 10 uses it only as its enter radius.
constexpr std::uint32_t leave_radius = 0x28;           // f32, kind 6; the enter radius of kind 10
constexpr std::uint32_t enter_radius_inside = 0x2C;    // f32, kind 7

// How a trigger kind reacts; flag bits of its type's +0x18 word allow each side per mover.
struct TriggerRule {
    // Matched against the kind word of the trigger's type record.
    std::int32_t kind;
    // Masks tested against the type's kind_flags word; a zero mask, as in the leave masks of kinds
    // 7 and 10, can never allow that side.
    std::uint32_t enter_player, enter_actor, leave_player, leave_actor;
    bool inside_test;  // enter whenever the move ends inside, not only when it crosses in
    // Offset in the type record of the f32 radius the enter test uses.
    std::uint32_t enter_radius;
    // When set, the trigger is skipped unless its height range and the mover's overlap, edges
    // included.
    bool needs_height_overlap;
    // When set, an enter also needs actor_bigrec_interact to return nonzero for this trigger and
    // mover.
    bool needs_interaction;
    std::uint32_t enter_argument;
};

// A trigger whose kind is not listed gets no rule and is skipped. Example: a kind 6 trigger with
// flag word 0x14 enters (0x4) and leaves (0x10) for players, but does nothing for actors.
constexpr TriggerRule rules[] = {
    {6, 0x4, 0x8, 0x10, 0x20, false, enter_radius_crossing, false, false, 0},
    {7, 0x8, 0x10, 0, 0, true, enter_radius_inside, true, false, 1},
    {10, 0x4, 0x8, 0, 0, false, leave_radius, true, true, 1},
};
constexpr std::uint32_t leave_argument = 1;

// Linear search; the first row with the kind wins.
const TriggerRule* rule_of(std::int32_t kind) {
    for (const TriggerRule& r : rules)
        if (r.kind == kind) return &r;
    return nullptr;
}

struct HeightRange {
    float low, high;
};

// Each call leaves its float result in f0, which is read before the next call overwrites it. Low
// is y plus the first result, and high is low plus the second. Example: y 10, results -2 and 5
// give {8, 13}.
HeightRange height_range(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const float y = vexo::load_f32(rdram, obj + object::position + 4);
    abi::call(rdram, ctx, obj_kind_value, {obj});
    const float low = y + vexo::fpr_f32(ctx, 0);
    abi::call(rdram, ctx, util_1361, {obj});
    return {low, low + vexo::fpr_f32(ctx, 0)};
}

// Only x and z count. The distance is left squared so it can be compared with a squared radius
// without a root.
float distance_xz_squared(const std::uint8_t* rdram, std::uint32_t trigger, math::Vec3 p) {
    const float dx = p.x - vexo::load_f32(rdram, trigger + object::position);
    const float dz = p.z - vexo::load_f32(rdram, trigger + object::position + 8);
    return dx * dx + dz * dz;
}

std::uint32_t type_word(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t field) {
    return vexo::load_u32(rdram, vexo::load_u32(rdram, obj + object::type_record) + field);
}

float type_f32(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t field) {
    return vexo::load_f32(rdram, vexo::load_u32(rdram, obj + object::type_record) + field);
}

// Passes the trigger, its brain block and the argument on to obj_start_entry_by_id.
void start_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t trigger, std::uint32_t argument) {
    abi::call(rdram, ctx, obj_start_entry_by_id, {trigger, trigger + object::brain, argument});
}

}  // namespace

// a0 not read, a1 moving object, a2 old position, a3 new position, stack word the world
// record.
GAME_FUNCTION(obj_update_state) {
    const std::uint32_t mover = vexo::arg_u32(ctx, 1);
    const math::Vec3 from = math::load_vec3(rdram, vexo::arg_u32(ctx, 2));
    const math::Vec3 to = math::load_vec3(rdram, vexo::arg_u32(ctx, 3));
    const std::uint32_t world_at = vexo::stack_arg_u32(rdram, ctx, 0);
    // An exact float match means nothing moved, so no radius can be crossed. The return comes
    // before any call is made.
    if (from.x == to.x && from.y == to.y && from.z == to.z) return;

    const auto mover_kind = static_cast<std::int32_t>(type_word(rdram, mover, type_record::kind));
    const bool player = mover_kind == mover_player;
    const bool actor = mover_kind == mover_actor;
    // Computed once for the mover and reused against every trigger.
    const HeightRange moving = height_range(rdram, ctx, mover);
    const std::int32_t count = vexo::load_s32(rdram, world_at + world::flag2_count);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t trigger = vexo::load_u32(rdram, world_at + world::flag2_list + 4 * static_cast<std::uint32_t>(i));
        // The mover may itself be in the flag-2 list; skipping it keeps it from triggering itself.
        if (trigger == mover) continue;
        const HeightRange range = height_range(rdram, ctx, trigger);
        const TriggerRule* rule = rule_of(static_cast<std::int32_t>(type_word(rdram, trigger, type_record::kind)));
        if (rule == nullptr) continue;
        // Inclusive test: ranges [0,5] and [5,9] count as overlapping.
        if (rule->needs_height_overlap && !(range.low <= moving.high && moving.low <= range.high)) continue;
        const std::uint32_t f = type_word(rdram, trigger, type_record::kind_flags);
        const bool enter = (player && (f & rule->enter_player) != 0) || (actor && (f & rule->enter_actor) != 0);
        const bool leave = (player && (f & rule->leave_player) != 0) || (actor && (f & rule->leave_actor) != 0);
        if (!enter && !leave) continue;
        const float d_old = distance_xz_squared(rdram, trigger, from);
        const float d_new = distance_xz_squared(rdram, trigger, to);
        if (enter) {
            const float r = type_f32(rdram, trigger, rule->enter_radius);
            const float r2 = r * r;
            // A crossing needs the old point strictly outside and the new one on or inside the
            // radius. Example: r 3 gives r2 9; d_old 10 with d_new 9 enters, but d_old 9 does not,
            // because the mover was already inside. inside_test fires on every move that ends
            // inside.
            const bool entered = rule->inside_test ? d_new <= r2 : (r2 < d_old && d_new <= r2);
            // Short-circuit order means the interaction call is made only for an entered trigger
            // whose rule asks for it.
            if (entered && (!rule->needs_interaction ||
                            abi::call(rdram, ctx, actor_bigrec_interact, {trigger, trigger + object::brain, mover}) != 0)) {
                start_entry(rdram, ctx, trigger, rule->enter_argument);
            }
        }
        if (leave) {
            const float r = type_f32(rdram, trigger, leave_radius);
            const float r2 = r * r;
            // This mirrors the enter test. Kind 6 reads different offsets for the enter and leave
            // radii, so one move can start both entries, with the enter first.
            if (d_old <= r2 && r2 < d_new) start_entry(rdram, ctx, trigger, leave_argument);
        }
    }
}

}  // namespace game
