// Empty and constant routines among the game's small helpers.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {

GAME_FUNCTION(util_stub_a) {}

GAME_FUNCTION(util_return_zero) { vexo::return_s32(ctx, 0); }

GAME_FUNCTION(util_stub_b) {}

GAME_FUNCTION(util_stub_c) {}

}  // namespace game
