// The large record's state handlers: the switch into state 2 and its enter hook, the handler
// pairs, restart and leave, the small state tests, the animation by speed, the motion reset,
// sound ids, step sounds, landing and regeneration.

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

// Fixed addresses in emulated memory that the tests use as records. They stand for the large
// record, the second record passed to the handlers, the type record and selection byte the large
// record points at, and the sound entry the faked table lookup returns. state_table_at holds
// 24-byte entries indexed by state. state_mode is the word the handlers read as the mode; mode 0
// is outside a match in these tests.
constexpr std::uint32_t state_large = 0x80300000;
constexpr std::uint32_t state_other = 0x80310000;
constexpr std::uint32_t state_type = 0x80320000;
constexpr std::uint32_t state_selection = 0x80330000;
constexpr std::uint32_t state_sounds = 0x80340000;
constexpr std::uint32_t state_table_at = 0x8010A65C;
constexpr std::uint32_t state_mode = 0x801659C0;

// Routines of other parts of the game, faked at their game addresses.
constexpr std::uint32_t at_handler_common = 0x002D2EA4;
// Only the address is faked for these routines. The tests see each call's arguments and return a
// value of their choosing, and the real routine never runs.
constexpr std::uint32_t at_state_reset = 0x002C8110;
constexpr std::uint32_t at_retype_full = 0x002D3A18;
constexpr std::uint32_t at_hit_intake = 0x002C62A0;
constexpr std::uint32_t at_state_init = 0x0044D1F0;
constexpr std::uint32_t at_table20b_entry = 0x00203098;

// Fixture for every test. The large record's +0x18 word points at the type record and its +0x6D8
// word at the selection byte, so code that follows those pointers reads the addresses above.
class BigrecStateTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(state_large + 0x18, state_type);
        put_u32(state_large + 0x6D8, state_selection);
    }
    // Start of a state's 24-byte table entry. The tests use +0 as the enter hook, +0xC as flags
    // and +0x10 as the animation id; for example, state 2's entry is at 0x8010A65C + 48 =
    // 0x8010A68C.
    std::uint32_t entry(std::uint32_t state) { return state_table_at + 24 * state; }
    void put_s32(std::uint32_t at, std::int32_t v) { put_u32(at, static_cast<std::uint32_t>(v)); }
    std::int32_t s32_at(std::uint32_t at) { return static_cast<std::int32_t>(u32_at(at)); }
    // log_at and log push the fake's name to calls and its four argument registers to args in the
    // same step, so args[i] always belongs to calls[i]. The fake returns result in v0, and the
    // name is captured by value so the lambda keeps it.
    void log_at(std::uint32_t addr, std::string name, std::uint32_t result = 0) {
        fake_at(addr, [this, name, result](std::uint8_t*, MipsContext* c) {
            calls.push_back(name);
            args.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            vexo::return_s32(c, static_cast<std::int32_t>(result));
        });
    }
    void log(MipsFunction f, std::string name, std::uint32_t result = 0) {
        fake(f, [this, name, result](std::uint8_t*, MipsContext* c) {
            calls.push_back(name);
            args.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            vexo::return_s32(c, static_cast<std::int32_t>(result));
        });
    }
    std::vector<std::string> calls;
    std::vector<std::vector<std::uint32_t>> args;
};

// Starts the large record in state 7 with flags 0x70, bit 0x00800000 set in word 0x114, animation
// 999 and time 4.0. Entries 2 and 5 get flags 0x100 + state and animation 2000 + state, so loaded
// values show which entry was read. The faked low-bits check must receive the second record and
// returns low_bits.
class StartState2Test : public BigrecStateTest {
protected:
    void SetUp() override {
        BigrecStateTest::SetUp();
        fake(game::obj_kind1_low_bits, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), state_other);
            vexo::return_s32(c, low_bits);
        });
        put_u32(state_large + 0xCD0, 7);
        put_u32(state_large + 0xCE8, 0x70);
        put_u32(state_large + 0x114, 0x00800001);
        put_u32(state_large + 0xFC8, 999);
        put_f32(state_large + 0xCDC, 4.0f);
        for (std::uint32_t s : {2u, 5u}) {
            put_u32(entry(s) + 0xC, 0x100 + s);
            put_u32(entry(s) + 0x10, 2000 + s);
        }
    }
    std::int32_t low_bits = 1;
};

// A positive float at +0x20 of the second record, or a low-bits result of 0, makes the call return
// 0. State, word 0x114 and time then stay exactly as set up.
TEST_F(StartState2Test, ARisingOrUnsupportedRecordDoesNotSwitch) {
    struct Case {
        float rise;
        std::int32_t low_bits;
    };
    for (const Case c : {Case{0.001f, 1}, {0.0f, 0}}) {
        put_f32(state_other + 0x20, c.rise);
        low_bits = c.low_bits;
        call(game::bigrec_start_state_2, {state_large, state_other});
        EXPECT_EQ(v0(), 0u);
        EXPECT_EQ(u32_at(state_large + 0xCD0), 7u);
        EXPECT_EQ(u32_at(state_large + 0x114), 0x00800001u);
        EXPECT_EQ(f32_at(state_large + 0xCDC), 4.0f);
    }
}

// Traced: old state 7 goes to 0xCD4 and old flags 0x70 to 0xCE4. Entry 2 then supplies flags 0x102
// and animation 2002. Bit 0x00800000 of word 0x114 is cleared (0x00800001 becomes 0x1) and the
// time at 0xCDC is zeroed.
TEST_F(StartState2Test, SwitchRecordsThePreviousStateAndLoadsState2) {
    put_f32(state_other + 0x20, 0.0f);  // exactly 0 proceeds
    call(game::bigrec_start_state_2, {state_large, state_other});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(state_large + 0xCD0), 2u);
    EXPECT_EQ(u32_at(state_large + 0xCD4), 7u);
    EXPECT_EQ(u32_at(state_large + 0xCE4), 0x70u);
    EXPECT_EQ(u32_at(state_large + 0xCE8), 0x102u);
    EXPECT_EQ(u32_at(state_large + 0xFC8), 2002u);
    EXPECT_EQ(u32_at(state_large + 0x114), 0x00000001u);
    EXPECT_EQ(f32_at(state_large + 0xCDC), 0.0f);

    // An animation word of 0 in the entry is not copied, so the record keeps its own 999.
    put_u32(entry(2) + 0x10, 0);
    put_u32(state_large + 0xFC8, 999);
    call(game::bigrec_start_state_2, {state_large, state_other});
    EXPECT_EQ(u32_at(state_large + 0xFC8), 999u) << "an animation id of 0 keeps the record's";
}

// With a hook word in entry 2, the hook receives both records once state 2, previous state 7 and
// the cleared 0x114 bit are stored, but before the new flags load (0xCE8 still 0x70). It moves the
// record to state 5, and the load then takes entry 5's 0x105 and 2005. The time is not zeroed on
// this path.
TEST_F(StartState2Test, TheEnterHookRunsBetweenSaveAndLoadAndMayMoveOn) {
    constexpr std::uint32_t hook = 0x00400200;
    put_u32(entry(2), hook);
    std::vector<std::uint32_t> seen;
    fake_at(hook, [&](std::uint8_t* r, MipsContext* c) {
        seen = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::load_u32(r, state_large + 0xCD0),
                vexo::load_u32(r, state_large + 0xCD4), vexo::load_u32(r, state_large + 0xCE8),
                vexo::load_u32(r, state_large + 0x114)};
        vexo::store_u32(r, state_large + 0xCD0, 5);
    });
    call(game::bigrec_start_state_2, {state_large, state_other});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{state_large, state_other, 2, 7, 0x70, 0x1}));
    EXPECT_EQ(u32_at(state_large + 0xCE8), 0x105u) << "the flags of the state the hook moved to";
    EXPECT_EQ(u32_at(state_large + 0xFC8), 2005u);
    EXPECT_EQ(f32_at(state_large + 0xCDC), 4.0f) << "the time in state 2 is left alone";
}

// In mode 0 freeze returns 0 and writes nothing. In mode 2 it clears 0x00800000 and sets
// 0x01000000 in word 0x114, so 0x00800010 becomes 0x01000010, which is also returned. It also
// stores animation 1 and zeroes the three floats at 0x1C..0x24.
TEST_F(BigrecStateTest, FreezeStopsTheRecordInAMatch) {
    put_f32(state_large + 0x1C, 1.0f);
    put_f32(state_large + 0x20, 2.0f);
    put_f32(state_large + 0x24, 3.0f);
    put_u32(state_large + 0x114, 0x00800010);
    put_u32(state_large + 0xFC8, 55);
    call(game::bigrec_handler_freeze, {state_large});
    EXPECT_EQ(v0(), 0u) << "outside a match nothing changes";
    EXPECT_EQ(u32_at(state_large + 0x114), 0x00800010u);
    EXPECT_EQ(u32_at(state_large + 0xFC8), 55u);

    put_u32(state_mode, 2);
    call(game::bigrec_handler_freeze, {state_large});
    EXPECT_EQ(v0(), 0x01000010u) << "the flags written";
    EXPECT_EQ(u32_at(state_large + 0x114), 0x01000010u);
    EXPECT_EQ(u32_at(state_large + 0xFC8), 1u);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(u32_at(state_large + 0x1C + 4 * i), 0u);

    // Once word 0x14 is nonzero, both mode 0 and mode 2 call scene_rec136_get(0x8013DC70, that
    // word) and return its result.
    put_u32(state_large + 0x14, 0x80350000);
    log(game::scene_rec136_get, "region", 0x80360000);
    for (const std::uint32_t mode : {0u, 2u}) {
        put_u32(state_mode, mode);
        call(game::bigrec_handler_freeze, {state_large});
        EXPECT_EQ(v0(), 0x80360000u);
        EXPECT_EQ(args.back()[0], 0x8013DC70u);
        EXPECT_EQ(args.back()[1], 0x80350000u);
    }
}

// Twelve routine pairs sit 0x38 bytes apart from 0x002D84CC, each second routine 0x1C after its
// first; pair 3's second is at 0x002D8590. The first calls freeze with both records and 0 in place
// of the third argument 0x77. The second calls the common handler. Each returns its callee's v0
// (0x11 or 0x22).
TEST_F(BigrecStateTest, HandlerPairsForwardWithTheirArguments) {
    log(game::bigrec_handler_freeze, "freeze", 0x11);
    log_at(at_handler_common, "common", 0x22);
    const std::uint32_t first = 0x002D84CC;
    for (std::uint32_t pair = 0; pair < 12; ++pair) {
        for (std::uint32_t second = 0; second < 2; ++second) {
            calls.clear();
            args.clear();
            call_at(first + 0x38 * pair + 0x1C * second, {state_large, state_other, 0x77});
            ASSERT_EQ(calls, std::vector<std::string>{second != 0 ? "common" : "freeze"}) << pair;
            EXPECT_EQ(args[0][0], state_large);
            EXPECT_EQ(args[0][1], state_other);
            if (second == 0) {
                EXPECT_EQ(args[0][2], 0u);
            }
            EXPECT_EQ(v0(), second != 0 ? 0x22u : 0x11u);
        }
    }
}

// Every case calls init, then reset with (record, word 0xB14, 0, 1) and 1 as the fifth,
// stack-passed argument. Retype follows only in mode 5 with a nonzero selection byte, so modes 4
// and 0 skip it even with a selection.
TEST_F(BigrecStateTest, RestartResetsAndRetypesOnlyWithASelection) {
    log_at(at_state_init, "init");
    log_at(at_retype_full, "retype");
    put_u32(state_large + 0xB14, 0x4455);
    std::uint32_t fifth = 0;
    fake_at(at_state_reset, [&](std::uint8_t* r, MipsContext* c) {
        calls.push_back("reset");
        args.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
        // Stack index 0 is the first argument past the four argument registers.
        fifth = vexo::stack_arg_u32(r, c, 0);
    });
    struct Case {
        std::uint32_t mode;
        std::uint8_t selection;
        bool retype;
    };
    for (const Case c : {Case{5, 1, true}, {5, 0, false}, {4, 1, false}, {0, 1, false}}) {
        calls.clear();
        args.clear();
        put_u32(state_mode, c.mode);
        put_u8(state_selection, c.selection);
        call(game::bigrec_restart, {state_large});
        std::vector<std::string> expected{"init", "reset"};
        if (c.retype) expected.push_back("retype");
        EXPECT_EQ(calls, expected) << c.mode << " " << int{c.selection};
        EXPECT_EQ(args[1], (std::vector<std::uint32_t>{state_large, 0x4455, 0, 1}));
        EXPECT_EQ(fifth, 1u);
    }
}

// When progress_rec_get returns -1 the record restarts. reset gets (record, word 0xB14, 2 if the
// count word at 0x8016478C exceeds 1 else 0, 1) and a fifth argument of 0, then init runs. No
// front-end call is made on this path.
TEST_F(BigrecStateTest, ContinueRestartsWithoutProgressElseLeavesToTheFrontEnd) {
    std::int32_t progress = -1;
    std::uint32_t fifth = 7;
    fake(game::progress_rec_get, [&](std::uint8_t*, MipsContext* c) {
        calls.push_back("progress");
        EXPECT_EQ(vexo::arg_u32(c, 0), state_large);
        vexo::return_s32(c, progress);
    });
    fake_at(at_state_reset, [&](std::uint8_t* r, MipsContext* c) {
        calls.push_back("reset");
        args.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
        fifth = vexo::stack_arg_u32(r, c, 0);
    });
    log_at(at_state_init, "init");
    log(game::match_set_flag_2d, "flag");
    log(game::progress_store_counters, "store");
    log(game::ui_defer_call, "defer");
    log(game::ui_run_deferred, "run");
    put_u32(state_large + 0xB14, 0x99);
    // The _cur variant takes its record from this word. That is why progress_rec_get still sees
    // state_large while a0 holds an unrelated value.
    put_u32(0x80171A40, state_large);

    for (const std::uint32_t count : {1u, 2u}) {
        calls.clear();
        args.clear();
        put_u32(0x8016478C, count);
        call(game::bigrec_continue_or_end, {state_large});
        EXPECT_EQ(calls, (std::vector<std::string>{"progress", "reset", "init"}));
        EXPECT_EQ(args[0], (std::vector<std::uint32_t>{state_large, 0x99, count > 1 ? 2u : 0u, 1}));
        EXPECT_EQ(fifth, 0u);
    }

    // When progress is 3 the leave path calls flag, store, defer and run in that order, with
    // 0x0021EE44 as defer's first argument. The word at 0x80100400 becomes 1 only when byte 0xCF4
    // is zero, and 0x80114974 is cleared either way.
    progress = 3;
    for (const std::uint8_t respawn : {0, 1}) {
        calls.clear();
        args.clear();
        put_u8(state_large + 0xCF4, respawn);
        put_u32(0x80114974, 5);
        call(game::bigrec_continue_or_end_cur, {0x12345678});  // a0 is not read
        EXPECT_EQ(calls, (std::vector<std::string>{"progress", "flag", "store", "defer", "run"}));
        EXPECT_EQ(args[2][0], 0x0021EE44u);
        EXPECT_EQ(u32_at(0x80100400), respawn == 0 ? 1u : 0u);
        EXPECT_EQ(u32_at(0x80114974), 0u);
    }
}

TEST_F(BigrecStateTest, SmallStateTests) {
    struct Case {
        std::uint32_t state;
        std::int32_t anim;
        std::uint32_t in_2015, in_2010;
    };
    for (const Case c : {Case{3, 2015, 1, 0}, {3, 2019, 1, 0}, {3, 2020, 0, 0}, {3, 2010, 0, 1}, {3, 2014, 0, 1},
                         {3, 2009, 0, 0}, {3, -2015, 0, 0}, {4, 2016, 0, 0}, {2, 2011, 0, 0}}) {
        put_u32(state_large + 0xCD0, c.state);
        put_s32(state_large + 0xFC8, c.anim);
        call(game::bigrec_anim_2015, {state_large});
        EXPECT_EQ(v0(), c.in_2015) << c.state << " " << c.anim;
        call(game::bigrec_anim_2010, {state_large});
        EXPECT_EQ(v0(), c.in_2010) << c.state << " " << c.anim;
    }
    // Only state 15 gives 1; its neighbours 14 and 16 give 0.
    for (const std::uint32_t state : {14u, 15u, 16u}) {
        put_u32(state_large + 0xCD0, state);
        call(game::bigrec_state_is_15, {state_large});
        EXPECT_EQ(v0(), state == 15 ? 1u : 0u);
    }

    // With the byte at 0x80165B15 set to 0xC8: in mode 0, id 730 gives 1 for time 0.0 at 0xECC and
    // 0 for 1.0. In mode 1, id 730 returns that byte as it stands, while id 731 gives 1 for time
    // -0.5 and 0 for 0.5.
    put_u8(0x80165B15, 0xC8);
    struct EccCase {
        std::uint32_t mode, id;
        float time;
        std::uint32_t result;
    };
    for (const EccCase c : {EccCase{0, 730, 1.0f, 0}, {0, 730, 0.0f, 1}, {1, 730, 0.0f, 0xC8}, {1, 731, -0.5f, 1},
                            {1, 731, 0.5f, 0}}) {
        put_u32(state_mode, c.mode);
        put_f32(state_large + 0xECC, c.time);
        call(game::bigrec_ecc_empty, {state_large, c.id});
        EXPECT_EQ(v0(), c.result) << c.mode << " " << c.id << " " << c.time;
    }
}

// The thresholds are doubles, 10 at 0x800FE320 and 2 at 0x800FE328. A speed at 0xD60 of 10 picks
// 2210, 9.99 picks 20, and 2.0 or -1.0 picks 2215. A current animation of 4420 is kept while byte
// 0x122 is zero; a nonzero byte, -1 included, lets the speed choose.
TEST_F(BigrecStateTest, AnimationBySpeed) {
    put_f64(0x800FE320, 10.0);
    put_f64(0x800FE328, 2.0);
    struct Case {
        std::int32_t before;
        std::int8_t byte_122;
        float speed;
        std::int32_t after;
    };
    for (const Case c : {Case{7, 0, 10.0f, 2210}, {7, 0, 9.99f, 20}, {7, 0, 2.0f, 2215}, {7, 0, -1.0f, 2215},
                         {4420, 0, 20.0f, 4420}, {4420, 1, 20.0f, 2210}, {4420, -1, 5.0f, 20}}) {
        put_s32(state_large + 0xFC8, c.before);
        put_u8(state_large + 0x122, static_cast<std::uint8_t>(c.byte_122));
        put_f32(state_large + 0xD60, c.speed);
        call(game::bigrec_anim_by_speed, {state_large});
        EXPECT_EQ(s32_at(state_large + 0xFC8), c.after) << c.before << " " << int{c.byte_122} << " " << c.speed;
    }
}

TEST_F(BigrecStateTest, MotionResetClearsTheMotionFieldsAndPicksTheController) {
    // The 0xDDDDDDDD fill makes zeroed words stand out, while untouched words keep the pattern.
    for (std::uint32_t at = 0xD28; at < 0xE9C; at += 4) put_u32(state_large + at, 0xDDDDDDDD);
    put_u32(state_large + 0x1354, 0xDDDDDDDD);
    put_u32(state_large + 0x1358, 0xDDDDDDDD);
    put_u32(state_large + 0x135C, 0xDDDDDDDD);
    put_f32(state_large + 0x8, 1.0f);
    put_f32(state_large + 0xC, 2.0f);
    put_f32(state_large + 0x10, 3.0f);
    put_f32(0x800FE29C, 0.75f);
    // Controller index: the reset stores 0x80131ED0 + 548 × 2 = 0x80132318 at 0xD38.
    put_u32(state_large + 0x6D4, 2);
    // Word 0xDEC takes the float this fake returns in f0.
    fake(game::obj_type_scaled_f8, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 6.5f); });
    call(game::bigrec_motion_reset, {state_large});
    EXPECT_EQ(u32_at(state_large + 0xD38), 0x80131ED0u + 2 * 548) << "the record's controller";
    EXPECT_EQ(u32_at(state_large + 0xD28), 0u) << "the input block is cleared";
    // Each listed word is zeroed. The reset also sets 0xD70 to 1, copies the float at 0x800FE29C
    // into 0xE00 and 0xE98, and copies the three floats at +0x8..+0x10 into 0xD88..0xD90.
    for (const std::uint32_t at : {0xD60u, 0xD64u, 0xD68u, 0xD6Cu, 0xD74u, 0xD78u, 0xD7Cu, 0xD84u, 0xE04u, 0xE08u,
                                   0x1354u, 0x1358u, 0xDB4u, 0xDB8u, 0xDBCu, 0xDC0u, 0xDD0u, 0xDE8u, 0xDF0u, 0xDF4u,
                                   0xDF8u, 0xDFCu, 0xE94u})
        EXPECT_EQ(u32_at(state_large + at), 0u) << std::hex << at;
    EXPECT_EQ(u32_at(state_large + 0xD70), 1u);
    EXPECT_EQ(f32_at(state_large + 0xDEC), 6.5f);
    EXPECT_EQ(f32_at(state_large + 0xE00), 0.75f);
    EXPECT_EQ(f32_at(state_large + 0xE98), 0.75f);
    EXPECT_EQ(f32_at(state_large + 0xD88), 1.0f);
    EXPECT_EQ(f32_at(state_large + 0xD8C), 2.0f);
    EXPECT_EQ(f32_at(state_large + 0xD90), 3.0f);
    EXPECT_EQ(u32_at(state_large + 0xD80), 0xDDDDDDDDu) << "a word outside the reset";
    EXPECT_EQ(u32_at(state_large + 0xDC8), 0xDDDDDDDDu);
    EXPECT_EQ(u32_at(state_large + 0x135C), 0xDDDDDDDDu);

    // A nonzero word 0x146C replaces the indexed controller with the fixed 0x80132990.
    put_u32(state_large + 0x146C, 1);
    call(game::bigrec_motion_reset, {state_large});
    EXPECT_EQ(u32_at(state_large + 0xD38), 0x80132990u) << "the fixed controller";
}

class SoundIdTest : public BigrecStateTest {
protected:
    void SetUp() override {
        BigrecStateTest::SetUp();
        // The lookup fake records the index it is given and always returns state_sounds as the
        // entry. Byte 0x6E0 = 3 is the record's own index.
        fake_at(at_table20b_entry, [this](std::uint8_t*, MipsContext* c) {
            index = vexo::arg_u32(c, 0);
            vexo::return_s32(c, static_cast<std::int32_t>(state_sounds));
        });
        put_u8(state_large + 0x6E0, 3);
    }
    // v0 is read as signed so that the -1 results compare as -1.
    std::int32_t sound_id(std::uint32_t slot) {
        call(game::bigrec_sound_id, {state_large, slot});
        return static_cast<std::int32_t>(v0());
    }
    std::uint32_t index = 0;
};

// The id is the entry's base word plus the slot: 3000 + 5 = 3005. In mode 5 with the selection
// byte set, the lookup index becomes 18 instead of the record's 3. A cleared selection keeps 3.
TEST_F(SoundIdTest, TheEntryOfTheRecordOrTheSelection) {
    put_u32(state_sounds, 3000);
    EXPECT_EQ(sound_id(5), 3005);
    EXPECT_EQ(index, 3u);
    put_u32(state_mode, 5);
    put_u8(state_selection, 1);
    sound_id(5);
    EXPECT_EQ(index, 18u);
    put_u8(state_selection, 0);
    sound_id(5);
    EXPECT_EQ(index, 3u);
}

TEST_F(SoundIdTest, MatchOverridesBySlot) {
    struct Case {
        std::uint32_t mode, base, slot;
        std::int32_t override_value;
        std::int32_t result;
    };
    // Overrides: slots 4-6 word +0xC, 10 word +4, 11-13 word +8, 15 word +0x10.
    const std::uint32_t fields[16] = {0, 0, 0, 0, 0xC, 0xC, 0xC, 0, 0, 0, 0x4, 0x8, 0x8, 0x8, 0, 0x10};
    // In mode 0 overrides are ignored: the id is base + slot, or -1 when base is 0. In mode 1 a
    // slot with an override word returns it when nonzero, negatives like -4 included, and uses
    // base + slot when it is 0. Slots 3, 7, 14 and 16 have no override, so slot 7 with base 0
    // gives -1.
    for (const Case c : {Case{0, 3000, 5, 77, 3005}, {0, 0, 5, 77, -1}, {1, 3000, 5, 77, 77}, {1, 3000, 5, 0, 3005},
                         {1, 0, 5, -4, -4}, {1, 0, 7, 77, -1}, {1, 0, 10, 61, 61}, {1, 0, 12, 62, 62},
                         {1, 0, 15, 63, 63}, {1, 0, 4, 64, 64}, {1, 0, 6, 66, 66}, {1, 0, 11, 71, 71}, {1, 0, 13, 73, 73},
                         {1, 3000, 14, 77, 3014}, {1, 3000, 3, 77, 3003}, {1, 3000, 16, 77, 3016}}) {
        // Every override word starts nonzero, so a slot that read the wrong word would return
        // 0xFFFFFF00 instead of its expected result.
        for (std::uint32_t at = 4; at <= 0x10; at += 4) put_u32(state_sounds + at, 0xFFFFFF00);
        put_u32(state_sounds, c.base);
        put_u32(state_mode, c.mode);
        if (c.slot < 16 && fields[c.slot] != 0) put_s32(state_sounds + fields[c.slot], c.override_value);
        else put_s32(state_sounds + 0xC, c.override_value);  // read by no slot outside 4-6
        EXPECT_EQ(sound_id(c.slot), c.result) << c.mode << " " << c.base << " " << c.slot << " " << c.override_value;
    }
}

// Surface word 0x15C8 picks the id: 0 and 14 give 14006, 2 gives 14004, 3 gives 14002, and 1, 4
// and -1 play nothing. A value of 3 at 0x801660F4 silences the step while 2 does not; a nonzero
// mode or word 0xDC8 also silences it. A played id is followed by snd_play_conditional with the
// record's +8 address.
TEST_F(BigrecStateTest, StepSoundBySurface) {
    log(game::snd_req_server_a_ex, "sound");
    log(game::snd_play_conditional, "where");
    struct Case {
        std::int32_t surface;
        std::uint32_t silent_mode, mode, view;
        std::uint32_t sound;
    };
    for (const Case c : {Case{0, 0, 0, 0, 14006}, {2, 0, 0, 0, 14004}, {3, 0, 0, 0, 14002}, {14, 0, 0, 0, 14006},
                         {1, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, {-1, 0, 0, 0, 0}, {0, 3, 0, 0, 0}, {0, 2, 0, 0, 14006},
                         {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}}) {
        calls.clear();
        args.clear();
        put_s32(state_large + 0x15C8, c.surface);
        put_u32(0x801660F4, c.silent_mode);
        put_u32(state_mode, c.mode);
        put_u32(state_large + 0xDC8, c.view);
        call(game::bigrec_step_sound, {state_large});
        if (c.sound == 0) {
            EXPECT_TRUE(calls.empty()) << c.surface << " " << c.silent_mode << " " << c.mode << " " << c.view;
            continue;
        }
        ASSERT_EQ(calls, (std::vector<std::string>{"sound", "where"})) << c.surface;
        EXPECT_EQ(args[0][0], c.sound);
        EXPECT_EQ(args[1][0], state_large + 8);
    }
}

// The type record gives speeds 10 and 30 at +0x190/+0x194 and base damage 100 at +0x1C. Sound base
// 3000 makes the stopped id 3005 recognisable. The hit fake copies five words from the record
// passed as its third argument.
class LandingTest : public BigrecStateTest {
protected:
    void SetUp() override {
        BigrecStateTest::SetUp();
        put_f32(0x800FE308, 1.0f);
        put_f32(0x800FE30C, 0.5f);
        put_f64(0x800FE310, 4294967296.0);
        put_f32(0x800FE318, 256.0f);
        put_f32(0x800FE31C, 2.0f);
        put_f32(state_type + 0x190, 10.0f);
        put_f32(state_type + 0x194, 30.0f);
        put_u32(state_type + 0x1C, 100);
        fake_at(at_table20b_entry, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(state_sounds)); });
        put_u32(state_sounds, 3000);
        log(game::snd_req_stop_id, "stop");
        log(game::snd_req_server_a_ex, "sound");
        fake_at(at_hit_intake, [this](std::uint8_t* r, MipsContext* c) {
            calls.push_back("hit");
            args.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            const std::uint32_t record = vexo::arg_u32(c, 2);
            hit.clear();
            for (std::uint32_t i = 0; i < 5; ++i) hit.push_back(vexo::load_u32(r, record + 4 * i));
        });
    }
    // land writes the vertical speed at 0xD6C; negative values are falls.
    void land(float speed) {
        calls.clear();
        args.clear();
        put_f32(state_large + 0xD6C, speed);
        call(game::bigrec_landing, {state_large});
    }
    std::vector<std::uint32_t> hit;
};

// A fall of -10 is exactly the safe speed and still does nothing, like -5 and a rising 3.
TEST_F(LandingTest, AFallNoFasterThanTheSafeSpeedDoesNothing) {
    for (const float speed : {-10.0f, -5.0f, 3.0f}) {
        land(speed);
        EXPECT_TRUE(calls.empty()) << speed;
    }
}

// At -20 the fall is half way from 10 to 30, so hit[1] is 100 × 0.5 × 2.0 = 100. The sound id
// compares 50 × 256 = 12800 with the health word 0x6E8: 12799 gives 14126, 12800 gives 14128. The
// calls run stop 3005, sound, then hit with (record, record + 0x180).
TEST_F(LandingTest, DamageGrowsFromTheSafeToTheFatalSpeed) {
    put_s32(state_large + 0x6E8, 12799);
    land(-20.0f);  // half way: 50 of 100
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "sound", "hit"}));
    EXPECT_EQ(args[0][0], 3005u) << "the record's landing sound stops";
    EXPECT_EQ(args[1][0], 14126u) << "50 x 256 is more than the health value";
    EXPECT_EQ(args[2], (std::vector<std::uint32_t>{state_large, state_large + 0x180}));
    EXPECT_EQ(hit, (std::vector<std::uint32_t>{0, 100, 0x41CCCCCC, 0x4080, 0}));

    put_s32(state_large + 0x6E8, 12800);
    land(-20.0f);
    EXPECT_EQ(args[1][0], 14128u);
}

// A nonzero word at 0x8015AAB0 drops the stop and sound calls, but the hit still carries 100.
TEST_F(LandingTest, QuietLandingsStillHurt) {
    put_u32(0x8015AAB0, 1);
    land(-20.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"hit"}));
    EXPECT_EQ(hit[1], 100u);
}

// A scale of 3.0 at 0x80124EC4 exceeds the base 1.0, so both speeds grow by 1 + 3 × 0.5 = 2.5, to
// 25 and 75; -50 is again half way. A scale of 1.0 leaves them at 10 and 30. Base 0x80000000 with
// factor 0.25 gives 2^31 × 0.5 × 0.25 = 0x10000000, so the base is read unsigned.
TEST_F(LandingTest, TheScaleAndAnUnsignedBase) {
    put_f32(0x80124EC4, 3.0f);  // above the base scale: 1 + 3 x 0.5
    land(-50.0f);               // safe 25, fatal 75
    EXPECT_EQ(hit[1], 100u);
    put_f32(0x80124EC4, 1.0f);  // not above it
    land(-20.0f);
    EXPECT_EQ(hit[1], 100u);

    put_u32(state_type + 0x1C, 0x80000000);
    put_f32(0x800FE31C, 0.25f);
    land(-20.0f);
    EXPECT_EQ(hit[1], 0x10000000u) << "2^31 / 2 x 0.25";
}

class RegenTest : public BigrecStateTest {
protected:
    // Starts each regeneration test in mode 1 with rate 2.0 at type +0x28 and health 1000. The
    // faked maximum counts how often it is read.
    void SetUp() override {
        BigrecStateTest::SetUp();
        put_u32(state_mode, 1);
        put_f32(state_type + 0x28, 2.0f);
        put_f32(0x800FE2C4, 1.0f);
        put_f64(0x800FE2C8, 0.0);
        put_f32(0x800FE2D0, 10.0f);
        put_f32(0x800FE2D4, 0.5f);
        put_f32(0x80104E78, 2.0f);
        put_s32(state_large + 0x6E8, 1000);
        fake(game::obj_scaled_value, [this](std::uint8_t*, MipsContext* c) {
            ++cap_reads;
            vexo::return_s32(c, maximum);
        });
    }
    // Resets the read count, runs one regeneration and returns the health word.
    std::int32_t regen() {
        cap_reads = 0;
        call(game::bigrec_regen_6e8, {state_large});
        return s32_at(state_large + 0x6E8);
    }
    std::int32_t maximum = 100;
    int cap_reads = 0;
};

// With maximum 100 the raised 1020 needs no cap and the maximum is read once. With maximum 3 the
// stored cap is 768. The maximum is read again whenever the raised value is not below the first
// cap, including the equal case 748 + 20 = 768.
TEST_F(RegenTest, RisesWithRateAndFrameTimeUpToTheMaximum) {
    EXPECT_EQ(regen(), 1020);  // 1000 + trunc(2 x 10) x (0.5 x 2)
    EXPECT_EQ(cap_reads, 1);
    maximum = 3;
    EXPECT_EQ(regen(), 768) << "a maximum below the value lowers it";
    EXPECT_EQ(cap_reads, 2);
    put_s32(state_large + 0x6E8, 768 - 20);
    EXPECT_EQ(regen(), 768) << "a maximum equal to the raised value is stored from the maximum";
    EXPECT_EQ(cap_reads, 2);
}

// Mode 0, rate 0.5, health 0 or -50, and mode 5 with a selection all leave health unchanged. Rate
// 1.0 adds trunc(1 × 10) × 1 = 10. Mode 5 without a selection runs as mode 1 does.
TEST_F(RegenTest, RunsOnlyInAMatchAboveTheFloorWithEnoughRate) {
    struct Case {
        std::uint32_t mode;
        std::uint8_t selection;
        float rate;
        std::int32_t health;
        std::int32_t after;
    };
    for (const Case c : {Case{0, 0, 2.0f, 1000, 1000}, {1, 0, 0.5f, 1000, 1000}, {1, 0, 1.0f, 1000, 1010},
                         {1, 0, 2.0f, 0, 0}, {1, 0, 2.0f, -50, -50}, {5, 1, 2.0f, 1000, 1000},
                         {5, 0, 2.0f, 1000, 1020}}) {
        put_u32(state_mode, c.mode);
        put_u8(state_selection, c.selection);
        put_f32(state_type + 0x28, c.rate);
        put_s32(state_large + 0x6E8, c.health);
        EXPECT_EQ(regen(), c.after) << c.mode << " " << int{c.selection} << " " << c.rate << " " << c.health;
    }
}

}  // namespace
}  // namespace behaviour_test
