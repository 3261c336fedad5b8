/*
 * Tests conversions between float 4×4 matrices and a 16.16 fixed form. The fixed form packs the
 * sixteen integer halves as 16-bit pairs in its first 0x20 bytes and the sixteen fraction halves
 * in the next 0x20. The full form converts every element. The affine form converts columns 0-2 and
 * writes integer 0, 0, 0, 1 into column three. Each back conversion reads its own scale word, and
 * SetUp gives every element scale 65536 and threshold 2^31 so ordinary values stay signed. A clamp
 * routine is tested at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math_fixture.hpp"

namespace {

using namespace math_test;

constexpr std::uint32_t full_scale = 0x800FA188;    // scale, threshold pairs per element
constexpr std::uint32_t affine_scale = 0x800FA208;  // per element of columns 0-2
constexpr std::uint32_t full_back_scale = 0x800FA268;
constexpr std::uint32_t affine_back_scale = 0x800FA26C;
constexpr std::uint32_t affine_back_one = 0x800FA270;

class FixedMatrixTest : public MathTest {
protected:
    void SetUp() override {
        MathTest::SetUp();
        for (std::uint32_t k = 0; k < 16; ++k) put_pair(full_scale, k, 65536.0f, 2147483648.0f);
        for (std::uint32_t n = 0; n < 12; ++n) put_pair(affine_scale, n, 65536.0f, 2147483648.0f);
        put_f32(full_back_scale, 1.0f / 65536.0f);
        put_f32(affine_back_scale, 1.0f / 65536.0f);
        put_f32(affine_back_one, 1.0f);
    }
    // Each table entry is 8 bytes: a scale followed by the threshold at which conversion switches
    // to the unsigned branch.
    void put_pair(std::uint32_t table, std::uint32_t index, float scale, float threshold) {
        put_f32(table + 8 * index, scale);
        put_f32(table + 8 * index + 4, threshold);
    }
};

struct Conversion {
    const char* name;
    MipsFunction function;
};

const Conversion conversions[] = {{"full", game::math_mtx_f2l_u}, {"affine", game::math_mtx_f2l}};

// Element 1 is -1.5, which is 0xFFFE8000 in 16.16. Its integer half 0xFFFE sits beside element 0's
// 0x0001 in the first word, and its fraction 0x8000 goes into the first fraction word.
TEST_F(FixedMatrixTest, NegativeElementKeepsItsTwosComplementHalves) {
    for (const Conversion& c : conversions) {
        SCOPED_TRACE(c.name);
        Matrix m = identity;
        m[1] = -1.5f;  // E = 0xFFFE8000
        put_floats(m_a, m);
        call(c.function, {m_a, m_b});
        EXPECT_EQ(u32_at(m_b), 0x0001FFFEu);
        EXPECT_EQ(u32_at(m_b + 0x20), 0x00008000u);
    }
}

TEST_F(FixedMatrixTest, ScaledValueAtItsThresholdTakesTheUnsignedBranch) {
    Matrix m = identity;
    m[0] = 0.5f;  // scaled 32768, equal to the threshold: trunc(0) with bit 31
    m[1] = 3.0f;  // scaled 196608, above a threshold of 65536: 0x00020000 with bit 31
    put_floats(m_a, m);
    put_pair(full_scale, 0, 65536.0f, 32768.0f);
    put_pair(full_scale, 1, 65536.0f, 65536.0f);
    put_pair(affine_scale, 0, 65536.0f, 32768.0f);
    put_pair(affine_scale, 1, 65536.0f, 65536.0f);
    for (const Conversion& c : conversions) {
        SCOPED_TRACE(c.name);
        call(c.function, {m_a, m_b});
        EXPECT_EQ(u32_at(m_b), 0x80008002u);
        EXPECT_EQ(u32_at(m_b + 0x20), 0x00000000u);
    }
}

// Out-of-range and NaN elements both convert to 0x80000000, giving integer halves of 0x8000 and
// fraction halves of 0.
TEST_F(FixedMatrixTest, OutOfRangeAndNanGiveTheMostNegativeWord) {
    Matrix m = identity;
    m[0] = -40000.0f;  // -2.6e9 after scaling: below the signed range
    m[1] = std::numeric_limits<float>::quiet_NaN();
    put_floats(m_a, m);
    call(game::math_mtx_f2l_u, {m_a, m_b});
    EXPECT_EQ(u32_at(m_b), 0x80008000u);
    EXPECT_EQ(u32_at(m_b + 0x20), 0u);
}

// The source's column three holds 7, -9, NaN and 1e9 but comes out as 0, 0, 0 and integer 1. The
// only nonzero fraction is 0x8000, from 9.5.
TEST_F(FixedMatrixTest, AffineFormSetsColumnThreeWhateverTheSourceHolds) {
    const Matrix m = {1, 2, 3, 7, 4, 5, 6, -9, 7, 8, 9.5f, std::numeric_limits<float>::quiet_NaN(), 10, 11, -12, 1e9f};
    put_floats(m_a, m);
    call(game::math_mtx_f2l, {m_a, m_b});
    const std::array<std::uint32_t, 16> expected = {
        0x00010002, 0x00030000, 0x00040005, 0x00060000, 0x00070008, 0x00090000, 0x000A000B, 0xFFF40001,
        0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x80000000, 0x00000000, 0x00000000};
    EXPECT_EQ(words_at<16>(m_b), expected);
}

// The affine back conversion uses column three's integer half as element 2's fraction, adding 3 /
// 65536, and fills element 15 from affine_back_one. The full back conversion restores m exactly.
TEST_F(FixedMatrixTest, AffineBackConversionOrsColumnThreeOfAFullResultIntoColumnTwo) {
    Matrix m = identity;
    m[2] = 2.0f;
    m[3] = 3.0f;  // integer word 1 = 0x00020003
    m[15] = 5.0f;
    put_floats(m_a, m);
    put_f32(affine_back_one, 4.0f);
    call(game::math_mtx_f2l_u, {m_a, m_b});
    ASSERT_EQ(u32_at(m_b + 4), 0x00020003u);

    call(game::math_mtx_build_d, {m_out, m_b});
    const Matrix expected = {1, 0, 2.0f + 3.0f / 65536.0f, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 4.0f};
    expect_bits(matrix_at(m_out), expected);

    call(game::math_mtx_l2f, {m_out, m_b});
    expect_bits(matrix_at(m_out), m);
}

// Element 0 is -1.5, stored as -98304; it becomes -3 with 1/32768 in math_mtx_l2f and -6 with
// 1/16384 in math_mtx_build_d. Element 14, which is 300, becomes 600 and 1200 respectively.
TEST_F(FixedMatrixTest, BackConversionsUseTheirOwnScale) {
    put_floats(m_a, Matrix{-1.5f, 0.25f, 2, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, -200, 300, 1});
    call(game::math_mtx_f2l, {m_a, m_b});
    put_f32(full_back_scale, 1.0f / 32768.0f);
    put_f32(affine_back_scale, 1.0f / 16384.0f);
    call(game::math_mtx_l2f, {m_out, m_b});
    EXPECT_EQ(f32_at(m_out), -3.0f);
    EXPECT_EQ(f32_at(m_out + 0x38), 600.0f);
    call(game::math_mtx_build_d, {m_out, m_b});
    EXPECT_EQ(f32_at(m_out), -6.0f);
    EXPECT_EQ(f32_at(m_out + 4), 1.0f);
    EXPECT_EQ(f32_at(m_out + 0x38), 1200.0f);
}

// The bounds are doubles and their replacement values are separate floats. 100.5 and 1e30 become
// 7, and -100.5 and -1e30 become -7. Values equal to a bound, and NaN, stay as they are.
TEST_F(FixedMatrixTest, ClampReplacesOnlyElementsBeyondItsBounds) {
    put_f64(0x800FA368, 100.0);
    put_f32(0x800FA370, 7.0f);
    put_f64(0x800FA378, -100.0);
    put_f32(0x800FA380, -7.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    put_floats(m_a, Matrix{100.5f, 100.0f, -100.0f, -100.5f, 1e30f, -1e30f, nan, 0, 3, 4, 5, 6, 7, 8, 9, 10});
    call(game::math_mtx_op_b, {m_a});
    expect_bits(matrix_at(m_a), Matrix{7, 100, -100, -7, 7, -7, nan, 0, 3, 4, 5, 6, 7, 8, 9, 10});
}

}  // namespace
