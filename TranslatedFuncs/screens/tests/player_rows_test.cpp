// The player rows builder: contestants grouped by side into boxes with dividers between the
// groups, each row's picture and label, and the block moved along the strip.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "vexo/native_args.hpp"
#include "world/player_slot_records.hpp"

namespace player_rows_test {
namespace {

namespace ob = game::uiobj;
namespace ps = game::player_slot;

constexpr std::uint32_t list = 0x80300000;
constexpr std::uint32_t box_handler = 0x004393EC;
constexpr std::uint32_t pulse_handler = 0x004392F0;

class PlayerRowsTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        put_f32(0x800F7670, 0.1f);   // y
        put_f32(0x800F7674, 0.8f);   // height
        put_f32(0x800F7678, 0.2f);   // row width
        put_f32(0x800F767C, 0.05f);  // divider width
        put_f32(0x800F7680, 0.3f);
        put_f32(0x800F7684, 0.01f);
        put_f32(0x800F7688, 0.04f);  // gap without dividers
        put_f32(0x800F768C, 0.02f);  // box margin
        put_f32(0x800F7690, 0.01f);  // first row offset
        put_f32(0x800F76AC, 1.0f);   // strip width
        for (std::uint32_t port = 0; port < 4; ++port) put_u32(0x800F7510 + 4 * port, 0x700 + port);
        parent = make(1);
    }
    // Contestant n is slot record n + 1, listed at list + 4n. Its record gets the side, marker n +
    // 1, control entry n and a computer flag that is false when computer is too short.
    void contestants(std::vector<std::uint8_t> sides, std::vector<bool> computer = {}) {
        for (std::uint32_t n = 0; n < sides.size(); ++n) {
            const std::uint32_t k = n + 1;
            put_u32(list + 4 * n, k);
            put_u8(ps::record(k) + ps::second_group, sides[n]);
            put_u8(ps::record(k) + ps::marker, static_cast<std::uint8_t>(k));
            put_u8(ps::record(k) + ps::control_entry, static_cast<std::uint8_t>(n));
            put_u8(ps::record(k) + ps::computer, n < computer.size() && computer[n] ? 1 : 0);
        }
    }
    void build(std::uint32_t count, bool dividers, float spread = 0.0f, std::uint32_t box_ids = 0,
               std::uint32_t row_ids = 0) {
        // The spread travels as the raw bits of a float in the seventh argument. box_ids and
        // row_ids are the id bases.
        call(game::player_rows_build,
             {parent, list, count, dividers ? 1 : 0, box_ids, row_ids, std::bit_cast<std::uint32_t>(spread)});
        attached = children(parent);
    }
    float x_of(std::uint32_t obj) { return f32_at(obj + ob::rel_x); }
    float w_of(std::uint32_t obj) { return f32_at(obj + ob::rel_w); }

    std::uint32_t parent = 0;
    std::vector<std::uint32_t> attached;
};

TEST_F(PlayerRowsTest, TwoSidesOfTwoGiveTwoBoxesAndOneDivider) {
    contestants({1, 1, 2, 2});
    build(4, true, 0.0f, 20, 30);
    // Boxes first, then rows, then dividers.
    ASSERT_EQ(attached.size(), 7u);
    const std::uint32_t box1 = attached[0], box2 = attached[1];
    const std::vector<std::uint32_t> rows(attached.begin() + 2, attached.begin() + 6);
    const std::uint32_t divider = attached[6];

    EXPECT_EQ(u32_at(box1 + ob::handler), box_handler);
    // Box ids count up from the base 20, and row ids from 30.
    EXPECT_EQ(u32_at(box1 + ob::id), 20u);
    EXPECT_EQ(u32_at(box2 + ob::id), 21u);
    for (std::uint32_t m = 0; m < 4; ++m) EXPECT_EQ(u32_at(rows[m] + ob::id), 30 + m);
    // Box 1 at 0 holds two rows; the divider follows, then box 2.
    EXPECT_FLOAT_EQ(x_of(box1), 0.0f);
    // A two-row box is two row widths of 0.2 plus the 0.02 margin, which is 0.42.
    EXPECT_FLOAT_EQ(w_of(box1), 2 * 0.2f + 0.02f);
    EXPECT_FLOAT_EQ(x_of(rows[0]), 0.01f);
    // Rows step by the 0.2 row width from the 0.01 first-row offset: 0.01, then 0.21.
    EXPECT_FLOAT_EQ(x_of(rows[1]), 0.21f);
    // The divider sits at the box's end, 0.42, less 0.01.
    EXPECT_FLOAT_EQ(x_of(divider), 0.42f - 0.01f);
    // Box 2 starts after the 0.05 divider width, at 0.47.
    EXPECT_FLOAT_EQ(x_of(box2), 0.42f + 0.05f);
    EXPECT_FLOAT_EQ(x_of(rows[2]), 0.47f + 0.01f);
    EXPECT_EQ(u32_at(divider + ob::text2), 0x800F35DCu);
}

TEST_F(PlayerRowsTest, WithoutDividersGroupsAreSpacedByTheGap) {
    contestants({3, 4});
    build(2, false);
    ASSERT_EQ(attached.size(), 4u);
    // The second box sits at the first box's width of 0.22 plus the 0.04 gap, which is 0.26.
    EXPECT_FLOAT_EQ(x_of(attached[1]), 0.2f + 0.02f + 0.04f);
    EXPECT_EQ(u32_at(attached[0] + ob::id), 0u) << "a base of 0 leaves the ids 0";
}

TEST_F(PlayerRowsTest, AGroupTakesAsManyConsecutiveEntriesAsItsSideHas) {
    contestants({1, 2, 1});
    build(3, false);
    const std::uint32_t box1 = attached[0], box2 = attached[1];
    EXPECT_FLOAT_EQ(w_of(box1), 2 * 0.2f + 0.02f) << "the first box takes the first two entries";
    EXPECT_FLOAT_EQ(w_of(box2), 0.2f + 0.02f);
    // Two boxes and three rows, with no dividers.
    EXPECT_EQ(attached.size(), 5u);
}

TEST_F(PlayerRowsTest, NoContestantsCreateNothing) {
    const std::uint32_t before = taken();
    build(0, true);
    EXPECT_TRUE(attached.empty());
    // taken() is unchanged, so no object was made at all.
    EXPECT_EQ(taken(), before);
}

TEST_F(PlayerRowsTest, RowsShowTheRosterPictureAndThePortOrAPulsingComputerLabel) {
    contestants({1, 2}, {false, true});
    build(2, false);
    for (std::uint32_t m = 0; m < 2; ++m) {
        const auto parts = children(attached[2 + m]);
        ASSERT_EQ(parts.size(), 2u);
        // Picture ids are 3299 plus the record number, so 3300 and 3301 here.
        EXPECT_EQ(u16_at(parts[0] + ob::image), 3299 + m + 1);
        EXPECT_EQ(u32_at(parts[0] + ob::style) & 0x2006u, 0x2006u);
        EXPECT_EQ(u32_at(parts[1] + ob::text_style), 6u);
    }
    const auto human = children(attached[2]), computer = children(attached[3]);
    // A human's label is the port text from the table at 0x800F7510, picked by control entry 0.
    // The computer's label is a fixed text with the pulse handler.
    EXPECT_EQ(u32_at(human[1] + ob::text2), 0x700u);
    EXPECT_EQ(u32_at(computer[1] + ob::text2), 0x800F35B4u);
    EXPECT_EQ(u32_at(computer[1] + ob::handler), pulse_handler);
}

TEST_F(PlayerRowsTest, AShortBlockMovesAlongTheStripByTheSpreadShare) {
    contestants({1});
    // One row of 0.2 plus the 0.02 margin makes the block 0.22 wide. Half of the 0.78 left on the
    // strip is the 0.39 shift.
    build(1, false, 0.5f);
    // The block ends at 0.22 of a strip of 1.0: everything moves by 0.39.
    EXPECT_FLOAT_EQ(x_of(attached[0]), 0.39f);
    EXPECT_FLOAT_EQ(x_of(attached[1]), 0.01f + 0.39f);
}

TEST_F(PlayerRowsTest, MoreThanFourEntriesAreNotLaidOut) {
    contestants({1, 2, 3, 4, 5});
    build(5, false);
    // Eight objects match four one-row groups of a box and a row each, so the fifth entry gets
    // neither.
    EXPECT_EQ(attached.size(), 8u);
}

}  // namespace
}  // namespace player_rows_test
