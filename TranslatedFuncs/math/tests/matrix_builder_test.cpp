/*
 * Checks the game's matrix builders against hand-worked results. It covers the affine inverse and
 * its fallback for a singular source, the look-at view matrix and its fallbacks when the target
 * sits at the eye or up lies along the line of sight, a basis built from a direction, rotation
 * about an axis, and rotation from Euler angles. Each test first writes the constants a builder
 * reads from fixed words, then places inputs in the fixture's buffers and calls the builder. It
 * compares every element, or sends a point through the result with math_mtx_xform_point.
 */
#include <gtest/gtest.h>

#include "math_fixture.hpp"

namespace {

using namespace math_test;

class MatrixBuilderTest : public MathTest {
protected:
    void SetUp() override {
        MathTest::SetUp();
        // Some results take an element straight from these words, as the Euler test shows when it
        // sets one of them to 6.0; storing 1.0 lets the expected matrices use 1 there.
        for (const std::uint32_t one : {0x800FA130u, 0x800FA390u, 0x800FA394u, 0x800FA3A0u, 0x800FA3A4u, 0x800FA3A8u})
            put_f32(one, 1.0f);
    }
    void expect_equal(const Matrix& actual, const Matrix& expected) {
        // Float == counts -0.0 as equal to 0.0, so unlike expect_bits these checks ignore the sign
        // of zeros.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(actual[i], expected[i]) << "element " << i;
    }
};

TEST_F(MatrixBuilderTest, InverseUndoesAnAffineMatrixAndResetsColumnThree) {
    put_f32(0x800FA130, 1.0f);
    put_floats(m_a, Matrix{2, 0, 0, 5, 0, 4, 0, 6, 0, 0, 8, 7, 2, 4, 8, 9});
    call(game::math_mtx_build_a, {m_b, m_a});
    // Scales 2, 4 and 8 invert to 0.5, 0.25 and 0.125. The translation row (2, 4, 8) becomes
    // -(2·0.5, 4·0.25, 8·0.125) = (-1, -1, -1), and the source's column 3 (5, 6, 7, 9) comes out
    // as 0, 0, 0, 1.
    expect_equal(matrix_at(m_b), Matrix{0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -1, -1, -1, 1});

    // Every factor is 0, 1, -2 or 4, so no rounding enters: sending (1, 2, 3) through this matrix
    // and then through its inverse must return the point bit for bit.
    const Matrix turned = {0, 1, 0, 0, -2, 0, 0, 0, 0, 0, 4, 0, 3, -5, 7, 1};
    put_floats(m_a, turned);
    call(game::math_mtx_build_a, {m_b, m_a});
    put_floats(v_a, Vec{1, 2, 3});
    call(game::math_mtx_xform_point, {m_a, v_a, v_b});
    call(game::math_mtx_xform_point, {m_b, v_b, v_out});
    expect_bits(vec_at(v_out), Vec{1, 2, 3});
}

TEST_F(MatrixBuilderTest, SingularSourceIsCopiedWordForWord) {
    // Row 1 is all zeros (with a -0.0), so there is no inverse; the builder then copies all 16
    // words, including the NaN payload in element 3.
    const Matrix flat = {2, 0, 0, std::bit_cast<float>(0x7FC00042u), 0, 0, 0, -0.0f, 0, 0, 8, 7, 1, 2, 3, 9};
    put_floats(m_a, flat);
    call(game::math_mtx_build_a, {m_b, m_a});
    const auto flat_words = std::bit_cast<std::array<std::uint32_t, 16>>(flat);
    EXPECT_EQ(words_at<16>(m_b), flat_words);
}

class LookAtTest : public MatrixBuilderTest {
protected:
    void SetUp() override {
        MatrixBuilderTest::SetUp();
        // The look-at builder reads these words; the presets are marked, and the 5.0 at 0x800FA180
        // appears as element 15 of every result below.
        put_f32(0x800FA15C, 0.001f);
        put_f32(0x800FA160, 1.0f);
        put_f32(0x800FA164, 2.0f);  // preset forward x
        put_f32(0x800FA168, 0.001f);
        put_f32(0x800FA16C, 1.0f);
        put_f32(0x800FA170, 3.0f);  // preset side x
        put_f64(0x800FA178, 1.0);
        put_f32(0x800FA180, 5.0f);
    }
    Matrix look(Vec eye, Vec target, Vec up) {
        put_floats(v_a, eye);
        put_floats(v_b, target);
        put_floats(v_c, up);
        call(game::math_mtx_lookat, {m_a, v_a, v_b, v_c});
        return matrix_at(m_a);
    }
};

TEST_F(LookAtTest, PutsTheTargetOnThePositiveZAxis) {
    // Looking along +z from (1, 2, 3) gives the identity basis with translation -eye, so the
    // target (1, 2, 10) lands at (0, 0, 7).
    expect_equal(look({1, 2, 3}, {1, 2, 10}, {0, 1, 0}), Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 5});
    call(game::math_mtx_xform_point, {m_a, v_b, v_out});
    expect_bits(vec_at(v_out), Vec{0, 0, 7});
}

TEST_F(LookAtTest, TargetAtTheEyeTakesThePresetForward) {
    // With the target at the eye the preset forward is taken, and its x of 2 appears as element 2;
    // each translation entry (3, -2, -2) is minus the eye dotted with that column.
    expect_equal(look({1, 2, 3}, {1, 2, 3}, {0, 1, 0}), Matrix{0, 0, 2, 0, 0, 1, 0, 0, -1, 0, 0, 0, 3, -2, -2, 5});
}

TEST_F(LookAtTest, UpAlongTheLineOfSightTakesThePresetSide) {
    // Up (0, 0, 1) is parallel to the sight, so the preset side is taken and its x of 3 appears as
    // element 0; the eye at the origin leaves the translation at zero.
    expect_equal(look({0, 0, 0}, {0, 0, 5}, {0, 0, 1}), Matrix{3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 5});
}

TEST_F(MatrixBuilderTest, BasisFromADirectionUsesThePresetNearTheReference) {
    put_floats(0x800FA134, Vec{0, 1, 0});
    put_f32(0x800FA140, 1.0f);  // near below: -d.y >= 1
    put_f32(0x800FA144, 0.5f);  // near above: d.y >= 0.5
    put_f32(0x800FA148, 2.0f);
    for (std::uint32_t unit = 0x800FA14C; unit <= 0x800FA158; unit += 4) put_f32(unit, 1.0f);
    struct Case {
        Vec direction;
        Matrix expected;
    };
    // (0, 0, 4) is far from the reference (0, 1, 0) and comes out with a unit row 2. (0, -1, 0)
    // meets the near-below test and (0, 0.5, 0) the near-above test, and each of those two takes
    // its preset rows.
    const Case cases[] = {
        {{0, 0, 4}, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0, 0, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 1}},
        {{0, 0.5f, 0}, {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        put_floats(v_a, c.direction);
        call(game::math_mtx_from_dir_b, {m_a, v_a});
        expect_equal(matrix_at(m_a), c.expected);
    }
}

TEST_F(MatrixBuilderTest, AxisRotationUsesTheAxisAsGiven) {
    use_fixed_trig(0.25f, 0.5f);
    // The arguments are the angle followed by the axis x, y, z; with the trig fixed, angle 1 about
    // the unit z axis must equal rot_z exactly.
    call(game::math_mtx_rot_axis, {m_a, arg(1), arg(0), arg(0), arg(1)});
    call(game::math_mtx_rot_z, {m_b, arg(1)});
    expect_equal(matrix_at(m_a), matrix_at(m_b));
    // An axis of length 2 is used without normalising it.
    call(game::math_mtx_rot_axis, {m_a, arg(1), arg(0), arg(0), arg(2)});
    EXPECT_EQ(f32_at(m_a + 0x28), 2.5f);  // 4 + (1 - 4) * 0.5: not a rotation
}

TEST_F(MatrixBuilderTest, EulerRotationTurnsAboutXThenYThenZ) {
    put_f32(0x800FA394, 6.0f);
    call(game::math_mtx_from_euler, {m_out, arg(0.3f), arg(-1.1f), arg(2.0f)});
    // The two products go into spare slots inside m_a's 0x100 bytes, so they overlap neither m_a
    // nor m_b.
    constexpr std::uint32_t xy = m_a + 0x40;
    constexpr std::uint32_t xyz = m_a + 0x80;
    call(game::math_mtx_rot_x, {m_a, arg(0.3f)});
    call(game::math_mtx_rot_y, {m_b, arg(-1.1f)});
    call(game::math_mtx_mul, {xy, m_a, m_b});
    call(game::math_mtx_rot_z, {m_b, arg(2.0f)});
    call(game::math_mtx_mul, {xyz, xy, m_b});
    const Matrix expected = matrix_at(xyz);
    const Matrix actual = matrix_at(m_out);
    // Elements 0 to 14 must match rot_x · rot_y · rot_z to within 1e-6; element 15 comes from the
    // word set to 6.0, not from the product.
    for (int i = 0; i < 15; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "element " << i;
    EXPECT_EQ(actual[15], 6.0f);
}

}  // namespace
