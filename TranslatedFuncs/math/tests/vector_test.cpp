/*
 * Checks the vector helpers by writing inputs into the v_a, v_b and v_c slots, calling the routine
 * with their addresses and comparing the result bit for bit, so signed zeros count. Reflection,
 * plane and normal projection, sliding along a plane, length limiting and interpolation at a
 * height are each traced with small integer vectors. The slide case counts sqrtf calls through a
 * recording replacement. RandomBlendTest sets its unit constants to 1.0 and seeds the generator
 * state word, which fixes both the drawn offsets and the state left behind.
 */
#include <gtest/gtest.h>

#include "math_fixture.hpp"

namespace {

using namespace math_test;

// The generator state word the random blends draw from and advance.
constexpr std::uint32_t vector_rand_state = 0x80138650;

class VectorTest : public MathTest {
protected:
    // sqrtf as the game library computes it, counted.
    void count_sqrt() {
        // Computes std::sqrt of f12 into f0 and counts calls, so a case can see how many lengths a
        // routine takes.
        fake(game::sqrtf, [this](std::uint8_t*, MipsContext* c) {
            ++sqrt_calls;
            vexo::set_fpr_f32(c, 0, std::sqrt(vexo::fpr_f32(c, 12)));
        });
    }
    int sqrt_calls = 0;
};

TEST_F(VectorTest, ReflectionProjectionAndResultOverTheInput) {
    put_floats(v_a, Vec{1, -1, 0});
    put_floats(v_b, Vec{0, 1, 0});
    // With factor 1 the normal part of {1, −1, 0} is reversed, giving {1, 1, 0}; with factor 0 it
    // is removed, giving {1, 0, 0}. The destination address comes back in v0.
    call(game::math_vec_reflect, {v_out, v_a, v_b, arg(1)});
    expect_bits(vec_at(v_out), Vec{1, 1, 0});
    EXPECT_EQ(v0(), v_out);
    call(game::math_vec_reflect, {v_out, v_a, v_b, arg(0)});
    expect_bits(vec_at(v_out), Vec{1, 0, 0});

    put_floats(v_a, Vec{3, 4, 5});
    // Destination and source are the same slot: removing the y part of {3, 4, 5} in place gives
    // {3, 0, 5}.
    call(game::math_vec_project_plane, {v_a, v_a, v_b});
    expect_bits(vec_at(v_a), Vec{3, 0, 5});
    EXPECT_EQ(v0(), v_a);
}

TEST_F(VectorTest, SlideKeepsTheLengthAndStopsAtAZeroProjection) {
    count_sqrt();
    put_floats(v_b, Vec{0, 1, 0});
    put_floats(v_a, Vec{3, 4, 0});
    // {3, 4, 0} projects to {3, 0, 0}, which is then scaled back to the input length 5: 3 · 5/3 =
    // 5. That takes two square roots, one per length.
    call(game::math_vec_slide_plane, {v_out, v_a, v_b});
    const float k = 5.0f / 3.0f;
    expect_bits(vec_at(v_out), Vec{3 * k, 0, 0});
    EXPECT_EQ(sqrt_calls, 2);

    put_floats(v_a, Vec{0, 2, 0});
    // The projection of {0, 2, 0} is zero, so the result is zero after a single further square
    // root.
    call(game::math_vec_slide_plane, {v_out, v_a, v_b});
    expect_bits(vec_at(v_out), Vec{0, 0, 0});
    EXPECT_EQ(sqrt_calls, 3);
}

TEST_F(VectorTest, ComponentAlongTheNormalOfAPlane) {
    put_f32(0x800FA350, 1.0f);
    put_floats(v_a, Vec{1, 2, 3});
    put_floats(v_b, Vec{1, 0, 0});
    put_floats(v_c, Vec{0, 0, 1});
    // The normal is x × z = (0, −1, 0), and a · n = −2; scaling n by −2 gives (−0, 2, −0), signs
    // of zero included.
    call(game::math_vec_project_normal, {v_out, v_a, v_b, v_c});  // x cross z = -y
    expect_bits(vec_at(v_out), Vec{-0.0f, 2, -0.0f});
    // b × b is zero, so there is no plane and the result is zero.
    call(game::math_vec_project_normal, {v_out, v_a, v_b, v_b});  // no plane: zero
    expect_bits(vec_at(v_out), Vec{0, 0, 0});
}

TEST_F(VectorTest, LengthLimits) {
    struct Case {
        Vec v;
        float limit;
        Vec expected;
        std::uint32_t shortened;
    };
    const Case cases[] = {
        {{6, 8, 0}, 5, {3, 4, 0}, 1},
        {{3, 4, 0}, 5, {3, 4, 0}, 0},  // exactly at the limit
        {{3, 4, 0}, 0, {0, 0, 0}, 1},
        {{1, 0, 0}, 5, {1, 0, 0}, 0},
    };
    // math_vec_op_a returns 1 only when it shortened the vector. A length equal to the limit is
    // kept, and limit 0 zeroes the vector. math_vec_limit_len must leave the same vector.
    for (const Case& c : cases) {
        put_floats(v_a, c.v);
        call(game::math_vec_op_a, {v_a, arg(c.limit)});
        expect_bits(vec_at(v_a), c.expected);
        EXPECT_EQ(v0(), c.shortened);
        put_floats(v_a, c.v);
        call(game::math_vec_limit_len, {v_a, arg(c.limit)});
        expect_bits(vec_at(v_a), c.expected);
    }
}

TEST_F(VectorTest, PointOfALineAtAHeight) {
    put_floats(v_a, Vec{0, 0, 0});
    put_floats(v_b, Vec{10, 20, 30});
    // y = 5 lies a quarter of the way from 0 to 20, so every component takes a quarter: (2.5, 5,
    // 7.5).
    call(game::math_vec_lerp_at_y, {v_out, v_a, v_b, arg(5)});
    expect_bits(vec_at(v_out), Vec{2.5f, 5, 7.5f});
    put_floats(v_a, Vec{1, 2, 3});
    put_floats(v_b, Vec{4, 2, 6});
    // Both ends have y = 2, and the result is the first point unchanged.
    call(game::math_vec_lerp_at_y, {v_out, v_a, v_b, arg(5)});
    expect_bits(vec_at(v_out), Vec{1, 2, 3});
}

TEST_F(VectorTest, SmallRoutines) {
    call(game::math_ret_minus2);
    // The full 64-bit register holds −2 sign-extended.
    EXPECT_EQ(ctx.gpr[vexo::reg::v0], 0xFFFFFFFFFFFFFFFEu);
    put_u32(v_a, 0x12345678);
    call(game::math_nop);
    call(game::math_nop_b);
    EXPECT_EQ(u32_at(v_a), 0x12345678u);
}

class RandomBlendTest : public VectorTest {
protected:
    void SetUp() override {
        VectorTest::SetUp();
        // Fifteen consecutive float constants, all 1.0, so the draws enter the expected values
        // unscaled.
        for (std::uint32_t unit = 0x800FA284; unit <= 0x800FA2BC; unit += 4) put_f32(unit, 1.0f);
    }
};

TEST_F(RandomBlendTest, BlendAtZeroStillDrawsThreeTimesAndNormalisesTheDirection) {
    put_floats(v_a, Vec{0, 3, 4});
    // At blend 0 the input {0, 3, 4} is normalised in place by 1/5 and also copied to the output.
    // The three draws still advance the state to 0x388C7EB9.
    call(game::math_vec_rand_blend, {v_out, v_a, arg(0)});
    const float k = 1.0f / 5.0f;
    expect_bits(vec_at(v_a), Vec{0, 3 * k, k * 4});
    expect_bits(vec_at(v_out), Vec{0, 3 * k, k * 4});
    EXPECT_EQ(v0(), v_out);
    EXPECT_EQ(u32_at(vector_rand_state), 0x388C7EB9u);
}

// From state 0 the first draw is 18292.
TEST_F(RandomBlendTest, SingleComponentBlendsDrawOnceIntoTheirAxis) {
    put_f64(0x800FA290, -0.25);  // x: -0.25 * 8292
    put_f32(0x800FA2A0, 18288);  // y: (18292 - 18288) * 1
    put_f32(0x800FA2B0, 18300);  // z: (18292 - 18300) * 1
    struct Case {
        MipsFunction function;
        Vec direction;
        Vec expected;
    };
    const Case cases[] = {
        {game::math_vec_rand_blend_x, {0, 0, 0}, {-1, 0, 0}},
        {game::math_vec_rand_blend_y, {3, 0, 0}, {3.0f / 5.0f, 4.0f / 5.0f, 0}},
        {game::math_vec_rand_blend_z, {0, 6, 0}, {0, 0.6f, -0.8f}},
    };
    for (const Case& c : cases) {
        // Each case restarts from state 0, so one draw gives 18292. x gets −0.25 · 8292 = −2073,
        // which normalises alone to −1. y gets 4, so {3, 4, 0} becomes ÷5. z gets −8, so {0, 6,
        // −8} becomes ÷10.
        put_u32(vector_rand_state, 0);
        put_floats(v_a, c.direction);
        call(c.function, {v_out, v_a, arg(1)});
        const Vec result = vec_at(v_out);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(result[i], c.expected[i]) << i;
        EXPECT_EQ(u32_at(vector_rand_state), 0x58348C2Du);
    }
}

}  // namespace
