#pragma once
// How a game function is defined. Every game function (translated, or a native function
// entered in the section tables) must stay reachable after the mod system writes its
// 12-byte redirect over the function's entry, so callers must not depend on its body:
// no inlining, cloning or interprocedural register allocation, and a 16-byte aligned
// entry so the redirect never reaches into the next function.

#include <cstdint>

#include "vexo/mips_context.hpp"

#define VEXO_GAME_FUNCTION_ATTRIBUTES __attribute__((noipa, aligned(16)))

// GAME_FUNCTION(name) { body }: defines game function `name` (the name in the function
// list) with the (rdram, ctx) shape. Use it inside namespace game.
#define GAME_FUNCTION(name) \
    VEXO_GAME_FUNCTION_ATTRIBUTES void name([[maybe_unused]] std::uint8_t* rdram, [[maybe_unused]] MipsContext* ctx)
