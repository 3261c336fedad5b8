// The ripple warp: the wave on one point (lift, tints, clamps), the vertex handler, the
// reach test, the growth and decay of its amplitude and its start.

#include <cmath>
#include <limits>

#include "game/functions.hpp"
#include "vexo/native_args.hpp"
#include "warp_fixture.hpp"

namespace routines_test {
namespace {

// Fixture with the block below, a scale of 2 at 0x800F47C8, channel maxima of 255 and 2^31
// thresholds. The sine logs its argument and answers `sine`.
class RippleWarpTest : public WarpEffectTest {
protected:
    static constexpr std::uint32_t point = 0x80500000;
    static constexpr std::uint32_t centre = 0x80500010;
    static constexpr std::uint32_t colour_in = 0x80500020;
    static constexpr std::uint32_t colour_out = 0x80500030;
    static constexpr std::uint32_t block = 0x80500040;

    void SetUp() override {
        WarpEffectTest::SetUp();
        put_f32(0x800F47C0, 1.0f);
        put_f32(0x800F47C4, 1.0f);
        put_f32(0x800F47C8, 2.0f);
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_f32(0x800F47CC + 4 * i, 255.0f);
            put_f32(0x800F47D8 + 4 * i, 2147483648.0f);
        }
        put_block(block);
        put_vec(centre, 0.0f, 0.0f, 0.0f);
        put_colour(colour_in, 100, 100, 100);
        put_u32(colour_out, 0x11223344);
        fake(game::sinf, [this](std::uint8_t*, MipsContext* c) {
            sine_args.push_back(vexo::fpr_f32(c, 12));
            vexo::set_fpr_f32(c, 0, sine);
        });
    }
    void put_block(std::uint32_t at) {
        // The traces place these values: peak 4 at 0 (m = lift / peak), amplitude 2 at 4, growth 2
        // and decay 1 at 8 and 0xC, phase factors 3 and 0.5 at 0x10 and 0x14, crest tint at 0x18,
        // trough tint at 0x24, and time 5 at 0x30.
        const float q[13] = {4.0f, 2.0f, 2.0f, 1.0f, 3.0f, 0.5f, 10.0f, 20.0f, 30.0f, 1.0f, 2.0f, 4.0f, 5.0f};
        for (std::uint32_t i = 0; i < 13; ++i) put_f32(at + 4 * i, q[i]);
    }
    void put_colour(std::uint32_t at, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        put_u8(at, r);
        put_u8(at + 1, g);
        put_u8(at + 2, b);
    }
    std::vector<std::uint32_t> colour() const { return {u8_at(colour_out), u8_at(colour_out + 1), u8_at(colour_out + 2)}; }
    // The default squared radius of 100 means radius 10. The block pointer goes as the sixth
    // argument.
    std::uint32_t apply(float x, float y, float z, float r2 = 100.0f) {
        put_vec(point, x, y, z);
        call(game::warp_ripple_apply, {point, centre, fbits(r2), colour_in, colour_out, block});
        return v0();
    }

    float sine = 1.0f;
    std::vector<float> sine_args;
};

TEST_F(RippleWarpTest, AtTheCentreTheLiftIsTheSineOfTheWaveTimeAlone) {
    put_vec(centre, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(apply(0.0f, 1.0f, 0.0f), 1u);
    // sin(-time x time factor x scale) x amplitude x k^2.
    EXPECT_EQ(sine_args, (std::vector<float>{-5.0f}));
    // The lift is sine 1 x amplitude 2 x falloff 1 = 2, taking y from 1 to 3.
    EXPECT_EQ(f32_at(point + 4), 3.0f);
    EXPECT_EQ(f32_at(point), 0.0f);
    // m = 2 / 4 > 0: the crest tints.
    EXPECT_EQ(colour(), (std::vector<std::uint32_t>{95, 90, 85}));
}

TEST_F(RippleWarpTest, ThePhaseGrowsWithTheDistanceAndTheTroughTintsBelowZero) {
    sine = -1.0f;
    EXPECT_EQ(apply(0.0f, 0.0f, 6.0f), 1u);
    // The phase is (d x 3 - time 5 x 0.5) x 2, which is 31 for d = 6. At the centre d = 0, giving
    // -5.
    EXPECT_EQ(sine_args, (std::vector<float>{(6.0f * 3.0f - 2.5f) * 2.0f}));
    const float e = 1.0f - 36.0f / 100.0f;
    // The falloff 1 - d²/r² enters squared. With a negative lift m is negative, and each channel
    // adds m times its trough tint (1, 2, 4).
    const float lift = -1.0f * 2.0f * (e * e);
    EXPECT_EQ(f32_at(point + 4), lift);
    const float m = lift / 4.0f;
    EXPECT_EQ(colour(), (std::vector<std::uint32_t>{static_cast<std::uint32_t>(100.0f + m * 1.0f),
                                                    static_cast<std::uint32_t>(100.0f + m * 2.0f),
                                                    static_cast<std::uint32_t>(100.0f + m * 4.0f)}));
}

TEST_F(RippleWarpTest, NoLiftTakesTheTroughBranch) {
    // A crest tint the crest branch could not survive: 0 x infinity.
    sine = 0.0f;
    // A crest red of infinity would make m x tint a NaN. With a zero lift the trough branch adds 0
    // x 1 instead.
    put_f32(block + 0x18, std::numeric_limits<float>::infinity());
    EXPECT_EQ(apply(3.0f, 0.0f, 4.0f), 1u);
    EXPECT_EQ(colour(), (std::vector<std::uint32_t>{100, 100, 100}));
}

TEST_F(RippleWarpTest, ARimPointIsOutsideAndNothingIsWritten) {
    // Here d² = 36 + 64 = 100 = r², so the point is outside and no sine is computed.
    EXPECT_EQ(apply(6.0f, 0.0f, 8.0f), 0u);
    EXPECT_EQ(f32_at(point + 4), 0.0f);
    EXPECT_EQ(u32_at(colour_out), 0x11223344u);
    EXPECT_TRUE(sine_args.empty());
}

TEST_F(RippleWarpTest, ColoursAreClampedToZeroAndTheChannelMaxima) {
    put_f32(0x800F47CC, 200.0f);
    put_f32(0x800F47D0, 240.0f);
    put_f32(0x800F47D4, 250.0f);
    struct Case {
        const char* name;
        std::uint8_t in[3];
        float crest[3];
        std::vector<std::uint32_t> out;
    };
    // m = 0.5 at the centre; each channel becomes v - 0.5 x its crest tint.
    const Case cases[] = {
        {"below zero and above each maximum", {250, 10, 250}, {-20.0f, 30.0f, -20.0f}, {200, 0, 250}},
        {"green held by red's maximum", {250, 250, 0}, {-20.0f, -20.0f, 0.0f}, {200, 200, 0}},
        {"green by its own maximum", {100, 250, 0}, {0.0f, -20.0f, 0.0f}, {100, 240, 0}},
    };
    // In the first case, red 250 + 10 clamps to 200, green 10 - 15 clamps to 0, and blue 260
    // clamps to 250. In the second, red and green both reach 260 and both end at 200.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        put_colour(colour_in, k.in[0], k.in[1], k.in[2]);
        for (std::uint32_t i = 0; i < 3; ++i) put_f32(block + 0x18 + 4 * i, k.crest[i]);
        EXPECT_EQ(apply(0.0f, 0.0f, 0.0f), 1u);
        EXPECT_EQ(colour(), k.out);
    }
}

TEST_F(RippleWarpTest, ThePointAndVertexHandlersUseTheirSlot) {
    const std::uint32_t slot = game::warp::slot(1);
    // Slot 1, of type 2, has its centre at (100,0,0), r² 400 and its block at 0x3C. A point at the
    // centre gets lift 2 and red 100 - 5.
    put_u32(slot, 2);
    put_vec(slot + 0x10, 100.0f, 0.0f, 0.0f);
    put_f32(slot + 0x2C, 400.0f);
    put_block(slot + 0x3C);
    put_vec(point, 100.0f, 0.0f, 0.0f);
    call(game::warp_ripple_point, {point, colour_in, colour_in, 1});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(f32_at(point + 4), 2.0f);
    EXPECT_EQ(u8_at(colour_in), 95);

    // The origin vertex maps to the centre through +100, is lifted by 2 and comes back as (0,2,0).
    put_matrix(model_object + 0x70, 1.0f, 100.0f, 0.0f, 0.0f);
    put_matrix(model_object + 0xB0, 1.0f, -100.0f, 0.0f, 0.0f);
    const std::vector<WarpVertex> vertices{
        {0, 0, 0, 100, 100, 100},  // at the centre: lifted by 2, crest tints
        {30, 0, 0, 1, 2, 3},       // outside
        {5, 5, 5, 9, 9, 9},        // past the count
    };
    put_lists(vertices, 2);
    call(game::warp_ripple_vertices, {model_object, source, destination, 1});
    EXPECT_EQ(vertex_at(destination + 8), (WarpVertex{0, 2, 0, 95, 90, 85}));
    EXPECT_EQ(vertex_at(destination + 24), vertices[1]);
    EXPECT_EQ(u16_at(destination + 8 + 6), 0xA5A5u);
    for (std::uint32_t i = 8 + 32; i < 8 + 48; i += 4) EXPECT_EQ(u32_at(destination + i), 0xA5A5A5A5u);
}

TEST_F(RippleWarpTest, TheReachTestUsesTheRadius) {
    const std::uint32_t slot = game::warp::slot(2);
    // Unlike the pull warp, the radius 6 is passed unchanged. The overlap answer 0 is returned.
    put_f32(slot + 0x28, 6.0f);
    std::vector<std::uint32_t> args;
    fake(game::coll_sphere_box_overlap, [&args](std::uint8_t*, MipsContext* c) {
        args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
        vexo::return_s32(c, 0);
    });
    call(game::warp_ripple_reach, {model_object, 2});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(args, (std::vector<std::uint32_t>{slot + 0x10, fbits(6.0f), model_object + 0x108}));
}

TEST_F(RippleWarpTest, TheAmplitudeGrowsThenDecaysAndTheSlotFreesItself) {
    const std::uint32_t slot = game::warp::slot(0);
    const std::uint32_t q = slot + 0x3C;
    // Type 2, growing flag 1 at +4, age 0 at +0xC and radius 3. Growth lasts peak/growth = 2 units
    // of age and decay lasts peak/decay = 4.
    put_u32(slot, 2);
    put_u32(slot + 4, 1);
    put_f32(slot + 0xC, 0.0f);
    put_f32(slot + 0x28, 3.0f);
    put_block(q);  // peak 4, growth 2, decay 1: 2 of growth, then 4 of decay
    put_f32(0x80104E78, 0.5f);
    call(game::warp_ripple_update, {0});
    // Age 0.5 of 2 is 0.25, so the amplitude is 4 x 0.25². The time rises by the step to 5.5, and
    // the squared radius is 3².
    EXPECT_EQ(f32_at(q + 4), 4.0f * (0.25f * 0.25f));
    EXPECT_EQ(u32_at(slot + 4), 1u);
    EXPECT_EQ(f32_at(slot + 0xC), 0.5f);
    EXPECT_EQ(f32_at(q + 0x30), 5.5f);
    EXPECT_EQ(f32_at(slot + 0x2C), 9.0f);

    put_f32(0x80104E78, 1.5f);  // age 2: the growth time has passed
    call(game::warp_ripple_update, {0});
    // Age reaches 2, so the amplitude is set to the peak, the flag clears and the age restarts at
    // 2 - 2 = 0.
    EXPECT_EQ(f32_at(q + 4), 4.0f);
    EXPECT_EQ(u32_at(slot + 4), 0u);
    EXPECT_EQ(f32_at(slot + 0xC), 0.0f);

    put_f32(0x80104E78, 3.5f);
    call(game::warp_ripple_update, {0});
    // Decay age 3.5 of 4. The type stays 2 until the next step brings the age to 4 and frees the
    // slot.
    EXPECT_EQ(f32_at(q + 4), 4.0f * (1.0f - 0.875f * 0.875f));
    EXPECT_EQ(u32_at(slot), 2u);
    put_f32(0x80104E78, 0.5f);
    call(game::warp_ripple_update, {0});
    EXPECT_EQ(u32_at(slot), 0xFFFFFFFFu);
    EXPECT_EQ(f32_at(slot + 0x2C), 9.0f);
}

TEST_F(RippleWarpTest, AGrowthRatePastThePeakDecaysInTheFirstFrame) {
    const std::uint32_t slot = game::warp::slot(0);
    put_u32(slot, 2);
    put_u32(slot + 4, 1);
    put_block(slot + 0x3C);
    // Growth 100 makes the growth time 4/100. The first step passes it, so the flag clears and the
    // age keeps the 0.5 - 0.04 excess.
    put_f32(slot + 0x3C + 8, 100.0f);
    put_f32(0x80104E78, 0.5f);
    call(game::warp_ripple_update, {0});
    EXPECT_EQ(u32_at(slot + 4), 0u);
    EXPECT_EQ(f32_at(slot + 0xC), 0.5f - 4.0f / 100.0f);
    EXPECT_EQ(u32_at(slot), 2u);
}

TEST_F(RippleWarpTest, StartFillsAFreeSlotAndNothingWhenAllAreTaken) {
    constexpr std::uint32_t crest = 0x80510000;
    constexpr std::uint32_t trough = 0x80510010;
    constexpr std::uint32_t at = 0x80510020;
    put_vec(crest, 10.0f, 20.0f, 30.0f);
    put_vec(trough, 1.0f, 2.0f, 4.0f);
    put_vec(at, 7.0f, 8.0f, 9.0f);
    put_f32(0x800F47E4, 0.25f);
    put_u32(game::warp::slot(0), 0);
    const auto start = [&] {
        // f12 carries the radius 5 and f14 the growth 2, with the remaining values following after
        // two unused argument words. Slot 0 is taken, so slot 1 is filled.
        set_f12(5.0f);
        set_f14(2.0f);
        call(game::warp_ripple_start,
             {0, 0, fbits(1.0f), fbits(4.0f), fbits(3.0f), fbits(0.5f), crest, trough, at});
    };
    start();
    EXPECT_EQ(v0(), 1u);
    const std::uint32_t slot = game::warp::slot(1);
    EXPECT_EQ(u32_at(slot), 2u);
    EXPECT_EQ(u32_at(slot + 4), 1u);
    EXPECT_EQ(f32_at(slot + 0xC), 0.0f);
    EXPECT_EQ(f32_at(slot + 0x10), 7.0f);
    EXPECT_EQ(f32_at(slot + 0x18), 9.0f);
    EXPECT_EQ(f32_at(slot + 0x28), 5.0f);
    EXPECT_EQ(f32_at(slot + 0x2C), 25.0f);
    // The amplitude of 0.25 comes from 0x800F47E4, not from an argument. The tints are copied from
    // the crest and trough vectors, and the time starts at 0.
    const float q[13] = {4.0f, 0.25f, 2.0f, 1.0f, 3.0f, 0.5f, 10.0f, 20.0f, 30.0f, 1.0f, 2.0f, 4.0f, 0.0f};
    for (std::uint32_t i = 0; i < 13; ++i) EXPECT_EQ(f32_at(slot + 0x3C + 4 * i), q[i]) << i;

    // With all four slots taken, start still returns 1 but leaves the slot block unchanged.
    put_u32(game::warp::slot(2), 0);
    put_u32(game::warp::slot(3), 0);
    std::vector<std::uint32_t> before;
    for (std::uint32_t i = 0; i < 4 * 124; i += 4) before.push_back(u32_at(game::warp::slot(0) + i));
    start();
    EXPECT_EQ(v0(), 1u);
    for (std::uint32_t i = 0; i < 4 * 124; i += 4) EXPECT_EQ(u32_at(game::warp::slot(0) + i), before[i / 4]);
}

}  // namespace
}  // namespace routines_test
