#pragma once
// The console's audio interface (osAiSetFrequency, osAiSetNextBuffer and the queued
// length), forwarded to the port's audio callbacks. The callbacks are stored by
// ostrel::set_audio_callbacks (callbacks.hpp).

#include <cstdint>

namespace ostrel {

// Sample buffers are played only from the console's 8 MiB of physical memory.
inline constexpr std::uint32_t audio_rdram_window = 0x800000;
inline constexpr std::uint32_t initial_audio_frequency = 48000;

// Sets the rate to 48000 Hz.
void init_audio();
void set_audio_frequency(std::uint32_t frequency);

// osAiSetNextBuffer core: hands the buffer's 16-bit samples to the port. A buffer outside
// the window is skipped (reported once per run).
void queue_audio_buffer(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t size);

// Bytes still queued for output, less one video frame's worth of audio, floored at 0.
std::uint32_t get_remaining_audio_bytes();

}  // namespace ostrel
