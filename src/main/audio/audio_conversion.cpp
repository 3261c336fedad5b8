/*
 * Scales the game's 16-bit stereo values to floats and resamples them with SDL's converter,
 * keeping the last values of each block as the lead-in of the next. set_rates has to run before
 * convert so that the converter and the cut length G match the rates. convert reuses one work
 * buffer. queued_game_frames restates the device's queue in game-rate frames.
 */
#include "audio_conversion.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <SDL_error.h>

namespace varkon {

namespace {

constexpr int stereo = 2;
constexpr std::uint32_t values_per_frame = 2;
constexpr std::uint64_t bytes_per_frame = 8;
constexpr float sample_scale = 1.0f / 32768.0f;

}  // namespace

void AudioConversion::set_rates(std::uint32_t game_rate, std::uint32_t output_rate) {
    if (SDL_BuildAudioCVT(&converter_, AUDIO_F32SYS, stereo, static_cast<int>(game_rate), AUDIO_F32SYS, stereo,
                          static_cast<int>(output_rate)) < 0) {
        std::printf("Error creating SDL audio converter: %s\n", SDL_GetError());
        throw std::runtime_error("Error creating SDL audio converter");
    }
    // G is counted in whole frames, rounded down. For example, output 48000 and game 32000 give
    // 96000 / 32000 = 3 frames, which is 6 values.
    const std::uint32_t guard_frames = output_rate * 2 / game_rate;
    guard_length_ = guard_frames * values_per_frame;
}

std::span<float> AudioConversion::convert(const std::int16_t* samples, std::uint64_t count, float volume) {
    const std::uint64_t length = count + audio_guard_values;
    // SDL converts in place and needs len * len_mult bytes of room; a len_mult below 1 is treated
    // as 1.
    const std::uint64_t needed = std::max<std::uint64_t>(length, length * std::max(converter_.len_mult, 1));
    if (work_.size() < needed) work_.resize(needed, 0.0f);

    // The previous block's last 8 values go first, then this block's scaled values.
    std::copy(guard_, guard_ + audio_guard_values, work_.begin());
    for (std::uint64_t i = 0; i < count; ++i) {
        work_[audio_guard_values + i] = static_cast<float>(samples[i]) * sample_scale * volume;
    }
    // Positions count to count + 7 are the last 8 of the guard-plus-block; they are saved as the
    // next call's guard.
    std::copy_n(work_.begin() + static_cast<std::ptrdiff_t>(count), audio_guard_values, guard_);

    converter_.buf = reinterpret_cast<Uint8*>(work_.data());
    converter_.len = static_cast<int>(length * sizeof(float));
    if (SDL_ConvertAudio(&converter_) < 0) {
        std::printf("Error using SDL audio converter: %s\n", SDL_GetError());
        throw std::runtime_error("Error using SDL audio converter");
    }
    const std::uint64_t converted = static_cast<std::uint64_t>(converter_.len_cvt) / sizeof(float);
    // An empty span is returned when nothing is left after cutting G values from both ends.
    if (converted <= 2ull * guard_length_) return {};
    return {work_.data() + guard_length_, converted - 2ull * guard_length_};
}

std::uint32_t queued_game_frames(std::uint64_t queued_bytes, std::uint32_t game_rate, std::uint32_t output_rate) {
    if (output_rate == 0) return 0;
    // Queued bytes are rescaled to the game's rate. For example, 96000 bytes at 48000 Hz output
    // and a 32000 Hz game rate become 64000 bytes.
    const std::uint64_t at_game_rate = (queued_bytes * game_rate * 2 / output_rate) / 2;
    // One sixtieth of a second at the game's rate is 32000 / 60 = 533 frames, or 4264 bytes. With
    // the numbers above, 64000 - 4264 = 59736 bytes, which is 7467 frames.
    const float margin = static_cast<float>((game_rate / 60) * bytes_per_frame);
    if (static_cast<float>(at_game_rate) <= margin) return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<float>(at_game_rate) - margin) /
                                      bytes_per_frame);
}

}  // namespace varkon
