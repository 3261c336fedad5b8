// The game's sort with compare and swap callbacks reached through the function lookup.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"

namespace {

// Calls the game's qsort on an array of 8-byte elements, with compare and swap callbacks faked at
// fixed addresses that the sort reaches through the function lookup. The compare fake reads each
// element's first word as a signed key, and the swap fake exchanges the two elements' words. Both
// fakes log their arguments in order, so tests can check which comparisons and swaps happen first.
// Each element's second word is a tag holding its starting index, which lets tests check that the
// sorted array is a permutation of the input.
constexpr std::uint32_t array = 0x80200000;
constexpr std::uint32_t compare_address = 0x80400000;
constexpr std::uint32_t swap_address = 0x80400010;
constexpr std::uint32_t element_size = 8;  // a key word and a tag word

struct Event {
    char kind;  // 'c' compare, 's' swap
    std::uint32_t a, b;
};

class SortTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fake_at(compare_address, [this](std::uint8_t* rdram, MipsContext* ctx) {
            const auto a = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a0]);
            const auto b = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a1]);
            events.push_back({'c', a, b});
            const std::int32_t ka = vexo::load_s32(rdram, a);
            const std::int32_t kb = vexo::load_s32(rdram, b);
            // Returns 7 or -3 rather than 1 or -1, so the sort passes only if it goes by the sign
            // of the result; the value is sign-extended into v0 as a 32-bit result.
            ctx->gpr[vexo::reg::v0] = vexo::sign_extend(static_cast<std::uint32_t>(ka > kb ? 7 : ka < kb ? -3 : 0));
        });
        fake_at(swap_address, [this](std::uint8_t* rdram, MipsContext* ctx) {
            const auto a = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a0]);
            const auto b = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a1]);
            events.push_back({'s', a, b});
            // Exchanges element_size bytes whatever size the sort was given; that matches every
            // call here except the zero-size case, where no swap is expected.
            for (std::uint32_t w = 0; w < element_size; w += 4) {
                const std::uint32_t t = vexo::load_u32(rdram, a + w);
                vexo::store_u32(rdram, a + w, vexo::load_u32(rdram, b + w));
                vexo::store_u32(rdram, b + w, t);
            }
        });
    }

    void put_keys(const std::vector<std::int32_t>& keys) {
        for (std::uint32_t i = 0; i < keys.size(); ++i) {
            put_u32(array + element_size * i, static_cast<std::uint32_t>(keys[i]));
            put_u32(array + element_size * i + 4, i);  // tag: the original position
        }
    }
    std::vector<std::int32_t> keys(std::size_t n) const {
        std::vector<std::int32_t> out;
        for (std::uint32_t i = 0; i < n; ++i) out.push_back(static_cast<std::int32_t>(u32_at(array + element_size * i)));
        return out;
    }
    std::vector<std::uint32_t> tags(std::size_t n) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < n; ++i) out.push_back(u32_at(array + element_size * i + 4));
        return out;
    }
    void sort(std::uint32_t n, std::uint32_t size = element_size) {
        call(game::qsort, {array, n, size, compare_address, swap_address});
    }

    std::vector<Event> events;
};

TEST_F(SortTest, SortsArraysOfEverySizeIntoAscendingOrder) {
    // A fixed seed keeps every run on the same input.
    std::mt19937 random(11);
    for (std::uint32_t n : {2u, 3u, 7u, 8u, 9u, 10u, 17u, 64u, 200u, 1000u}) {
        for (int spread : {3, 1000000}) {  // many equal keys, then mostly distinct ones
            std::vector<std::int32_t> input(n);
            // Spread 3 gives keys -1, 0 and 1, so runs of equal keys are common; spread 1000000
            // gives keys from -500000 to 499999.
            for (auto& k : input) k = static_cast<std::int32_t>(random() % spread) - spread / 2;
            put_keys(input);
            sort(n);
            std::vector<std::int32_t> expected = input;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(keys(n), expected) << n << " elements, spread " << spread;
            // Every element is still there with its key.
            std::vector<std::uint32_t> seen = tags(n);
            // Each sorted key must equal the input key at its tag's starting position, and the
            // sorted tags must be exactly 0 to n - 1, so no element is lost or doubled.
            for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(keys(n)[i], input[seen[i]]);
            std::sort(seen.begin(), seen.end());
            for (std::uint32_t i = 0; i < n; ++i) ASSERT_EQ(seen[i], i);
        }
    }
    // Already sorted and reversed input.
    for (bool reversed : {false, true}) {
        std::vector<std::int32_t> input(300);
        // The reversed input runs from 300 down to 1.
        for (std::int32_t i = 0; i < 300; ++i) input[i] = reversed ? 300 - i : i;
        put_keys(input);
        sort(300);
        std::sort(input.begin(), input.end());
        EXPECT_EQ(keys(300), input);
    }
}

TEST_F(SortTest, EightElementsGoStraightToTheSelectionSortNineArePartitionedFirst) {
    // With 8 elements the first callback is a compare of element 1 with element 0; with 9 the
    // first is a swap of element 4, index 9 / 2, with element 0.
    put_keys({5, 1, 4, 1, 5, 9, 2, 6});
    sort(8);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().kind, 'c');
    EXPECT_EQ(events.front().a, array + element_size);  // the selection sort's first compare
    EXPECT_EQ(events.front().b, array);

    events.clear();
    put_keys({5, 1, 4, 1, 5, 9, 2, 6, 3});
    sort(9);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().kind, 's');  // the middle element becomes the pivot
    EXPECT_EQ(events.front().a, array + 4 * element_size);
    EXPECT_EQ(events.front().b, array);
    EXPECT_EQ(keys(9), (std::vector<std::int32_t>{1, 1, 2, 3, 4, 5, 5, 6, 9}));
}

TEST_F(SortTest, SelectionSortMovesTheFirstOfEqualMaximaToTheEnd) {
    put_keys({3, 1, 3, 2});
    // qsort_small takes the first and last element addresses. On keys 3,1,3,2 the first pass keeps
    // the first 3 as the maximum, since an equal key does not replace it, and swaps it to the end,
    // giving keys 2,1,3,3 and tags 3,1,2,0. The second pass finds the other 3 already at index 2,
    // and the third swaps 2 and 1, leaving tags 1,3,2,0.
    call(game::qsort_small, {array, array + 3 * element_size, element_size, compare_address, swap_address});
    EXPECT_EQ(keys(4), (std::vector<std::int32_t>{1, 2, 3, 3}));
    EXPECT_EQ(tags(4), (std::vector<std::uint32_t>{1, 3, 2, 0}));
    // The second pass finds its maximum already last and swaps it with itself.
    const std::uint32_t third = array + 2 * element_size;
    EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                            [&](const Event& e) { return e.kind == 's' && e.a == third && e.b == third; }));
}

TEST_F(SortTest, NothingToSortCallsNoCallback) {
    put_keys({2, 1});
    // Zero elements, one element, or an element size of 0 leave the array untouched, with no
    // compare or swap.
    for (auto [n, size] : {std::pair{0u, element_size}, std::pair{1u, element_size}, std::pair{2u, 0u}}) {
        sort(n, size);
        EXPECT_TRUE(events.empty()) << n << " " << size;
    }
    EXPECT_EQ(keys(2), (std::vector<std::int32_t>{2, 1}));
}

}  // namespace
