/*
 * Predicts one voice's interleaved stereo output with the reference formulas. The decoded samples,
 * padded with silence, pass through the reference resampler at the chain's pitch. Two envelopes,
 * one per side, advance once per 8-sample group and split each resampled sample into dry and wet
 * shares. Every mix uses the same constant from the shared microcode data, and both envelopes are
 * started from that data too.
 */
#include "voice_reference.hpp"

#include "audio_fixture.hpp"
#include "reference_audio.hpp"

namespace audio_road {

namespace {

// Builds an envelope aimed at the side's target and rate; envelope_start then sets its start
// volume from the microcode start weights and fractions.
reference::Envelope started(const EnvelopeSide& side) {
    const audio_test::MicrocodeData& data = audio_test::microcode_data();
    reference::Envelope envelope;
    envelope.target = side.target;
    envelope.rate = side.rate;
    reference::envelope_start(envelope, side.start, data.start_weights, data.start_fractions);
    return envelope;
}

}  // namespace

std::vector<std::int16_t> voice_output(std::span<const std::int16_t> decoded, const VoiceChain& chain,
                                       std::size_t samples) {
    const audio_test::MicrocodeData& data = audio_test::microcode_data();
    const std::int16_t keep = data.c[6];

    // The resampler's window starts with four silent staged samples; the pitch is below
    // 2, so twice the output count of silence covers every window past the end.
    std::vector<std::int16_t> stream(4, 0);
    stream.insert(stream.end(), decoded.begin(), decoded.end());
    // For example, 160 output samples add 328 zeros after the decoded ones.
    stream.resize(stream.size() + 2 * samples + 8, 0);
    std::uint64_t end = 0;
    const std::vector<std::int16_t> resampled =
        reference::resample(stream, 0, chain.pitch, samples, data.coefficients, end);

    reference::Envelope left = started(chain.left);
    reference::Envelope right = started(chain.right);
    std::vector<std::int16_t> out;
    out.reserve(2 * samples);
    for (std::size_t t = 0; t < samples; ++t) {
        const unsigned lane = t % 8;
        // Samples 0 to 7 use the envelopes as started; both envelopes step once before sample 8,
        // again before 16, and so on.
        if (t > 0 && lane == 0) {
            reference::envelope_step(left);
            reference::envelope_step(right);
        }
        const std::int16_t vl = reference::envelope_high(left, lane);
        const std::int16_t vr = reference::envelope_high(right, lane);
        const std::int16_t x = resampled[t];
        const std::int16_t dry_left = reference::mix(0, keep, x, reference::fractional(vl, chain.dry));
        const std::int16_t dry_right = reference::mix(0, keep, x, reference::fractional(vr, chain.dry));
        const std::int16_t wet_left = reference::mix(0, keep, x, reference::fractional(vl, chain.wet));
        const std::int16_t wet_right = reference::mix(0, keep, x, reference::fractional(vr, chain.wet));
        // The wet share, scaled by bus_gain, is added to the dry share; each left sample is pushed
        // before its right one.
        out.push_back(reference::mix(dry_left, keep, wet_left, chain.bus_gain));
        out.push_back(reference::mix(dry_right, keep, wet_right, chain.bus_gain));
    }
    return out;
}

}  // namespace audio_road
