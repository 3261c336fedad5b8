// Turning by a clamped, frame-scaled step and steering toward a point with detours.

#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

#include "../../math/game_math.hpp"
#include "object_fixture.hpp"
#include "trig_fakes.hpp"

namespace object_test {
namespace {

namespace ob = game::object;

// obj_steer_angle reads its tuning from these game words. SetUp gives each a neutral value and
// single tests overwrite them. cos_upper and cos_lower bound the cosine handed to math_trig_table:
// with 0.5 and -0.25, a straight-ahead cosine of 1 arrives as 0.5 and a straight-behind -1 arrives
// as -0.25.
constexpr std::uint32_t cos_upper = 0x800FCF10;
constexpr std::uint32_t cos_lower = 0x800FCF14;
// The angle of one detour ring. With 0.125, the second ring probes at 2 × 0.125 = 0.25 from the
// plain angle.
constexpr std::uint32_t detour_step = 0x800FCF18;
constexpr std::uint32_t probe_heading_offset = 0x800FCF1C;
// Biases for the two detour sides. Left at 0 they leave the returned turn equal to the probe
// angle; DetourTakesTheFirstFreeProbeInAlternatingOrder sets them to ±0.01.
constexpr std::uint32_t bias_other_side = 0x800FCF20;
constexpr std::uint32_t bias_first_side = 0x800FCF24;
constexpr std::uint32_t target_probe_scale = 0x800FCF6C;
// When the target argument equals the word stored here, obj_steer_angle makes a single probe, as
// BlockedEverywhereOrHeldTargetGivesThePlainAngle counts.
constexpr std::uint32_t unprobed_target = 0x80126FF0;

using game::math::bits;

class TurningTest : public ObjectTest {
protected:
    // The base SetUp runs first, so these fakes and words replace its defaults. sinf and cosf are
    // computed by the host, so the expected angles below can be written with std::sin and
    // std::cos.
    void SetUp() override {
        ObjectTest::SetUp();
        fake(game::sinf, host_float_function(host_sin));
        fake(game::cosf, host_float_function(host_cos));
        put_f32(cos_upper, 1.0f);
        put_f32(cos_lower, -1.0f);
        put_f32(detour_step, 0.125f);
        put_f32(probe_heading_offset, 0.0f);
        put_f32(bias_other_side, 0.0f);
        put_f32(bias_first_side, 0.0f);
        put_f32(target_probe_scale, 1.0f);
        // Each cosine handed to the arc cosine is recorded in `cosines`, so a test can check what
        // was clamped and whether the table was reached at all.
        fake(game::math_trig_table, recording_arccos(cosines));
        // Wrapping stays out of the way: the angles here stay within a half turn.
        fake(game::math_angle_wrap, [](std::uint8_t*, MipsContext*) {});
    }
    // An actor at the origin facing -z, with a radius of 2 for the detour probes.
    std::uint32_t walker(std::uint32_t flags) {
        const std::uint32_t obj = actor(0, 1);
        put_u32(obj + ob::flags, flags);
        // Every detour probe reads its radius through util_float_1362, so this fake fixes that
        // radius at 2.
        fake(game::util_float_1362, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 2.0f); });
        return obj;
    }
    // y is always 0, so only the x/z direction matters. The result is the float left in f0.
    float steer(std::uint32_t obj, float x, float z, std::uint32_t target, float scale) {
        call(game::obj_steer_angle, {obj, bits(x), bits(0.0f), bits(z), target, bits(scale)});
        return f0();
    }
    std::vector<float> cosines;
};

// The expected turn is the wanted angle limited to ±rate, then multiplied by the frame factor, but
// never past the wanted angle. For example, rate 0.1 with wanted -0.5 is limited to -0.1, and
// factor 2 makes -0.2. Rate 0.1 with wanted 0.05 stays 0.05, because 0.05 × 3 = 0.15 would
// overshoot it.
TEST_F(TurningTest, ClampStepLimitsTheTurnToTheScaledRateWithoutOvershoot) {
    struct Case {
        float rate;
        float wanted;
        float factor;
        float turn;
    };
    const Case cases[] = {
        {0.1f, 0.05f, 3.0f, 0.05f},  // the scaled rate would overshoot the wanted angle
        {0.1f, -0.5f, 2.0f, -0.2f},  // limited to the rate, then scaled
        {0.1f, 0.5f, 0.5f, 0.05f},  {0.1f, 0.02f, 0.5f, 0.01f},
        {-0.1f, 0.0f, 2.0f, 0.0f},   // a negative rate: capped by the wanted 0
        {-0.1f, 0.5f, 1.0f, -0.1f},  // w > r picks the negative rate
    };
    const std::uint32_t obj = actor(0, 1);
    for (const Case& c : cases) {
        put_f32(game::math::frame_time_factor, c.factor);
        // The heading is reset for every case, so the value read back is the turn of that one call
        // alone.
        put_f32(obj + ob::heading, 0.0f);
        call(game::obj_clamp_step, {obj, 0, bits(c.rate), bits(c.wanted)});
        EXPECT_FLOAT_EQ(f32_at(obj + ob::heading), c.turn) << c.rate << " " << c.wanted << " " << c.factor;
    }
}

TEST_F(TurningTest, TurnAddWrapsTheHeadingInPlace) {
    std::uint32_t wrapped = 0;
    // Replacing the no-op wrap with a recorder shows which address gets wrapped; it must be the
    // heading field itself.
    fake(game::math_angle_wrap, [&](std::uint8_t*, MipsContext* c) { wrapped = vexo::arg_u32(c, 0); });
    const std::uint32_t obj = actor(0, 1);
    put_f32(obj + ob::heading, 3.0f);
    call(game::obj_turn_add, {obj, bits(0.5f)});
    EXPECT_EQ(f32_at(obj + ob::heading), 3.5f);
    EXPECT_EQ(wrapped, obj + ob::heading);
}

TEST_F(TurningTest, SteerAngleIsSignedAndZeroAtTheObjectsOwnPlace) {
    const std::uint32_t obj = walker(0);
    constexpr float half_pi = std::numbers::pi_v<float> / 2;
    // For an actor facing -z, a point straight ahead gives 0, +x gives -π/2, -x gives +π/2 and +z
    // gives -π.
    EXPECT_NEAR(steer(obj, 0.0f, -5.0f, 0, 1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(steer(obj, 5.0f, 0.0f, 0, 1.0f), -half_pi, 1e-6f);
    EXPECT_NEAR(steer(obj, -5.0f, 0.0f, 0, 1.0f), half_pi, 1e-6f);
    EXPECT_NEAR(steer(obj, 0.0f, 5.0f, 0, 1.0f), -std::numbers::pi_v<float>, 1e-6f);
    cosines.clear();
    fake(game::obj_sweep_trial, [](std::uint8_t*, MipsContext*) { ADD_FAILURE() << "probed"; });
    put_u32(obj + ob::flags, ob::flag_probe_obstacles);
    // Comparing bits rules out -0.0 and NaN. A point at the actor's own place must return +0.0
    // without a probe or an arc cosine, even with probing enabled.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(steer(obj, 0.0f, 0.0f, 0, 1.0f)), 0u);
    EXPECT_TRUE(cosines.empty());
}

TEST_F(TurningTest, SteerAngleClampsTheCosineToTheBounds) {
    put_f32(cos_upper, 0.5f);
    put_f32(cos_lower, -0.25f);
    const std::uint32_t obj = walker(0);
    steer(obj, 0.0f, -5.0f, 0, 1.0f);
    steer(obj, 0.0f, 5.0f, 0, 1.0f);
    EXPECT_EQ(cosines, (std::vector<float>{0.5f, -0.25f}));
}

TEST_F(TurningTest, DetourTakesTheFirstFreeProbeInAlternatingOrder) {
    const std::uint32_t obj = walker(ob::flag_probe_obstacles);
    // The parity of the actor's offset within its slot chooses which side the first detour tries,
    // so the expected signs are computed from it.
    const std::uint32_t side = (obj % ob::size) & 1;
    std::vector<game::math::Vec3> probes;
    // Probe index 3, the fourth call, is the first one the fake reports as free.
    int free_at = 3;  // the straight line and the first two detours are blocked
    fake(game::obj_sweep_trial, [&](std::uint8_t* r, MipsContext* c) {
        probes.push_back({game::math::float_arg(c, 1), game::math::float_arg(c, 2), game::math::float_arg(c, 3)});
        const bool straight = probes.size() == 1;
        // The word in the first stack argument must be nonzero only for the straight probe, and
        // zero for every detour.
        EXPECT_EQ(vexo::stack_arg_u32(r, c, 0) != 0, straight) << "profile word only for the straight probe";
        vexo::return_s32(c, static_cast<int>(probes.size()) - 1 == free_at ? 0 : 1);
    });
    put_f32(bias_first_side, 0.01f);
    put_f32(bias_other_side, -0.01f);
    // A scale of 1.5 times the radius of 2 puts each probe 3 units out, which is the 3 in the
    // expected points.
    const float turn = steer(obj, 0.0f, -5.0f, 0, 1.5f);
    ASSERT_EQ(probes.size(), 4u);
    // Probes 1-3: B = 1 with C = 0 and 1, then B = 2 with C = 0 (free). C = 0 turns away
    // from the plain angle 0 by -B step with the first bias when the side bit is 0.
    const float first_sign = side == 0 ? -1.0f : 1.0f;
    // The result is 0.01 short of the free probe's angle of 0.25, the amount set as the first-side
    // bias.
    EXPECT_NEAR(turn, first_sign * 0.24f, 1e-6f);
    const float g = first_sign * 0.25f;
    EXPECT_NEAR(probes[3].x, 3.0f * std::sin(g), 1e-5f);
    EXPECT_NEAR(probes[3].z, 3.0f * std::cos(g), 1e-5f);
    // The third probe (ring 1, other side) lies one step of 0.125 on the side opposite the first.
    EXPECT_NEAR(probes[2].x, 3.0f * std::sin(-first_sign * 0.125f), 1e-5f);
}

// When every probe is blocked, all 11 probes are made and the unmodified angle is returned. When
// the target matches the word at unprobed_target, only the straight probe is made and the result
// is again the plain angle.
TEST_F(TurningTest, BlockedEverywhereOrHeldTargetGivesThePlainAngle) {
    const std::uint32_t obj = walker(ob::flag_probe_obstacles);
    int probes = 0;
    fake(game::obj_sweep_trial, [&](std::uint8_t*, MipsContext* c) {
        ++probes;
        vexo::return_s32(c, 1);
    });
    constexpr float half_pi = std::numbers::pi_v<float> / 2;
    EXPECT_NEAR(steer(obj, 5.0f, 0.0f, 0, 1.0f), -half_pi, 1e-6f);
    EXPECT_EQ(probes, 11);
    probes = 0;
    const std::uint32_t target = actor(1, 1);
    put_u32(unprobed_target, target);
    EXPECT_NEAR(steer(obj, 5.0f, 0.0f, target, 1.0f), -half_pi, 1e-6f);
    EXPECT_EQ(probes, 1);
}

// With no target (0) the heading stays 0. A target at x = -5 has a plain angle of +π/2, so the
// turn is clamped to the rate 0.1 at frame factor 1.
TEST_F(TurningTest, TurnToTargetSteersAtTheTargetAndClamps) {
    const std::uint32_t obj = walker(0);
    put_f32(game::math::frame_time_factor, 1.0f);
    call(game::obj_turn_to_target, {obj, 0, 0, bits(0.1f)});
    EXPECT_EQ(f32_at(obj + ob::heading), 0.0f);
    const std::uint32_t target = actor(1, 1);
    put_f32(target + ob::position, -5.0f);
    call(game::obj_turn_to_target, {obj, 0, target, bits(0.1f)});
    EXPECT_FLOAT_EQ(f32_at(obj + ob::heading), 0.1f);
}

}  // namespace
}  // namespace object_test
