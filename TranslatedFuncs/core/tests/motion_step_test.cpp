// One frame of object motion: drag, its cap, and the vertical pull.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

// Drives obj_motion_step_00226A50 through single frames of object motion. SetUp writes the
// constants the step reads at fixed addresses and enables motion through the word at obj+0x2C. It
// also points obj+0x40 at a parameter block whose word at +0x08 is the pull, -10. The frame time
// is 0.5, which the 0.5 time scale turns into dt = 0.25. Position lives at obj+0x50 and velocity
// at obj+0x74. Each test sets these fields, runs one step and compares all three components
// exactly.
constexpr std::uint32_t obj = 0x80200000;
constexpr std::uint32_t params = 0x80200200;
constexpr std::uint32_t frame_time = 0x80104E78;

class MotionStepTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (HasFatalFailure()) return;
        put_f64(0x800F8A70, 0.5);   // time scale
        put_f32(0x800F8A78, 2.0f);  // drag scale
        put_f32(0x800F8A7C, 1.0f);  // cap numerator
        put_f32(0x800F8A80, 0.5f);  // half step
        put_u32(obj + 0x2C, 1);
        put_u32(obj + 0x40, params);
        put_f32(params + 0x08, -10.0f);
        put_f32(frame_time, 0.5f);  // dt = 0.25
        set_position({1.0f, 2.0f, 3.0f});
        set_velocity({4.0f, 8.0f, -4.0f});
    }

    void set_position(std::array<float, 3> p) {
        for (std::uint32_t i = 0; i < 3; ++i) put_f32(obj + 0x50 + 4 * i, p[i]);
    }
    void set_velocity(std::array<float, 3> v) {
        for (std::uint32_t i = 0; i < 3; ++i) put_f32(obj + 0x74 + 4 * i, v[i]);
    }
    std::array<float, 3> position() { return {f32_at(obj + 0x50), f32_at(obj + 0x54), f32_at(obj + 0x58)}; }
    std::array<float, 3> velocity() { return {f32_at(obj + 0x74), f32_at(obj + 0x78), f32_at(obj + 0x7C)}; }
};

TEST_F(MotionStepTest, NothingMovesWithMotionOffOrAZeroFrameTime) {
    // The word at obj+0x28 turns the pull on. It is set here so that only the two conditions under
    // test can stop the motion.
    put_u32(obj + 0x28, 1);
    put_u32(obj + 0x2C, 0);
    call(game::obj_motion_step_00226A50, {obj});
    EXPECT_EQ(position(), (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    put_u32(obj + 0x2C, 1);
    put_f32(frame_time, 0.0f);
    call(game::obj_motion_step_00226A50, {obj});
    EXPECT_EQ(position(), (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(velocity(), (std::array<float, 3>{4.0f, 8.0f, -4.0f}));
}

TEST_F(MotionStepTest, WithoutDragTheObjectFallsOrDrifts) {
    call(game::obj_motion_step_00226A50, {obj});  // gravity off: constant velocity
    // 1 + 4*0.25 = 2, 2 + 8*0.25 = 4 and 3 - 4*0.25 = 2.
    EXPECT_EQ(position(), (std::array<float, 3>{2.0f, 4.0f, 2.0f}));
    EXPECT_EQ(velocity(), (std::array<float, 3>{4.0f, 8.0f, -4.0f}));

    put_u32(obj + 0x28, 1);
    // This step starts from the first step's result, so x goes 2 to 3 and z goes 2 to 1.
    call(game::obj_motion_step_00226A50, {obj});
    // y += (8 + 0.125 * -10) * 0.25; vy += -10 * 0.25
    EXPECT_EQ(position(), (std::array<float, 3>{3.0f, 4.0f + 6.75f * 0.25f, 1.0f}));
    EXPECT_EQ(velocity(), (std::array<float, 3>{4.0f, 5.5f, -4.0f}));
}

// The drag in params+0x14 is scaled by the drag scale 2. It is capped at the cap numerator over
// dt, so a drag of 1 gives 2, unless 1/dt is smaller. Acceleration is minus that factor times
// velocity, plus the pull on y. For example, the first case has a_x = -8, so x = (4 -
// 0.125*8)*0.25 = 0.75 and vx = 4 - 8*0.25 = 2.
TEST_F(MotionStepTest, DragIsUsedAsIsForSmallStepsAndCappedForLargeOnes) {
    struct Case {
        float frame_time;
        float drag;
        float expected_k;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 2.0f},    // dt 0.25: cap 4 above 2
        {4.0f, 1.0f, 0.5f},    // dt 2: cap 0.5 below 2
        {0.5f, 0.0f, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.frame_time);
        put_f32(frame_time, k.frame_time);
        put_f32(params + 0x14, k.drag);
        put_u32(obj + 0x28, 1);
        set_position({0.0f, 0.0f, 0.0f});
        set_velocity({4.0f, 8.0f, -4.0f});
        call(game::obj_motion_step_00226A50, {obj});
        // dt is the frame time times the 0.5 time scale. h is dt times the 0.5 half step.
        const float dt = k.frame_time * 0.5f;
        const float h = dt * 0.5f;
        const std::array<float, 3> a{-4.0f * k.expected_k, -10.0f - 8.0f * k.expected_k, 4.0f * k.expected_k};
        const std::array<float, 3> v{4.0f, 8.0f, -4.0f};
        for (std::uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(position()[i], (v[i] + h * a[i]) * dt) << i;
            EXPECT_EQ(velocity()[i], v[i] + a[i] * dt) << i;
        }
    }
}

}  // namespace
