/*
 * Tests how FramebufferManager turns an RDRAM byte range into a texel rectangle of a known
 * framebuffer, how tile copies are reserved and reused across flushes, and how tile-copy keys and
 * operations carry their fields. A framebuffer is first obtained with get(). computeTileRegion()
 * then maps a range onto it and returns nothing when the range is not a clean rectangle.
 * reserveTileCopy() hands out ids for the current generation. resetForNextFlush() frees the copies
 * that no recorded TMEM region names.
 */
#include <optional>

#include <gtest/gtest.h>

#include "lumora/frame/framebuffer_manager.hpp"

namespace {

using namespace Lumora;

// An empty rect means computeTileRegion is expected to find no region.
struct RegionCase {
    const char* name;
    std::uint32_t start, end, rowTexels, rows;
    std::optional<std::array<std::uint32_t, 5>> rect;  // left, top, right, bottom, row width
};

TEST(TileRegions, RangesOfASixteenBitFramebuffer) {
    FramebufferManager manager;
    Framebuffer& f = manager.get(0x100000, 2, 320, 240);  // 640 bytes a row
    // Only dither index 2 has a nonzero total, and every key below is expected to carry pattern 2.
    f.lastWriterKind = 0;
    f.ditherTotals[2] = 3;
    // Trace of the first case: the start is 640 * 10 + 20 bytes in, which is row 10, byte 20,
    // texel 10. Adding 16 row texels and 8 rows gives the rectangle 10, 10, 26, 18. A row-texel
    // count of 0 asks for whole rows, so a range that is not row aligned gives nothing, and so
    // does an odd byte in a 16-bit image. A start three rows above the image is moved down to row
    // 0, and rows past 240 are cut to 240.
    const RegionCase cases[] = {
        {"a rectangle", 0x100000 + 640 * 10 + 20, 0x100000 + 640 * 20, 16, 8,
         std::array<std::uint32_t, 5>{10, 10, 26, 18, 16}},
        {"half a pixel in", 0x100001, 0x100000 + 640 * 4, 16, 4, std::nullopt},
        {"whole rows", 0x100000 + 640 * 2, 0x100000 + 640 * 5, 0, 0, std::array<std::uint32_t, 5>{0, 2, 320, 5, 320}},
        {"starting above, moved down whole rows", 0x100000 - 640 * 3 + 40, 0x100000 + 640 * 2, 8, 2,
         std::array<std::uint32_t, 5>{20, 0, 28, 2, 8}},
        {"several partial rows", 0x100000 + 40, 0x100000 + 640 * 3, 0, 0, std::nullopt},
        {"past the end", 0x100000 + 640 * 240, 0x100000 + 640 * 241, 0, 0, std::nullopt},
        {"clipped to the drawn rows", 0x100000 + 640 * 238, 0x100000 + 640 * 250, 0, 0,
         std::array<std::uint32_t, 5>{0, 238, 320, 240, 320}},
    };
    for (const RegionCase& c : cases) {
        const std::optional<TileCopyKey> key = manager.computeTileRegion(f, c.start, c.end, c.rowTexels, c.rows);
        ASSERT_EQ(key.has_value(), c.rect.has_value()) << c.name;
        if (!key) continue;
        EXPECT_EQ((std::array<std::uint32_t, 5>{key->left, key->top, key->right, key->bottom, key->rowWidth}), *c.rect)
            << c.name;
        // The key names the framebuffer's own address, not the start of the range.
        EXPECT_EQ(key->address, 0x100000u) << c.name;
        EXPECT_EQ(key->ditherPattern, 2u) << c.name;
    }
}

TEST(TileRegions, FourBitFramebuffersCountTwoPixelsAByte) {
    FramebufferManager manager;
    // Size 0 here is four bits a texel, so 64 texels take 32 bytes a row.
    const Framebuffer& f = manager.get(0x200000, 0, 64, 16);  // 32 bytes a row
    // The start is 36 bytes in: row 1, byte 4, which is texel 8. The end falls at the end of row
    // 1, so the right edge is the full width of 64.
    const std::optional<TileCopyKey> key = manager.computeTileRegion(f, 0x200000 + 32 + 4, 0x200000 + 64, 0, 0);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->left, 8u);
    EXPECT_EQ(key->right, 64u);
    EXPECT_EQ(key->top, 1u);
}

TEST(TileCopies, ReservationsAcrossGenerations) {
    FramebufferManager manager;
    // Allocations round each side up to a power of two: width 33 becomes 64 and height 20 becomes
    // 32.
    const std::uint64_t first = manager.reserveTileCopy(33, 10);
    const std::uint64_t second = manager.reserveTileCopy(40, 20);
    EXPECT_NE(first, second) << "a copy reserved in this generation is not handed out again";
    EXPECT_EQ(manager.tileCopies().at(first).allocWidth, 64u);
    EXPECT_EQ(manager.tileCopies().at(second).allocHeight, 32u);

    std::vector<TMEMRegion*> recorded;
    // The recorded region names the first copy, which keeps it alive through the reset; the second
    // copy becomes free again.
    manager.recordTMEMRegion(0x100000, 0, 8, 511, false, false, &recorded);
    recorded[0]->tileCopyId = first;
    manager.resetForNextFlush();
    // A 64 by 32 request exactly fits the second copy's allocation, so that id is reused and its
    // width is set to 64.
    EXPECT_EQ(manager.reserveTileCopy(64, 32), second) << "the copy a TMEM region names is kept";
    const std::uint64_t third = manager.reserveTileCopy(50, 1);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(manager.tileCopies().at(second).width, 64u);

    manager.clearTileCopies();
    EXPECT_TRUE(manager.tileCopies().empty());
    // Clearing removes every copy but does not restart the id counter, so new ids stay above old
    // ones.
    EXPECT_GT(manager.reserveTileCopy(8, 8), third) << "ids keep counting";
}

TEST(TileCopies, OperationsCarryTheirFields) {
    const TileCopyKey key{0x100000, 2, 0, {}, 1, 2, 3, 4, 2, 0};
    const FramebufferOperation copy = FramebufferOperation::createTileCopy(5, key);
    EXPECT_EQ(copy.kind, FramebufferOperation::CreateTileCopy);
    EXPECT_EQ(copy.createTileCopyFields.address, 0x100000u);
    EXPECT_EQ(copy.createTileCopyFields.key, key);
    // Changing only left changes the hash, so every rectangle edge takes part in it.
    EXPECT_NE(key.hash(), TileCopyKey{}.hash());
    TileCopyKey moved = key;
    moved.left = 0;
    EXPECT_NE(key.hash(), moved.hash());
}

}  // namespace
