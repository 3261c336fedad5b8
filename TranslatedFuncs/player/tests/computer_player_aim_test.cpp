// The computer player's aim: the elevation toward the target point, the arcing weapon's pitch on
// every second update, the ballistic pitch against the launch angle a projectile really needs,
// and the trajectory check over the arc's segments.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "../../routines/sweep_records.hpp"
#include "../../world/large_records.hpp"
#include "../computer_player_record.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_aim_test {
namespace {

namespace big = game::bigrec;
namespace objb = game::objb;

// Fixed guest addresses. The projectile keys and records live at fixed offsets inside block.
constexpr std::uint32_t player = 0x80500000;
constexpr std::uint32_t ai = 0x80560000;
constexpr std::uint32_t type_info = 0x80580000;
constexpr std::uint32_t block = 0x80600000;
constexpr std::uint32_t keys = block + 0x100;
constexpr std::uint32_t projectiles = block + 0x200;
constexpr std::uint32_t motion = 0x80610000;
constexpr std::uint32_t hit_record = 0x80590000;
constexpr std::uint32_t target_copy = 0x80620000;

// Keeps the upper 16 bits of the float's bit pattern. The record stores speeds as such halves, and
// 10.0f has zero low bits, so nothing is lost.
std::uint16_t high_half(float f) { return static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(f) >> 16); }

class ComputerPlayerAimTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(ai + objb::owner, player);
        // Wraps a host math function as a fake that reads its argument from f12 and returns the
        // result in f0.
        auto host = [](float (*f)(float)) {
            return [f](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, f(vexo::fpr_f32(c, 12))); };
        };
        fake(game::sqrtf, host([](float x) { return std::sqrt(x); }));
        fake(game::math_fsqrt_safe, host([](float x) { return x > 0.0f ? std::sqrt(x) : 0.0f; }));
        fake(game::math_facos, host([](float x) { return std::acos(x); }));
        fake(game::sinf, host([](float x) { return std::sin(x); }));
        fake(game::cosf, host([](float x) { return std::cos(x); }));
        // atan2 takes y from f12 and x from f14.
        fake(game::math_fatan2, [](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, std::atan2(vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14)));
        });
        // Only kind 7 has type info, and every other kind gets 0.
        fake(game::obj_type_info, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, vexo::arg_u32(c, 0) == 7 ? static_cast<std::int32_t>(type_info) : 0);
        });
        put_u16(type_info + 4, 12);  // kind 7's projectile key

        // The projectile block: keys 4, 12, 30; key 12's record (the second) has speed 10 and fall
        // 10, without spread.
        put_u32(0x8014FC9C, block);
        // Word 1 and word 2 after block+4 are the offsets of the key list and the projectile
        // records.
        put_u32(block + 4 + 4 * 1, 0x100);
        put_u32(block + 4 + 4 * 2, 0x200);
        // The key list holds a count of 3, then the keys from +8.
        put_u32(keys + 4, 3);
        put_u32(keys + 8, 4), put_u32(keys + 12, 12), put_u32(keys + 16, 30);
        // Records are 60 bytes apart from +8, so 8 + 60 selects the second record, which matches
        // key 12's position. Offset 0x30 inside it holds the motion pointer.
        put_u32(projectiles + 8 + 60 + 0x30, motion);
        put_u16(motion + 0, high_half(10.0f));
        put_u16(motion + 4, high_half(10.0f));
        put_f32(0x80124EC4, 1.0f);
        // Constants that make the pitch the low launch angle of a projectile under gravity.
        put_f32(0x800FCA78, 4.0f);
        put_f32(0x800FCA7C, -4.0f);
        put_f32(0x800FCA80, -1.0f);
        put_f32(0x800FCA84, 0.0f);
        put_f32(0x800FCA88, -7.0f);
        put_f32(0x800FCA98, 1.5f);
        put_f32(0x800FCAA8, 1.0f);
        put_f32(0x800FCAC4, 1.0f);
        put_f32(0x800FCAC0, 1.25f);  // straight up
        put_f32(0x800FCABC, -1.25f);
    }

    void place(float tx, float ty, float tz) {
        put_f32(ai + objb::target_point, tx);
        put_f32(ai + objb::target_point + 4, ty);
        put_f32(ai + objb::target_point + 8, tz);
    }

    // Copies the target point into a separate buffer first, so the call gets its own point each
    // time. The pitch comes back in f0.
    float pitch(std::int32_t kind, std::int32_t key) {
        put_f32(target_copy, f32_at(ai + objb::target_point));
        put_f32(target_copy + 4, f32_at(ai + objb::target_point + 4));
        put_f32(target_copy + 8, f32_at(ai + objb::target_point + 8));
        call(game::objb_aim_pitch, {ai, kind, key, player + big::pos, target_copy});
        return f0();
    }

    void update() {
        call(game::objb_aim_update, {ai});
        EXPECT_EQ(v0(), 1u);
    }
};

TEST_F(ComputerPlayerAimTest, ThePitchIsTheLowLaunchAngleThatReachesTheTarget) {
    place(3.0f, 0.0f, 4.0f);  // 5 away on level ground, speed 10, gravity 10
    const float s = 10.0f, g = 10.0f, h = 5.0f;
    // Worked: s^4 = 10000 and g^2 h^2 = 2500, so (100 - 86.60) / 50 = 0.268, and atan of that is
    // about 0.2618.
    const float expected = std::atan((s * s - std::sqrt(s * s * s * s - g * g * h * h)) / (g * h));
    EXPECT_NEAR(pitch(7, 12), expected, 1e-4f);
    EXPECT_FLOAT_EQ(f32_at(ai + objb::target_dist), 5.0f);

    // At h = 30, g^2 h^2 = 90000 exceeds s^4 = 10000. The root would be imaginary, so the pitch
    // falls back to 0.
    place(30.0f, 0.0f, 0.0f);  // out of reach: no root
    EXPECT_FLOAT_EQ(pitch(7, 12), 0.0f);
}

TEST_F(ComputerPlayerAimTest, AMissingKeyGivesNoPitchAndLeavesTheDistance) {
    place(3.0f, 0.0f, 4.0f);
    put_f32(ai + objb::target_dist, 77.0f);
    // Key 13 is not among 4, 12 and 30. The search gives up before target_dist is written.
    EXPECT_FLOAT_EQ(pitch(7, 13), 0.0f);
    EXPECT_FLOAT_EQ(f32_at(ai + objb::target_dist), 77.0f);
}

TEST_F(ComputerPlayerAimTest, AProjectileWithoutAMotionRecordGivesNoPitch) {
    place(3.0f, 0.0f, 4.0f);
    put_u32(projectiles + 8 + 60 + 0x30, 0);
    EXPECT_FLOAT_EQ(pitch(7, 12), 0.0f);
}

TEST_F(ComputerPlayerAimTest, AnArcingWeaponComputesItsPitchOnOneUpdateAndClearsItOnTheNext) {
    put_u32(player + big::cur_kind, 7);
    put_u32(ai + objb::aim_kind, 7);
    put_f32(ai + objb::aim_elev, 0.3f);
    place(3.0f, 0.0f, 4.0f);
    // Kind 7 has a projectile, so the first update computes the arc pitch and marks it fresh. It
    // also copies the pitch without touching the elevation of 0.3.
    update();
    const float arc = f32_at(ai + objb::aim_pitch);
    EXPECT_GT(arc, 0.2f);
    EXPECT_EQ(u32_at(ai + objb::aim_fresh), 1u);
    EXPECT_FLOAT_EQ(f32_at(ai + objb::aim_pitch_copy), arc);
    EXPECT_FLOAT_EQ(f32_at(ai + objb::aim_elev), 0.3f);
    EXPECT_EQ(u32_at(ai + objb::ballistic_busy), 0u);
    // The next update clears both the pitch and the fresh mark. The third update recomputes the
    // same value.
    update();
    EXPECT_FLOAT_EQ(f32_at(ai + objb::aim_pitch), 0.0f);
    EXPECT_EQ(u32_at(ai + objb::aim_fresh), 0u);
    update();
    EXPECT_FLOAT_EQ(f32_at(ai + objb::aim_pitch), arc);

    // A change of kind clears the mark, so the kind taken back computes at once.
    put_u32(player + big::cur_kind, 3);
    update();
    EXPECT_FLOAT_EQ(f32_at(ai + objb::aim_pitch), 0.0f);
    put_u32(player + big::cur_kind, 7);
    update();
    EXPECT_FLOAT_EQ(f32_at(ai + objb::aim_pitch), arc);
}

TEST_F(ComputerPlayerAimTest, TheElevationOfADirectWeapon) {
    put_f32(0x800FCAAC, 3.0f), put_f32(0x800FCAB0, 1.0f), put_f32(0x800FCAB4, 0.5f);
    put_f32(0x800FCAB8, 0.0f);
    struct Case {
        std::int32_t kind;
        float tx, ty;
        float elev;
    };
    const Case cases[] = {
        {19, 2.0f, 2.5f, std::atan2(2.0f, 2.0f)},  // kind 19 in the band drops by 0.5
        {19, 2.0f, 4.0f, std::atan2(4.0f, 2.0f)},  // above the band: unchanged
        {3, 2.0f, 4.0f, 0.0f},                     // other kinds aim level
        {3, 0.0f, 4.0f, 1.25f},                    // straight above
    };
    for (const Case& c : cases) {
        put_u32(player + big::cur_kind, static_cast<std::uint32_t>(c.kind));
        place(c.tx, c.ty, 0.0f);
        update();
        EXPECT_NEAR(f32_at(ai + objb::aim_elev), c.elev, 1e-6f) << c.kind << " " << c.tx << " " << c.ty;
        EXPECT_FLOAT_EQ(f32_at(ai + objb::aim_elev_copy), f32_at(ai + objb::aim_elev));
        EXPECT_FLOAT_EQ(f32_at(ai + objb::aim_pitch), 0.0f);
    }
}

class ComputerPlayerTrajectoryTest : public ComputerPlayerAimTest {
protected:
    void SetUp() override {
        ComputerPlayerAimTest::SetUp();
        // The sweep code reads its result record through this pointer, so hit_record is what the
        // fake fills.
        put_u32(game::sweep::result_pointer, hit_record);
        put_f32(0x800FCAC8, 1.0f);
        put_f32(0x800FCACC, 4.0f);
        put_f32(0x800FCAD0, 0.5f);
        place(8.0f, 0.0f, 0.0f);
        put_f32(ai + objb::target_dist, 8.0f);
        // Logs each segment's start x (argument 1) and its end x and y (stack 0 and 1). It also
        // checks the fixed stack argument 3. Every call from hit_from onward reports a hit of
        // hit_kind.
        fake(game::sweep_segment_once, [this](std::uint8_t* r, MipsContext* c) {
            segments.push_back({std::bit_cast<float>(vexo::arg_u32(c, 1)),
                                std::bit_cast<float>(vexo::stack_arg_u32(r, c, 0)),
                                std::bit_cast<float>(vexo::stack_arg_u32(r, c, 1))});
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 3), 0x80126E00u);
            const bool hit = segments.size() >= hit_from;
            put_u32(hit_record + game::sweep::result::last_kind, static_cast<std::uint32_t>(hit_kind));
            vexo::return_s32(c, hit ? 1 : 0);
        });
    }

    // Speed and fall travel as float bit patterns in integer argument slots.
    std::uint32_t blocked(float speed, float fall) {
        call(game::objb_trajectory_blocked,
             {ai, std::bit_cast<std::int32_t>(speed), std::bit_cast<std::int32_t>(fall)});
        return v0();
    }

    struct Segment {
        float from_x, to_x, to_y;
    };
    std::vector<Segment> segments;
    // By default every segment hits with kind 7.
    std::size_t hit_from = 1;
    std::int32_t hit_kind = 7;
};

TEST_F(ComputerPlayerTrajectoryTest, HitsOfKinds7And8OnEverySegmentLeaveTheArcOpen) {
    // u = 16 / 8 = 2; n = trunc(2 x 4) = 8 segments of dt = 0.25, and one more.
    for (const std::int32_t kind : {7, 8}) {
        hit_kind = kind;
        segments.clear();
        EXPECT_EQ(blocked(16.0f, -2.0f), 0u);
        // Nine calls show the ninth segment runs even though all earlier ones hit, so kinds 7 and
        // 8 never stop the walk.
        ASSERT_EQ(segments.size(), 9u);
        EXPECT_FLOAT_EQ(segments[0].to_x, 1.0f * 0.25f * 16.0f);  // V.x = (1 / 8) x 8 x 16
        EXPECT_FLOAT_EQ(segments[1].from_x, segments[0].to_x);
        // The drop over one step is 0.5 x dt^2 x fall = 0.5 x 0.0625 x -2, which is -0.0625.
        EXPECT_FLOAT_EQ(segments[0].to_y, 0.5f * 0.0625f * -2.0f);
    }
}

TEST_F(ComputerPlayerTrajectoryTest, AnyOtherHitBlocksTheShot) {
    hit_kind = 3;
    // The first two segments are clear and the third hits with kind 3. The walk stops there and
    // returns 1 after three sweeps.
    hit_from = 3;
    EXPECT_EQ(blocked(16.0f, -2.0f), 1u);
    EXPECT_EQ(segments.size(), 3u);
}

TEST_F(ComputerPlayerTrajectoryTest, NoDistanceOrNoSegmentsMeansOpen) {
    hit_kind = 3;
    // A distance of -0.0 counts as no distance, so no segment is swept.
    put_f32(ai + objb::target_dist, -0.0f);
    EXPECT_EQ(blocked(16.0f, -2.0f), 0u);
    put_f32(ai + objb::target_dist, 8.0f);
    // Speed 1 gives u = 1 / 8. Times 4 that is 0.5, which truncates to no segments, and the empty
    // log covers both calls.
    EXPECT_EQ(blocked(1.0f, -2.0f), 0u);  // u x 4 = 0.5 truncates to 0
    EXPECT_TRUE(segments.empty());
}

}  // namespace
}  // namespace computer_player_aim_test
