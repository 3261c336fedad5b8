#pragma once
// Small native functions the translated game calls in place of console-library and game
// routines: the rumble start-up answer and an empty routine; the ones game code calls
// directly are in game_natives.hpp.

#include <cstdint>

#include "game_natives.hpp"
#include "vexo/mips_context.hpp"

namespace varkon {

// osMotorInit's arguments (a0 queue, a1 OSPfs, a2 channel): v0 = 1 with nothing
// inserted, 11 with a controller pak, the runtime's answer with a rumble pak.
void varkon_motor_init(std::uint8_t* rdram, MipsContext* ctx);

void varkon_stub_empty(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace varkon
