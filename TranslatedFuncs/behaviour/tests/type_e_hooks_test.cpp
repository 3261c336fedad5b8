// Type E's set-up, third hook, joint callback, look-tracking, attack choice, side test and
// dodge.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Exercises type E's routines in emulated memory. SetUp links the sub-record at object +0x18, sets
// health at actor +0x04 and fakes the state start, which records each state and writes it to actor
// +0x34. It also fakes the random draw and three routines at fixed addresses that model a list of
// candidate actions. The first empties pushed and writes a count of 0 at argument 0. The second
// appends argument 1, checks that argument 2 is 100 and writes the new count. The third counts a
// pick and returns the last action appended. choose() runs the attack choice on the block at
// te_block. The derived fixtures add the side test's geometry and a model record for
// look-tracking.
constexpr std::uint32_t te_object = 0x80300000;
constexpr std::uint32_t te_actor = te_object + 0x180;
constexpr std::uint32_t te_sub = 0x80310000;
constexpr std::uint32_t te_other = 0x80320000;
constexpr std::uint32_t te_large = 0x80340000;
constexpr std::uint32_t te_points = 0x80350000;
constexpr std::uint32_t te_block = 0x80380000;
constexpr std::uint32_t te_model = 0x80390000;
constexpr std::uint32_t te_item = 0x803A0000;

class TypeEHooksTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(te_object + 0x18, te_sub);
        put_u32(te_actor + 0x04, 1000);
        put_f32(0x80104E78, 1.0f);
        fake(game::obj_start_entry_by_id, [this](std::uint8_t* r, MipsContext* c) {
            started.push_back(vexo::arg_u32(c, 2));
            vexo::store_u8(r, te_actor + 0x34, static_cast<std::uint8_t>(vexo::arg_u32(c, 2)));
        });
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) {
            ++draws;
            vexo::return_s32(c, static_cast<std::int32_t>(random));
        });
        fake_at(0x0026A95C, [this](std::uint8_t* r, MipsContext* c) {
            pushed.clear();
            vexo::store_u16(r, vexo::arg_u32(c, 0), 0);
        });
        fake_at(0x0026A964, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 2), 100u);
            pushed.push_back(vexo::arg_u32(c, 1));
            vexo::store_u16(r, vexo::arg_u32(c, 0), static_cast<std::uint16_t>(pushed.size()));
        });
        fake_at(0x0026A9A8, [this](std::uint8_t*, MipsContext* c) {
            ++processed;
            vexo::return_s32(c, static_cast<std::int32_t>(pushed.back()));
        });
    }
    std::uint32_t choose() {
        call(game::actor_shared_b, {te_object, te_actor, te_block});
        return v0();
    }

    std::uint32_t random = 0;
    int draws = 0, processed = 0;
    std::vector<std::uint32_t> started, pushed;
};

TEST_F(TypeEHooksTest, AttackChoiceAnswers16Or18WhileTheLargeRecordIsInMode11Or12) {
    put_u32(0x801647A4, te_large);
    put_u32(te_object + 0x18, 0);  // no sub-record to look at
    // In each mode a draw of 15 answers 18 and a draw of 16 answers 16, without going through the
    // action list.
    for (const std::uint32_t mode : {11u, 12u}) {
        put_u32(te_large + 0xCD0, mode);
        random = 15;
        EXPECT_EQ(choose(), 18u);
        random = 16;
        EXPECT_EQ(choose(), 16u);
    }
    EXPECT_EQ(processed, 0);
    // A kind of 5 at block +0x44 answers 0; the draw count staying at 4 shows it drew nothing
    // more.
    put_u32(te_block + 0x44, 5);
    EXPECT_EQ(choose(), 0u);
    EXPECT_EQ(draws, 4);
}

TEST_F(TypeEHooksTest, AttackChoicePushesTheActionsInReach) {
    put_u16(te_sub + 0x92, 0x21);
    put_u16(te_sub + 0x94, 0x01);
    put_u16(te_sub + 0x96, 0xFFE0);  // no bit of the field
    put_u16(te_sub + 0x9A, 0x1F);
    put_f32(te_sub + 0x54, 10.0f);
    put_f32(te_sub + 0x58, 9.0f);
    put_f32(te_sub + 0x5C, 100.0f);
    put_f32(te_sub + 0x64, 10.0f);
    struct Case {
        const char* what;
        std::int32_t kind1, kind2;
        std::uint32_t target;
        float distance, reaction;
        std::vector<std::uint32_t> pushed;
    };
    // The sub-record half-words at +0x92 to +0x9A and the floats at +0x54 to +0x64 are what these
    // rows depend on. At distance 9 all three actions are pushed, and at 10 action 15 drops out
    // while 14 stays. A running reaction timer at actor +0x174 leaves only 14, and a first kind of
    // 2 pushes nothing.
    const Case cases[] = {
        {"all in reach", 1, 3, te_other, 9.0f, 0.0f, {14, 15, 17}},
        {"beyond 15's reach", 0, 3, te_other, 10.0f, -1.0f, {14, 17}},
        {"kind 7 allows only 17", 0, 7, te_other, 1.0f, 0.0f, {17}},
        {"no target allows only 17", 0, 3, 0, 1.0f, 0.0f, {17}},
        {"reaction timer running", 0, 3, te_other, 10.0f, 0.5f, {14}},
        {"other record kinds have no fields", 2, 3, te_other, 1.0f, 0.0f, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put_u32(te_block + 0x00, static_cast<std::uint32_t>(k.kind1));
        put_u32(te_block + 0x44, static_cast<std::uint32_t>(k.kind2));
        put_u32(te_block + 0x04, k.target);
        put_f32(te_block + 0x40, k.distance);
        put_f32(te_actor + 0x174, k.reaction);
        // processed is reset per row, so exactly one pick is expected whenever something was
        // pushed.
        processed = 0;
        const std::uint32_t action = choose();
        EXPECT_EQ(pushed, k.pushed);
        // The answer is the last action pushed, or 0 when nothing was pushed.
        EXPECT_EQ(action, k.pushed.empty() ? 0u : k.pushed.back());
        EXPECT_EQ(processed, k.pushed.empty() ? 0 : 1);
    }
}

TEST_F(TypeEHooksTest, DodgeTestsItsSideOnceInTenCalls) {
    std::vector<std::int32_t> sides = {1, -1, 0};
    int tests = 0;
    fake(game::actor_e_side_test, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 2), te_other);
        EXPECT_EQ(vexo::arg_u32(c, 3), 0x3F32B8C4u);
        vexo::return_s32(c, sides[static_cast<std::size_t>(tests++) % sides.size()]);
    });
    put_u32(te_actor + 0x80, te_other);
    // Three of the thirty draws lead to a side test. The sides 1, -1 and 0 come back in that order
    // and start 9, 8 and nothing.
    for (random = 0; random < 30; ++random) call(game::actor_e_dodge, {te_object, te_actor});
    EXPECT_EQ(tests, 3);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{9, 8}));
}

// Places the other record at z -10 with flag 0x100000 at +0x114 and a large record linked at
// +0x1E8. It fakes the carried count, the turn angle and the rotated look direction, so the answer
// depends on the object's x, the cone and those values.
class TypeESideTest : public TypeEHooksTest {
protected:
    void SetUp() override {
        TypeEHooksTest::SetUp();
        put_u32(te_other + 0x114, 0x100000);
        put_u32(te_other + 0x1E8, te_large);
        put_f32(te_other + 0x10, -10.0f);
        put_f64(0x800FC470, 1.0);
        put_f32(0x800FC468, 1.0f);
        put_f32(0x800FC460, 0.4f);
        put_f32(0x800FC464, 0.6f);
        fake(game::obj_type_short, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, carry_count); });
        fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
        fake_at(0x002C2A00, [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, turn); });
        // The angle table comes with the cartridge: stand in the arc cosine it tabulates.
        fake(game::math_trig_table,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::acos(vexo::fpr_f32(c, 12))); });
        fake(game::obj_rotate_offset, [](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t out = vexo::arg_u32(c, 0);
            vexo::store_f32(r, out, 0.0f);
            vexo::store_f32(r, out + 4, 0.0f);
            vexo::store_f32(r, out + 8, 1.0f);  // W looks along +z, toward the object
        });
    }
    std::int32_t side(std::uint32_t other, float cone) {
        call(game::actor_e_side_test, {te_object, te_actor, other, std::bit_cast<std::uint32_t>(cone)});
        return static_cast<std::int32_t>(v0());
    }
    std::int32_t carry_count = 1;
    float turn = 0.0f;
};

TEST_F(TypeESideTest, AnswersTheSideInsideTheCone) {
    // Negative x answers 1 and positive x answers -1. At x 20 the direction lies well off the +z
    // look, so only the wider cone of 1.5 includes it.
    put_f32(te_object + 0x08, -1.0f);
    EXPECT_EQ(side(te_other, 0.5f), 1);
    put_f32(te_object + 0x08, 1.0f);
    EXPECT_EQ(side(te_other, 0.5f), -1);
    put_f32(te_object + 0x08, 20.0f);  // outside a cone of 0.5 either side
    EXPECT_EQ(side(te_other, 0.5f), 0);
    EXPECT_EQ(side(te_other, 1.5f), -1);
}

TEST_F(TypeESideTest, Answers0ForNoPlayerAFewCarriedAndTheAngleGap) {
    put_f32(te_object + 0x08, 1.0f);
    EXPECT_EQ(side(0, 0.5f), 0);
    // Flag 0x400000 in place of 0x100000 answers 0, while 0x200000 still passes on to the carried
    // count, the link and the turn checks below.
    put_u32(te_other + 0x114, 0x400000);
    EXPECT_EQ(side(te_other, 0.5f), 0);
    put_u32(te_other + 0x114, 0x200000);
    carry_count = 0;
    EXPECT_EQ(side(te_other, 0.5f), 0);
    carry_count = 1;
    put_u32(te_other + 0x1E8, 0);  // no large record linked
    EXPECT_EQ(side(te_other, 0.5f), 0);
    put_u32(te_other + 0x1E8, te_large);
    // With x at 1, a turn of -0.5 answers 0 and a turn of 0.6 answers -1.
    turn = -0.5f;
    EXPECT_EQ(side(te_other, 0.5f), 0);
    turn = 0.6f;
    EXPECT_EQ(side(te_other, 0.5f), -1);
}

TEST_F(TypeEHooksTest, HookTracksTheLargeRecordAndReactsToThePackedIds) {
    put_u32(0x801647A4, te_large);
    put_f32(0x800FC3B4, 0.0f);
    put_f32(0x800FC3B8, 1000.0f);
    std::vector<std::uint32_t> limits;
    // Sensing always reports the angle 0.7, which the clamp fake checks it receives as its fourth
    // argument.
    fake(game::obj_float_step, [](std::uint8_t* r, MipsContext* c) { vexo::store_f32(r, vexo::arg_u32(c, 2) + 8, 0.7f); });
    fake(game::obj_clamp_step, [&](std::uint8_t*, MipsContext* c) {
        limits.push_back(vexo::arg_u32(c, 2));
        EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 3)), 0.7f);
    });
    struct Case {
        const char* what;
        std::uint8_t state;
        float ids;
        std::vector<std::uint32_t> started;
        std::uint32_t flag;
    };
    // 200.0 is 0x43480000 and 201.0 0x43490000: their high halves are the packed numbers.
    const Case cases[] = {
        {"id 200", 3, 17224.5f, {18}, 1},
        {"id 201 above its threshold", 3, 1000.0f + 17225.0f, {4}, 0},
        {"state 13 ignores the ids", 13, 17224.0f, {}, 7},
        {"state 26 ignores the ids", 26, 17224.0f, {}, 7},
        {"no id", 3, 5.0f, {}, 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        started.clear();
        // The flag word is reset to 7 in each row, so any other value shows the hook wrote it.
        put_u32(0x8016A8C0, 7);
        put_u8(te_actor + 0x34, k.state);
        put_f32(te_actor + 0x1BC, k.ids);
        call(game::actor_e_hook, {te_object, te_actor, 0});
        EXPECT_EQ(started, k.started);
        EXPECT_EQ(u32_at(0x8016A8C0), k.flag);
    }
    // The hook stores the large record as the target at actor +0x80. It clamps once per call,
    // giving five limits over five rows, the first checked here as float bits.
    EXPECT_EQ(u32_at(te_actor + 0x80), te_large);
    EXPECT_EQ(limits.size(), 5u);
    EXPECT_EQ(limits[0], 0x3EB2B8C4u);
}

TEST_F(TypeEHooksTest, SetUpFillsTheHandlersHealthCeilingAndHomePoint) {
    put_u32(0x8015ABD0, te_points);
    put_u32(te_points, 0x10);
    put_u32(0x8015ABD4, 3);
    const float xs[] = {1.0f, 2.0f, 3.0f};
    const std::uint16_t flags[] = {0x2, 0x1, 0x1};
    // Point records sit 0x10 apart from te_points + 8, with x first and a flag half-word at +0xC;
    // three are counted at 0x8015ABD4.
    for (std::uint32_t i = 0; i < 3; ++i) {
        put_f32(te_points + 8 + 0x10 * i, xs[i]);
        put_u16(te_points + 8 + 0x10 * i + 0xC, flags[i]);
    }
    put_f32(0x800FA444, 1.0f);
    put_f32(0x800FC3BC, 2.5f);
    put_f32(0x800FC3C0, 2.5f);
    put_f32(te_object + 0x0C, 40.0f);
    put_u32(te_object + 0x114, 0x01000001);
    put_u32(0x8016A8C0, 1);
    std::vector<std::uint32_t> inits;
    fake_at(0x002091CC, [&](std::uint8_t*, MipsContext* c) {
        inits.push_back(vexo::arg_u32(c, 0));
        inits.push_back(vexo::arg_u32(c, 1));
    });
    call(game::actor_type_init_e, {te_object, te_actor});
    // Setup installs fixed handler words at actor +0x158, +0x15C and +0x144.
    EXPECT_EQ(u32_at(te_actor + 0x158), 0x002A82D8u);
    EXPECT_EQ(u32_at(te_actor + 0x15C), 0x002A679Cu);
    EXPECT_EQ(u32_at(te_actor + 0x144), 0x002A7F8Cu);
    // Health, its second copy and the global at 0x8016A830 all become 256000.
    EXPECT_EQ(u32_at(te_actor + 0x04), 256000u);
    EXPECT_EQ(u32_at(te_actor + 0x08), 256000u);
    EXPECT_EQ(u32_at(0x8016A830), 256000u);
    EXPECT_EQ(u32_at(0x8016A8C0), 0u);
    // Of the flags 0x01000001, only bit 0 survives.
    EXPECT_EQ(u32_at(te_object + 0x114), 1u);
    EXPECT_EQ(u16_at(te_sub + 0x98), 1);
    EXPECT_FLOAT_EQ(f32_at(te_actor + 0x74), 2.5f);
    // The routine at 0x002091CC receives 0x8016A840 and the object.
    EXPECT_EQ(inits, (std::vector<std::uint32_t>{0x8016A840, te_object}));
    EXPECT_EQ(u32_at(0x8015B0A0 + 0x40), te_object);
    EXPECT_EQ(f32_at(0x8016A8BC), 40.0f);
    // 0x8016A8B0 ends at 2.0, the x of the first point flagged 0x1, and 0x8016A8BC takes the
    // object's 40.0 from +0x0C.
    EXPECT_EQ(f32_at(0x8016A8B0), 2.0f);
    EXPECT_EQ(started, std::vector<std::uint32_t>{0});
    EXPECT_EQ(u8_at(te_actor + 0x35), 0xFF);
}

class TypeELookTest : public TypeEHooksTest {
protected:
    void SetUp() override {
        TypeEHooksTest::SetUp();
        put_u32(te_actor + 0x80, te_other);
        put_u8(te_model + 0x18, 1);
        put_u8(te_model + 0x19, 3);
        put_u8(te_model + 0x1A, 2);
        put_f32(0x800FC3B0, 0.5f);
        put_f32(te_actor + 0x24, 0.4f);
        put_f32(te_actor + 0x28, 0.4f);
        // Both lookups are faked: res_get answers item, and chunk_ptr always answers the model
        // record, whose bytes at +0x18 to +0x1A the tests vary.
        fake(game::res_get, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(item)); });
        fake(game::chunk_ptr, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(te_model)); });
    }
    void track() { call(game::actor_e_look_track, {te_object, te_actor, 0}); }
    std::uint32_t item = te_item;
};

TEST_F(TypeELookTest, LeavesTheAnglesWithoutTargetModelOrLookRange) {
    struct Case {
        const char* what;
        std::uint8_t state;
        std::uint32_t target, item;
        std::int8_t first, count;
    };
    const Case cases[] = {
        {"no target", 3, 0, te_item, 1, 2},
        {"state 15", 15, te_other, te_item, 1, 2},
        {"no model item", 3, te_other, 0, 1, 2},
        {"no look range", 3, te_other, te_item, -1, 2},
        {"no joints", 3, te_other, te_item, 1, 0},
    };
    // Health 0 would pull the angles toward zero, as the next test shows, so an unchanged 0.4
    // proves each row returns before that step.
    put_u32(te_actor + 0x04, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put_u8(te_actor + 0x34, k.state);
        put_u32(te_actor + 0x80, k.target);
        item = k.item;
        put_u8(te_model + 0x18, static_cast<std::uint8_t>(k.first));
        put_u8(te_model + 0x1A, static_cast<std::uint8_t>(k.count));
        track();
        EXPECT_EQ(f32_at(te_actor + 0x24), 0.4f);
        EXPECT_EQ(f32_at(te_actor + 0x28), 0.4f);
    }
}

TEST_F(TypeELookTest, WithNoHealthMovesBothAnglesBackTowardZero) {
    put_u32(te_actor + 0x04, 0);
    track();
    // Each angle is halved from 0.4 to 0.2, which matches the 0.5 placed at 0x800FC3B0.
    EXPECT_FLOAT_EQ(f32_at(te_actor + 0x24), 0.2f);
    EXPECT_FLOAT_EQ(f32_at(te_actor + 0x28), 0.2f);
}

TEST_F(TypeEHooksTest, JointCallbackTurnsOnlyTheJointsOfTheLookRange) {
    constexpr std::uint32_t joint = 0x803B0000, matrix = 0x803C0000;
    put_u32(joint + 0x8, te_object);
    put_u32(joint + 0x1C, te_model);
    put_u8(te_model + 0x18, 2);
    put_u8(te_model + 0x19, 3);
    put_u32(te_object + 0x1A4, 0x11);
    put_u32(te_object + 0x1A8, 0x22);
    std::vector<std::uint32_t> turns;
    fake(game::math_mtx_postrotate_z, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), matrix);
        turns.push_back(vexo::arg_u32(c, 1));
    });
    fake_at(0x0026372C, [&](std::uint8_t*, MipsContext* c) { turns.push_back(vexo::arg_u32(c, 1)); });
    // Only joints 2 and 3 turn, with model bytes 2 and 3 at +0x18 and +0x19. Each adds the pair
    // 0x11 and 0x22 from object +0x1A4 and +0x1A8 through the two recorded routines.
    for (const std::uint32_t j : {1u, 2u, 3u, 4u}) {
        put_u32(joint + 0x4, j);
        call(game::actor_e_joint, {matrix, joint});
    }
    EXPECT_EQ(turns, (std::vector<std::uint32_t>{0x11, 0x22, 0x11, 0x22}));
}

}  // namespace
}  // namespace behaviour_test
