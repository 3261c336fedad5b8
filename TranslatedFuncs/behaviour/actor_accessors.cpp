// Accessors of the actor record that many behaviours share: the variant bytes and index,
// the linked object of the type area and the test of the current variant's field. They
// take the actor record in a1.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "actor_variants.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

GAME_FUNCTION(actor_set_b187) {
    vexo::store_u8(rdram, vexo::arg_u32(ctx, 1) + brain::state_index, static_cast<std::uint8_t>(vexo::arg_u32(ctx, 2)));
}

// a2 k, a3 value: stores variant byte k. a1 is left advanced by k, as the game's code leaves it.
GAME_FUNCTION(actor_set_b184_at) {
    const std::uint32_t at = vexo::arg_u32(ctx, 1) + vexo::arg_u32(ctx, 2);
    ctx->gpr[vexo::reg::a1] = vexo::sign_extend(at);
    vexo::store_u8(rdram, at + brain::state_bytes, static_cast<std::uint8_t>(vexo::arg_u32(ctx, 3)));
}

// The same code as actor_get_b184_at at a second address.
GAME_FUNCTION(actor_get_b184_at_b) {
    const std::uint32_t at = vexo::arg_u32(ctx, 1) + vexo::arg_u32(ctx, 2);
    ctx->gpr[vexo::reg::a1] = vexo::sign_extend(at);
    vexo::return_s32(ctx, vexo::load_s8(rdram, at + brain::state_bytes));
}

GAME_FUNCTION(actor_get_word168) { vexo::return_s32(ctx, static_cast<std::int32_t>(vexo::load_u32(rdram, vexo::arg_u32(ctx, 1) + brain::linked_actor_object))); }

// a2 the other object or 0. A linked object learns which object links it.
GAME_FUNCTION(actor_set_word168) {
    const std::uint32_t self = vexo::arg_u32(ctx, 0);
    const std::uint32_t other = vexo::arg_u32(ctx, 2);
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 1) + brain::linked_actor_object, other);
    if (other == 0) return;
    abi::call(rdram, ctx, actor_set_word160, {other, other + object::brain, self});
}

// v0 1 when the current variant's field of the sub-record's half +0xA6 is set. State 32
// and sub-records with bit 0x400 of word +4 have none.
GAME_FUNCTION(actor_variant_mask_test) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + object::type_record);
    std::int32_t result = 0;
    if (vexo::load_s8(rdram, actor + brain::current_id) != actor_variant::excluded_state &&
        (vexo::load_u32(rdram, sub + actor_variant::sub_flags) & actor_variant::sub_flag_no_variants) == 0) {
        const std::uint16_t mask = actor_variant::mask(vexo::load_s8(rdram, actor + brain::state_index));
        result = (vexo::load_u16(rdram, sub + actor_variant::sub_field_a6) & mask) != 0 ? 1 : 0;
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
