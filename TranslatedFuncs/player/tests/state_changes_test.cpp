// The state-entry sequence and the state tests of the player's movement step.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace player_state_changes_test {
namespace {

constexpr std::uint32_t record = 0x80300000;
constexpr std::uint32_t type_rec = 0x80320000;
constexpr std::uint32_t scene = 0x80330000;
// State table with 24-byte entries: +0 the enter routine, +0xC the flags and +0x10 the animation
// id.
constexpr std::uint32_t state_table = 0x8010A65C;
// Put into entry 12's +0 word, so fake_at makes it state 12's enter routine.
constexpr std::uint32_t enter_12 = 0x80500000;
constexpr std::uint32_t enter_switching = 0x80500100;

std::uint32_t entry(std::uint32_t state) { return state_table + 24 * state; }

class PlayerStateChangesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        fresh_record();
        for (std::uint32_t s = 0; s <= 33; ++s) {
            // Each state's flags are 0x100 + s and its animation id 1000 + s, so a test can tell
            // which entry was used.
            put_u32(entry(s) + 0xC, 0x100 + s);
            put_u32(entry(s) + 0x10, 1000 + s);
        }
        // Limits the state tests compare against, and the table's cases sit on either side of
        // them: -5.0 for the fall speed at +0x20, 0.5 for the airborne value at +0xD84 and 1.0 for
        // +0x48.
        put_f32(0x800FDC14, -5.0f);
        put_f64(0x800FDC18, 0.5);
        put_f32(0x800FDC20, 1.0f);
        // Scene lookup for the record; an answer of 0 means there is no scene record.
        fake(game::obj_rec136, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), record);
            vexo::return_s32(c, static_cast<std::int32_t>(scene_answer));
        });
    }

    // Record, type record and scene record cleared; the record alive with its type record.
    void fresh_record() {
        // All three blocks are zeroed so that no case's setup leaks into the next.
        vexo::fill_rdram(rdram, record, 0, 0x15F8);
        vexo::fill_rdram(rdram, type_rec, 0, 0x200);
        vexo::fill_rdram(rdram, scene, 0, 136);
        // +0x18 links the type record, and a nonzero +0x6E8 means the player is not down.
        put_u32(record + 0x18, type_rec);
        put_u32(record + 0x6E8, 25600);
        scene_answer = 0;
    }

    std::uint32_t scene_answer = 0;
};

TEST_F(PlayerStateChangesTest, EnterRoutineThatSwitchesLeavesTheNewStatesWordsAndTheOldTime) {
    put_u32(record + 0xCD0, 2);
    put_u32(record + 0xCE8, 0xAAAA);
    // Only the low bit of +0x114 remains by the time the enter routine runs: it sees 1.
    put_u32(record + 0x114, 0x00800001);
    put_f32(record + 0xCDC, 3.5f);
    put_u32(record + 0x38, 0x1000);
    // Gives state 12 an enter routine; the fake records what it sees, then switches the state to
    // 20.
    put_u32(entry(12), enter_12);
    std::vector<std::uint32_t> seen;
    fake_at(enter_12, [&](std::uint8_t* r, MipsContext* c) {
        seen = {vexo::arg_u32(c, 0),
                vexo::arg_u32(c, 1),
                vexo::load_u32(r, record + 0xCD0),
                vexo::load_u32(r, record + 0xCD4),
                vexo::load_u32(r, record + 0xCE4),
                vexo::load_u32(r, record + 0x114)};
        vexo::store_u32(r, record + 0xCD0, 20);
    });
    call(game::player_try_states_12_10, {record, record});
    EXPECT_EQ(v0(), 1u);
    // The routine gets (record, record) and finds the new state 12 already set, the old state 2 in
    // +0xCD4 and the old flags in +0xCE4.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{record, record, 12, 2, 0xAAAA, 1}));
    EXPECT_EQ(u32_at(record + 0xCD0), 20u);
    EXPECT_EQ(u32_at(record + 0xCE8), 0x100u + 20) << "flags of the state the enter routine chose";
    EXPECT_EQ(u32_at(record + 0xFC8), 1020u) << "animation id of that state";
    EXPECT_EQ(f32_at(record + 0xCDC), 3.5f) << "the time in state is left";
}

TEST_F(PlayerStateChangesTest, CompletedEntryRestartsTheTimeAndAZeroIdKeepsTheRequestedAnimation) {
    put_u32(record + 0xCD0, 2);
    put_f32(record + 0xCDC, 3.5f);
    put_u32(record + 0xFC8, 2600);
    // A zero animation id in the entry leaves the +0xFC8 value already requested.
    put_u32(entry(13) + 0x10, 0);
    put_u32(record + 0x38, 0x20000);
    call(game::player_try_state13, {record, record});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(record + 0xCD0), 13u);
    EXPECT_EQ(u32_at(record + 0xCD4), 2u);
    EXPECT_EQ(u32_at(record + 0xCE8), 0x100u + 13);
    EXPECT_EQ(u32_at(record + 0xFC8), 2600u);
    // State 13 has no enter routine, so entry completes and the time in state restarts at 0.
    EXPECT_EQ(f32_at(record + 0xCDC), 0.0f);
}

// One row: the test function, its setup, the expected v0 and the state afterwards.
struct StateCase {
    std::string name;
    MipsFunction test;
    std::function<void()> setup;
    std::uint32_t answer;
    std::uint32_t state_after;
};

// Each case starts from a fresh record that is alive and in state 2.
TEST_F(PlayerStateChangesTest, StateTestsAsATable) {
    using Setup = std::function<void()>;
    // Builders for setup steps: one word, one float, or several steps run in order.
    auto put = [this](std::uint32_t at, std::uint32_t v) -> Setup { return [=, this] { put_u32(at, v); }; };
    auto putf = [this](std::uint32_t at, float v) -> Setup { return [=, this] { put_f32(at, v); }; };
    auto all = [](std::vector<Setup> steps) -> Setup {
        return [=] {
            for (const Setup& s : steps) s();
        };
    };
    const Setup nothing = [] {};
    // A zero +0x6E8 word means a downed player.
    const Setup dead = put(record + 0x6E8, 0);
    // The scene lookup then answers with a scene record whose +0x56 word holds 0x1000.
    const Setup marked_scene = [this] {
        scene_answer = scene;
        put_u16(scene + 0x56, 0x1000);
    };
    // Flag 0x80 on the record and 2 in the type record's +0x18 word.
    const Setup climbable = all({put(record + 0x38, 0x80), put(type_rec + 0x18, 2)});
    // Button 0x10 pressed, 4 in the type record's +0x18 and 1.0 in +0x48.
    const Setup state5_ready = all({put(record + 0xD50, 0x10), put(type_rec + 0x18, 4), putf(record + 0x48, 1.0f)});
    // A failing row keeps state 2 unless its setup chose another starting state.
    const std::vector<StateCase> cases = {
        {"32 on a marked area", game::player_try_state32, marked_scene, 1, 32},
        {"32 not without a scene record", game::player_try_state32, nothing, 0, 2},
        {"32 not on a spent area", game::player_try_state32, all({marked_scene, put(scene + 0x48, 0x800)}), 0, 2},
        {"32 not in the air", game::player_try_state32, all({marked_scene, putf(record + 0xD84, 0.1f)}), 0, 2},
        {"32 not when down", game::player_try_state32, all({marked_scene, dead}), 0, 2},
        {"12 on flag 0x1000", game::player_try_states_12_10, put(record + 0x38, 0x1000), 1, 12},
        {"12 not from state 16", game::player_try_states_12_10,
         all({put(record + 0x38, 0x1000), put(record + 0xCD0, 16)}), 0, 16},
        {"10 on a slow fall", game::player_try_states_12_10,
         all({put(record + 0x38, 0x2000), putf(record + 0x20, -1.0f)}), 1, 10},
        {"10 not on a fast fall", game::player_try_states_12_10,
         all({put(record + 0x38, 0x2000), putf(record + 0x20, -6.0f)}), 0, 2},
        {"10 not rising", game::player_try_states_12_10, all({put(record + 0x38, 0x2000), putf(record + 0x20, 1.0f)}),
         0, 2},
        {"10 not with bit 1", game::player_try_states_12_10, put(record + 0x38, 0x2002), 0, 2},
        {"10 from state 16 with both flags", game::player_try_states_12_10,
         all({put(record + 0x38, 0x3000), put(record + 0xCD0, 16)}), 1, 10},
        {"13 on flag 0x20000", game::player_try_state13, put(record + 0x38, 0x20000), 1, 13},
        {"13 not from 14", game::player_try_state13, all({put(record + 0x38, 0x20000), put(record + 0xCD0, 14)}), 0,
         14},
        {"13 not when down", game::player_try_state13, all({put(record + 0x38, 0x20000), dead}), 0, 2},
        {"15 on flag 0x80 with the ability", game::player_try_state15, climbable, 1, 15},
        {"15 not without the ability", game::player_try_state15, put(record + 0x38, 0x80), 0, 2},
        {"15 not while the countdown runs", game::player_try_state15, all({climbable, putf(record + 0x15D8, 0.5f)}), 0,
         2},
        {"15 not with state flag 0x8000", game::player_try_state15, all({climbable, put(record + 0xCE8, 0x8000)}), 0,
         2},
        {"15 not from state 33", game::player_try_state15, all({climbable, put(record + 0xCD0, 33)}), 0, 33},
        {"15 not without a type record", game::player_try_state15, all({climbable, put(record + 0x18, 0)}), 0, 2},
        {"5 on button 0x10", game::player_try_state5, state5_ready, 1, 5},
        {"5 at the airborne limit", game::player_try_state5, all({state5_ready, putf(record + 0xD84, 0.5f)}), 1, 5},
        {"5 not above the airborne limit", game::player_try_state5, all({state5_ready, putf(record + 0xD84, 0.75f)}), 0,
         2},
        {"5 not while zoomed", game::player_try_state5, all({state5_ready, put(record + 0xF4C, 1)}), 0, 2},
        {"5 not lowered", game::player_try_state5, all({state5_ready, put(record + 0x38, 0x40000)}), 0, 2},
        {"5 not below the +0x48 minimum", game::player_try_state5, all({state5_ready, putf(record + 0x48, 0.5f)}), 0,
         2},
        {"5 not without the ability", game::player_try_state5, all({state5_ready, put(type_rec + 0x18, 0)}), 0, 2},
        {"5 not without the button", game::player_try_state5, all({state5_ready, put(record + 0xD50, 0x8)}), 0, 2},
        {"none never", game::player_try_none, put(record + 0x38, 0xFFFFFFFF), 0, 2},
    };
    // fresh_record leaves +0xCD0 at 0, so state 2 is set explicitly before each row's setup.
    for (const StateCase& c : cases) {
        fresh_record();
        put_u32(record + 0xCD0, 2);
        c.setup();
        // The record is passed as both arguments.
        call(c.test, {record, record});
        EXPECT_EQ(v0(), c.answer) << c.name;
        EXPECT_EQ(u32_at(record + 0xCD0), c.state_after) << c.name;
    }
}

// A downed player with flag 0x1000 outside the listed states keeps the flag on the record
// and enters nothing.
TEST_F(PlayerStateChangesTest, DownedPlayerWithFlag1000OnlyMarksTheRecord) {
    // A separate object whose flags the call reads instead of the record's.
    constexpr std::uint32_t object = 0x80340000;
    put_u32(object + 0x38, 0x1000);
    put_u32(record + 0x6E8, 0);
    put_u32(record + 0xCD0, 2);
    call(game::player_try_states_12_10, {record, object});
    EXPECT_EQ(v0(), 0u);
    // The object's flag lands on the record's +0x38, while the state and v0 stay unchanged.
    EXPECT_EQ(u32_at(record + 0x38), 0x1000u);
    EXPECT_EQ(u32_at(record + 0xCD0), 2u);
}

}  // namespace
}  // namespace player_state_changes_test
