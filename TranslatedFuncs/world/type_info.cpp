// The info record of a type id: the multi-player one when the descriptor has one and the
// match is not the one-player game, else the one-player record.

#include <cstdint>

#include "game/functions.hpp"
#include "play_modes.hpp"
#include "type_descriptors.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a0 type id; v0 (and v1) the info record or 0, a0 the descriptor.
GAME_FUNCTION(obj_type_info) {
    const std::uint32_t id = vexo::arg_u32(ctx, 0);
    // Only the ids 0 to 26 have descriptors: -1, the current type of a player without an
    // item, would follow the word in front of the table.
    if (id >= static_cast<std::uint32_t>(type_desc::type_ids)) {
        vexo::return_s32(ctx, 0);
        ctx->gpr[vexo::reg::v1] = 0;
        return;
    }
    const std::uint32_t descriptor = vexo::load_u32(rdram, type_desc::descriptor_slot(id));
    std::uint32_t info = 0;
    if (!play_mode::one_player(rdram)) info = vexo::load_u32(rdram, descriptor + type_desc::info_multi);
    if (info == 0) info = vexo::load_u32(rdram, descriptor + type_desc::info_single);
    vexo::return_s32(ctx, static_cast<std::int32_t>(info));
    ctx->gpr[vexo::reg::v1] = ctx->gpr[vexo::reg::v0];
    ctx->gpr[vexo::reg::a0] = vexo::sign_extend(descriptor);
}

}  // namespace game
