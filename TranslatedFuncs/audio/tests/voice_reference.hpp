#pragma once
// What one voice sounds like at the end of the whole chain, predicted from the commands'
// formulas on plain arrays: its decoded samples resampled at a fixed pitch, shaped by the
// volume envelopes, sent dry and wet, the wet share added to the dry mix, interleaved.
// It assumes every chunk is a whole number of 8-sample groups and that the pitch carries
// no rounding from chunk to chunk, so the voice's samples form one continuous stream.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace audio_road {

struct EnvelopeSide {
    std::int16_t start;  // start volume
    std::int16_t target;
    std::int32_t rate;  // 16.16 factor per 8 samples
};

struct VoiceChain {
    std::uint32_t pitch;  // 0x8000 = one input sample per output sample
    EnvelopeSide left;
    EnvelopeSide right;
    std::int16_t dry;
    std::int16_t wet;
    std::int16_t bus_gain;  // of the wet share added to the dry mix
};

// The first `samples` stereo samples (left, right, left, ...) of a voice that started with
// silent resampler and envelope states; past the end of `decoded` the voice is silent.
std::vector<std::int16_t> voice_output(std::span<const std::int16_t> decoded, const VoiceChain& chain,
                                       std::size_t samples);

}  // namespace audio_road
