// Chunked level blocks: entry addresses and sizes, nested blocks.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

constexpr std::uint32_t outer = 0x80200000;

class ChunksTest : public testkit::GameTest {
protected:
    void put_words(std::uint32_t addr, std::initializer_list<std::uint32_t> words) {
        for (std::uint32_t w : words) {
            put_u32(addr, w);
            addr += 4;
        }
    }
};

TEST_F(ChunksTest, EntriesAreAddressedFromTheirOwnBlock) {
    // Three entries: 8 bytes, an empty one, and a nested block of two entries.
    put_words(outer, {3, 20, 28, 28, 52});
    put_words(outer + 28, {2, 12, 16, 24});
    struct Case {
        std::uint32_t index, address, size;
    };
    for (const Case& k : {Case{0, outer + 20, 8}, Case{1, outer + 28, 0}, Case{2, outer + 28, 24}}) {
        call(game::chunk_ptr, {outer, k.index});
        EXPECT_EQ(v0(), k.address) << k.index;
        call(game::chunk_size, {outer, k.index});
        EXPECT_EQ(v0(), k.size) << k.index;
    }
    call(game::chunk_ptr, {outer + 28, 1});
    EXPECT_EQ(v0(), outer + 28 + 16);
    call(game::chunk_size, {outer + 28, 1});
    EXPECT_EQ(v0(), 8u);
}

}  // namespace
