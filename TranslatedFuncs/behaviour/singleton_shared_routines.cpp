// Routines that types I, D and E share: their tinted draw handlers, the search for the
// nearest flagged point of a point array, the end of a hit reaction, the state changes after
// one animation cycle, two flag clears and two empty state routines.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "singleton_types.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using singleton::arg;

constexpr std::uint32_t actor_blend_at = 0x0029A9D0;
constexpr float release_blend_from = 1.0f, release_blend_to = 6.0f;

constexpr std::uint32_t point_count = 0x4;  // of the array record
constexpr std::uint32_t point_flags = 0xC;  // u16 of an element

constexpr std::uint32_t flag_walking = 0x20000;
constexpr std::uint32_t state_rest = 4, state_e_after_cycle = 13;

// Variant index 0 only: types I and E draw the shadow pass only in their first variant.
bool first_variant(const std::uint8_t* rdram, std::uint32_t actor) {
    return vexo::load_s8(rdram, actor + brain::state_index) == 0;
}

void end_hit_reaction(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t obj = arg(ctx, 0), actor = arg(ctx, 1);
    singleton::clear_bits(rdram, obj + object::flags, singleton::flag_hit_reaction);
    singleton::clear_bits(rdram, actor + brain::flags, singleton::actor_flag_reacting);
    abi::call_at(rdram, ctx, actor_blend_at,
                 {obj, actor, math::bits(release_blend_from), math::bits(release_blend_to)});
    vexo::store_f32(rdram, actor + singleton::reaction_timer, vexo::fpr_f32(ctx, 0));
}

void after_one_cycle(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t id) {
    const std::uint32_t obj = arg(ctx, 0), actor = arg(ctx, 1);
    if (vexo::load_u8(rdram, actor + brain::finished_count) != 0) singleton::start_state(rdram, ctx, obj, actor, id);
}

}  // namespace

GAME_FUNCTION(actor_i_draw) {
    singleton::draw_tinted(rdram, ctx, arg(ctx, 0), arg(ctx, 1), arg(ctx, 2), singleton::player_i,
                           first_variant(rdram, arg(ctx, 1)));
}

GAME_FUNCTION(actor_d_draw) {
    singleton::draw_tinted(rdram, ctx, arg(ctx, 0), arg(ctx, 1), arg(ctx, 2), singleton::player_d, true);
}

GAME_FUNCTION(actor_e_draw) {
    singleton::draw_tinted(rdram, ctx, arg(ctx, 0), arg(ctx, 1), arg(ctx, 2), singleton::player_e,
                           first_variant(rdram, arg(ctx, 1)));
}

// a0 array record, a1 mask, a2 point, a3 output vector: v0 the index of the nearest element
// whose flags share a bit with the mask, -1 when none does. Only a strictly nearer element
// replaces the choice; the output vector receives the chosen element's position.
GAME_FUNCTION(actor_nearest_flagged_point) {
    const std::uint32_t array = arg(ctx, 0), point = arg(ctx, 2), out = arg(ctx, 3);
    const auto mask = static_cast<std::uint16_t>(arg(ctx, 1));
    const math::Vec3 p = math::load_vec3(rdram, point);
    std::int32_t best = -1;
    float best_distance = 0.0f;
    for (std::int32_t i = 0; i < vexo::load_s32(rdram, array + point_count); ++i) {
        const std::uint32_t e = abi::call(rdram, ctx, objb_array_elem, {array, static_cast<std::uint32_t>(i)});
        const math::Vec3 q = math::load_vec3(rdram, e);
        const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        const float d = (dx * dx + dy * dy) + dz * dz;
        if ((best == -1 || d < best_distance) && (vexo::load_u16(rdram, e + point_flags) & mask) != 0) {
            for (std::uint32_t k = 0; k < 3; ++k) vexo::store_u32(rdram, out + 4 * k, vexo::load_u32(rdram, e + 4 * k));
            best = i;
            best_distance = d;
        }
    }
    vexo::return_s32(ctx, best);
}

GAME_FUNCTION(actor_i_release) { end_hit_reaction(rdram, ctx); }
GAME_FUNCTION(actor_d_release) { end_hit_reaction(rdram, ctx); }

GAME_FUNCTION(actor_i_cycle_to_4) {
    singleton::clear_bits(rdram, arg(ctx, 0) + object::flags, flag_walking);
    after_one_cycle(rdram, ctx, state_rest);
}

GAME_FUNCTION(actor_d_cycle_to_4) { after_one_cycle(rdram, ctx, state_rest); }

GAME_FUNCTION(actor_e_cycle_to_13) {
    if (vexo::load_u8(rdram, arg(ctx, 1) + brain::finished_count) == 0) return;
    vexo::store_u8(rdram, arg(ctx, 1) + brain::animated_id, 0xFF);
    singleton::start_state(rdram, ctx, arg(ctx, 0), arg(ctx, 1), state_e_after_cycle);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(actor_e_clear_flag_a) {
    singleton::clear_bits(rdram, arg(ctx, 0) + object::flags, singleton::flag_hit_reaction);
}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(actor_e_clear_flag_b) {
    singleton::clear_bits(rdram, arg(ctx, 0) + object::flags, singleton::flag_hit_reaction);
}

// The bodies below are shorter than the redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(actor_nop_d) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(actor_nop_e) {}

}  // namespace game
