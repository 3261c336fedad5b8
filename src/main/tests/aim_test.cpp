#include <gtest/gtest.h>

#include <bit>

#include "aim.hpp"
#include "platform/time.hpp"
#include "testkit/game_test.hpp"

namespace {

constexpr std::uint32_t aim_yaw = 0x80300000;
constexpr std::uint32_t aim_pitch = 0x80300004;
constexpr float turn = varkon::aim_radians_per_unit;

class Aim : public testkit::GameTest {
protected:
    void read_aim(std::uint64_t* target, float minimum = -1.0f, float maximum = 1.0f) {
        varkon::varkon_read_mouse_aim(rdram, aim_yaw, 1.0f, aim_pitch, 1.0f, target, minimum, maximum);
    }
};

std::uint64_t slot_of(float value) { return vexo::sign_extend(std::bit_cast<std::uint32_t>(value)); }
float float_in(std::uint64_t slot) { return std::bit_cast<float>(static_cast<std::uint32_t>(slot)); }

TEST_F(Aim, GatheredMotionTurnsYawAndPitchOnceAndStaysWithinThePitchRange) {
    read_aim(nullptr);  // the game reads its aim: motion from now on is kept
    varkon::add_mouse_delta(10.0f, 0.0f);
    varkon::add_mouse_delta(0.0f, -100.0f);
    read_aim(nullptr, -1.0f, 0.1f);
    EXPECT_FLOAT_EQ(f32_at(aim_yaw), 10.0f * turn);
    EXPECT_FLOAT_EQ(f32_at(aim_pitch), 0.1f);  // 100 units up would be 0.209
    read_aim(nullptr);
    EXPECT_FLOAT_EQ(f32_at(aim_yaw), 10.0f * turn);
    EXPECT_FLOAT_EQ(f32_at(aim_pitch), 0.1f);
}

TEST_F(Aim, MotionGatheredWhileTheGameDoesNotReadAimIsDropped) {
    read_aim(nullptr);
    varkon::add_mouse_delta(50.0f, 0.0f);
    platform::sleep_ms(300);  // the game has not read its aim for more than 150 ms
    varkon::add_mouse_delta(2.0f, 0.0f);
    read_aim(nullptr);
    EXPECT_FLOAT_EQ(f32_at(aim_yaw), 2.0f * turn);
}

TEST_F(Aim, APitchTargetCarriesTheMouseOffsetAcrossReads) {
    std::uint64_t target = slot_of(0.2f);
    read_aim(&target);
    EXPECT_EQ(target, slot_of(0.2f));

    put_f32(aim_pitch, 0.2f);
    varkon::add_mouse_delta(0.0f, -10.0f);  // up: +10 turns
    read_aim(&target);
    const float offset = 10.0f * turn;
    EXPECT_FLOAT_EQ(f32_at(aim_pitch), 0.2f + offset);
    EXPECT_FLOAT_EQ(float_in(target), 0.2f + offset);
    EXPECT_EQ(target >> 32, 0u);

    // The game moved its target back to 0.2: the offset is added again, the pitch stays.
    target = slot_of(0.2f);
    read_aim(&target);
    EXPECT_FLOAT_EQ(float_in(target), 0.2f + offset);
    EXPECT_FLOAT_EQ(f32_at(aim_pitch), 0.2f + offset);

    // The offset is limited so that the target stays in range.
    target = slot_of(0.9f);
    varkon::add_mouse_delta(0.0f, -200.0f);
    read_aim(&target);
    EXPECT_FLOAT_EQ(float_in(target), 1.0f);

    // After more than 500 ms without a read the offset starts again from 0.
    platform::sleep_ms(600);
    target = slot_of(-0.5f);
    read_aim(&target);
    EXPECT_FLOAT_EQ(float_in(target), -0.5f);
    // A negative target: the slot holds the float's bits sign-extended.
    EXPECT_EQ(target >> 32, 0xFFFFFFFFu);
}

}  // namespace
