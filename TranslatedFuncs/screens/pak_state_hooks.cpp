// Four routines the save and load screens ask where a pak could be made to fail: whether a
// repair or delete is to fail, whether the pak counts as damaged, and whether its free pages
// and free files are to count as none. In the game they all answer 0; tests replace them.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(util_return_zero_a) { vexo::return_s32(ctx, 0); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(util_return_zero_b) { vexo::return_s32(ctx, 0); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(util_return_zero_c) { vexo::return_s32(ctx, 0); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(util_return_zero_d) { vexo::return_s32(ctx, 0); }

}  // namespace game
