// The texture cache with its real threads on lavapipe under the validation layer: uploads
// decoded and read back, replacements from packs of real files, the stream workers, and the
// lifetime of textures that slots show.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "lavapipe_fixture.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "lumora/textures/file_system_directory.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "lumora/textures/tmem_hash.hpp"
#include "pack_files.hpp"
#include "texture_files.hpp"

namespace {

using Lumora::ReplacementOperation;
using Lumora::ReplacementResolvedPath;
using Lumora::ReplacementShift;
using Lumora::TextureCache;
using Lumora::TextureMap;
using Lumora::TileDescriptor;
using lumora_textures_testing::Bytes;
using lumora_textures_testing::DDSFile;
using CacheTmem = std::array<std::uint8_t, 4096>;
using Rgba8 = std::array<std::uint8_t, 4>;

// Passed as tlut, this selects the palette path in expectedTexel; any other value reads texels as
// direct 16-bit RGBA.
constexpr std::uint32_t tlutRGBA16 = 0x8000;
// Bound on every wait in this file, so a stuck worker fails a test instead of hanging it.
constexpr auto patience = std::chrono::seconds(20);

// A folder pack whose reads can be held at a gate; it logs every file it was asked to load.
class GatedPack : public Lumora::FileSystem {
public:
    // Delegates every call to a directory pack over the folder; only load adds the gate and the
    // logs.
    explicit GatedPack(const std::filesystem::path& folder) : files_(folder) {}

    std::shared_ptr<Lumora::FileSystemIteratorImplementation> begin() override { return files_.begin(); }
    std::shared_ptr<Lumora::FileSystemIteratorImplementation> end() override { return files_.end(); }
    bool exists(const std::string& path) override { return files_.exists(path); }
    std::string makeCanonical(const std::string& path) override { return files_.makeCanonical(path); }
    std::uint64_t getSize(const std::string& path) override { return files_.getSize(path); }
    // Whether the load is held depends on how many loads began before it, compared with
    // heldLoads_. The path is logged and waiters are woken before any wait. The read itself runs
    // unlocked, so other loads and log queries are not blocked by it; finished_ records completion
    // after the read.
    bool load(const std::string& path, std::uint8_t* buffer, std::uint64_t size) override {
        std::unique_lock lock(mutex_);
        const bool held = started_.size() < heldLoads_;
        started_.push_back(path);
        changed_.notify_all();
        if (held) changed_.wait(lock, [this] { return open_; });
        lock.unlock();
        const bool read = files_.load(path, buffer, size);
        lock.lock();
        finished_.push_back(path);
        return read;
    }

    // Holds the next `count` loads until the gate opens; later ones pass.
    void close(std::size_t count = SIZE_MAX) {
        const std::lock_guard lock(mutex_);
        open_ = false;
        // SIZE_MAX holds every later load. Otherwise the limit counts from loads already begun:
        // with none begun, close(1) sets 1, so the first load sees 0 < 1 and waits while the
        // second sees 1 < 1 and passes.
        heldLoads_ = count == SIZE_MAX ? SIZE_MAX : started_.size() + count;
    }
    void open() {
        {
            const std::lock_guard lock(mutex_);
            // open_ is set under the lock so a waiting load cannot miss it; the notify follows
            // once the lock is released.
            open_ = true;
        }
        changed_.notify_all();
    }
    // Waits until `count` loads have begun.
    bool waitForStarted(std::size_t count) {
        std::unique_lock lock(mutex_);
        // Returns false if patience runs out before count loads have begun.
        return changed_.wait_for(lock, patience, [&] { return started_.size() >= count; });
    }
    std::vector<std::string> started() {
        // Returns a copy, so the caller can inspect it while loads continue.
        const std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<std::string> finished() {
        const std::lock_guard lock(mutex_);
        return finished_;
    }

private:
    Lumora::FileSystemDirectory files_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    // Zero means no load is held until close is called.
    std::size_t heldLoads_ = 0;
    std::vector<std::string> started_;
    std::vector<std::string> finished_;
};

Bytes rgbaDds(std::uint32_t width, std::uint32_t height, std::uint8_t seed = 1) {
    DDSFile file = DDSFile::dx10Of(28, width, height);
    // Four bytes per texel; seed makes files of the same size differ in content.
    file.data = lumora_textures_testing::patternBytes(std::uint64_t{width} * height * 4, seed);
    return file.bytes();
}

// A linear congruential sequence whose top byte fills each TMEM byte, so a seed always gives the
// same 4096 bytes.
CacheTmem seededTmem(std::uint32_t seed) {
    CacheTmem tmem;
    std::uint32_t state = seed;
    for (std::uint8_t& byte : tmem) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return tmem;
}

// tmemWord is in 8-byte TMEM words and line is the row stride in words, as tileByte uses them.
TileDescriptor cacheTile(std::uint8_t fmt, std::uint8_t siz, std::uint16_t line, std::uint16_t tmemWord = 0) {
    TileDescriptor tile;
    tile.fmt = fmt;
    tile.siz = siz;
    tile.line = line;
    tile.tmem = tmemWord;
    return tile;
}

// Widens 5 bits to 8 by repeating the top bits below: 31 → 255, 16 → 132, 0 → 0.
std::uint8_t fiveBits(std::uint32_t v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }

Rgba8 fromRGBA5551(std::uint32_t c) {
    // The colour is read high byte first: red in bits 15–11, green 10–6, blue 5–1, and bit 0 gives
    // alpha 255 or 0.
    return {fiveBits((c >> 11) & 31), fiveBits((c >> 6) & 31), fiveBits((c >> 1) & 31),
            static_cast<std::uint8_t>((c & 1) != 0 ? 255 : 0)};
}

// The byte of texel row `y` at `offset` bytes into the tile: odd rows have the two 32-bit
// halves of every 64-bit TMEM word swapped; texel data wraps within the lower half when a
// palette is used.
std::uint8_t tileByte(const CacheTmem& tmem, const TileDescriptor& tile, std::uint32_t y, std::uint32_t offset,
                      bool palette) {
    std::uint32_t address = tile.tmem * 8u + y * tile.line * 8u + offset;
    if ((y & 1) != 0) address ^= 4;
    // With a palette the mask keeps texel reads in the first 2048 bytes; otherwise all 4096 are
    // reachable.
    return tmem[address & (palette ? 0x7FFu : 0xFFFu)];
}

// The texel a tile of 16-bit RGBA or of 8-bit indices into an RGBA16 palette reads.
Rgba8 expectedTexel(const CacheTmem& tmem, const TileDescriptor& tile, std::uint32_t tlut, std::uint32_t x,
                    std::uint32_t y) {
    if (tlut == tlutRGBA16) {
        const std::uint32_t index = tileByte(tmem, tile, y, x, true);
        // Palette entries start at byte 2048, eight bytes apart, and only the first two are read:
        // index 3 reads bytes 2072 and 2073.
        const std::uint32_t entry = 2048 + index * 8;
        return fromRGBA5551((std::uint32_t{tmem[entry]} << 8) | tmem[entry + 1]);
    }
    // Two bytes per texel, high byte at the even offset.
    return fromRGBA5551((std::uint32_t{tileByte(tmem, tile, y, x * 2, false)} << 8) |
                        tileByte(tmem, tile, y, x * 2 + 1, false));
}

class TextureCacheOnLavapipe : public tessel::test_support::LavapipeTest {
public:
    // The cases share one device: creating it under the validation layer costs more than most cases.
    static void SetUpTestSuite() { shareDeviceInSuite(); }
    // Releases the device that SetUpTestSuite shared once every case of the suite has run.
    static void TearDownTestSuite() { releaseSharedDevice(); }

protected:
    void SetUp() override {
        LavapipeTest::SetUp();
        // Stops if the base fixture failed fatally, so nothing is built on a device that does not
        // exist.
        if (HasFatalFailure()) return;
        library = std::make_unique<Lumora::ShaderLibrary>(0, false);
        library->setupCommonShaders(renderInterface.get(), device.get());
        directWorker =
            std::make_unique<Lumora::RenderWorker>(device.get(), "Texture Direct", tessel::RenderCommandListType::DIRECT);
        copyWorker =
            std::make_unique<Lumora::RenderWorker>(device.get(), "Texture Copy", tessel::RenderCommandListType::COPY);
        readWorker =
            std::make_unique<Lumora::RenderWorker>(device.get(), "Test Readback", tessel::RenderCommandListType::DIRECT);
        // The cache gets its own direct and copy workers; readWorker is kept apart for the test's
        // readbacks and for texture loads made outside the cache.
        cache = std::make_unique<TextureCache>(directWorker.get(), copyWorker.get(), 1, library.get());
    }
    void TearDown() override {
        // The cache goes first since it was built from the workers and library; then the rest in
        // reverse order of creation.
        cache.reset();
        readWorker.reset();
        copyWorker.reset();
        directWorker.reset();
        library.reset();
        LavapipeTest::TearDown();
    }

    // A pack at the next index over `files`, resolving each record given.
    GatedPack& addPack(const ScratchFolder& folder, std::uint32_t hashVersion,
                       const std::vector<ReplacementResolvedPath>& records) {
        // The cache's threads read the replacement map, so it is changed only under its mutex.
        const std::lock_guard lock(cache->textureMapMutex);
        Lumora::ReplacementMap& packs = cache->textureMap.replacementMap;
        // The index is the pack count before the push, so records point at this pack. Every
        // per-pack list below gets one entry, keeping all of them aligned by index.
        const auto index = static_cast<std::uint32_t>(packs.fileSystems.size());
        auto pack = std::make_unique<GatedPack>(folder.path());
        GatedPack& gated = *pack;
        packs.fileSystems.push_back(std::move(pack));
        Lumora::ReplacementResolvedMap resolved;
        // Taken by value so directoryIndex is set on a copy, not on the caller's records.
        for (ReplacementResolvedPath record : records) {
            record.directoryIndex = index;
            resolved[record.hash] = record;
        }
        packs.resolvedPathMaps.push_back(std::move(resolved));
        packs.packHashVersions.push_back(hashVersion);
        // A hash version is listed once however many packs use it.
        if (std::find(packs.usedHashVersions.begin(), packs.usedHashVersions.end(), hashVersion) ==
            packs.usedHashVersions.end()) {
            packs.usedHashVersions.push_back(hashVersion);
        }
        packs.preloadPaths.emplace_back();
        packs.packPathMaps.emplace_back();
        // The pack lives on the heap and the cache now owns it, so this reference stays valid only
        // as long as the cache does.
        return gated;
    }

    static ReplacementResolvedPath recordOf(std::uint64_t hash, const std::string& path, ReplacementOperation operation,
                                            ReplacementShift shift = ReplacementShift::None) {
        ReplacementResolvedPath record;
        record.hash = hash;
        record.relativePath = path;
        record.operation = operation;
        record.shift = shift;
        return record;
    }

    void queue(std::uint64_t hash, std::uint32_t width, std::uint32_t height, const CacheTmem* tmem = nullptr,
               const TileDescriptor& tile = {}, std::uint32_t tlut = 0, bool decode = false) {
        // A null TMEM passes a size of 0 along with the null pointer.
        cache->queueGPUUploadTMEM(hash, 1, tmem == nullptr ? nullptr : tmem->data(), tmem == nullptr ? 0 : 4096,
                                  width, height, tlut, tile, decode);
    }

    TextureMap::Use use(std::uint64_t hash) {
        TextureMap::Use result;
        // On failure the hash is reported in hex and a default Use is returned.
        EXPECT_TRUE(cache->useTexture(hash, 1, result)) << std::hex << hash;
        return result;
    }

    Lumora::Texture* replacementOf(std::uint64_t hash) {
        const std::lock_guard lock(cache->textureMapMutex);
        std::uint32_t slot;
        // Null both when the hash has no slot and when its slot shows no replacement.
        return cache->textureMap.find(hash, slot) ? cache->textureMap.replacements[slot] : nullptr;
    }

    // Polls until the hash's slot shows a replacement.
    bool waitForReplacement(std::uint64_t hash) {
        // Polls every millisecond until patience runs out; replacements arrive from stream
        // workers, which give no signal to wait on.
        const auto until = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < until) {
            if (replacementOf(hash) != nullptr) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::vector<Rgba8> readRGBA(tessel::RenderTexture* texture, std::uint32_t width, std::uint32_t height) {
        // The readback buffer holds width × height texels of four bytes; the copy uses a row pitch
        // of width texels.
        auto readback = device->createBuffer({std::uint64_t{width} * height * 4, tessel::RenderHeapType::READBACK});
        {
            Lumora::RenderWorkerExecution execution(readWorker.get());
            const tessel::RenderTextureBarrier barrier{texture, tessel::RenderTextureLayout::COPY_SOURCE};
            execution.commandList()->barriers(tessel::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
            execution.commandList()->copyTextureRegion(
                tessel::RenderTextureCopyLocation::ofPlacedFootprint(
                    readback.get(), tessel::RenderFormat::R8G8B8A8_UNORM, width, height, 1, width),
                tessel::RenderTextureCopyLocation::ofSubresource(texture));
        }
        // The inner scope has closed before the buffer is mapped; the read relies on the copy
        // having finished by then.
        std::vector<Rgba8> texels(std::size_t{width} * height);
        std::memcpy(texels.data(), readback->map(), texels.size() * 4);
        readback->unmap();
        return texels;
    }

    std::unique_ptr<Lumora::ShaderLibrary> library;
    std::unique_ptr<Lumora::RenderWorker> directWorker;
    std::unique_ptr<Lumora::RenderWorker> copyWorker;
    std::unique_ptr<Lumora::RenderWorker> readWorker;
    std::unique_ptr<TextureCache> cache;
};

TEST_F(TextureCacheOnLavapipe, DecodedUploadsReadBackAsTheTileSamplesThem) {
    const CacheTmem tmem = seededTmem(5);
    struct Case {
        std::uint64_t hash;
        std::uint32_t width, height;
        TileDescriptor tile;
        std::uint32_t tlut;
    };
    // The CI8 tile starts at word 8 with a 2-word line; its texel bytes wrap within the lower half
    // while the palette sits in the upper half.
    const Case cases[] = {
        {0x16, 33, 17, cacheTile(0, 2, 9), 0},           // RGBA16, odd size: 5 × 3 groups
        {0xC8, 16, 6, cacheTile(2, 1, 2, 8), tlutRGBA16},  // CI8 through an RGBA16 palette
    };
    // Every case is queued before a single wait, so the uploads are handled together.
    for (const Case& c : cases) queue(c.hash, c.width, c.height, &tmem, c.tile, c.tlut, true);
    cache->waitForGPUUploads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hash);
        const TextureMap::Use slot = use(c.hash);
        EXPECT_EQ(slot.dimensions, (std::array<float, 3>{float(c.width), float(c.height), 1.0f}));
        Lumora::Texture* texture = cache->getTexture(slot.slot);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->format, std::uint32_t(tessel::RenderFormat::R8G8B8A8_UNORM));
        // The decoded texture keeps a copy of the whole 4096-byte TMEM it came from.
        EXPECT_EQ(texture->bytesTMEM, std::vector<std::uint8_t>(tmem.begin(), tmem.end()));
        ASSERT_NE(texture->texture, nullptr);
        const std::vector<Rgba8> texels = readRGBA(texture->texture.get(), c.width, c.height);
        for (std::uint32_t y = 0; y < c.height; ++y) {
            for (std::uint32_t x = 0; x < c.width; ++x) {
                // ASSERT stops at the first mismatching texel, with its coordinates.
                ASSERT_EQ(texels[y * c.width + x], expectedTexel(tmem, c.tile, c.tlut, x, y)) << x << ", " << y;
            }
        }
    }
}

TEST_F(TextureCacheOnLavapipe, EveryQueuedUploadHasItsSlotWhenTheWaitReturns) {
    const CacheTmem tmem = seededTmem(9);
    queue(0x1, 8, 4);  // no bytes: a TMEM texture of width 1, nothing decoded
    // A hundred decoded uploads at once; after the single wait each must already have a slot and a
    // GPU texture.
    for (std::uint64_t hash = 0x100; hash < 0x100 + 100; ++hash) queue(hash, 8, 8, &tmem, cacheTile(0, 2, 2), 0, true);
    cache->waitForGPUUploads();
    for (std::uint64_t hash = 0x100; hash < 0x100 + 100; ++hash) {
        std::uint32_t slot;
        ASSERT_TRUE(cache->useTextureIndex(hash, 2, slot)) << hash;
        ASSERT_NE(cache->getTexture(slot)->texture, nullptr);
    }
    const TextureMap::Use plain = use(0x1);
    const Lumora::Texture* texture = cache->getTexture(plain.slot);
    ASSERT_NE(texture, nullptr);
    // With no bytes the texture keeps a TMEM entry but no GPU texture, uses format R8_UINT, and
    // still reports the queued 8 × 4.
    EXPECT_NE(texture->tmem, nullptr);
    EXPECT_EQ(texture->texture, nullptr);
    EXPECT_TRUE(texture->bytesTMEM.empty());
    EXPECT_EQ(texture->format, std::uint32_t(tessel::RenderFormat::R8_UINT));
    EXPECT_EQ(plain.dimensions, (std::array<float, 3>{8.0f, 4.0f, 1.0f}));
    // The slot index one past the last returns null instead of a texture.
    EXPECT_EQ(cache->getTexture(cache->textureMap.slotCount()), nullptr);
}

TEST_F(TextureCacheOnLavapipe, AnUploadKeepsAtMostTheBytesOfTMEM) {
    std::vector<std::uint8_t> bytes(4097, 0x5A);
    const TileDescriptor tile = cacheTile(0, 2, 2);
    // Sizes 4096 and 4097 are both kept as 4096; -1 without decoding keeps nothing.
    cache->queueGPUUploadTMEM(0x1, 1, bytes.data(), 4096, 8, 8, 0, tile, true);
    cache->queueGPUUploadTMEM(0x2, 1, bytes.data(), 4097, 8, 8, 0, tile, true);
    cache->queueGPUUploadTMEM(0x3, 1, bytes.data(), -1, 8, 8, 0, tile, false);
    cache->waitForGPUUploads();
    EXPECT_EQ(cache->getTexture(use(0x1).slot)->bytesTMEM.size(), 4096u);
    EXPECT_EQ(cache->getTexture(use(0x2).slot)->bytesTMEM.size(), 4096u);
    EXPECT_TRUE(cache->getTexture(use(0x3).slot)->bytesTMEM.empty());
}

TEST_F(TextureCacheOnLavapipe, EvictedTexturesLiveUntilTheLockCountReturnsToZero) {
    EXPECT_EQ(cache->averageStreamLoadTime(), 0u);
    queue(0x5, 4, 4);
    cache->waitForGPUUploads();
    cache->incrementLock();
    // Two locks are taken, so the evicted texture must survive the first decrement and be released
    // by the second.
    cache->incrementLock();
    std::vector<std::uint64_t> evicted;
    ASSERT_TRUE(cache->evict(9, evicted));
    EXPECT_EQ(evicted, std::vector<std::uint64_t>{0x5});
    cache->decrementLock();
    EXPECT_EQ(cache->textureMap.evictedTextures.size(), 1u);
    cache->decrementLock();
    EXPECT_TRUE(cache->textureMap.evictedTextures.empty());
}

TEST_F(TextureCacheOnLavapipe, TheLaterPackWinsAndOlderPacksAreSearchedUnderTheirOwnHashVersion) {
    ScratchFolder first, second, third;
    first.write("wide.dds", rgbaDds(8, 8));
    second.write("wider.dds", rgbaDds(16, 8));
    third.write("v3.dds", rgbaDds(32, 4));
    third.write("raw.dds", rgbaDds(4, 32));
    const CacheTmem tmem = seededTmem(3);
    const TileDescriptor tile = cacheTile(0, 2, 1);
    // The hash this TMEM and tile give under hash version 3, the version of the third pack.
    const std::uint64_t decodedV3 = Lumora::hashTMEM(tmem, tile, 4, 4, 0, 3);
    addPack(first, 5, {recordOf(0xAA, "wide.dds", ReplacementOperation::Stall)});
    // Same hash as the first pack's record; the second pack, added later, must win.
    addPack(second, 5, {recordOf(0xAA, "wider.dds", ReplacementOperation::Stall, ReplacementShift::Half)});
    addPack(third, 3, {recordOf(decodedV3, "v3.dds", ReplacementOperation::Stall),
                       recordOf(0xBB, "raw.dds", ReplacementOperation::Stall),
                       recordOf(0xCC, "wide.dds", ReplacementOperation::Stall)});
    // hasReplacement answers from the resolved packs before anything is uploaded.
    EXPECT_TRUE(cache->hasReplacement(0xAA));
    EXPECT_TRUE(cache->hasReplacement(decodedV3));
    EXPECT_FALSE(cache->hasReplacement(0xDD));

    queue(0xAA, 4, 4);
    queue(0x55, 4, 4, &tmem, tile, 0, true);  // found under its version-3 hash
    queue(0xBB, 4, 4);                        // not decoded: found under the given hash
    const CacheTmem otherTmem = seededTmem(4);
    queue(0xCC, 4, 4, &otherTmem, tile, 0, true);  // decoded: its version-3 hash is not 0xCC
    cache->waitForGPUUploads();

    const TextureMap::Use later = use(0xAA);
    ASSERT_TRUE(later.hasReplacement);
    EXPECT_EQ(later.dimensions, (std::array<float, 3>{16.0f, 8.0f, 1.0f}));
    // The scale is the replacement size over the queued size: 16 / 4 and 8 / 4.
    EXPECT_EQ(later.scale, (std::array<float, 2>{4.0f, 2.0f}));
    // Set by the Half shift of the second pack's record.
    EXPECT_TRUE(later.shiftedByHalf);
    const TextureMap::Use older = use(0x55);
    ASSERT_TRUE(older.hasReplacement);
    EXPECT_EQ(older.dimensions, (std::array<float, 3>{32.0f, 4.0f, 1.0f}));
    EXPECT_FALSE(older.shiftedByHalf);
    EXPECT_EQ(use(0xBB).dimensions, (std::array<float, 3>{4.0f, 32.0f, 1.0f}));
    // The third pack lists 0xCC, but a decoded upload is looked up there under its version-3 hash,
    // which differs.
    EXPECT_FALSE(use(0xCC).hasReplacement);
}

TEST_F(TextureCacheOnLavapipe, AStreamedFileIsRequestedOnceAndReachesEveryWaitingTexture) {
    ScratchFolder folder;
    folder.write("shared.dds", rgbaDds(16, 16));
    folder.write("interim.dds", rgbaDds(32, 32));
    // Two records share one file; the third gets a low-mip texture below.
    GatedPack& pack = addPack(folder, 5,
                              {recordOf(0x1, "shared.dds", ReplacementOperation::Stream),
                               recordOf(0x2, "shared.dds", ReplacementOperation::Stream),
                               recordOf(0x3, "interim.dds", ReplacementOperation::Stream)});
    {
        // A low-mip texture of the second file: shown until the file itself arrives.
        const Bytes lowMip = rgbaDds(4, 4, 7);
        // Declared before the execution, so the upload buffer is destroyed after it and outlives
        // the recorded commands.
        std::unique_ptr<tessel::RenderBuffer> upload;
        Lumora::RenderWorkerExecution execution(readWorker.get());
        auto texture = TextureCache::loadTextureFromBytes(device.get(), execution.commandList(), lowMip.data(),
                                                          lowMip.size(), upload);
        ASSERT_NE(texture, nullptr);
        const std::lock_guard lock(cache->textureMapMutex);
        cache->textureMap.replacementMap.lowMipTextures["interim.dds"] = {std::move(texture), false};
    }
    // Holds every load, so the batch ends with the stream reads still out.
    pack.close();
    queue(0x1, 8, 8);
    queue(0x2, 8, 8);
    queue(0x3, 8, 8);
    cache->waitForGPUUploads();
    EXPECT_FALSE(use(0x1).hasReplacement) << "no low-mip texture: nothing until the file arrives";
    EXPECT_FALSE(use(0x2).hasReplacement);
    // 0x3 shows the 4 × 4 low-mip texture while its file is held.
    EXPECT_EQ(use(0x3).dimensions, (std::array<float, 3>{4.0f, 4.0f, 1.0f}));

    pack.open();
    ASSERT_TRUE(waitForReplacement(0x1));
    ASSERT_TRUE(waitForReplacement(0x2));
    const auto until = std::chrono::steady_clock::now() + patience;
    // Waits until 0x3 shows the full 32-wide file in place of its low-mip texture.
    while (use(0x3).dimensions[0] != 32.0f && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(use(0x1).dimensions, (std::array<float, 3>{16.0f, 16.0f, 1.0f}));
    // Both slots show the one texture read from the shared file.
    EXPECT_EQ(replacementOf(0x1), replacementOf(0x2));
    EXPECT_EQ(use(0x3).dimensions, (std::array<float, 3>{32.0f, 32.0f, 1.0f}));
    // Waits for the stream workers before reading the log, so no read is still starting.
    cache->waitForStreamIdle(false);
    std::vector<std::string> loads = pack.started();
    std::sort(loads.begin(), loads.end());
    // Three records but two reads: the shared file was requested once.
    EXPECT_EQ(loads, (std::vector<std::string>{"interim.dds", "shared.dds"}));
}

// A Stall record loads its file inside a batch while a stream request for the same file is
// still out; the arriving stream result must not replace the texture that slots show.
TEST_F(TextureCacheOnLavapipe, AFileStreamedAfterItWasLoadedInABatchKeepsTheLoadedTexture) {
    ScratchFolder folder;
    folder.write("both.dds", rgbaDds(16, 8));
    GatedPack& pack = addPack(folder, 5, {recordOf(0x1, "both.dds", ReplacementOperation::Stream)});
    // Holds only the first load, the stream read for 0x1.
    pack.close(1);
    queue(0x1, 8, 8);
    cache->waitForGPUUploads();
    ASSERT_TRUE(pack.waitForStarted(1));
    {
        const std::lock_guard lock(cache->textureMapMutex);
        // Added directly to the first pack's resolved map, under the lock the cache's threads use.
        cache->textureMap.replacementMap.resolvedPathMaps[0][0x2] =
            recordOf(0x2, "both.dds", ReplacementOperation::Stall);
    }
    queue(0x2, 8, 8);  // its read passes the gate: only the stream read is held
    cache->waitForGPUUploads();
    ASSERT_NE(replacementOf(0x2), nullptr);
    // The batch loaded the file for 0x2 while 0x1's stream read is still held.
    EXPECT_EQ(replacementOf(0x1), nullptr);
    pack.open();
    ASSERT_TRUE(waitForReplacement(0x1));

    Lumora::Texture* shown = replacementOf(0x2);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 16u);
    EXPECT_EQ(replacementOf(0x1), shown);
    {
        const std::lock_guard lock(cache->textureMapMutex);
        EXPECT_EQ(cache->textureMap.replacementMap.findLoadedTexture(0, "both.dds"), shown);
        // The cache holds one loaded texture for the file, not a second one from the stream read.
        EXPECT_EQ(cache->textureMap.replacementMap.loadedTextures.size(), 1u);
    }
    cache->incrementLock();
    // The lock cycle releases whatever was evicted; reading height afterwards checks that the
    // shown texture was not among them.
    cache->decrementLock();
    EXPECT_EQ(shown->height, 8u);
    // The file was read twice, by the stream and by the batch.
    EXPECT_EQ(pack.started().size(), 2u);
}

// Records that give a slot no reference of their own (Preload) still keep the texture alive
// while the slot shows it; Stall records pin what they load too.
TEST_F(TextureCacheOnLavapipe, ATextureLoadedForASlotIsNotEvictedByTheFullPoolWhileShown) {
    ScratchFolder folder;
    folder.write("preload.dds", rgbaDds(8, 8));
    folder.write("stall.dds", rgbaDds(4, 4));
    addPack(folder, 5, {recordOf(0x1, "preload.dds", ReplacementOperation::Preload),
                        recordOf(0x2, "stall.dds", ReplacementOperation::Stall)});
    // A pool of size 0 is over its limit with any texture in it.
    cache->setReplacementPoolMaxSize(0);
    queue(0x1, 8, 8);
    queue(0x2, 8, 8);
    cache->waitForGPUUploads();
    cache->incrementLock();
    cache->decrementLock();  // releases whatever the pool evicted

    Lumora::Texture* preload = replacementOf(0x1);
    Lumora::Texture* stall = replacementOf(0x2);
    ASSERT_NE(preload, nullptr);
    ASSERT_NE(stall, nullptr);
    EXPECT_EQ(preload->width, 8u);
    EXPECT_EQ(stall->width, 4u);
    // limit starts at 1 so the check below shows it was written.
    std::uint64_t pinned = 0, total = 0, limit = 1;
    cache->getReplacementStats(pinned, total, limit);
    EXPECT_EQ(pinned, preload->memorySize + stall->memorySize);
    EXPECT_EQ(total, pinned);
    EXPECT_EQ(limit, 0u);

    std::vector<std::uint64_t> evicted;
    ASSERT_TRUE(cache->evict(100, evicted));
    // After eviction the slots no longer show the textures, so the next batch can trim the pool to
    // zero.
    queue(0x9, 4, 4);  // the next batch trims the pool
    cache->waitForGPUUploads();
    cache->getReplacementStats(pinned, total, limit);
    EXPECT_EQ(pinned, 0u);
    EXPECT_EQ(total, 0u);
}

TEST_F(TextureCacheOnLavapipe, StreamWorkersServeTheNewestRequestFirstAndCountFailedReads) {
    ScratchFolder folder;
    folder.write("older.dds", rgbaDds(4, 4));
    folder.write("newer.dds", rgbaDds(4, 4));
    GatedPack& pack = addPack(folder, 5, {});
    {
        // Requests are pushed straight into the queue under its mutex; the notify follows after
        // the lock is released.
        const std::lock_guard lock(cache->streamQueueMutex);
        cache->streamQueue.push_back({0, "older.dds", false});
        cache->streamQueue.push_back({0, "newer.dds", false});
        cache->streamQueue.push_back({0, "missing.dds", false});
    }
    cache->streamQueueChanged.notify_all();
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        {
            const std::lock_guard lock(cache->streamStatsMutex);
            // All three requests are counted, the missing file too.
            if (cache->streamLoadCount == 3) break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), until);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last pushed, missing.dds, never reaches load, and of the two readable files the newer is
    // read first.
    EXPECT_EQ(pack.started(), (std::vector<std::string>{"newer.dds", "older.dds"})) << "a missing file is not read";
}

TEST_F(TextureCacheOnLavapipe, AverageLoadTimeCountsEveryRead) {
    EXPECT_EQ(cache->averageStreamLoadTime(), 0u);
    cache->recordStreamLoad(0);  // a failed read
    cache->recordStreamLoad(200);
    // A failed read counts with a time of zero: (0 + 200) / 2 = 100.
    EXPECT_EQ(cache->averageStreamLoadTime(), 100u);
}

TEST_F(TextureCacheOnLavapipe, WaitingForIdleStreamWorkersDropsTheQueueAndWaitsForTheLoadInFlight) {
    ScratchFolder folder;
    for (int i = 0; i < 11; ++i) folder.write("file" + std::to_string(i) + ".dds", rgbaDds(4, 4));
    GatedPack& pack = addPack(folder, 5, {});
    pack.close();
    {
        const std::lock_guard lock(cache->streamQueueMutex);
        cache->streamQueue.push_back({0, "file0.dds", false});
    }
    cache->streamQueueChanged.notify_all();
    // file0 is now held inside load, so the ten requests below stay queued.
    ASSERT_TRUE(pack.waitForStarted(1));
    {
        const std::lock_guard lock(cache->streamQueueMutex);
        for (int i = 1; i < 11; ++i) cache->streamQueue.push_back({0, "file" + std::to_string(i) + ".dds", false});
    }
    cache->streamQueueChanged.notify_all();
    auto idle = std::async(std::launch::async, [&] { cache->waitForStreamIdle(true); });
    // The wait must not return while file0's read is held.
    EXPECT_EQ(idle.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    pack.open();
    ASSERT_EQ(idle.wait_for(patience), std::future_status::ready);
    // Only the read already in flight was completed; the queued requests were dropped unread.
    EXPECT_EQ(pack.finished(), std::vector<std::string>{"file0.dds"});
    {
        const std::lock_guard lock(cache->streamQueueMutex);
        EXPECT_TRUE(cache->streamQueue.empty());
    }
    EXPECT_EQ(pack.started(), std::vector<std::string>{"file0.dds"});
}

TEST_F(TextureCacheOnLavapipe, DestroyingTheCacheWaitsForTheLoadInFlight) {
    ScratchFolder folder;
    folder.write("slow.dds", rgbaDds(4, 4));
    GatedPack& pack = addPack(folder, 5, {});
    pack.close();
    {
        const std::lock_guard lock(cache->streamQueueMutex);
        cache->streamQueue.push_back({0, "slow.dds", false});
    }
    cache->streamQueueChanged.notify_all();
    ASSERT_TRUE(pack.waitForStarted(1));
    // The pack is owned by the cache: its log is read only while the cache exists.
    auto destroyed = std::async(std::launch::async, [&] { cache.reset(); });
    // Destruction must block while the read is held.
    EXPECT_EQ(destroyed.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    // Safe to read the log here because the reset above is still blocked, so the cache and its
    // pack still exist.
    EXPECT_TRUE(pack.finished().empty());
    pack.open();
    ASSERT_EQ(destroyed.wait_for(patience), std::future_status::ready);
    // After this the pack is gone along with the cache, so its reference must not be used.
    EXPECT_EQ(cache, nullptr);
}

}  // namespace
