/*
 * Drives the RDP's texture-memory loads through the shared StateFixture: tile, block and palette
 * loads, how they record load operations and set changedAttributes, the byte layout each writes
 * into tmem, and the digest of a loaded region. The public loadTile, loadBlock and loadTLUT record
 * a load operation without copying bytes. The perform* methods write tmem directly from a
 * descriptor and an image. replayLoad joins the two by later applying a recorded operation to
 * tmem. SetUp points the texture image at 0x10000 and configures tile 0, so tests can load
 * straight away.
 */
#include <xxhash.h>

#include "state_fixture.hpp"
#include "testkit/console_records.hpp"

namespace {

using Lumora::TileDescriptor;
using Lumora::TextureImage;

class TMEMLoadTest : public lumora_interpreter_testing::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        rdp.setTextureImage(0, 2, 64, 0x10000);
        rdp.setTile(0, 0, 2, 16, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    // Console bytes 0, 1, 2, ... from address on.
    void writeCounting(std::uint32_t address, std::uint32_t count) {
        std::vector<std::uint8_t> bytes(count);
        for (std::uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i);
        testkit::write_texels(sandbox.data(), address, bytes);
    }
    // Counts every load recorded so far; tests compare differences because earlier loads stay in
    // the list.
    std::size_t loads() { return workload().drawData.loadOperations.size(); }

    // A reference into the fixture's State, so calls through it act on state.rdp itself.
    Lumora::RDP& rdp = state.rdp;
};

TEST_F(TMEMLoadTest, EmptyLoadsStoreTheTileSizeAndRecordNothing) {
    const struct {
        const char* name;
        void (Lumora::RDP::*load)(std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t);
        std::uint16_t uls, ult, lrs, lrt;
        std::size_t recorded;
    } cases[] = {
        {"tile, uls > lrs", &Lumora::RDP::loadTile, 40, 0, 36, 8, 0},
        {"tile, lrt < ult", &Lumora::RDP::loadTile, 0, 40, 36, 8, 0},
        {"tile", &Lumora::RDP::loadTile, 0, 0, 36, 8, 1},
        {"block, lrs 2048", &Lumora::RDP::loadBlock, 0, 0, 2048, 0x800, 0},
        {"block, uls > lrs", &Lumora::RDP::loadBlock, 9, 0, 8, 0x800, 0},
        {"block", &Lumora::RDP::loadBlock, 0, 0, 2047, 0x800, 1},
        {"palette", &Lumora::RDP::loadTLUT, 0, 0, 60, 0, 1},
    };
    // Each case loads tile 3 and must store the given bounds on the tile even when it records
    // nothing. A tile with uls above lrs, or lrt below ult, is empty. A block with lrs 2048 or uls
    // above lrs records nothing, while lrs 2047 is accepted.
    for (const auto& c : cases) {
        const std::size_t before = loads();
        // Cleared so the check below sees only what this load set; an empty load must leave it at
        // zero.
        state.changedAttributes = 0;
        (rdp.*c.load)(3, c.uls, c.ult, c.lrs, c.lrt);
        EXPECT_EQ(loads() - before, c.recorded) << c.name;
        EXPECT_EQ(state.changedAttributes != 0, c.recorded != 0) << c.name;
        const TileDescriptor& tile = rdp.tiles[3];
        EXPECT_EQ(tile.uls, c.uls) << c.name;
        EXPECT_EQ(tile.lrt, c.lrt) << c.name;
    }
    // The palette case runs last, so the final record is the TLUT load on tile 3 from the image
    // set in SetUp.
    const Lumora::LoadOperation& last = workload().drawData.loadOperations.back();
    EXPECT_EQ(last.kind, Lumora::LoadOperation::TLUT);
    EXPECT_EQ(last.tileIndex, 3);
    EXPECT_EQ(last.image.address, 0x10000u);
    std::uint64_t digest = 7;
    // The call returns false here just as it does for the non-empty region further down, so only
    // the unchanged seed shows that nothing was hashed.
    EXPECT_FALSE(rdp.hashTextureRegion(0, 0, 40, 36, 8, 0, 0, 0, 0, digest));
    EXPECT_EQ(digest, 7u) << "no digest for a load of no rows";
}

TEST_F(TMEMLoadTest, BlockLoadsSwapOddRowsByTheirLineCounter) {
    writeCounting(0x10000, 32);
    TileDescriptor tile;
    tile.siz = 2;
    tile.lrs = 15;  // four words of 16-bit texels
    const TextureImage image{0x10000, 0, 2, 64};
    const struct {
        std::uint16_t dxt;
        std::uint32_t swapped[4];
    } cases[] = {{0, {0, 0, 0, 0}}, {0x800, {0, 4, 0, 4}}, {0x400, {0, 0, 4, 4}}};
    for (const auto& c : cases) {
        tile.lrt = c.dxt;
        // Filled with 0xEE so that the check on tmem[32] proves the load wrote exactly 32 bytes,
        // which is 16 texels of 2 bytes for lrs 15.
        rdp.tmem.fill(0xEE);
        rdp.performLoadBlock(tile, image, false);
        for (std::uint32_t w = 0; w < 4; ++w) {
            for (std::uint32_t k = 0; k < 8; ++k) {
                ASSERT_EQ(rdp.tmem[(8 * w + k) ^ c.swapped[w]], 8 * w + k) << "dxt " << c.dxt << " word " << w;
            }
        }
        EXPECT_EQ(rdp.tmem[32], 0xEE);
    }
}

TEST_F(TMEMLoadTest, ThirtyTwoBitTexelsSplitOverTheTwoHalves) {
    writeCounting(0x10000, 8);
    TileDescriptor tile;
    tile.fmt = 0;
    tile.siz = 3;
    tile.line = 1;
    tile.lrs = 1 << 2;  // two texels: one word
    rdp.performLoadTile(tile, {0x10000, 0, 3, 64}, false);
    // Each 4-byte texel splits in two: its first two bytes go to the low half of tmem and its last
    // two to the same offset plus 0x800. Texels 0..3 and 4..7 therefore give low bytes 0, 1, 4, 5
    // and high bytes 2, 3, 6, 7.
    const std::uint8_t low[4] = {0, 1, 4, 5};
    const std::uint8_t high[4] = {2, 3, 6, 7};
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(rdp.tmem[k], low[k]) << k;
        EXPECT_EQ(rdp.tmem[0x800 + k], high[k]) << k;
    }
}

TEST_F(TMEMLoadTest, PaletteEntriesFillAWordEach) {
    writeCounting(0x10000, 32);
    TileDescriptor tile;
    tile.tmem = 256;
    tile.lrs = 15 << 2;
    // tmem 256 is counted in 8-byte words, which puts it at byte 2048. Each 16-bit entry is
    // repeated four times across its word, so 16 entries fill 128 bytes and the byte after them
    // stays zero.
    rdp.performLoadTLUT(tile, {0x10000, 0, 2, 16}, false);
    for (std::uint32_t e = 0; e < 16; ++e) {
        for (std::uint32_t j = 0; j < 4; ++j) {
            ASSERT_EQ(rdp.tmem[2048 + 8 * e + 2 * j], 2 * e) << e;
            ASSERT_EQ(rdp.tmem[2048 + 8 * e + 2 * j + 1], 2 * e + 1) << e;
        }
    }
    EXPECT_EQ(rdp.tmem[2048 + 128], 0);
}

TEST_F(TMEMLoadTest, TileRowsSkipOverwrittenRowsAndReadZeroBeyondRDRAM) {
    // Two rows of one word with line 1: row 1 goes to the next TMEM word with the odd swap.
    writeCounting(0x10000, 256);
    TileDescriptor tile;
    tile.siz = 2;
    tile.line = 1;
    tile.lrs = 3 << 2;
    tile.lrt = 1 << 2;
    // An image 64 texels wide at 16 bits has rows of 128 bytes, so row 1 is read from 0x10080.
    rdp.performLoadTile(tile, {0x10000, 0, 2, 64}, false);
    for (std::uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(rdp.tmem[k], k);
        EXPECT_EQ(rdp.tmem[(8 + k) ^ 4], 128 + k) << "the second row starts 128 bytes on";
    }
    // The image's second row lies past the end of RDRAM.
    writeCounting(Lumora::State::rdramSize - 128, 128);
    rdp.performLoadTile(tile, {Lumora::State::rdramSize - 128, 0, 2, 64}, false);
    // Row 0 keeps the counting bytes, while row 1 reads as zero into its swapped slot instead of
    // reading outside the sandbox.
    EXPECT_EQ(rdp.tmem[1], 1);
    EXPECT_EQ(rdp.tmem[9 ^ 4], 0);
}

TEST_F(TMEMLoadTest, ALoadOfTheDrawnRowsEndsThePairBeforeItIsRecorded) {
    state.rdp.setScissor(0, 0, 0, 1280, 960);
    rdp.setColorImage(0, 2, 320, 0x100000);
    rdp.setOtherMode(3u << 20, 0);
    rdp.fillRect(0, 0, 1276, 396);  // rows 0 to 99
    // Taken before the loads; the pair that the second load closes is the last one open at this
    // point, at index pairs - 1.
    const std::uint32_t pairs = workload().framebufferPairCount;
    // A width of 320 at 16 bits gives 640-byte rows, so this address is row 150 of the colour
    // image; a four-row load there misses the drawn rows 0..99.
    rdp.setTextureImage(0, 2, 320, 0x100000 + 640 * 150);
    rdp.loadTile(0, 0, 0, 31 << 2, 3 << 2);
    EXPECT_EQ(workload().closedPairCount, 0u) << "rows 150 to 153 were not drawn";
    // Row 50 lies inside the drawn rows, so this load closes the open framebuffer pair with end
    // reason 1 and marks the colour image changed; both loads are still recorded.
    rdp.setTextureImage(0, 2, 320, 0x100000 + 640 * 50);
    rdp.loadTile(0, 0, 0, 31 << 2, 3 << 2);
    ASSERT_EQ(workload().closedPairCount, 1u);
    EXPECT_EQ(workload().framebufferPairs[pairs - 1].endReason, 1u);
    EXPECT_TRUE(rdp.colorImageChanged);
    EXPECT_EQ(loads(), 2u);
}

TEST_F(TMEMLoadTest, ALargeLoadErasesEveryTMEMRegionWrappingAtTheMask) {
    state.framebufferManager.recordTMEMRegion(0x200000, 100, 10, 511, false, false);
    state.framebufferManager.recordTMEMRegion(0x200000, 300, 10, 511, false, false);
    rdp.setTile(0, 0, 2, 16, 0, 0, 0, 0, 0, 0, 0, 0);
    // The load spans all 1024 words, so every recorded region falls under it wherever its range
    // wraps, and tmemRegions ends up empty.
    rdp.loadTile(0, 0, 0, 63 << 2, 63 << 2);  // 16 × 63 + 16 = 1024 words
    EXPECT_TRUE(state.framebufferManager.tmemRegions().empty());
}

TEST_F(TMEMLoadTest, RegionDigestsCoverTheLoadBytesAndTheFourValues) {
    writeCounting(0x10000, 256);
    rdp.setTextureImage(0, 2, 64, 0x10000);
    rdp.setTile(0, 0, 2, 16, 0, 0, 0, 0, 0, 0, 0, 0);
    std::uint64_t digest = 0;
    // Two rows of 4 texels, with rows 128 bytes apart, span bytes 0..135 from 0x10000. The digest
    // is XXH3 of those 136 bytes followed by 2 and 0 as single bytes and 0x1234 and 0x0001 as
    // little-endian halfwords.
    EXPECT_FALSE(rdp.hashTextureRegion(0, 0, 0, 3 << 2, 1 << 2, 2, 0, 0x1234, 0x0001, digest));
    std::vector<std::uint8_t> expected(128 + 8 + 6);
    std::memcpy(expected.data(), sandbox.data() + 0x10000, 136);
    const std::uint8_t tail[6] = {2, 0, 0x34, 0x12, 0x01, 0x00};
    std::memcpy(expected.data() + 136, tail, 6);
    EXPECT_EQ(digest, XXH3_64bits(expected.data(), expected.size()));

    // Beyond RDRAM the bytes count as zero.
    state.setExtendedAddressing(true);
    // Extended addressing lets the image sit at 0xFFFFFF00, far past RDRAM; the same span then
    // hashes as 136 zero bytes with the same tail.
    rdp.setTextureImage(0, 2, 64, 0xFFFFFF00);
    EXPECT_FALSE(rdp.hashTextureRegion(0, 0, 0, 3 << 2, 1 << 2, 2, 0, 0x1234, 0x0001, digest));
    std::fill_n(expected.begin(), 136, 0);
    EXPECT_EQ(digest, XXH3_64bits(expected.data(), expected.size()));
}

TEST_F(TMEMLoadTest, ARecordedLoadReplaysIntoTMEMAndTheHistory) {
    writeCounting(0x10000, 64);
    rdp.setTile(5, 0, 2, 1, 40, 0, 0, 0, 0, 0, 0, 0);
    rdp.loadTile(5, 0, 0, 3 << 2, 0);
    rdp.setTile(5, 0, 2, 1, 7, 0, 0, 0, 0, 0, 0, 0);  // changed after the load
    EXPECT_EQ(rdp.tmem[40 * 8], 0) << "recording copies nothing";
    // The recorded operation holds a copy of tile 5 as it was, at tmem word 40 (byte 320). Replay
    // therefore writes there even after the tile has moved, and stores the load in loadHistory
    // under that word.
    rdp.replayLoad(workload().drawData.loadOperations.at(0));
    for (std::uint32_t k = 0; k < 8; ++k) EXPECT_EQ(rdp.tmem[40 * 8 + k], k);
    EXPECT_EQ(rdp.tiles[5].tmem, 40) << "the tile as it was at the load";
    EXPECT_EQ(rdp.loadHistory[40].kind, Lumora::LoadOperation::Tile);
    EXPECT_EQ(rdp.loadHistory[40].lrs, 3 << 2);
}

}  // namespace
