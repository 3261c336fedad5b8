// The vertex ripple: two transforms with truncation to 16 bits, the lift by the sine of a
// phase from the squared horizontal distance and the frame counter, the bytes it copies
// and those it leaves.

#include "game/functions.hpp"
#include "vexo/native_args.hpp"
#include "warp_fixture.hpp"

namespace routines_test {
namespace {

// Fixture for the vertex ripple. The matrix at 0x70 adds (0.5, -0.75, 0) and the one at 0xB0 adds
// 0.25 in x. The sine answers 0.5 and the word at 0x800F4808 starts at 0, so by default only the
// two transforms show.
class VertexRippleTest : public WarpEffectTest {
protected:
    void SetUp() override {
        WarpEffectTest::SetUp();
        put_matrix(model_object + 0x70, 1.0f, 0.5f, -0.75f, 0.0f);
        put_matrix(model_object + 0xB0, 1.0f, 0.25f, 0.0f, 0.0f);
        // Constants the routine reads. 2^32 turns a word past 2^31 back into its unsigned value,
        // 0.5 multiplies the squared horizontal distance and 0.001 multiplies the phase, as the
        // phase test's formula traces.
        put_f64(0x800F47F0, 4294967296.0);
        put_f64(0x800F47F8, 0.5);
        put_f64(0x800F4800, 0.001);
        put_f32(0x800F4808, 0.0f);
        // Records the f12 argument of each sine call and answers 0.5 in f0. A zero amplitude gives
        // a lift of 0.5 x 0, yet the sine is still called once per vertex.
        fake(game::sinf, [this](std::uint8_t*, MipsContext* c) {
            angles.push_back(vexo::fpr_f32(c, 12));
            vexo::set_fpr_f32(c, 0, 0.5f);
        });
        // Fills four vertices' worth of the destination with 0xA5, so any byte the routine writes
        // or skips shows.
        for (std::uint32_t i = 0; i < 0x40; i += 4) put_u32(destination + i, 0xA5A5A5A5);
    }
    // Lays out a 16-byte vertex: the position at offsets 0, 2 and 4, a word at 8 that the routine
    // must not copy, and a word at 0xC that it copies unchanged.
    void put_raw(std::uint32_t at, std::int16_t x, std::int16_t y, std::int16_t z) {
        put_u16(at, static_cast<std::uint16_t>(x));
        put_u16(at + 2, static_cast<std::uint16_t>(y));
        put_u16(at + 4, static_cast<std::uint16_t>(z));
        put_u32(at + 8, 0x01020304);
        put_u32(at + 0xC, 0xC1C2C3C4);
    }
    std::vector<std::int16_t> position(std::uint32_t at) const {
        return {static_cast<std::int16_t>(u16_at(at)), static_cast<std::int16_t>(u16_at(at + 2)),
                static_cast<std::int16_t>(u16_at(at + 4))};
    }

    std::vector<float> angles;
};

TEST_F(VertexRippleTest, WithoutAmplitudeItIsTwoTransformsTruncatedTo16Bits) {
    put_raw(source, 3, -3, 5);
    put_raw(source + 16, -7, 2, -1);
    put_raw(source + 32, 1, 1, 1);  // past the count
    // Truncation happens once, after both matrices. For the second vertex, -7 + 0.5 + 0.25 = -6.25
    // stores -6. Truncating after the first matrix (-6.5 to -6, then -5.75) would store -5.
    call(game::gfx_vtx_ripple, {model_object, source, destination, 2});
    // (3.75, -3.75, 5) and (-6.25, 1.25, -1), toward zero.
    EXPECT_EQ(position(destination), (std::vector<std::int16_t>{3, -3, 5}));
    EXPECT_EQ(position(destination + 16), (std::vector<std::int16_t>{-6, 1, -1}));
    EXPECT_EQ(u32_at(destination + 0xC), 0xC1C2C3C4u);
    EXPECT_EQ(u32_at(destination + 16 + 0xC), 0xC1C2C3C4u);
    // The flag and texture coordinates keep what they held.
    EXPECT_EQ(u16_at(destination + 6), 0xA5A5u);
    EXPECT_EQ(u32_at(destination + 8), 0xA5A5A5A5u);
    for (std::uint32_t i = 32; i < 48; i += 4) EXPECT_EQ(u32_at(destination + i), 0xA5A5A5A5u);
    // One sine call per vertex within the count.
    EXPECT_EQ(angles.size(), 2u);
}

TEST_F(VertexRippleTest, ACoordinatePastTheWordsRangeIsStoredAsTheConversionGivesIt) {
    // With scale 1e10, x becomes 3.5e10 and y becomes -3.75e10, both far outside 16 bits. For
    // either sign the stored word has its low 16 bits all ones, read back as -1.
    put_matrix(model_object + 0xB0, 1e10f, 0.0f, 0.0f, 0.0f);
    put_raw(source, 3, -3, 0);
    call(game::gfx_vtx_ripple, {model_object, source, destination, 1});
    EXPECT_EQ(position(destination), (std::vector<std::int16_t>{-1, -1, 0}));
}

TEST_F(VertexRippleTest, ThePhaseDependsOnTheHorizontalDistanceAndTheFrameCounter) {
    put_matrix(model_object + 0x70, 1.0f, 0.0f, 0.0f, 0.0f);
    put_matrix(model_object + 0xB0, 1.0f, 0.0f, 0.0f, 0.0f);
    // Amplitude 2 with plain matrices: each call lifts y by 0.5 x 2 = 1. The squared horizontal
    // distances are 0, 25 and 25, because y does not count.
    put_f32(0x800F4808, 2.0f);
    put_raw(source, 0, 0, 0);
    put_raw(source + 16, 3, 7, 4);  // horizontal distance 5
    put_raw(source + 32, 0, -2, 5);
    struct Case {
        std::uint32_t counter;
        double phase;  // counter x 20 as an unsigned word
    };
    // 0x08000000 x 20 = 0xA0000000, which is negative as a signed word. A phase of 2684354560
    // shows the 2^32 being added back.
    for (const Case& k : {Case{3, 60.0}, Case{0x08000000, 2684354560.0}}) {
        SCOPED_TRACE(k.counter);
        angles.clear();
        put_u32(0x80104E70, k.counter);
        // Source and destination are the same, so vertices are rewritten in place. Since the lift
        // changes only y, both passes see the same angles.
        call(game::gfx_vtx_ripple, {model_object, source, source, 3});
        // Expected angle for squared distance d. For the first case and d = 25 this is 0.001 x
        // (12.5 + 60).
        const auto at = [&](double d) { return static_cast<float>(0.001 * (0.5 * d + k.phase)); };
        EXPECT_EQ(angles, (std::vector<float>{at(0.0), at(25.0), at(25.0)}));
    }
    // In place: each vertex lifted twice by 0.5 x 2.
    EXPECT_EQ(position(source), (std::vector<std::int16_t>{0, 2, 0}));
    EXPECT_EQ(position(source + 16), (std::vector<std::int16_t>{3, 9, 4}));
    EXPECT_EQ(position(source + 32), (std::vector<std::int16_t>{0, 0, 5}));
    EXPECT_EQ(u32_at(source + 32 + 0xC), 0xC1C2C3C4u);
}

TEST_F(VertexRippleTest, ACountOfZeroWritesNothing) {
    put_raw(source, 3, -3, 5);
    call(game::gfx_vtx_ripple, {model_object, source, destination, 0});
    // A zero count leaves every pattern word and makes no sine call.
    for (std::uint32_t i = 0; i < 0x40; i += 4) EXPECT_EQ(u32_at(destination + i), 0xA5A5A5A5u);
    EXPECT_TRUE(angles.empty());
}

}  // namespace
}  // namespace routines_test
