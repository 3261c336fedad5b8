// The texture manager: hashes of texture uses, what reaches the cache for new and known hashes,
// and the dump files written for them, read back from a scratch folder.

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "lumora/interpreter/state.hpp"
#include "lumora/textures/texture_manager.hpp"
#include "lumora/textures/tmem_hash.hpp"
#include "pack_files.hpp"

namespace {

using Lumora::LoadOperation;
using Lumora::TextureManager;
using Lumora::TileDescriptor;

// Stands in for the texture cache: keeps what was queued and which hashes were marked used.
struct RecordingCache {
    // A copy of the arguments of one queueGPUUploadTMEM call.
    struct Queued {
        std::uint64_t hash = 0;
        std::uint64_t creationFrame = 0;
        std::vector<std::uint8_t> bytes;
        std::uint32_t width = 0, height = 0, tlut = 0;
        TileDescriptor tile;
        bool decode = false;
    };
    void queueGPUUploadTMEM(std::uint64_t hash, std::uint64_t creationFrame, const std::uint8_t* bytes,
                            std::int32_t byteCount, std::uint32_t width, std::uint32_t height, std::uint32_t tlut,
                            const TileDescriptor& tile, bool decodeTMEM) {
        Queued q{hash, creationFrame, {}, width, height, tlut, tile, decodeTMEM};
        // A null bytes pointer leaves bytes empty, which is how uses by hash show up.
        if (bytes != nullptr) q.bytes.assign(bytes, bytes + byteCount);
        queued.push_back(std::move(q));
    }
    // Records each call and always reports success with slot 0.
    bool useTextureIndex(std::uint64_t hash, std::uint64_t submissionFrame, std::uint32_t& slot) {
        used.emplace_back(hash, submissionFrame);
        slot = 0;
        return true;
    }
    std::vector<Queued> queued;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> used;
};

// Compares bytewise against a value-initialised descriptor, so any non-zero field fails.
bool allZero(const TileDescriptor& tile) {
    static const TileDescriptor zero{};
    return std::memcmp(&tile, &zero, sizeof(tile)) == 0;
}

// A missing file yields an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// lrs and lrt are in 10.2 fixed point, so 31 << 2 is texel 31.0 and the tile spans 32 texels each
// way.
TileDescriptor managerTile(std::uint8_t siz, std::uint16_t line, std::uint16_t tmem, std::uint8_t palette = 0) {
    TileDescriptor tile;
    tile.fmt = 2;
    tile.siz = siz;
    tile.line = line;
    tile.tmem = tmem;
    tile.palette = palette;
    tile.lrs = 31 << 2;
    tile.lrt = 31 << 2;
    return tile;
}

class TextureManagerTest : public ::testing::Test {
protected:
    TextureManagerTest() {
        // RDRAM and TMEM get different patterns, so bytes read from the wrong memory or at the
        // wrong offset fail the comparisons.
        for (std::size_t i = 0; i < sandbox.size(); ++i) sandbox[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
        for (std::size_t i = 0; i < state->rdp.tmem.size(); ++i) state->rdp.tmem[i] = static_cast<std::uint8_t>(i * 13 + 5);
    }
    void dumpOn() {
        // Clearing the dumped set lets every hash dump again, into the scratch folder.
        state->textureDumpFolder = scratch.path();
        manager().clearDumpedHashes();
    }
    TextureManager& manager() { return state->textureManager; }
    std::filesystem::path file(std::uint64_t hash, const char* suffix) const {
        char name[32];
        // 16 hex digits, ".v5", then the suffix: hash 0x1f gives 000000000000001f.v5.tmem.
        std::snprintf(name, sizeof(name), "%016llx.v5", static_cast<unsigned long long>(hash));
        return scratch.path() / (std::string(name) + suffix);
    }
    std::string rdramBytes(std::uint64_t start, std::uint64_t size) const {
        return std::string(sandbox.begin() + static_cast<std::ptrdiff_t>(start),
                           sandbox.begin() + static_cast<std::ptrdiff_t>(start + size));
    }
    std::size_t filesWritten() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(scratch.path()), {}));
    }

    // Declared before state, whose constructor takes sandbox.data() and &miIntr; members
    // initialise in declaration order.
    std::vector<std::uint8_t> sandbox = std::vector<std::uint8_t>(Lumora::State::rdramSize);
    std::uint32_t miIntr = 0;
    std::unique_ptr<Lumora::State> state = std::make_unique<Lumora::State>(sandbox.data(), &miIntr, nullptr);
    RecordingCache cache;
    ScratchFolder scratch;
};

TEST_F(TextureManagerTest, AKnownHashIsOnlyMarkedUsedUntilItIsEvicted) {
    const TileDescriptor tile = managerTile(2, 8, 0);
    const std::uint64_t hash = manager().uploadTMEM(*state, tile, cache, 7, 32, 32, 0);
    // The first upload of a hash queues all 4096 TMEM bytes for decoding and marks nothing used.
    EXPECT_EQ(hash, Lumora::hashTMEM(std::span<const std::uint8_t, 4096>(state->rdp.tmem), tile, 32, 32, 0, 5));
    ASSERT_EQ(cache.queued.size(), 1u);
    EXPECT_EQ(cache.queued[0].hash, hash);
    EXPECT_EQ(cache.queued[0].creationFrame, 7u);
    EXPECT_TRUE(cache.queued[0].decode);
    EXPECT_EQ(cache.queued[0].bytes, std::vector<std::uint8_t>(state->rdp.tmem.begin(), state->rdp.tmem.end()));
    EXPECT_EQ(std::memcmp(&cache.queued[0].tile, &tile, sizeof(tile)), 0);
    EXPECT_TRUE(cache.used.empty());

    // A second upload of the same hash only marks it used, at the new frame.
    EXPECT_EQ(manager().uploadTMEM(*state, tile, cache, 8, 32, 32, 0), hash);
    EXPECT_EQ(cache.queued.size(), 1u);
    ASSERT_EQ(cache.used.size(), 1u);
    EXPECT_EQ(cache.used[0], std::make_pair(hash, std::uint64_t{8}));

    manager().removeHashes({hash ^ 1, 12345});  // unknown hashes change nothing
    // Still known after removing unrelated hashes, so nothing new is queued.
    manager().uploadTMEM(*state, tile, cache, 9, 32, 32, 0);
    EXPECT_EQ(cache.queued.size(), 1u);

    manager().removeHashes({hash});
    // Once removed, the next upload queues it again, with the new frame.
    manager().uploadTMEM(*state, tile, cache, 10, 32, 32, 0);
    ASSERT_EQ(cache.queued.size(), 2u);
    EXPECT_EQ(cache.queued[1].creationFrame, 10u);
}

TEST_F(TextureManagerTest, RawRangesHashTheirBytesWithStartAndSize) {
    // The same 256 bytes at two starts.
    std::copy_n(state->rdp.tmem.begin() + 2048, 256, state->rdp.tmem.begin() + 1024);
    // Both ranges are taken from TMEM and hold equal bytes, so their hashes can differ only
    // through start and size.
    const std::uint64_t a = manager().uploadRDRAM(*state, managerTile(1, 4, 0), cache, 3, 2048, 256, 16, 16, 0x8000);
    const std::uint64_t b = manager().uploadRDRAM(*state, managerTile(1, 4, 0), cache, 3, 1024, 256, 16, 16, 0x8000);
    EXPECT_NE(a, b);

    std::vector<std::uint8_t> reference(state->rdp.tmem.begin() + 2048, state->rdp.tmem.begin() + 2048 + 256);
    // Start 2048 (0x0800) and then size 256 (0x0100), each as two little-endian bytes.
    reference.insert(reference.end(), {0x00, 0x08, 0x00, 0x01});
    EXPECT_EQ(a, XXH3_64bits(reference.data(), reference.size()));

    ASSERT_EQ(cache.queued.size(), 2u);
    for (const auto& queued : cache.queued) {
        // Raw ranges queue all of TMEM undecoded, with no palette and an all-zero tile, even
        // though 0x8000 was passed.
        EXPECT_EQ(queued.bytes.size(), 4096u);
        EXPECT_EQ(queued.tlut, 0u);
        EXPECT_TRUE(allZero(queued.tile));
        EXPECT_FALSE(queued.decode);
    }
}

TEST_F(TextureManagerTest, ARangePastTheImageIsCutAtItsEnd) {
    // The palette range of 4-bit palette 15, over an image with nothing after it (ASan).
    auto tmem = std::make_unique<std::uint8_t[]>(4096);
    for (std::size_t i = 0; i < 4096; ++i) tmem[i] = static_cast<std::uint8_t>(i * 3);
    // 3968 + 256 runs 128 bytes past the end.
    const std::uint64_t hash = TextureManager::hashRange(std::span<const std::uint8_t, 4096>(tmem.get(), 4096), 3968, 256);
    std::vector<std::uint8_t> reference(tmem.get() + 3968, tmem.get() + 4096);
    // Only the 128 bytes up to 4096 are hashed, but the appended size is still the requested 256;
    // 3968 is 0x0F80.
    reference.insert(reference.end(), {0x80, 0x0F, 0x00, 0x01});
    EXPECT_EQ(hash, XXH3_64bits(reference.data(), reference.size()));
}

TEST_F(TextureManagerTest, UsesByHashQueueWithoutTexelsAndNeverDump) {
    dumpOn();
    // Frame 4, width 16, height 8, hash 0xABC.
    manager().useTextureByHash(cache, 4, 16, 8, 0xABC);
    ASSERT_EQ(cache.queued.size(), 1u);
    EXPECT_EQ(cache.queued[0].hash, 0xABCu);
    EXPECT_TRUE(cache.queued[0].bytes.empty());
    EXPECT_EQ(cache.queued[0].width, 16u);
    EXPECT_EQ(cache.queued[0].height, 8u);
    EXPECT_TRUE(allZero(cache.queued[0].tile));
    // The second use finds the hash known and only marks it used.
    manager().useTextureByHash(cache, 5, 16, 8, 0xABC);
    EXPECT_EQ(cache.queued.size(), 1u);
    EXPECT_EQ(cache.used.size(), 1u);
    EXPECT_EQ(filesWritten(), 0u);
}

TEST_F(TextureManagerTest, RawRangesDumpOnlySizesOfOneTo4096) {
    dumpOn();
    const TileDescriptor tile = managerTile(1, 4, 0);
    for (const auto& [w, h] : {std::pair{0, 16}, {16, 0}, {4097, 16}, {16, 4097}}) {
        // The size w + h gives each case its own hash.
        const std::uint64_t hash = manager().uploadRDRAM(*state, tile, cache, 1, 0, static_cast<std::uint16_t>(w + h),
                                                         static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 0);
        EXPECT_FALSE(std::filesystem::exists(file(hash, ".tmem"))) << w << "x" << h;
    }
    EXPECT_EQ(filesWritten(), 0u);
    // 4096 × 1 is the largest accepted raw range and is dumped as .tmem.
    const std::uint64_t dumped = manager().uploadRDRAM(*state, tile, cache, 1, 0, 100, 4096, 1, 0);
    EXPECT_TRUE(std::filesystem::exists(file(dumped, ".tmem")));
    // Decoded uses dump whatever their size.
    const std::uint64_t zeroSized = manager().uploadTMEM(*state, tile, cache, 1, 0, 0, 0);
    EXPECT_TRUE(std::filesystem::exists(file(zeroSized, ".tile.json")));
}

TEST_F(TextureManagerTest, AHashIsDumpedOnceUntilDumpingIsSwitchedOnAgain) {
    dumpOn();
    const TileDescriptor tile = managerTile(2, 8, 0);
    const std::uint64_t hash = manager().uploadTMEM(*state, tile, cache, 1, 32, 32, 0);
    const auto tmemFile = file(hash, ".tmem");
    // The .tmem dump holds all 4096 TMEM bytes.
    EXPECT_EQ(readFile(tmemFile), std::string(state->rdp.tmem.begin(), state->rdp.tmem.end()));
    std::filesystem::remove(tmemFile);
    manager().removeHashes({hash});  // eviction does not make it dumpable again
    manager().uploadTMEM(*state, tile, cache, 2, 32, 32, 0);
    EXPECT_FALSE(std::filesystem::exists(tmemFile));
    dumpOn();
    manager().uploadTMEM(*state, tile, cache, 3, 32, 32, 0);
    EXPECT_TRUE(std::filesystem::exists(tmemFile));
}

TEST_F(TextureManagerTest, ADumpIntoAFolderThatCannotBeWrittenIsNotRetried) {
    state->textureDumpFolder = scratch.path() / "missing";
    manager().dumpTexture(5, *state, managerTile(2, 8, 0), 8, 8, 0x8000);
    // The hash counts as dumped even though the write failed.
    EXPECT_TRUE(manager().dumpedHashSet.contains(5));
    EXPECT_EQ(filesWritten(), 0u);
    std::filesystem::create_directory(state->textureDumpFolder);
    manager().dumpTexture(5, *state, managerTile(2, 8, 0), 8, 8, 0x8000);
    // The second attempt writes nothing because the hash is already in the set.
    EXPECT_TRUE(std::filesystem::is_empty(state->textureDumpFolder));
}

TEST_F(TextureManagerTest, DumpFilesAreNamedAfterTheHashAndVersionFive) {
    dumpOn();
    manager().dumpTexture(0x1f, *state, managerTile(2, 8, 0), 8, 8, 0);
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "000000000000001f.v5.tmem"));
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "000000000000001f.v5.tile.json"));
}

TEST_F(TextureManagerTest, TheLoadRecordDecidesTheDumpedRDRAMBytes) {
    struct Case {
        const char* name;
        std::uint32_t kind;
        std::uint16_t imageWidth;
        std::uint8_t imageSiz;
        std::uint16_t uls, ult, lrs, lrt;
        std::uint8_t loadSiz;
        std::uint16_t width, height;  // of the sampling tile, 16-bit texels
        std::uint64_t start, size;    // relative to the image address; size 0: no files
    };
    const std::uint32_t address = 0x10000;
    const Case cases[] = {
        // 256 16-bit texels loaded as one block: (255 >> 2) × 8 + 8 bytes.
        {"block", LoadOperation::Block, 256, 2, 0, 0, 255, 0, 2, 4, 1, 0, 512},
        // Rows 0 to 31.0 of a 64-texel 16-bit image, from column 8 (16 bytes in).
        {"tile", LoadOperation::Tile, 64, 2, 8 << 2, 0, 40 << 2, 124, 2, 4, 4, 16, 32 * 128},
        // Rows from 2 on: the start moves by two rows.
        {"tile rows", LoadOperation::Tile, 64, 2, 0, 2 << 2, 0, 5 << 2, 2, 4, 1, 2 * 128, 4 * 128},
        // A TLUT entry: height rows of the larger row size, from the image address itself.
        {"tlut", LoadOperation::TLUT, 16, 2, 0, 0, 0, 0, 2, 64, 3, 0, 3 * 128},
        {"tlut zero height", LoadOperation::TLUT, 16, 2, 0, 0, 0, 0, 2, 64, 0, 0, 0},
    };
    dumpOn();
    std::uint64_t hash = 100;
    // Each case uses a new hash, since a hash already dumped would not dump again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slot 8 matches the sampling tile's tmem of 8, which selects this load.
        LoadOperation& load = state->rdp.loadHistory[8];
        load = {};
        load.kind = c.kind;
        load.image = {address, 0, c.imageSiz, c.imageWidth};
        load.tile.siz = c.loadSiz;
        load.tile.uls = c.uls;
        load.tile.ult = c.ult;
        load.tile.lrs = c.lrs;
        load.tile.lrt = c.lrt;
        ++hash;
        manager().dumpTexture(hash, *state, managerTile(2, 0, 8), c.width, c.height, 0);
        // Cases of size 0 write no RDRAM dump, but the tile JSON is written in every case.
        if (c.size == 0) {
            EXPECT_FALSE(std::filesystem::exists(file(hash, ".rice.rdram")));
            EXPECT_FALSE(std::filesystem::exists(file(hash, ".rice.json")));
        } else {
            EXPECT_EQ(readFile(file(hash, ".rice.rdram")), rdramBytes(address + c.start, c.size));
            EXPECT_TRUE(std::filesystem::exists(file(hash, ".rice.json")));
        }
        EXPECT_TRUE(std::filesystem::exists(file(hash, ".tile.json")));
        // A TLUT of 0 dumps no palette.
        EXPECT_FALSE(std::filesystem::exists(file(hash, ".rice.palette.json")));
    }
}

TEST_F(TextureManagerTest, ARecordedLoadReachingPastRDRAMReadsOnlyWhatLiesInside) {
    dumpOn();
    const std::uint64_t rdramEnd = sandbox.size();
    LoadOperation& load = state->rdp.loadHistory[0];
    // A block whose lower-right corner lies before its upper-left one (2 texels, 4 bytes, in),
    // 64 bytes before the end.
    load.kind = LoadOperation::Block;
    // uls 8 is texel 2.0, which is 4 bytes in at 16 bits per texel, and lrs 4 is texel 1.0; the
    // read starts at rdramEnd - 64 and is cut at the end.
    load.image = {static_cast<std::uint32_t>(rdramEnd - 68), 0, 2, 16};
    load.tile.siz = 2;
    load.tile.uls = 8;
    load.tile.lrs = 4;
    manager().dumpTexture(1, *state, managerTile(2, 0, 0), 16, 16, 0);
    EXPECT_EQ(readFile(file(1, ".rice.rdram")), rdramBytes(rdramEnd - 64, 64));
    EXPECT_TRUE(std::filesystem::exists(file(1, ".rice.json")));

    // Starting past the end: no bytes to write.
    load.image.address = static_cast<std::uint32_t>(rdramEnd + 4096);
    manager().dumpTexture(2, *state, managerTile(2, 0, 0), 16, 16, 0);
    EXPECT_FALSE(std::filesystem::exists(file(2, ".rice.rdram")));

    // A tile load whose rows run past the end, and a palette load past the end.
    load = {};
    load.kind = LoadOperation::Tile;
    // 0xFFFFFF00 lies far past the sandbox, so no image bytes are written.
    load.image = {0xFFFFFF00u, 0, 2, 4096};
    load.tile.ult = 4;
    load.tile.lrt = 0x3FF << 2;
    // An 8-bit sampling tile takes its palette from word 256; 256 two-byte entries would be 512
    // bytes, but only the 16 before the end are written.
    LoadOperation& palette = state->rdp.loadHistory[256];
    palette.kind = LoadOperation::TLUT;
    palette.image = {static_cast<std::uint32_t>(rdramEnd - 16), 0, 2, 1};
    palette.tile.lrs = 255 << 2;
    manager().dumpTexture(3, *state, managerTile(1, 0, 0), 16, 16, 0x8000);
    EXPECT_FALSE(std::filesystem::exists(file(3, ".rice.rdram")));
    EXPECT_EQ(readFile(file(3, ".rice.palette.rdram")), rdramBytes(rdramEnd - 16, 16));
}

TEST_F(TextureManagerTest, ThePaletteComesFromTheEntryOfTheTilesPalette) {
    dumpOn();
    LoadOperation& word256 = state->rdp.loadHistory[256];
    word256.kind = LoadOperation::TLUT;
    word256.image = {0x2000, 0, 2, 1};
    word256.tile.lrs = 15 << 2;  // 16 entries of 8 TMEM bytes
    LoadOperation& word304 = state->rdp.loadHistory[304];
    word304.kind = LoadOperation::TLUT;
    word304.image = {0x3000, 0, 2, 1};
    word304.tile.uls = 2 << 2;  // from entry 2: the start moves by 2 × 2 bytes
    word304.tile.lrs = 17 << 2;

    manager().dumpTexture(1, *state, managerTile(1, 4, 0, 3), 8, 8, 0x8000);  // 8-bit: word 256
    EXPECT_EQ(readFile(file(1, ".rice.palette.rdram")), rdramBytes(0x2000, 128));
    // For 4-bit tiles the word is 256 + 16 × palette, here 256 + 48 = 304; entries 2 to 17 are 16
    // entries of 8 bytes, 128 bytes from 0x3000 + 4.
    manager().dumpTexture(2, *state, managerTile(0, 4, 0, 3), 8, 8, 0xC000);  // 4-bit palette 3: word 304
    EXPECT_EQ(readFile(file(2, ".rice.palette.rdram")), rdramBytes(0x3004, 128));
    // Palette 5 selects word 336, which holds no load, so address 0 and lrs 0 give one 8-byte
    // entry.
    manager().dumpTexture(3, *state, managerTile(0, 4, 0, 5), 8, 8, 0x8000);  // no load: all fields 0
    EXPECT_EQ(readFile(file(3, ".rice.palette.rdram")), rdramBytes(0, 8));
    // With no load recorded, the palette JSON lists every field as 0 and the kind as Tile.
    EXPECT_EQ(readFile(file(3, ".rice.palette.json")),
              "{\n"
              "    \"texture\": {\n"
              "        \"address\": 0,\n"
              "        \"fmt\": 0,\n"
              "        \"siz\": 0,\n"
              "        \"width\": 0\n"
              "    },\n"
              "    \"tile\": {\n"
              "        \"cms\": 0,\n"
              "        \"cmt\": 0,\n"
              "        \"fmt\": 0,\n"
              "        \"line\": 0,\n"
              "        \"lrs\": 0,\n"
              "        \"lrt\": 0,\n"
              "        \"masks\": 0,\n"
              "        \"maskt\": 0,\n"
              "        \"palette\": 0,\n"
              "        \"shifts\": 0,\n"
              "        \"shiftt\": 0,\n"
              "        \"siz\": 0,\n"
              "        \"tmem\": 0,\n"
              "        \"uls\": 0,\n"
              "        \"ult\": 0\n"
              "    },\n"
              "    \"type\": \"Tile\"\n"
              "}\n");
    // Files are named only after the hashes passed to dumpTexture.
    EXPECT_FALSE(std::filesystem::exists(file(0, ".rice.palette.json")));
}

// Keys are written in alphabetical order, indented four spaces per level.
TEST_F(TextureManagerTest, TheJSONFilesListKeysInOrderWithFourSpaces) {
    dumpOn();
    LoadOperation& load = state->rdp.loadHistory[8];
    load.kind = LoadOperation::Block;
    load.image = {0x1234, 3, 1, 320};
    load.tile = {.fmt = 3, .siz = 1, .line = 2, .tmem = 8, .palette = 1, .cms = 2, .cmt = 1, .masks = 5, .maskt = 6,
                 .shifts = 7, .shiftt = 9, .spare = 0, .uls = 4, .ult = 0, .lrs = 1023, .lrt = 2048};
    TileDescriptor tile{.fmt = 4, .siz = 0, .line = 3, .tmem = 8, .palette = 2, .cms = 1, .cmt = 2, .masks = 3,
                        .maskt = 4, .shifts = 10, .shiftt = 11, .spare = 0, .uls = 0, .ult = 4, .lrs = 60, .lrt = 124};
    // TLUT 0xC000 is written as IA16; the .rice.json comes from the load in slot 8, since the
    // tile's tmem is 8.
    manager().dumpTexture(0x99, *state, tile, 16, 32, 0xC000);
    EXPECT_EQ(readFile(file(0x99, ".tile.json")),
              "{\n"
              "    \"height\": 32,\n"
              "    \"tile\": {\n"
              "        \"cms\": 1,\n"
              "        \"cmt\": 2,\n"
              "        \"fmt\": 4,\n"
              "        \"line\": 3,\n"
              "        \"lrs\": 60,\n"
              "        \"lrt\": 124,\n"
              "        \"masks\": 3,\n"
              "        \"maskt\": 4,\n"
              "        \"palette\": 2,\n"
              "        \"shifts\": 10,\n"
              "        \"shiftt\": 11,\n"
              "        \"siz\": 0,\n"
              "        \"tmem\": 8,\n"
              "        \"uls\": 0,\n"
              "        \"ult\": 4\n"
              "    },\n"
              "    \"tlut\": \"IA16\",\n"
              "    \"width\": 16\n"
              "}\n");
    EXPECT_EQ(readFile(file(0x99, ".rice.json")),
              "{\n"
              "    \"texture\": {\n"
              "        \"address\": 4660,\n"
              "        \"fmt\": 3,\n"
              "        \"siz\": 1,\n"
              "        \"width\": 320\n"
              "    },\n"
              "    \"tile\": {\n"
              "        \"cms\": 2,\n"
              "        \"cmt\": 1,\n"
              "        \"fmt\": 3,\n"
              "        \"line\": 2,\n"
              "        \"lrs\": 1023,\n"
              "        \"lrt\": 2048,\n"
              "        \"masks\": 5,\n"
              "        \"maskt\": 6,\n"
              "        \"palette\": 1,\n"
              "        \"shifts\": 7,\n"
              "        \"shiftt\": 9,\n"
              "        \"siz\": 1,\n"
              "        \"tmem\": 8,\n"
              "        \"uls\": 4,\n"
              "        \"ult\": 0\n"
              "    },\n"
              "    \"type\": \"Block\"\n"
              "}\n");
}

}  // namespace
