#pragma once
// The game's 16-bit stereo samples turned into the device's float samples: scaled by the
// volume and resampled from the game's rate to the device's with SDL's converter.
//
// SDL's converter sees each block on its own, so every block is converted with the last
// 8 values (4 stereo frames) of the block before it in front (the guard), and the first
// and last G values of the result are cut off: each block is then converted with its
// neighbours on both sides, and the last two frames of a block are sent at the start of
// the next one. G is counted in whole stereo frames (2 x (output rate x 2 / game rate)
// values), so every block starts on a left-channel value.

#include <cstdint>
#include <span>
#include <vector>

#include <SDL_audio.h>

namespace varkon {

inline constexpr std::size_t audio_guard_values = 8;

class AudioConversion {
public:
    // Rebuilds the converter. On failure prints "Error creating SDL audio converter: ..."
    // to stdout and throws std::runtime_error.
    void set_rates(std::uint32_t game_rate, std::uint32_t output_rate);

    // Converts `count` values (even positions the left channel) with the factor `volume`
    // (0 to 1) and returns the part to queue. On a converter failure prints "Error using
    // SDL audio converter: ..." to stdout and throws std::runtime_error. The result lives
    // until the next call.
    std::span<float> convert(const std::int16_t* samples, std::uint64_t count, float volume);

    // G, in float values.
    std::uint32_t guard_length() const { return guard_length_; }

private:
    SDL_AudioCVT converter_{};
    std::uint32_t guard_length_ = 4;
    float guard_[audio_guard_values] = {};
    std::vector<float> work_;
};

// Stereo frames queued beyond one sixtieth of a second of the game's audio, counted at
// the game's rate, for `queued_bytes` of float stereo at the device's rate.
std::uint32_t queued_game_frames(std::uint64_t queued_bytes, std::uint32_t game_rate, std::uint32_t output_rate);

}  // namespace varkon
