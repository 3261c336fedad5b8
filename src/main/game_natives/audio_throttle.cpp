/*
 * Decides whether the game's audio thread may produce another buffer, based on the bytes still
 * queued on the device and the buffers granted but not yet taken. take_pending_audio_buffers
 * drains the granted count.
 */
#include "audio_throttle.hpp"

#include <atomic>

#include "ostrel/audio.hpp"

namespace varkon {

namespace {

std::atomic<std::uint32_t> throttle_rate{48000};
std::atomic<std::uint32_t> pending_buffers{0};

constexpr std::uint32_t bytes_per_frame = 4;  // 16-bit stereo
constexpr std::uint32_t max_pending_buffers = 1;

}  // namespace

void set_audio_throttle_rate(std::uint32_t rate) { throttle_rate.exchange(rate); }

std::uint32_t take_pending_audio_buffers() { return pending_buffers.exchange(0); }

void varkon_audio_throttle(std::uint8_t*, MipsContext* ctx) {
    const std::uint32_t remaining = ostrel::get_remaining_audio_bytes();
    // A thirtieth of a second of frames.
    const std::uint32_t limit = (2 * throttle_rate.load()) / 60;
    // The game is held back once two granted buffers are still untaken.
    if (remaining / bytes_per_frame >= limit || pending_buffers.load() > max_pending_buffers) {
        ctx->gpr[vexo::reg::v0] = ai_status_full;
        return;
    }
    pending_buffers.fetch_add(1);
    ctx->gpr[vexo::reg::v0] = 0;
}

}  // namespace varkon
