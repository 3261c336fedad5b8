// Channel set-up: base pitch with offset and envelope, volume with random scale,
// distance factor and envelope, pan from envelope, request, position or centre.

#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "sound_fixture.hpp"

namespace sound_test {
namespace {

// Keeps only the top 16 bits of the float's IEEE bit pattern, the halfword form the envelope
// entries store. A value whose low 16 bits are zero survives the round trip exactly: 32.0f is
// 0x42000000, which gives 0x4200.
std::uint16_t upper(float value) { return static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(value) >> 16); }

// Each test here starts from a channel already opened by start on layer(0, 1, 10), so the set-up
// functions always run on a live record rather than a free one.
class ChannelSetupTest : public ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        rec = layer(0, 1, 10);
        // The current id must be in place before start, because start copies it into the record's
        // sound_id.
        put_u16(m + mgr::current_id, 300);
        chan = start(rec);
        // A fatal assertion, so no test goes on against a record other than the first.
        ASSERT_EQ(chan, channel(0));
    }

    // Writes entry k of a table whose entries are 12 bytes each. Each entry is six big-endian
    // halfwords: base, from, to, duration, delay and a zero pad, with the three floats reduced by
    // upper.
    void put_entry(std::uint32_t table_addr, std::uint32_t k, float base, float from, float to, std::int16_t duration,
                   std::int16_t delay = 0) {
        // Bytes one by one: tests place tables off word alignment, as the game's may be.
        const std::uint32_t at = table_addr + 12 * k;
        const std::uint16_t halves[] = {upper(base), upper(from), upper(to), static_cast<std::uint16_t>(duration),
                                        static_cast<std::uint16_t>(delay), 0};
        for (std::uint32_t h = 0; h < 6; ++h) {
            // The high byte goes first, so each halfword lands big-endian whatever the host byte
            // order.
            put_u8(at + 2 * h, static_cast<std::uint8_t>(halves[h] >> 8));
            put_u8(at + 2 * h + 1, static_cast<std::uint8_t>(halves[h]));
        }
    }

    // Replaces the random range draw so the pitch offset is fixed. The value is returned in FPR 0,
    // where the caller reads the float result.
    void draw_pitch_offset(float drawn) {
        fake(game::math_rand_range, [drawn](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, drawn); });
    }

    std::uint32_t rec = 0;
    std::uint32_t chan = 0;
};

// One pitch case: the layer's base pitch, the flags passed to the set-up call, the faked random
// draw and the expected ratio.
struct PitchCase {
    std::int16_t base;
    std::uint32_t setup_flags;
    float drawn;
    float ratio;  // the fixture's pitch table holds i * 0.25 at i
};

class BasePitchTest : public ChannelSetupTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(BasePitchTest, RatioComesFromTheTableAtTheAdjustedBasePitch) {
    const PitchCase& c = GetParam();
    put_u16(rec + game::snd_layer::base_pitch, static_cast<std::uint16_t>(c.base));
    draw_pitch_offset(c.drawn);
    // setup_pitch takes the channel, the layer record and the flags word, in that order.
    call(game::snd_chan_setup_pitch, {chan, rec, c.setup_flags});
    EXPECT_EQ(f32_at(chan + ch::pitch_ratio), c.ratio);
    // The stored entry halfword equals upper of the ratio, so the record keeps the table value in
    // its short form as well as in the float.
    EXPECT_EQ(u16_at(chan + ch::pitch_entry), upper(c.ratio));
}

// Dividing each ratio by 0.25 gives the final table index: 3.5 is 14 = 12 + 2, 4.0 is 16 = 12 + 4,
// 2.5 is 10 = 12 - 2, and 5.0 is 20 even though the base is 1200.
INSTANTIATE_TEST_SUITE_P(Cases, BasePitchTest,
                         ::testing::Values(PitchCase{12, 0, 0.0f, 3.0f},      // T[12]
                                           PitchCase{12, 0, 2.7f, 3.5f},      // offset trunc(2.7) = 2
                                           PitchCase{12, 0x40, 0.0f, 4.0f},   // raised by 4
                                           PitchCase{12, 0x80, 0.0f, 2.5f},   // lowered by 2
                                           PitchCase{1200, 0, 0.0f, 5.0f}));  // at the limit: 20

// Envelope 1 has base 8, start 10, target 16 and duration 3, with a drawn offset of 2.
TEST_F(ChannelSetupTest, PitchEnvelopeStartsAtItsStartAndStepsTowardItsTarget) {
    put_u16(rec + game::snd_layer::pitch_envelope, 1);
    put_u16(rec + game::snd_layer::curve_flags, ch::flag_pitch_envelope);
    // The table pointer is one byte past the fixture's table, so the entries are read from odd
    // addresses.
    put_u32(m + mgr::pitch_envelopes, pitch_envelopes + 1);
    put_entry(pitch_envelopes + 1, 1, 8.0f, 10.0f, 16.0f, 3);
    draw_pitch_offset(2.0f);
    call(game::snd_chan_setup_pitch, {chan, rec, 0});
    // The level starts at the entry's start value, 10, without the offset added.
    EXPECT_EQ(f32_at(chan + ch::pitch_level), 10.0f);
    EXPECT_EQ(f32_at(chan + ch::pitch_step), (12.0f - 16.0f) / 3.0f);  // the start with the offset
    EXPECT_EQ(f32_at(chan + ch::pitch_ratio), 2.5f);                   // base 8 + offset 2
}

// A non-positional channel skips the random scale, so the volume is just the curve value.
TEST_F(ChannelSetupTest, VolumeWithoutEnvelopeIsTheCurveAtTheBaseStepTimesTheScale) {
    put_u32(chan + ch::non_positional, 1);
    // Step -86 gives the same 32 as step 86, so the sign of the step is dropped before the curve
    // is read.
    for (std::int8_t step : {86, -86}) {
        put_u8(rec + game::snd_layer::volume_step, static_cast<std::uint8_t>(step));
        call(game::snd_chan_setup_volume, {chan, rec});
        EXPECT_EQ(s32_at(chan + ch::volume), 32) << int(step);
        EXPECT_EQ(s32_at(chan + ch::base_volume), 32) << int(step);
        // With no envelope and no position, both factors stay at 1.
        EXPECT_EQ(f32_at(chan + ch::distance_factor), 1.0f);
        EXPECT_EQ(f32_at(chan + ch::gain), 1.0f);
    }
}

// An entry base of -2^31 (halfword 0xCF00): its magnitude stays -2^31 in 32 bits and twice
// that is 0, so the console reads the first entry of the curve.
TEST_F(ChannelSetupTest, ABaseStepOfMinusTwoToThe31ReadsTheFirstCurveEntry) {
    put_u32(chan + ch::non_positional, 1);
    put_u16(rec + game::snd_layer::volume_envelope, 2);
    put_u32(m + mgr::volume_envelopes, volume_envelopes + 3);
    put_entry(volume_envelopes + 3, 2, -2147483648.0f, 0.5f, 0.0f, 4);
    // Confirms that the stored halfword holds -2^31 exactly, so the base read back is that value
    // and not a rounded one.
    ASSERT_EQ(upper(-2147483648.0f), 0xCF00u);
    // A marker in the word the read is expected to land on; the volume must come back as this
    // 1234.
    put_u16(0x8012EF00, 1234);
    call(game::snd_chan_setup_volume, {chan, rec});
    EXPECT_EQ(s32_at(chan + ch::volume), 1234);
    EXPECT_EQ(s32_at(chan + ch::base_volume), 1234);
}

TEST_F(ChannelSetupTest, PositionalVolumeDrawsItsScaleAndStartsFromTheDistanceFactor) {
    put_u8(rec + game::snd_layer::volume_step, 86);
    put_u16(rec + game::snd_layer::curve_flags, 0x4000);  // curve 1: t * t
    put_u8(chan + ch::curve, 1);
    put_vec3(chan + ch::position, 3.0f, 0.0f, 4.0f);
    // The squared distance 25 is measured against this 100 through curve 1, giving the expected
    // factor 0.5625 = (1 - 25/100)^2.
    put_f32(0x80103144, 100.0f);
    // Scale bounds 50 and 150. The expected range 1.0, and the 0.5 in 24 = 32 * (0.5 + 0.25), both
    // match reading the bounds as hundredths.
    put_u8(scale_bounds, 50);
    put_u8(scale_bounds + 1, 150);
    float range = 0.0f;
    // Records the range handed to the draw in FPR 12 and answers 0.25 in FPR 0.
    fake(game::math_rand_b, [&](std::uint8_t*, MipsContext* c) {
        range = vexo::fpr_f32(c, 12);
        vexo::set_fpr_f32(c, 0, 0.25f);
    });
    fake(game::float_helper_1257, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    call(game::snd_chan_setup_volume, {chan, rec});
    EXPECT_EQ(range, 1.0f);
    EXPECT_EQ(s32_at(chan + ch::volume), 24);  // 32 * (0.5 + 0.25)
    // The changing distance factor and the fixed one both start from the same value.
    EXPECT_EQ(f32_at(chan + ch::distance_factor), 0.5625f);
    EXPECT_EQ(f32_at(chan + ch::fixed_factor), 0.5625f);
    EXPECT_EQ(f32_at(chan + ch::gain), 0.5f);
}

TEST_F(ChannelSetupTest, VolumeEnvelopeTurnsTheEntryBaseIntoAVolume) {
    put_u32(chan + ch::non_positional, 1);
    put_u16(rec + game::snd_layer::volume_envelope, 2);
    put_u16(rec + game::snd_layer::curve_flags, ch::flag_volume_envelope);
    put_u32(m + mgr::volume_envelopes, volume_envelopes + 3);
    put_entry(volume_envelopes + 3, 2, 86.0f, 0.5f, 0.0f, 4);
    call(game::snd_chan_setup_volume, {chan, rec});
    EXPECT_EQ(f32_at(chan + ch::volume_level), 0.5f);
    EXPECT_EQ(f32_at(chan + ch::volume_step), 0.125f);
    EXPECT_EQ(s32_at(chan + ch::volume), 16);
    // The entry halfword is rewritten from the step number 86 to upper(32.0f), the volume that
    // step gives.
    EXPECT_EQ(u16_at(chan + ch::volume_entry), upper(32.0f));
    EXPECT_EQ(s32_at(chan + ch::base_volume), 32);
}

// One pan case: the sound id, the manager's output mode, the non-positional field and the expected
// pan.
struct PanCase {
    const char* name;
    std::int32_t sound_id;
    std::int32_t output_mode;
    std::int32_t non_positional;
    std::int16_t pan;
};

class InitialPanTest : public ChannelSetupTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(InitialPanTest, WithoutEnvelopeThePanIsRequestPositionalOrCentre) {
    const PanCase& c = GetParam();
    put_u32(chan + ch::sound_id, word(c.sound_id));
    put_u32(m + mgr::output_mode, word(c.output_mode));
    put_u32(chan + ch::non_positional, word(c.non_positional));
    put_u8(m + mgr::request_pan, 0x20);
    // The positional pan is faked to 0x11, so that case can be told apart from the request pan
    // 0x20 and the centre 0x40.
    fake(game::snd_positional_pan, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x11); });
    call(game::snd_chan_setup_pan, {chan, rec});
    EXPECT_EQ(s16_at(chan + ch::pan), c.pan);
    // Without an envelope, the envelope switch stays off.
    EXPECT_EQ(s32_at(chan + ch::pan_envelope_on), 0);
}

// On a stereo positional channel, ids up to 255 take the request pan and ids from 256 take the
// positional one. Mono output or a non-positional channel gives the centre 0x40 whatever the id,
// as the last case with id 100 shows.
INSTANTIATE_TEST_SUITE_P(Cases, InitialPanTest,
                         ::testing::Values(PanCase{"RequestPanBelow256", 255, 1, 0, 0x20},
                                           PanCase{"PositionalFrom256", 256, 1, 0, 0x11},
                                           PanCase{"MonoCentre", 300, 0, 0, 0x40},
                                           PanCase{"NonPositionalCentre", 100, 1, 1, 0x40}),
                         [](const auto& info) { return std::string(info.param.name); });

// Duration 0 makes the step (10 - 30) / 0, which is negative infinity. The pan and the level still
// start at 10, and the envelope is switched on.
TEST_F(ChannelSetupTest, PanEnvelopeOfNoDurationHasAnInfiniteStep) {
    put_u16(rec + game::snd_layer::pan_envelope, 0);
    put_entry(pan_envelopes, 0, 0.0f, 10.0f, 30.0f, 0);
    call(game::snd_chan_setup_pan, {chan, rec});
    EXPECT_EQ(s16_at(chan + ch::pan), 10);
    EXPECT_EQ(f32_at(chan + ch::pan_level), 10.0f);
    EXPECT_EQ(f32_at(chan + ch::pan_step), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(s32_at(chan + ch::pan_envelope_on), 1);
}

// The combined set-up runs all three parts. Base 12 plus 4 from flag 0x40 gives a ratio of 4.0,
// step 86 gives a volume of 32, and the non-positional channel's pan 0x33 is replaced by the
// centre.
TEST_F(ChannelSetupTest, SetUpDoesPitchVolumeAndPan) {
    put_u16(rec + game::snd_layer::base_pitch, 12);
    put_u8(rec + game::snd_layer::volume_step, 86);
    put_u32(chan + ch::non_positional, 1);
    put_u16(chan + ch::pan, 0x33);
    call(game::snd_chan_setup, {chan, rec, 0x40});
    EXPECT_EQ(f32_at(chan + ch::pitch_ratio), 4.0f);
    EXPECT_EQ(s32_at(chan + ch::volume), 32);
    EXPECT_EQ(s16_at(chan + ch::pan), 0x40);
}

}  // namespace
}  // namespace sound_test
