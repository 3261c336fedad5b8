// Type J's set-up and step with its display bytes, and the small object state routines:
// the world bit, signals, links, scene records, the type-1614 one-shot and the name test.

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

// Tests type J's set-up and step, plus a set of small object state routines, most called by code
// address with (object, actor) as arguments. The fixture points the object's +0x18 word at a sub
// record and fakes the state start, cell switch, world bit write, link spawn and mark removal
// calls. Each fake logs one string with the arguments that matter. take() hands over the log and
// empties it, so each check sees only the calls made since the previous take. The flags are the
// object's word at +0x114, and halfwords, bytes and words of the sub record select what each
// routine does.
constexpr std::uint32_t js_object = 0x80300000;
constexpr std::uint32_t js_actor = js_object + 0x180;
constexpr std::uint32_t js_sub = 0x80310000;
constexpr std::uint32_t js_entry = 0x80320000;
constexpr std::uint32_t js_large = 0x80330000;
constexpr std::uint32_t js_selection = 0x80340000;
constexpr std::uint32_t js_state_routine = 0x002AC500;  // obj_st_to0, as a state's step routine

class SmallStateRoutineTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(js_object + 0x18, js_sub);
        // Logs the third argument as the started state id.
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("start " + std::to_string(vexo::arg_u32(c, 2)));
        });
        // Logs arguments 1 and 2, so "switch 9 1" means 9 and 1 were passed.
        fake(game::cell_switch_set, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("switch " + std::to_string(vexo::arg_u32(c, 1)) + " " +
                             std::to_string(vexo::arg_u32(c, 2)));
        });
        fake(game::world_obj_bit_write,
             [this](std::uint8_t*, MipsContext* c) { events.push_back("bit " + std::to_string(vexo::arg_u32(c, 2))); });
        fake(game::objlink_spawn, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("links " + std::to_string(vexo::arg_u32(c, 1)));
        });
        fake(game::draw3d_mark_remove_owner, [this](std::uint8_t*, MipsContext*) { events.push_back("drop"); });
    }
    std::uint32_t flags() { return u32_at(js_object + 0x114); }
    // Swapping with an empty vector both returns the log and clears it.
    std::vector<std::string> take() {
        std::vector<std::string> t;
        t.swap(events);
        return t;
    }
    std::vector<std::string> events;
};

using JsEvents = std::vector<std::string>;

TEST_F(SmallStateRoutineTest, SetUpChoosesTheFrameHookFlagFromTheSubRecord) {
    // Sub word +0x18 of 1 sets bit 0x10000 of the flags and 2 clears it. Each pass starts from the
    // opposite state so that the change shows.
    for (const std::uint32_t sub_flags : {1u, 2u}) {
        put_u32(js_sub + 0x18, sub_flags);
        put_u32(js_object + 0x114, sub_flags == 1 ? 0x1 : 0x10001);
        for (const std::uint32_t w : {0x160u, 0x164u, 0x168u}) put_u32(js_actor + w, 7);
        call_at(0x002AC010, {js_object, js_actor});
        EXPECT_EQ(flags(), sub_flags == 1 ? 0x10001u : 0x1u);
        // Set-up also stores a table pointer at +0x2C and the step routine's own address,
        // 0x002ABF58, in the hook word at +0x140, and it zeroes +0x160 through +0x168.
        EXPECT_EQ(u32_at(js_actor + 0x2C), 0x801090F0u);
        EXPECT_EQ(u32_at(js_actor + 0x140), 0x002ABF58u);
        for (const std::uint32_t w : {0x160u, 0x164u, 0x168u}) EXPECT_EQ(u32_at(js_actor + w), 0u);
    }
}

TEST_F(SmallStateRoutineTest, StepMarksOnlyTheStepInWhichTheFirstDisplayByteChanges) {
    put_u8(js_sub + 0x26, 10);
    put_u8(js_sub + 0x27, 11);
    put_u8(js_sub + 0x32, 20);
    put_u8(js_sub + 0x33, 21);
    auto step = [&] { call_at(0x002ABF58, {js_object, js_actor}); };
    // The first step copies sub bytes 0x26 and 0x27 into object bytes 1 and 3. Byte 1 changing
    // from 0 sets byte 6 and the word at 0x80128054 to 1.
    step();
    EXPECT_EQ(u8_at(js_object + 1), 10);
    EXPECT_EQ(u8_at(js_object + 3), 11);
    EXPECT_EQ(u8_at(js_object + 6), 1);
    EXPECT_EQ(u32_at(0x80128054), 1u);
    step();
    EXPECT_EQ(u8_at(js_object + 6), 0) << "unchanged: cleared at the next step";
    put_u8(js_sub + 0x27, 12);
    put_u32(0x80128054, 0);
    step();
    EXPECT_EQ(u8_at(js_object + 3), 12);
    EXPECT_EQ(u8_at(js_object + 6), 0) << "the second byte alone sets nothing";
    EXPECT_EQ(u32_at(0x80128054), 0u);
    // State byte 0xFE switches the source to sub bytes 0x32 and 0x33. Byte 1 changes again, so
    // byte 6 is set again.
    put_u8(js_actor + 0x34, 0xFE);
    step();
    EXPECT_EQ(u8_at(js_object + 1), 20);
    EXPECT_EQ(u8_at(js_object + 3), 21);
    EXPECT_EQ(u8_at(js_object + 6), 1);

    // The current entry's step routine runs first; a missing entry or routine is skipped.
    put_u32(js_actor + 0x30, js_entry);
    // entry+8 has not been written yet, so no routine runs.
    step();
    EXPECT_EQ(take(), JsEvents{});
    put_u32(js_entry + 8, js_state_routine);
    step();
    EXPECT_EQ(take(), JsEvents{"start 0"});
}

TEST_F(SmallStateRoutineTest, WorldBitStartsStateOneWithItsIdSpecificClears) {
    std::uint32_t answer = 1;
    fake(game::world_obj_query_b,
         [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(answer)); });
    // world_obj_query_b's answer decides the state: 1 starts state 1, and any other value starts
    // state 0 with the flags unchanged.
    const struct {
        std::uint32_t answer;
        std::uint16_t type;
        std::uint32_t flags_after;
        const char* state;
    } cases[] = {{1, 1612, 0x08000000, "start 1"}, {1, 1611, 0x2100, "start 1"},     {1, 1614, 0x2100, "start 1"},
                 {1, 1613, 0x08002100, "start 1"}, {0, 1612, 0x08002100, "start 0"}, {2, 1611, 0x08002100, "start 0"}};
    for (const auto& c : cases) {
        answer = c.answer;
        put_u16(js_object + 0xF8, c.type);
        put_u32(js_object + 0x114, 0x08002100);
        call_at(0x002AC070, {js_object, js_actor});
        EXPECT_EQ(flags(), c.flags_after) << c.type;
        EXPECT_EQ(take(), JsEvents{c.state}) << c.type;
    }
    // Sub half +0x10 of 410 adds cell switch 9 set to 1 after the start. The answer is still 2
    // from the last case.
    put_u16(js_sub + 0x10, 410);
    call_at(0x002AC070, {js_object, js_actor});
    EXPECT_EQ(take(), (JsEvents{"start 0", "switch 9 1"}));
}

TEST_F(SmallStateRoutineTest, SignalsFollowTheirSubRecordHalves) {
    put_u16(js_sub + 0x24, 0xFFFF);
    // 0x002AC154 returns sub half +0x24 sign-extended, so 0xFFFF gives 0xFFFFFFFF. A non-zero half
    // sets flag 0x2000; zero clears it and keeps 0x101.
    call_at(0x002AC154, {js_object, js_actor});
    EXPECT_EQ(v0(), 0xFFFFFFFFu);
    EXPECT_EQ(flags(), 0x2000u);
    put_u16(js_sub + 0x24, 0);
    put_u32(js_object + 0x114, 0x2101);
    call_at(0x002AC154, {js_object, js_actor});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(flags(), 0x101u);

    put_u16(js_sub + 0x2C, 3);
    put_u32(js_object + 0x114, 0x1);
    // 0x002AC224 returns sub half +0x2C. A non-zero half sets 0x2000 and writes 1 to 0x80128054;
    // zero clears both 0x2000 and 0x100.
    call_at(0x002AC224, {js_object, js_actor});
    EXPECT_EQ(v0(), 3u);
    EXPECT_EQ(flags(), 0x2001u);
    EXPECT_EQ(u32_at(0x80128054), 1u);
    put_u16(js_sub + 0x2C, 0);
    put_u32(js_object + 0x114, 0x2101);
    call_at(0x002AC224, {js_object, js_actor});
    EXPECT_EQ(flags(), 0x1u);
}

TEST_F(SmallStateRoutineTest, LinkRoutinesTouchFlagsOnlyOutsidePlay) {
    put_u32(js_actor + 0x168, 1);
    // With +0x168 set, 0x002AC184 writes world bit 0, spawns links with 0x200000 and clears
    // +0x168.
    call_at(0x002AC184, {js_object, js_actor});
    EXPECT_EQ(take(), (JsEvents{"bit 0", "links 2097152"}));
    EXPECT_EQ(u32_at(js_actor + 0x168), 0u);

    put_u32(js_sub + 0x18, 2);
    put_u16(js_sub + 0x10, 410);
    // The same calls (world bit 1, links 0x80000, mark removal, switch 9 to 0) come in either mode
    // at 0x8013DC70. Only mode 3 rewrites the flags, clearing 0x2100 and setting 0x08000000.
    for (const std::int32_t mode : {4, 3}) {
        put_u32(0x8013DC70, static_cast<std::uint32_t>(mode));
        put_u32(js_object + 0x114, 0x2101);
        call_at(0x002AC288, {js_object, js_actor});
        EXPECT_EQ(take(), (JsEvents{"bit 1", "links 524288", "drop", "switch 9 0"})) << mode;
        EXPECT_EQ(flags(), mode == 4 ? 0x2101u : 0x08000001u) << mode;
    }
    // The mode word is still 3 from the loop.
    put_u32(js_sub + 0x18, 0);
    put_u16(js_sub + 0x2C, 1);
    put_u32(js_object + 0x114, 0x2101);
    call_at(0x002AC288, {js_object, js_actor});
    EXPECT_EQ(flags(), 0x08002101u) << "a signal half keeps bit 0x100";
}

TEST_F(SmallStateRoutineTest, SceneOnNeedsTheTypeACycleAndNoBlockingFlags) {
    put_u16(js_sub + 0x10, 410);
    const struct {
        std::uint8_t cycles;
        std::uint32_t flags;
        bool switches;
    } cases[] = {{1, 0, true}, {0, 0, false}, {1, 0x400, false}, {1, 0x800, false}, {1, 0x2100, true}};
    for (const auto& c : cases) {
        put_u8(js_actor + 0xCB, c.cycles);
        put_u32(js_object + 0x114, c.flags);
        call_at(0x002AC1D8, {js_object, js_actor});
        EXPECT_EQ(take(), c.switches ? JsEvents{"switch 9 1"} : JsEvents{}) << c.flags;
    }
    // Sub half +0x10 of 411 switches nothing.
    put_u16(js_sub + 0x10, 411);
    put_u32(js_object + 0x114, 0);
    call_at(0x002AC1D8, {js_object, js_actor});
    EXPECT_EQ(take(), JsEvents{});
}

TEST_F(SmallStateRoutineTest, TheOneShotOfType1614ActsOncePerObject) {
    std::vector<std::uint32_t> retyped;
    // Records the record passed to the routine at 0x002D3C0C.
    fake_at(0x002D3C0C, [&](std::uint8_t*, MipsContext* c) { retyped.push_back(vexo::arg_u32(c, 0)); });
    // Selected index 2 picks the third pointer of the table at 0x80164778, js_large, whose +0x6D8
    // points at the selection record.
    put_u32(0x80124EE0, 2);
    put_u32(0x80164778 + 8, js_large);
    put_u32(js_large + 0x6D8, js_selection);
    put_u16(js_object + 0xF8, 1614);
    put_u8(js_actor + 0x34, 3);
    put_u8(js_actor + 0x36, 2);
    // Type 1614 with +0x36 (2) differing from +0x34 (3) acts: it makes one call at 0x002D3C0C and
    // sets selection+0xDC and actor+0x168 to 1. The repeat call and the later change of +0x36 add
    // nothing.
    for (int i = 0; i < 2; ++i) call_at(0x002AC36C, {js_object, js_actor});
    put_u8(js_actor + 0x36, 1);  // the state changes again
    call_at(0x002AC36C, {js_object, js_actor});
    EXPECT_EQ(retyped, std::vector<std::uint32_t>{js_large});
    EXPECT_EQ(u32_at(js_selection + 0xDC), 1u);
    EXPECT_EQ(u32_at(js_actor + 0x168), 1u);

    // Another object type, an unchanged state or no selected record: nothing.
    put_u32(js_actor + 0x168, 0);
    put_u8(js_actor + 0x36, 3);
    call_at(0x002AC36C, {js_object, js_actor});
    put_u8(js_actor + 0x36, 2);
    put_u16(js_object + 0xF8, 1613);
    call_at(0x002AC36C, {js_object, js_actor});
    put_u16(js_object + 0xF8, 1614);
    // A selected index of 0xFFFFFFFF gives no record, so nothing is done.
    put_u32(0x80124EE0, 0xFFFFFFFF);
    call_at(0x002AC36C, {js_object, js_actor});
    EXPECT_EQ(retyped.size(), 1u);
    EXPECT_EQ(take(), JsEvents{}) << "no cycle done";

    // With the cycle byte set and sub word +0x18 at 2, the flags lose 0x2100 (0x2101 becomes 0x1).
    // No state starts until +0x164 is also non-zero.
    put_u8(js_actor + 0xCB, 1);
    put_u32(js_sub + 0x18, 2);
    put_u32(js_object + 0x114, 0x2101);
    call_at(0x002AC36C, {js_object, js_actor});
    EXPECT_EQ(flags(), 0x1u);
    EXPECT_EQ(take(), JsEvents{});
    put_u32(js_actor + 0x164, 1);
    call_at(0x002AC36C, {js_object, js_actor});
    EXPECT_EQ(take(), JsEvents{"start 0"});
}

TEST_F(SmallStateRoutineTest, NameTestAndTheSmallestRoutines) {
    const char name[] = "LEVEL";
    // sizeof counts the terminator, so both six-byte copies end in a zero byte.
    for (std::uint32_t i = 0; i < sizeof name; ++i) {
        put_u8(0x800FC5D0 + i, static_cast<std::uint8_t>(name[i]));
        put_u8(0x8015A92C + i, static_cast<std::uint8_t>(name[i]));
    }
    constexpr std::uint32_t named = 0x80350000;
    // With equal names, state 1 starts only when 0x80104DF0 holds an object whose byte +0x1B4 is
    // non-zero.
    call_at(0x002AC45C, {js_object, js_actor});
    EXPECT_EQ(take(), JsEvents{}) << "equal names, no object";
    put_u32(0x80104DF0, named);
    call_at(0x002AC45C, {js_object, js_actor});
    EXPECT_EQ(take(), JsEvents{}) << "the object in state 0";
    put_u8(named + 0x1B4, 2);
    call_at(0x002AC45C, {js_object, js_actor});
    EXPECT_EQ(take(), JsEvents{"start 1"});
    put_u32(0x80104DF0, 0);
    // With a different first letter, state 1 starts even though there is no object.
    put_u8(0x8015A92C, 'M');
    call_at(0x002AC45C, {js_object, js_actor});
    EXPECT_EQ(take(), JsEvents{"start 1"}) << "other names";

    std::vector<std::uint32_t> query;
    fake(game::scene_flag0_set, [&](std::uint8_t*, MipsContext* c) {
        query = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
    });
    put_u16(js_object, 0x8003);
    put_u16(js_object + 4, 0x9005);
    // 0x002AC4D0 and 0x002AC51C both pass 0x8013DC70 and the object's halfwords at 0 and 4 to
    // scene_flag0_set, with a last argument of 1 and 0 respectively.
    call_at(0x002AC4D0, {js_object, js_actor});
    EXPECT_EQ(query, (std::vector<std::uint32_t>{0x8013DC70, 0x8003, 0x9005, 1}));
    call_at(0x002AC51C, {js_object, js_actor});
    EXPECT_EQ(query, (std::vector<std::uint32_t>{0x8013DC70, 0x8003, 0x9005, 0}));

    call_at(0x002AC500, {js_object, js_actor});
    EXPECT_EQ(take(), JsEvents{"start 0"});
    // 0x002AC54C sets the words at 0x80104F74 and 0x80104F7C to 1.
    call_at(0x002AC54C, {js_object, js_actor});
    EXPECT_EQ(u32_at(0x80104F74), 1u);
    EXPECT_EQ(u32_at(0x80104F7C), 1u);
}

}  // namespace
}  // namespace behaviour_test
