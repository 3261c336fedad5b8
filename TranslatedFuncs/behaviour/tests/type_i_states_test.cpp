// Type I's state routines: the second phase and meter, the pushing hit, the height changes,
// the destination spots, the walk with recovery, arrival and attacks, the target choice and
// the way home.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Runs Type I's state routines against a GameTest memory image, calling each with (object, actor)
// and checking memory and recorded calls. Several routines share globals such as the phase,
// recovering and upper-height flags, the collected spots and the destination, so tests reset them
// where cases must not leak into each other. points() lays a waypoint list into the table the
// routines read. Replacements for sensing, turning, state starts, routing, decisions, alerts,
// scripts and random draws answer from fixture fields and record their arguments. run clears only
// started, so the other records build up across the runs of one test.
constexpr std::uint32_t ti_object = 0x80300000;
constexpr std::uint32_t ti_actor = ti_object + 0x180;
constexpr std::uint32_t ti_sub = 0x80310000;
constexpr std::uint32_t ti_victim = 0x80320000;
constexpr std::uint32_t ti_large = 0x80340000;
constexpr std::uint32_t ti_points = 0x80350000;

constexpr std::uint32_t ti_phase = 0x8016A740, ti_recovering = 0x8016A640, ti_upper = 0x8016A700;
constexpr std::uint32_t ti_spot_count = 0x8016A710, ti_destination = 0x8016A6F0, ti_dest_index = 0x8016A730;
constexpr std::uint32_t ti_lower_height = 0x8016A720, ti_upper_height = 0x8016A5D0;
constexpr std::uint32_t ti_wait = 0x8016A5B0;

// One waypoint as points() writes it: position at +0, +4 and +8 and flags at +0xC of each
// 0x10-byte element.
struct TiPoint {
    float x, y, z;
    std::uint16_t flags;
};

class TypeIStatesTest : public testkit::GameTest {
protected:
    // 0x8015ABD0 points at the waypoint table, whose first word holds the element size 0x10 and
    // whose elements start 8 bytes in.
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(ti_object + 0x18, ti_sub);
        put_u32(ti_actor + 0x04, 1000);
        put_u32(ti_actor + 0x08, 1000);
        put_u8(ti_actor + 0x34, 4);
        put_f32(0x80104E78, 1.0f);
        put_u32(0x8015ABD0, ti_points);
        put_u32(ti_points, 0x10);  // element size

        // The sensing replacement writes the target at +0x04, the angle at +0x08 and the distance
        // at +0x24 of the block in its third argument.
        fake(game::obj_float_step, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t block = vexo::arg_u32(c, 2);
            vexo::store_u32(r, block + 0x04, target);
            vexo::store_f32(r, block + 0x08, angle);
            vexo::store_f32(r, block + 0x24, distance);
        });
        fake(game::obj_start_entry_by_id, [this](std::uint8_t* r, MipsContext* c) {
            started.push_back(vexo::arg_u32(c, 2));
            vexo::store_u8(r, ti_actor + 0x34, static_cast<std::uint8_t>(vexo::arg_u32(c, 2)));
        });
        // Turn limits are kept as raw bit patterns, so the walk test compares them exactly.
        fake(game::obj_clamp_step, [this](std::uint8_t*, MipsContext* c) { turn_limits.push_back(vexo::arg_u32(c, 2)); });
        // One routing replacement answers waypoint_ok and the other returns 0.5 as a float.
        fake_at(0x002C2F0C, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, waypoint_ok); });
        fake_at(0x002C2A00, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.5f); });
        fake(game::actor_helper_b, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, action); });
        fake(game::actor_alert_update, [this](std::uint8_t*, MipsContext*) { ++alert_updates; });
        fake_at(0x002091FC, [this](std::uint8_t*, MipsContext* c) { scripts.push_back(vexo::arg_u32(c, 1)); });
        fake_at(0x00207B88, [](std::uint8_t*, MipsContext*) {});
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) {
            ++draws;
            vexo::return_s32(c, random);
        });
    }

    // The count goes to 0x8015ABD4; each element sits at ti_points + 8 + 0x10 * i.
    void points(const std::vector<TiPoint>& list) {
        put_u32(0x8015ABD4, static_cast<std::uint32_t>(list.size()));
        for (std::uint32_t i = 0; i < list.size(); ++i) {
            const std::uint32_t at = ti_points + 8 + 0x10 * i;
            put_f32(at, list[i].x);
            put_f32(at + 4, list[i].y);
            put_f32(at + 8, list[i].z);
            put_u16(at + 0xC, list[i].flags);
        }
    }
    void run(MipsFunction f) {
        started.clear();
        call(f, {ti_object, ti_actor});
    }

    std::uint32_t target = 0;
    float angle = 0.0f, distance = 10.0f;
    std::int32_t waypoint_ok = 1, action = 0, random = 0;
    int alert_updates = 0, draws = 0;
    std::vector<std::uint32_t> started, turn_limits, scripts;
};

// Every element except 1 carries flag 0x100, so the first seven flagged are elements 0 and 2..7.
TEST_F(TypeIStatesTest, SpotsAreCollectedOnceAndAtMostSeven) {
    std::vector<TiPoint> list;
    for (int i = 0; i < 10; ++i)
        list.push_back({static_cast<float>(i), 1.0f, 2.0f, static_cast<std::uint16_t>(i == 1 ? 0x10 : 0x100)});
    points(list);
    put_u32(ti_upper, 1);
    // The draw is reduced modulo the seven spots: 41 leaves 6, the seventh spot, which is element
    // 7 at x 7.
    random = 6 + 7 * 5;  // the seventh spot of the first seven flagged ones
    run(game::actor_i_pick_spot);
    EXPECT_EQ(u8_at(ti_spot_count), 7);
    EXPECT_EQ(u32_at(ti_dest_index), 7u);  // elements 0, 2..7 are the seven spots
    EXPECT_EQ(f32_at(ti_destination), 7.0f);
    EXPECT_EQ(f32_at(ti_destination + 8), 2.0f);

    // Later calls draw among the same spots, even when the graph changed.
    points({{50.0f, 0.0f, 0.0f, 0x100}});
    random = 0;
    run(game::actor_i_pick_spot);
    EXPECT_EQ(u8_at(ti_spot_count), 7);
    EXPECT_EQ(u32_at(ti_dest_index), 0u);
    EXPECT_EQ(f32_at(ti_destination), 0.0f);
}

TEST_F(TypeIStatesTest, SpotsArePickedOnlyAtTheUpperHeightAndNeverFromAnEmptyList) {
    points({{1.0f, 2.0f, 3.0f, 0x100}});
    put_f32(ti_destination, 9.0f);
    // Without the upper-height flag nothing is collected and nothing is drawn.
    run(game::actor_i_pick_spot);
    EXPECT_EQ(u8_at(ti_spot_count), 0);
    EXPECT_EQ(draws, 0);

    // At the upper height, but with no element flagged 0x100 the list is empty: no draw, and the
    // destination keeps 9.
    points({{1.0f, 2.0f, 3.0f, 0x10}});
    put_u32(ti_upper, 1);
    run(game::actor_i_pick_spot);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(f32_at(ti_destination), 9.0f);
}

TEST_F(TypeIStatesTest, MeterEntersTheSecondPhaseByVariant) {
    // 0.5 is the health fraction; with health 1000 at +0x08, 500 is the threshold and 501 stays
    // above it.
    put_f32(0x800FC28C, 0.5f);
    put_f32(0x800FC298, 100.0f);
    put_f32(0x800FC294, 1.5f);
    put_u32(0x801647A4, ti_large);
    struct Case {
        const char* what;
        std::int8_t variant;
        std::uint32_t upper;
        std::int32_t health;
        std::vector<std::uint32_t> started;
        std::uint32_t phase, recovering;
    };
    // Variant 0 at the fraction starts 6 and enters phase 1; variant 2 starts 64 unless already at
    // the upper height, in which case it only sets the recovering flag.
    const Case cases[] = {
        {"above the fraction", 0, 0, 501, {}, 0, 0},
        {"variant 0 at the fraction", 0, 0, 500, {6}, 1, 0},
        {"variant 2 low rises", 2, 0, 400, {64}, 1, 0},
        {"variant 2 already up recovers", 2, 1, 400, {}, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put_u32(ti_phase, 0);
        put_u32(ti_recovering, 0);
        put_u32(ti_upper, k.upper);
        put_u8(ti_actor + 0x187, static_cast<std::uint8_t>(k.variant));
        put_u8(ti_actor + 0x34, 3);
        put_u32(ti_actor + 0x04, static_cast<std::uint32_t>(k.health));
        run(game::actor_i_meter);
        EXPECT_EQ(started, k.started);
        EXPECT_EQ(u32_at(ti_phase), k.phase);
        EXPECT_EQ(u32_at(ti_recovering), k.recovering);
        // The meter shows health / 10 and saves health at 0x8016A750 in every case.
        EXPECT_EQ(u32_at(0x8015B0A0 + 0x44), static_cast<std::uint32_t>(k.health / 10));
        EXPECT_EQ(u32_at(0x8016A750), static_cast<std::uint32_t>(k.health));
    }
    EXPECT_EQ(u32_at(ti_actor + 0x88), ti_large);
}

TEST_F(TypeIStatesTest, MeterTracksAUsableLargeRecordAndPlaysTheHurtScriptOnALoss) {
    put_f32(0x800FC28C, 0.1f);
    put_f32(0x800FC298, 100.0f);
    put_u32(0x801647A4, ti_large);
    put_u32(0x8016A750, 1000);
    put_u32(ti_actor + 0x04, 900);
    run(game::actor_i_meter);
    EXPECT_EQ(u32_at(ti_actor + 0x88), ti_large);
    EXPECT_EQ(u32_at(ti_actor) & 0x40000u, 0x40000u);
    EXPECT_EQ(scripts, std::vector<std::uint32_t>{0x0044C4B0});
    EXPECT_EQ(alert_updates, 1);

    // A nonzero word at +0xCD0 of the large record makes it unusable: the tracked pointer at +0x88
    // and actor flag 0x40000 are cleared and no script plays.
    put_u32(ti_large + 0xCD0, 1);
    run(game::actor_i_meter);
    EXPECT_EQ(u32_at(ti_actor + 0x88), 0u);
    EXPECT_EQ(u32_at(ti_actor) & 0x40000u, 0u);
    EXPECT_EQ(scripts.size(), 1u);

    // At health 0 the meter clears 0x8015B0A0 + 0x40, which pointed at this object, and the saved
    // health stays 900.
    put_u32(0x8015B0A0 + 0x40, ti_object);
    put_u32(ti_actor + 0x04, 0);
    run(game::actor_i_meter);
    EXPECT_EQ(u32_at(0x8015B0A0 + 0x40), 0u);
    EXPECT_EQ(u32_at(0x8016A750), 900u);

    // Negative health shows as 0, not as a wrapped value.
    put_u32(ti_actor + 0x04, static_cast<std::uint32_t>(-5));
    run(game::actor_i_meter);
    EXPECT_EQ(u32_at(0x8015B0A0 + 0x44), 0u);
}

// The window runs from frame 10 to 20, the angle must stay inside 0.3 on the left and 0.2 on the
// right, and the reach is 50 from sub +0x54.
TEST_F(TypeIStatesTest, PushHitNeedsTheFrameWindowTheAngleAndTheReach) {
    put_f32(0x800FC29C, 10.0f);
    put_f32(0x800FC2A0, 20.0f);
    put_f32(0x800FC2A4, 0.3f);  // left
    put_f32(0x800FC2A8, 0.2f);  // right
    put_f32(0x800FC2AC, 0.0f);
    put_f32(0x800FC2B0, 4.0f);
    put_f32(0x800FC2B4, 2.0f);
    put_f32(0x800FC2B8, 3.0f);
    put_f32(ti_sub + 0x54, 50.0f);
    put_f32(ti_victim + 0x08, 3.0f);
    put_f32(ti_victim + 0x10, 4.0f);
    target = ti_victim;
    std::vector<std::uint32_t> hooked;
    // The hook receives the victim's actor record and a record holding this object, 2560, a float
    // bit pattern and 0x100.
    fake(game::obj_call_hook_148, [&](std::uint8_t* r, MipsContext* c) {
        const std::uint32_t record = vexo::arg_u32(c, 2);
        EXPECT_EQ(vexo::arg_u32(c, 1), ti_victim + 0x180);
        EXPECT_EQ(vexo::load_u32(r, record), ti_object);
        EXPECT_EQ(vexo::load_u32(r, record + 4), 2560u);
        EXPECT_EQ(vexo::load_u32(r, record + 8), 0x433851EBu);
        EXPECT_EQ(vexo::load_u32(r, record + 12), 0x100u);
        hooked.push_back(vexo::arg_u32(c, 0));
    });
    struct Case {
        const char* what;
        float frame, angle, reach;
        bool hits;
    };
    // Both limits exclude their edge: -0.3 and 0.2 fail while -0.29 passes, distance 50 fails, and
    // frame 10 passes while 9.9 fails.
    const Case cases[] = {
        {"inside", 15.0f, 0.1f, 10.0f, true},
        {"first frame", 10.0f, -0.29f, 10.0f, true},
        {"before the window", 9.9f, 0.0f, 10.0f, false},
        {"right angle reached", 15.0f, 0.2f, 10.0f, false},
        {"left angle reached", 15.0f, -0.3f, 10.0f, false},
        {"out of reach", 15.0f, 0.0f, 50.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        hooked.clear();
        put_f32(ti_victim + 0x1C, 0.0f);
        put_f32(ti_victim + 0x20, 0.0f);
        put_f32(ti_object + 0x118, k.frame);
        angle = k.angle;
        distance = k.reach;
        run(game::actor_i_push_hit);
        EXPECT_EQ(hooked.size(), k.hits ? 1u : 0u);
        // The push: (3, 4, 4) scaled to 2/5 of itself, times 3.
        EXPECT_FLOAT_EQ(f32_at(ti_victim + 0x1C), k.hits ? 3.0f * 0.4f * 3.0f : 0.0f);
        EXPECT_FLOAT_EQ(f32_at(ti_victim + 0x20), k.hits ? 4.0f * 0.4f * 3.0f : 0.0f);
    }
    // The cycle check runs whether or not the hit did.
    put_u8(ti_actor + 0xCB, 1);
    put_u32(ti_phase, 1);
    run(game::actor_i_push_hit);
    EXPECT_EQ(started, std::vector<std::uint32_t>{6});
}

TEST_F(TypeIStatesTest, LevelMovesEndInTheStateOfTheirTable) {
    put_f32(ti_lower_height, 10.0f);
    put_f32(ti_upper_height, 100.0f);
    // Frame 5 is the threshold for state 64; 0x8015B088 holds 1.
    put_f32(0x800FC2C8, 5.0f);
    put_f32(0x8015B088, 1.0f);
    struct Case {
        const char* what;
        std::uint8_t state;
        std::uint32_t phase;
        float frame;
        std::vector<std::uint32_t> started;
        std::uint32_t upper, recovering;
        float y;
    };
    // 43 in phase 1 starts 6; 63, and 64 before frame 5, set the height to the lower level 10 and
    // start 43; 64 at frame 5 in phase 1 rises to 100, sets upper and recovering and starts 4; 40
    // in phase 1 starts 64. Any other state leaves the height at 50.
    const Case cases[] = {
        {"43 in the second phase", 43, 1, 0.0f, {6}, 0, 0, 10.0f},
        {"63 lands low", 63, 0, 0.0f, {43}, 0, 0, 10.0f},
        {"64 early falls like 63", 64, 0, 4.0f, {43}, 0, 0, 10.0f},
        {"64 rises and recovers", 64, 1, 5.0f, {4}, 1, 1, 100.0f},
        {"40 in the second phase rises", 40, 1, 0.0f, {64}, 0, 0, 10.0f},
        {"other states do nothing", 5, 1, 0.0f, {}, 0, 0, 50.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put_u8(ti_actor + 0x34, k.state);
        put_u8(ti_actor + 0xCB, 1);
        put_u32(ti_phase, k.phase);
        put_u32(ti_upper, 0);
        put_u32(ti_recovering, 0);
        put_f32(ti_object + 0x118, k.frame);
        put_f32(ti_object + 0x0C, 50.0f);
        run(game::actor_i_level_move);
        EXPECT_EQ(started, k.started);
        EXPECT_EQ(u32_at(ti_upper), k.upper);
        EXPECT_EQ(u32_at(ti_recovering), k.recovering);
        EXPECT_EQ(f32_at(ti_object + 0x0C), k.y);
    }
}

// Variant 2, recovering and at the upper height: the 0.25 gain takes 750 to exactly the 1000
// maximum, so recovery ends and 4 starts in the same call.
TEST_F(TypeIStatesTest, RecoveryLandingOnTheMaximumEndsInTheSameStep) {
    put_u8(ti_actor + 0x187, 2);
    put_u32(ti_recovering, 1);
    put_u32(ti_upper, 1);
    put_f32(0x800FC2D8, 0.25f);
    put_u32(ti_actor + 0x04, 750);
    put_u32(0x8013EBC8, 9);  // another time slot: no route step
    put_u8(ti_actor + 0xCE, 1);
    run(game::actor_i_walk);
    EXPECT_EQ(u32_at(ti_actor + 0x04), 1000u);
    EXPECT_EQ(u32_at(ti_recovering), 0u);
    EXPECT_EQ(started, std::vector<std::uint32_t>{4});
    EXPECT_TRUE(turn_limits.empty());
}

// The tracked large record stands at x 100; element 2 at (90, 7, 0) is nearest among the 0x10
// points (element 1 carries 0x20), so it becomes the destination and the route gets x 90 and z 0.
TEST_F(TypeIStatesTest, WalkRoutesAtTheLowerHeightTowardThePointNearestTheTracked) {
    points({{0.0f, 0.0f, 0.0f, 0x10}, {100.0f, 0.0f, 0.0f, 0x20}, {90.0f, 7.0f, 0.0f, 0x10}});
    put_f32(ti_lower_height, 10.0f);
    put_u8(ti_actor + 0x187, 2);
    put_u32(ti_actor + 0x88, ti_large);
    put_f32(ti_large + 0x08, 100.0f);
    put_f32(ti_object + 0x08, 1.0f);
    put_f32(ti_wait, 5.0f);
    std::vector<float> route;
    fake_at(0x002C2F0C, [&](std::uint8_t* r, MipsContext* c) {
        route.push_back(std::bit_cast<float>(vexo::arg_u32(c, 2)));
        route.push_back(vexo::load_f32(r, vexo::stack_arg_u32(r, c, 1)));
        vexo::return_s32(c, 1);
    });
    // The walk sets the height to the lower level 10, counts the wait from 5 down to 4 and starts
    // nothing.
    run(game::actor_i_walk);
    EXPECT_EQ(f32_at(ti_object + 0x0C), 10.0f);
    EXPECT_EQ(u16_at(ti_actor + 0x110), 0);
    EXPECT_EQ(u32_at(ti_dest_index), 2u);
    EXPECT_EQ(u16_at(ti_actor + 0x114), 2);
    EXPECT_EQ(route, (std::vector<float>{90.0f, 0.0f}));
    EXPECT_EQ(turn_limits, std::vector<std::uint32_t>{0x3E860A93});
    EXPECT_EQ(f32_at(ti_wait), 4.0f);
    EXPECT_TRUE(started.empty());
}

TEST_F(TypeIStatesTest, WalkAttacksOnlyAtTheLowerHeightWithinTheTurnLimit) {
    // The attack limit is 0.5: -0.6 lies outside it, while -0.5 counts as inside.
    put_f32(0x800FBCD0, 0.5f);
    put_u32(0x8013EBC8, 9);
    target = ti_victim;
    action = 15;
    angle = -0.6f;
    run(game::actor_i_walk);
    EXPECT_TRUE(started.empty());
    angle = -0.5f;
    // Starting the attack clears object flag 0x08000000 and sets actor +0x37 to 1.
    put_u32(ti_object + 0x114, 0x08000000);
    run(game::actor_i_walk);
    EXPECT_EQ(started, std::vector<std::uint32_t>{15});
    EXPECT_EQ(u32_at(ti_object + 0x114) & 0x08000000u, 0u);
    EXPECT_EQ(u8_at(ti_actor + 0x37), 1);
    // At the upper height the walk never attacks.
    put_u32(ti_upper, 1);
    run(game::actor_i_walk);
    EXPECT_TRUE(started.empty());
}

TEST_F(TypeIStatesTest, TargetSelectTakesTheLastHelperOfTheFrameList) {
    put_f32(0x8015B088, 1.0f);
    put_f32(0x800FC2E8, 30.0f);
    // The frame list starts at 0x8013DC70 + 0x10A8 with its count at +0x10B8; two of the three
    // entries carry id 0x64D at +0xF8.
    constexpr std::uint32_t list = 0x8013DC70 + 0x10A8;
    const std::uint32_t helpers[] = {0x80360000, 0x80361000, 0x80362000};
    put_u16(helpers[0] + 0xF8, 0x64D);
    put_u16(helpers[1] + 0xF8, 0x64C);
    put_u16(helpers[2] + 0xF8, 0x64D);
    for (std::uint32_t i = 0; i < 3; ++i) put_u32(list + 4 * i, helpers[i]);
    put_u32(0x8013DC70 + 0x10B8, 3);
    put_u16(ti_sub + 0x98, 0xFFFF);
    run(game::actor_i_target_select);
    // The later matching entry replaces the earlier one, so the last one wins; the routine also
    // sets reach 30, sub +0x50 and sub +0x98.
    EXPECT_EQ(u32_at(ti_actor + 0x78), helpers[2]);
    EXPECT_EQ(f32_at(ti_actor + 0x7C), 30.0f);
    EXPECT_EQ(u32_at(ti_sub + 0x50), 0x3Cu);
    EXPECT_EQ(u16_at(ti_sub + 0x98), 0x83E0);
    EXPECT_EQ(alert_updates, 1);

    // With health 0 the alert update is skipped.
    put_u32(ti_actor + 0x04, 0);
    run(game::actor_i_target_select);
    EXPECT_EQ(alert_updates, 1);
}

TEST_F(TypeIStatesTest, HomeWalkRisesNearTheHomePoint) {
    // The home point comes from the single element; its height 6 is stored at 0x8016A5C4.
    points({{5.0f, 6.0f, 7.0f, 0x30}});
    run(game::actor_i_home_point);
    EXPECT_EQ(u32_at(0x8016A650), 0u);
    EXPECT_EQ(f32_at(0x8016A5C4), 6.0f);

    put_f32(0x800FC300, 100.0f);
    put_u32(0x8013EBC8, 9);
    put_u8(ti_actor + 0x187, 2);
    put_u32(ti_actor + 0x80, ti_victim);
    // The object stands 10 from the home point (5, 6, 7), and 10 squared equals the 100 threshold,
    // so it drops the target and starts 64.
    put_f32(ti_object + 0x08, 5.0f);
    put_f32(ti_object + 0x0C, 6.0f);
    put_f32(ti_object + 0x10, 17.0f);
    run(game::actor_i_walk_home);
    EXPECT_EQ(u32_at(ti_actor + 0x80), 0u);
    EXPECT_EQ(started, std::vector<std::uint32_t>{64});
    // At 17.1 the gap is 10.1, whose square passes 100, so nothing starts.
    put_f32(ti_object + 0x10, 17.1f);
    run(game::actor_i_walk_home);
    EXPECT_TRUE(started.empty());
}

}  // namespace
}  // namespace behaviour_test
