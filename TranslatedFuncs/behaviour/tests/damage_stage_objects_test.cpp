// The object with damage stages: hit acceptance, hit points, the stage choice, what a change
// requests, destruction and breaking, the draw handler and the wait routine.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Emulated addresses the tests write and read: the object record, its actor block 0x180 bytes in,
// the sub-record the object points to, the hit record handed to the hit routine, and the word the
// tests treat as the world mode.
constexpr std::uint32_t dmg_obj = 0x80300000;
constexpr std::uint32_t dmg_act = dmg_obj + 0x180;
constexpr std::uint32_t dmg_sub = 0x80310000;
constexpr std::uint32_t dmg_hit = 0x80320000;
constexpr std::uint32_t dmg_world = 0x8013DC70;

// Every test below starts from one object with 100 hit points and filled per-stage tables. Each
// listed routine is replaced by a recorder, so a test can check which routines were requested, in
// what order and with which arguments.
class DamageStageTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // The routines reach the per-kind settings through this pointer at object +0x18, so every
        // sub-record write below depends on it.
        put_u32(dmg_obj + 0x18, dmg_sub);
        put_u32(dmg_sub + 0x18, 0x1);  // accepts plain hits
        put_f32(0x800FC620, 100.0f);
        put_f32(0x800FC624, 2147483648.0f);
        // Hit points at actor +4 and the value at +8 both start at 100. A hit of n therefore
        // leaves 100 - n, and a refill restores whatever +8 holds.
        put_u32(dmg_act + 4, 100);
        put_u32(dmg_act + 8, 100);
        // Default ids: in the stage-change test the word at +0x38 is passed to the sound routine
        // and the word at +0x34 to the effect routine.
        put_u32(dmg_sub + 0x34, 0xFFFFFFFF);
        put_u32(dmg_sub + 0x38, 0xFFFFFFFF);
        put_u8(dmg_sub + 0x16, 0xFE);
        // Per stage i, the byte at +0x60+i is the stage value written to actor +0x160 and object
        // +1, and the byte at +0x64+i goes to actor +0x164. The byte at +0x68+i is the threshold,
        // and 100 keeps every stage out of play until a test lowers it.
        for (std::uint32_t i = 0; i < 4; ++i) {
            put_u8(dmg_sub + 0x60 + i, static_cast<std::uint8_t>(10 + i));
            put_u8(dmg_sub + 0x64 + i, static_cast<std::uint8_t>(20 + i));
            put_u8(dmg_sub + 0x68 + i, 100);
        }
        // The names are only labels for the expected call lists; the addresses are what the hit,
        // destroyed and broken routines call.
        log_at(0x0024B628, "sound");
        log_at(0x002C1DDC, "effect");
        log_at(0x00241B68, "sync");
        log_at(0x002BEE34, "state");
        log_at(0x00269D10, "links");
        log_at(0x002538E0, "dispatch");
        log_at(0x00277130, "bit");
        log_at(0x0027FEA0, "falloff");
        log_at(0x002C2B5C, "trigger");
        log_at(0x0020938C, "drop");
    }
    // The lambda copies name, because it outlives this call. It appends one entry to calls and one
    // to args per call, so args[k] holds the first four register arguments of the k-th recorded
    // call.
    void log_at(std::uint32_t addr, std::string name) {
        fake_at(addr, [this, name](std::uint8_t*, MipsContext* c) {
            calls.push_back(name);
            args.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
        });
    }
    // The amount goes to hit record +4 and the hit kind to +0xC. The hit routine then runs with
    // the object, the actor block and the hit record as its three arguments.
    void hit(std::int32_t amount, std::uint32_t hit_class = 0) {
        put_u32(dmg_hit + 4, static_cast<std::uint32_t>(amount));
        put_u32(dmg_hit + 0xC, hit_class);
        call(game::actor_dmg_hit, {dmg_obj, dmg_act, dmg_hit});
    }
    // The recorders only append and nothing clears these lists between calls, so tests that make
    // several calls clear them by hand.
    std::vector<std::string> calls;
    std::vector<std::vector<std::uint32_t>> args;
};

// The flag word at sub +0x18 decides which hit kinds do damage. In the cases, bit 0x1 admits kind
// 0 and bit 0x2 admits kind 0x200; with 0x0 nothing is admitted. An admitted hit of 1 takes 100
// down to 99.
TEST_F(DamageStageTest, HitAcceptanceByKind) {
    struct Case {
        std::uint32_t flags, hit_class;
        bool accepted;
    };
    for (const Case c : {Case{0x1, 0, true},
                         {0x1, 0x200, false},
                         {0x2, 0x200, true},
                         {0x2, 0, false},
                         {0x3, 0x200, true},
                         {0x0, 0, false}}) {
        put_u32(dmg_sub + 0x18, c.flags);
        // Hit points are reset on every pass so that each case starts from 100.
        put_u32(dmg_act + 4, 100);
        hit(1, c.hit_class);
        EXPECT_EQ(u32_at(dmg_act + 4), c.accepted ? 99u : 100u) << c.flags << " " << c.hit_class;
    }
}

// With p the hit points left, the stage is the entry whose threshold is the smallest one at or
// above p. For example, thresholds {50, 30, 30, 80} with p = 25 give 30 at indices 1 and 2. Index
// 1 wins, so the stage is 11 and the second value is 21. When no entry applies, the stage is 0 and
// the second value is 0xFFFFFFFE.
TEST_F(DamageStageTest, StageChoiceByThresholds) {
    struct Case {
        std::uint8_t thresholds[4];
        std::int32_t left;
        std::uint32_t stage, second;
    };
    const Case cases[] = {
        {{100, 100, 100, 100}, 1, 0, 0xFFFFFFFE},  // thresholds of 100 never apply
        {{50, 30, 30, 80}, 25, 11, 21},            // smallest not below p; the tie takes the lower index
        {{50, 30, 30, 80}, 31, 10, 20},
        {{50, 30, 30, 80}, 81, 0, 0xFFFFFFFE},  // none at or above 81
        {{99, 255, 0, 0}, 99, 10, 20},          // 255 is no candidate above best
        {{5, 0, 0, 0}, 0, 0, 0},                // not reached: hit points 0 destroy instead
    };
    for (const Case& c : cases) {
        for (std::uint32_t i = 0; i < 4; ++i) put_u8(dmg_sub + 0x68 + i, c.thresholds[i]);
        put_u32(dmg_act + 4, 100);
        // Seeding 0x77 shows that the routine really rewrites object +1, including with a stage of
        // 0.
        put_u8(dmg_obj + 1, 0x77);
        hit(100 - c.left);
        // A hit that reaches 0 goes to destruction, so there is no stage result to check.
        if (c.left == 0) continue;
        EXPECT_EQ(u32_at(dmg_act + 0x160), c.stage) << &c - cases;
        EXPECT_EQ(u32_at(dmg_act + 0x164), c.second) << &c - cases;
        EXPECT_EQ(u8_at(dmg_obj + 1), c.stage) << &c - cases;
    }
}

// The first hit leaves 90, all thresholds are still 100, and stage 0 stays: no routine is
// requested and object +6 stays 0. The type halfword at object +0xF8 being 1644 is what sets the
// flash word at actor +0x168.
TEST_F(DamageStageTest, AHitThatChangesNoStageRequestsNothing) {
    put_u32(dmg_world, 4);
    put_u32(dmg_sub + 0x34, 7);
    put_u32(dmg_sub + 0x38, 0x00000123);
    put_u16(0xF8 + dmg_obj, 1644);
    put_u8(dmg_obj + 1, 0);
    put_u8(dmg_obj + 6, 0);
    hit(10);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(u32_at(dmg_act + 4), 90u);
    EXPECT_EQ(u32_at(dmg_act + 0x168), 1u) << "type 1644 flashes on the next draw";
    EXPECT_EQ(u32_at(dmg_act + 0x164), 0xFFFFFFFEu);
    EXPECT_EQ(u8_at(dmg_obj + 6), 0u);

    // A change in world mode 4 requests the sound and the effect.
    put_u8(dmg_sub + 0x68, 80);
    // With threshold 80 at index 0, the second hit leaves 80 and selects stage 10, which is a
    // change. The sound routine gets sub +0x38 (0x123), the effect routine gets sub +0x34 (7) as
    // its second argument, the sync routine gets 1, and object +6 becomes 1.
    hit(10);
    EXPECT_EQ(calls, (std::vector<std::string>{"sound", "effect", "sync"}));
    EXPECT_EQ(args[0][0], 0x123u);
    EXPECT_EQ(args[1][1], 7u);
    EXPECT_EQ(args[2][0], 1u);
    EXPECT_EQ(u8_at(dmg_obj + 6), 1u);

    // Outside world mode 4 only the sync request.
    calls.clear();
    put_u32(dmg_world, 2);
    // Threshold 70 at index 1 is now the smallest at or above the 70 points left, so the third hit
    // moves to stage 11, another change.
    put_u8(dmg_sub + 0x69, 70);
    hit(10);
    EXPECT_EQ(calls, (std::vector<std::string>{"sync"}));
}

TEST_F(DamageStageTest, HitPointsNeverGoNegativeAndZeroDestroys) {
    // A hit of 250 against 100 points clamps to 0 instead of going negative. Reaching 0 requests
    // the state routine with third argument 1 and then the sync routine, and it sets object +6.
    hit(250);
    EXPECT_EQ(u32_at(dmg_act + 4), 0u);
    EXPECT_EQ(calls, (std::vector<std::string>{"state", "sync"}));
    EXPECT_EQ(args[0][2], 1u);
    EXPECT_EQ(u8_at(dmg_obj + 6), 1u);

    calls.clear();
    args.clear();
    // 0x41 keeps bit 0x1 so that kind-0 hits still land. A hit of 5 against 5 points reaches
    // exactly 0.
    put_u32(dmg_sub + 0x18, 0x41);
    put_u32(dmg_act + 4, 5);
    hit(5);
    EXPECT_EQ(args[0][2], 2u) << "flag 0x40 destroys into state 2";
}

// For type 1613, reaching 0 does not destroy. Hit points go back to the 60 at actor +8, the stage
// returns to 0, and the 0x2100 bits of object +0x114 and the 0x100 bit of sub +4 are cleared. The
// dispatch routine (third argument 42) and the links routine (second argument 1) are requested
// instead of state and sync.
TEST_F(DamageStageTest, Type1613RefillsInsteadOfBreaking) {
    put_u16(dmg_obj + 0xF8, 1613);
    put_u32(dmg_obj + 0x114, 0x2101);
    put_u32(dmg_sub + 4, 0x101);
    put_u32(dmg_act + 8, 60);
    put_u32(dmg_act + 4, 3);
    put_f32(0x8015B088, 1.0f);
    hit(5);
    EXPECT_EQ(u32_at(dmg_act + 4), 60u);
    EXPECT_EQ(u32_at(dmg_act + 0x160), 0u);
    EXPECT_EQ(u32_at(dmg_obj + 0x114), 0x1u);
    EXPECT_EQ(u32_at(dmg_sub + 4), 0x1u);
    EXPECT_EQ(calls, (std::vector<std::string>{"dispatch", "links"}));
    EXPECT_EQ(args[0][2], 42u);
    EXPECT_EQ(args[1][1], 1u);
}

// The destroyed routine requests bit, links, falloff, trigger and drop in that order. The falloff
// call gets the world word's address, 3 and object +8. The trigger call gets the object, the actor
// block, 4 and sub +0x3C. The flag word 0x12100 ends at 0 while the mode stays 4.
TEST_F(DamageStageTest, DestroyedInWorldMode4KeepsTheDoneFlagUnlessTheModeChanged) {
    put_u32(dmg_world, 4);
    put_u32(dmg_act + 4, 0);
    put_u32(dmg_obj + 0x114, 0x12100);
    put_u32(dmg_sub + 0x3C, 0x11);
    put_u32(dmg_sub + 0x40, 0x22);
    call(game::actor_dmg_destroyed, {dmg_obj, dmg_act});
    EXPECT_EQ(calls, (std::vector<std::string>{"bit", "links", "falloff", "trigger", "drop"}));
    EXPECT_EQ(args[0][2], 1u);
    EXPECT_EQ(args[1][1], 0x40000u);
    EXPECT_EQ(args[2], (std::vector<std::uint32_t>{dmg_world, 3, dmg_obj + 8, args[2][3]}));
    EXPECT_EQ(args[3], (std::vector<std::uint32_t>{dmg_obj, dmg_act, 4, 0x11}));
    EXPECT_EQ(u32_at(dmg_obj + 0x114), 0x0u);

    // A call that leaves world mode 4 lets the done flag through.
    fake_at(0x0020938C, [](std::uint8_t* r, MipsContext*) { vexo::store_u32(r, dmg_world, 2); });
    put_u32(dmg_world, 4);
    put_u32(dmg_sub + 0x30, 1);
    put_u32(dmg_obj + 0x114, 0x2100);
    call(game::actor_dmg_destroyed, {dmg_obj, dmg_act});
    EXPECT_EQ(u32_at(dmg_obj + 0x114), 0x8002000u);
}

// The broken routine never requests the bit routine. The sound routine gets sub +0x4C, and the
// trigger routine gets 8 as its third argument.
TEST_F(DamageStageTest, BrokenLeavesTheBitAlone) {
    put_u32(dmg_world, 4);
    put_u32(dmg_obj + 0x114, 0x12100);
    put_u32(dmg_sub + 0x48, 9);
    put_u32(dmg_sub + 0x4C, 0x00000200);
    call(game::actor_dmg_broken, {dmg_obj, dmg_act});
    EXPECT_EQ(calls, (std::vector<std::string>{"links", "sound", "effect", "trigger"}));
    EXPECT_EQ(args[1][0], 0x200u);
    EXPECT_EQ(args[3][2], 8u);
    EXPECT_EQ(u32_at(dmg_obj + 0x114), 0x0u);
}

TEST_F(DamageStageTest, SetupStartAndDraw) {
    put_u8(dmg_obj + 3, 0xFD);
    // Setup stores a pointer at actor +0x2C, three routine addresses at +0x140 to +0x148 and
    // 0xFFFFFFFD as the second value, then sets the flag word to 0x2000000.
    call(game::actor_dmg_setup, {dmg_obj, dmg_act});
    EXPECT_EQ(u32_at(dmg_act + 0x2C), 0x801092B0u);
    EXPECT_EQ(u32_at(dmg_act + 0x140), 0x002AD3DCu);
    EXPECT_EQ(u32_at(dmg_act + 0x144), 0x002AD6B4u);
    EXPECT_EQ(u32_at(dmg_act + 0x148), 0x002ACE70u);
    EXPECT_EQ(u32_at(dmg_act + 0x164), 0xFFFFFFFDu);
    EXPECT_EQ(u32_at(dmg_obj + 0x114), 0x2000000u);

    constexpr std::uint32_t context = 0x80330000;
    put_u32(dmg_act + 0x160, 33);
    call(game::actor_dmg_draw, {dmg_obj, dmg_act, context});
    EXPECT_EQ(u32_at(dmg_obj + 0x18C), 2u) << "the stage value modulo 32";
    std::vector<std::uint32_t> batch;
    // The batch routine is only reached once the context word is 1 and the word at 0x80104E6C is
    // 1. It then gets context +0xC and +0x10, object +0x150+24 and the second value left by setup.
    fake_at(0x0025DEDC, [&](std::uint8_t* r, MipsContext* c) {
        batch = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 2)};
    });
    put_u32(context, 1);
    put_u32(context + 0xC, 0xA);
    put_u32(context + 0x10, 0xB);
    put_u32(0x80104E6C, 1);
    call(game::actor_dmg_draw, {dmg_obj, dmg_act, context});
    EXPECT_EQ(batch, (std::vector<std::uint32_t>{0xA, 0xB, dmg_obj + 0x150 + 24, 0xFFFFFFFD}));

    bool flashed = false;
    // While the flash word is set, the draw stores 3 at 0x80103A50 and the float from 0x800FC628
    // at 0x80103A64 before calling this routine. Afterwards it clears both 0x80103A50 and the
    // flash word, so a flash lasts exactly one draw.
    fake_at(0x00237E20, [&](std::uint8_t* r, MipsContext*) {
        flashed = vexo::load_u32(r, 0x80103A50) == 3 && vexo::load_f32(r, 0x80103A64) == 0.5f;
    });
    put_f32(0x800FC628, 0.5f);
    put_u32(dmg_act + 0x168, 1);
    call(game::actor_dmg_draw, {dmg_obj, dmg_act, context});
    EXPECT_TRUE(flashed);
    EXPECT_EQ(u32_at(0x80103A50), 0u);
    EXPECT_EQ(u32_at(dmg_act + 0x168), 0u);
}

// With the wait enabled at sub +0x1C, the timer at actor +0x40 is held at 0 while the player's
// view box overlaps the object box and the visibility routine returns nonzero. Otherwise the state
// routine is requested. The object box runs from 0 to 2 on each axis and the view box from 1 to 3.
TEST_F(DamageStageTest, WaitStepHoldsWhileThePlayersBoxKeepsIt) {
    constexpr std::uint32_t player = 0x80340000;
    constexpr std::uint32_t view = 0x80350000;
    put_u32(dmg_sub + 0x1C, 1);
    put_u16(dmg_sub + 0x22, 0xFFFF);
    put_u32(dmg_sub + 0x18, 0x3);
    put_f32(dmg_act + 0x64, 2.0f);
    put_f32(dmg_act + 0x40, 3.0f);
    // The player is found through the word at 0x801647A4, which the replaced getter returns, and
    // its view record through player +0x6DC.
    put_u32(0x801647A4, player);
    put_u32(player + 0x6DC, view);
    for (std::uint32_t i = 0; i < 3; ++i) {
        put_f32(dmg_obj + 0xFC + 4 * i, 0.0f);
        put_f32(dmg_obj + 0x108 + 4 * i, 2.0f);
        put_f32(view + 0x350 + 4 * i, 1.0f);
        put_f32(view + 0x35C + 4 * i, 3.0f);
    }
    fake_at(0x002D52C8, [](std::uint8_t* r, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(vexo::load_u32(r, 0x801647A4)));
    });
    std::uint32_t visible = 1;
    // This checks that the visibility routine is handed view +0x2F0 and the object box starting at
    // object +0xFC.
    fake_at(0x00289CC8, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), view + 0x2F0);
        EXPECT_EQ(vexo::arg_u32(c, 1), dmg_obj + 0xFC);
        vexo::return_s32(c, static_cast<std::int32_t>(visible));
    });
    call(game::actor_dmg_wait_step, {dmg_obj, dmg_act});
    EXPECT_EQ(f32_at(dmg_act + 0x40), 0.0f) << "held";
    EXPECT_TRUE(calls.empty());

    visible = 0;
    put_f32(dmg_act + 0x40, 3.0f);
    call(game::actor_dmg_wait_step, {dmg_obj, dmg_act});
    EXPECT_EQ(calls, (std::vector<std::string>{"state"}));

    calls.clear();
    visible = 1;
    put_f32(view + 0x350, 2.0f);  // touching on x is no overlap
    call(game::actor_dmg_wait_step, {dmg_obj, dmg_act});
    EXPECT_EQ(calls, (std::vector<std::string>{"state"}));

    // The stage that holds the timer, and a disabled wait.
    calls.clear();
    // Matching sub +0x22 against the stage at actor +0x160 holds the timer at 0, even though the
    // boxes still only touch on x.
    put_u16(dmg_sub + 0x22, 4);
    put_u32(dmg_act + 0x160, 4);
    call(game::actor_dmg_wait_step, {dmg_obj, dmg_act});
    EXPECT_EQ(f32_at(dmg_act + 0x40), 0.0f);
    put_u32(dmg_act + 0x160, 0);
    // With the wait disabled and these halfwords set, the timer drops to 0 and nothing is
    // requested.
    put_u32(dmg_sub + 0x1C, 0);
    put_u16(dmg_sub + 0x2C, 5);
    put_u16(dmg_sub + 0x2E, 0xFFFF);
    put_f32(dmg_act + 0x40, 3.0f);
    call(game::actor_dmg_wait_step, {dmg_obj, dmg_act});
    EXPECT_EQ(f32_at(dmg_act + 0x40), 0.0f);
    EXPECT_TRUE(calls.empty());
}

TEST_F(DamageStageTest, WaitStepWithAPlayerWithoutViewRecordIsNotHeld) {
    put_u32(dmg_sub + 0x1C, 1);
    put_u16(dmg_sub + 0x22, 0xFFFF);
    put_u32(dmg_sub + 0x18, 0x3);
    put_f32(dmg_act + 0x64, 2.0f);
    put_f32(dmg_act + 0x40, 3.0f);
    put_u32(0x80340000 + 0x6DC, 0);  // the player has no view record
    // A player record with no view record skips the visibility test entirely and counts as not
    // held.
    fake_at(0x002D52C8, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x80340000); });
    fake_at(0x00289CC8, [](std::uint8_t*, MipsContext* c) {
        ADD_FAILURE() << "no view record: no visibility test";
        vexo::return_s32(c, 1);
    });
    call(game::actor_dmg_wait_step, {dmg_obj, dmg_act});
    EXPECT_EQ(calls, (std::vector<std::string>{"state"}));
}

}  // namespace
}  // namespace behaviour_test
