#pragma once
// The controller accessories the port reports, and the rumble set-up the game calls
// directly: osMotorInit's arguments answered from that report.

#include <cstdint>

#include "vexo/game_function.hpp"
#include "vexo/mips_context.hpp"

namespace varkon {

inline constexpr std::int32_t accessory_none = 0;
inline constexpr std::int32_t accessory_controller_pak = 1;
inline constexpr std::int32_t accessory_rumble_pak = 2;

// Controller 1 (channel 0) has a controller pak; the other ports have nothing.
std::int32_t pak_accessory_kind(std::int32_t channel);

// osMotorInit's arguments (a0 queue, a1 OSPfs, a2 channel): v0 = 1 with nothing
// inserted, 11 with a controller pak, the runtime's answer with a rumble pak.
void varkon_motor_init(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace varkon

namespace game {

// The game's repair call for a damaged pak (a0 OSPfs): the port's images are never
// damaged in the console's sense, so it only answers v0 = 0.
VEXO_GAME_FUNCTION_ATTRIBUTES void varkon_pak_stub_ok(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace game
