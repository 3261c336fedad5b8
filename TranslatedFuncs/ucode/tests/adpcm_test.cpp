// A_ADPCM against the reference decoder, across tasks through its state record.

#include <gtest/gtest.h>

#include <algorithm>

#include "audio_fixture.hpp"
#include "reference_audio.hpp"
#include "ucode/aspmain.hpp"

namespace audio_test {
namespace {

// These are the addresses the test helpers write and read. Commands receive them through
// physical(), which keeps only the low 24 bits.
constexpr std::uint32_t codebook_address = 0x80140000;
constexpr std::uint32_t frames_address = 0x80150000;
constexpr std::uint32_t output_address = 0x80160000;
constexpr std::uint32_t state_address = 0x80170000;
constexpr std::uint32_t loop_address = 0x80170100;
// These are DMEM buffer offsets. The checks read the out buffer at buffer_base + out_offset.
constexpr std::uint32_t in_offset = 0x000;
constexpr std::uint32_t out_offset = 0x200;

std::uint32_t physical(std::uint32_t address) { return address & 0x00FFFFFF; }

class AdpcmTest : public MicrocodeTest {
protected:
    void SetUp() override {
        MicrocodeTest::SetUp();
        codebook_ = noise(32, 5, 2600);
        put_samples(codebook_address, codebook_);
        // The reference decoder gets the same two constant-vector entries and the same codebook
        // that the microcode reads.
        setup_ = {microcode_data().c[4], microcode_data().c[5], codebook_};
    }

    // Frames with predictors 0-1 and every scale.
    static std::vector<std::uint8_t> frames(std::size_t count, std::uint32_t seed) {
        // Each frame is 9 bytes: a header, then 8 bytes that give its 16 output samples.
        std::vector<std::uint8_t> bytes = noise_bytes(9 * count, seed);
        for (std::size_t f = 0; f < count; ++f) {
            // The header's high nibble is the scale, (f x 5 + seed) % 16, and its low nibble the
            // predictor, f % 2. Seed 1 gives 0x10 and then 0x61.
            bytes[9 * f] = static_cast<std::uint8_t>(((f * 5 + seed) % 16) << 4 | (f % 2));
        }
        return bytes;
    }

    // One task: loads the codebook and the frames, decodes them with `flags` and saves
    // the 16 x frames outputs.
    std::vector<std::int16_t> decode(const std::vector<std::uint8_t>& data, std::uint32_t flags,
                                     std::uint32_t count_bytes) {
        put_bytes(frames_address, data);
        // Every frame decodes to 16 samples (32 bytes), so the count rounds up to whole frames: 1
        // gives 1 frame and 64 gives 2.
        const auto frame_count = static_cast<std::uint32_t>((count_bytes + 31) / 32);
        // Loads a 64-byte codebook, which is 32 coefficients.
        add(command(A_LOADADPCM, 0, 64), physical(codebook_address));
        // This count only sizes the frame load. The later A_SETBUFF sets the count the decode
        // uses.
        add(command(A_SETBUFF, 0, in_offset), static_cast<std::uint32_t>(data.size()));
        add(command(A_LOADBUFF), physical(frames_address));
        add(command(A_SETLOOP), physical(loop_address));
        add(command(A_SETBUFF, 0, in_offset), out_offset << 16 | count_bytes);
        add(command(A_ADPCM, flags), physical(state_address));
        // The first 32 bytes of out hold the 16 history samples, so the decoded samples are saved
        // from out + 32.
        add(command(A_SETBUFF, 0, 0), (out_offset + 32) << 16 | (32 * frame_count));
        add(command(A_SAVEBUFF), physical(output_address));
        EXPECT_EQ(run(), ucode::exit_list_done);
        return samples_at(output_address, 16 * frame_count);
    }

    std::vector<std::int16_t> codebook_;
    reference::AdpcmSetup setup_{};
};

TEST_F(AdpcmTest, DecodesLikeTheReferenceAndContinuesInTheNextTask) {
    const std::vector<std::uint8_t> first = frames(5, 1);
    const std::vector<std::uint8_t> second = frames(4, 2);
    const std::vector<std::int16_t> decoded_first = decode(first, A_INIT, 5 * 32);
    // After the first task, the state record holds the last 16 decoded samples.
    EXPECT_EQ(samples_at(state_address, 16), std::vector<std::int16_t>(decoded_first.end() - 16, decoded_first.end()));
    // Without A_INIT, the second task continues from that record. The joined outputs must
    // therefore match one reference decode of all nine frames from zero history.
    const std::vector<std::int16_t> decoded_second = decode(second, 0, 4 * 32);

    std::vector<std::uint8_t> all = first;
    all.insert(all.end(), second.begin(), second.end());
    std::vector<std::int16_t> decoded = decoded_first;
    decoded.insert(decoded.end(), decoded_second.begin(), decoded_second.end());
    EXPECT_EQ(decoded, reference::adpcm_decode(setup_, all, 0, 0));
}

TEST_F(AdpcmTest, LargeCoefficientsSaturate) {
    // Coefficients of 32767 push the prediction past 16 bits, so at least one output must clamp.
    codebook_.assign(32, 32767);
    put_samples(codebook_address, codebook_);
    const std::vector<std::uint8_t> data = frames(3, 9);
    const std::vector<std::int16_t> decoded = decode(data, A_INIT, 3 * 32);
    EXPECT_EQ(decoded, reference::adpcm_decode(setup_, data, 0, 0));
    EXPECT_TRUE(std::count(decoded.begin(), decoded.end(), 32767) + std::count(decoded.begin(), decoded.end(), -32768) > 0);
}

// Sums past 32 bits wrap and a negative output scale flips them: the extremes of the
// codebook and of the constant vector.
TEST_F(AdpcmTest, ExtremeCodebookAndScalesMatchTheReference) {
    struct Case {
        std::int16_t coefficient;
        std::int16_t output_scale;
        std::int16_t residual_weight;
    };
    // These cases use extreme and mixed-sign values for the coefficient, output scale and residual
    // weight.
    for (const Case c : {Case{-32768, -32768, -32768}, Case{-32768, 32767, 32767}, Case{32767, -1, -32768},
                         Case{-12345, -20000, 3}}) {
        codebook_.assign(32, c.coefficient);
        put_samples(codebook_address, codebook_);
        // The output scale and residual weight sit at DMEM halfwords 4 and 5, the entries that
        // setup_ otherwise takes as c[4] and c[5].
        put_dmem_u16(2 * 4, static_cast<std::uint16_t>(c.output_scale));
        put_dmem_u16(2 * 5, static_cast<std::uint16_t>(c.residual_weight));
        setup_ = {c.output_scale, c.residual_weight, codebook_};
        const std::vector<std::uint8_t> data = frames(6, 4);
        EXPECT_EQ(decode(data, A_INIT, 6 * 32), reference::adpcm_decode(setup_, data, 0, 0))
            << c.coefficient << " " << c.output_scale << " " << c.residual_weight;
    }
}

TEST_F(AdpcmTest, ScalesTwelveAndAboveLeaveTheNibbleAt4096Steps) {
    // Predictor 1 with zero coefficients: the output is (C5 x residual x C4) >> 16.
    std::fill(codebook_.begin() + 16, codebook_.end(), 0);
    put_samples(codebook_address, codebook_);
    std::vector<std::uint8_t> data = {0xC1, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0,
                                      0xF1, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    // The 64-byte count decodes both frames, 32 samples in all.
    const std::vector<std::int16_t> decoded = decode(data, A_INIT, 64);
    const std::int64_t c4 = microcode_data().c[4];
    const std::int64_t c5 = microcode_data().c[5];
    for (std::size_t i = 0; i < 32; ++i) {
        // The expected nibble of sample i is (i % 16 + 1) % 16 in both frames. For i = 14 it is
        // 15, and 15 << 12 = 0xF000 reads as -4096.
        const int nibble = (i % 16 + 1) % 16;
        const std::int64_t residual = static_cast<std::int16_t>(nibble << 12);
        // Both frames expect the same formula, so their different headers must not change the
        // result.
        EXPECT_EQ(decoded[i], reference::saturate((residual * c5 * c4) >> 16)) << i;
    }
    EXPECT_EQ(decoded, reference::adpcm_decode(setup_, data, 0, 0));
}

TEST_F(AdpcmTest, LoopTakesItsHistoryFromTheLoopStateButSavesToItsOwnRecord) {
    const std::vector<std::int16_t> loop_state = noise(16, 31, 20000);
    put_samples(loop_address, loop_state);
    const std::vector<std::uint8_t> data = frames(2, 4);
    const std::vector<std::int16_t> decoded = decode(data, A_LOOP, 64);
    // The decode's history is the last two loop-state samples.
    EXPECT_EQ(decoded, reference::adpcm_decode(setup_, data, loop_state[14], loop_state[15]));
    // All 16 loop-state samples are copied to the start of out.
    EXPECT_EQ(dmem_samples(buffer_base + out_offset, 16), loop_state);
    // The record at the command's address receives the decoded tail, while the loop state stays
    // unchanged.
    EXPECT_EQ(samples_at(state_address, 16), std::vector<std::int16_t>(decoded.end() - 16, decoded.end()));
    EXPECT_EQ(samples_at(loop_address, 16), loop_state);
}

TEST_F(AdpcmTest, InitWithLoopStartsFromZeros) {
    put_samples(loop_address, noise(16, 32, 20000));
    const std::vector<std::uint8_t> data = frames(2, 6);
    // A_INIT overrides A_LOOP, so both the history and the start of out are zeros.
    EXPECT_EQ(decode(data, A_INIT | A_LOOP, 64), reference::adpcm_decode(setup_, data, 0, 0));
    EXPECT_EQ(dmem_samples(buffer_base + out_offset, 16), std::vector<std::int16_t>(16, 0));
}

TEST_F(AdpcmTest, CountOneDecodesAWholeFrame) {
    const std::vector<std::uint8_t> data = frames(1, 8);
    // A count of 1 byte rounds up to one whole 16-sample frame.
    EXPECT_EQ(decode(data, A_INIT, 1), reference::adpcm_decode(setup_, data, 0, 0));
}

TEST_F(AdpcmTest, CountZeroWritesTheHistoryToOutAndSavesItBack) {
    const std::vector<std::int16_t> history = noise(16, 41);
    put_samples(state_address, history);
    put_bytes(frames_address, frames(1, 3));
    // The count is 0 and A_INIT is not set, so the history comes from the state record.
    add(command(A_SETBUFF, 0, in_offset), out_offset << 16 | 0);
    add(command(A_ADPCM), physical(state_address));
    ASSERT_EQ(run(), ucode::exit_list_done);
    // With nothing decoded, out still receives the 16 history samples, and the record is written
    // back unchanged.
    EXPECT_EQ(dmem_samples(buffer_base + out_offset, 16), history);
    EXPECT_EQ(samples_at(state_address, 16), history);
}

}  // namespace
}  // namespace audio_test
