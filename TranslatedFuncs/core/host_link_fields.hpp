#pragma once
// Multi-byte fields over the host link's byte handshake, most significant byte first.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::link {

// Receives `count` bytes into `value`; false as soon as a receive leaves the time-out
// flag set.
bool receive_field(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t count, std::uint32_t& value);
// Sends the low `count` bytes of `value`; false at the first send that times out.
bool send_field(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t count, std::uint32_t value);

}  // namespace game::link
