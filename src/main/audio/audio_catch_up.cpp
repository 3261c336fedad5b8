/*
 * Thins a block of stereo float audio when the device queue has grown long. audio_catch_up_shift
 * turns the queued bytes into a shift k, and apply_audio_catch_up then keeps every 2^k-th frame,
 * packed at the start of the block.
 */
#include "audio_catch_up.hpp"

#include <algorithm>

namespace varkon {

namespace {

constexpr std::uint64_t bytes_per_frame = 8;  // two 32-bit floats
constexpr std::uint64_t microseconds_per_step = 100000;

}  // namespace

unsigned audio_catch_up_shift(std::uint64_t queued_bytes, std::uint32_t output_rate) {
    if (output_rate == 0) return 0;
    // Bytes become whole frames, then microseconds. For example, 96000 bytes at 48000 Hz are 12000
    // frames, which is 250000 us, so the shift is 2.
    const std::uint64_t queued_us = (queued_bytes / bytes_per_frame) * 1000000 / output_rate;
    return static_cast<unsigned>(std::min<std::uint64_t>(queued_us / microseconds_per_step, max_catch_up_shift));
}

std::size_t apply_audio_catch_up(float* samples, std::size_t length, unsigned shift) {
    shift = std::min(shift, max_catch_up_shift);
    if (shift == 0) return length;
    // The byte count after shifting is rounded down to whole frames. For example, 4100 bytes with
    // shift 2 give 1025, and 1024 bytes (128 frames) are kept.
    const std::size_t kept = (length >> shift) - (length >> shift) % bytes_per_frame;
    const std::size_t frames = kept / bytes_per_frame;
    // Frame 0 stays in place. Each source j << shift lies beyond j and below length / 8, so
    // copying forward never reads a frame already overwritten.
    for (std::size_t j = 1; j < frames; ++j) {
        const std::size_t from = j << shift;
        samples[2 * j] = samples[2 * from];
        samples[2 * j + 1] = samples[2 * from + 1];
    }
    return kept;
}

}  // namespace varkon
