// The mover object: set-up, step handler, phase machine, motion, transform and phase ids.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "mover_fixture.hpp"

namespace behaviour_test {
namespace {

// Drives the mover's routines on the MoverFixture image with a frame time of 0.5. The phase byte
// at actor +0x37 runs a wait (0), an outward leg (1), a back leg (2), a shake (3) and a one-way
// leg (4), steered by flags in the sub-record word +0x3C and by step bits in the object word
// +0x38. The step routine runs the actor's state entry, then the phase machine, then the motion,
// which places the mover between its start and a far point, bobs it, turns it and moves the ground
// region under it. The three constants bound the shake's random offsets and give its length.
constexpr std::uint32_t mover_shake_low = 0x800FC6A4, mover_shake_high = 0x800FC6A8, mover_shake_time = 0x800FC6AC;

// Sets a wait of 2, a speed of 8 and a leg duration of 4 in the sub-record. phase_step runs one
// frame of the phase machine, and phase and set_phase read and write the byte at actor +0x37.
class MoverPhaseTest : public MoverFixture {
protected:
    void SetUp() override {
        MoverFixture::SetUp();
        put_f32(sub + 0x6C, 2.0f);  // wait
        put_f32(sub + 0x70, 8.0f);  // speed
        put_f32(sub + 0x74, 4.0f);  // leg duration
    }
    void phase_step() { call(game::actor_mover_phase, {obj, act}); }
    std::int8_t phase() const { return static_cast<std::int8_t>(u8_at(act + 0x37)); }
    void set_phase(std::uint8_t p) { put_u8(act + 0x37, p); }
};

// With neither 0x400000 nor 0x800000 in the flags the wait never counts, even with step bits 0x20
// and 0x40 set.
TEST_F(MoverPhaseTest, WithoutGoOutOrOneWayTheMoverStaysWaiting) {
    put_u32(sub + 0x3C, 0x1000000 | 0x4000000);
    put_u32(obj + 0x38, 0x60);
    put_f32(act + 0x160, 100.0f);
    for (int i = 0; i < 3; ++i) phase_step();
    EXPECT_EQ(phase(), 0);
    EXPECT_EQ(f32_at(act + 0x160), 100.0f) << "the wait does not even count";
    EXPECT_EQ(u8_at(act + 0x35), 0u);
}

// With 0x400000 the wait at actor +0x160 only starts once step bit 0x20 arrives, then adds 0.5 per
// step without it: 0.5, 1.0, 1.5, and then 2.0 reaches the wait at sub +0x6C. The new phase 1
// zeroes the leg timer at +0x44 and sets +0x35 to 0xFF.
TEST_F(MoverPhaseTest, TheWaitStartsWithStepBit20AndThenRunsOnItsOwn) {
    put_u32(sub + 0x3C, 0x400000);
    phase_step();
    EXPECT_EQ(f32_at(act + 0x160), 0.0f) << "nothing starts the wait yet";
    put_u32(obj + 0x38, 0x20);
    phase_step();
    EXPECT_EQ(f32_at(act + 0x160), 0.5f);
    put_u32(obj + 0x38, 0);
    phase_step();
    phase_step();
    EXPECT_EQ(phase(), 0);
    // A stray 3 in the leg timer shows that entering phase 1 resets it.
    put_f32(act + 0x44, 3.0f);
    phase_step();  // 2.0 reaches the wait
    EXPECT_EQ(f32_at(act + 0x160), 2.0f);
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(f32_at(act + 0x44), 0.0f);
    EXPECT_EQ(u8_at(act + 0x35), 0xFFu) << "a new phase marks the animation as new";
}

// With these flags the wait only counts while step bit 0x40 is set and falls back to 0 on a step
// without it; 0x800000 sends the finished wait to the shake, phase 3.
TEST_F(MoverPhaseTest, AWaitThatNeedsStepBit40ResetsWithoutIt) {
    put_u32(sub + 0x3C, 0x800000 | 0x4000000 | 0x1000000);
    put_f32(act + 0x160, 1.5f);
    phase_step();
    EXPECT_EQ(f32_at(act + 0x160), 0.0f);
    put_u32(obj + 0x38, 0x40);
    for (int i = 0; i < 3; ++i) phase_step();
    EXPECT_EQ(phase(), 0);
    phase_step();
    EXPECT_EQ(phase(), 3) << "the shake comes before the leg";
}

// A leg adds 0.5 to its timer, so 1 becomes 1.5, and eases 1.5 / 4 = 0.375. The fake halves that
// to 0.1875, and the speed at actor +0x168 is -8 times it, -1.5. A duration of 0 or below skips
// the easing and sets the full -8.
TEST_F(MoverPhaseTest, LegSpeedIsEasedOverTheDurationOrFullWithoutOne) {
    put_u32(sub + 0x3C, 0x400000);
    set_phase(1);
    put_f32(act + 0x44, 1.0f);
    phase_step();
    EXPECT_EQ(f32_at(act + 0x44), 1.5f);
    ASSERT_EQ(eased.size(), 1u);
    EXPECT_EQ(eased[0], 1.5f / 4.0f);
    EXPECT_EQ(f32_at(act + 0x168), -8.0f * (0.375f * 0.5f));

    for (const float duration : {0.0f, -1.0f}) {
        eased.clear();
        put_f32(sub + 0x74, duration);
        set_phase(4);
        put_f32(act + 0x44, 0.0f);
        phase_step();
        EXPECT_TRUE(eased.empty());
        EXPECT_EQ(f32_at(act + 0x168), -8.0f) << duration;
    }
}

// When the timer passes the duration (4.5 against 4), it is set back to 4 and phase 1 turns to the
// back leg, 2, unless held. Flag 0x8000000 holds without step bit 0x40, flag 0x10000000 holds with
// it, and both together hold in either case.
TEST_F(MoverPhaseTest, AtTheFarEndTheHoldFlagsKeepTheOutwardPhase) {
    struct Case {
        std::uint32_t flags, step_bits;
        std::int8_t phase;
    };
    const Case cases[] = {
        {0x400000, 0x00, 2},
        {0x400000 | 0x8000000, 0x00, 1},
        {0x400000 | 0x8000000, 0x40, 2},
        {0x400000 | 0x10000000, 0x40, 1},
        {0x400000 | 0x10000000, 0x00, 2},
        {0x400000 | 0x8000000 | 0x10000000, 0x00, 1},
        {0x400000 | 0x8000000 | 0x10000000, 0x40, 1},
    };
    for (const Case& c : cases) {
        put_u32(sub + 0x3C, c.flags);
        put_u32(obj + 0x38, c.step_bits);
        set_phase(1);
        put_f32(act + 0x44, 4.5f);
        phase_step();
        EXPECT_EQ(phase(), c.phase) << std::hex << c.flags << " " << c.step_bits;
        EXPECT_EQ(f32_at(act + 0x44), 4.0f) << "the timer is set to the duration";
    }
}

// With 0x2000000 in the flags and bit 0x2000 in object +0x114, a step clears that bit instead of
// ending the leg, so phase 1 at 4 + 0.5 stays. In phase 4 the bit is cleared too and the timer
// still counts to 1.5.
TEST_F(MoverPhaseTest, ClearingTheShownFlagReplacesTheEndOfALeg) {
    put_u32(sub + 0x3C, 0x400000 | 0x2000000);
    put_u32(obj + 0x114, 0x2101);
    set_phase(1);
    put_f32(act + 0x44, 4.0f);
    phase_step();
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(u32_at(obj + 0x114), 0x101u);

    put_u32(obj + 0x114, 0x2000);
    set_phase(4);
    put_f32(act + 0x44, 1.0f);
    phase_step();
    EXPECT_EQ(phase(), 4) << "the one-way leg stays";
    EXPECT_EQ(f32_at(act + 0x44), 1.5f);
    EXPECT_EQ(u32_at(obj + 0x114), 0u);
}

// The back leg counts its timer down: 0.25 becomes -0.25, yet the phase holds for that call, and
// the next call returns to the wait with its timer at +0x160 cleared.
TEST_F(MoverPhaseTest, TheBackLegReturnsToTheWait) {
    put_u32(sub + 0x3C, 0x400000);
    set_phase(2);
    put_f32(act + 0x44, 0.25f);
    put_f32(act + 0x160, 9.0f);
    phase_step();
    EXPECT_EQ(f32_at(act + 0x44), -0.25f);
    EXPECT_EQ(phase(), 2);
    phase_step();
    EXPECT_EQ(phase(), 0);
    EXPECT_EQ(f32_at(act + 0x160), 0.0f);
}

// Each shake step draws three offsets in [-1, 1] into actor +0x164..+0x16C. Once the timer passes
// 0.75, at 1.0, the phase becomes the one-way leg with its timer at 0; that second step still
// draws, making six draws in all.
TEST_F(MoverPhaseTest, TheShakeDrawsThreeOffsetsUntilItsTimeIsOver) {
    put_f32(mover_shake_low, -1.0f);
    put_f32(mover_shake_high, 1.0f);
    put_f32(mover_shake_time, 0.75f);
    std::vector<float> draws;
    fake(game::math_rand_range, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::fpr_f32(c, 12), -1.0f);
        EXPECT_EQ(vexo::fpr_f32(c, 14), 1.0f);
        // Draws return 0.1, 0.2, 0.3 and so on, so each offset shows which draw it got.
        draws.push_back(0.1f * static_cast<float>(draws.size() + 1));
        vexo::set_fpr_f32(c, 0, draws.back());
    });
    put_u32(sub + 0x3C, 0x800000);
    set_phase(3);
    phase_step();
    EXPECT_EQ(phase(), 3) << "0.5 does not exceed 0.75";
    EXPECT_EQ(f32_at(act + 0x164), 0.1f);
    EXPECT_EQ(f32_at(act + 0x168), 0.2f);
    EXPECT_EQ(f32_at(act + 0x16C), 0.3f);
    phase_step();
    EXPECT_EQ(phase(), 4);
    EXPECT_EQ(f32_at(act + 0x44), 0.0f);
    EXPECT_EQ(draws.size(), 6u);
}

// The state entry at actor +0x30 holds its step routine at +8. It is faked along with the phase
// and motion routines so the test sees their order.
class MoverStepTest : public MoverFixture {
protected:
    void SetUp() override {
        MoverFixture::SetUp();
        put_u32(act + 0x30, entry);
        put_u32(entry + 8, 0x00400100);
        fake_at(0x00400100, [this](std::uint8_t*, MipsContext*) { calls.push_back("state"); });
        fake(game::actor_mover_phase, [this](std::uint8_t*, MipsContext*) { calls.push_back("phase"); });
        fake(game::actor_mover_move, [this](std::uint8_t*, MipsContext*) { calls.push_back("move"); });
    }
    std::vector<std::string> calls;
};

// Switched on, the step runs the state routine, the phase machine and the motion. It sets 0x10000
// in object +0x114, copies sub +0x60 into actor +0x178 and clears step bits 0x7B, so 0xFF becomes
// 0x84. In state 4 the motion is skipped.
TEST_F(MoverStepTest, ASwitchedOnMoverRunsItsStateThenPhaseAndMotion) {
    put_u32(obj + 0x114, 0x100);
    put_u32(obj + 0x38, 0xFF);
    put_f32(sub + 0x60, 2.0f);
    put_f32(act + 0x178, 1.0f);
    call(game::actor_mover_step, {obj, act});
    EXPECT_EQ(calls, (std::vector<std::string>{"state", "phase", "move"}));
    EXPECT_EQ(u32_at(obj + 0x114), 0x10100u);
    EXPECT_EQ(f32_at(act + 0x178), 2.0f);
    EXPECT_EQ(u32_at(obj + 0x38), 0x84u) << "the step bits 0x7B are used up";

    calls.clear();
    put_u8(act + 0x34, 4);
    call(game::actor_mover_step, {obj, act});
    EXPECT_EQ(calls, (std::vector<std::string>{"state", "phase"})) << "the path state places the mover itself";
}

// Switched off, nothing runs and 0x10100 is cleared from +0x114 while the step bits stay. With
// actor +0x1A0 set the mover still steps: 0x100 is set, 0x10000 is cleared, and a zero routine
// word at entry +8 skips only the state routine.
TEST_F(MoverStepTest, ASwitchedOffMoverRestsUnlessItKeepsStepping) {
    switched_on = false;
    put_u32(obj + 0x114, 0x10101);
    put_u32(obj + 0x38, 0x7B);
    call(game::actor_mover_step, {obj, act});
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(u32_at(obj + 0x114), 0x1u);
    EXPECT_EQ(u32_at(obj + 0x38), 0x7Bu);

    put_u32(obj + 0x114, 0x10001);
    put_u32(act + 0x1A0, 1);
    put_u32(entry + 8, 0);
    call(game::actor_mover_step, {obj, act});
    EXPECT_EQ(u32_at(obj + 0x114), 0x101u);
    EXPECT_EQ(calls, (std::vector<std::string>{"phase", "move"})) << "an entry without a step routine";
}

// Set-up stores a pointer at actor +0x2C and two handler addresses, zeroes a run of fields from
// +0x160 to +0x1A0 but leaves +0x180, and copies the progress from sub +0x58 into +0x64. It also
// puts the constant at 0x800FC764 into +0x194 and +0x19C and clears 0x2000 in object +0x114.
TEST_F(MoverPhaseTest, SetUpInstallsTheHandlersAndStartingValues) {
    put_f32(sub + 0x58, 0.25f);
    put_f32(0x800FC764, 3.0f);
    put_f32(0x800FC768, 8.0f);
    put_u32(sub + 0x18, 0x4);
    put_u32(obj + 0x114, 0x2101);
    for (std::uint32_t at = 0x160; at <= 0x1A0; at += 4) put_u32(act + at, 0xDEAD);
    call(game::actor_mover_setup, {obj, act});
    EXPECT_EQ(u32_at(act + 0x2C), 0x80109590u);
    EXPECT_EQ(u32_at(act + 0x140), 0x002B0514u);
    EXPECT_EQ(u32_at(act + 0x154), 0x002B0474u);
    for (const std::uint32_t at : {0x160u, 0x164u, 0x168u, 0x16Cu, 0x170u, 0x174u, 0x17Cu, 0x190u, 0x198u, 0x1A0u})
        EXPECT_EQ(u32_at(act + at), 0u) << std::hex << at;
    EXPECT_EQ(u32_at(act + 0x180), 0xDEADu) << "the path fields are left for the path start";
    EXPECT_EQ(f32_at(act + 0x64), 0.25f);
    EXPECT_EQ(f32_at(act + 0x194), 3.0f);
    EXPECT_EQ(f32_at(act + 0x19C), 3.0f);
    EXPECT_EQ(f32_at(act + 0x178), 2.0f);
    EXPECT_EQ(u32_at(obj + 0x114), 0x101u);
}

// The line starts at actor +0xA0..+0xA8 (10, 20, 30) with a length of 8 at sub +0x44, bob mode 2
// and turn mode 3 for none, and the object's collision region at +0x14. The ground query reads the
// object's x and z and returns 2; changes to the region height are recorded.
class MoverMoveTest : public MoverFixture {
protected:
    void SetUp() override {
        MoverFixture::SetUp();
        put_f32(0x800FC6B0, 1.0f);
        put_f32(act + 0xA0, 10.0f);
        put_f32(act + 0xA4, 20.0f);
        put_f32(act + 0xA8, 30.0f);
        put_f32(sub + 0x44, 8.0f);
        put_u8(sub + 0x40, 2);  // no bob
        put_u8(sub + 0x42, 3);  // no turn
        put_u32(obj + 0x14, 0x80350000);
        put_f32(obj + 0x8, 1.0f);
        put_f32(obj + 0xC, 5.0f);
        put_f32(obj + 0x10, 3.0f);
        fake(game::coll_tri_point_query, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x80350000u);
            EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 1)), 1.0f);
            EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 2)), 3.0f);
            vexo::set_fpr_f32(c, 0, 2.0f);
        });
        fake(game::coll_region_set_height, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x80350000u);
            shifts.push_back(std::bit_cast<float>(vexo::arg_u32(c, 1)));
        });
    }
    void move() { call(game::actor_mover_move, {obj, act}); }
    std::vector<float> shifts;
};

// Progress 3 is held to 1 and eased to 0.5, so y = 20 + 8 * 0.5 - 1 = 23, with each axis adding
// its offset at +0x164..+0x16C. The region is set to ground 2 plus y 23 less the object's y 5,
// which is 20. With sub +0x41 set the easing is skipped and -2 is held to 0, leaving y at 20 - 1.
TEST_F(MoverMoveTest, ProgressIsClampedEasedAndPlacesTheMoverOnTheLine) {
    put_f32(act + 0x64, 3.0f);  // beyond the bound
    put_f32(act + 0x164, 0.5f);
    put_f32(act + 0x168, -1.0f);
    put_f32(act + 0x16C, 2.0f);
    move();
    ASSERT_EQ(eased, (std::vector<float>{1.0f}));
    EXPECT_EQ(f32_at(act + 0x54), 10.5f);
    EXPECT_EQ(f32_at(act + 0x58), 20.0f + 8.0f * 0.5f - 1.0f);
    EXPECT_EQ(f32_at(act + 0x5C), 32.0f);
    EXPECT_EQ(shifts, (std::vector<float>{(2.0f + 23.0f) - 5.0f})) << "the ground follows the height";

    eased.clear();
    put_u8(sub + 0x41, 1);
    put_f32(act + 0x64, -2.0f);
    move();
    EXPECT_TRUE(eased.empty());
    EXPECT_EQ(f32_at(act + 0x58), 19.0f);
}

// With sub +0x1C set, the far point also reaches 4 (sub +0x48) along angle 0 (sub +0x4C). At
// progress 0.5 this gives z = 30 + 2 and y = 20 + 4, and the region is not moved.
TEST_F(MoverMoveTest, AHorizontalFarPointLeavesTheGroundAlone) {
    put_u16(sub + 0x1C, 1);
    put_f32(sub + 0x48, 4.0f);
    put_f32(sub + 0x4C, 0.0f);  // straight along z
    put_u8(sub + 0x41, 1);
    put_f32(act + 0x64, 0.5f);
    move();
    EXPECT_EQ(f32_at(act + 0x54), 10.0f);
    EXPECT_EQ(f32_at(act + 0x58), 24.0f);
    EXPECT_EQ(f32_at(act + 0x5C), 32.0f);
    EXPECT_TRUE(shifts.empty());
}

// Mode 0 adds the amplitude at sub +0x5C times the sine of the phase at actor +0x178. Mode 1 sums
// the sines of the phase times 1 to 4, each scaled by 0.25 and by the amplitude.
TEST_F(MoverMoveTest, BobOfModeZeroAndModeOne) {
    put_u8(sub + 0x41, 1);
    put_u16(sub + 0x1C, 1);
    put_f32(sub + 0x5C, 2.0f);
    put_f32(act + 0x178, 0.5f);
    put_u8(sub + 0x40, 0);
    move();
    EXPECT_EQ(f32_at(act + 0x58), 20.0f + std::sin(0.5f) * 2.0f);

    put_u8(sub + 0x40, 1);
    put_f64(0x800FC6B8, 0.25);
    put_f64(0x800FC6C0, 2.0);
    put_f64(0x800FC6C8, 3.0);
    put_f64(0x800FC6D0, 4.0);
    move();
    float y = 20.0f;
    for (const double k : {1.0, 2.0, 3.0, 4.0})
        y = static_cast<float>(y + 2.0 * (0.25 * std::sin(static_cast<float>(0.5 * k))));
    EXPECT_EQ(f32_at(act + 0x58), y);
}

// Mode 0 in state 1 sets the yaw to actor +0x9C plus sub +0x54 times the progress, 1 + 2 * 0.5 =
// 2. Mode 1 spins by 0.25 in state 3 unless actor flag 0x400 is set, and mode 2 spins in state 1
// even with that flag. The remaining cases leave the yaw at 0.5.
TEST_F(MoverMoveTest, TurnsOnlyOnTheLegs) {
    put_u8(sub + 0x41, 1);
    put_f32(act + 0x64, 0.5f);
    put_f32(act + 0x9C, 1.0f);
    put_f32(sub + 0x54, 2.0f);
    put_f64(0x800FC6D8, 0.125);
    struct Case {
        std::uint8_t mode, state;
        std::uint32_t actor_flags;
        float yaw;
    };
    const Case cases[] = {
        {0, 1, 0, 2.0f},       // halfway to the fixed offset
        {0, 0, 0, 0.5f},       // not in a leg
        {1, 3, 0, 0.75f},      // spin
        {1, 3, 0x400, 0.5f},   // spin held back
        {2, 1, 0x400, 0.75f},  // spin always
        {2, 2, 0, 0.5f},
    };
    for (const Case& c : cases) {
        put_u8(sub + 0x42, c.mode);
        put_u8(act + 0x34, c.state);
        put_u32(act + 0x3C, c.actor_flags);
        put_f32(obj + 0x6C, 0.5f);
        move();
        EXPECT_EQ(f32_at(obj + 0x6C), c.yaw) << int(c.mode) << " " << int(c.state);
    }
}

// The rotation is built from actor +0x174, then +0x170, then the yaw, and copied into the object's
// matrix at +0x74. The matrix is then scaled by +0x50 and translated by the position once that is
// bounded to 20000 (the fake pulls 30000 back to 7), and finally its y and z rows are swapped.
TEST_F(MoverPhaseTest, TransformBuildsTheMatrixFromTiltsYawScaleAndPosition) {
    std::vector<std::string> calls;
    auto record = [&](const char* name) {
        // Each record notes whether the first argument is the object's matrix, and the float
        // second argument.
        return [&calls, name](std::uint8_t*, MipsContext* c) {
            calls.push_back(std::string(name) + " " + std::to_string(vexo::arg_u32(c, 0) == obj + 0x74) + " " +
                            std::to_string(std::bit_cast<float>(vexo::arg_u32(c, 1))));
        };
    };
    fake(game::math_mtx_rot_z, record("rot_z"));
    fake(game::math_mtx_postrotate_x, record("rot_x"));
    fake(game::math_mtx_postrotate_y, record("rot_y"));
    fake(game::math_mtx_copy, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), obj + 0x74);
        calls.push_back("copy");
    });
    fake(game::math_mtx_scale_rows, record("scale"));
    fake(game::math_vec_op_a, [&](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), obj + 8);
        EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 1)), 20000.0f);
        vexo::store_f32(r, obj + 8, 7.0f);  // pulled back
        calls.push_back("bound");
    });
    fake(game::math_mtx_translate, record("translate"));
    fake(game::math_mtx_swap_rows_yz, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), obj + 0x74);
        calls.push_back("swap");
    });
    put_f32(act + 0x170, 0.25f);
    put_f32(act + 0x174, 0.5f);
    put_f32(obj + 0x6C, 0.75f);
    put_f32(obj + 0x50, 2.0f);
    put_f32(obj + 0x8, 30000.0f);
    call(game::actor_mover_transform, {obj, act});
    EXPECT_EQ(calls, (std::vector<std::string>{"rot_z 0 0.500000", "rot_x 0 0.250000", "rot_y 0 0.750000", "copy",
                                               "scale 1 2.000000", "bound", "translate 1 7.000000", "swap"}));
}

// Phase 0 gives 21110 in states 1 and 3 and 21100 in states 0 and 2. Phases 1 and 2 give 21140, 3
// gives 21120 and 4 gives 21130, while 5 and 0xFF fall back to 21100.
TEST_F(MoverPhaseTest, PhaseIdsByPhaseAndState) {
    struct Case {
        std::uint8_t phase, state;
        std::int32_t id;
    };
    const Case cases[] = {{0, 1, 21110}, {0, 3, 21110}, {0, 0, 21100}, {0, 2, 21100}, {1, 0, 21140},
                          {2, 3, 21140}, {3, 0, 21120}, {4, 0, 21130}, {5, 1, 21100}, {0xFF, 1, 21100}};
    for (const Case& c : cases) {
        put_u8(act + 0x37, c.phase);
        put_u8(act + 0x34, c.state);
        call(game::actor_mover_phase_id, {0, act});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.id) << int(c.phase) << " " << int(c.state);
    }
}

}  // namespace
}  // namespace behaviour_test
