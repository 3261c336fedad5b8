// Level volumes: the record built from a definition, the direction and strength at a point
// of a box, sphere or cone, and the wave table read by the frame counter.

#include <gtest/gtest.h>

#include <cmath>

#include "math_fixture.hpp"

namespace {

using namespace math_test;

// Tests for the level-volume functions. Each test writes the inputs a function reads into emulated
// memory at fixed addresses, calls it through the fixture, and checks the words it writes back or
// returns. The sampling tests share one volume record whose shape byte and falloff width are set
// per case. The record test builds a definition block and checks the fields that coll_mtx_chain
// derives from it. The wave test fills a 90-byte table and moves the frame counter between two
// calls.
constexpr std::uint32_t volume = 0x80320000;
constexpr std::uint32_t definition = 0x80320200;
constexpr std::uint32_t direction = 0x80320300;
constexpr std::uint32_t strength = 0x80320310;
constexpr std::uint32_t sphere_table = 0x80104B24;
constexpr std::uint32_t cone_table = 0x80104C28;
constexpr std::uint32_t wave_table = 0x80104AC8;
constexpr std::uint32_t frame_counter = 0x80104E68;

class VolumeTest : public MathTest {
protected:
    void SetUp() override {
        MathTest::SetUp();
        // The two thresholds bound each axis. A coordinate equal to either one already counts as
        // outside, as the face test below checks.
        put_f32(0x800FA5F0, 0.75f);   // inside below this
        put_f32(0x800FA5F4, -0.75f);  // and above this
        put_f32(0x800FA5F8, 4.0f);
        put_f32(0x800FA5FC, 4.0f);
        put_f32(0x800FA600, 1.0f);
        put_f32(0x800FA604, 1.0f);
        put_f32(0x800FA608, 7.0f);
        // Eight entries per table: the sphere table holds i/8 and the cone table holds 1/4 + i/8.
        // The expected strengths below index them directly.
        for (std::uint32_t i = 0; i < 8; ++i) {
            put_f32(sphere_table + 4 * i, 0.125f * static_cast<float>(i));
            put_f32(cone_table + 4 * i, 0.25f + 0.125f * static_cast<float>(i));
        }
    }
    void set_volume(std::uint8_t shape, float width) {
        put_u8(volume + 0xBB, shape);
        put_f32(volume, width);
    }
    std::uint32_t sample(float x, float y, float z) {
        // Arguments in call order: the record, the point's three coordinates as float bits, and
        // the two output addresses. v0 is the inside flag.
        call(game::coll_volume_sample, {volume, arg(x), arg(y), arg(z), direction, strength});
        return v0();
    }
};

TEST_F(VolumeTest, PointsOnTheFacesAreOutside) {
    set_volume(1, 0.0f);
    // Each point lies exactly on one face of the box, on a different axis each time. All three
    // must report outside, the fixed outside direction and zero strength.
    for (auto [x, y, z] : {std::array<float, 3>{0.75f, 0, 0}, {0, -0.75f, 0}, {0, 0, 0.75f}}) {
        EXPECT_EQ(sample(x, y, z), 0u);
        EXPECT_EQ(vec_at(direction), (Vec{7, 0, 0}));
        EXPECT_EQ(f32_at(strength), 0.0f);
    }
}

TEST_F(VolumeTest, StrengthFallsOffOverTheWidthOrIsFull) {
    struct Case {
        std::uint8_t shape;
        float width;
        std::array<float, 3> point;
        std::uint32_t inside;
        float strength;
    };
    // The expected strengths follow (1 − s) / width, with s picked by shape. For the box, s =
    // max(0.1, 0.5, 0.25) = 0.5, giving 0.5 / 4.
    const Case cases[] = {
        {0, 2.0f, {0.5f, 0.5f, 0.5f}, 1, (1.0f - 0.375f) / 2.0f},  // q = 0.75 exactly: inside, T1[3]
        {0, 0.0f, {0.5f, 0.5f, 0.5f}, 1, 1.0f},                    // no falloff width: full strength
        {2, 2.0f, {0.5f, 0.0f, 0.0f}, 1, (1.0f - 0.5f) / 2.0f},    // on the cone's axis: T2[0] / x
        {2, 2.0f, {0.0f, 0.0f, 0.0f}, 0, 0.0f},
        {2, 2.0f, {0.25f, 0.5f, 0.0f}, 0, 0.0f},                   // outside the cone
        {1, 4.0f, {0.1f, -0.5f, 0.25f}, 1, 0.5f / 4.0f},           // box: the largest of |x|, |y|, |z|
        {5, 4.0f, {0.1f, 0.2f, 0.3f}, 1, 0.25f},                   // no shape: s = 0
    };
    // A direction vector of length 3 stored in the record. The box case expects it back as a unit
    // vector.
    put_floats(volume + 0x14, std::array<float, 3>{0, 3, 0});
    for (const Case& c : cases) {
        set_volume(c.shape, c.width);
        EXPECT_EQ(sample(c.point[0], c.point[1], c.point[2]), c.inside) << int(c.shape);
        EXPECT_EQ(f32_at(strength), c.strength) << int(c.shape);
    }
    set_volume(1, 4.0f);
    sample(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(vec_at(direction), (Vec{0, 1, 0}));  // a box gives its own direction
    // For the sphere the direction is the point scaled to unit length: (0, 0.3, 0.4) has length
    // 0.5, so it becomes (0, 0.6, 0.8).
    set_volume(0, 4.0f);
    sample(0.0f, 0.3f, 0.4f);
    const Vec d = vec_at(direction);
    EXPECT_NEAR(d[1], 0.6f, 1e-6f);
    EXPECT_NEAR(d[2], 0.8f, 1e-6f);
}

TEST_F(VolumeTest, AnUnrotatedBoxVolumeRecord) {
    put_f32(0x800FA360, 1.0f);  // identity
    put_f32(0x800FA384, 1.0f);  // projection w
    for (std::uint32_t k : {0x800FA580u, 0x800FA5A8u, 0x800FA5ACu, 0x800FA5B8u, 0x800FA5D4u, 0x800FA5D8u, 0x800FA5DCu})
        put_f32(k, 1.0f);
    put_f32(0x800FA588, 2.0f);
    put_f32(0x800FA58C, 0.5f);
    put_f32(0x800FA5D0, -1.0f);
    put_f64(0x800FA5B0, 4294967296.0);
    // The first three words are the translation (10, 20, 30) and words 6 to 8 are the scales (2,
    // 3, 4). They reappear as the matrix diagonal and last row.
    const std::int32_t words[] = {10, 20, 30, 0, 0, 0, 2, 3, 4, 5, -1};
    for (std::uint32_t i = 0; i < std::size(words); ++i) put_u32(definition + 4 * i, static_cast<std::uint32_t>(words[i]));
    put_u8(definition + 0x2F, 1);
    put_u32(definition + 0x3C, 0x80000000);
    // Bytes whose values equal their own offsets, so the check shows which record byte each one
    // lands in.
    put_u8(definition + 0x37, 0x37);
    put_u8(definition + 0x4B, 0x4B);

    call(game::coll_mtx_chain, {volume, definition});
    EXPECT_EQ(u8_at(volume + 0xBB), 1u);
    EXPECT_EQ(u8_at(volume + 0xB9), 1u);
    EXPECT_EQ(u8_at(volume + 0xB8), 0x37u);
    EXPECT_EQ(u8_at(volume + 0xBD), 0x4Bu);
    EXPECT_EQ(f32_at(volume), 10.0f);
    EXPECT_EQ(f32_at(volume + 4), -2.0f);
    EXPECT_EQ(f32_at(volume + 8), 2147483648.0f);  // the word taken as unsigned
    EXPECT_EQ(vec_at(volume + 0x14), (Vec{0, 2, 0}));
    const Matrix m = matrix_at(volume + 0x60);
    EXPECT_EQ(m, (Matrix{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 10, 20, 30, 1}));
    // The bounds are the translation minus, then plus, the scales: 10−2, 20−3, 30−4 and 10+2,
    // 20+3, 30+4.
    EXPECT_EQ(floats_at<6>(volume + 0xA0), (std::array<float, 6>{8, 17, 26, 12, 23, 34}));
}

TEST_F(VolumeTest, WaveTableByTheFrameCounter) {
    // Entry i is (3i − 100) truncated to a byte. Read back as signed, entry 8 is −76 and entry 1
    // is −97.
    for (std::uint32_t i = 0; i < 90; ++i) put_u8(wave_table + i, static_cast<std::uint8_t>(i * 3 - 100));
    put_u8(volume + 0xBC, 9);  // phase 9 mod 7 = 2: 48 frames ahead
    put_u32(frame_counter, 50);
    call(game::coll_volume_wave, {volume});
    // The index is (48 + 50) mod 90 = 8, so the expected value is 8·3 − 100 = −76.
    EXPECT_EQ(f0(), static_cast<float>(static_cast<std::int8_t>(((48 + 50) % 90) * 3 - 100)));
    put_u32(frame_counter, 181);
    call(game::wave_blink_bit);
    // At frame 181 the index is 181 mod 90 = 1. The blink bit is the low bit of −97, which is 1.
    EXPECT_EQ(v0(), static_cast<std::uint32_t>(static_cast<std::int8_t>(1 * 3 - 100) & 1));
}

}  // namespace
