// Searches by halving over sorted u32 arrays.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

// Places u32 arrays at a fixed address and checks the two searches. The index search must return
// the lowest matching index, including keys at and above 0x80000000, which order correctly only
// when compared unsigned. The run search must write the first and last index of the matching run
// through its two output pointers, which are adjacent words.
constexpr std::uint32_t array = 0x80200000;
constexpr std::uint32_t first_out = 0x80201000;
constexpr std::uint32_t last_out = 0x80201004;

class SearchTest : public testkit::GameTest {
protected:
    void put_array(const std::vector<std::uint32_t>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) put_u32(array + 4 * static_cast<std::uint32_t>(i), values[i]);
    }
};

TEST_F(SearchTest, IndexSearchFindsTheLowestEqualIndexInUnsignedOrder) {
    struct Case {
        std::vector<std::uint32_t> values;
        std::uint32_t count, key;
        std::int32_t expected;
    };
    const Case cases[] = {
        {{1, 3, 3, 7}, 4, 3, 1},
        {{1, 3, 3, 7}, 4, 4, -1},
        {{1, 3, 3, 7}, 4, 7, 3},
        {{1, 3, 3, 7}, 4, 1, 0},
        {{1, 3, 3, 7}, 4, 8, -1},
        {{1, 3, 3, 7}, 0, 1, -1},
        {{5}, 1, 5, 0},
        {{1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}, 4, 0x80000000, 2},
        {{1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}, 4, 0xFFFFFFFF, 3},
    };
    for (const Case& c : cases) {
        put_array(c.values);
        call(game::util_bsearch_index, {array, c.count, c.key});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.expected) << c.key;
    }
}

TEST_F(SearchTest, RunSearchWritesTheFirstAndLastIndexOfTheEqualKeys) {
    struct Case {
        std::vector<std::uint32_t> values;
        std::uint32_t key;
        std::uint32_t first, last;
    };
    const Case cases[] = {{{1, 3, 3, 3, 7}, 3, 1, 3}, {{3, 3, 3}, 3, 0, 2}, {{1, 3, 3, 3, 7}, 7, 4, 4}, {{2, 2}, 2, 0, 1}};
    for (const Case& c : cases) {
        put_array(c.values);
        // The sentinels 0xAAAA and 0xBBBB show whether the outputs were written.
        put_u32(first_out, 0xAAAA);
        put_u32(last_out, 0xBBBB);
        // The fifth argument goes to the stack slot that the routine reads as the last-index
        // pointer.
        call(game::util_bsearch_int, {array, static_cast<std::int64_t>(c.values.size()), c.key, first_out, last_out});
        EXPECT_EQ(v0(), 1u);
        EXPECT_EQ(u32_at(first_out), c.first);
        EXPECT_EQ(u32_at(last_out), c.last);
    }
    put_array({1, 3, 3, 3, 7});
    put_u32(first_out, 0xAAAA);
    // Key 4 is missing, so v0 is 0 and first_out keeps its sentinel.
    call(game::util_bsearch_int, {array, 5, 4, first_out, last_out});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(first_out), 0xAAAAu);
    // The run search stays inside the count it was given.
    call(game::util_bsearch_int, {array, 3, 3, first_out, last_out});
    EXPECT_EQ(u32_at(last_out), 2u);
}

}  // namespace
