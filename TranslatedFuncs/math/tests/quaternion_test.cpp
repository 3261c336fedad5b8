/*
 * Checks the game's quaternion routines, with components ordered x, y, z, w: product, normalise,
 * conversion to a matrix, linear and spherical interpolation, stepwise approach, and the rotation
 * that takes z onto a direction. SetUp writes the constant words these routines read, and the
 * direction tests add six more in their own fixture. Results are compared bit for bit where the
 * arithmetic is exact and within 1e-6 where trigonometry is involved.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "math_fixture.hpp"

namespace {

using namespace math_test;

// math_quat_from_dir writes the sine of its half angle into this word, and leaves it alone for a
// zero direction.
constexpr std::uint32_t scratch_sine = 0x80138670;
// Frame-time factor that multiplies the approach step.
constexpr std::uint32_t frame_factor = 0x80104E78;

class QuaternionTest : public MathTest {
protected:
    void SetUp() override {
        MathTest::SetUp();
        // The host's arccosine stands in for the table lookup.
        fake(game::math_trig_table,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::acos(vexo::fpr_f32(c, 12))); });
        // Six constant words that the routines read as one; a test raises one of them when it
        // needs to see that word being read, such as element 15 of the matrix.
        for (const std::uint32_t one : {0x800FA3D4u, 0x800FA3D8u, 0x800FA274u, 0x800FA27Cu, 0x800FA280u, 0x800FA3E4u})
            put_f32(one, 1.0f);
        put_f32(0x800FA278, 0.9f);  // linear branch above this cosine
    }
    void expect_near(const Quat& actual, const Quat& expected) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "component " << i;
    }
};

TEST_F(QuaternionTest, ProductIntoItsFirstOperandSeesTheComponentsAlreadyWritten) {
    put_floats(v_a, Quat{1, 2, 3, 4});
    put_floats(v_b, Quat{0, 0, 1, 0});
    call(game::math_quat_mul, {v_out, v_a, v_b});
    expect_bits(quat_at(v_out), Quat{-2, 1, 4, -3});
    // In place, x is written first, and y, z and w read the new x = -2. As a result y turns from 1
    // to -2 and w from -3 to -4.
    call(game::math_quat_mul, {v_a, v_a, v_b});
    expect_bits(quat_at(v_a), Quat{-2, -2, 4, -4});
}

TEST_F(QuaternionTest, NormaliseLeavesTheZeroQuaternion) {
    put_floats(v_a, Quat{0, 3, 0, 4});
    call(game::math_quat_normalize, {v_a});
    // Normalising multiplies by a rounded 1/5 rather than dividing, and the zero quaternion is
    // left unchanged.
    const float k = 1.0f / 5.0f;
    expect_bits(quat_at(v_a), Quat{0, 3 * k, 0, 4 * k});
    put_floats(v_a, Quat{0, 0, 0, 0});
    call(game::math_quat_normalize, {v_a});
    expect_bits(quat_at(v_a), Quat{0, 0, 0, 0});
}

TEST_F(QuaternionTest, MatrixOfAQuarterTurnAboutZ) {
    // Element 15 is read from the constant word at 0x800FA3D8, which is raised to 5 here.
    put_f32(0x800FA3D8, 5.0f);
    put_floats(v_a, Quat{0, 0, 1, 1});  // unnormalised: the matrix is scaled by 2
    call(game::math_quat_to_mtx, {v_a, m_a});
    expect_bits(matrix_at(m_a), Matrix{0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 5});
}

TEST_F(QuaternionTest, LinearInterpolationIsNotNormalised) {
    put_floats(v_a, Quat{0, 0, 0, 1});
    put_floats(v_b, Quat{1, 0, 0, 0});
    // Arguments are output, t, first, second. Halfway between (0, 0, 0, 1) and (1, 0, 0, 0) the
    // length is about 0.707, and it is kept as it is.
    call(game::math_quat_lerp, {v_out, arg(0.5f), v_a, v_b});
    expect_bits(quat_at(v_out), Quat{0.5f, 0, 0, 0.5f});
}

TEST_F(QuaternionTest, ZeroDotProductKeepsTheSecondQuaternion) {
    put_floats(v_a, Quat{1, 0, 0, 0});
    put_floats(v_b, Quat{0, 1, 0, 0});
    // A cosine of 0 gives an angle of pi/2 with sine 1, so in either routine both weights are
    // sin(pi/4) at t = 0.5.
    for (const MipsFunction slerp : {game::math_quat_slerp, game::math_quat_slerp_b}) {
        call(slerp, {v_out, arg(0.5f), v_a, v_b});
        const float half = std::sin(0.5f * std::numbers::pi_v<float> / 2);
        expect_near(quat_at(v_out), Quat{half, half, 0, 0});
    }
}

TEST_F(QuaternionTest, NegativeDotProductMovesTowardTheNegatedTarget) {
    put_floats(v_a, Quat{0, 0, 0, 1});
    // A magnitude of 0.8 is below the 0.9 threshold set in SetUp, so the spherical branch runs,
    // and at t = 1 the result is the negated target.
    put_floats(v_b, Quat{0, 0, 0.6f, -0.8f});  // cosine -0.8: the spherical branch
    call(game::math_quat_slerp, {v_out, arg(1.0f), v_a, v_b});
    expect_near(quat_at(v_out), Quat{0, 0, -0.6f, 0.8f});

    put_floats(v_b, Quat{0, 0, 0.3f, -0.95f});  // cosine -0.95: the linear branch
    call(game::math_quat_slerp, {v_out, arg(1.0f), v_a, v_b});
    const float len = std::sqrt(0.3f * 0.3f + 0.95f * 0.95f);
    // A magnitude of 0.95 exceeds 0.9, so the linear branch runs. Its result is normalised: -b
    // divided by its length sqrt(0.9925).
    expect_near(quat_at(v_out), Quat{0, 0, -0.3f / len, 0.95f / len});
}

TEST_F(QuaternionTest, SphericalBranchAtTheStartGivesTheFirstQuaternion) {
    put_floats(v_a, Quat{0, 0, 0, 1});
    put_floats(v_b, Quat{0, 0, 0.6f, 0.8f});
    call(game::math_quat_slerp_b, {v_out, arg(0.0f), v_a, v_b});
    expect_near(quat_at(v_out), Quat{0, 0, 0, 1});
    // Writing the output over the second input still yields that input at t = 1.
    call(game::math_quat_slerp_b, {v_b, arg(1.0f), v_a, v_b});  // into its own second input
    expect_near(quat_at(v_b), Quat{0, 0, 0.6f, 0.8f});
}

TEST_F(QuaternionTest, SecondSlerpCopiesTheFirstQuaternionWhenTheAngleIsZero) {
    // An arccosine of 0 makes the angle zero.
    fake(game::math_trig_table, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
    // -0.0 and the NaN word come through only if the first quaternion is copied word for word, not
    // recomputed.
    const Quat q1{-0.0f, std::bit_cast<float>(0x7FC00123u), 0.25f, 1.0f};
    put_floats(v_a, q1);
    put_floats(v_b, Quat{0, 0, 0.6f, 0.8f});
    call(game::math_quat_slerp_b, {v_out, arg(0.5f), v_a, v_b});
    const auto q1_words = std::bit_cast<std::array<std::uint32_t, 4>>(q1);
    EXPECT_EQ(words_at<4>(v_out), q1_words);
}

TEST_F(QuaternionTest, ApproachTurnsByTheFrameStepAndStopsAtTheTarget) {
    put_f32(0x800FA3DC, 0.0f);
    put_f32(0x800FA3E0, 0.25f);  // a quarter radian of the half angle per unit of frame time
    put_f32(frame_factor, 1.0f);
    const float s = std::sqrt(0.5f);
    put_floats(v_b, Quat{0, 0, s, s});  // half angle pi/4

    put_floats(v_a, Quat{0, 0, 0, 1});
    call(game::math_quat_approach, {v_a, v_b});
    const Quat turned = quat_at(v_a);
    // The dot with the target is the cosine of the remaining half angle. After one step of 0.25
    // times a frame factor of 1, that angle is pi/4 - 0.25, about 0.535.
    EXPECT_NEAR(std::acos(turned[2] * s + turned[3] * s), std::numbers::pi_v<float> / 4 - 0.25f, 1e-5f);

    // A factor of 100 makes the step overshoot, so the result stops at the target.
    put_f32(frame_factor, 100.0f);
    call(game::math_quat_approach, {v_a, v_b});
    expect_near(quat_at(v_a), Quat{0, 0, s, s});

    put_floats(v_a, Quat{0, 0, 0, 1});
    // Approaching itself changes nothing.
    call(game::math_quat_approach, {v_a, v_a});
    expect_bits(quat_at(v_a), Quat{0, 0, 0, 1});
}

class QuaternionFromDirectionTest : public QuaternionTest {
protected:
    void SetUp() override {
        QuaternionTest::SetUp();
        // 0x800FA2C0 holds the w that a zero direction returns, set to 7 here.
        put_f32(0x800FA2C0, 7.0f);
        put_f32(0x800FA2C4, 1.0f);
        put_f32(0x800FA2C8, 0.999f);
        put_f32(0x800FA2CC, 0.999f);
        put_f32(0x800FA2D0, 1.0f);
        put_f32(0x800FA2D4, 0.5f);
    }
};

TEST_F(QuaternionFromDirectionTest, BothDirectionsAlongZGiveNoRotation) {
    put_f32(scratch_sine, 9.0f);
    put_floats(v_a, Vec{0, 0, 5});
    call(game::math_quat_from_dir, {v_out, v_a});
    // The output pointer comes back in v0.
    EXPECT_EQ(v0(), v_out);
    EXPECT_EQ(quat_at(v_out), (Quat{0, 0, 0, 1}));
    // The scratch word is overwritten with 0, replacing the preset 9.
    EXPECT_EQ(f32_at(scratch_sine), 0.0f);
    put_floats(v_a, Vec{0, 0, -5});
    // The opposite direction, -z, also gives no rotation.
    call(game::math_quat_from_dir, {v_out, v_a});
    EXPECT_EQ(quat_at(v_out), (Quat{0, 0, 0, 1}));
}

TEST_F(QuaternionFromDirectionTest, TurnsZOntoTheDirection) {
    put_floats(v_a, Vec{3, 0, 0});
    // Turning z onto x is a quarter turn about y with half angle pi/4: (0, sin, 0, cos).
    call(game::math_quat_from_dir, {v_out, v_a});
    const float h = std::numbers::pi_v<float> / 4;
    expect_near(quat_at(v_out), Quat{0, std::sin(h), 0, std::cos(h)});
    EXPECT_FLOAT_EQ(f32_at(scratch_sine), std::sin(h));
}

TEST_F(QuaternionFromDirectionTest, ZeroDirectionGivesThePresetAndLeavesTheScratchWord) {
    put_f32(scratch_sine, 9.0f);
    put_floats(v_a, Vec{0, 0, 0});
    call(game::math_quat_from_dir, {v_out, v_a});
    // A zero direction returns (0, 0, 0, w) with w from the word set to 7, and the scratch word is
    // not stored.
    expect_bits(quat_at(v_out), Quat{0, 0, 0, 7});
    EXPECT_EQ(f32_at(scratch_sine), 9.0f);
}

}  // namespace
