#pragma once
// Small native functions the translated game calls in place of console-library and game
// routines: an empty routine; the ones game code calls directly are in game_natives.hpp
// and accessories.hpp.

#include <cstdint>

#include "accessories.hpp"
#include "game_natives.hpp"
#include "vexo/mips_context.hpp"

namespace varkon {

void varkon_stub_empty(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace varkon
