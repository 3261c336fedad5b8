// A_MIXER adds a buffer into another at a gain; A_INTERLEAVE makes the stereo pairs.

#include "commands.hpp"
#include "dmem_layout.hpp"
#include "sample_lanes.hpp"

namespace ucode::audio {

// Count is rounded up to 32 bytes: the samples go 16 at a time, as two groups of 8.
void a_mixer(AudioTask& task, std::uint32_t w0, std::uint32_t w1) {
    // Each 32-byte block is two 16-byte groups of 8 samples. With the rounding up described above,
    // a count of 40 bytes becomes 2 blocks, so 4 groups (64 bytes) are mixed.
    const Dmem dmem = task.dmem;
    const std::uint32_t groups = 2 * groups_of(dmem.u16(param_count), 32);
    const SampleLanes gain = broadcast(static_cast<std::int16_t>(w0));
    // mix_lanes gives clamp((d x keep x 2 + 0x8000 + s x gain x 2) >> 16). The destination is
    // scaled by this constant-vector element while the source is added at the command's gain.
    const SampleLanes keep = broadcast(dmem.s16(constant_vector + 2 * keep_factor_element));
    // The source is in the high halfword of w1 and the destination in the low one. The result
    // overwrites the destination.
    const std::uint32_t source = buffer_address(w1 >> 16);
    const std::uint32_t destination = buffer_address(w1);
    for (std::uint32_t g = 0; g < groups; ++g) {
        const SampleLanes s = load_lanes(dmem, source + 16 * g);
        const SampleLanes d = load_lanes(dmem, destination + 16 * g);
        // Each destination group is read before it is stored, so the mix works in place.
        store_lanes(dmem, destination + 16 * g, mix_lanes(d, keep, s, gain));
    }
}

void a_interleave(AudioTask& task, std::uint32_t, std::uint32_t w1) {
    const Dmem dmem = task.dmem;
    // Each group takes 8 samples per channel and yields 32 interleaved bytes.
    const std::uint32_t groups = groups_of(dmem.u16(param_count), 16);
    // param_out already holds a DMEM address, because A_SETBUFF stores it through buffer_address.
    const std::uint32_t out = dmem.u16(param_out);
    const std::uint32_t left_buffer = buffer_address(w1 >> 16);
    const std::uint32_t right_buffer = buffer_address(w1);
    for (std::uint32_t g = 0; g < groups; ++g) {
        const SampleGroup left = load_group(dmem, left_buffer + 16 * g);
        const SampleGroup right = load_group(dmem, right_buffer + 16 * g);
        SampleGroup pairs_low;
        SampleGroup pairs_high;
        // pairs_low gets L0 R0 L1 R1 up to L3 R3, and pairs_high gets the same pattern for samples
        // 4 to 7.
        for (unsigned i = 0; i < 4; ++i) {
            pairs_low[2 * i] = left[i];
            pairs_low[2 * i + 1] = right[i];
            pairs_high[2 * i] = left[4 + i];
            pairs_high[2 * i + 1] = right[4 + i];
        }
        store_group(dmem, out + 32 * g, pairs_low);
        store_group(dmem, out + 32 * g + 16, pairs_high);
    }
}

}  // namespace ucode::audio
