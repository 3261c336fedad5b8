/*
 * Passes the game's sound buffers to the host through the audio callbacks and estimates how much
 * is still queued. A buffer is played only when it lies in direct-mapped memory within the first
 * audio_rdram_window bytes; any other is dropped, with one report for the whole run. The sample
 * rate is kept here as well as passed on, because the estimate depends on it.
 */
#include "ostrel/audio.hpp"

#include <cstdio>

#include "ostrel/address.hpp"
#include "ostrel/callbacks.hpp"
#include "vexo/memory.hpp"

namespace ostrel {

namespace {

std::uint32_t audio_frequency = initial_audio_frequency;
bool reported_unplayable_buffer = false;

// Reported when no audio callback tells how much is queued.
constexpr std::uint32_t unknown_queued_bytes = 100;
constexpr std::uint32_t bytes_per_frame = 4;  // 16-bit stereo
constexpr std::uint32_t video_rate_hz = 60;

bool playable(std::uint32_t addr, std::uint32_t size) {
    const std::uint32_t physical = virtual_to_physical(addr);
    // Comparing size with the room left after physical, instead of adding the two, keeps the sum
    // from wrapping.
    return is_direct_mapped(addr) && physical <= audio_rdram_window && size <= audio_rdram_window - physical;
}

}  // namespace

void init_audio() { set_audio_frequency(initial_audio_frequency); }

void set_audio_frequency(std::uint32_t frequency) {
    if (const auto change = audio_callbacks().change_sample_rate) change(frequency);
    audio_frequency = frequency;
}

void queue_audio_buffer(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t size) {
    if (!playable(addr, size)) {
        if (!reported_unplayable_buffer) {
            reported_unplayable_buffer = true;
            std::fprintf(stderr, "ostrel: a sound buffer outside RDRAM (0x%08X, %u bytes) isn't played\n", addr, size);
        }
        return;
    }
    // Two bytes per 16-bit sample, so an odd last byte is not sent.
    const std::uint32_t sample_count = size / 2;
    const auto submit = audio_callbacks().submit_samples;
    if (sample_count == 0 || submit == nullptr) return;
    // The uncached view of a buffer is read through the cached one: both are the same memory.
    const std::uint8_t* samples = vexo::host_ptr(rdram, physical_to_cached(virtual_to_physical(addr)));
    submit(reinterpret_cast<const std::int16_t*>(samples), sample_count);
}

std::uint32_t get_remaining_audio_bytes() {
    const auto queued_frames = audio_callbacks().queued_frames;
    const std::uint32_t queued = queued_frames ? queued_frames() * bytes_per_frame : unknown_queued_bytes;
    const std::uint32_t margin = audio_frequency / video_rate_hz;
    // Holds back one video frame at the current rate: at 32000 Hz the margin is 533, so 1000
    // queued frames (4000 bytes) give 3467. Without the callback, the fixed 100 gives 0 at any
    // rate of 6000 Hz or more.
    return queued > margin ? queued - margin : 0;
}

}  // namespace ostrel
