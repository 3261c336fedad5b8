// Box lists of transitions: reading-order sort, splitting the tallest box (a full list keeps
// only the upper part), and matching old boxes to new items with bands, splits and the two
// pairing passes.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace box_lists_test {
namespace {

constexpr std::uint32_t list_a = 0x80300000;
constexpr std::uint32_t list_b = 0x80300100;
constexpr std::uint32_t index_out = 0x80300200;

struct Box {
    float x, y, w, h;
    bool operator==(const Box&) const = default;
};
using Boxes = std::vector<Box>;

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "{" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << "}";
}

class BoxListsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_f32(0x800F5830, 0.5f);
        put_f32(0x800F5918, 2.0f);
        put_f32(0x800F591C, 0.5f);
        put_f32(0x800F5920, 2.0f);
        put_f32(0x800F5924, 0.5f);
    }
    void put_list(std::uint32_t at, const Boxes& boxes) {
        for (std::uint32_t i = 0; i < boxes.size(); ++i) {
            put_f32(at + 16 * i, boxes[i].x);
            put_f32(at + 16 * i + 4, boxes[i].y);
            put_f32(at + 16 * i + 8, boxes[i].w);
            put_f32(at + 16 * i + 12, boxes[i].h);
        }
        put_u32(at + 0x50, static_cast<std::uint32_t>(boxes.size()));
    }
    Boxes list(std::uint32_t at) {
        Boxes out;
        for (std::uint32_t i = 0; i < u32_at(at + 0x50); ++i)
            out.push_back({f32_at(at + 16 * i), f32_at(at + 16 * i + 4), f32_at(at + 16 * i + 8), f32_at(at + 16 * i + 12)});
        return out;
    }
    std::vector<std::uint32_t> index() {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < 5; ++i) out.push_back(u32_at(index_out + 4 * i));
        return out;
    }
};

TEST_F(BoxListsTest, SortingIsByYThenXAndKeepsEqualBoxesInOrder) {
    put_list(list_a, {{50, 20, 1, 1}, {0, 40, 1, 1}, {10, 20, 1, 1}, {10, 20, 2, 2}, {90, 5, 1, 1}});
    call(game::ui_box_list_sort, {list_a});
    EXPECT_EQ(list(list_a), (Boxes{{90, 5, 1, 1}, {10, 20, 1, 1}, {10, 20, 2, 2}, {50, 20, 1, 1}, {0, 40, 1, 1}}));
    put_list(list_a, {{5, 9, 1, 1}});
    put_f32(list_a + 16, -1.0f);  // a stale box beyond the count
    call(game::ui_box_list_sort, {list_a});
    EXPECT_EQ(list(list_a), (Boxes{{5, 9, 1, 1}}));
    EXPECT_EQ(f32_at(list_a + 16), -1.0f);
}

TEST_F(BoxListsTest, SplittingHalvesTheTallestBoxAndAFullListDropsTheLowerPart) {
    put_list(list_a, {{0, 0, 10, 8}, {0, 10, 10, 16}, {0, 30, 10, 16}});
    call(game::ui_box_list_split, {list_a, 1});
    EXPECT_EQ(list(list_a), (Boxes{{0, 0, 10, 8}, {0, 10, 10, 8}, {0, 18, 10, 8}, {0, 30, 10, 16}}))
        << "the first of the equally tall boxes";
    call(game::ui_box_list_split, {list_a, 9});
    EXPECT_EQ(list(list_a).size(), 5u) << "never more than five boxes";
    const Boxes full = list(list_a);
    EXPECT_EQ(full[0], (Box{0, 0, 10, 4})) << "a split of a full list keeps only the upper part";

    put_list(list_a, {});
    call(game::ui_box_list_split, {list_a, 3});
    EXPECT_TRUE(list(list_a).empty());
}

TEST_F(BoxListsTest, ThreeOldBoxesMatchedToOneNewBoxAllGoToItsThreeBands) {
    put_list(list_a, {{0, 0, 10, 10}, {0, 20, 10, 10}, {0, 40, 10, 10}});
    put_list(list_b, {{100, 0, 30, 90}});
    for (std::uint32_t i = 0; i < 5; ++i) put_u32(index_out + 4 * i, 0xEE);
    call(game::ui_box_list_match, {list_a, list_b, index_out});
    EXPECT_EQ(list(list_b), (Boxes{{100, 0, 30, 30}, {100, 30, 30, 30}, {100, 60, 30, 30}}));
    EXPECT_EQ(index(), (std::vector<std::uint32_t>{0, 0, 0, 0, 0}));
}

TEST_F(BoxListsTest, BandsOfTheTallestNewBoxAllGoToItsItem) {
    // Four old boxes, two new items: the second is tallest, cut in three; old 1..3 go to item 1.
    put_list(list_a, {{0, 0, 10, 5}, {0, 10, 10, 5}, {0, 20, 10, 5}, {0, 30, 10, 5}});
    put_list(list_b, {{100, 0, 30, 6}, {100, 10, 30, 30}});
    call(game::ui_box_list_match, {list_a, list_b, index_out});
    EXPECT_EQ(list(list_b), (Boxes{{100, 0, 30, 6}, {100, 10, 30, 10}, {100, 20, 30, 10}, {100, 30, 30, 10}}));
    EXPECT_EQ(index(), (std::vector<std::uint32_t>{0, 1, 1, 1, 0}));
}

TEST_F(BoxListsTest, OneOldBoxMatchedToThreeItemsIsSplitThreeTimes) {
    put_list(list_a, {{0, 0, 40, 80}});
    put_list(list_b, {{100, 0, 30, 10}, {100, 50, 30, 10}, {100, 100, 30, 10}});
    call(game::ui_box_list_match, {list_a, list_b, index_out});
    EXPECT_EQ(list(list_a).size(), 4u);
    EXPECT_EQ(index(), (std::vector<std::uint32_t>{0, 1, 2, 3, 0}));
    EXPECT_EQ(list(list_b).size(), 3u) << "the new list keeps its boxes";

    put_list(list_b, {});
    put_list(list_a, {{0, 0, 40, 80}});
    for (std::uint32_t i = 0; i < 5; ++i) put_u32(index_out + 4 * i, 0xEE);
    call(game::ui_box_list_match, {list_a, list_b, index_out});
    EXPECT_EQ(index(), (std::vector<std::uint32_t>(5, 0))) << "no new items: only the indices, all 0";
    EXPECT_EQ(list(list_a).size(), 1u);
    call(game::ui_box_list_match, {list_a, list_b, 0});  // no index array is written
}

TEST_F(BoxListsTest, SideBySideBoxesPairWithStackedBoxesRecutIntoColumns) {
    // Old boxes side by side; the new list's taller second box is cut into two stacked bands,
    // which become two columns; the first new box ends 3 above them, too far to pair.
    put_list(list_a, {{0, 0, 10, 10}, {20, 0, 10, 10}, {40, 0, 10, 10}});
    put_list(list_b, {{100, 0, 40, 10}, {100, 13, 40, 20}});
    call(game::ui_box_list_match, {list_a, list_b, index_out});
    EXPECT_EQ(list(list_b), (Boxes{{100, 0, 40, 10}, {100, 13, 20, 20}, {120, 13, 20, 20}}));
    EXPECT_EQ(index(), (std::vector<std::uint32_t>{0, 1, 1, 0, 0}));
    EXPECT_EQ(list(list_a), (Boxes{{0, 0, 10, 10}, {20, 0, 10, 10}, {40, 0, 10, 10}}));

    // Old boxes stacked, new ones side by side: the old pair facing the side-by-side new
    // boxes becomes two columns.
    put_list(list_a, {{0, 0, 40, 10}, {0, 10, 40, 10}, {0, 20, 40, 10}});
    put_list(list_b, {{100, 0, 10, 30}, {120, 0, 10, 30}});
    call(game::ui_box_list_match, {list_a, list_b, index_out});
    EXPECT_EQ(list(list_b), (Boxes{{100, 0, 10, 15}, {100, 15, 10, 15}, {120, 0, 10, 30}}));
    EXPECT_EQ(list(list_a), (Boxes{{0, 0, 40, 10}, {0, 10, 20, 20}, {20, 10, 20, 20}}));
    EXPECT_EQ(index(), (std::vector<std::uint32_t>{0, 0, 1, 0, 0}));
}

}  // namespace
}  // namespace box_lists_test
