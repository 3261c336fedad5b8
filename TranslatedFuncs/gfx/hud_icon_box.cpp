// The player's item icon centred in its view, framed by a box in the player's colour.

#include <bit>
#include <cstdint>

#include "game/functions.hpp"
#include "player_icon_box.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a0 player record or 0, a1 alpha factor (float).
GAME_FUNCTION(hud_draw_icon_box) {
    player_icon_box::draw(rdram, ctx, vexo::arg_u32(ctx, 0), std::bit_cast<float>(vexo::arg_u32(ctx, 1)),
                          {0x800F2FBC, 0x800F2FC0});
}

}  // namespace game
