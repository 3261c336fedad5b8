// Flyer type: the lean of its second variant only, the vertical velocity within its limit,
// arrival, the frame hook's interval, the turn toward the first marked object in array
// order, facing the first large record (and nothing without one) and the finish.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Drives the flyer's routines through emulated memory: steering with lean and vertical velocity,
// the frame hook's reload timer, the turn toward a marked object, facing the first large record,
// the finish and the per-step wrappers. The actor block sits 0x180 bytes after the object.
// Steering also reads a block record and a step record at their own fixed addresses. SetUp fakes
// the two callees that most routines end in: starting an entry, whose id lands in started, and the
// turn step, whose turn lands in turns. Each case clears both lists and then compares them.
constexpr std::uint32_t flyer = 0x80500000;
constexpr std::uint32_t flyer_actor = flyer + 0x180;
constexpr std::uint32_t flyer_block = 0x80540000;
constexpr std::uint32_t flyer_step = 0x80541000;
constexpr std::uint32_t flyer_first = 0x80560000;

class FlyerTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_f32(0x80104E78, 1.0f);
        // Every entry start must be made on the flyer itself; only the entry id in a2 is kept.
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), flyer);
            started.push_back(vexo::arg_u32(c, 2));
        });
        fake(game::obj_clamp_step, [this](std::uint8_t*, MipsContext* c) {
            // Every turn step must carry this fixed word in a2; the turn itself, a float in a3, is
            // what the tests compare.
            EXPECT_EQ(vexo::arg_u32(c, 2), 0x3E567751u);
            turns.push_back(std::bit_cast<float>(vexo::arg_u32(c, 3)));
        });
    }
    void put_vec(std::uint32_t at, float x, float y, float z) {
        put_f32(at, x);
        put_f32(at + 4, y);
        put_f32(at + 8, z);
    }
    std::vector<std::uint32_t> started;
    std::vector<float> turns;
};

TEST_F(FlyerTest, OnlyTheSecondVariantLeansAndChangesItsVerticalVelocity) {
    put_f64(0x800FC230, 2.0);
    put_f32(0x800FC238, 0.5f);
    put_f32(0x800FC23C, -0.5f);
    put_f64(0x800FC240, 1.0);
    put_f32(0x800FC248, 0.25f);
    put_f32(0x800FC24C, -0.25f);
    put_f32(0x800FC250, 3.0f);
    put_f32(0x800FC254, 4.0f);   // fastest climb
    put_f32(0x800FC258, -1.0f);  // fastest sink
    put_f32(0x800FC25C, 1.0f);
    put_f32(flyer_block + 0x4C, 1.0f);   // second record's turn
    put_f32(flyer_block + 0x60, -2.0f);  // its vertical offset
    put_f32(flyer_step + 0x18, 0.5f);
    std::vector<float> approached;
    // The approach fake answers with its target, so the stored lean equals the target that was
    // passed in f14.
    fake(game::math_approach, [&](std::uint8_t*, MipsContext* c) {
        approached.push_back(vexo::fpr_f32(c, 14));
        vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 14));
    });
    std::vector<float> limited;
    // The limit fake answers −3, below the fastest sink, so a stored −1.0 shows that the answer is
    // held at that bound afterwards.
    fake(game::math_limit, [&](std::uint8_t*, MipsContext* c) {
        limited = {vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14), std::bit_cast<float>(vexo::arg_u32(c, 2))};
        vexo::set_fpr_f32(c, 0, -3.0f);
    });
    put_vec(flyer + 8, 0.0f, 0.0f, 0.0f);
    // The goal is 10 away in x, so the first three runs do not arrive.
    put_vec(flyer_actor + 0x1C4, 10.0f, 0.0f, 0.0f);
    for (std::int8_t variant : {0, 2, 1}) {
        SCOPED_TRACE(variant);
        approached.clear();
        limited.clear();
        turns.clear();
        put_u8(flyer_actor + 0x187, static_cast<std::uint8_t>(variant));
        put_f32(flyer + 0x20, 0.125f);
        put_f32(flyer_actor + 0x160, 9.0f);
        put_f32(flyer_actor + 0x164, 9.0f);
        call(game::actor_flyer_steer, {flyer, flyer_actor, flyer_block, flyer_step});
        // The turn from the block record at +0x4C reaches the turn step in every variant, leaning
        // or not.
        EXPECT_EQ(turns, (std::vector<float>{1.0f}));
        if (variant != 1) {
            EXPECT_TRUE(approached.empty());
            EXPECT_TRUE(limited.empty());
            EXPECT_EQ(f32_at(flyer + 0x20), 0.125f);
            EXPECT_EQ(f32_at(flyer_actor + 0x160), 9.0f);
        } else {
            EXPECT_EQ(approached, (std::vector<float>{-0.25f, 0.25f}));  // pitch, then the bank at its bound
            // The limit receives the current vertical velocity (0.125) in f12, the block's
            // vertical offset (−2.0) in f14 and 1.5 in a2.
            EXPECT_EQ(limited, (std::vector<float>{0.125f, -2.0f, 1.5f}));
            EXPECT_EQ(f32_at(flyer + 0x20), -1.0f);  // the limit's answer, held at the fastest sink
            EXPECT_EQ(f32_at(flyer_actor + 0x160), -0.25f);
            EXPECT_EQ(f32_at(flyer_actor + 0x164), 0.25f);
        }
    }
    EXPECT_TRUE(started.empty());

    // Near the goal point it arrives; in state 10 nothing happens at all.
    put_vec(flyer_actor + 0x1C4, 0.5f, 50.0f, 0.5f);
    // The 50 in y does not stop the arrival: entry 4 starts and the timer at +0x1A4 is cleared.
    put_f32(flyer_actor + 0x1A4, 3.0f);
    call(game::actor_flyer_steer, {flyer, flyer_actor, flyer_block, flyer_step});
    EXPECT_EQ(started, (std::vector<std::uint32_t>{4}));
    EXPECT_EQ(f32_at(flyer_actor + 0x1A4), 0.0f);
    started.clear();
    turns.clear();
    put_u8(flyer_actor + 0x34, 10);
    call(game::actor_flyer_steer, {flyer, flyer_actor, flyer_block, flyer_step});
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(turns.empty());
}

TEST_F(FlyerTest, FrameHookReloadsAnExpiredTimerOnTheNextFrame) {
    call(game::actor_type_init_flyer, {flyer, flyer_actor});
    // Init stores the hook's address at +0x14C, and the loop below calls the hook at that address
    // directly.
    EXPECT_EQ(u32_at(flyer_actor + 0x14C), 0x002A3274u);
    // The hook runs only while the word at +4 is set and a nonzero object is watched at this
    // address.
    put_u32(flyer_actor + 0x04, 1);
    put_u32(0x80126FF0, 0x80600000);
    put_f32(0x800FC270, 1.5f);
    put_vec(flyer_actor + 0xA0, 1.0f, 2.0f, 3.0f);
    std::vector<float> timer;
    std::vector<std::size_t> starts;
    for (int frame = 0; frame < 5; ++frame) {
        call_at(0x002A3274, {flyer, flyer_actor});
        timer.push_back(f32_at(flyer_actor + 0x1BC));
        starts.push_back(started.size());
    }
    // Traced with a drop of 1.0 per frame: 0 on entry reloads to 1.5, then 0.5, then 0 with entry
    // 6 started. The frame after that reloads 1.5 again without a second start.
    EXPECT_EQ(timer, (std::vector<float>{1.5f, 0.5f, 0.0f, 1.5f, 0.5f}));
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 0, 1, 1, 1}));
    EXPECT_EQ(started, (std::vector<std::uint32_t>{6}));
    // Each run also copies the vector at +0xA0 to +0xB0.
    EXPECT_EQ((std::vector<float>{f32_at(flyer_actor + 0xB0), f32_at(flyer_actor + 0xB4), f32_at(flyer_actor + 0xB8)}),
              (std::vector<float>{1.0f, 2.0f, 3.0f}));

    // Inactive, or with no watched object, the timer stands.
    for (auto [active, watched] : {std::pair<std::uint32_t, std::uint32_t>{0, 0x80600000}, {1, 0}}) {
        put_u32(flyer_actor + 0x04, active);
        put_u32(0x80126FF0, watched);
        call_at(0x002A3274, {flyer, flyer_actor});
        // The 0.5 left by the last frame of the loop stays unchanged in both cases.
        EXPECT_EQ(f32_at(flyer_actor + 0x1BC), 0.5f);
    }
}

TEST_F(FlyerTest, MarkedObjectTurnTakesTheFirstQualifyingObjectInArrayOrder) {
    // Objects: itself (marked), one unmarked and near, one marked but far, two marked and
    // near, the nearer of them listed last.
    const std::uint32_t objects[] = {flyer, 0x80610000, 0x80620000, 0x80630000, 0x80640000};
    // Mark 16 qualifies. The flyer is skipped although marked, and the object with mark 15 is
    // skipped although near.
    const std::int8_t marks[] = {16, 15, 16, 16, 16};
    // 10000.5 is too far and 9999.5 is near enough. That object, at index 3, wins over the nearer
    // one listed after it.
    const float distances[] = {0.0f, 1.0f, 10000.5f, 9999.5f, 4.0f};
    for (std::uint32_t i = 0; i < 5; ++i) {
        // The array of object pointers and its count (at +0xE50) sit at fixed offsets from the
        // same base.
        put_u32(0x8013DC70 + 0xC50 + 4 * i, objects[i]);
        put_u8(objects[i] + 0x304, static_cast<std::uint8_t>(marks[i]));
        put_f32(objects[i] + 8, distances[i]);
        // Each object's z is its index, so the z aimed at names the winner: 3.0 is index 3.
        put_f32(objects[i] + 0x10, static_cast<float>(i));
    }
    put_u32(0x8013DC70 + 0xE50, 5);
    put_vec(flyer + 8, 0.0f, 0.0f, 0.0f);
    // The distance fake answers the object's x coordinate, which the test sets to the listed
    // distances.
    fake(game::obj_dist_sq_xz_to_point, [](std::uint8_t* r, MipsContext* c) {
        vexo::set_fpr_f32(c, 0, vexo::load_f32(r, vexo::arg_u32(c, 0) + 8));
    });
    std::vector<float> aimed_z;
    fake(game::obj_angle_to_point, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), flyer);
        aimed_z.push_back(std::bit_cast<float>(vexo::arg_u32(c, 3)));
        vexo::set_fpr_f32(c, 0, 0.75f);
    });
    put_f32(flyer_actor + 0x1A8, 2.0f);
    put_f32(flyer_actor + 0x1A4, 5.0f);
    call(game::actor_flyer_turn_to_marked, {flyer, flyer_actor});
    EXPECT_EQ(aimed_z, (std::vector<float>{3.0f}));
    EXPECT_EQ(turns, (std::vector<float>{0.75f}));
    EXPECT_TRUE(started.empty());

    // The timer runs out: state 3 and both timers cleared; with only unmarked objects no turn.
    put_u32(0x8013DC70 + 0xE50, 2);
    call(game::actor_flyer_turn_to_marked, {flyer, flyer_actor});
    // With no qualifying object, the turn step still runs, with 0.0.
    EXPECT_EQ(turns, (std::vector<float>{0.75f, 0.0f}));
    EXPECT_EQ(started, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(f32_at(flyer_actor + 0x1A8), 0.0f);
    EXPECT_EQ(f32_at(flyer_actor + 0x1A4), 0.0f);
}

TEST_F(FlyerTest, FacingTheFirstLargeRecordAndItsAbsence) {
    put_f32(0x800FC26C, 100.0f);
    float distance = 0.0f;
    int measured = 0;
    fake(game::obj_dist_sq_xz_to_point, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), flyer_first);
        ++measured;
        vexo::set_fpr_f32(c, 0, distance);
    });
    fake(game::obj_angle_to_point, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, -0.5f); });
    struct Case {
        std::uint32_t first;
        float distance;
        std::uint8_t cycles;
        float turn;
        std::vector<std::uint32_t> started;
    };
    const Case cases[] = {
        {flyer_first, 99.9f, 0, -0.5f, {}},
        {flyer_first, 100.5f, 2, 0.0f, {}},  // 100 once truncated: not below the reach
        {flyer_first, 99.0f, 3, -0.5f, {3}},
        {0, 0.0f, 3, 0.0f, {3}},              // no large record: no turn, the cycles still count
        {0, 0.0f, 1, 0.0f, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.first) + " " + std::to_string(k.distance));
        started.clear();
        turns.clear();
        measured = 0;
        distance = k.distance;
        put_u32(0x801647A4, k.first);
        // The cycle count decides the entry start: 3 starts entry 3 and clears the timer at
        // +0x1A4, while 0, 1 and 2 start nothing.
        put_u8(flyer_actor + 0xCB, k.cycles);
        put_f32(flyer_actor + 0x1A4, 2.0f);
        call(game::actor_flyer_face_first, {flyer, flyer_actor});
        // The distance is measured only when a first record exists; without one, the turn is 0.0.
        EXPECT_EQ(measured, k.first != 0 ? 1 : 0);
        EXPECT_EQ(turns, (std::vector<float>{k.turn}));
        EXPECT_EQ(started, k.started);
        // The timer keeps its 2.0 unless entry 3 was started.
        EXPECT_EQ(f32_at(flyer_actor + 0x1A4), k.started.empty() ? 2.0f : 0.0f);
    }
}

TEST_F(FlyerTest, FinishReleasesAParentOfKind3AndSpawnsTheLinks) {
    const std::uint32_t parent = 0x80700000, parent_sub = 0x80710000;
    std::vector<std::vector<std::uint32_t>> spawns;
    fake(game::objlink_spawn, [&](std::uint8_t*, MipsContext* c) {
        spawns.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
    });
    int freed = 0;
    fake(game::obj_free, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), flyer);
        ++freed;
    });
    struct Case {
        std::int32_t kind, children_a, children_b;
        std::uint32_t pooled;
        std::int32_t children_b_after;
        bool parent_spawns;
    };
    for (const Case& k : {Case{3, 0, 1, 0x80000, 0, true}, Case{3, 1, 1, 0, 0, false}, Case{3, 0, 2, 0, 1, false},
                          Case{2, 0, 1, 0, 1, false}}) {
        SCOPED_TRACE(k.kind);
        spawns.clear();
        freed = 0;
        put_u32(flyer_actor + 0x13C, parent);
        put_u32(parent + 0x18, parent_sub);
        put_u32(parent_sub, static_cast<std::uint32_t>(k.kind));
        put_u32(parent + 0x2E4, static_cast<std::uint32_t>(k.children_a));
        put_u32(parent + 0x2E8, static_cast<std::uint32_t>(k.children_b));
        // With the pooled bit, the flags are all ones; without it, all ones except 0x80000. Either
        // way, bits 0x12100 end up cleared.
        put_u32(flyer + 0x114, 0xFFFFFFFF & ~(0x80000u ^ k.pooled));
        put_u32(flyer_actor, 0);
        call(game::actor_flyer_finish, {flyer, flyer_actor, 0x80720000});
        // The actor word is set to 0x20 regardless of the case.
        EXPECT_EQ(u32_at(flyer_actor), 0x20u);
        EXPECT_EQ(u32_at(flyer + 0x114) & 0x12100u, 0u);
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(parent + 0x2E8)), k.children_b_after);
        std::vector<std::vector<std::uint32_t>> expected;
        // The parent's links spawn first, with 0x1000000, and the flyer's own spawn follows with 1
        // and the routine's a2.
        if (k.parent_spawns) expected.push_back({parent, 0x1000000, parent});
        expected.push_back({flyer, 1, 0x80720000});
        EXPECT_EQ(spawns, expected);
        EXPECT_EQ(freed, k.pooled ? 1 : 0);
    }
}

TEST_F(FlyerTest, StepsSenseMeasureAndSteerAndTheArrivingStepEndsNearOrLate) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sensed;
    float flat = 0.0f;
    // Logs a3 and stack word 0 for each call, and writes the flat distance at +0x84 of the record
    // passed in a2.
    fake(game::obj_float_step, [&](std::uint8_t* r, MipsContext* c) {
        sensed.push_back({vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 0)});
        vexo::store_f32(r, vexo::arg_u32(c, 2) + 0x84, flat);
    });
    std::uint32_t measured_into = 0;
    // The steering check compares the steer's fourth argument against this recorded destination,
    // showing that steering uses the freshly measured delta.
    fake(game::obj_vector_delta, [&](std::uint8_t*, MipsContext* c) { measured_into = vexo::arg_u32(c, 2); });
    std::vector<std::uint32_t> steered;
    fake(game::actor_flyer_steer, [&](std::uint8_t*, MipsContext* c) {
        steered = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 3)};
    });
    call(game::actor_flyer_step_b, {flyer, flyer_actor});
    EXPECT_EQ(sensed, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 0}}));
    EXPECT_EQ(steered, (std::vector<std::uint32_t>{flyer, flyer_actor, measured_into}));

    put_f32(0x800FC264, 2.0f);
    put_f32(0x800FC268, 30.0f);
    struct Case {
        float flat, time;
        bool arrives;
    };
    // It arrives when the flat distance is below 2.0 (1.5 yes, 2.0 no) or the time at +0x40 is
    // past 30 (30 no, 30.5 yes).
    for (const Case& k : {Case{1.5f, 0.0f, true}, Case{2.0f, 30.0f, false}, Case{2.0f, 30.5f, true}}) {
        SCOPED_TRACE(k.flat);
        sensed.clear();
        started.clear();
        flat = k.flat;
        put_f32(flyer_actor + 0x40, k.time);
        put_f32(flyer_actor + 0x1A4, 7.0f);
        call(game::actor_flyer_step_b_arrive, {flyer, flyer_actor});
        // The arriving step senses with stack word 1, where the plain step passed 0.
        EXPECT_EQ(sensed, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 1}}));
        EXPECT_EQ(started, k.arrives ? std::vector<std::uint32_t>{4} : std::vector<std::uint32_t>{});
        EXPECT_EQ(f32_at(flyer_actor + 0x1A4), k.arrives ? 0.0f : 7.0f);
    }
}

TEST_F(FlyerTest, RelaxLevelsTheLeansOfOtherVariantsAndRunsTheTimerDownToZero) {
    put_f32(0x800FC260, 0.25f);
    int levelled = 0;
    fake(game::math_approach_b, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::fpr_f32(c, 14), 0.25f);
        ++levelled;
        vexo::set_fpr_f32(c, 0, 0.0f);
    });
    struct Case {
        std::int8_t variant;
        float timer, after;
        int levelled;
    };
    // Variant 1 levels nothing and its 0.5 falls to 0, not −0.5. Other variants level both leans,
    // and 2.5 falls by 1.0 to 1.5. A negative timer is left as it is.
    for (const Case& k : {Case{1, 0.5f, 0.0f, 0}, Case{0, 2.5f, 1.5f, 2}, Case{2, -1.0f, -1.0f, 2}}) {
        SCOPED_TRACE(k.variant);
        levelled = 0;
        put_u8(flyer_actor + 0x187, static_cast<std::uint8_t>(k.variant));
        put_f32(flyer_actor + 0x1A4, k.timer);
        call(game::actor_flyer_relax, {flyer, flyer_actor});
        EXPECT_EQ(levelled, k.levelled);
        EXPECT_EQ(f32_at(flyer_actor + 0x1A4), k.after);
    }
}

}  // namespace
}  // namespace behaviour_test
