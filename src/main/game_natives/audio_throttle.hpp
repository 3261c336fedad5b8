#pragma once
// Pacing of the game's audio thread against the sound device: the game may run at most
// two buffers ahead of what the port has queued.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace varkon {

// The AI status bit the game's pacing loop waits on: the buffer queue is full.
inline constexpr std::uint32_t ai_status_full = 0x80000000;

void set_audio_throttle_rate(std::uint32_t rate);
// The buffers allowed since the last call; the count starts again from 0.
std::uint32_t take_pending_audio_buffers();

// v0 = ai_status_full (zero-extended) to hold the game back, or 0 to let it produce one
// more buffer.
void varkon_audio_throttle(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace varkon
