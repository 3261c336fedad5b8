// The choice between the engage states 5 and 6: by the weapon kind's table word and by how
// steep the target stands, the ranges it keeps, and how often it is made again.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../world/large_records.hpp"
#include "../computer_player_record.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_choice_test {
namespace {

namespace ob = game::objb;
namespace big = game::bigrec;

// Checks how objb_state56_choose picks engage state 5 or 6 and how objb_state56_update decides
// when to pick again, all on RDRAM the fixture lays out. SetUp gives the record an owner and a
// state table whose entries for 5 and 6 point at fakes that log their entry. It also fills
// per-kind range entries and sets the steepness bound to 3.0. Each case then sets kind, table word
// and target height, and checks the returned state and whether both squared ranges left their
// marker value 7.
constexpr std::uint32_t ai = 0x80300000;
constexpr std::uint32_t owner = 0x80310000;
constexpr std::uint32_t target = 0x80320000;
constexpr std::uint32_t states = 0x80330000;
constexpr std::uint32_t engage_words = 0x800F34D0;
constexpr std::uint32_t kind_entries = 0x800F3288;
constexpr std::uint32_t steepness = 0x800FCA60;
constexpr std::uint32_t enter_5 = 0x00FF0300;
constexpr std::uint32_t enter_6 = 0x00FF0310;

std::uint32_t bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }

class ComputerPlayerChoiceTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(ai + ob::owner, owner);
        put_u32(ai + ob::entry_table, states);
        // State entries lie 0x20 apart, each an id word followed by its entry address; an id of -1
        // follows state 6.
        put_u32(states + 0x20, 5);
        put_u32(states + 0x24, enter_5);
        put_u32(states + 0x40, 6);
        put_u32(states + 0x44, enter_6);
        put_u32(states + 0x60, bits(-1));
        fake_at(enter_5, [this](std::uint8_t*, MipsContext*) { log.push_back("enter 5"); });
        fake_at(enter_6, [this](std::uint8_t*, MipsContext*) { log.push_back("enter 6"); });
        // An override of -1 means none, so the choice falls back on cur_kind.
        put_u32(owner + big::restored_type, bits(-1));
        put_f64(steepness, 3.0);
        // Kind entries are 20 bytes: near range at +8, far at +12, so far always exceeds near by
        // 90.
        for (std::uint32_t kind = 0; kind < 27; ++kind) {
            // The .5 fractions make the truncation visible: kind 4 gives near 14.5, squared
            // 210.25, stored as 210, and far 104.5, squared 10920.25, stored as 10920.
            put_f32(kind_entries + 20 * kind + 8, 10.5f + static_cast<float>(kind));
            put_f32(kind_entries + 20 * kind + 12, 100.5f + static_cast<float>(kind));
        }
    }

    std::uint32_t choose() {
        call(game::objb_state56_choose, {ai});
        return v0();
    }

    std::vector<std::string> log;
};

TEST_F(ComputerPlayerChoiceTest, ChoiceByKindWordAndSteepness) {
    struct Case {
        const char* what;
        std::int32_t kind_override;
        std::int32_t kind;
        std::uint32_t word;
        float dy;  // target above the owner; 1 unit away horizontally
        std::uint32_t state;
        bool ranges;
    };
    // With the target 1 unit away horizontally, dy squared is weighed against 3, so 1.7 stays
    // shallow and 1.8 counts as steep.
    const Case cases[] = {
        {"word 0: ranges kept", -1, 4, 0, 0.0f, 5, false},
        {"word 1", -1, 4, 1, 0.0f, 6, true},
        {"word 2", -1, 4, 2, 0.0f, 6, true},
        {"word 3: ranges only", -1, 4, 3, 0.0f, 5, true},
        {"the override kind comes first", 4, 9, 1, 0.0f, 6, true},
        {"not steep enough", -1, 4, 0, 1.7f, 5, false},  // 2.89 against 3
        {"steep", -1, 4, 0, 1.8f, 6, false},             // 3.24 against 3
        {"steep below", -1, 4, 3, -1.8f, 6, true},
        {"kind 26, the last", -1, 26, 3, 0.0f, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The marker 7 survives only when the choice leaves the ranges alone.
        put_u32(ai + ob::near_range_sq, 7);
        put_u32(ai + ob::far_range_sq, 7);
        put_u32(owner + big::restored_type, bits(c.kind_override));
        put_u32(owner + big::cur_kind, bits(c.kind));
        // The word goes in both slot 4 and slot 26, so the override case (override 4, kind 9) can
        // only reach state 6 by reading slot 4.
        put_u32(engage_words + 4 * 4, c.word);
        put_u32(engage_words + 4 * 26, c.word);
        put_u32(ai + ob::target, target);
        put_f32(owner + big::pos, 5.0f);
        put_f32(target + big::pos, 6.0f);
        put_f32(target + big::pos + 4, c.dy);
        EXPECT_EQ(choose(), c.state);
        // The expected ranges follow the same kind the choice used, the override when it is
        // non-negative.
        const float near = 10.5f + static_cast<float>(c.kind_override >= 0 ? c.kind_override : c.kind);
        EXPECT_EQ(u32_at(ai + ob::near_range_sq), c.ranges ? static_cast<std::uint32_t>(near * near) : 7u);
        EXPECT_EQ(u32_at(ai + ob::far_range_sq),
                  c.ranges ? static_cast<std::uint32_t>((near + 90.0f) * (near + 90.0f)) : 7u);
    }
}

TEST_F(ComputerPlayerChoiceTest, TargetStraightAboveIsSteepWithoutATargetNot) {
    put_u32(owner + big::cur_kind, 4);
    put_u32(ai + ob::target, target);
    // Both positions are otherwise unset, so the horizontal distance is 0 and any height counts as
    // steep.
    put_f32(target + big::pos + 4, 0.5f);
    EXPECT_EQ(choose(), 6u);
    put_u32(ai + ob::target, 0);
    EXPECT_EQ(choose(), 5u);
}

// A player without a weapon kind (-1) reads no kind table: the word before the table and the
// entry before the first are other data.
TEST_F(ComputerPlayerChoiceTest, NoWeaponKindReadsNoKindTable) {
    put_u32(owner + big::cur_kind, bits(-1));
    put_u32(engage_words - 4, 1);
    put_f32(kind_entries - 20 + 8, 3.0f);
    put_u32(ai + ob::near_range_sq, 7);
    put_u32(ai + ob::far_range_sq, 7);
    EXPECT_EQ(choose(), 5u);
    EXPECT_EQ(u32_at(ai + ob::near_range_sq), 7u);
    EXPECT_EQ(u32_at(ai + ob::far_range_sq), 7u);
    // Kind 27 lies past the 27 entries; word 2 there would give state 6, so 5 shows the slot is
    // not read.
    put_u32(owner + big::cur_kind, 27);
    put_u32(engage_words + 4 * 27, 2);
    EXPECT_EQ(choose(), 5u);
}

TEST_F(ComputerPlayerChoiceTest, UpdateChoosesAtOnceOutsideTheEngageStatesAndNowAndThenInThem) {
    put_u32(owner + big::cur_kind, 4);
    put_u32(engage_words + 4 * 4, 1);
    std::vector<std::uint32_t> draws;
    fake(game::math_rand, [&draws](std::uint8_t*, MipsContext* c) {
        // Only 5 and 0x7FFFFFFD are 1 mod 4, the second and fifth draws.
        static const std::uint32_t sequence[] = {0, 5, 2, 3, 0x7FFFFFFD};
        vexo::return_s32(c, static_cast<std::int32_t>(sequence[draws.size() % 5]));
        draws.push_back(0);
    });

    call(game::objb_state56_update, {ai});  // no target: nothing at all
    EXPECT_EQ(v0(), 1u);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(draws.empty());

    put_u32(ai + ob::target, target);
    // State 3 is outside the engage states, so the update chooses without drawing and records 6 as
    // both current and resume state.
    put_u32(ai + ob::state_id, 3);
    call(game::objb_state56_update, {ai});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"enter 6"}));
    EXPECT_EQ(u32_at(ai + ob::resume_state), 6u);
    EXPECT_EQ(u32_at(ai + ob::state_id), 6u);
    EXPECT_TRUE(draws.empty());

    // In state 6 only the draws of 1 mod 4 (the second and the fifth) choose again.
    log.clear();
    // Word 0 makes any new choice land on 5.
    put_u32(engage_words + 4 * 4, 0);
    for (int call_no = 0; call_no < 5; ++call_no) {
        // A new choice moves state_id to 5, so each call resets it to 6 to keep testing the draw
        // path.
        put_u32(ai + ob::state_id, 6);
        call(game::objb_state56_update, {ai});
    }
    EXPECT_EQ(draws.size(), 5u);
    EXPECT_EQ(log, (std::vector<std::string>{"enter 5", "enter 5"}));
    EXPECT_EQ(u32_at(ai + ob::resume_state), 5u);
}

}  // namespace
}  // namespace computer_player_choice_test
