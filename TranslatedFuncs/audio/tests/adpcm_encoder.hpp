#pragma once
// A small encoder for the console's four-bit ADPCM: 9-byte frames of 16 samples, each frame
// coded with the predictor and scale that follow the input best. It decodes as it goes with
// the decoder's own arithmetic, so the bytes it writes decode to the samples it tracked.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace audio_road {

// One predictor of a second-order codebook: the row that weighs the older history sample,
// then the row that weighs the newer one (and, shifted, the residuals before a sample).
using Predictor = std::array<std::int16_t, 16>;

// The predictor of the recursion x[n] = c1 x[n-1] + c2 x[n-2], in coefficients where `one`
// stands for 1.0.
Predictor predictor_for(double c1, double c2, std::int32_t one);

// The decoder's constants: the output scale and the residual weight.
struct AdpcmCoding {
    std::int16_t output_scale;
    std::int16_t residual_weight;
    std::span<const Predictor> book;
};

// Encodes the samples as whole frames (the last one padded with zeros), starting from a
// silent history.
std::vector<std::uint8_t> adpcm_encode(const AdpcmCoding& coding, std::span<const std::int16_t> samples);

// A sine sweep whose period goes linearly from `first_period` to `last_period` samples.
std::vector<std::int16_t> sine_sweep(std::size_t count, double first_period, double last_period, double amplitude);

}  // namespace audio_road
