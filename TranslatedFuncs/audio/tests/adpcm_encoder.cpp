/*
 * Encodes 16-bit samples into the console's four-bit ADPCM frames and builds sine sweeps to feed
 * it. adpcm_encode pads the input to whole frames and, for each frame, asks code_frame for every
 * predictor and scale, keeping the one with the smallest squared error. code_frame rebuilds each
 * sample with the decoder's own arithmetic (residual, decoded_sample), so the history it passes on
 * is the decoder's. predictor_for turns a second-order recursion into the codebook rows that
 * code_frame reads.
 */
#include "adpcm_encoder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace audio_road {

namespace {

constexpr std::size_t frame_samples = 16;
constexpr std::size_t frame_bytes = 9;
// Scales 0 to 12 are tried; residual() places the nibble unscaled from 12 on.
constexpr unsigned scales = 13;  // 12 and above all leave the nibble in bits 12-15

std::int16_t saturate(std::int64_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

// Rounds to the nearest integer and clamps to 16 bits: 0.5 with one = 2048 gives 1024.
std::int16_t coefficient(double value, std::int32_t one) { return saturate(std::llround(value * one)); }

// The residual a nibble stands for at a scale, as the decoder forms it.
std::int64_t residual(int nibble, unsigned scale) {
    const std::int64_t placed = static_cast<std::int16_t>(nibble << 12);
    // The nibble sits in the top four bits as a signed 16-bit value, then is scaled by 0x8000 >>
    // (11 - scale) and shifted down 16. Nibble 1 gives 1 at scale 0, 2048 at scale 11 and 4096 at
    // scale 12.
    return scale < 12 ? (placed * (0x8000 >> (11 - scale))) >> 16 : placed;
}

std::int16_t decoded_sample(const AdpcmCoding& coding, std::int64_t sum) {
    // The sum is cut to 32 bits before the output scale is applied, so overflow wraps as a 32-bit
    // accumulator would.
    const auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum));
    return saturate((std::int64_t{wrapped} * coding.output_scale) >> 16);
}

struct CodedFrame {
    std::array<std::uint8_t, frame_bytes> bytes{};
    std::int64_t error = 0;
    std::int16_t q1 = 0;
    std::int16_t q2 = 0;
};

// Codes one frame with one predictor and scale, each nibble chosen to bring its sample
// closest to the input, given the nibbles before it.
CodedFrame code_frame(const AdpcmCoding& coding, std::span<const std::int16_t> input, unsigned predictor,
                      unsigned scale, std::int16_t q1, std::int16_t q2) {
    const Predictor& p = coding.book[predictor];
    const std::int16_t* older = p.data();
    const std::int16_t* newer = p.data() + 8;
    CodedFrame frame;
    // Header byte: scale in the high nibble, predictor index in the low nibble.
    frame.bytes[0] = static_cast<std::uint8_t>(scale << 4 | predictor);
    for (unsigned half = 0; half < 2; ++half) {
        std::int64_t e[8];
        std::int16_t y[8];
        for (unsigned i = 0; i < 8; ++i) {
            std::int64_t sum = std::int64_t{older[i]} * q1 + std::int64_t{newer[i]} * q2;
            // Residuals already chosen in this half feed the prediction through the newer row,
            // shifted one place per sample.
            for (unsigned k = 0; k < i; ++k) sum += newer[i - 1 - k] * e[k];
            const std::int16_t target = input[8 * half + i];
            std::int64_t best_error = std::numeric_limits<std::int64_t>::max();
            int best_nibble = 0;
            // All 16 nibbles are tried. The strict < keeps the lowest nibble on a tie.
            for (int nibble = -8; nibble < 8; ++nibble) {
                e[i] = residual(nibble, scale);
                const std::int64_t miss = decoded_sample(coding, sum + coding.residual_weight * e[i]) - target;
                if (miss * miss < best_error) {
                    best_error = miss * miss;
                    best_nibble = nibble;
                }
            }
            e[i] = residual(best_nibble, scale);
            y[i] = decoded_sample(coding, sum + coding.residual_weight * e[i]);
            frame.error += best_error;
            // Half 0 fills bytes 1 to 4 and half 1 fills bytes 5 to 8, with even samples in the
            // high nibble. Sample i = 5 of half 1 goes to byte 7, low nibble.
            const unsigned byte = 1 + 4 * half + i / 2;
            frame.bytes[byte] |= static_cast<std::uint8_t>((best_nibble & 15) << (i % 2 == 0 ? 4 : 0));
        }
        // The half's last two decoded samples become the history for the next half and, after the
        // second half, for the next frame.
        q1 = y[6];
        q2 = y[7];
    }
    frame.q1 = q1;
    frame.q2 = q2;
    return frame;
}

}  // namespace

// Each row is the recursion's response to one history sample alone. The older row starts from
// x[-2] = 1, so older[0] = c2; the newer row starts from x[-1] = 1, so newer[0] = c1.
Predictor predictor_for(double c1, double c2, std::int32_t one) {
    // Responses of the recursion to each history sample alone.
    double older[8];
    double newer[8];
    double older_prev = 1.0, older_cur = 0.0;  // x[-2], x[-1] with only the older sample set
    double newer_prev = 0.0, newer_cur = 1.0;
    for (unsigned i = 0; i < 8; ++i) {
        older[i] = c1 * older_cur + c2 * older_prev;
        older_prev = older_cur;
        older_cur = older[i];
        newer[i] = c1 * newer_cur + c2 * newer_prev;
        newer_prev = newer_cur;
        newer_cur = newer[i];
    }
    Predictor predictor{};
    for (unsigned i = 0; i < 8; ++i) {
        predictor[i] = coefficient(older[i], one);
        predictor[8 + i] = coefficient(newer[i], one);
    }
    return predictor;
}

std::vector<std::uint8_t> adpcm_encode(const AdpcmCoding& coding, std::span<const std::int16_t> samples) {
    std::vector<std::int16_t> padded(samples.begin(), samples.end());
    // Rounds up to a multiple of 16 with zeros: 20 samples become 32. An empty input gives no
    // frames.
    padded.resize((padded.size() + frame_samples - 1) / frame_samples * frame_samples, 0);
    std::vector<std::uint8_t> bytes;
    std::int16_t q1 = 0;
    std::int16_t q2 = 0;
    for (std::size_t at = 0; at < padded.size(); at += frame_samples) {
        const std::span<const std::int16_t> input(padded.data() + at, frame_samples);
        CodedFrame best;
        best.error = std::numeric_limits<std::int64_t>::max();
        // Exhaustive search over every predictor and scale. The strict < keeps the earliest pair
        // on a tie, and only the chosen frame's q1 and q2 carry on.
        for (unsigned predictor = 0; predictor < coding.book.size(); ++predictor) {
            for (unsigned scale = 0; scale < scales; ++scale) {
                const CodedFrame frame = code_frame(coding, input, predictor, scale, q1, q2);
                if (frame.error < best.error) best = frame;
            }
        }
        bytes.insert(bytes.end(), best.bytes.begin(), best.bytes.end());
        q1 = best.q1;
        q2 = best.q2;
    }
    return bytes;
}

std::vector<std::int16_t> sine_sweep(std::size_t count, double first_period, double last_period, double amplitude) {
    std::vector<std::int16_t> samples(count);
    double phase = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
        samples[n] = saturate(std::llround(amplitude * std::sin(phase)));
        // The period moves by n / count, so the last sample still falls a step short of
        // last_period.
        const double period = first_period + (last_period - first_period) * static_cast<double>(n) / count;
        phase += 2.0 * std::numbers::pi / period;
    }
    return samples;
}

}  // namespace audio_road
