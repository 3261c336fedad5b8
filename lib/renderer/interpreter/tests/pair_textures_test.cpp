// Registering a framebuffer pair's textures at full sync: TMEM rebuilt by replaying the
// recorded loads draw call by draw call, tiles hashed by their kind, and reinterpretations of
// tile copies keyed, found again and given their palette from inside TMEM.

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <vector>

#include "lumora/interpreter/state_pair_textures.hpp"
#include "state_fixture.hpp"

namespace {

using Lumora::DrawTile;
using Lumora::FramebufferOperation;
using Lumora::TextureManager;

// The calls the texture manager makes on the texture cache, with TMEM as each upload saw it.
struct TMEMRecordingCache {
    // One upload as the texture manager queued it: the hash and a copy of the TMEM bytes it was
    // given, empty when the pointer is null.
    struct Queued {
        std::uint64_t hash = 0;
        std::vector<std::uint8_t> tmem;
    };
    void queueGPUUploadTMEM(std::uint64_t hash, std::uint64_t, const std::uint8_t* bytes, std::int32_t byteCount,
                            std::uint32_t, std::uint32_t, std::uint32_t, const Lumora::TileDescriptor&, bool) {
        Queued q{hash, {}};
        if (bytes != nullptr) q.tmem.assign(bytes, bytes + byteCount);
        queued.push_back(std::move(q));
    }
    // Records each hash and always reports success with slot 0, so every tile counts as resident.
    bool useTextureIndex(std::uint64_t hash, std::uint64_t, std::uint32_t& slot) {
        used.push_back(hash);
        slot = 0;
        return true;
    }
    std::vector<Queued> queued;
    std::vector<std::uint64_t> used;
};

// Each test starts with one framebuffer pair at 0x100000 (width 320, siz 2) holding one rectangle
// projection, to which draw calls are appended.
class PairTexturesTest : public lumora_interpreter_testing::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        workload().addFramebufferPair(0x100000, 0, 2, 320, 0);
        pair().addProjection(0, Lumora::Projection::Rectangle);
    }
    // A draw call of the pair's projection with its loads and tiles.
    Lumora::DrawCall& addCall(std::uint32_t loads, std::uint32_t tiles) {
        Lumora::DrawData& data = workload().drawData;
        Lumora::Projection& projection = pair().projections[0];
        // drawCalls grows only when the count reaches its size; the count, not the vector's size,
        // marks the calls in use.
        if (projection.drawCalls.size() <= projection.drawCallCount) projection.drawCalls.resize(projection.drawCallCount + 1);
        Lumora::DrawCall& call = projection.drawCalls[projection.drawCallCount++];
        call = {};
        // The call claims the last `loads` loads and last `tiles` tiles appended, so loads and
        // tiles must be added before the call; after two loads, addCall(1, 1) gets loadIndex 1.
        call.loadIndex = static_cast<std::uint32_t>(data.loadOperations.size()) - loads;
        call.loadCount = loads;
        call.tileIndex = static_cast<std::uint32_t>(data.callTiles.size()) - tiles;
        call.tileCount = tiles;
        return call;
    }
    // Loads one row of four 16-bit texels from `address` into TMEM word 0.
    void addLoad(std::uint32_t address) {
        Lumora::LoadOperation& load = workload().drawData.loadOperations.emplace_back();
        load.kind = Lumora::LoadOperation::Tile;
        load.tile.siz = 2;
        load.tile.line = 1;
        // lrs 3<<2 is column 3 in quarter-texel units, so the load spans columns 0 to 3: four
        // 16-bit texels, eight bytes.
        load.tile.lrs = 3 << 2;
        load.image = {address, 0, 2, 4};
    }
    DrawTile& addTile() {
        DrawTile& tile = workload().drawData.callTiles.emplace_back();
        tile.valid = 1;
        tile.tile.siz = 2;
        tile.tile.line = 1;
        tile.tile.lrs = 3 << 2;
        tile.sampleWidth = 4;
        tile.sampleHeight = 1;
        return tile;
    }
    void fillWords(std::uint32_t address, std::uint32_t words, std::uint32_t value) {
        for (std::uint32_t w = 0; w < words; ++w) std::memcpy(&sandbox[address + 4 * w], &value, 4);
    }
    // Both cursors start at 0 and must end at the list sizes, showing the pass consumed every load
    // and tile of the workload.
    void prepare() {
        std::uint64_t loadCursor = 0;
        std::uint64_t tileCursor = 0;
        state.prepareFramebufferPairTextures(workload(), pair(), loadCursor, tileCursor, cache);
        EXPECT_EQ(loadCursor, workload().drawData.loadOperations.size());
        EXPECT_EQ(tileCursor, workload().drawData.callTiles.size());
    }

    TMEMRecordingCache cache;
};

// Each call loads eight bytes from its own address. The first upload sees 0x11 in every byte and
// the second 0x22, so TMEM is replayed per call, not once for the whole workload.
TEST_F(PairTexturesTest, ReplayedLoadsGiveEachDrawTheTMEMItsLoadsLeft) {
    fillWords(0x1000, 2, 0x11111111);
    fillWords(0x2000, 2, 0x22222222);
    addLoad(0x1000);
    addTile();
    addCall(1, 1);
    addLoad(0x2000);
    addTile();
    addCall(1, 1);
    prepare();
    ASSERT_EQ(cache.queued.size(), 2u);
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(cache.queued[0].tmem.at(k), 0x11) << k;
        EXPECT_EQ(cache.queued[1].tmem.at(k), 0x22) << k;
    }
    const auto& tiles = workload().drawData.callTiles;
    EXPECT_EQ(tiles[0].texture, cache.queued[0].hash);
    EXPECT_EQ(tiles[1].texture, cache.queued[1].hash);
    EXPECT_NE(tiles[0].texture, tiles[1].texture);
}

// A tile with a known texture is queued under that hash without TMEM bytes. A raw tile's texture
// is the hash of all 4096 TMEM bytes, and the invalid tile stays at 0 and is not queued, so only
// two uploads appear.
TEST_F(PairTexturesTest, KnownHashesAreUsedAndRawTilesHashAllOfTMEM) {
    fillWords(0x1000, 2, 0x33333333);
    addLoad(0x1000);
    DrawTile& known = addTile();
    known.texture = 0xABCD;
    DrawTile& raw = addTile();
    raw.rawTMEM = 1;
    DrawTile& invalid = addTile();
    invalid.valid = 0;
    addCall(1, 3);
    prepare();
    const auto& tiles = workload().drawData.callTiles;
    ASSERT_EQ(cache.queued.size(), 2u);
    EXPECT_EQ(cache.queued[0].hash, 0xABCDu);
    EXPECT_TRUE(cache.queued[0].tmem.empty());
    EXPECT_EQ(tiles[1].texture, TextureManager::hashRange(std::span<const std::uint8_t, 4096>(state.rdp.tmem), 0, 4096));
    EXPECT_EQ(tiles[2].texture, 0u);
}

// A 4-bit tile read from a 16-bit framebuffer copy.
class ReinterpretationTest : public PairTexturesTest {
protected:
    // A 4-bit tile (siz 0, fmt 2) reading a 32x8 16-bit tile copy; the copy's id is carried in the
    // texture field.
    DrawTile& addCopyTile(std::uint64_t copyId, std::uint16_t uls) {
        DrawTile& tile = addTile();
        tile.usesTileCopy = 1;
        tile.reinterpret = 1;
        tile.texture = copyId;
        tile.copySiz = 2;
        tile.copyWidth = 32;
        tile.copyHeight = 8;
        tile.tile.siz = 0;
        tile.tile.fmt = 2;
        tile.tile.uls = uls;
        return tile;
    }
    std::vector<FramebufferOperation> reinterpretations() const {
        std::vector<FramebufferOperation> found;
        for (const FramebufferOperation& op : const_cast<ReinterpretationTest*>(this)->pair().startOperations) {
            if (op.kind == FramebufferOperation::ReinterpretTile) found.push_back(op);
        }
        return found;
    }
};

// rectDsdx 4<<10 is four texels per pixel. uls 5<<2 is column 5, giving shift 1 with the low two
// bits masked. Column 2 gives shift 2 with scale dropped, and a fractional uls gives shift 0 with
// no mask.
TEST_F(ReinterpretationTest, OneOperationPerKeyWithTheHorizontalStepOfTheRectangle) {
    const std::uint64_t copy = state.framebufferManager.reserveTileCopy(32, 8);
    struct Case {
        std::uint16_t uls;
        std::uint32_t shift, mask;
        std::uint8_t ulScaleS;
    };
    // Four texels per pixel: the column's offset within the step; the fix drops the scale
    // while 2^(copy siz - tile siz) covers the column.
    const Case cases[] = {{5 << 2, 1, 0xFFFFFFFC, 1}, {2 << 2, 2, 0xFFFFFFFC, 0}, {(2 << 2) | 1, 0, 0xFFFFFFFF, 1}};
    for (const Case& c : cases) {
        addCopyTile(copy, c.uls);
        addCall(0, 1).rectDsdx = 4 << 10;
    }
    addCopyTile(copy, 5 << 2);
    addCall(0, 1).rectDsdx = 4 << 10;
    prepare();
    const auto ops = reinterpretations();
    ASSERT_EQ(ops.size(), 3u);
    const auto& tiles = workload().drawData.callTiles;
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& f = ops[k].reinterpretTileFields;
        EXPECT_EQ(f.srcTileCopyId, copy) << k;
        EXPECT_EQ(f.dstTileCopyId, tiles[k].texture) << k;
        EXPECT_EQ(f.srcSiz, 2) << k;
        EXPECT_EQ(f.dstSiz, 0) << k;
        EXPECT_EQ(f.dstFmt, 2) << k;
        EXPECT_EQ(f.texelShift[0], cases[k].shift) << k;
        EXPECT_EQ(f.texelMask[0], cases[k].mask) << k;
        EXPECT_EQ(f.texelMask[1], 0xFFFFFFFFu) << k;
        EXPECT_EQ(f.ulScaleS, cases[k].ulScaleS) << k;
        EXPECT_EQ(f.ulScaleT, 1) << k;
        // Each destination copy must be registered with the framebuffer manager.
        EXPECT_EQ(state.framebufferManager.tileCopies().count(f.dstTileCopyId), 1u) << k;
    }
    // The fourth tile repeats the first one's key: the same result, no new operation.
    EXPECT_EQ(tiles[3].texture, tiles[0].texture);
}

// TMEM is filled with k*7 so every range hashes differently. A 4-bit palette starts at 2048 + 128
// * palette and spans 256 bytes, so palette 15 starts at 3968 and is cut to the 128 bytes left;
// the 8-bit tile takes all 2048 bytes from 2048.
TEST_F(ReinterpretationTest, PaletteRangesEndAtTheEndOfTMEM) {
    for (std::size_t k = 0; k < state.rdp.tmem.size(); ++k) state.rdp.tmem[k] = static_cast<std::uint8_t>(k * 7);
    const std::uint64_t copy = state.framebufferManager.reserveTileCopy(32, 8);
    struct Case {
        std::uint8_t siz, palette;
        std::uint16_t start, size;
    };
    const Case cases[] = {{0, 0, 2048, 256}, {0, 14, 3840, 256}, {0, 15, 3968, 128}, {1, 15, 2048, 2048}};
    for (const Case& c : cases) {
        DrawTile& tile = addCopyTile(copy, 0);
        tile.tile.siz = c.siz;
        tile.tile.palette = c.palette;
        tile.tlutMode = 2;
        addCall(0, 1);
    }
    prepare();
    const auto ops = reinterpretations();
    ASSERT_EQ(ops.size(), 4u);
    const std::span<const std::uint8_t, 4096> tmem(state.rdp.tmem);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(ops[k].reinterpretTileFields.tlutHash, TextureManager::hashRange(tmem, cases[k].start, cases[k].size))
            << "palette " << int{cases[k].palette};
        EXPECT_EQ(ops[k].reinterpretTileFields.tlutFormat, 2u);
    }
}

}  // namespace
