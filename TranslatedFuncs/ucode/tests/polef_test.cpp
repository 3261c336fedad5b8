// A_POLEF against the reference filter, across tasks through its record.

#include <gtest/gtest.h>

#include <array>

#include "audio_fixture.hpp"
#include "reference_audio.hpp"
#include "ucode/aspmain.hpp"

namespace audio_test {
namespace {

// Sixteen coefficients (32 bytes) that A_LOADADPCM loads into DMEM before each filter.
constexpr std::uint32_t coefficients_address = 0x80140000;
constexpr std::uint32_t polef_state_address = 0x80170000;
constexpr std::uint32_t polef_in_offset = 0x000;
constexpr std::uint32_t polef_out_offset = 0x200;

class PolefTest : public MicrocodeTest {
protected:
    // The same noise gives the reference its rows: the first eight as a_ and the last eight as b_,
    // the row before gain scaling.
    void SetUp() override {
        MicrocodeTest::SetUp();
        const std::vector<std::int16_t> coefficients = noise(16, 17, 9000);
        std::copy(coefficients.begin(), coefficients.begin() + 8, a_.begin());
        std::copy(coefficients.begin() + 8, coefficients.end(), b_.begin());
        put_samples(coefficients_address, coefficients);
    }

    // Only queues the commands; the caller runs them, so further commands can be added after the
    // filter.
    void add_filter(const std::vector<std::int16_t>& input, std::uint32_t flags, std::int16_t gain, std::uint32_t count) {
        put_dmem_samples(buffer_base + polef_in_offset, input);
        add(command(A_SETBUFF, 0, polef_in_offset), polef_out_offset << 16 | count);
        add(command(A_POLEF, flags, static_cast<std::uint16_t>(gain)), polef_state_address & 0xFFFFFF);
    }

    std::array<std::int16_t, 8> a_{};
    std::array<std::int16_t, 8> b_{};
};

TEST_F(PolefTest, FiltersLikeTheReferenceAndContinuesFromItsRecord) {
    const std::int16_t gain = 0x1234;
    const std::vector<std::int16_t> first = noise(24, 1, 12000);
    const std::vector<std::int16_t> second = noise(16, 2, 12000);
    add(command(A_LOADADPCM, 0, 32), coefficients_address & 0xFFFFFF);
    // A_INIT starts with zero history, matching the reference's h1 = h2 = 0.
    add_filter(first, A_INIT, gain, 40);  // 40 bytes: three groups
    ASSERT_EQ(run(), ucode::exit_list_done);
    const std::vector<std::int16_t> expected_first = reference::polef(first, gain, a_, b_, 0, 0);
    EXPECT_EQ(dmem_samples(buffer_base + polef_out_offset, 24), expected_first);
    // The record holds the last four output samples.
    EXPECT_EQ(samples_at(polef_state_address, 4), std::vector<std::int16_t>(expected_first.end() - 4, expected_first.end()));

    // Reloading restores the unscaled row before the second task.
    add(command(A_LOADADPCM, 0, 32), coefficients_address & 0xFFFFFF);
    add_filter(second, 0, gain, 32);
    ASSERT_EQ(run(), ucode::exit_list_done);
    // The second task's history is the first task's last two outputs.
    EXPECT_EQ(dmem_samples(buffer_base + polef_out_offset, 16),
              reference::polef(second, gain, a_, b_, expected_first[22], expected_first[23]));
}

// Each A_POLEF scales the row at DMEM 0x4D0 in place, so without a reload a second filter scales
// it again.
TEST_F(PolefTest, SecondFilterWithoutReloadScalesTheRowAgain) {
    const std::int16_t gain = -0x3000;
    const std::vector<std::int16_t> input = noise(8, 3, 12000);
    add(command(A_LOADADPCM, 0, 32), coefficients_address & 0xFFFFFF);
    add_filter(input, A_INIT, gain, 16);
    add(command(A_POLEF, A_INIT, static_cast<std::uint16_t>(gain)), polef_state_address & 0xFFFFFF);
    ASSERT_EQ(run(), ucode::exit_list_done);
    const std::array<std::int16_t, 8> once = reference::polef_scaled_row(b_, gain);
    const std::array<std::int16_t, 8> twice = reference::polef_scaled_row(once, gain);
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(dmem_s16(0x4D0 + 2 * i), twice[i]) << i;
    // The output buffer holds the second command's result, which reads the once-scaled row as its
    // b and scales it a second time.
    EXPECT_EQ(dmem_samples(buffer_base + polef_out_offset, 8), reference::polef(input, gain, a_, once, 0, 0));
}

TEST_F(PolefTest, CountZeroDoesNothing) {
    put_u32(polef_state_address, 0x11112222);
    put_dmem_u32(buffer_base + polef_out_offset, 0x33334444);
    add(command(A_LOADADPCM, 0, 32), coefficients_address & 0xFFFFFF);
    // An empty input and a count of zero: the record, the output and the row must all stay
    // unchanged.
    add_filter({}, 0, 0x1000, 0);
    ASSERT_EQ(run(), ucode::exit_list_done);
    EXPECT_EQ(u32_at(polef_state_address), 0x11112222u);
    EXPECT_EQ(dmem_u32(buffer_base + polef_out_offset), 0x33334444u);
    // The row is still unscaled.
    EXPECT_EQ(dmem_s16(0x4D0), b_[0]);
}

}  // namespace
}  // namespace audio_test
