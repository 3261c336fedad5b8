/*
 * Checks the game's float matrix routines by writing operands into guest memory through the
 * MathTest fixture, calling each routine and comparing the results bit for bit. Matrices are
 * row-major with the translation in elements 12 to 14, so a point multiplies as a row vector and,
 * in a product, the left operand applies first. Several cases pin down what happens when the
 * output aliases an input: elements or components computed later read the ones already written.
 */
#include <gtest/gtest.h>

#include <limits>

#include "math_fixture.hpp"

namespace {

using namespace math_test;

class MatrixProductTest : public MathTest {};

// Each builder takes its one from its own constant word: the identity uses it for the diagonal,
// the others for element 15. Setting the words to 2, 3 and 4 shows which word each builder reads,
// and the preset nines show that every element is rewritten.
TEST_F(MatrixProductTest, IdentityTranslationAndScaleReadTheirOwnOne) {
    put_f32(0x800FA360, 2.0f);
    put_f32(0x800FA388, 3.0f);
    put_f32(0x800FA38C, 4.0f);
    put_floats(m_a, Matrix{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    call(game::math_mtx_identity, {m_a});
    expect_bits(matrix_at(m_a), Matrix{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2});
    call(game::math_mtx_translation, {m_a, arg(5), arg(6), arg(-7)});
    expect_bits(matrix_at(m_a), Matrix{3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 5, 6, -7, 3});
    call(game::math_mtx_scale, {m_a, arg(5), arg(6), arg(-7)});
    expect_bits(matrix_at(m_a), Matrix{5, 0, 0, 0, 0, 6, 0, 0, 0, 0, -7, 0, 0, 0, 0, 4});
}

// The transposing copy swaps only the upper-left three-by-three block, so column 3 (4, 8, 12) and
// row 3 (13 to 16) come through unchanged.
TEST_F(MatrixProductTest, CopiesAndTransposesTheLinearPart) {
    const Matrix m = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    put_floats(m_a, m);
    call(game::math_mtx_copy, {m_b, m_a});
    expect_bits(matrix_at(m_b), m);
    call(game::math_mtx_copy_transpose3, {m_out, m_a});
    expect_bits(matrix_at(m_out), Matrix{1, 5, 9, 4, 2, 6, 10, 8, 3, 7, 11, 12, 13, 14, 15, 16});
}

TEST_F(MatrixProductTest, ProductAppliesTheLeftOperandFirst) {
    put_floats(m_a, Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});  // translate by (1, 2, 3)
    put_floats(m_b, Matrix{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});  // then scale
    // Row 3 of the product is a's translation (1, 2, 3) carried through b's scale (2, 3, 4),
    // giving (2, 6, 12).
    call(game::math_mtx_mul, {m_out, m_a, m_b});
    expect_bits(matrix_at(m_out), Matrix{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1});
}

TEST_F(MatrixProductTest, ProductIntoItsLeftOperandSeesTheElementsAlreadyWritten) {
    put_floats(m_a, Matrix{1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    put_floats(m_b, Matrix{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});  // exchanges x and y
    call(game::math_mtx_mul, {m_a, m_a, m_b});
    // A separate product has rows (2, 1, 0, 0) and (1, 0, 0, 0); in place, element (i, 1)
    // reads the element (i, 0) just written.
    expect_bits(matrix_at(m_a), Matrix{2, 2, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST_F(MatrixProductTest, AffineProductIgnoresColumnThree) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    put_f32(0x800FA184, 5.0f);
    put_floats(m_a, Matrix{1, 0, 0, nan, 0, 1, 0, 9, 0, 0, 1, 9, 1, 2, 3, 9});
    put_floats(m_b, Matrix{2, 0, 0, 9, 0, 3, 0, nan, 0, 0, 4, 9, 10, 20, 30, 9});
    // Column 3 of both operands is ignored, so the NaNs there never reach the result. Its column 3
    // is written as zeros, with element 15 taken from the word set to 5. Row 3 is a's translation
    // through b's linear part plus b's translation: (1*2 + 10, 2*3 + 20, 3*4 + 30) = (12, 26, 42).
    call(game::math_mtx_build_b, {m_out, m_a, m_b});
    expect_bits(matrix_at(m_out), Matrix{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 12, 26, 42, 5});
}

// A quarter turn about z (x goes to y) with a translation.
const Matrix quarter_turn = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};

TEST_F(MatrixProductTest, PointAndVectorTransforms) {
    put_floats(m_a, quarter_turn);
    put_floats(v_a, Vec{1, 2, 3});
    // As a row vector, (1, 2, 3) weights rows 0 to 2: (0, 1, 0) + 2(-1, 0, 0) + 3(0, 0, 1) = (-2,
    // 1, 3), and the translation then gives (8, 21, 33).
    call(game::math_mtx_xform_point, {m_a, v_a, v_out});
    expect_bits(vec_at(v_out), Vec{8, 21, 33});
    // The vector forms drop the translation. The _t form dots v with each row, which is
    // multiplying by the transposed linear part, and gives (2, -1, 3).
    call(game::math_mtx_rotate_vec, {m_a, v_a, v_out});
    expect_bits(vec_at(v_out), Vec{-2, 1, 3});
    call(game::math_mtx_rotate_vec_t, {m_a, v_a, v_out});
    expect_bits(vec_at(v_out), Vec{2, -1, 3});
    // In place the later components read the ones already written: y from the new x.
    call(game::math_mtx_rotate_vec, {m_a, v_a, v_a});
    expect_bits(vec_at(v_a), Vec{-2, -2, 3});
}

TEST_F(MatrixProductTest, PointArrayIsTransformedInPlaceAndCountZeroWritesNothing) {
    put_floats(m_a, quarter_turn);
    put_floats(v_a, std::array<float, 9>{1, 2, 3, 4, 5, 6, -1, -1, -1});
    // Two points are transformed in place, and (4, 5, 6) goes to (5, 24, 36). The third point's -1
    // words show that the count limits the writes.
    call(game::math_mtx_xform_points, {m_a, v_a, v_a, 2});
    EXPECT_EQ(floats_at<9>(v_a), (std::array<float, 9>{8, 21, 33, 5, 24, 36, -1, -1, -1}));
    call(game::math_mtx_xform_points, {m_a, v_a, v_out, 0});
    // With a count of zero, the first output word keeps its zero.
    EXPECT_EQ(u32_at(v_out), 0u);
}

TEST_F(MatrixProductTest, ProjectionDividesThroughTheReciprocalUnlessWIsZero) {
    put_f32(0x800FA384, 1.0f);
    Matrix m = identity;
    m[11] = 1.0f;  // w = z
    m[15] = 0.0f;
    put_floats(m_a, m);
    put_floats(v_a, Vec{3, 6, 2});
    // w is the dot of the point with column 3, here z = 2 because m[11] = 1 and m[15] = 0, so (3,
    // 6, 2) becomes (1.5, 3, 1).
    call(game::math_mtx_project_point, {m_a, v_a, v_out});
    expect_bits(vec_at(v_out), Vec{1.5f, 3, 1});
    // 7 * (1/3) and 7 / 3 differ in their last bit.
    put_floats(v_a, Vec{3, 7, 3});
    call(game::math_mtx_project_point, {m_a, v_a, v_out});
    const float r = 1.0f / 3.0f;
    expect_bits(vec_at(v_out), Vec{3 * r, 7 * r, 3 * r});

    // Column 3 all -0.0: w = -0.0 counts as zero, the point stays undivided.
    for (const int k : {3, 7, 11, 15}) m[k] = -0.0f;
    put_floats(m_a, m);
    put_floats(v_a, Vec{3, 6, 2});
    call(game::math_mtx_project_point, {m_a, v_a, v_out});
    expect_bits(vec_at(v_out), Vec{3, 6, 2});
}

}  // namespace
