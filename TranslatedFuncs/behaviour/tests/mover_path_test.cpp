// The mover's path following: its start routine and the curve, arrival, stops, steering
// and progress of its step routine, and a path entry the level does not hold.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "mover_fixture.hpp"
#include "testkit/level_data.hpp"

namespace behaviour_test {
namespace {

// Tests for the mover's path start and path step routines, run on emulated memory with fakes for
// the scene-block lookups, the path cursor calls, sqrtf and the two steering helpers.
// MoverPathTest lays a path out as points point_size apart and writes the point count as a
// halfword at chunk + 2. Each test writes the progress at act + 0x17C and the speed at act +
// 0x194, calls path_step, and reads the position at act + 0x54 or the recorded aims and clamps.
// MoverLevelPathTest instead installs a level image and lets the game's own readers find the path,
// so an entry the level lacks can be tried.
struct PathPoint {
    float x, y, z;
};

// Fixed addresses for the path chunk, its points and the two cursor results. Every fake also
// checks its arguments, so a routine that asks for another entry or cursor fails the test.
class MoverPathTest : public MoverFixture {
protected:
    // Returned by the chunk fake; set_path writes the point count at its offset 2.
    static constexpr std::uint32_t chunk = 0x80360000;
    static constexpr std::uint32_t points = 0x80370000;
    // Stride between points; each point's x, y and z sit at offsets 0, 4 and 8.
    static constexpr std::uint32_t point_size = 0x40;
    static constexpr std::uint32_t target = 0x80380000;  // the point ahead, far away by default
    static constexpr std::uint32_t passed = 0x80380100;  // the point last passed

    void SetUp() override {
        MoverFixture::SetUp();
        // The coefficients of the uniform Catmull-Rom segment.
        put_f64(0x800FC6E0, -5.0);
        put_f64(0x800FC6E8, 4.0);
        put_f64(0x800FC6F0, 3.0);
        put_f64(0x800FC6F8, -3.0);
        put_f64(0x800FC700, 2.0);
        put_f64(0x800FC708, 0.5);
        put_f32(0x800FC710, 1.0f);
        put_f32(0x800FC714, 2.0f);
        put_f32(0x800FC748, 1.0f);
        // Path entry 3; both scene-block fakes expect this value as their argument 1.
        put_u8(act + 0x95, 3);
        // Hands back the chunk for entry 3, so the routine reads its count from chunk + 2.
        fake(game::scene_block80_entry_chunk0, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
            EXPECT_EQ(vexo::arg_u32(c, 1), 3u);
            vexo::return_s32(c, static_cast<std::int32_t>(chunk));
        });
        // Point i lives at points + point_size * i, matching the layout set_path writes.
        fake(game::scene_block80_entry_elem, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), 3u);
            vexo::return_s32(c, static_cast<std::int32_t>(points + point_size * vexo::arg_u32(c, 2)));
        });
        fake(game::world_ref_elem, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), act + 0x94);
            vexo::return_s32(c, static_cast<std::int32_t>(target));
        });
        fake(game::world_ref_prev_elem, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), act + 0x94);
            vexo::return_s32(c, static_cast<std::int32_t>(passed));
        });
        // Counts cursor advances; the arrival test reads this to see that a point was passed.
        fake(game::world_ref_advance, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), act + 0x94);
            ++advances;
        });
        // Takes its argument from float register 12 and returns in float register 0, as the MIPS
        // calling convention passes a single float.
        fake(game::sqrtf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sqrt(vexo::fpr_f32(c, 12))); });
        // Records the aimed point from arguments 1 to 3 as float bits and returns the angle 0.3.
        fake(game::obj_angle_to_point, [this](std::uint8_t*, MipsContext* c) {
            aimed.push_back({std::bit_cast<float>(vexo::arg_u32(c, 1)), std::bit_cast<float>(vexo::arg_u32(c, 2)),
                             std::bit_cast<float>(vexo::arg_u32(c, 3))});
            vexo::set_fpr_f32(c, 0, 0.3f);
        });
        // Records argument 3; the steering test sees 0.3 there, so it carries the angle returned
        // above.
        fake(game::obj_clamp_step, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 2)), 10.0f);
            clamped.push_back(std::bit_cast<float>(vexo::arg_u32(c, 3)));
        });
        // The point ahead sits at x 1000, so a mover at the fixture's position never arrives
        // unless a test moves the point.
        put_f32(target, 1000.0f);
        set_path({{0, 0, 0}});
    }

    // Writes the count truncated to 16 bits, then each point's coordinates; points past the new
    // count keep their old values but lie beyond the count.
    void set_path(const std::vector<PathPoint>& path) {
        put_u16(chunk + 2, static_cast<std::uint16_t>(path.size()));
        for (std::uint32_t i = 0; i < path.size(); ++i) {
            put_f32(points + point_size * i, path[i].x);
            put_f32(points + point_size * i + 4, path[i].y);
            put_f32(points + point_size * i + 8, path[i].z);
        }
    }
    // The computed position the step routine writes.
    PathPoint placed() const { return {f32_at(act + 0x54), f32_at(act + 0x58), f32_at(act + 0x5C)}; }
    void path_step() { call(game::actor_mover_path_step, {obj, act}); }

    int advances = 0;
    std::vector<PathPoint> aimed;
    std::vector<float> clamped;
};

// The uniform Catmull-Rom segment from b to c, in its polynomial form.
float catmull_rom(float a, float b, float c, float d, double u) {
    // Example: a = b = 0, c = d = 10 gives c0 0, c1 10, c2 30, c3 -20, and u 0.5 yields 0.5 * (0.5
    // * (10 + 0.5 * 20)) = 5, halfway from b to c.
    const double c0 = 2.0 * b, c1 = c - a, c2 = 2.0 * a - 5.0 * b + 4.0 * c - d, c3 = -a + 3.0 * b - 3.0 * c + d;
    return static_cast<float>(0.5 * (c0 + u * (c1 + u * (c2 + u * c3))));
}

// With one point all four segment points are the same, so c1, c2 and c3 are 0 and the curve is
// that point at any progress; speed 0 keeps progress where it is.
TEST_F(MoverPathTest, AOnePointPathHoldsTheMoverOnThePoint) {
    set_path({{5.0f, 6.0f, 7.0f}});
    for (const float progress : {0.0f, 0.3f, 0.9f}) {
        put_f32(act + 0x17C, progress);
        put_f32(act + 0x194, 0.0f);
        path_step();
        EXPECT_FLOAT_EQ(placed().x, 5.0f) << progress;
        EXPECT_FLOAT_EQ(placed().y, 6.0f);
        EXPECT_FLOAT_EQ(placed().z, 7.0f);
    }
}

// Progress splits into one segment per point, so with four points 0.125 is the middle of segment 0
// (u 0.5) and 0.625 * 4 = 2.5 the middle of segment 2, using points 1, 2, 3 and wrapping to 0.
TEST_F(MoverPathTest, TheCurvePassesThroughThePointsAndClosesThePath) {
    const std::vector<PathPoint> path{{0, 0, 0}, {10, 2, 0}, {10, 4, 10}, {0, 6, 10}};
    set_path(path);
    struct Case {
        float progress;
        int a, b, c, d;  // the four points of the segment
    };
    const Case cases[] = {
        {0.125f, 0, 0, 1, 2},  // the first segment leads with the first point itself
        {0.375f, 0, 1, 2, 3},
        {0.625f, 1, 2, 3, 0},
        {0.875f, 2, 3, 0, 1},  // the closing segment
    };
    for (const Case& c : cases) {
        put_f32(act + 0x17C, c.progress);
        put_f32(act + 0x194, 0.0f);
        path_step();
        const PathPoint& a = path[c.a];
        const PathPoint& b = path[c.b];
        const PathPoint& cc = path[c.c];
        const PathPoint& d = path[c.d];
        EXPECT_FLOAT_EQ(placed().x, catmull_rom(a.x, b.x, cc.x, d.x, 0.5)) << c.progress;
        EXPECT_FLOAT_EQ(placed().y, catmull_rom(a.y, b.y, cc.y, d.y, 0.5)) << c.progress;
        EXPECT_FLOAT_EQ(placed().z, catmull_rom(a.z, b.z, cc.z, d.z, 0.5)) << c.progress;
    }
    // 0.25 * 4 = 1 is the start of segment 1, and u 0 gives b, point 1 at (10, 2); speed is still
    // 0 from the loop.
    put_f32(act + 0x17C, 0.25f);
    path_step();
    EXPECT_FLOAT_EQ(placed().x, 10.0f) << "a segment starts on its point";
    EXPECT_FLOAT_EQ(placed().y, 2.0f);
}

// Records each point index asked for, so the test sees how many points the step reads.
TEST_F(MoverPathTest, APathReadsAtMost32Points) {
    std::vector<std::uint32_t> asked;
    fake(game::scene_block80_entry_elem, [&](std::uint8_t*, MipsContext* c) {
        asked.push_back(vexo::arg_u32(c, 2));
        vexo::return_s32(c, static_cast<std::int32_t>(points + point_size * vexo::arg_u32(c, 2)));
    });
    std::vector<PathPoint> path;
    for (int i = 0; i < 33; ++i) path.push_back({static_cast<float>(i), 0.0f, 0.0f});
    // With 32 points, progress 31.5 / 32 is the middle of segment 31, running from point 31 to
    // point 0 with 30 leading and 1 trailing.
    for (const std::size_t size : {std::size_t{32}, std::size_t{33}}) {
        asked.clear();
        set_path(std::vector<PathPoint>(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(size)));
        // The last segment of the path: from its last point back to its first.
        put_f32(act + 0x17C, (static_cast<float>(size) - 0.5f) / static_cast<float>(size));
        put_f32(act + 0x194, 0.0f);
        path_step();
        // Both sizes read exactly 32 points, the last being index 31, so a 33rd point is never
        // read.
        ASSERT_EQ(asked.size(), 32u) << size;
        EXPECT_EQ(asked.back(), 31u);
        // For 33 points the expected curve takes points 31, 0, 1 and 2, the points a 32-point
        // table yields past its last segment.
        const float a = path[size == 32 ? 30 : 31].x, b = path[31].x;
        // 32.5 / 33 is not exact in single precision: the segment parameter is near 0.5.
        EXPECT_NEAR(placed().x, size == 32 ? catmull_rom(a, b, 0.0f, 1.0f, 0.5) : catmull_rom(b, 0.0f, 1.0f, 2.0f, 0.5),
                    1e-4)
            << size;
    }
}

// Each case shows progress moving by half the speed, and any result at 1.0 or above, or below 0,
// becoming 0 rather than wrapping by subtraction.
TEST_F(MoverPathTest, ProgressAdvancesAndWrapsAtTheConstant) {
    struct Case {
        float progress, speed, after;
    };
    // For example 0.25 + 0.5 / 2 = 0.5 stays; 0.5 + 1.2 / 2 = 1.1 and 0.1 - 0.4 / 2 = -0.1 both
    // give 0.
    const Case cases[] = {{0.25f, 0.5f, 0.5f}, {0.75f, 0.5f, 0.0f}, {0.5f, 1.2f, 0.0f}, {0.1f, -0.4f, 0.0f}};
    for (const Case& c : cases) {
        put_f32(act + 0x17C, c.progress);
        put_f32(act + 0x194, c.speed);
        path_step();
        EXPECT_EQ(f32_at(act + 0x17C), c.after) << c.progress << " + " << c.speed;
        // With no stop flag on the passed point, the current speed at act + 0x19C ends equal to
        // the cruise speed.
        EXPECT_EQ(f32_at(act + 0x19C), c.speed);
    }
}

TEST_F(MoverPathTest, ArrivalPassesThePointAndKeepsItsAngles) {
    // The point ahead moves to x 1, so a mover at x 2.5 is 1.5 away, within the reach of 2.0.
    put_f32(target, 1.0f);
    put_f32(target + 0x1C, 0.25f);  // below the least radius 1.0: reach 2.0
    put_f32(obj + 8, 2.5f);
    // The high bit 0x8000 is set on the passed point so the test can see arrival clear it.
    put_u16(passed + 0x14, 0x8013);
    put_f32(act + 0x18C, 0.7f);
    put_f32(act + 0x170, 0.1f);
    put_f32(act + 0x174, 0.2f);
    put_f32(obj + 0x6C, 0.3f);
    // Arrival advances the cursor once, clears 0x8000 on the passed point, resets the blend at act
    // + 0x18C, and copies act + 0x170, act + 0x174 and obj + 0x6C into act + 0x180, act + 0x188
    // and act + 0x184.
    path_step();
    EXPECT_EQ(advances, 1);
    EXPECT_EQ(u16_at(passed + 0x14), 0x0013u);
    EXPECT_EQ(f32_at(act + 0x18C), 0.0f);
    EXPECT_EQ(f32_at(act + 0x180), 0.1f);
    EXPECT_EQ(f32_at(act + 0x188), 0.2f);
    EXPECT_EQ(f32_at(act + 0x184), 0.3f);
    EXPECT_TRUE(clamped.empty()) << "no steering on the step of arrival";

    // At x 3.5 the mover is 2.5 from the point, so no second advance happens.
    put_f32(obj + 8, 3.5f);
    path_step();
    EXPECT_EQ(advances, 1) << "2.5 away is beyond the reach of 2.0";
}

// The passed point carries stop flag 0x1 with its wait of 1.0 at offset 0x30; the current speed
// 1.0 falls by half per step.
TEST_F(MoverPathTest, AStopPointSlowsStandsAndSpeedsUpAgain) {
    put_f32(0x800FC718, 0.6f);
    put_f32(0x800FC71C, 0.5f);
    put_u16(passed + 0x14, 0x1);
    put_f32(passed + 0x30, 1.0f);
    put_f32(passed + 0x34, 2.0f);
    put_f32(act + 0x194, 2.0f);
    put_f32(act + 0x19C, 1.0f);
    path_step();  // 1.0 - 1.0 * 0.5 = 0.5 falls below the stop speed
    EXPECT_EQ(f32_at(act + 0x19C), 0.0f);
    // The wait is loaded into the timer at act + 0x190 and 0x8000 is set on the flags, the bit
    // that arrival clears, so the stop acts once per passed point.
    EXPECT_EQ(f32_at(act + 0x190), 1.0f);
    EXPECT_EQ(u16_at(passed + 0x14), 0x8001u);
    path_step();
    // The timer drops by 0.5 per step, 1.0 to 0.5 to 0.0, while the speed stays 0.
    EXPECT_EQ(f32_at(act + 0x190), 0.5f);
    EXPECT_EQ(f32_at(act + 0x19C), 0.0f);
    path_step();
    EXPECT_EQ(f32_at(act + 0x190), 0.0f);
    EXPECT_EQ(f32_at(act + 0x19C), 0.0f) << "the step on which the timer runs out stays at 0";
    path_step();
    // Speeding up moves half the gap each step: 0 to 1.0, then 1.0 to 1.5.
    EXPECT_EQ(f32_at(act + 0x19C), 1.0f) << "then from 0 toward the cruise speed 2.0 by half";
    path_step();
    EXPECT_EQ(f32_at(act + 0x19C), 1.5f);

    put_f32(act + 0x190, -1.0f);
    path_step();
    EXPECT_EQ(f32_at(act + 0x19C), 0.0f) << "a negative timer stands still";
}

// The first step aims at the curve point itself, here the one point (4, 5, 6), and passes the
// returned angle 0.3 to the clamp.
TEST_F(MoverPathTest, SteersTowardTheCurveOrByThePointsValues) {
    put_f32(act + 0x17C, 0.0f);
    put_f32(act + 0x194, 0.0f);
    set_path({{4.0f, 5.0f, 6.0f}});
    path_step();
    ASSERT_EQ(aimed.size(), 1u);
    EXPECT_FLOAT_EQ(aimed[0].x, 4.0f);
    EXPECT_FLOAT_EQ(aimed[0].z, 6.0f);
    EXPECT_EQ(clamped, (std::vector<float>{0.3f}));

    // Own yaw, blended, and both tilts: blended first, fixed-rate second.
    put_u16(passed + 0x14, 0x8 | 0x40 | 0x2 | 0x4 | 0x20 | 0x10);
    // The point's blend step is 0.25 at offset 0x20, and its tilt targets 2.0 and 3.0 sit at
    // offsets 0x28 and 0x2C.
    put_f32(passed + 0x10, 1.0f);
    put_f32(passed + 0x20, 0.25f);
    put_f32(passed + 0x28, 2.0f);
    put_f32(passed + 0x2C, 3.0f);
    put_f32(0x800FC720, 0.6f);
    put_f32(0x800FC724, 2.0f);
    put_f32(0x800FC730, 1.0f);
    put_f32(0x800FC740, 1.0f);
    put_f32(0x800FC744, 0.5f);
    put_f32(act + 0x184, 0.5f);
    put_f32(act + 0x180, 1.0f);
    put_f32(act + 0x174, 1.0f);
    put_f32(act + 0x18C, 0.0f);
    // Expected: yaw obj + 0x6C goes a quarter of the way from 0.5 to 2.0, act + 0x170 a quarter
    // from 1.0 to 2.0, and act + 0x174 half the way from 1.0 to 3.0, a fixed rate of 0.5.
    path_step();
    EXPECT_EQ(f32_at(act + 0x18C), 0.25f) << "a blend at 0 starts at the point's step";
    EXPECT_EQ(f32_at(obj + 0x6C), 0.5f + (2.0f - 0.5f) * 0.25f);
    EXPECT_EQ(f32_at(act + 0x170), 1.0f + (2.0f - 1.0f) * 0.25f);
    EXPECT_EQ(f32_at(act + 0x174), 1.0f + (3.0f - 1.0f) * 0.5f);
    // The own-yaw flag skips the clamp on this step, so the count stays at 1 from the first step.
    EXPECT_EQ(clamped.size(), 1u);
    // The blend grows by 0.25 per step, 0.5 then 0.75, which is capped at the limit 0.6.
    path_step();
    path_step();
    EXPECT_EQ(f32_at(act + 0x18C), 0.6f) << "held at the limit";
}

// With the byte at act + 0x94 still 0, the start only enters state 0, clears act + 0x37 and keeps
// the flags word.
TEST_F(MoverPathTest, PathStartEntersStateFourOnlyForAPathMover) {
    put_f32(0x800FC76C, 8.0f);
    put_f32(points + 0x24, 4.0f);
    put_u8(act + 0x37, 3);
    put_u32(obj + 0x114, 0x101);
    call(game::actor_mover_path_start, {obj, act});
    EXPECT_EQ(started, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(u8_at(act + 0x37), 0u);
    EXPECT_EQ(u32_at(obj + 0x114), 0x101u);

    started.clear();
    switched_on = false;
    // A nonzero byte at act + 0x94 makes this a path mover, and act + 0x96 holds a value that must
    // reach act + 0x98.
    put_u8(act + 0x94, 1);
    put_u16(act + 0x96, 5);
    call(game::actor_mover_path_start, {obj, act});
    // A path mover enters state 0 and then 4, sets cruise and current speed to 2.0 from the 8.0
    // and first leg 4.0 written above, and clears 0x100 in the flags word.
    EXPECT_EQ(started, (std::vector<std::uint32_t>{0, 4}));
    EXPECT_EQ(u16_at(act + 0x98), 5u);
    EXPECT_EQ(f32_at(act + 0x194), 2.0f);
    EXPECT_EQ(f32_at(act + 0x19C), 2.0f);
    EXPECT_EQ(u32_at(obj + 0x114), 0x1u);
}

// A level holding one path of two points, read through the game's own path readers: entry 0
// is the last the path block holds, entry 1 lies just past it.
class MoverLevelPathTest : public MoverFixture {
protected:
    void SetUp() override {
        MoverFixture::SetUp();
        testkit::LevelData data;
        data.levels.resize(1);
        testkit::LevelPath path;
        // One path word holding 2, the count of steps, with end mode 0.
        path.steps = testkit::LevelBytes::words({2});  // end mode 0, two steps
        path.nodes = {{0.0f, 0.0f, 0.0f}, {40.0f, 0.0f, 0.0f}};
        data.levels[0].paths.push_back(path);
        const testkit::InstalledLevel level = testkit::install_level_data(rdram, data);
        put_f32(level.path_node(0, 0) + 0x24, 4.0f);  // the first leg
        // The second point's radius; the mover at x 20 is far from that point at x 40, so the step
        // never arrives.
        put_f32(level.path_node(0, 1) + 0x1C, 1.0f);
        const double weights[] = {-5.0, 4.0, 3.0, -3.0, 2.0, 0.5};  // the uniform Catmull-Rom segment
        for (std::uint32_t i = 0; i < 6; ++i) put_f64(0x800FC6E0 + 8 * i, weights[i]);
        put_f32(0x800FC76C, 8.0f);
        put_f32(0x800FC748, 1.0f);
        put_f32(0x800FC710, 1.0f);
        put_f32(0x800FC714, 1.0f);
        fake(game::sqrtf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sqrt(vexo::fpr_f32(c, 12))); });
        fake(game::obj_angle_to_point, [this](std::uint8_t*, MipsContext* c) {
            ++steered;
            vexo::set_fpr_f32(c, 0, 0.0f);
        });
        fake(game::obj_clamp_step, [](std::uint8_t*, MipsContext*) {});
        put_u8(act + 0x94, 1);
        put_u16(act + 0x96, 1);
        // The mover's x, half way between the two points.
        put_f32(obj + 8, 20.0f);
    }
    int steered = 0;
};

TEST_F(MoverLevelPathTest, AnEntryPastThePathBlockLeavesTheMoverHomeAndStill) {
    struct Case {
        std::uint8_t entry;
        std::vector<std::uint32_t> started;
        float cruise;
        float placed_x;  // the computed position after one step from progress 0.25
        int steered;
    };
    const Case cases[] = {
        {0, {0, 4}, 2.0f, 22.5f, 1},  // halfway from the first point to the second
        {1, {0}, 7.0f, -1.0f, 0},  // no points: no cruise, no curve, nothing to steer toward
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.entry));
        started.clear();
        steered = 0;
        put_u8(act + 0x95, k.entry);
        // A cruise of 7.0 written first shows whether the start replaces it.
        put_f32(act + 0x194, 7.0f);
        call(game::actor_mover_path_start, {obj, act});
        EXPECT_EQ(started, k.started);
        EXPECT_EQ(f32_at(act + 0x194), k.cruise);

        // The marker -1 stays in place if the step writes no position.
        put_f32(act + 0x54, -1.0f);
        put_f32(act + 0x17C, 0.25f);
        put_f32(act + 0x194, 0.5f);
        call(game::actor_mover_path_step, {obj, act});
        EXPECT_FLOAT_EQ(f32_at(act + 0x54), k.placed_x);
        EXPECT_EQ(steered, k.steered);
        // Half the speed 0.5 moves progress from 0.25 to 0.5; the position above was computed from
        // 0.25, before this advance.
        EXPECT_EQ(f32_at(act + 0x17C), 0.5f) << "progress runs on either way";
    }
}

}  // namespace
}  // namespace behaviour_test
