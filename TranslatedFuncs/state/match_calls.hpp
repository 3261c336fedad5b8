#pragma once
// Match routines that game code reaches only by direct call, so the function table holds no
// entry for them: the game address they stand at is another routine's in the table.

#include <cstdint>

#include "vexo/game_function.hpp"

namespace game {

// Restarts the match with the same contestants: the live values reset, scores kept.
VEXO_GAME_FUNCTION_ATTRIBUTES void match_restart(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace game
