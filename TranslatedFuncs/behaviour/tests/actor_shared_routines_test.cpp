// Alerts spreading from a point and decaying, the attack choice by distance bands and the
// random turn.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// The actor sits at +0x180 from the object. The point and the block are free areas: the point is
// the alert source, and the block is the record passed to the attack choice.
constexpr std::uint32_t shared_object = 0x80300000;
constexpr std::uint32_t shared_actor = shared_object + 0x180;
constexpr std::uint32_t shared_sub = 0x80310000;
constexpr std::uint32_t shared_point = 0x80320000;
constexpr std::uint32_t shared_block = 0x80330000;

// The fixture links the sub-record and zeroes variant index 0x187 and variant byte 0x184. It fakes
// obj_start_entry_by_id to record the state id of every start, which is its third argument.
class ActorSharedTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(shared_object + game::object::type_record, shared_sub);
        put_u8(shared_actor + 0x187, 0);
        put_u8(shared_actor + 0x184, 0);
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) { started.push_back(vexo::arg_u32(c, 2)); });
    }
    // Writes three consecutive floats x, y, z.
    void put_point(std::uint32_t at, float x, float y, float z) {
        put_f32(at, x);
        put_f32(at + 4, y);
        put_f32(at + 8, z);
    }
    std::vector<std::uint32_t> started;
};

// Radius 100 (base 50 x 2); strengths 10, 20, 30; the object at the origin.
class FalloffTest : public ActorSharedTest {
protected:
    // 0x8010594C is primed with -1s so that a case can tell whether the point was copied there.
    void SetUp() override {
        ActorSharedTest::SetUp();
        put_f32(shared_sub + 0x68, 50.0f);
        put_f32(0x800FBCC0, 2.0f);
        put_f32(0x800FBCB4, 10.0f);
        put_f32(0x800FBCB8, 20.0f);
        put_f32(0x800FBCBC, 30.0f);
        put_point(shared_object + 8, 0, 0, 0);
        put_point(0x8010594C, -1, -1, -1);
    }
};

// Only levels 1..3 count, picking strength 10, 20 or 30; variants 0, 1 and 8 take part while 3, 9
// and -1 do not; and the point must lie strictly inside radius 100. The value is strength x (1 -
// distance / radius): level 2 at 50 gives 20 x 0.5 = 10, and level 3 at 99 gives 30 x 0.01 = 0.3.
// Against the earlier level, 6 stays above 5, 2 is replaced by 5, and -3 becomes -3 + 5 = 2.
TEST_F(FalloffTest, LevelRisesByDistanceStrengthAndVariant) {
    struct Case {
        const char* what;
        std::int8_t variant;
        std::uint32_t level;
        float distance, before, after;
        bool point_copied;
    };
    const Case cases[] = {
        {"half way, level 2", 0, 2, 50.0f, 0.0f, 10.0f, true},
        {"exactly at the radius", 0, 1, 100.0f, 0.0f, 0.0f, false},
        {"just inside", 1, 3, 99.0f, 0.0f, 0.3f, true},
        {"variant 8 hears it", 8, 1, 0.0f, 0.0f, 10.0f, true},
        {"variant 3 does not", 3, 1, 0.0f, 0.0f, 0.0f, false},
        {"negative variant does not", -1, 1, 0.0f, 0.0f, 0.0f, false},
        {"variant 9 does not", 9, 1, 0.0f, 0.0f, 0.0f, false},
        {"level 0", 0, 0, 0.0f, 0.0f, 0.0f, false},
        {"level 4", 0, 4, 0.0f, 0.0f, 0.0f, false},
        {"a higher level stays", 0, 1, 50.0f, 6.0f, 6.0f, false},
        {"a lower level is replaced by the value", 0, 1, 50.0f, 2.0f, 5.0f, true},
        {"a negative level adds", 0, 1, 50.0f, -3.0f, 2.0f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put_u8(shared_actor + 0x184, static_cast<std::uint8_t>(k.variant));
        put_f32(shared_actor + 0x44, k.before);
        put_point(0x8010594C, -1, -1, -1);
        put_point(shared_point, k.distance, 0, 0);
        call(game::obj_falloff_max, {shared_object, shared_actor, shared_point, k.level});
        EXPECT_NEAR(f32_at(shared_actor + 0x44), k.after, 1e-5f);
        // The point is copied to 0x8010594C only in the cases where the level changed.
        EXPECT_EQ(f32_at(0x8010594C), k.point_copied ? k.distance : -1.0f);
    }
}

// The fixture sets frame time 2.0 at 0x80104E78 and 50.0 at 0x800FBA4C. The actor is active (word
// 4 = 256) in state 3, with 7.0 at 0x174 and the index-0 bit set in the variant field. A stored
// point (4,5,6) is in place, and scene_block80_nearest is faked to log its arguments and return
// 17.
class AlertUpdateTest : public ActorSharedTest {
protected:
    void SetUp() override {
        ActorSharedTest::SetUp();
        put_f32(0x80104E78, 2.0f);
        put_f32(0x800FBA4C, 50.0f);
        put_u32(shared_actor + 0x04, 256);
        put_u8(shared_actor + 0x34, 3);
        put_f32(shared_actor + 0x174, 7.0f);
        put_u16(shared_sub + 0xA6, 0x0001);
        put_point(0x8010594C, 4, 5, 6);
        fake(game::scene_block80_nearest, [this](std::uint8_t* r, MipsContext* c) {
            nearest = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
            static_cast<void>(r);
            vexo::return_s32(c, 17);
        });
    }
    std::vector<std::uint32_t> nearest;
};

// A level of 60, above 50, in calm state 0 starts state 12 and sets byte 0x37 to 1. It copies x
// and z of the stored point to 0x80105940 and 0x80105948, clears 0x174, and leaves the level
// undecayed on this call.
TEST_F(AlertUpdateTest, CalmActorPassingTheThresholdAlertsAndLooksAtThePoint) {
    put_f32(shared_actor + 0x44, 60.0f);
    call(game::actor_alert_update, {shared_object, shared_actor});
    EXPECT_EQ(started, (std::vector<std::uint32_t>{12}));
    EXPECT_EQ(u8_at(shared_actor + 0x37), 1u);
    EXPECT_EQ(f32_at(0x80105940), 4.0f);
    EXPECT_EQ(f32_at(0x80105948), 6.0f);
    EXPECT_EQ(f32_at(shared_actor + 0x174), 0.0f);
    EXPECT_EQ(f32_at(shared_actor + 0x44), 60.0f);
}

// When the variant mask check fails (state 32, bit 0x400, index 3, or the index-0 bits clear in
// 0x3E0), the actor still turns alerted but no state is started.
TEST_F(AlertUpdateTest, ActorsWithoutTheVariantFieldAlertWithoutTheState) {
    struct Case {
        const char* what;
        std::int8_t state;
        std::uint32_t sub_word4;
        std::int8_t index;
        std::uint16_t field;
    };
    const Case cases[] = {{"state 32", 32, 0, 0, 1}, {"bit 0x400", 3, 0x400, 0, 1}, {"index 3", 3, 0, 3, 0xFFFF}, {"empty field", 3, 0, 0, 0x3E0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        started.clear();
        put_u8(shared_actor + 0x37, 0);
        put_f32(shared_actor + 0x44, 60.0f);
        put_u8(shared_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u32(shared_sub + 0x04, k.sub_word4);
        put_u8(shared_actor + 0x187, static_cast<std::uint8_t>(k.index));
        put_u16(shared_sub + 0xA6, k.field);
        call(game::actor_alert_update, {shared_object, shared_actor});
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(u8_at(shared_actor + 0x37), 1u);
    }
}

// In states 0 and 1 the level drops by the frame time 2.0 and stops at 0, so 1.0 becomes 0. An
// alerted actor whose level reaches 0 drops back to 0, as with 2.0 and 1.5. State 2 leaves the
// level alone.
TEST_F(AlertUpdateTest, LevelsDecayByTheFrameTime) {
    struct Case {
        std::uint8_t state;
        float before, after;
        std::uint8_t state_after;
    };
    for (const Case& k : {Case{0, 10.0f, 8.0f, 0}, Case{0, 1.0f, 0.0f, 0}, Case{0, 0.0f, 0.0f, 0}, Case{1, 10.0f, 8.0f, 1},
                          Case{1, 2.0f, 0.0f, 0}, Case{1, 1.5f, 0.0f, 0}, Case{2, 10.0f, 10.0f, 2}}) {
        put_u8(shared_actor + 0x37, k.state);
        put_f32(shared_actor + 0x44, k.before);
        call(game::actor_alert_update, {shared_object, shared_actor});
        EXPECT_EQ(f32_at(shared_actor + 0x44), k.after) << int(k.state) << " " << k.before;
        EXPECT_EQ(u8_at(shared_actor + 0x37), k.state_after);
    }
    // Byte 0x94 is zero throughout, so calming down never asks for a nearest node.
    EXPECT_TRUE(nearest.empty()) << "no path reference";
}

// With byte 0x94 set, calming from 1.0 calls scene_block80_nearest. It passes a fixed address, the
// sign-extended byte 0x95 (0xFE becomes 0xFFFFFFFE) and the object's position at +8, and stores
// the answer 17 at 0x96.
TEST_F(AlertUpdateTest, CalmingDownFindsTheNearestPathNodeAndInactiveActorsWait) {
    put_u8(shared_actor + 0x37, 1);
    put_f32(shared_actor + 0x44, 1.0f);
    put_u8(shared_actor + 0x94, 1);
    put_u8(shared_actor + 0x95, 0xFE);
    call(game::actor_alert_update, {shared_object, shared_actor});
    EXPECT_EQ(nearest, (std::vector<std::uint32_t>{0x8013DC70, 0xFFFFFFFE, shared_object + 8}));
    EXPECT_EQ(u16_at(shared_actor + 0x96), 17u);

    // An actor with word 4 at 0, or one in state 0 here, neither alerts nor decays: byte 0x37 and
    // the level stay put.
    for (auto [hp, state] : {std::pair<std::uint32_t, std::uint8_t>{0, 3}, {256, 0}}) {
        put_u32(shared_actor + 0x04, hp);
        put_u8(shared_actor + 0x34, state);
        put_u8(shared_actor + 0x37, 0);
        put_f32(shared_actor + 0x44, 60.0f);
        call(game::actor_alert_update, {shared_object, shared_actor});
        EXPECT_EQ(u8_at(shared_actor + 0x37), 0u);
        EXPECT_EQ(f32_at(shared_actor + 0x44), 60.0f);
    }
}

// Ranges: 14 up to 10; 15 within 30 +- 5; 16 within 60 +- 5; 18 up to 40 (looked at up to 80);
// 17 up to 20.
class AttackChoiceTest : public ActorSharedTest {
protected:
    // Each action field (sub 0x92..0x9A) has its index-0 bit set. The range floats sit at sub
    // 0x54..0x64, margins 5 and 5 and factor 2 at 0x800FBB60, and the variant is 9. The block has
    // first kind 1, a target at +4 and second kind 0 at +0x44. wchoice_pick is faked to collect
    // ids from the list (a count, then id/weight pairs), check that each weight is 100, and return
    // 99.
    void SetUp() override {
        ActorSharedTest::SetUp();
        for (std::uint32_t at : {0x92u, 0x94u, 0x96u, 0x98u, 0x9Au}) put_u16(shared_sub + at, 0x0001);
        put_f32(shared_sub + 0x54, 10.0f);
        put_f32(shared_sub + 0x58, 30.0f);
        put_f32(shared_sub + 0x5C, 60.0f);
        put_f32(shared_sub + 0x60, 40.0f);
        put_f32(shared_sub + 0x64, 20.0f);
        put_f32(0x800FBB60, 5.0f);
        put_f32(0x800FBB64, 5.0f);
        put_f32(0x800FBB68, 2.0f);
        put_u8(shared_actor + 0x184, 9);
        put_u32(shared_block + 0x00, 1);
        put_u32(shared_block + 0x04, 0x80400000);
        put_u32(shared_block + 0x44, 0);
        fake(game::wchoice_pick, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t list = vexo::arg_u32(c, 0);
            pushed.clear();
            for (std::int16_t i = 0; i < vexo::load_s16(r, list); ++i) {
                pushed.insert(vexo::load_u16(r, list + 2 + 4 * i));
                EXPECT_EQ(vexo::load_u16(r, list + 4 + 4 * i), 100u);
            }
            vexo::return_s32(c, 99);
        });
    }
    // Puts the distance at block +0x24 and runs actor_helper_b. It returns the empty set when the
    // result is 0, with no draw, and otherwise the ids handed to the pick. The 0xDEAD seed keeps a
    // stale set from passing.
    std::set<std::uint32_t> choose(float distance) {
        pushed = {0xDEAD};
        put_f32(shared_block + 0x24, distance);
        call(game::actor_helper_b, {shared_object, shared_actor, shared_block});
        if (v0() == 0) return {};
        EXPECT_EQ(v0(), 99u);
        return pushed;
    }
    std::set<std::uint32_t> pushed;
};

// At 10, action 14 still counts, so its bound is inclusive. 25 and 35 lie within 30 +- 5, 55 and
// 65 within 60 +- 5, and 66 is outside. 40 is still in range for 18, while 17 ends at 20.
TEST_F(AttackChoiceTest, ActionsInRangeAreDrawnWithEqualWeights) {
    using S = std::set<std::uint32_t>;
    EXPECT_EQ(choose(5.0f), (S{14, 17, 18}));
    EXPECT_EQ(choose(10.0f), (S{14, 17, 18}));
    EXPECT_EQ(choose(25.0f), (S{15, 18}));
    EXPECT_EQ(choose(35.0f), (S{15, 18}));
    EXPECT_EQ(choose(40.0f), (S{18}));
    EXPECT_EQ(choose(55.0f), (S{16}));
    EXPECT_EQ(choose(65.0f), (S{16}));
    EXPECT_EQ(choose(66.0f), S{});
}

// Kind 5 at +0x44 yields nothing, and kind 7 limits the draw to 17 and 18. No target drops 14, and
// a positive pause at actor 0x174 drops 17 and 18. Variant 12 loses 18, and a first kind of 2
// yields nothing. With index 1 the fields are read at bits 5..9, so only setting bit 5 of the
// field at 0x9A brings back 17.
TEST_F(AttackChoiceTest, SecondRecordKindsPauseVariantsAndMasks) {
    using S = std::set<std::uint32_t>;
    put_u32(shared_block + 0x44, 5);
    EXPECT_EQ(choose(5.0f), S{}) << "kind 5 chooses nothing";
    put_u32(shared_block + 0x44, 7);
    EXPECT_EQ(choose(5.0f), (S{17, 18})) << "kind 7 draws only among 17 and 18";
    put_u32(shared_block + 0x44, 0);

    put_u32(shared_block + 0x04, 0);
    EXPECT_EQ(choose(5.0f), (S{17, 18})) << "without a target only 17 and 18";
    put_u32(shared_block + 0x04, 0x80400000);

    put_f32(shared_actor + 0x174, 0.5f);
    EXPECT_EQ(choose(5.0f), (S{14})) << "a pause holds 17 and 18";
    put_f32(shared_actor + 0x174, 0.0f);

    put_u8(shared_actor + 0x184, 12);
    EXPECT_EQ(choose(5.0f), (S{14, 17})) << "18 only for variants 9, 10, 11, 13";
    put_u8(shared_actor + 0x184, 13);

    put_u32(shared_block + 0x00, 2);
    EXPECT_EQ(choose(5.0f), S{}) << "a first record of kind 2 has no fields";
    put_u32(shared_block + 0x00, 0);
    put_u8(shared_actor + 0x187, 1);
    put_u8(shared_actor + 0x185, 13);
    EXPECT_EQ(choose(5.0f), S{}) << "variant 1 reads bits 5..9";
    put_u16(shared_sub + 0x9A, 0x0020);
    EXPECT_EQ(choose(5.0f), (S{17}));
}

// The fixture sets the index-0 bit in the turn field at sub 0x90, puts 1000.0 at 0x800FBB7C, and
// places a target at actor 0x80. math_rand returns roll, and obj_target_angles logs its four
// arguments and returns side.
class RandomTurnTest : public ActorSharedTest {
protected:
    void SetUp() override {
        ActorSharedTest::SetUp();
        put_u16(shared_sub + 0x90, 0x0001);
        put_f32(0x800FBB7C, 1000.0f);
        put_f32(0x800FBB78, 2.0f);
        put_f64(0x800FBB70, 0.5);
        put_u32(shared_actor + 0x80, 0x80400000);
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, roll); });
        fake(game::obj_target_angles, [this](std::uint8_t*, MipsContext* c) {
            angles = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
            vexo::return_s32(c, side);
        });
    }
    std::int32_t roll = 0, side = 1;
    std::vector<std::uint32_t> angles;
};

// The boundary rolls sit at 20000 plus the chance: 20999 starts and 21000 does not at chance 1000,
// and 21799 and 21800 behave the same way at 1800. Side 1 starts state 9 and side -1 starts state
// 8, while sides 0 and 2 start nothing even on a winning roll.
TEST_F(RandomTurnTest, ChanceGrowsWithTheBlendByteAndTheSideChoosesTheState) {
    struct Case {
        std::uint8_t blend;
        std::int32_t roll, side;
        std::vector<std::uint32_t> states;
    };
    // Blend 0: chance 1000. Blend 40: v = 20, chance 1000 + 40 * 20 = 1800.
    const Case cases[] = {
        {0, 20999, 1, {9}}, {0, 21000, 1, {}}, {40, 21799, -1, {8}}, {40, 21800, -1, {}}, {40, 5, 0, {}}, {40, 5, 2, {}},
    };
    for (const Case& k : cases) {
        started.clear();
        angles.clear();
        put_u8(shared_actor + 0xCC, k.blend);
        roll = k.roll;
        side = k.side;
        call(game::actor_helper_c, {shared_object, shared_actor});
        EXPECT_EQ(started, k.states) << int(k.blend) << " " << k.roll << " " << k.side;
        if (!angles.empty()) EXPECT_EQ(angles, (std::vector<std::uint32_t>{shared_object, shared_actor, 0x80400000, 0x3E860A93}));
    }
    // 0x03E0 leaves the index-0 bits clear, so even roll 0 requests no angles.
    put_u16(shared_sub + 0x90, 0x03E0);
    angles.clear();
    roll = 0;
    call(game::actor_helper_c, {shared_object, shared_actor});
    EXPECT_TRUE(angles.empty()) << "no turn field for variant 0";
}

}  // namespace
}  // namespace behaviour_test
