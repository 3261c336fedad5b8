// The object with randomly chosen animations: the step and its type-1641 countdown, set-up,
// reset, the flash and part drawing, and the link handlers.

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

// Tests for one animation object's routines, run on memory laid out at fixed RDRAM addresses. The
// object record sits at sel_obj and its actor block lies 0x180 further on. A sub-record is reached
// through a pointer at object +0x18, and there is also a link record. The fixture replaces four
// callees with fakes that log their arguments, so each test calls one routine and checks both the
// words it leaves in memory and the calls it made. The list player's fake returns 700 plus the
// number of plays so far, so a test can see that the first result, 701, was stored.
constexpr std::uint32_t sel_obj = 0x80300000;
constexpr std::uint32_t sel_act = sel_obj + 0x180;
constexpr std::uint32_t sel_sub = 0x80310000;
constexpr std::uint32_t sel_link = 0x80320000;

class RandomAnimationTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // Routines reach the sub-record through this pointer; the setup, reset and link_param
        // checks read and write fields at sel_sub.
        put_u32(sel_obj + 0x18, sel_sub);
        // Fake list player: its fourth argument must be all ones. The second argument is the list
        // address, recorded in call order, and the result counts up from 701.
        fake_at(0x002C2258, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 3), 0xFFFFFFFFu);
            lists.push_back(vexo::arg_u32(c, 2));
            vexo::return_s32(c, 700 + static_cast<std::int32_t>(lists.size()));
        });
        // Fake start call: its third argument must be 1. The logged number is the unsigned second
        // argument, so a negative id shows as a large value.
        fake_at(0x00238CC4, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 2), 1u);
            calls.push_back("start " + std::to_string(vexo::arg_u32(c, 1)));
        });
        fake_at(0x00234870, [this](std::uint8_t*, MipsContext*) { calls.push_back("update"); });
        // Logs only the third argument, which the link checks read as the bit value passed.
        fake_at(0x00277130, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("bit " + std::to_string(vexo::arg_u32(c, 2)));
        });
    }
    // List addresses passed to the player, in call order; cleared before each step that checks it.
    std::vector<std::uint32_t> lists;
    // One log shared by the start, update and bit fakes, compared as a whole sequence.
    std::vector<std::string> calls;
};

TEST_F(RandomAnimationTest, StepPlaysFromTheTableAfterACycle) {
    struct Case {
        std::int16_t reference;
        std::uint8_t cycles;
        bool plays;
    };
    // A list plays only for references from 4000 to 5024 inclusive, and only with a nonzero cycle
    // count at actor +0xCB. So 3999 and 5025 just miss, and 4500 with zero cycles does not play.
    for (const Case c : {Case{4000, 1, true}, {5024, 2, true}, {3999, 1, false}, {5025, 1, false}, {4500, 0, false}}) {
        lists.clear();
        put_u16(sel_act + 0xC8, static_cast<std::uint16_t>(c.reference));
        put_u8(sel_act + 0xCB, c.cycles);
        put_u8(sel_act + 0x35, 3);
        call(game::actor_sel_step, {sel_obj, sel_act});
        EXPECT_EQ(lists, c.plays ? std::vector<std::uint32_t>{0x80106E80} : std::vector<std::uint32_t>{})
            << c.reference;
        if (c.plays) {
            // After a play, the player's result is kept at actor +0x160, the cycle count is
            // cleared, and actor +0x35 goes from 3 to 0xFF.
            EXPECT_EQ(u32_at(sel_act + 0x160), 701u);
            EXPECT_EQ(u8_at(sel_act + 0xCB), 0u);
            EXPECT_EQ(u8_at(sel_act + 0x35), 0xFFu);
        }
    }
}

TEST_F(RandomAnimationTest, Type1641CountsDownBy32AndInstallsTheDefaultDraw) {
    put_u16(sel_obj + 0xF8, 1641);
    struct Case {
        std::int32_t before, after;
        bool ends;
    };
    // The countdown at actor +0x16C falls by 32 and stops at 0. Only a step that brings a positive
    // value to 0 (32 or 1 here) installs 0x00238EF0 at actor +0x144 and leaves 0x800 in the object
    // flags. A value of 0 or below is left alone.
    for (const Case c :
         {Case{255, 223, false}, {33, 1, false}, {32, 0, true}, {1, 0, true}, {0, 0, false}, {-5, -5, false}}) {
        put_u32(sel_act + 0x16C, static_cast<std::uint32_t>(c.before));
        put_u32(sel_act + 0x144, 0x1234);
        put_u32(sel_obj + 0x114, 0);
        call(game::actor_sel_step, {sel_obj, sel_act});
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(sel_act + 0x16C)), c.after) << c.before;
        EXPECT_EQ(u32_at(sel_act + 0x144), c.ends ? 0x00238EF0u : 0x1234u) << c.before;
        EXPECT_EQ(u32_at(sel_obj + 0x114), c.ends ? 0x800u : 0u) << c.before;
    }
    // 255 runs out after eight steps.
    put_u32(sel_act + 0x16C, 255);
    // Trace: 255, 223, 191, 159, 127, 95, 63, 31, then 0 on the eighth step.
    for (int i = 0; i < 8; ++i) call(game::actor_sel_step, {sel_obj, sel_act});
    EXPECT_EQ(u32_at(sel_act + 0x16C), 0u);
    EXPECT_EQ(u32_at(sel_act + 0x144), 0x00238EF0u);
}

TEST_F(RandomAnimationTest, Type1641ChoosesItsTableAndPlaysOncePerStep) {
    put_u16(sel_obj + 0xF8, 1641);
    // Under type 1641, references outside the 4000 to 5024 window still play: 100 picks the list
    // at 0x80106E80 and 7 the one at 0x80106F10.
    for (const auto& [reference, list] : {std::pair<std::int16_t, std::uint32_t>{100, 0x80106E80}, {7, 0x80106F10}}) {
        lists.clear();
        put_u16(sel_act + 0xC8, static_cast<std::uint16_t>(reference));
        put_u8(sel_act + 0xCB, 1);
        call(game::actor_sel_step, {sel_obj, sel_act});
        EXPECT_EQ(lists, (std::vector<std::uint32_t>{list}));
    }
    lists.clear();
    // 4100 also lies in the 4000 to 5024 window, yet with one cycle pending the player is called
    // just once.
    put_u16(sel_act + 0xC8, 4100);
    put_u8(sel_act + 0xCB, 1);
    call(game::actor_sel_step, {sel_obj, sel_act});
    EXPECT_EQ(lists, (std::vector<std::uint32_t>{0x80106E80})) << "the first play clears the cycle count";
}

TEST_F(RandomAnimationTest, SetupAndReset) {
    struct Case {
        std::uint32_t sub_flags, mode, expected;
    };
    // Each case starts the flags at 0x20000. In every case setup leaves 0x03000000 set, and it
    // adds 0x10000000 only in the mode-0 case. The second case, with sub flag 2 and mode 1, also
    // loses the 0x20000 bit.
    for (const Case c : {Case{0, 0, 0x13020000}, {0x2, 1, 0x03000000}, {0, 3, 0x03020000}}) {
        put_u32(sel_sub + 0x18, c.sub_flags);
        put_u32(0x801659C0, c.mode);
        put_u32(sel_obj + 0x114, 0x20000);
        call(game::actor_sel_setup, {sel_obj, sel_act});
        EXPECT_EQ(u32_at(sel_obj + 0x114), c.expected) << c.sub_flags << " " << c.mode;
    }
    // Setup also stores these two fixed words in the actor block; every case writes the same ones,
    // so they are checked once.
    EXPECT_EQ(u32_at(sel_act + 0x2C), 0x801094E0u);
    EXPECT_EQ(u32_at(sel_act + 0x140), 0x002AF044u);

    std::uint32_t bit = 1;
    // Reset asks this callee whether to clear flags; bit is flipped later so both answers are
    // checked.
    fake_at(0x002772EC, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(bit)); });
    std::vector<std::uint32_t> states;
    fake_at(0x002BEE34, [&](std::uint8_t*, MipsContext* c) { states.push_back(vexo::arg_u32(c, 2)); });
    put_u32(sel_sub + 0x1C, 812);
    put_f32(0x800FC684, 0.75f);
    put_u32(sel_act + 0x16C, 9);
    put_u32(sel_obj + 0x114, 0x2101);
    call(game::actor_sel_reset, {sel_obj, sel_act});
    // Reset copies sub-record +0x1C to actor +0x160 and passes 0 as the third argument of the
    // state call. It also zeroes the countdown and loads both floats from the global at
    // 0x800FC684.
    EXPECT_EQ(u32_at(sel_act + 0x160), 812u);
    EXPECT_EQ(states, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(u32_at(sel_act + 0x16C), 0u);
    EXPECT_EQ(f32_at(sel_act + 0x164), 0.75f);
    EXPECT_EQ(f32_at(sel_act + 0x168), 0.75f);
    // With the callee returning 1, 0x2100 is cleared from 0x2101, leaving bit 0; with 0 the flags
    // stay as they were.
    EXPECT_EQ(u32_at(sel_obj + 0x114), 0x1u);
    bit = 0;
    put_u32(sel_obj + 0x114, 0x2101);
    call(game::actor_sel_reset, {sel_obj, sel_act});
    EXPECT_EQ(u32_at(sel_obj + 0x114), 0x2101u);
}

TEST_F(RandomAnimationTest, FlashDrawSetsAndRestoresTheOverride) {
    // The countdown word is read as a signed integer and converted, so during the draw call the
    // float at 0x80103A60 holds -256.0.
    put_u32(sel_act + 0x16C, 0xFFFFFF00);  // -256
    put_f32(0x800FC680, 1.0f);
    std::vector<std::uint32_t> seen;
    fake_at(0x00237E20, [&](std::uint8_t* r, MipsContext* c) {
        // Inside the draw, the object and context are passed straight through and the mode word at
        // 0x80103A50 is 1.
        seen = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 2), vexo::load_u32(r, 0x80103A50)};
        EXPECT_EQ(vexo::load_f32(r, 0x80103A60), -256.0f);
    });
    call(game::actor_sel_flash_draw, {sel_obj, sel_act, 0x80400000});
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{sel_obj, 0x80400000, 1}));
    // Afterwards the mode word is 0 again and the float is reloaded from the global at 0x800FC680.
    EXPECT_EQ(u32_at(0x80103A50), 0u);
    EXPECT_EQ(f32_at(0x80103A60), 1.0f);
}

TEST_F(RandomAnimationTest, DrawDrawsEachPartThatLoads) {
    constexpr std::uint32_t context = 0x80400000;
    std::vector<std::vector<std::uint32_t>> drawn;
    // Fake part loader: writes 0xA0+part and 0xB0+part through its two out pointers and reports
    // failure only for part 1.
    fake_at(0x0023983C, [](std::uint8_t* r, MipsContext* c) {
        const std::uint32_t part = vexo::arg_u32(c, 1);
        vexo::store_u32(r, vexo::arg_u32(c, 2), 0xA0 + part);
        vexo::store_u32(r, vexo::arg_u32(c, 3), 0xB0 + part);
        vexo::return_s32(c, part != 1);
    });
    int second_pass = 0;
    fake_at(0x002391E0, [&](std::uint8_t*, MipsContext*) { ++second_pass; });
    fake_at(0x00259C50, [&](std::uint8_t* r, MipsContext* c) {
        // Each draw records both loaded words, the word the routine stored at context +0x14, and
        // the first and third stack arguments.
        drawn.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::load_u32(r, context + 0x14),
                         vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 2)});
    });
    // The part count is the signed byte at object +0xFB.
    put_u8(sel_obj + 0xFB, 0x80);  // negative: nothing
    call(game::actor_sel_draw, {sel_obj, sel_act, context});
    EXPECT_TRUE(drawn.empty());
    // Three parts with part 1 failing: only parts 0 and 2 reach the second pass and the draw, so
    // each of those callees runs twice.
    put_u8(sel_obj + 0xFB, 3);
    put_u8(sel_obj + 3, 0xFE);
    put_u32(0x80104E6C, 1);
    call(game::actor_sel_draw, {sel_obj, sel_act, context});
    EXPECT_EQ(second_pass, 2);
    // The third stack argument is the byte 0xFE at object +3, sign-extended to 0xFFFFFFFE; the
    // first is the address object +0x168.
    EXPECT_EQ(drawn, (std::vector<std::vector<std::uint32_t>>{{0xA0, 0xB0, 0xA0, sel_obj + 0x168, 0xFFFFFFFE},
                                                              {0xA2, 0xB2, 0xA2, sel_obj + 0x168, 0xFFFFFFFE}}));
}

TEST_F(RandomAnimationTest, LinkHandlers) {
    // The link's halfword at +6 is sign-extended: 0x8001 becomes 0xFFFF8001 at actor +0x160, and
    // the same value goes to the start call.
    put_u16(sel_link + 6, 0x8001);
    call(game::actor_sel_link_play, {sel_obj, sel_act, sel_link});
    EXPECT_EQ(u32_at(sel_act + 0x160), 0xFFFF8001u);
    EXPECT_EQ(calls, (std::vector<std::string>{"start 4294934529", "update", "update", "bit 0"}));
    // link_play leaves 0x2100 in the object flags, the same bits that reset clears.
    EXPECT_EQ(u32_at(sel_obj + 0x114), 0x2100u);

    calls.clear();
    call(game::actor_sel_link_off, {sel_obj, sel_act});
    EXPECT_EQ(u32_at(sel_obj + 0x114), 0u);
    std::uint32_t helper = 1;
    fake_at(0x0023272C, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(helper)); });
    call(game::actor_sel_link_on, {sel_obj, sel_act});
    // With the helper returning 1, link_on stores 0x200 in the actor's first word and sets 0x2100
    // again. It logs bit 1, one update, then bit 0.
    EXPECT_EQ(u32_at(sel_act), 0x200u);
    EXPECT_EQ(u32_at(sel_obj + 0x114), 0x2100u);
    EXPECT_EQ(calls, (std::vector<std::string>{"bit 1", "update", "bit 0"}));

    std::vector<std::vector<std::uint32_t>> found;
    fake_at(0x00403380, [&](std::uint8_t*, MipsContext* c) {
        found.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
    });
    put_u32(sel_obj + 0x114, 0);
    call(game::actor_sel_link_select, {sel_obj, sel_act, sel_link});
    call(game::actor_sel_link_select_out, {sel_link});
    // link_select passes the object and link to the callee, while link_select_out passes 0 in
    // place of the object. link_select also sets 0x2100 in the flags.
    EXPECT_EQ(found, (std::vector<std::vector<std::uint32_t>>{{sel_obj, sel_link}, {0, sel_link}}));
    EXPECT_EQ(u32_at(sel_obj + 0x114), 0x2100u);

    put_u8(sel_link + 7, 0x9C);
    call(game::actor_sel_link_param, {sel_obj, sel_act, sel_link});
    // link_param copies the link's byte at +7 into two sub-record bytes, +0x12 and +0x14.
    EXPECT_EQ(u8_at(sel_sub + 0x12), 0x9Cu);
    EXPECT_EQ(u8_at(sel_sub + 0x14), 0x9Cu);
}

}  // namespace
}  // namespace behaviour_test
