// Text blocks: the size asked of the heap, the zeroed block with its text pointer, an
// exhausted heap, and the release that ignores a block of 0.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace text_blocks_test {

constexpr std::uint32_t block_at = 0x80400000;

class TextBlocksTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* c) {
            requested.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, heap_full ? 0 : static_cast<std::int32_t>(block_at));
        });
        fake(game::mem_free, [this](std::uint8_t*, MipsContext* c) { freed.push_back(vexo::arg_u32(c, 0)); });
    }

    bool heap_full = false;
    std::vector<std::uint32_t> requested;
    std::vector<std::uint32_t> freed;
};

TEST_F(TextBlocksTest, AsksForTheLengthAndTenOrForADefaultBlock) {
    struct Case {
        std::int32_t length;
        std::uint32_t bytes;
    };
    for (const Case c : {Case{1, 11}, Case{64, 74}, Case{0, 110}, Case{-5, 110}}) {
        requested.clear();
        call(game::text_block_alloc, {c.length});
        ASSERT_EQ(requested.size(), 1u) << c.length;
        EXPECT_EQ(requested[0], c.bytes) << c.length;
        EXPECT_EQ(v0(), block_at) << c.length;
    }
}

TEST_F(TextBlocksTest, BlockIsZeroedBehindItsTextPointer) {
    for (std::uint32_t i = 0; i < 32; ++i) put_u8(block_at + i, 0xAB);
    call(game::text_block_alloc, {20});
    EXPECT_EQ(u32_at(block_at), block_at + 4);
    for (std::uint32_t i = 4; i < 30; ++i) EXPECT_EQ(u8_at(block_at + i), 0) << i;
    EXPECT_EQ(u8_at(block_at + 30), 0xAB);  // 20 + 10 bytes, not one more
}

TEST_F(TextBlocksTest, ExhaustedHeapStopsWithAMessageInsteadOfWritingThroughZero) {
    heap_full = true;
    EXPECT_EXIT(call(game::text_block_alloc, {20}), testing::ExitedWithCode(1),
                "text_block_alloc: the game heap is exhausted; no room for the text block \\(20 characters, 30 bytes");
    // The largest length asks for its ten more bytes without wrapping to a small block.
    EXPECT_EXIT(call(game::text_block_alloc, {0x7FFFFFFF}), testing::ExitedWithCode(1),
                "\\(2147483647 characters, 2147483657 bytes\\)");
}

TEST_F(TextBlocksTest, FreeIfSetFreesOnlyARealBlock) {
    call(game::mem_free_if_set, {0});
    EXPECT_TRUE(freed.empty());
    call(game::mem_free_if_set, {block_at});
    EXPECT_EQ(freed, std::vector<std::uint32_t>{block_at});
}

}  // namespace text_blocks_test
