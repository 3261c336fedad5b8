// Appending commands and counting the vertices and triangles of finished lists.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "dl_words.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "testkit/game_test.hpp"

namespace {

// Scratch addresses: the main list, a list it calls, and the two-word counter. The first counter
// word receives the vertex count and the second the triangle count.
constexpr std::uint32_t lists = 0x80400000;
constexpr std::uint32_t nested = 0x80401000;
constexpr std::uint32_t counter = 0x80402000;

class DlCountTest : public testkit::GameTest {
protected:
    // Writes each pair as two consecutive words, 8 bytes per command, in the layout the counter
    // walks.
    void put_list(std::uint32_t at, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& commands) {
        for (const auto& [w0, w1] : commands) {
            put_u32(at, w0);
            put_u32(at + 4, w1);
            at += 8;
        }
    }

    // The counter adds to the existing counter words rather than overwriting them, as the end-only
    // test shows.
    void count(std::uint32_t list) { call(game::gfx_dl_count, {list, counter}); }
};

TEST_F(DlCountTest, ThreeAppendsMoveThePointerByTwentyFourBytes) {
    // The appends write at the captured buffer's pointer and advance it by 8 bytes per command.
    auto dl = capture_display_list();
    game::gbi::append(rdram, 0xE7000000, 0);
    game::gbi::append(rdram, 0xDA380003, 0x80100000);
    game::gbi::append(rdram, 0xDF000000, 0);
    EXPECT_EQ(u32_at(game::variables::display_list_pointer), display_list_buffer + 24);
    EXPECT_EQ(dl.commands().at(1), (testkit::DisplayListCommand{0xDA380003, 0x80100000}));
}

// A list holding only the end command adds nothing, so the preset 7 and 9 survive.
TEST_F(DlCountTest, EndOnlyListLeavesTheCounterAsItWas) {
    put_list(lists, {{0xDF000000, 0}});
    put_u32(counter, 7);
    put_u32(counter + 4, 9);
    count(lists);
    EXPECT_EQ(u32_at(counter), 7u);
    EXPECT_EQ(u32_at(counter + 4), 9u);
}

TEST_F(DlCountTest, CountsLoadsAndTrianglesAndWalksIntoNestedListsAndBack) {
    put_list(nested, {{0x01003006, 0x80500000}, {0x05000204, 0}, {0xDF000000, 0}});
    // Expected sums: the loads of 4 and 3 vertices give 7, and the two-triangle command plus one
    // single triangle in each list give 4. The second word of the combiner command is never read
    // as an opcode, and nothing after the end command is counted.
    put_list(lists, {{0x01004008, 0x80500100},
                     {0x06000204, 0x00020406},
                     {0xDE000000, nested},
                     {0xFC30C3FF, 0x05000204},  // operand words are not opcodes
                     {0x05000204, 0},
                     {0xDF000000, 0},
                     {0x05000204, 0}});  // after the end: not reached
    count(lists);
    EXPECT_EQ(u32_at(counter), 7u);
    EXPECT_EQ(u32_at(counter + 4), 4u);
}

TEST_F(DlCountTest, ListThatCallsItselfStopsFollowingAtTheMicrocodeNestingLimit) {
    // The list holds one triangle and calls itself, so a count of 18 triangles means its body was
    // walked 18 times before the following stopped.
    put_list(lists, {{0x05000204, 0}, {0xDE000000, lists}, {0xDF000000, 0}});
    count(lists);
    EXPECT_EQ(u32_at(counter + 4), 18u);
}

}  // namespace
