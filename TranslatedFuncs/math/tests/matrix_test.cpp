/*
 * Checks the game's fixed-point and float matrix builders (identity, conversion between float and
 * fixed point, look-at and perspective) against reference results computed on the host. SetUp
 * writes every constant word the routines read, and single tests then overwrite one word to show
 * which routine reads it. Fixed-point matrices are compared word for word with fixed_words, which
 * lays out a float matrix scaled by 65536. Float matrices are compared bit for bit.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "constants.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"

namespace {

namespace md = game::math::matrix_data;

using Matrix = std::array<float, 16>;  // row-major

// Guest addresses for the float matrix, the fixed-point matrix and the 16-bit perspective
// normaliser. They are 0x100 apart, which leaves room for the second fixed matrix at mtx_address +
// 0x40.
constexpr std::uint32_t mf_address = 0x80200000;
constexpr std::uint32_t mtx_address = 0x80200100;
constexpr std::uint32_t norm_address = 0x80200200;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }
// A float argument is passed as its bit pattern, zero-extended into the 64-bit argument slot.
std::int64_t arg(float value) { return bits(value); }

// The fixed-point words of a float matrix, written independently of the code: integer
// halves first, then fraction halves, two columns per word.
std::array<std::uint32_t, 16> fixed_words(const Matrix& m, float scale) {
    std::array<std::uint32_t, 16> words{};
    std::array<std::int32_t, 16> e{};
    // The cast truncates toward zero after scaling: -1.5 * 65536 = -98304, which is 0xFFFE8000 as
    // a word.
    for (int i = 0; i < 16; ++i) e[i] = static_cast<std::int32_t>(m[i] * scale);
    for (int i = 0; i < 16; i += 2) {
        const auto left = static_cast<std::uint32_t>(e[i]);
        const auto right = static_cast<std::uint32_t>(e[i + 1]);
        // Word i / 2 packs the high halves of elements i and i + 1, and word 8 + i / 2 packs their
        // low halves. With 1.0 followed by -1.5 this gives 0x0001FFFE and 0x00008000.
        words[i / 2] = (left & 0xFFFF0000) | (right >> 16);
        words[8 + i / 2] = (left << 16) | (right & 0xFFFF);
    }
    return words;
}

class MatrixTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The routines read these constants from guest memory, so each one is written before every
        // test, and a test that needs another value overwrites it afterwards.
        put_f32(md::ident_one, 1.0f);
        put_f32(md::ident_scale, 65536.0f);
        put_f32(md::identf_one, 1.0f);
        put_f32(md::f2l_scale, 65536.0f);
        put_f32(md::l2f_scale, 1.0f / 65536.0f);
        put_look_at_constants(md::look_at, -1.0f, 1.0f);
        put_look_at_constants(md::look_at_f, -1.0f, 1.0f);
        put_perspective_constants(md::perspective);
        put_perspective_constants(md::perspective_f);
        // Host cosine and sine stand in for the game's, so the expected values below
        // can use them too.
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
    }

    // look scales the forward vector; unit scales the right and up vectors and also becomes
    // element 15, as in reference_look_at.
    void put_look_at_constants(std::uint32_t at, float look, float unit) {
        put_f32(at, look);
        put_f32(at + 4, unit);
    }
    // Offset 8 is element 11 before scaling, as the -2 in the perspective test shows. Offsets 12
    // and 16 are the normaliser's near + far threshold and its numerator, as the edge tests show.
    void put_perspective_constants(std::uint32_t at) {
        put_f32(at, static_cast<float>(std::numbers::pi / 180.0));
        put_f32(at + 4, 0.5f);
        put_f32(at + 8, -1.0f);
        put_f32(at + 12, 2.0f);
        put_f32(at + 16, 131072.0f);
        put_f32(at + 20, 2147483648.0f);
    }

    void put_matrix(std::uint32_t at, const Matrix& m) {
        for (std::uint32_t i = 0; i < 16; ++i) put_f32(at + 4 * i, m[i]);
    }
    Matrix matrix_at(std::uint32_t at) const {
        Matrix m{};
        for (std::uint32_t i = 0; i < 16; ++i) m[i] = f32_at(at + 4 * i);
        return m;
    }
    std::array<std::uint32_t, 16> words_at(std::uint32_t at) const {
        std::array<std::uint32_t, 16> w{};
        for (std::uint32_t i = 0; i < 16; ++i) w[i] = u32_at(at + 4 * i);
        return w;
    }
    // Comparing bit patterns makes -0.0 differ from 0.0, and a NaN match only a NaN with the same
    // word.
    void expect_bits_equal(const Matrix& actual, const Matrix& expected) {
        for (int i = 0; i < 16; ++i) EXPECT_EQ(bits(actual[i]), bits(expected[i])) << "element " << i;
    }
};

const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(MatrixTest, IdentityFloatMatrixUsesTheGameOne) {
    put_matrix(mf_address, Matrix{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    call(game::guMtxIdentF, {mf_address});
    expect_bits_equal(matrix_at(mf_address), identity);
    // Raising identf_one to 2 moves element 15 to 2, so the diagonal is read from that word on
    // each call.
    put_f32(md::identf_one, 2.0f);
    call(game::guMtxIdentF, {mf_address});
    EXPECT_EQ(f32_at(mf_address + 4 * 15), 2.0f);
}

TEST_F(MatrixTest, FixedPointIdentity) {
    put_matrix(mf_address, identity);
    call(game::guMtxF2L, {mf_address, mtx_address});
    // Rows 0 and 2 put their one in the left half of a word, rows 1 and 3 in the right.
    const std::array<std::uint32_t, 16> expected = {0x00010000, 0, 0x00000001, 0, 0, 0x00010000, 0, 0x00000001,
                                                    0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(words_at(mtx_address), expected);

    // The fixed identity built directly must equal the converted float identity, word for word.
    call(game::guMtxIdent, {mtx_address + 0x40});
    EXPECT_EQ(words_at(mtx_address + 0x40), expected);
}

TEST_F(MatrixTest, FixedPointIdentityReadsItsOwnConstants) {
    put_f32(md::ident_one, 2.0f);
    put_f32(md::ident_scale, 256.0f);
    // Word 0 holds the integer halves of elements (0, 0) and (0, 1); word 8, at offset 0x20, holds
    // their fraction halves.
    call(game::guMtxIdent, {mtx_address});
    EXPECT_EQ(u32_at(mtx_address), 0x00000000u);       // 2 * 256 = 0x200: no integer part
    EXPECT_EQ(u32_at(mtx_address + 0x20), 0x02000000u);  // fraction half of element (0, 0)
}

TEST_F(MatrixTest, NegativeElementsSplitIntoTwoHalves) {
    Matrix m = identity;
    // -1.5 scales to 0xFFFE8000. Its integer half 0xFFFE sits in the right half of word 0 beside
    // element 0's 1, and its fraction 0x8000 in the right half of word 8.
    m[1] = -1.5f;
    put_matrix(mf_address, m);
    call(game::guMtxF2L, {mf_address, mtx_address});
    EXPECT_EQ(u32_at(mtx_address), 0x0001FFFEu);
    EXPECT_EQ(u32_at(mtx_address + 0x20), 0x00008000u);
}

TEST_F(MatrixTest, FloatToFixedAndBackTruncatesToSixteenFractionBits) {
    // The values reach both ends of 16 integer bits (32767.99 and -32768) and fall below one
    // fraction step (1e-6), where truncation toward zero gives 0.
    const Matrix m = {1.2345678f, -3.999999f, 100.00001f, -0.00001f, 0.5f, -0.75f, 32767.99f, -32768.0f,
                      7.0f, 1e-6f, -1e-6f, 2.5f, -123.456f, 0.1f, 0.2f, 0.3f};
    put_matrix(mf_address, m);
    call(game::guMtxF2L, {mf_address, mtx_address});
    EXPECT_EQ(words_at(mtx_address), fixed_words(m, 65536.0f));

    // The fixed words are read back into a second float matrix. Each element becomes its truncated
    // integer times l2f_scale, so 0.1 returns as 6553 / 65536.
    call(game::guMtxL2F, {mf_address + 0x400, mtx_address});
    Matrix expected{};
    for (int i = 0; i < 16; ++i) {
        expected[i] = static_cast<float>(static_cast<std::int32_t>(m[i] * 65536.0f)) * (1.0f / 65536.0f);
    }
    expect_bits_equal(matrix_at(mf_address + 0x400), expected);
}

struct MatrixVec {
    float x, y, z;
};

float dot(MatrixVec a, MatrixVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
MatrixVec scale(MatrixVec v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// The viewing matrix as its algorithm is written down.
Matrix reference_look_at(MatrixVec eye, MatrixVec at, MatrixVec up, float look_numerator, float unit) {
    // The forward vector from eye to at is scaled to length |look_numerator|, and a negative value
    // makes it point back toward the eye.
    MatrixVec l{at.x - eye.x, at.y - eye.y, at.z - eye.z};
    l = scale(l, look_numerator / std::sqrt(dot(l, l)));
    // right = up × forward, and up is then rebuilt as forward × right; both are scaled to length
    // unit.
    MatrixVec r{up.y * l.z - up.z * l.y, up.z * l.x - up.x * l.z, up.x * l.y - up.y * l.x};
    r = scale(r, unit / std::sqrt(dot(r, r)));
    MatrixVec u{l.y * r.z - l.z * r.y, l.z * r.x - l.x * r.z, l.x * r.y - l.y * r.x};
    u = scale(u, unit / std::sqrt(dot(u, u)));
    // The axes go in as columns, so a row-vector point times the matrix gives its coordinates
    // along right, up and forward. Row 3 holds the eye's negated coordinates along each axis, so
    // the eye maps to the origin.
    return {r.x, u.x, l.x, 0, r.y, u.y, l.y, 0, r.z, u.z, l.z, 0, -dot(eye, r), -dot(eye, u), -dot(eye, l), unit};
}

TEST_F(MatrixTest, LookAtBuildsTheViewMatrix) {
    const MatrixVec eye{10.0f, 20.5f, -30.25f};
    const MatrixVec at{0.5f, 1.0f, 2.0f};
    const MatrixVec up{0.1f, 0.9f, 0.05f};
    call(game::guLookAtF,
         {mf_address, arg(eye.x), arg(eye.y), arg(eye.z), arg(at.x), arg(at.y), arg(at.z), arg(up.x), arg(up.y), arg(up.z)});
    const Matrix expected = reference_look_at(eye, at, up, -1.0f, 1.0f);
    expect_bits_equal(matrix_at(mf_address), expected);

    // Only the fixed builder's constants change, to 1 and 2. A match with the reference built from
    // those values shows that guLookAt reads md::look_at and not the float builder's words.
    put_look_at_constants(md::look_at, 1.0f, 2.0f);
    call(game::guLookAt,
         {mtx_address, arg(eye.x), arg(eye.y), arg(eye.z), arg(at.x), arg(at.y), arg(at.z), arg(up.x), arg(up.y), arg(up.z)});
    EXPECT_EQ(words_at(mtx_address), fixed_words(reference_look_at(eye, at, up, 1.0f, 2.0f), 65536.0f));
}

struct PerspectiveCase {
    float fovy, aspect, near, far, scale;
};

Matrix reference_perspective(const PerspectiveCase& p) {
    const float fovy = p.fovy * static_cast<float>(std::numbers::pi / 180.0);
    const float half = fovy * 0.5f;
    // This is the cotangent of half the field of view: 60 degrees gives cos(30°) / sin(30°) ≈
    // 1.732.
    const float cot = std::cos(half) / std::sin(half);
    Matrix m = identity;
    m[0] = cot / p.aspect;
    m[5] = cot;
    m[10] = (p.near + p.far) / (p.near - p.far);
    m[11] = -1.0f;
    m[14] = (2.0f * p.near * p.far) / (p.near - p.far);
    m[15] = 0.0f;
    // The scale multiplies every element, including the -1 in element 11.
    for (float& e : m) e *= p.scale;
    return m;
}

TEST_F(MatrixTest, PerspectiveBuildsTheProjectionAndItsNormaliser) {
    const PerspectiveCase p{60.0f, 4.0f / 3.0f, 10.0f, 1000.0f, 0.5f};
    call(game::guPerspectiveF,
         {mf_address, norm_address, arg(p.fovy), arg(p.aspect), arg(p.near), arg(p.far), arg(p.scale)});
    expect_bits_equal(matrix_at(mf_address), reference_perspective(p));
    // The normaliser is the numerator 131072 divided by near + far, truncated and stored as 16
    // bits: 131072 / 1010 gives 129.
    EXPECT_EQ(u16_at(norm_address), static_cast<std::uint16_t>(static_cast<std::int32_t>(131072.0f / 1010.0f)));

    put_perspective_constants(md::perspective);
    // Changing offset 8 of the fixed builder's constants to -2 changes only element 11 of the
    // expected matrix.
    put_f32(md::perspective + 8, -2.0f);
    call(game::guPerspective,
         {mtx_address, 0, arg(p.fovy), arg(p.aspect), arg(p.near), arg(p.far), arg(p.scale)});
    Matrix expected = reference_perspective(p);
    expected[11] = -2.0f * p.scale;
    EXPECT_EQ(words_at(mtx_address), fixed_words(expected, 65536.0f));
}

TEST_F(MatrixTest, PerspectiveNormaliserEdges) {
    auto normaliser = [&](float near, float far) {
        // The 0x1234 preset shows whether a call stores a normaliser.
        put_u16(norm_address, 0x1234);
        call(game::guPerspectiveF, {mf_address, norm_address, arg(45.0f), arg(1.0f), arg(near), arg(far), arg(1.0f)});
        return u16_at(norm_address);
    };
    // A near + far equal to the threshold at offset 12, here 2, gives 0xFFFF, and so does the
    // smaller sum 1.25.
    EXPECT_EQ(normaliser(0.5f, 1.5f), 0xFFFF);  // at the threshold
    EXPECT_EQ(normaliser(0.25f, 1.0f), 0xFFFF);
    put_f32(md::perspective_f + 12, 1.0f);
    // Above the threshold the quotient is used, and a quotient whose low 16 bits are zero comes
    // back as 1.
    EXPECT_EQ(normaliser(0.5f, 1.5f), 1);  // 131072 / 2 = 0x10000: low bits 0
    put_f32(md::perspective_f + 16, 3e9f);
    // With the numerator at 3e9, the quotient 1e9 is 0x3B9ACA00, and only its low half 0xCA00 is
    // kept.
    EXPECT_EQ(normaliser(1.0f, 2.0f), 0xB2D05E00u / 3 & 0xFFFF);  // 1e9, below 2^31
    // A sum of 1 equals the lowered threshold, so the result is 0xFFFF again.
    EXPECT_EQ(normaliser(0.5f, 0.5f + 0.0f), 0xFFFF);
    put_f32(md::perspective_f + 12, 0.5f);
    EXPECT_EQ(normaliser(0.5f, 0.5f), 0x5E00);  // 3e9 = 0xB2D05E00, above 2^31

    put_u16(norm_address, 0x1234);
    // With a null normaliser pointer nothing is stored, and the preset word survives.
    call(game::guPerspectiveF, {mf_address, 0, arg(45.0f), arg(1.0f), arg(1.0f), arg(2.0f), arg(1.0f)});
    EXPECT_EQ(u16_at(norm_address), 0x1234);
}

}  // namespace
