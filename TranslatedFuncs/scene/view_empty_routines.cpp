// Routines of the view and frame start that have nothing to do; game data and the frame
// start still reach them by address.

#include "vexo/game_function.hpp"

namespace game {

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(view_nop_a) {}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(frame_begin_nop) {}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(view_nop_b) {}

}  // namespace game
