// A_ENVMIXER against the reference envelopes and mix, across tasks through its record.

#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "audio_fixture.hpp"
#include "reference_audio.hpp"
#include "ucode/aspmain.hpp"

namespace audio_test {
namespace {

// The envelope record's address; only its low 24 bits go into the A_ENVMIXER command word, while
// the checks read it back at the full address.
constexpr std::uint32_t envmixer_state_address = 0x80170000;
// Offsets are relative to buffer_base. The input is 16-bit samples, and each group of 8 samples
// takes 16 bytes of the byte count.
constexpr std::uint32_t envmixer_in_offset = 0x000;
constexpr std::array<std::uint32_t, 4> output_offsets = {0x100, 0x200, 0x300, 0x400};  // dry L, dry R, wet L, wet R

// One voice's parameters as the A_SETVOL commands carry them. Rates are 16.16 multipliers applied
// once per group, so 0x00010CCC is about 1.05 (rising) and 0x0000E666 about 0.9 (falling). A rate
// whose integer part is above zero is treated as rising.
struct Voice {
    std::int16_t left_start, right_start;
    std::int16_t left_target, right_target;
    std::int32_t left_rate, right_rate;
    // Dry scales both envelope volumes into the first two outputs and wet into the last two, each
    // through reference::fractional.
    std::int16_t dry, wet;
};

class EnvmixerTest : public MicrocodeTest {
protected:
    // Sets up the parameter block and mixes `input` (count bytes) into the four buffers.
    void mix(const Voice& voice, const std::vector<std::int16_t>& input, std::uint32_t flags, std::uint32_t count) {
        put_dmem_samples(buffer_base + envmixer_in_offset, input);
        add(command(A_SETBUFF, 0, envmixer_in_offset), output_offsets[0] << 16 | count);
        add(command(A_SETBUFF, A_AUX, output_offsets[1]), output_offsets[2] << 16 | output_offsets[3]);
        add(command(A_SETVOL, A_VOL | A_LEFT, static_cast<std::uint16_t>(voice.left_start)), 0);
        add(command(A_SETVOL, A_VOL, static_cast<std::uint16_t>(voice.right_start)), 0);
        add(command(A_SETVOL, A_LEFT, static_cast<std::uint16_t>(voice.left_target)), static_cast<std::uint32_t>(voice.left_rate));
        add(command(A_SETVOL, 0, static_cast<std::uint16_t>(voice.right_target)), static_cast<std::uint32_t>(voice.right_rate));
        add(command(A_SETVOL, A_AUX, static_cast<std::uint16_t>(voice.dry)), static_cast<std::uint16_t>(voice.wet));
        add(command(A_ENVMIXER, flags), envmixer_state_address & 0xFFFFFF);
        ASSERT_EQ(run(), ucode::exit_list_done);
    }

    // Fills all four outputs with noise (seeds seed to seed+3, amplitude 12000) and returns
    // copies. The mix adds to what is already in each buffer, so the reference must start from the
    // same samples.
    std::array<std::vector<std::int16_t>, 4> put_outputs(std::size_t samples, std::uint32_t seed) {
        std::array<std::vector<std::int16_t>, 4> buffers;
        for (unsigned k = 0; k < 4; ++k) {
            buffers[k] = noise(samples, seed + k, 12000);
            put_dmem_samples(buffer_base + output_offsets[k], buffers[k]);
        }
        return buffers;
    }

    // The reference: groups of 8, the envelopes stepped before every group but a fresh
    // envelope's first.
    static void reference_mix(reference::Envelope& left, reference::Envelope& right, bool fresh, const Voice& voice,
                              const std::vector<std::int16_t>& input, std::size_t groups,
                              std::array<std::vector<std::int16_t>, 4>& buffers, unsigned mixed_outputs) {
        // Taken from the fixture's microcode data rather than written here, so the reference
        // follows that table.
        const std::int16_t keep = microcode_data().c[6];
        for (std::size_t g = 0; g < groups; ++g) {
            // envelope_start already gives the first group's volumes, so a fresh envelope is not
            // stepped before group 0. A record holds the last group's volumes, so a continuing mix
            // steps first.
            if (g > 0 || !fresh) {
                reference::envelope_step(left);
                reference::envelope_step(right);
            }
            for (unsigned i = 0; i < 8; ++i) {
                // Each of the eight lanes has its own volume per side, and all eight step
                // together.
                const std::int16_t vl = reference::envelope_high(left, i);
                const std::int16_t vr = reference::envelope_high(right, i);
                // Same order as output_offsets. For example, fractional(0x4000, 0x6000) =
                // (2*0x4000*0x6000 + 0x8000) >> 16 = 0x3000.
                const std::int16_t gains[4] = {reference::fractional(vl, voice.dry), reference::fractional(vr, voice.dry),
                                               reference::fractional(vl, voice.wet), reference::fractional(vr, voice.wet)};
                // With mixed_outputs at 2, the wet buffers keep the samples they started with.
                for (unsigned k = 0; k < mixed_outputs; ++k) {
                    std::int16_t& z = buffers[k][8 * g + i];
                    z = reference::mix(z, keep, input[8 * g + i], gains[k]);
                }
            }
        }
    }

    // Target and rate must be set before envelope_start, because the start volumes are computed
    // from the rate and clipped to the target.
    static reference::Envelope fresh_side(std::int16_t start, std::int16_t target, std::int32_t rate) {
        reference::Envelope side;
        side.target = target;
        side.rate = rate;
        const MicrocodeData& data = microcode_data();
        reference::envelope_start(side, start, data.start_weights, data.start_fractions);
        return side;
    }

    // Record layout: the left side's eight high halves at 0 and low halves at 16, the right side's
    // at 32 and 48, then eight 16-bit parameters at 64, 80 bytes in all.
    void expect_record(const reference::Envelope& left, const reference::Envelope& right, const Voice& voice) {
        for (unsigned i = 0; i < 8; ++i) {
            EXPECT_EQ(u16_at(envmixer_state_address + 2 * i), static_cast<std::uint16_t>(reference::envelope_high(left, i))) << i;
            EXPECT_EQ(u16_at(envmixer_state_address + 16 + 2 * i), reference::envelope_low(left, i)) << i;
            EXPECT_EQ(u16_at(envmixer_state_address + 32 + 2 * i), static_cast<std::uint16_t>(reference::envelope_high(right, i))) << i;
            EXPECT_EQ(u16_at(envmixer_state_address + 48 + 2 * i), reference::envelope_low(right, i)) << i;
        }
        // Each 32-bit rate is split into its high and low halves; for example, 0x00010CCC is
        // stored as 0x0001, 0x0CCC.
        const std::uint16_t parameters[8] = {static_cast<std::uint16_t>(voice.left_target),
                                             static_cast<std::uint16_t>(voice.left_rate >> 16),
                                             static_cast<std::uint16_t>(voice.left_rate),
                                             static_cast<std::uint16_t>(voice.right_target),
                                             static_cast<std::uint16_t>(voice.right_rate >> 16),
                                             static_cast<std::uint16_t>(voice.right_rate),
                                             static_cast<std::uint16_t>(voice.dry),
                                             static_cast<std::uint16_t>(voice.wet)};
        for (unsigned k = 0; k < 8; ++k) EXPECT_EQ(u16_at(envmixer_state_address + 64 + 2 * k), parameters[k]) << k;
    }

    // A fresh mix with A_AUX of `groups` groups of noise, checked against the reference;
    // returns the reference's two sides as they end.
    std::pair<reference::Envelope, reference::Envelope> expect_fresh_mix(const Voice& voice, std::uint32_t groups,
                                                                         std::uint32_t seed) {
        const std::vector<std::int16_t> input = noise(8 * groups, seed);
        std::array<std::vector<std::int16_t>, 4> expected = put_outputs(8 * groups, seed + 1);
        // 16 bytes per group of eight samples.
        mix(voice, input, A_INIT | A_AUX, 16 * groups);
        reference::Envelope left = fresh_side(voice.left_start, voice.left_target, voice.left_rate);
        reference::Envelope right = fresh_side(voice.right_start, voice.right_target, voice.right_rate);
        reference_mix(left, right, true, voice, input, groups, expected, 4);
        EXPECT_EQ(outputs(8 * groups), expected);
        return {left, right};
    }

    std::array<std::vector<std::int16_t>, 4> outputs(std::size_t samples) {
        std::array<std::vector<std::int16_t>, 4> buffers;
        for (unsigned k = 0; k < 4; ++k) buffers[k] = dmem_samples(buffer_base + output_offsets[k], samples);
        return buffers;
    }
};

// The left side rises from 0x2000 toward 0x4000 at about x1.05 per group, and the right side falls
// from 0x3000 toward 0x1000 at about x0.9.
constexpr Voice rising_and_falling{0x2000, 0x3000, 0x4000, 0x1000, 0x00010CCC, 0x0000E666, 0x6000, 0x2000};

TEST_F(EnvmixerTest, MixesLikeTheReferenceAndContinuesFromItsRecord) {
    const std::vector<std::int16_t> first = noise(32, 101);
    std::array<std::vector<std::int16_t>, 4> expected = put_outputs(32, 200);
    // 64 bytes: four groups, 32 samples.
    mix(rising_and_falling, first, A_INIT | A_AUX, 64);
    reference::Envelope left = fresh_side(0x2000, 0x4000, 0x00010CCC);
    reference::Envelope right = fresh_side(0x3000, 0x1000, 0x0000E666);
    reference_mix(left, right, true, rising_and_falling, first, 4, expected, 4);
    EXPECT_EQ(outputs(32), expected);
    expect_record(left, right, rising_and_falling);

    // The next task changes the parameter block; the record's parameters hold.
    const Voice other{0x7000, 0x7000, 0x100, 0x100, 0x00030000, 0x00030000, 0x100, 0x100};
    const std::vector<std::int16_t> second = noise(40, 102);
    // 48 samples are written but only five groups (40) are mixed, so the comparison also requires
    // samples 40 to 47 to be left as they were.
    expected = put_outputs(48, 300);
    mix(other, second, A_AUX, 70);  // 70 bytes: five groups
    // The reference goes on with rising_and_falling and not `other`: without A_INIT the new
    // A_SETVOL values are expected to have no effect.
    reference_mix(left, right, false, rising_and_falling, second, 5, expected, 4);
    EXPECT_EQ(outputs(48), expected);
    expect_record(left, right, rising_and_falling);
}

// Both sides start negative: the rising left side compares unsigned (a negative volume
// is above any positive target), the falling right side signed.
TEST_F(EnvmixerTest, EnvelopesStopAtTheirTargets) {
    // The left side rises at x1.5 and the right side falls at x0.5. As unsigned, -0x100 is 0xFF00,
    // above 0x5000, and -0x1000 is below 0x100, so each side is clipped to its target at the
    // start.
    const Voice voice{-0x100, -0x1000, 0x5000, 0x100, 0x00018000, 0x00008000, 0x7FFF, 0x7FFF};
    expect_fresh_mix(voice, 8, 55);
    for (unsigned i = 0; i < 8; ++i) {
        // After eight groups, every lane's high half equals its side's target.
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(envmixer_state_address + 2 * i)), 0x5000);
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(envmixer_state_address + 32 + 2 * i)), 0x100);
    }
}

// Volumes and rates at their extremes, where the envelope's products leave 16 bits and
// its high:middle part saturates, over an initial group and six stepped ones.
TEST_F(EnvmixerTest, ExtremeVolumesAndRatesMatchTheReference) {
    const Voice voices[] = {
        {0x7FFF, -0x8000, 0x7FFF, -0x8000, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000), 0x7FFF, -0x8000},
        {-0x8000, 0x7FFF, -0x8000, 0x7FFF, static_cast<std::int32_t>(0xFFFF0001), 0x0001FFFF, -0x8000, 0x7FFF},
        {0x1234, -0x4321, 0x7000, -0x7000, 0x00017FFF, static_cast<std::int32_t>(0xFFFE8000), 0x4000, -0x4000},
    };
    for (const Voice& voice : voices) {
        // Labels each failure with the voice's left rate, so it shows which of the three voices
        // failed.
        SCOPED_TRACE(voice.left_rate);
        const auto [left, right] = expect_fresh_mix(voice, 7, 77);
        expect_record(left, right, voice);
    }
}

TEST_F(EnvmixerTest, WithoutAuxTheWetSendsGoToTheDiscardBuffer) {
    const std::vector<std::int16_t> input = noise(16, 66);
    std::array<std::vector<std::int16_t>, 4> expected = put_outputs(16, 500);
    const std::vector<std::int16_t> discard_before = noise(8, 67);
    // 0xFE0 is an absolute DMEM address, outside the buffer_base-relative offsets; it is filled
    // with noise so that any write shows.
    put_dmem_samples(0xFE0, discard_before);
    mix(rising_and_falling, input, A_INIT, 32);
    reference::Envelope left = fresh_side(0x2000, 0x4000, 0x00010CCC);
    reference::Envelope right = fresh_side(0x3000, 0x1000, 0x0000E666);
    // Only the dry pair is mixed.
    reference_mix(left, right, true, rising_and_falling, input, 2, expected, 2);
    EXPECT_EQ(outputs(16), expected);  // wet buffers untouched
    // This checks only that the discard area changed, not what was written there.
    EXPECT_NE(dmem_samples(0xFE0, 8), discard_before);
}

TEST_F(EnvmixerTest, CountZeroMixesOneGroup) {
    const std::vector<std::int16_t> input = noise(16, 88);
    std::array<std::vector<std::int16_t>, 4> expected = put_outputs(16, 600);
    // The reference mixes one group, but 16 samples are compared, so the second group must be left
    // untouched.
    mix(rising_and_falling, input, A_INIT | A_AUX, 0);
    reference::Envelope left = fresh_side(0x2000, 0x4000, 0x00010CCC);
    reference::Envelope right = fresh_side(0x3000, 0x1000, 0x0000E666);
    reference_mix(left, right, true, rising_and_falling, input, 1, expected, 4);
    EXPECT_EQ(outputs(16), expected);
}

}  // namespace
}  // namespace audio_test
