// Weighted-choice lists and fixed choice tables.

#include <vector>

#include "../weighted_choice_records.hpp"
#include "object_fixture.hpp"
#include "testkit/child_process.hpp"

namespace object_test {
namespace {

namespace wc = game::wchoice;

// Fixed addresses for the list under test and a fixed choice table.
constexpr std::uint32_t list = 0x80430000;
constexpr std::uint32_t table = 0x80431000;

class WeightedChoiceTest : public ObjectTest {
protected:
    // math_rand gives the queued values in turn.
    void draws(std::vector<std::int32_t> values) {
        // Each call of math_rand takes the front value, so the order of the queue is the order of
        // the draws. Drawing more values than were queued fails the test.
        queued = std::move(values);
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) {
            ASSERT_FALSE(queued.empty()) << "more draws than expected";
            vexo::return_s32(c, queued.front());
            queued.erase(queued.begin());
        });
    }
    void fill(std::initializer_list<std::pair<std::int16_t, std::int16_t>> pairs) {
        // Clearing first makes every fill start from an empty list. Each add must report success
        // (1).
        call(game::wchoice_clear, {list});
        for (auto [value, weight] : pairs) {
            call(game::wchoice_add, {list, value, weight});
            ASSERT_EQ(v0(), 1u);
        }
    }
    std::int32_t pick() {
        call(game::wchoice_pick, {list});
        return s32_v0();
    }
    std::vector<std::int32_t> queued;
};

// Weights 0 and 3 give running weights 0 and 3 and a total of 3. Each draw is taken mod 3, and the
// first entry whose running weight is at least the result wins: 0 picks 5, 1 and 2 pick 9, and 3
// and 5 wrap to 0 and 2.
TEST_F(WeightedChoiceTest, EachValueWinsForTheDrawsUpToItsRunningWeight) {
    fill({{5, 0}, {9, 3}});
    draws({0, 1, 2, 3, 5});
    EXPECT_EQ(pick(), 5);  // r = 0 picks the first entry whatever its weight
    EXPECT_EQ(pick(), 9);
    EXPECT_EQ(pick(), 9);
    EXPECT_EQ(pick(), 5);  // 3 mod 3
    EXPECT_EQ(pick(), 9);  // 5 mod 3
    fill({{7, 1}});
    draws({12345});
    EXPECT_EQ(pick(), 7);
    // Running weights 2 and 4, total 4: draw 3 picks 4 and draw 2 picks -3.
    fill({{-3, 2}, {4, 2}});
    draws({3});
    EXPECT_EQ(pick(), 4);
    draws({2});
    EXPECT_EQ(pick(), -3) << "values come back sign-extended";
}

TEST_F(WeightedChoiceTest, AFullListRefusesTheTwentyFifthEntryAndPicksWriteTheEndMark) {
    call(game::wchoice_clear, {list});
    // A list holds 24 entries. The 25th add returns 0 and the count stays 24.
    for (std::int16_t i = 0; i < 24; ++i) {
        call(game::wchoice_add, {list, 100 + i, 1});
        EXPECT_EQ(v0(), 1u);
    }
    call(game::wchoice_add, {list, 999, 1});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u16_at(list + wc::count), 24u);
    // Draw 23 falls within entry 22's running weight of 23, which gives 122. The word at list +
    // 0x62 is overwritten with 0xFFFF by the pick.
    put_u16(list + 0x62, 0x1234);
    draws({23});
    EXPECT_EQ(pick(), 122);
    EXPECT_EQ(u16_at(list + 0x62), 0xFFFFu);
}

TEST_F(WeightedChoiceTest, AnEmptyListGivesMinusOneWithoutADraw) {
    fill({});
    // An empty draw queue makes any call of math_rand fail, so -1 must come without a draw.
    draws({});
    EXPECT_EQ(pick(), -1);
}

TEST_F(WeightedChoiceTest, FixedTablesEndAtTheValueMinusOne) {
    // The table holds value/weight pairs. The value -1 ends it, so the total is 1 + 2 = 3. Draws 0
    // and 1 pick 3, and draws 2 and 5 (5 mod 3 = 2) pick 8.
    const std::int16_t pairs[] = {3, 1, 8, 2, -1, 50, 11, 50};
    for (std::uint32_t i = 0; i < 8; ++i) put_u16(table + 2 * i, static_cast<std::uint16_t>(pairs[i]));
    draws({0, 1, 2, 5});
    const std::int32_t expected[] = {3, 3, 8, 8};  // total 3: the pairs after the end mark never count
    for (std::int32_t e : expected) {
        call(game::wchoice_pick_table, {table});
        EXPECT_EQ(s32_v0(), e);
    }
}

// A total of 0 reaches the division trap, which stops the process with status 1 and prints
// "Encountered break". Each pick therefore runs in a child process. A table that starts with the
// end mark also totals 0.
TEST_F(WeightedChoiceTest, AZeroTotalWeightStopsAtTheDivisionTrap) {
    fill({{5, 0}, {9, 0}});
    draws({4, 4});
    const testkit::ChildResult list_pick = testkit::run_in_child([&] { pick(); });
    EXPECT_TRUE(list_pick.exited);
    EXPECT_EQ(list_pick.exit_status, 1);
    EXPECT_NE(list_pick.out.find("Encountered break"), std::string::npos) << list_pick.out;
    put_u16(table, 0xFFFF);
    const testkit::ChildResult table_pick = testkit::run_in_child([&] { call(game::wchoice_pick_table, {table}); });
    EXPECT_TRUE(table_pick.exited);
    EXPECT_EQ(table_pick.exit_status, 1);
    EXPECT_NE(table_pick.out.find("Encountered break"), std::string::npos) << table_pick.out;
}

}  // namespace
}  // namespace object_test
