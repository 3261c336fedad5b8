// One step of a shake channel, and the offset a shake source adds at a point.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "camera_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

namespace shake = game::camera::shake;

constexpr std::uint32_t shake_channel = 0x80300000;
constexpr std::uint32_t shake_source = 0x80300100;
constexpr std::uint32_t shake_sum = 0x80300200;

// Test-side view of one channel's five words, read and written through the offsets in shake.
struct ShakeChannel {
    std::int32_t mode;
    float target;
    float held;
    float amplitude;
    float phase;
};

class CameraShakeTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_f32(0x80104E78, 1.0f);   // frame-time factor
        put_f32(0x800FB300, 0.25f);  // reset phase
        put_f32(0x800FB304, 0.5f);   // level decay
        put_f32(0x800FB308, 0.2f);   // sine decay
        put_f32(0x800FB30C, 0.3f);   // random decay
    }

    void put_channel(std::uint32_t at, const ShakeChannel& c) {
        put_u32(at + shake::channel_mode, static_cast<std::uint32_t>(c.mode));
        put_f32(at + shake::channel_target, c.target);
        put_f32(at + shake::channel_held, c.held);
        put_f32(at + shake::channel_amplitude, c.amplitude);
        put_f32(at + shake::channel_phase, c.phase);
    }
    ShakeChannel channel_at(std::uint32_t at) const {
        return {static_cast<std::int32_t>(u32_at(at)), f32_at(at + shake::channel_target),
                f32_at(at + shake::channel_held), f32_at(at + shake::channel_amplitude),
                f32_at(at + shake::channel_phase)};
    }
    // view_helper_b runs one step. v0 is 1 when the channel has finished, as the cases below
    // define.
    std::uint32_t step() {
        call(game::view_helper_b, {shake_channel});
        return v0();
    }
};

// EXPECT_FLOAT_EQ allows a few units in the last place, so values such as 0.25f + 0.8f compare
// exactly enough.
void expect_channel(const ShakeChannel& got, const ShakeChannel& want) {
    EXPECT_EQ(got.mode, want.mode);
    EXPECT_FLOAT_EQ(got.target, want.target);
    EXPECT_FLOAT_EQ(got.held, want.held);
    EXPECT_FLOAT_EQ(got.amplitude, want.amplitude);
    EXPECT_FLOAT_EQ(got.phase, want.phase);
}

TEST_F(CameraShakeTest, OneStepOfAChannel) {
    struct Case {
        const char* what;
        ShakeChannel before;
        ShakeChannel after;
        std::uint32_t finished;
    };
    // In every case the target reads 0 after the step. The phase advance uses the amplitude before
    // decay: 2.0 + 2 × 0.5 × 0.5 = 2.5 while 0.5 decays by 0.2 to 0.3. Random decay is 0.5 - 0.3 =
    // 0.2, then 0.2 - 0.3 clamps to 0 and finishes. A held level of 1.0 above a 0.1 target sets
    // the amplitude to 2.0, which decays to 1.7. The held level drops by 0.5 and the phase
    // restarts at 0.25.
    const std::vector<Case> cases{
        // The target raises the held level and the amplitude to twice it; the amplitude was
        // 0.0, so the phase restarts before it advances by 2 × 0.8 × 0.5.
        {"sine from rest", {1, 0.4f, 0.0f, 0.0f, 9.0f}, {1, 0.0f, 0.0f, 0.6f, 0.25f + 0.8f}, 0},
        {"sine still swinging keeps its phase", {1, 0.0f, 0.0f, 0.5f, 2.0f}, {1, 0.0f, 0.0f, 0.3f, 2.5f}, 0},
        {"random decays", {0, 0.0f, 0.0f, 0.5f, 7.0f}, {0, 0.0f, 0.0f, 0.2f, 7.0f}, 0},
        {"random decays to exactly 0", {0, 0.0f, 0.0f, 0.2f, 7.0f}, {0, 0.0f, 0.0f, 0.0f, 7.0f}, 1},
        {"died out: phase reset", {0, 0.0f, 0.0f, 0.0f, 7.0f}, {0, 0.0f, 0.0f, 0.0f, 0.25f}, 1},
        {"other mode keeps its amplitude", {2, 0.3f, 0.0f, 0.7f, 1.0f}, {2, 0.0f, 0.0f, 0.7f, 1.0f}, 0},
        {"held level above the target stays", {0, 0.1f, 1.0f, 0.0f, 3.0f}, {0, 0.0f, 0.5f, 1.7f, 0.25f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_channel(shake_channel, c.before);
        EXPECT_EQ(step(), c.finished);
        expect_channel(channel_at(shake_channel), c.after);
    }
}

TEST_F(CameraShakeTest, ChannelOfAnotherModeNeverFinishes) {
    put_channel(shake_channel, {2, 0.0f, 0.0f, 0.7f, 1.0f});
    // ASSERT stops at the first unexpected step rather than reporting all 200.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(step(), 0u) << "step " << i;
    EXPECT_EQ(f32_at(shake_channel + shake::channel_amplitude), 0.7f);
}

class ShakeSourceApplyTest : public CameraShakeTest {
protected:
    void SetUp() override {
        CameraShakeTest::SetUp();
        put_f64(0x800FB310, 1.0);   // falloff base
        put_f32(0x800FB318, 2.0f);  // frequency on x
        put_f32(0x800FB31C, 3.0f);
        put_f32(0x800FB320, 4.0f);
        // The ease receives its input in f12, which is recorded, and always answers 0.25.
        fake(game::math_cos_ease, [this](std::uint8_t*, MipsContext* c) {
            eased.push_back(vexo::fpr_f32(c, 12));
            vexo::set_fpr_f32(c, 0, 0.25f);
        });
        // sinf is computed for real, so the expected x offset can use std::sin.
        fake(game::sinf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        // Records the random range's bounds from f12 and f14 and always returns 0.75.
        fake(game::math_rand_range, [this](std::uint8_t*, MipsContext* c) {
            draws.push_back({vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14)});
            vexo::set_fpr_f32(c, 0, 0.75f);
        });
        // The source sits at x = 10, with y and z as the tests leave them, and has radius 10.
        put_f32(shake_source + shake::source_position, 10.0f);
        put_f32(shake_source + shake::source_radius, 10.0f);
        const std::uint32_t first = shake_source + shake::source_channels;
        // Channel 0 (x) is a sine with amplitude 2, channel 1 (y) is of mode 2, and channel 2 (z)
        // is random with amplitude 3. All have phase 0.5.
        put_channel(first, {1, 0.0f, 0.0f, 2.0f, 0.5f});
        put_channel(first + shake::channel_size, {2, 0.0f, 0.0f, 5.0f, 0.5f});
        put_channel(first + 2 * shake::channel_size, {0, 0.0f, 0.0f, 3.0f, 0.5f});
        // The sum starts at 1 on each axis so that what a channel adds is visible.
        for (std::uint32_t i = 0; i < 3; ++i) put_f32(shake_sum + 4 * i, 1.0f);
    }
    void apply(float x, float y, float z) {
        call(game::shake_source_apply, {shake_source, std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y),
                                        std::bit_cast<std::uint32_t>(z), shake_sum});
    }

    std::vector<float> eased;
    std::vector<std::vector<float>> draws;
};

TEST_F(ShakeSourceApplyTest, OffsetsAreEasedByDistanceAndAddedPerAxis) {
    apply(10.0f, 3.0f, 4.0f);  // 5 units from the source, half its radius
    // The ease receives distance over radius: 5 / 10 = 0.5.
    EXPECT_EQ(eased, (std::vector<float>{0.5f}));
    // The x offset is sin(phase 0.5 × frequency 2) × amplitude 2 × ease 0.25, added to the 1.
    EXPECT_NEAR(f32_at(shake_sum), 1.0f + std::sin(0.5f * 2.0f) * 2.0f * 0.25f, 1e-6f);
    EXPECT_EQ(f32_at(shake_sum + 4), 1.0f) << "a channel of mode 2 adds nothing";
    // The random draw spans minus to plus the channel's amplitude of 3.
    EXPECT_EQ(draws, (std::vector<std::vector<float>>{{-3.0f, 3.0f}}));
    // The draw of 0.75 is scaled by the ease of 0.25 before it is added.
    EXPECT_FLOAT_EQ(f32_at(shake_sum + 8), 1.0f + 0.75f * 0.25f);
}

TEST_F(ShakeSourceApplyTest, PointAtTheRadiusOrBeyondGetsNothing) {
    // From (10, 0, 0) these points are 10 and 12 away. At the radius, as beyond it, nothing is
    // added.
    for (const float y : {10.0f, 12.0f}) {
        apply(10.0f, y, 0.0f);
        for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(f32_at(shake_sum + 4 * i), 1.0f);
    }
    EXPECT_TRUE(eased.empty());
    EXPECT_TRUE(draws.empty()) << "no random draw is spent";
}

}  // namespace
