// A_RESAMPLE against the reference resampler, across tasks through its state record.

#include <gtest/gtest.h>

#include <algorithm>

#include "audio_fixture.hpp"
#include "reference_audio.hpp"
#include "ucode/aspmain.hpp"

namespace audio_test {
namespace {

constexpr std::uint32_t resample_state_address = 0x80170000;
constexpr std::uint32_t resample_in_offset = 0x100;
constexpr std::uint32_t resample_out_offset = 0x300;
// The absolute DMEM address of the input: 0x5C0 + 0x100 = 0x6C0.
constexpr std::uint32_t in_address = 0x5C0 + resample_in_offset;

class ResampleTest : public MicrocodeTest {
protected:
    // One task that resamples `input` (put at in) into `outputs` samples.
    std::vector<std::int16_t> resample(const std::vector<std::int16_t>& input, std::uint32_t flags,
                                       std::uint32_t pitch, std::uint32_t count_bytes, std::size_t outputs) {
        put_dmem_samples(in_address, input);
        add(command(A_SETBUFF, 0, resample_in_offset), resample_out_offset << 16 | count_bytes);
        add(command(A_RESAMPLE, flags, pitch), resample_state_address & 0xFFFFFF);
        EXPECT_EQ(run(), ucode::exit_list_done);
        return dmem_samples(buffer_base + resample_out_offset, outputs);
    }

    // The reference reads the staged window first and then the new input, as stream index 0
    // onward.
    static std::vector<std::int16_t> stream_of(std::vector<std::int16_t> staged, const std::vector<std::int16_t>& input) {
        staged.insert(staged.end(), input.begin(), input.end());
        return staged;
    }
};

TEST_F(ResampleTest, MatchesTheReferenceAndContinuesFromItsRecord) {
    // Step = 2*pitch, so 0x8000 reads one input per output, 0x0FFF about one every eight, and
    // 0xB123 more than one.
    for (std::uint32_t pitch : {0x8000u, 0x5C3Au, 0xB123u, 0x0FFFu}) {
        SCOPED_TRACE(pitch);
        const std::vector<std::int16_t> first = noise(64, pitch);
        const std::vector<std::int16_t> second = noise(64, pitch + 1);
        // A_INIT starts from four zero samples ahead of the input.
        const std::vector<std::int16_t> stream1 = stream_of({0, 0, 0, 0}, first);
        std::uint64_t end1 = 0;
        // 64 input bytes; 32 outputs are read back.
        EXPECT_EQ(resample(first, A_INIT, pitch, 64, 32),
                  reference::resample(stream1, 0, pitch, 32, microcode_data().coefficients, end1));

        // The record: the next window, the fraction, the alignment step and 16 input bytes.
        const std::size_t p = end1 >> 16;
        // p is the whole-sample part of the position after the last output, and the next window is
        // stream1[p .. p+3].
        const std::vector<std::int16_t> staged(stream1.begin() + p, stream1.begin() + p + 4);
        EXPECT_EQ(samples_at(resample_state_address, 4), staged);
        // The low 16 bits of the end position are the fraction.
        EXPECT_EQ(u16_at(resample_state_address + 8), static_cast<std::uint16_t>(end1));
        EXPECT_EQ(u8_at(resample_state_address + 10), 0);
        // The bytes from 2p up to the next 16-byte boundary: p = 36 gives 72 & 15 = 8, so 8; p =
        // 32 gives 0.
        EXPECT_EQ(u8_at(resample_state_address + 11), (16 - ((2 * p) & 15)) & 15);
        // The 16-byte block that holds byte 2p, counted from stream index 4: p = 36 or 38 both
        // give 4 + 64/2 = 36.
        const std::size_t tail = 4 + ((2 * p) & ~std::size_t{15}) / 2;
        EXPECT_EQ(samples_at(resample_state_address + 16, 8), std::vector<std::int16_t>(stream1.begin() + tail, stream1.begin() + tail + 8));

        std::uint64_t end2 = 0;
        // The next task starts from the staged window and the saved fraction.
        EXPECT_EQ(resample(second, 0, pitch, 64, 32),
                  reference::resample(stream_of(staged, second), end1 & 0xFFFF, pitch, 32,
                                      microcode_data().coefficients, end2));
    }
}

// Flag 2 puts the record's 16 input bytes before the new input and starts the alignment
// step's bytes before it.
// Written over its own input, each group of outputs reads what the groups before it
// wrote.
TEST_F(ResampleTest, OutputOverItsOwnInputReadsTheEarlierGroups) {
    const std::uint32_t pitch = 0x8000;
    const std::vector<std::int16_t> input = noise(64, 77);
    put_dmem_samples(in_address, input);
    // The output offset equals the input offset.
    add(command(A_SETBUFF, 0, resample_in_offset), resample_in_offset << 16 | 64);
    add(command(A_RESAMPLE, A_INIT, pitch), resample_state_address & 0xFFFFFF);
    EXPECT_EQ(run(), ucode::exit_list_done);

    std::vector<std::int16_t> stream = stream_of({0, 0, 0, 0}, input);
    // Each pass recomputes the first 8(g+1) outputs and writes the newest eight over stream[4+8g
    // ...], so the next group reads them as input.
    for (std::size_t g = 0; g < 4; ++g) {
        std::uint64_t end = 0;
        const std::vector<std::int16_t> outputs =
            reference::resample(stream, 0, pitch, 8 * (g + 1), microcode_data().coefficients, end);
        std::copy(outputs.end() - 8, outputs.end(), stream.begin() + 4 + 8 * static_cast<std::ptrdiff_t>(g));
    }
    EXPECT_EQ(dmem_samples(in_address, 32), std::vector<std::int16_t>(stream.begin() + 4, stream.begin() + 36));
}

TEST_F(ResampleTest, ContinueFlagPlacesTheSavedInputBeforeTheNewInput) {
    const std::uint32_t pitch = 0x6ABC;
    const std::vector<std::int16_t> first = noise(64, 77);
    std::uint64_t end1 = 0;
    resample(first, A_INIT, pitch, 64, 32);
    reference::resample(stream_of({0, 0, 0, 0}, first), 0, pitch, 32, microcode_data().coefficients, end1);
    // The alignment step byte from the record.
    const std::uint32_t step = u8_at(resample_state_address + 11);
    ASSERT_NE(step, 0u) << "pick a pitch that leaves a partial block";
    const std::vector<std::int16_t> staged = samples_at(resample_state_address, 4);
    const std::vector<std::int16_t> saved = samples_at(resample_state_address + 16, 8);

    const std::vector<std::int16_t> second = noise(64, 78);
    std::vector<std::int16_t> stream2 = staged;
    // The window comes first, then the last `step` bytes of the saved block, then the new input: a
    // step of 8 takes saved[4..7].
    stream2.insert(stream2.end(), saved.begin() + (16 - step) / 2, saved.end());
    stream2.insert(stream2.end(), second.begin(), second.end());
    std::uint64_t end2 = 0;
    EXPECT_EQ(resample(second, A_CONTINUE, pitch, 64, 32),
              reference::resample(stream2, end1 & 0xFFFF, pitch, 32, microcode_data().coefficients, end2));
    // The saved block is expected to lie 16 bytes before the input.
    EXPECT_EQ(dmem_samples(in_address - 16, 8), saved);
}

TEST_F(ResampleTest, HalfPitchAlternatesRowsZeroAndThirtyTwo) {
    for (unsigned row = 0; row < 64; ++row) {
        // Zeroes all 64 rows of 4 coefficients at 0x0C0, so only the two entries set next
        // contribute.
        for (unsigned j = 0; j < 4; ++j) put_dmem_u16(0x0C0 + 8 * row + 2 * j, 0);
    }
    put_dmem_u16(0x0C0 + 8 * 0 + 0, 0x4000);    // row 0: half of the window's first sample
    put_dmem_u16(0x0C0 + 8 * 32 + 2, 0x2000);   // row 32: a quarter of its second
    std::vector<std::int16_t> input(16);
    // Multiples of 400 halve and quarter exactly, so integer division matches the rounding in
    // fractional.
    for (std::size_t k = 0; k < input.size(); ++k) input[k] = static_cast<std::int16_t>(400 * (k + 1));
    // Pitch 0x4000 steps 0x8000, so the fraction alternates between 0 and 0x8000, selecting rows 0
    // and 32.
    const std::vector<std::int16_t> out = resample(input, A_INIT, 0x4000, 32, 16);
    const std::vector<std::int16_t> stream = stream_of({0, 0, 0, 0}, input);
    for (std::size_t n = 0; n < 16; ++n) {
        const std::int16_t expected = n % 2 == 0 ? stream[n / 2] / 2 : stream[n / 2 + 1] / 4;
        EXPECT_EQ(out[n], expected) << n;
    }
}

TEST_F(ResampleTest, CountZeroStillMakesOneGroup) {
    const std::vector<std::int16_t> input = noise(16, 5);
    std::uint64_t end = 0;
    EXPECT_EQ(resample(input, A_INIT, 0x8000, 0, 8),
              reference::resample(stream_of({0, 0, 0, 0}, input), 0, 0x8000, 8, microcode_data().coefficients, end));
    // Eight outputs at one input each: 8 << 16.
    EXPECT_EQ(end, 8u << 16);
    // DMEM 0xFD0 is expected to hold the low 24 bits of the record address.
    EXPECT_EQ(dmem_u32(0xFD0), resample_state_address & 0xFFFFFF);
}

}  // namespace
}  // namespace audio_test
