#pragma once
// An independent model of the audio commands' arithmetic, written from their formulas on
// plain sample arrays: what the microcode's output is checked against.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace reference {

std::int16_t saturate(std::int64_t value);
// r(a, b) = clamp((a x b x 2 + 0x8000) >> 16)
std::int16_t fractional(std::int64_t a, std::int64_t b);
// clamp((z x keep x 2 + 0x8000 + x x gain x 2) >> 16)
std::int16_t mix(std::int64_t z, std::int64_t keep, std::int64_t x, std::int64_t gain);

// ADPCM with the standard nibble order (masks 0xF000.. and factors 1, 16, 256, 4096).
struct AdpcmSetup {
    std::int16_t output_scale;     // C4
    std::int16_t residual_weight;  // C5
    std::span<const std::int16_t> codebook;  // 16 per predictor: r0[8], then r1[8]
};
// Decodes 9-byte frames continuing from the last two samples of `history`.
std::vector<std::int16_t> adpcm_decode(const AdpcmSetup& setup, std::span<const std::uint8_t> frames,
                                       std::int16_t q1, std::int16_t q2);

// The resampler over `stream` (stream[0] is the first staged sample), starting at the
// fraction `fraction`; returns `count` outputs and sets `end` to the final position.
std::vector<std::int16_t> resample(std::span<const std::int16_t> stream, std::uint32_t fraction, std::uint32_t pitch,
                                   std::size_t count, const std::int16_t (*coefficients)[4], std::uint64_t& end);

// One envelope side: eight 16.16 volumes.
struct Envelope {
    std::array<std::int64_t, 8> volume{};  // hi x 65536 + lo (lo unsigned)
    std::int16_t target = 0;
    std::int32_t rate = 0;  // 16.16
};
void envelope_step(Envelope& side);
void envelope_start(Envelope& side, std::int16_t start, std::span<const std::int16_t> weights,
                    std::span<const std::uint16_t> fractions);
inline std::int16_t envelope_high(const Envelope& side, unsigned lane) {
    return static_cast<std::int16_t>(side.volume[lane] >> 16);
}
inline std::uint16_t envelope_low(const Envelope& side, unsigned lane) {
    return static_cast<std::uint16_t>(side.volume[lane] & 0xFFFF);
}

// The recursive filter; `b` is the coefficient row before the gain scaling.
std::vector<std::int16_t> polef(std::span<const std::int16_t> input, std::int16_t gain,
                                const std::array<std::int16_t, 8>& a, const std::array<std::int16_t, 8>& b,
                                std::int16_t h1, std::int16_t h2);
std::array<std::int16_t, 8> polef_scaled_row(const std::array<std::int16_t, 8>& b, std::int16_t gain);

}  // namespace reference
