// Contestant records: roster and side ids on creation, headers, side lists and renumbering,
// the computer contestant added only into one of the four records, and the switches between
// computer and controller with and without a player object.

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "state/match_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"
#include "world/player_slot_records.hpp"

namespace contestants_test {

namespace ps = game::player_slot;
namespace mr = game::match_rec;

// What a contestant's input binding and its AI record are set to when it goes over to the
// computer.
constexpr std::uint32_t computer_input = 0x80132990;

class ContestantsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Always picks the top of the range it is given and logs the range, so tests can read both
        // the draw and its bounds.
        fake(game::rand_range, [this](std::uint8_t*, MipsContext* c) {
            ranges.emplace_back(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1));
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));  // the last candidate
        });
        fake(game::ui_all_buttons,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(buttons)); });
        fake(game::table_word_at, [this](std::uint8_t*, MipsContext* c) {
            // The player object for index & 7 from players[]; a zero entry stands for a contestant
            // with no object.
            vexo::return_s32(c, static_cast<std::int32_t>(players[vexo::arg_u32(c, 0) & 7]));
        });
        fake(game::rec_init_clear, [this](std::uint8_t*, MipsContext* c) {
            bindings.emplace_back(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1));
        });
        fake(game::objb_record_init, [this](std::uint8_t*, MipsContext* c) {
            ai_inits.emplace_back(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1));
        });
        // Stored at the AI record's offset 8 when a running player goes over to the computer.
        fake(game::path_nearest_node, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 42); });
    }
    // Contestant k active with a roster id and a side id.
    void contestant(std::uint32_t k, std::uint8_t roster, std::uint8_t side) {
        put_u8(ps::record(k) + ps::active, 1);
        put_u8(ps::record(k) + ps::marker, roster);
        put_u8(ps::record(k) + ps::second_group, side);
    }
    std::uint8_t field(std::uint32_t k, std::uint32_t f) const { return u8_at(ps::record(k) + f); }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges, bindings, ai_inits;
    std::uint32_t buttons = 0;
    std::uint32_t players[8]{};
};

TEST_F(ContestantsTest, ControllerContestantTakesTheFirstFreeRosterIdAndSide) {
    contestant(1, 1, 1);
    contestant(2, 2, 2);
    // Statistics byte outside the header; creation leaves it as it is.
    put_u8(ps::record(3) + ps::stats, 0x77);  // statistics survive creation
    call(game::rec264_init, {3, 1, 2});
    EXPECT_EQ(v0(), ps::record(3));
    EXPECT_EQ(field(3, ps::player_index), 3);
    EXPECT_EQ(field(3, ps::marker), 3);
    EXPECT_EQ(field(3, ps::second_group), 3);
    EXPECT_EQ(field(3, ps::group), 3);
    // The third argument of rec264_init, 2 here.
    EXPECT_EQ(field(3, ps::control_entry), 2);
    EXPECT_EQ(field(3, ps::active), 1);
    EXPECT_EQ(field(3, ps::controlled), 1);
    EXPECT_EQ(field(3, ps::computer), 0);
    EXPECT_EQ(field(3, ps::may_be_controlled), 1);
    EXPECT_EQ(field(3, ps::percent_adjust), 0);
    EXPECT_EQ(field(3, ps::stats), 0x77);
    // A controller contestant takes the lowest roster id that records 1 and 2 leave free, 3,
    // without a random draw.
    EXPECT_TRUE(ranges.empty());
}

TEST_F(ContestantsTest, ComputerContestantDrawsFromTheFreeRosterIds) {
    contestant(1, 1, 2);
    contestant(2, 2, 1);
    contestant(3, 3, 4);
    put_u8(ps::record(4) + ps::marker, 9);  // its own old id does not count
    call(game::rec264_init, {4, 0, -1});
    ASSERT_EQ(ranges.size(), 1u);
    // Ids 1 to 3 are taken, so 14 ids from 4 remain; the draw of 13 gives 4 + 13 = 17.
    EXPECT_EQ(ranges[0], std::make_pair(0u, 13u));  // ids 4..17
    EXPECT_EQ(field(4, ps::marker), 17);
    // Records 1 to 3 hold sides 2, 1 and 4, so the lowest free side is 3.
    EXPECT_EQ(field(4, ps::second_group), 3);
    EXPECT_EQ(field(4, ps::control_entry), 0xFF);
    EXPECT_EQ(field(4, ps::percent_adjust), 0xF6);
    EXPECT_EQ(field(4, ps::computer), 1);
    EXPECT_EQ(field(4, ps::controlled), 0);
    EXPECT_EQ(field(4, ps::may_be_controlled), 0);
}

TEST_F(ContestantsTest, HeldTakeoverButtonsLetAComputerContestantBeControlled) {
    // Only with every bit of 0x203F held can a computer contestant be taken over; 0x201F lacks
    // 0x0020 and fails.
    for (auto [held, expected] : {std::pair{0x203Fu, 1}, std::pair{0xFFFFu, 1}, std::pair{0x201Fu, 0}}) {
        buttons = held;
        call(game::rec264_init, {1, 0, -1});
        EXPECT_EQ(field(1, ps::may_be_controlled), expected) << std::hex << held;
    }
}

TEST_F(ContestantsTest, HeaderClearsKeepTheRestOfTheRecord) {
    // Fills the whole record so that every byte the clear writes shows up.
    for (std::uint32_t i = 0; i < ps::size; i += 4) put_u32(ps::record(2) + i, 0x12345678);
    call(game::rec264_clear, {2});
    // The first word and the statistics keep the fill; the header fields are reset and
    // control_entry becomes 0xFF.
    EXPECT_EQ(u32_at(ps::record(2)), 0x12345678u);
    EXPECT_EQ(field(2, ps::player_index), 2);
    EXPECT_EQ(field(2, ps::active), 0);
    EXPECT_EQ(field(2, ps::second_group), 0);
    EXPECT_EQ(u32_at(ps::record(2) + ps::base_skill), 0u);
    EXPECT_EQ(field(2, ps::control_entry), 0xFF);
    EXPECT_EQ(field(2, ps::side), 0);
    EXPECT_EQ(u32_at(ps::record(2) + ps::stats), 0x12345678u);
    // The same clear at any address, with the index given: here the profile record with 7.
    call(game::rec264_clear_at, {ps::profile, 7});
    EXPECT_EQ(u8_at(ps::profile + ps::player_index), 7);
    EXPECT_EQ(u8_at(ps::profile + ps::control_entry), 0xFF);
}

TEST_F(ContestantsTest, RenumberingSeesTheIdsGivenBefore) {
    for (std::uint32_t k = 1; k <= 4; ++k) contestant(k, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k));
    call(game::rec264_renumber_sides);
    // Each record takes the lowest side that no record holds, earlier ones already renumbered and
    // its own current one counted: record 1 sees 1 to 4 and takes 5, record 2 sees 5, 2, 3, 4 and
    // takes 1, then 2 and 3.
    const std::uint8_t expected[] = {5, 1, 2, 3};
    for (std::uint32_t k = 1; k <= 4; ++k) {
        EXPECT_EQ(field(k, ps::second_group), expected[k - 1]);
        EXPECT_EQ(field(k, ps::group), expected[k - 1]);
    }
}

TEST_F(ContestantsTest, SideListNamesActiveContestantsInRecordOrder) {
    constexpr std::uint32_t out = 0x80300000;
    contestant(1, 1, 2);
    contestant(3, 3, 2);
    contestant(4, 4, 1);
    // Side 2 but inactive, so the list leaves record 2 out.
    put_u8(ps::record(2) + ps::second_group, 2);  // inactive
    // A third slot that the two matches must leave alone.
    put_u32(out + 8, 0xEEEEEEEE);
    call(game::rec264_list_side, {2, out});
    // Returns the count; the list holds record numbers 1 and 3 in that order.
    EXPECT_EQ(v0(), 2u);
    EXPECT_EQ(u32_at(out), 1u);
    EXPECT_EQ(u32_at(out + 4), 3u);
    EXPECT_EQ(u32_at(out + 8), 0xEEEEEEEEu);
    // No contestant has side 9: zero, and the list keeps its old first entry.
    call(game::rec264_list_side, {9, out});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(out), 1u);
}

TEST_F(ContestantsTest, AddedComputerTakesTheFirstFreeRecord) {
    std::int32_t count = 2;
    // The count the add reads; the test changes it between calls.
    fake(game::mode_flag_test, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, count); });
    contestant(1, 1, 1);
    contestant(3, 2, 2);
    call(game::rec264_add_computer);
    EXPECT_EQ(field(2, ps::active), 1);
    EXPECT_EQ(field(2, ps::computer), 1);
    count = 4;
    // With the count at 4 the call fills no record.
    call(game::rec264_add_computer);
    EXPECT_EQ(field(4, ps::active), 0);
}

TEST_F(ContestantsTest, AddedComputerLooksNoFurtherThanRecordFour) {
    // Outside play the count reads 1 whatever the records hold.
    fake(game::mode_flag_test, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    for (std::uint32_t k = 1; k <= 4; ++k) contestant(k, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k));
    // The bytes just past record 4, which a search past the fourth record would write.
    const std::uint32_t after = ps::record(4) + ps::size;  // the per-port settings
    for (std::uint32_t i = 0; i < 16; i += 4) put_u32(after + i, 0);
    call(game::rec264_add_computer);
    for (std::uint32_t i = 0; i < 16; i += 4) EXPECT_EQ(u32_at(after + i), 0u);
    EXPECT_TRUE(ranges.empty());
}

TEST_F(ContestantsTest, SwitchToComputerRebindsTheRunningPlayer) {
    constexpr std::uint32_t player = 0x80200000;
    constexpr std::uint32_t ai = 0x80210000;
    players[2] = player;
    // The player object's pointer to its AI record.
    put_u32(player + 0x1470, ai);
    contestant(2, 2, 2);
    put_u8(ps::record(2) + ps::controlled, 1);
    contestant(3, 3, 3);
    put_u8(ps::record(3) + ps::computer, 1);  // already the computer's: untouched
    put_u8(mr::at(mr::match_running), 1);
    call(game::rec264_all_to_computer);
    EXPECT_EQ(field(2, ps::controlled), 0);
    EXPECT_EQ(field(2, ps::computer), 1);
    // The running player's word at 0x146C becomes 1 as it goes over to the computer.
    EXPECT_EQ(u32_at(player + 0x146C), 1u);
    // Only record 2 is bound: record 3 already belongs to the computer and gets no second binding.
    EXPECT_EQ(bindings, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{player + 0xD28, computer_input}}));
    EXPECT_EQ(ai_inits, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{ai, computer_input}}));
    EXPECT_EQ(u32_at(ai + 8), 42u);
}

TEST_F(ContestantsTest, SwitchToComputerOutsideAMatchChangesOnlyTheRecord) {
    constexpr std::uint32_t player = 0x80200000;
    players[1] = player;
    contestant(1, 1, 1);
    put_u8(ps::record(1) + ps::controlled, 1);
    // Without a running match, no word of the player object changes and no binding is made.
    call(game::rec264_to_computer, {1});
    EXPECT_EQ(field(1, ps::computer), 1);
    EXPECT_EQ(u32_at(player + 0x146C), 0u);
    EXPECT_TRUE(bindings.empty());
}

TEST_F(ContestantsTest, SwitchToControllerTakesThePortOfTheIndex) {
    constexpr std::uint32_t player = 0x80200000;
    players[3] = player;
    put_u32(player + 0x146C, 1);
    contestant(3, 3, 3);
    put_u8(ps::record(3) + ps::computer, 1);
    put_u8(ps::record(3) + ps::player_index, 3);
    put_u8(mr::at(mr::match_running), 1);
    // Without may_be_controlled the record stays the computer's.
    call(game::rec264_to_controller, {3});  // may not be controlled
    EXPECT_EQ(field(3, ps::computer), 1);
    put_u8(ps::record(3) + ps::may_be_controlled, 1);
    // Index 5: the record becomes controlled, but the player's input is not bound again.
    put_u8(ps::record(3) + ps::player_index, 5);  // names no port: the binding stays
    call(game::rec264_to_controller, {3});
    EXPECT_EQ(field(3, ps::controlled), 1);
    EXPECT_TRUE(bindings.empty());
    put_u8(ps::record(3) + ps::computer, 1);
    put_u8(ps::record(3) + ps::controlled, 0);
    put_u8(ps::record(3) + ps::player_index, 3);
    // Index 3 binds the player's input at 0xD28 to the entry 2 * 548 bytes past 0x80131ED0 and
    // clears its word at 0x146C.
    call(game::rec264_to_controller, {3});
    EXPECT_EQ(field(3, ps::computer), 0);
    EXPECT_EQ(field(3, ps::controlled), 1);
    EXPECT_EQ(u32_at(player + 0x146C), 0u);
    EXPECT_EQ(bindings, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{player + 0xD28, 0x80131ED0 + 548 * 2}}));
}

TEST_F(ContestantsTest, SwitchToControllerLeavesAMissingPlayerAlone) {
    contestant(4, 4, 4);
    put_u8(ps::record(4) + ps::computer, 1);
    put_u8(ps::record(4) + ps::may_be_controlled, 1);
    put_u8(mr::at(mr::match_running), 1);
    // A write through the missing object would land outside the console's memory.
    call(game::rec264_to_controller, {4});
    EXPECT_EQ(field(4, ps::controlled), 1);
    EXPECT_TRUE(bindings.empty());
}

}  // namespace contestants_test
