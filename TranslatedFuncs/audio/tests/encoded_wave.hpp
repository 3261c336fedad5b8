#pragma once
// ADPCM wave tables in RDRAM, as a bank holds them: the table, its codebook, an optional
// loop and the encoded frames.

#include <array>
#include <cstdint>
#include <span>

#include "adpcm_encoder.hpp"

namespace audio_road {

struct AdpcmLoop {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t count = -1;
    std::array<std::int16_t, 16> state{};  // the decoder history to restart the loop with
};

struct AdpcmWave {
    std::span<const Predictor> book;
    std::span<const std::uint8_t> frames;
    const AdpcmLoop* loop = nullptr;
    // Where the frames start past an 8-byte boundary: the loader must skip the slack.
    std::uint32_t misalign = 0;
};

// Writes the wave at `table` (the codebook, the loop and the frames follow the table);
// returns the first 16-byte boundary behind it.
std::uint32_t write_adpcm_wave(std::uint8_t* rdram, std::uint32_t table, const AdpcmWave& wave);

}  // namespace audio_road
