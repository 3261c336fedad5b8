// The sort callbacks with the game's qsort, the box-against-plane test and the placed
// object spawn wrapper.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace {

// Eight-byte entries, each a payload word followed by a float key.
constexpr std::uint32_t sort_entries = 0x80500000;
// Callback addresses qsort calls through: the two key comparisons and the entry swap.
constexpr std::uint32_t ascending_compare = 0x002811D4;
constexpr std::uint32_t descending_compare = 0x002811F8;
constexpr std::uint32_t entry_swap = 0x00281198;

class SortCallbackTest : public testkit::GameTest {
protected:
    // Sorts {payload, key} entries with qsort and a compare callback; the payloads in order.
    std::vector<std::uint32_t> sorted(const std::vector<float>& keys, std::uint32_t compare) {
        for (std::uint32_t i = 0; i < keys.size(); ++i) {
            // Payload 0xA0 + i records each entry's starting index, so the result shows where
            // every entry moved.
            put_u32(sort_entries + 8 * i, 0xA0 + i);
            put_f32(sort_entries + 8 * i + 4, keys[i]);
        }
        call(game::qsort, {sort_entries, static_cast<std::int64_t>(keys.size()), 8, compare, entry_swap});
        std::vector<std::uint32_t> payloads;
        for (std::uint32_t i = 0; i < keys.size(); ++i) {
            payloads.push_back(u32_at(sort_entries + 8 * i));
            EXPECT_EQ(f32_at(sort_entries + 8 * i + 4), keys[payloads.back() - 0xA0]);  // keys travel with payloads
        }
        return payloads;
    }

    // Places the keys at +4 of two adjacent entries and returns the callback's signed answer.
    std::int32_t compare(MipsFunction f, float a, float b) {
        put_f32(sort_entries + 4, a);
        put_f32(sort_entries + 12, b);
        call(f, {sort_entries, sort_entries + 8});
        return static_cast<std::int32_t>(v0());
    }
};

TEST_F(SortCallbackTest, KeysSortBothWays) {
    EXPECT_EQ(sorted({3.0f, 1.0f, 2.0f}, descending_compare), (std::vector<std::uint32_t>{0xA0, 0xA2, 0xA1}));
    EXPECT_EQ(sorted({3.0f, 1.0f, 2.0f}, ascending_compare), (std::vector<std::uint32_t>{0xA1, 0xA2, 0xA0}));
}

TEST_F(SortCallbackTest, TheComparisonsNeverAnswerEqual) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(compare(game::sort_cmp_f4_asc, 1.0f, 2.0f), -1);
    EXPECT_EQ(compare(game::sort_cmp_f4_asc, 2.0f, 1.0f), 1);
    EXPECT_EQ(compare(game::sort_cmp_f4_desc, 2.0f, 1.0f), -1);
    EXPECT_EQ(compare(game::sort_cmp_f4_desc, 1.0f, 2.0f), 1);
    for (MipsFunction f : {game::sort_cmp_f4_asc, game::sort_cmp_f4_desc}) {
        // Equal keys and any NaN answer 1, never 0, for both directions.
        EXPECT_EQ(compare(f, 1.0f, 1.0f), 1);
        EXPECT_EQ(compare(f, nan, 1.0f), 1);
        EXPECT_EQ(compare(f, 1.0f, nan), 1);
    }
}

TEST_F(SortCallbackTest, PlaneBoxTestAnswersWhetherACornerIsOnTheInnerSide) {
    struct Case {
        float plane[4];
        float box[6];
        std::uint32_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The plane is (nx, ny, nz, d) and the box is min then max. The answer is 1 when the chosen
    // corner's n·p - d is at most 0. Corner y = 1 gives 1 > 0, so 0; corner y = -1 gives 1. With
    // plane (1, 1, 0, d), the min corner (1, 1) gives 2 - 1.5 > 0 and 2 - 2 = 0. A NaN d makes the
    // comparison fail, so the answer is 0.
    const Case cases[] = {
        {{0, 1, 0, 0}, {0, 1, 0, 1, 2, 1}, 0},
        {{0, 1, 0, 0}, {0, -1, 0, 1, 2, 1}, 1},
        {{0, 1, 0, 0}, {0, 0, 0, 1, 1, 1}, 1},    // touching the plane
        {{0, -1, 0, 0}, {0, 1, 0, 1, 2, 1}, 1},   // a flipped normal takes the maximum corner
        {{1, 1, 0, 1.5f}, {1, 1, 0, 2, 2, 0}, 0},
        {{1, 1, 0, 2.0f}, {1, 1, 0, 2, 2, 0}, 1},
        {{0, 1, 0, nan}, {0, -1, 0, 1, 2, 1}, 0},
    };
    for (const Case& c : cases) {
        for (std::uint32_t i = 0; i < 4; ++i) put_f32(0x80500000 + 4 * i, c.plane[i]);
        for (std::uint32_t i = 0; i < 6; ++i) put_f32(0x80500100 + 4 * i, c.box[i]);
        call(game::plane_box_test, {0x80500000, 0x80500100});
        EXPECT_EQ(v0(), c.expected) << c.plane[0] << " " << c.plane[1] << " " << c.plane[3];
    }
}

TEST_F(SortCallbackTest, ThePlacedSpawnWrapperPassesItsArgumentsOn) {
    std::vector<std::uint32_t> seen;
    fake(game::objpool_spawn, [&seen](std::uint8_t* ram, MipsContext* c) {
        for (unsigned i = 0; i < 4; ++i) seen.push_back(vexo::arg_u32(c, i));
        for (unsigned i = 0; i < 7; ++i) seen.push_back(vexo::stack_arg_u32(ram, c, i));
        vexo::return_s32(c, 0x80456000);
    });
    call(game::placed_spawn_wrap, {0x8013DC70, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    EXPECT_EQ(v0(), 0x80456000u);
    // The world 0x8013DC70 arrives offset by 0x12038, and 0x55 moves to the third register. 0x22,
    // 0x33 and 0x44 become stack words 2 to 4, 0x11 stack word 5, and 0x66 stack word 6. The other
    // slots are 0, and the spawn's result is returned unchanged.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x8013DC70 + 0x12038, 0, 0x55, 0, 0, 0, 0x22, 0x33, 0x44, 0x11, 0x66}));
}

}  // namespace
