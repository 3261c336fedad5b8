/*
 * Scalar 64-bit models of the fixed-point rules, used by the tests as the expected results.
 * saturate and floor_shift underlie fractional and mix, and these in turn underlie the ADPCM
 * decoder, the resampler, the two envelope functions and the pole filter. Each function works on
 * plain arrays and returns, or updates in place, the whole result for a test to compare. The
 * envelope side is built by envelope_start and then advanced by envelope_step, with both clipped
 * through volume_from.
 */
#include "reference_audio.hpp"

namespace reference {

std::int16_t saturate(std::int64_t value) {
    if (value > 32767) return 32767;
    if (value < -32768) return -32768;
    return static_cast<std::int16_t>(value);
}

// Arithmetic shift right of a possibly negative value: floor division by 2^n.
static std::int64_t floor_shift(std::int64_t value, unsigned n) {
    // C++ division truncates toward zero, so a negative value with a remainder steps down once: -3
    // by 2^1 gives -1, then -2, the floor of -1.5.
    const std::int64_t divisor = std::int64_t{1} << n;
    std::int64_t quotient = value / divisor;
    if (value % divisor != 0 && value < 0) --quotient;
    return quotient;
}

// For example, fractional(-32768, -32768) = (2^31 + 0x8000) >> 16 = 32768, which saturates to
// 32767.
std::int16_t fractional(std::int64_t a, std::int64_t b) { return saturate(floor_shift(2 * a * b + 32768, 16)); }

std::int16_t mix(std::int64_t z, std::int64_t keep, std::int64_t x, std::int64_t gain) {
    return saturate(floor_shift(2 * z * keep + 32768 + 2 * x * gain, 16));
}

// Keeps only the low 32 bits, reinterpreted as signed.
static std::int32_t wrap32(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

std::vector<std::int16_t> adpcm_decode(const AdpcmSetup& setup, std::span<const std::uint8_t> frames,
                                       std::int16_t q1, std::int16_t q2) {
    std::vector<std::int16_t> out;
    // Any trailing bytes short of a full 9-byte frame are ignored.
    for (std::size_t f = 0; f + 9 <= frames.size(); f += 9) {
        const unsigned predictor = frames[f] & 15;
        const unsigned scale = frames[f] >> 4;
        // Each predictor owns 16 codebook entries.
        const std::int16_t* r0 = &setup.codebook[16 * predictor];
        const std::int16_t* r1 = r0 + 8;
        for (unsigned half = 0; half < 2; ++half) {
            std::int64_t e[8];
            for (unsigned j = 0; j < 8; ++j) {
                // Each half of a frame uses four bytes, with the high nibble first.
                const std::uint8_t byte = frames[f + 1 + 4 * half + j / 2];
                const int nibble = (j % 2 == 0) ? byte >> 4 : byte & 15;
                e[j] = static_cast<std::int16_t>(nibble << 12);  // the nibble as a signed value in bits 12-15
                // Scales below 12 shift the nibble down: scale 0 multiplies by 16 and shifts by
                // 16, so nibble 1 gives 1; scale 11 multiplies by 0x8000, giving 2048. Scales of
                // 12 and above leave it at 4096 times the nibble.
                if (scale < 12) e[j] = floor_shift(e[j] * (0x8000 >> (11 - scale)), 16);
            }
            std::int16_t y[8];
            for (unsigned i = 0; i < 8; ++i) {
                std::int64_t sum = std::int64_t{r0[i]} * q1 + std::int64_t{r1[i]} * q2 + setup.residual_weight * e[i];
                // Earlier residuals in the half reach later outputs through r1 in reverse order.
                for (unsigned k = 0; k < i; ++k) sum += r1[i - 1 - k] * e[k];
                y[i] = saturate(floor_shift(std::int64_t{wrap32(sum)} * setup.output_scale, 16));
            }
            // The last two outputs become the history for the next half or frame.
            q1 = y[6];
            q2 = y[7];
            out.insert(out.end(), y, y + 8);
        }
    }
    return out;
}

std::vector<std::int16_t> resample(std::span<const std::int16_t> stream, std::uint32_t fraction, std::uint32_t pitch,
                                   std::size_t count, const std::int16_t (*coefficients)[4], std::uint64_t& end) {
    std::vector<std::int16_t> out;
    std::uint64_t position = fraction;
    // Position is in 16.16 input samples and advances by 2*pitch, so pitch 0x8000 consumes one
    // input per output.
    for (std::size_t n = 0; n < count; ++n, position += 2 * std::uint64_t{pitch}) {
        const std::size_t first = position >> 16;
        // Bits 10 to 15 of the fraction pick one of 64 rows; a fraction of 0x8000 picks row 32.
        const std::int16_t* c = coefficients[(position >> 10) & 63];
        std::int16_t m[4];
        for (unsigned j = 0; j < 4; ++j) m[j] = fractional(stream[first + j], c[j]);
        // Each pair is saturated, then their sum is saturated.
        out.push_back(saturate(std::int64_t{saturate(m[0] + m[1])} + saturate(m[2] + m[3])));
    }
    // The position of the output after the last one.
    end = position;
    return out;
}

// The 48-bit accumulator value as a volume: high half saturated, low half clamped as
// VMADN does, then the target clip.
static std::int64_t volume_from(std::int64_t accumulator, const Envelope& side) {
    // Sign-extends from 48 bits.
    accumulator = (accumulator << 16) >> 16;
    const std::int64_t high_middle = floor_shift(accumulator, 16);
    std::int64_t high = saturate(high_middle);
    std::int64_t low;
    // The low half is kept only while the high part fits in 16 bits; otherwise it becomes 0 for
    // negative overflow and 0xFFFF for positive.
    if (high_middle >= -32768 && high_middle <= 32767) {
        low = accumulator & 0xFFFF;
    } else {
        low = accumulator < 0 ? 0 : 0xFFFF;
    }
    // A rate with a positive integer part rises and compares unsigned, so a volume of 0xFF00
    // (-0x100) is clipped to a target of 0x5000. Any other rate compares signed.
    if (floor_shift(side.rate, 16) > 0) {
        if (static_cast<std::uint16_t>(high) > static_cast<std::uint16_t>(side.target)) high = side.target;
    } else if (high < side.target) {
        high = side.target;
    }
    return high * 65536 + low;
}

void envelope_step(Envelope& side) {
    // A 16.16 volume times a 16.16 rate, shifted back down to 16.16.
    for (auto& v : side.volume) v = volume_from(floor_shift(v * side.rate, 16), side);
}

void envelope_start(Envelope& side, std::int16_t start, std::span<const std::int16_t> weights,
                    std::span<const std::uint16_t> fractions) {
    const std::int64_t product = std::int64_t{start} * side.rate;
    // The distance is start*rate - start as 16.16, with its high half saturated. Each lane then
    // adds its own fraction of that distance to start times its weight.
    const std::int64_t distance = saturate(floor_shift(product, 16) - start) * 65536 + (product & 0xFFFF);
    for (unsigned k = 0; k < 8; ++k) {
        side.volume[k] = volume_from(std::int64_t{start} * weights[k] * 65536 + floor_shift(distance * fractions[k], 16), side);
    }
}

std::array<std::int16_t, 8> polef_scaled_row(const std::array<std::int16_t, 8>& b, std::int16_t gain) {
    // Gain times 4, read as unsigned 16 bits: -0x3000 becomes 0x4000 and 0x1234 becomes 0x48D0.
    const std::int64_t u = (4 * std::int64_t{gain}) & 0xFFFF;
    std::array<std::int16_t, 8> scaled{};
    for (unsigned i = 0; i < 8; ++i) scaled[i] = static_cast<std::int16_t>(floor_shift(b[i] * u, 16));
    return scaled;
}

std::vector<std::int16_t> polef(std::span<const std::int16_t> input, std::int16_t gain,
                                const std::array<std::int16_t, 8>& a, const std::array<std::int16_t, 8>& b,
                                std::int16_t h1, std::int16_t h2) {
    const std::array<std::int16_t, 8> scaled = polef_scaled_row(b, gain);
    std::vector<std::int16_t> out;
    // A trailing partial group is ignored.
    for (std::size_t g = 0; g + 8 <= input.size(); g += 8) {
        std::int16_t y[8];
        for (unsigned i = 0; i < 8; ++i) {
            std::int64_t sum = std::int64_t{a[i]} * h1 + std::int64_t{b[i]} * h2 + std::int64_t{gain} * input[g + i];
            for (unsigned k = 0; k < i; ++k) sum += std::int64_t{scaled[i - 1 - k]} * input[g + k];
            // The sum wraps to 32 bits before the shift by 14 and the saturation.
            y[i] = saturate(floor_shift(wrap32(sum), 14));
        }
        // The last two outputs become the next group's history.
        h1 = y[6];
        h2 = y[7];
        out.insert(out.end(), y, y + 8);
    }
    return out;
}

}  // namespace reference
