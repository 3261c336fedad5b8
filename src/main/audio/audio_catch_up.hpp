#pragma once
// Catching up with a device queue that has run long: each 100 ms queued halves the new
// block once more, by keeping only every 2^k-th stereo frame.

#include <cstddef>
#include <cstdint>

namespace varkon {

// A shift of 31 leaves no frame of any block the port submits; larger shifts are not
// defined on the lengths, so longer queues use this one.
inline constexpr unsigned max_catch_up_shift = 31;

// k for `queued_bytes` of stereo 32-bit float audio at `output_rate` Hz: the queued
// time in whole tenths of a second, at most max_catch_up_shift; 0 for a rate of 0.
unsigned audio_catch_up_shift(std::uint64_t queued_bytes, std::uint32_t output_rate);

// Keeps frame j * 2^shift of the stereo float frames in `samples` (`length` bytes) as
// frame j, in place, and returns the bytes kept: (length >> shift) rounded down to whole
// 8-byte frames.
std::size_t apply_audio_catch_up(float* samples, std::size_t length, unsigned shift);

}  // namespace varkon
