/*
 * Checks the game's matrix edits: rotation matrices about x, y and z, rotations applied in place
 * from the left and from the right, row and column scaling, a scaled copy, translation writes and
 * reads, the y/z row and column swaps, projection onto a height along a direction, and a second
 * look-at builder. Most expectations are bit-exact through expect_bits. They use sample, an affine
 * matrix with no zero elements, so that every element shows where it went. Constants the functions
 * read are written to fixed words first, and the values chosen there appear in the results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math_fixture.hpp"

namespace {

using namespace math_test;

class MatrixEditTest : public MathTest {
protected:
    void SetUp() override {
        MathTest::SetUp();
        // Defaults of 1.0, which the rotation test overrides with 2, 3 and 4; those values then
        // appear as the unrotated diagonal element and element 15.
        for (const std::uint32_t one : {0x800FA3A0u, 0x800FA3A4u, 0x800FA3A8u, 0x800FA184u}) put_f32(one, 1.0f);
    }
};

// An affine matrix without zero elements.
const Matrix sample = {1.5f, -2, 3, 0, 4, 5.25f, -6, 0, 7, 8, -9.5f, 0, 10, -11, 12, 1};

TEST_F(MatrixEditTest, RotationMatricesPlaceSineAndCosine) {
    use_fixed_trig(0.25f, 0.5f);
    put_f32(0x800FA3A0, 2.0f);
    put_f32(0x800FA3A4, 3.0f);
    put_f32(0x800FA3A8, 4.0f);
    const float s = 0.25f;
    const float c = 0.5f;
    struct Case {
        MipsFunction function;
        Matrix expected;
    };
    // With sine 0.25 and cosine 0.5, the unrotated axis and element 15 take the word set above, so
    // rot_x, rot_y and rot_z show 2, 3 and 4 respectively.
    const Case cases[] = {
        {game::math_mtx_rot_x, {2, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 2}},
        {game::math_mtx_rot_y, {c, 0, -s, 0, 0, 3, 0, 0, s, 0, c, 0, 0, 0, 0, 3}},
        {game::math_mtx_rot_z, {c, s, 0, 0, -s, c, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4}},
    };
    for (const Case& k : cases) {
        // The fill of 9s shows any element a function leaves unwritten; every expected matrix has
        // none left.
        put_floats(m_a, Matrix{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
        call(k.function, {m_a, arg(1.0f)});
        expect_bits(matrix_at(m_a), k.expected);
    }
}

// Rotating in place from the left equals R . M, from the right M . R, bit for bit; the
// pre-rotations leave row 3 and column 3 alone.
TEST_F(MatrixEditTest, InPlaceRotationsAgreeWithProductsByTheRotationMatrix) {
    struct Axis {
        const char* name;
        MipsFunction rotation;
        MipsFunction pre;
        MipsFunction post;
    };
    const Axis axes[] = {
        {"x", game::math_mtx_rot_x, game::math_mtx_prerotate_x, game::math_mtx_postrotate_x},
        {"y", game::math_mtx_rot_y, game::math_mtx_prerotate_y, game::math_mtx_postrotate_y},
        {"z", game::math_mtx_rot_z, game::math_mtx_prerotate_z, game::math_mtx_postrotate_z},
    };
    const float angle = 0.7f;
    // marked differs from sample only in column 3 (77 and -0.0), which lets the test show that the
    // pre-rotation leaves that column untouched.
    Matrix marked = sample;
    marked[3] = 77;
    marked[7] = -0.0f;
    for (const Axis& axis : axes) {
        SCOPED_TRACE(axis.name);
        call(axis.rotation, {m_b, arg(angle)});

        put_floats(m_a, sample);
        // build_b(out, R, M) serves as the reference product R · M.
        call(game::math_mtx_build_b, {m_out, m_b, m_a});
        Matrix expected = matrix_at(m_out);
        put_floats(m_a, marked);
        call(axis.pre, {m_a, arg(angle)});
        // The pre-rotation keeps column 3 as it was, so the expected column is taken from marked
        // rather than from the product.
        for (const int k : {3, 7, 11, 15}) expected[k] = marked[k];
        expect_bits(matrix_at(m_a), expected);

        put_floats(m_a, sample);
        call(game::math_mtx_build_b, {m_out, m_a, m_b});
        call(axis.post, {m_a, arg(angle)});
        expect_bits(matrix_at(m_a), matrix_at(m_out));
        // The post-rotation turns the translation row too, so it no longer equals sample's (10,
        // -11, 12).
        EXPECT_NE(vec_at(m_a + 0x30), (Vec{10, -11, 12}));
    }
}

TEST_F(MatrixEditTest, RowScaleKeepsTheTranslationColumnScaleTurnsIt) {
    put_floats(m_a, sample);
    call(game::math_mtx_scale_rows, {m_a, arg(2), arg(3), arg(4)});
    // Rows 0 to 2 are multiplied by 2, 3 and 4 and row 3 is kept, e.g. 1.5·2 = 3. The column scale
    // multiplies columns 0 to 2 instead, translation included: 10·2, -11·3, 12·4 = 20, -33, 48.
    expect_bits(matrix_at(m_a), Matrix{3, -4, 6, 0, 12, 15.75f, -18, 0, 28, 32, -38, 0, 10, -11, 12, 1});
    put_floats(m_a, sample);
    call(game::math_mtx_scale_columns, {m_a, arg(2), arg(3), arg(4)});
    expect_bits(matrix_at(m_a), Matrix{3, -6, 12, 0, 8, 15.75f, -24, 0, 14, 24, -38, 0, 20, -33, 48, 1});
}

TEST_F(MatrixEditTest, ScaledCopyTakesItsThirdFactorFromTheStack) {
    put_f32(0x800FA39C, 5.0f);
    Matrix in = sample;
    in[3] = 9;
    put_floats(m_a, in);
    call(game::math_mtx_scaled_copy, {m_out, m_a, arg(2), arg(3), arg(4)});
    // The result matches the row scale by 2, 3 and 4, but column 3 is written as 0 over the 9, and
    // element 15 comes from the word set to 5.
    expect_bits(matrix_at(m_out), Matrix{3, -4, 6, 0, 12, 15.75f, -18, 0, 28, 32, -38, 0, 10, -11, 12, 5});
}

TEST_F(MatrixEditTest, TranslationEditsAndReads) {
    put_floats(m_a, Matrix{2, 0, 0, 0, 0, 3, 4, 0, 0, 0, 4, 0, 1, 1, 1, 1});
    call(game::math_mtx_pretranslate, {m_a, arg(1), arg(1), arg(1)});
    call(game::math_mtx_get_translation, {m_a, v_out});
    // Pre-translating by (1, 1, 1) adds row 0 + row 1 + row 2 = (2, 3, 8) to the translation (1,
    // 1, 1), giving (3, 4, 9). math_mtx_translate then adds (1, -4, 0.5) directly.
    expect_bits(vec_at(v_out), Vec{3, 4, 9});
    call(game::math_mtx_translate, {m_a, arg(1), arg(-4), arg(0.5f)});
    call(game::math_mtx_get_translation, {m_a, v_out});
    expect_bits(vec_at(v_out), Vec{4, 0, 9.5f});
    call(game::math_mtx_get_scale, {m_a, v_out});
    // get_scale returns the length of each upper row; row (0, 3, 4) gives 5.
    expect_bits(vec_at(v_out), Vec{2, 5, 4});
}

TEST_F(MatrixEditTest, SwapsAppliedTwiceRestoreEveryBit) {
    Matrix m = sample;
    m[5] = -0.0f;
    // A -0.0 at element 5 and a NaN at element 9 show that the swaps move words without float
    // arithmetic. One swap must change the words and a second must restore them all.
    m[9] = std::bit_cast<float>(0x7FC01234u);  // a NaN with a payload
    const auto original = std::bit_cast<std::array<std::uint32_t, 16>>(m);
    for (const MipsFunction swap : {game::math_mtx_swap_rows_yz, game::math_mtx_swap_cols_yz}) {
        put_floats(m_a, m);
        call(swap, {m_a});
        EXPECT_NE(words_at<16>(m_a), original);
        call(swap, {m_a});
        EXPECT_EQ(words_at<16>(m_a), original);
    }
}

TEST_F(MatrixEditTest, SwapsExchangeTheYAndZLines) {
    put_f32(0x800FA3AC, 6.0f);
    put_f32(0x800FA3B0, 7.0f);
    Matrix in = sample;
    in[7] = 9;
    put_floats(m_a, in);
    call(game::math_mtx_copy_swap_rows_yz, {m_out, m_a});
    // The copying swaps write column 3 as zeros and element 15 from their word (6 for rows, 7 for
    // columns). The in-place swaps exchange only the first three elements of each line, so the 9
    // at element 7 and the 1 at element 15 stay.
    expect_bits(matrix_at(m_out), Matrix{1.5f, -2, 3, 0, 7, 8, -9.5f, 0, 4, 5.25f, -6, 0, 10, -11, 12, 6});
    call(game::math_mtx_swap_rows_yz, {m_a});
    expect_bits(matrix_at(m_a), Matrix{1.5f, -2, 3, 0, 7, 8, -9.5f, 9, 4, 5.25f, -6, 0, 10, -11, 12, 1});
    put_floats(m_a, in);
    call(game::math_mtx_copy_swap_cols_yz, {m_out, m_a});
    expect_bits(matrix_at(m_out), Matrix{1.5f, 3, -2, 0, 4, -6, 5.25f, 0, 7, -9.5f, 8, 0, 10, 12, -11, 7});
    call(game::math_mtx_swap_cols_yz, {m_a});
    expect_bits(matrix_at(m_a), Matrix{1.5f, 3, -2, 0, 4, -6, 5.25f, 9, 7, -9.5f, 8, 0, 10, 12, -11, 1});
}

TEST_F(MatrixEditTest, PlaneProjectionMovesPointsAlongTheDirectionOntoTheHeight) {
    put_f32(0x800FA398, 1.0f);
    put_floats(v_a, Vec{1, 2, 3});
    call(game::math_mtx_plane_project_y, {m_a, v_a, arg(5)});
    put_floats(v_b, Vec{4, 9, 6});  // (9 - 5) / 2 = 2 steps of v back
    call(game::math_mtx_xform_point, {m_a, v_b, v_out});
    expect_bits(vec_at(v_out), Vec{2, 5, 0});

    // A direction with y = 0 never reaches the height, and the matrix then holds an infinity at
    // element 4.
    put_floats(v_a, Vec{1, 0, 3});
    call(game::math_mtx_plane_project_y, {m_a, v_a, arg(5)});
    EXPECT_TRUE(std::isinf(f32_at(m_a + 0x10)));
}

TEST_F(MatrixEditTest, SecondViewMatrixTakesThePresetSideForAnUpAlongTheLineOfSight) {
    put_f64(0x800FA450, 1.0);
    put_f32(0x800FA458, 2.0f);
    put_f64(0x800FA460, 1.0);
    put_f32(0x800FA468, 3.0f);
    put_f32(0x800FEA68, 1.0f);  // guMtxIdentF
    // This builder takes the eye, target and up as nine float arguments; element 15 comes from the
    // word set to 3.0.
    call(game::math_mtx_lookat_b, {m_a, arg(1), arg(2), arg(3), arg(1), arg(2), arg(10), arg(0), arg(1), arg(0)});
    expect_bits(matrix_at(m_a), Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 3});

    call(game::math_mtx_lookat_b, {m_a, arg(0), arg(0), arg(0), arg(0), arg(0), arg(5), arg(0), arg(0), arg(1)});
    // Here up lies along the line of sight; the basis comes out as the identity, and the eye at
    // the origin gives a -0.0 translation in each element, which expect_bits tells apart from 0.0.
    expect_bits(matrix_at(m_a), Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.0f, -0.0f, -0.0f, 3});
}

}  // namespace
