// The standalone distance and pitch routines: attenuation between two points, a
// channel's attenuation by its curve, the interpolated pitch ratio and the random scale.

#include <gtest/gtest.h>

#include "sound_fixture.hpp"

namespace sound_test {
namespace {

class ChannelDistanceTest : public ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        put_f32(0x80103144, 100.0f);  // the squared hearing range the last update left
        put_vec3(near_point, 3.0f, 0.0f, 4.0f);
        put_vec3(far_point, 10.0f, 0.0f, 0.0f);
        put_vec3(origin, 0.0f, 0.0f, 0.0f);
    }

    static constexpr std::uint32_t near_point = 0x80700000;
    static constexpr std::uint32_t far_point = 0x80700010;
    static constexpr std::uint32_t origin = 0x80700020;
};

TEST_F(ChannelDistanceTest, AttenuationFallsLinearlyInTheSquaredRangeAndIsZeroAtItsEdge) {
    call(game::snd_distance_attenuation, {near_point, origin});
    EXPECT_EQ(f0(), 0.75f);
    call(game::snd_distance_attenuation, {far_point, origin});
    EXPECT_EQ(f0(), 0.0f);
}

TEST_F(ChannelDistanceTest, ChannelAttenuationAppliesTheCurveOfTheRecordItIsGivenPlus16) {
    const std::uint32_t chan = channel(4);
    put_vec3(chan + ch::position, 3.0f, 0.0f, 4.0f);
    const std::pair<std::int8_t, float> cases[] = {{0, 0.100112915f}, {1, 0.5625f}, {2, 0.75f}, {3, 0.0f}};
    for (const auto& [curve, expected] : cases) {
        put_u8(chan + ch::curve, static_cast<std::uint8_t>(curve));
        call(game::snd_chan_attenuation, {chan + 0x10, listener});
        EXPECT_EQ(f0(), expected) << int(curve);
    }
}

TEST_F(ChannelDistanceTest, PitchRatioInterpolatesBetweenTableEntries) {
    set_f12(12.0f);
    call(game::snd_pitch_ratio);
    EXPECT_EQ(f0(), 3.0f);
    set_f12(2.5f);
    call(game::snd_pitch_ratio);
    EXPECT_EQ(f0(), 0.625f);
}

TEST_F(ChannelDistanceTest, ByteRangeScaleDrawsOnlyBetweenDifferentBounds) {
    int draws = 0;
    fake(game::math_rand_b, [&](std::uint8_t*, MipsContext* c) {
        ++draws;
        vexo::set_fpr_f32(c, 0, 0.5f * vexo::fpr_f32(c, 12));
    });
    call(game::snd_rand_byte_range, {100, 200});  // the lower bound is the no-scale value
    EXPECT_EQ(f0(), 1.0f);
    call(game::snd_rand_byte_range, {50, 50});
    EXPECT_EQ(f0(), 0.5f);
    EXPECT_EQ(draws, 0);
    call(game::snd_rand_byte_range, {0x132, 150});  // bytes: 0x32 = 50
    EXPECT_EQ(f0(), 1.0f);                          // 0.5 + half of the range
    EXPECT_EQ(draws, 1);
}

}  // namespace
}  // namespace sound_test
