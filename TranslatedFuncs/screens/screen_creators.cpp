// The creators of the front end's screens that the screen openers call: each builds its screen's
// object tree from the templates in the game's data (or one object with its handler) and gives
// the root back for the opener to push. The handlers the templates name belong to the screens.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

void create(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t templates, std::uint32_t count) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, ui_obj_create, {templates, count, 0})));
}

}  // namespace

GAME_FUNCTION(scr_roster_create_a) { create(rdram, ctx, 0x00436B2C, 7); }
GAME_FUNCTION(scr_roster_create_b) { create(rdram, ctx, 0x00436D78, 8); }
GAME_FUNCTION(scr_choice4_create) { create(rdram, ctx, 0x00436608, 7); }
GAME_FUNCTION(scr_tree_create_b) { create(rdram, ctx, 0x00432EB0, 3); }
GAME_FUNCTION(scr_mode_select_create) { create(rdram, ctx, 0x00435878, 10); }
GAME_FUNCTION(scr_setup_options_create) { create(rdram, ctx, 0x004382BC, 32); }

}  // namespace game
