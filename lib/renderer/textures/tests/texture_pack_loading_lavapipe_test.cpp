// Texture packs loaded into the cache on lavapipe: folders and zip archives with their
// "lumora.json", loaded in order, cleared and edited, their images read back from the slots.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "lavapipe_fixture.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "lumora/textures/tmem_hash.hpp"
#include "pack_files.hpp"
#include "texture_files.hpp"

namespace texture_pack_loading {

using Lumora::ReplacementDirectory;
using Lumora::ReplacementOperation;
using Lumora::ReplacementShift;
using Lumora::TextureCache;
using lumora_textures_testing::Bytes;

// Two distinct hashes: the pack databases mostly name gameHash, and otherHash is a second texture
// that the cases cache, name or edit as they need.
constexpr std::uint64_t gameHash = 0x1122334455667788ull;
constexpr std::uint64_t otherHash = 0x0badf00d0badf00dull;

// The DDS file ends with width * height * 4 pattern bytes varied by seed, so the tests take the
// last width * height * 4 bytes of the file as the texels they expect back from the slot, for
// example 1024 bytes for 16 x 16.
Bytes ddsImage(std::uint32_t width, std::uint32_t height, std::uint8_t seed) {
    lumora_textures_testing::DDSFile file = lumora_textures_testing::DDSFile::dx10Of(28, width, height);
    file.data = lumora_textures_testing::patternBytes(std::uint64_t{width} * height * 4, seed);
    return file.bytes();
}

// Writes a one-record database with a path that has no extension and the hash passed through
// hashToString. For example, (5, "tex", h) gives {"configuration": {"hashVersion": 5}, "textures":
// [{"path": "tex", "hashes": {"lumora": hashToString(h)}, "operation": "stream"}]}, whose closing
// "]}" a test can insert more records in front of.
std::string databaseOf(std::uint32_t hashVersion, const std::string& path, std::uint64_t hash,
                       const std::string& operation = "stream") {
    std::ostringstream text;
    text << R"({"configuration": {"hashVersion": )" << hashVersion << R"(}, "textures": [{"path": ")" << path
         << R"(", "hashes": {"lumora": ")" << Lumora::ReplacementDatabase::hashToString(hash)
         << R"("}, "operation": ")" << operation << R"("}]})";
    return text.str();
}

// Reads the whole file unchanged in binary mode; a file that cannot be opened reads as an empty
// string.
std::string readText(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Ends the process with a failure when it is not dismissed in time, so that a deadlock fails
// the test instead of hanging it.
class Watchdog {
public:
    // The thread waits on the condition for up to the limit. wait_for with a predicate returns
    // false only when the limit passes with done_ still false, and _Exit then ends the process at
    // once, without destructors or exit handlers, so a thread stuck on a lock cannot keep the
    // process alive.
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!dismissed_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "The watchdog fired: the threads are deadlocked.\n");
                  std::_Exit(3);
              }
          }) {}
    // done_ is set under the mutex before the notify, so the waiting thread either sees it in its
    // predicate or is woken, and the join returns as soon as that thread leaves its wait.
    ~Watchdog() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        dismissed_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable dismissed_;
    bool done_ = false;
    // Declared after the mutex, the condition and done_, so all three are constructed before the
    // thread that uses them starts.
    std::thread thread_;
};

class PackLoadingOnLavapipe : public tessel::test_support::LavapipeTest {
public:
    // The cases share one device: creating it under the validation layer costs more than most cases.
    static void SetUpTestSuite() { shareDeviceInSuite(); }
    static void TearDownTestSuite() { releaseSharedDevice(); }

protected:
    // A fatal failure in the base SetUp leaves no usable device, so nothing is built. The cache
    // gets the direct and copy workers; the readback worker is used only by readTexels. The pool
    // limit is 1 << 30 bytes, 1 GiB, far above the few kilobytes of the packs loaded here.
    void SetUp() override {
        LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        library = std::make_unique<Lumora::ShaderLibrary>(0, false);
        library->setupCommonShaders(renderInterface.get(), device.get());
        directWorker =
            std::make_unique<Lumora::RenderWorker>(device.get(), "Pack Direct", tessel::RenderCommandListType::DIRECT);
        copyWorker = std::make_unique<Lumora::RenderWorker>(device.get(), "Pack Copy", tessel::RenderCommandListType::COPY);
        readWorker =
            std::make_unique<Lumora::RenderWorker>(device.get(), "Pack Readback", tessel::RenderCommandListType::DIRECT);
        cache = std::make_unique<TextureCache>(directWorker.get(), copyWorker.get(), 2, library.get());
        cache->setReplacementPoolMaxSize(std::uint64_t{1} << 30);
    }
    // Destroyed in reverse order of creation: the cache goes before the workers and the library it
    // was given, and all go before the base releases the device.
    void TearDown() override {
        cache.reset();
        readWorker.reset();
        copyWorker.reset();
        directWorker.reset();
        library.reset();
        LavapipeTest::TearDown();
    }

    // A cached 8 x 8 texture of the hash, in the map once this returns.
    void cacheTexture(std::uint64_t hash) {
        // Waiting for the uploads is what makes the hash findable in the map as soon as this
        // returns.
        cache->queueGPUUploadTMEM(hash, 1, nullptr, 0, 8, 8, 0, {}, false);
        cache->waitForGPUUploads();
    }

    // Reads under textureMapMutex; it returns null both for a hash with no slot and for a slot
    // without a replacement.
    Lumora::Texture* replacementOf(std::uint64_t hash) {
        const std::lock_guard lock(cache->textureMapMutex);
        std::uint32_t slot;
        return cache->textureMap.find(hash, slot) ? cache->textureMap.replacements[slot] : nullptr;
    }

    // slot starts at 0, so a missing hash, after failing the expectation, reads slot 0's version
    // rather than an indeterminate index.
    std::uint32_t versionOf(std::uint64_t hash) {
        const std::lock_guard lock(cache->textureMapMutex);
        std::uint32_t slot = 0;
        EXPECT_TRUE(cache->textureMap.find(hash, slot));
        return cache->textureMap.versions[slot];
    }

    // Polls until the slot of the hash shows `wanted` (any replacement for null).
    Lumora::Texture* waitForReplacement(std::uint64_t hash, std::uint32_t width) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            Lumora::Texture* shown = replacementOf(hash);
            if (shown != nullptr && shown->width == width) return shown;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return nullptr;
    }

    // Copies the texture into a readback buffer of width * height * 4 bytes, 4 per R8G8B8A8 texel,
    // with a row pitch of width, after a barrier moves the texture to COPY_SOURCE. The buffer is
    // mapped only after the execution's scope has ended.
    Bytes readTexels(tessel::RenderTexture* texture, std::uint32_t width, std::uint32_t height) {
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
        Bytes texels(std::size_t{width} * height * 4);
        std::memcpy(texels.data(), readback->map(), texels.size());
        readback->unmap();
        return texels;
    }

    // Loads the sources and returns what the load wrote to stderr.
    std::string load(const std::vector<ReplacementDirectory>& sources, bool expected) {
        testing::internal::CaptureStderr();
        const bool loaded = cache->loadReplacementDirectories(sources);
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded, expected) << printed;
        return printed;
    }

    std::unique_ptr<Lumora::ShaderLibrary> library;
    std::unique_ptr<Lumora::RenderWorker> directWorker;
    std::unique_ptr<Lumora::RenderWorker> copyWorker;
    std::unique_ptr<Lumora::RenderWorker> readWorker;
    std::unique_ptr<TextureCache> cache;
};

TEST_F(PackLoadingOnLavapipe, PackImageReachesTheTextureAndClearingTakesItBack) {
    ScratchFolder pack;
    const Bytes image = ddsImage(16, 16, 7);
    pack.write("tex.dds", image);
    pack.write("lumora.json", databaseOf(5, "tex", gameHash));
    cacheTexture(gameHash);
    load({{pack.path(), ""}}, true);
    EXPECT_TRUE(cache->hasReplacement(gameHash));
    EXPECT_FALSE(cache->hasReplacement(otherHash));
    Lumora::Texture* shown = waitForReplacement(gameHash, 16);
    ASSERT_NE(shown, nullptr);
    // The expected texels are the last 16 * 16 * 4 = 1024 bytes of the DDS file.
    const Bytes expected(image.end() - 16 * 16 * 4, image.end());
    EXPECT_EQ(readTexels(shown->texture.get(), 16, 16), expected);

    // Clearing must both take the replacement off the slot and raise the slot's version above the
    // value read here.
    const std::uint32_t before = versionOf(gameHash);
    cache->clearReplacementDirectories();
    EXPECT_EQ(replacementOf(gameHash), nullptr);
    EXPECT_GT(versionOf(gameHash), before);
    EXPECT_FALSE(cache->hasReplacement(gameHash));
}

// The display-list interpreter's road: a texture in the State's TMEM used through the texture
// manager, with a pack whose database names the texture by the hash of its version, loaded
// before or after the use.
TEST_F(PackLoadingOnLavapipe, ATextureUsedThroughTheManagerShowsThePackImage) {
    struct Case {
        const char* name;
        std::uint32_t hashVersion;
        bool packFirst;
        std::uint32_t side;  // of the pack image
    };
    const Case cases[] = {
        {"pack loaded first", 5, true, 16},
        {"texture used first", 5, false, 32},
        {"pack of an older hash version", 4, true, 8},
    };
    std::vector<std::uint8_t> rdram(Lumora::State::rdramSize);
    std::uint32_t miIntr = 0;
    auto state = std::make_unique<Lumora::State>(rdram.data(), &miIntr, nullptr);
    Lumora::TileDescriptor tile;
    tile.siz = 2;
    tile.line = 8;
    tile.lrs = 31 << 2;
    tile.lrt = 31 << 2;
    std::uint64_t frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++frame;
        // TMEM is refilled in each case with a pattern that includes the frame. For example, byte
        // 1 is (31 + 101) mod 256 = 132 in frame 1 and (31 + 202) mod 256 = 233 in frame 2, so
        // every case hashes a different texture from the earlier ones.
        for (std::size_t i = 0; i < state->rdp.tmem.size(); ++i) {
            state->rdp.tmem[i] = static_cast<std::uint8_t>(i * 31 + frame * 101);
        }
        // The pack names the texture by its hash in the case's hash version, while the slot is
        // found by the hash that uploadTMEM returns; the version-4 case passes only if the cache
        // ties that older hash to the slot.
        const std::uint64_t packHash =
            Lumora::hashTMEM(std::span<const std::uint8_t, 4096>(state->rdp.tmem), tile, 32, 32, 0, c.hashVersion);
        ScratchFolder pack;
        const Bytes image = ddsImage(c.side, c.side, static_cast<std::uint8_t>(frame));
        pack.write("game.dds", image);
        pack.write("lumora.json", databaseOf(c.hashVersion, "game", packHash));
        // Loading the pack before the upload or after it must end the same way.
        if (c.packFirst) load({{pack.path(), ""}}, true);
        const std::uint64_t hash = state->textureManager.uploadTMEM(*state, tile, *cache, frame, 32, 32, 0);
        cache->waitForGPUUploads();
        if (!c.packFirst) load({{pack.path(), ""}}, true);

        Lumora::Texture* shown = waitForReplacement(hash, c.side);
        ASSERT_NE(shown, nullptr);
        const Bytes expected(image.end() - std::ptrdiff_t{c.side} * c.side * 4, image.end());
        EXPECT_EQ(readTexels(shown->texture.get(), c.side, c.side), expected);
    }
}

// Clearing, whether asked for or by loading an empty list, takes every replacement back and
// tells frame building so through the versions of the slots that showed one.
TEST_F(PackLoadingOnLavapipe, ClearingBumpsTheVersionsOfTheSlotsThatShowedAReplacement) {
    ScratchFolder pack;
    pack.write("tex.dds", ddsImage(16, 16, 9));
    pack.write("lumora.json", databaseOf(5, "tex", gameHash));
    cacheTexture(gameHash);
    cacheTexture(otherHash);
    // The two ways to clear: asked for directly, or by loading an empty list, which must print
    // nothing.
    const std::function<void()> clears[] = {
        [&] { cache->clearReplacementDirectories(); },
        [&] { EXPECT_TRUE(load({}, true).empty()); },
    };
    for (const auto& clear : clears) {
        load({{pack.path(), ""}}, true);
        ASSERT_NE(waitForReplacement(gameHash, 16), nullptr);
        const std::uint32_t replaced = versionOf(gameHash);
        const std::uint32_t plain = versionOf(otherHash);
        clear();
        EXPECT_EQ(replacementOf(gameHash), nullptr);
        EXPECT_FALSE(cache->hasReplacement(gameHash));
        EXPECT_EQ(versionOf(gameHash), replaced + 1);
        EXPECT_EQ(versionOf(otherHash), plain);
        // The outputs start at non-zero values, so the zeros checked below show that the call
        // wrote them.
        std::uint64_t pinned = 1, total = 1, limit = 0;
        cache->getReplacementStats(pinned, total, limit);
        EXPECT_EQ(pinned, 0u);
        EXPECT_EQ(total, 0u);
        const std::lock_guard lock(cache->textureMapMutex);
        EXPECT_FALSE(cache->textureMap.replacementMap.databaseEditable);
    }
}

TEST_F(PackLoadingOnLavapipe, TheLaterPackWinsAndAHigherHashVersionReplacesNothing) {
    // first and second both name gameHash, with 16- and 32-wide images; future uses hash version 6
    // but carries a low-mip cache; damaged has a cut-off database and a low-mip cache of garbage.
    ScratchFolder first, second, future, damaged;
    first.write("a.dds", ddsImage(16, 16, 1));
    first.write("lumora.json", databaseOf(5, "a", gameHash));
    second.write("b.dds", ddsImage(32, 32, 2));
    second.write("lumora.json", databaseOf(5, "b", gameHash));
    future.write("c.dds", ddsImage(8, 8, 3));
    future.write("lumora.json", databaseOf(6, "c", otherHash));
    Bytes lowMips;
    lumora_textures_testing::LowMipRecordFile record;
    record.path = "c.dds";
    lumora_textures_testing::appendLowMipRecord(lowMips, record);
    future.write("lumora-low-mip-cache.bin", lowMips);
    // A damaged pack costs only itself.
    damaged.write("lumora.json", std::string("{\"textures\": ["));
    damaged.write("lumora-low-mip-cache.bin", std::string("not a cache"));
    cacheTexture(gameHash);
    const std::string printed =
        load({{first.path(), ""}, {second.path(), ""}, {future.path(), ""}, {damaged.path(), ""}}, true);
    // The JSON error comes first in the output, at position 0, and the low-mip failure comes
    // later, on a line of its own.
    EXPECT_EQ(printed.rfind("JSON parsing error: ", 0), 0u) << printed;
    EXPECT_NE(printed.find("\nFailed to load low mip cache.\n"), std::string::npos) << printed;
    // Width 32 shows that the second pack, listed later, won over the first pack's 16 x 16 image.
    const Lumora::Texture* shown = waitForReplacement(gameHash, 32);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(cache->hasReplacement(otherHash));
    std::uint64_t pinned = 0, total = 0, limit = 0;
    cache->getReplacementStats(pinned, total, limit);
    const std::lock_guard lock(cache->textureMapMutex);
    const Lumora::ReplacementMap& packs = cache->textureMap.replacementMap;
    EXPECT_FALSE(packs.databaseEditable);
    EXPECT_EQ(packs.usedHashVersions, std::vector<std::uint32_t>{5});
    // One entry per pack in source order: the version-6 pack and the damaged one both record 0,
    // and only version 5 counts as used.
    EXPECT_EQ(packs.packHashVersions, (std::vector<std::uint32_t>{5, 5, 0, 0}));
    // Even the version-6 pack's low-mip record is loaded, keyed by its file path.
    ASSERT_EQ(packs.lowMipTextures.count("c.dds"), 1u);
    // The low-mip texture and the shown replacement are pinned.
    EXPECT_EQ(pinned, packs.lowMipTextures.at("c.dds").first->memorySize + shown->memorySize);
    EXPECT_EQ(total, pinned);
}

TEST_F(PackLoadingOnLavapipe, SourcesThatCannotBeOpenedFailTheWholeLoad) {
    ScratchFolder pack, scratch;
    pack.write("a.dds", ddsImage(8, 8, 1));
    pack.write("lumora.json", databaseOf(5, "a", gameHash));
    // A link that points at itself, and a name longer than any folder entry: their status is an
    // error other than "not found". A folder without permissions does the same for a user that
    // is not root (root reads it anyway).
    std::filesystem::create_directory_symlink(scratch.path() / "loop", scratch.path() / "loop");
    std::vector<std::filesystem::path> badSources = {scratch.path() / "missing", scratch.path() / "loop" / "pack",
                                                     scratch.path() / std::string(300, 'n') / "pack"};
    const std::filesystem::path locked = scratch.path() / "locked";
    std::filesystem::create_directories(locked / "pack");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    if (geteuid() != 0) badSources.push_back(locked / "pack");
    for (const std::filesystem::path& bad : badSources) {
        // The good pack comes first, so each case shows that one bad source fails the whole load
        // and leaves even the good pack's hash without a replacement.
        const std::string printed = load({{pack.path(), ""}, {bad, ""}}, false);
        EXPECT_EQ(printed, "Failed to identify what type of filesystem the path is.\n") << bad;
        EXPECT_FALSE(cache->hasReplacement(gameHash)) << bad;
    }
    // The permissions are restored so the scratch folder can be removed afterwards.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    // An empty list then loads successfully and prints nothing.
    EXPECT_TRUE(load({}, true).empty());
    // A file that exists but is not a zip archive fails later, with a different message than a
    // path whose type cannot be found.
    scratch.write("broken.zip", std::string("not an archive"));
    EXPECT_EQ(load({{scratch.path() / "broken.zip", ""}}, false),
              "Failed to load file system as a pack for replacements.\n");
}

TEST_F(PackLoadingOnLavapipe, PreloadFilesAreReadBeforeTheLoadReturns) {
    // More files than stream workers, so that a load that returned early would find some unread.
    constexpr int fileCount = 24;
    ScratchFolder pack;
    std::ostringstream database;
    database << R"({"configuration": {"hashVersion": 5}, "textures": [)";
    for (int i = 0; i < fileCount; ++i) {
        const std::string name = "p" + std::to_string(i);
        pack.write(name + ".dds", ddsImage(64, 64, static_cast<std::uint8_t>(i)));
        database << (i == 0 ? "" : ",") << R"({"path": ")" << name << R"(", "hashes": {"lumora": ")"
                 << Lumora::ReplacementDatabase::hashToString(gameHash + static_cast<std::uint64_t>(i))
                 << R"("}, "operation": "preload"})";
    }
    database << "]}";
    pack.write("lumora.json", database.str());
    load({{pack.path(), ""}}, true);

    // A file is read once it waits in the stream results or the upload thread has put it into
    // the pool; holding the processing lock keeps the thread from holding one in between.
    const std::lock_guard processing(cache->uploadProcessingMutex);
    const std::lock_guard mapLock(cache->textureMapMutex);
    const std::lock_guard queueLock(cache->uploadQueueMutex);
    for (int i = 0; i < fileCount; ++i) {
        const std::string path = "p" + std::to_string(i) + ".dds";
        bool read = cache->textureMap.replacementMap.findLoadedTexture(0, path) != nullptr;
        for (const auto& result : cache->streamResults) read = read || (result.relativePath == path && result.preload);
        EXPECT_TRUE(read) << path;
    }
}

TEST_F(PackLoadingOnLavapipe, AnEditableFolderTakesNewReplacementsAndSavesThem) {
    ScratchFolder pack;
    const Bytes image = ddsImage(16, 16, 5);
    // The folder holds only an image in a subfolder and no lumora.json, and it still loads and
    // takes edits.
    pack.write("sub/new.dds", image);
    cacheTexture(gameHash);
    cacheTexture(otherHash);
    load({{pack.path(), ""}}, true);
    // A path to a file the folder lacks is refused, while the same backslash form is accepted for
    // a file that exists.
    EXPECT_FALSE(cache->addReplacement(gameHash, "sub\\missing.dds", ReplacementShift::None));
    ASSERT_TRUE(cache->addReplacement(gameHash, "sub\\new.dds", ReplacementShift::None));
    Lumora::Texture* shown = waitForReplacement(gameHash, 16);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(readTexels(shown->texture.get(), 16, 16), Bytes(image.end() - 16 * 16 * 4, image.end()));
    // Another hash for the same file shows the texture already loaded.
    ASSERT_TRUE(cache->addReplacement(otherHash, "sub/new.dds", ReplacementShift::Half));
    EXPECT_EQ(waitForReplacement(otherHash, 16), shown);

    ASSERT_TRUE(cache->saveReplacementDatabase());
    // The first save has no earlier database to keep, so no .old file appears.
    EXPECT_FALSE(std::filesystem::exists(pack.path() / "lumora.json.old"));
    const nlohmann::json saved = nlohmann::json::parse(readText(pack.path() / "lumora.json"));
    ASSERT_EQ(saved["textures"].size(), 2u);
    // Saved paths use forward slashes and drop the extension.
    EXPECT_EQ(saved["textures"][0]["path"], "sub/new");
    EXPECT_EQ(saved["textures"][0]["hashes"]["lumora"], Lumora::ReplacementDatabase::hashToString(gameHash));
    const std::string firstSave = readText(pack.path() / "lumora.json");
    EXPECT_EQ(firstSave.back(), '\n');

    // Each later save keeps the previous file as lumora.json.old: after the second save it equals
    // the first save, and after the third it holds the second.
    cache->setReplacementShift(gameHash, ReplacementShift::Half);
    ASSERT_TRUE(cache->saveReplacementDatabase());
    EXPECT_EQ(readText(pack.path() / "lumora.json.old"), firstSave);
    cache->setReplacementShift(otherHash, ReplacementShift::None);
    ASSERT_TRUE(cache->saveReplacementDatabase());
    EXPECT_NE(readText(pack.path() / "lumora.json.old"), firstSave);
}

// Editing a folder without a database starts from an empty one, not from the database of the
// folder edited before it.
TEST_F(PackLoadingOnLavapipe, AFolderWithoutADatabaseIsEditedFromAnEmptyOne) {
    ScratchFolder before, pack;
    before.write("old.dds", ddsImage(8, 8, 1));
    before.write("lumora.json", databaseOf(5, "old", gameHash));
    pack.write("new.dds", ddsImage(8, 8, 2));
    load({{before.path(), ""}}, true);
    // The second load replaces the first pack, and its own folder has no database.
    load({{pack.path(), ""}}, true);
    ASSERT_TRUE(cache->addReplacement(otherHash, "new.dds", ReplacementShift::None));
    ASSERT_TRUE(cache->saveReplacementDatabase());
    const nlohmann::json saved = nlohmann::json::parse(readText(pack.path() / "lumora.json"));
    ASSERT_EQ(saved["textures"].size(), 1u) << saved.dump();
    EXPECT_EQ(saved["textures"][0]["hashes"]["lumora"], Lumora::ReplacementDatabase::hashToString(otherHash));
    // A database begun empty still records hash version 5.
    EXPECT_EQ(saved["configuration"]["hashVersion"], 5);
}

TEST_F(PackLoadingOnLavapipe, ANewDefaultOperationReresolvesOnlyAutoRecords) {
    ScratchFolder pack;
    for (const char* name : {"a.dds", "b.dds", "c.dds"}) pack.write(name, ddsImage(8, 8, 1));
    // Records 1 and 3 carry no operation of their own, record 2 says stream, and the filter c*
    // matches only path c.
    pack.write("lumora.json", R"({"configuration": {"hashVersion": 5}, "textures": [)"
                              R"({"path": "a", "hashes": {"lumora": "0000000000000001"}},)"
                              R"({"path": "b", "hashes": {"lumora": "0000000000000002"}, "operation": "stream"},)"
                              R"({"path": "c", "hashes": {"lumora": "0000000000000003"}}],)"
                              R"("operationFilters": [{"wildcard": "c*", "operation": "stream"}]})");
    load({{pack.path(), ""}}, true);
    // Changing the default re-resolves only the records whose original operation is Auto and that
    // no filter matches.
    cache->setReplacementDefaultOperation(ReplacementOperation::Stall);
    const std::lock_guard lock(cache->textureMapMutex);
    const auto& resolved = cache->textureMap.replacementMap.resolvedPathMaps.at(0);
    EXPECT_EQ(resolved.at(1).operation, ReplacementOperation::Stall);   // Auto: the new default
    EXPECT_EQ(resolved.at(2).operation, ReplacementOperation::Stream);  // its own operation
    EXPECT_EQ(resolved.at(3).operation, ReplacementOperation::Stream);  // Auto, but a filter matches
    EXPECT_EQ(resolved.at(1).originalOperation, ReplacementOperation::Auto);
}

TEST_F(PackLoadingOnLavapipe, ArchivesAndSeveralFoldersAreNotEditable) {
    ScratchFolder first, second, scratch;
    const Bytes image = ddsImage(8, 8, 1);
    const std::string database = databaseOf(5, "a", gameHash, "auto");
    first.write("a.dds", image);
    first.write("lumora.json", database);
    // The archive holds the same two files as the folder, with the database's operation set to
    // auto.
    const auto archive = scratch.write(
        "pack.zip", packZip({{"a.dds", std::string(image.begin(), image.end())}, {"lumora.json", database}}));
    // Each source list, one archive or two folders, leaves the packs uneditable, so every edit
    // below must change nothing, including the file on disk.
    for (const std::vector<ReplacementDirectory>& sources :
         {std::vector<ReplacementDirectory>{{archive, ""}},
          std::vector<ReplacementDirectory>{{first.path(), ""}, {second.path(), ""}}}) {
        load(sources, true);
        EXPECT_FALSE(cache->addReplacement(otherHash, "a.dds", ReplacementShift::None));
        cache->setReplacementOperation(gameHash, ReplacementOperation::Preload);
        cache->setReplacementShift(gameHash, ReplacementShift::Half);
        cache->setReplacementDefaultOperation(ReplacementOperation::Stall);
        cache->setReplacementDefaultShift(ReplacementShift::Half);
        cache->removeUnusedEntriesFromDatabase();
        EXPECT_FALSE(cache->saveReplacementDatabase());
        EXPECT_TRUE(cache->hasReplacement(gameHash));
        EXPECT_FALSE(cache->hasReplacement(otherHash));
        const std::lock_guard lock(cache->textureMapMutex);
        const Lumora::ReplacementMap& packs = cache->textureMap.replacementMap;
        EXPECT_FALSE(packs.databaseEditable);
        const Lumora::ReplacementResolvedPath& record = packs.resolvedPathMaps.at(0).at(gameHash);
        // What the pack's own defaults (of a first-version configuration) gave its Auto entry.
        EXPECT_EQ(record.operation, ReplacementOperation::Stream);
        EXPECT_EQ(record.shift, ReplacementShift::None);
        EXPECT_TRUE(packs.replacementDatabase.textures.empty());
    }
    // The folder's database stays byte for byte as written, and no .new file is left behind.
    EXPECT_EQ(readText(first.path() / "lumora.json"), database);
    EXPECT_FALSE(std::filesystem::exists(first.path() / "lumora.json.new"));
}

// The load queues records for the upload thread, which its processing lock holds back; then
// the packs go away: by a clear, or by a load that fails on its second source. Released, the
// records must neither touch the pack lists that are gone nor show the unloaded pack's image.
TEST_F(PackLoadingOnLavapipe, RecordsQueuedBeforeThePacksGoAwayNeverReachThem) {
    struct Case {
        const char* name;
        const char* operation;
        bool failedLoad;
    };
    const Case cases[] = {
        {"stream record, cleared", "stream", false},
        {"stall record, cleared", "stall", false},
        {"stream record, a load that fails", "stream", true},
        {"stall record, a load that fails", "stall", true},
    };
    ScratchFolder scratch;
    cacheTexture(gameHash);
    std::uint64_t flushHash = otherHash;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder pack;
        pack.write("tex.dds", ddsImage(16, 16, 3));
        // A Preload file fills the pack's set of requested files before it goes away.
        pack.write("pre.dds", ddsImage(8, 8, 4));
        std::string database = databaseOf(5, "tex", gameHash, c.operation);
        // Inserted before the closing "]}", so the preload record joins the same textures array.
        database.insert(database.size() - 2, R"(, {"path": "pre", "hashes": {"lumora": "0000000000000099"}, )"
                                             R"("operation": "preload"})");
        pack.write("lumora.json", database);
        {
            // While the test holds the processing lock, the upload thread cannot take the queued
            // work, and exactly one record waits in pendingReplacements.
            const std::lock_guard processing(cache->uploadProcessingMutex);
            load({{pack.path(), ""}}, true);
            {
                const std::lock_guard lock(cache->uploadQueueMutex);
                EXPECT_EQ(cache->pendingReplacements.size(), 1u);
            }
            // The packs go away while that record is still queued: either through a load whose
            // second source is missing, or through a clear.
            if (c.failedLoad) {
                load({{pack.path(), ""}, {scratch.path() / "missing", ""}}, false);
            } else {
                cache->clearReplacementDirectories();
            }
        }
        // Whatever was still queued goes with the batch of the next upload, and whatever a
        // stream worker was asked for with the one after.
        cacheTexture(flushHash++);
        cache->waitForStreamIdle(false);
        cacheTexture(flushHash++);
        // The unloaded pack's 16 x 16 image must never reach gameHash's slot, and no file system
        // may stay open.
        EXPECT_EQ(replacementOf(gameHash), nullptr);
        const std::lock_guard lock(cache->textureMapMutex);
        EXPECT_TRUE(cache->textureMap.replacementMap.fileSystems.empty());
    }
}

// Edits of an editable pack change pack 0's lists, which the upload thread reads holding only
// its processing lock: while that lock is held, an edit waits and changes nothing.
TEST_F(PackLoadingOnLavapipe, EditsWaitWhileTheUploadThreadHoldsItsLock) {
    const Watchdog watchdog(std::chrono::seconds(120));
    ScratchFolder pack;
    pack.write("new.dds", ddsImage(16, 16, 4));
    pack.write("old.dds", ddsImage(8, 8, 5));
    pack.write("lumora.json", databaseOf(5, "old", otherHash, "auto"));
    cacheTexture(gameHash);
    load({{pack.path(), ""}}, true);
    // Pack 0's resolved records as text, in hash order.
    const auto packZero = [&] {
        const std::lock_guard lock(cache->textureMapMutex);
        std::map<std::uint64_t, std::string> ordered;
        for (const auto& [hash, record] : cache->textureMap.replacementMap.resolvedPathMaps.at(0)) {
            std::ostringstream text;
            text << record.relativePath << ' ' << static_cast<int>(record.operation) << ' '
                 << static_cast<int>(record.originalOperation) << ' ' << static_cast<int>(record.shift) << ' '
                 << static_cast<int>(record.originalShift);
            ordered[hash] = text.str();
        }
        return ordered;
    };
    struct Case {
        const char* name;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"add a replacement", [&] { EXPECT_TRUE(cache->addReplacement(gameHash, "new.dds", ReplacementShift::None)); }},
        {"change a shift", [&] { cache->setReplacementShift(otherHash, ReplacementShift::Half); }},
        {"change the default operation", [&] { cache->setReplacementDefaultOperation(ReplacementOperation::Stall); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = packZero();
        // Declared outside the lock's scope: a future from std::async blocks in its destructor
        // until the task ends, so destroying it while the processing lock is held would wait on an
        // edit that is itself waiting on that lock.
        std::future<void> edited;
        {
            const std::lock_guard processing(cache->uploadProcessingMutex);
            edited = std::async(std::launch::async, c.edit);
            // Long enough for an edit that does not wait to land; one that waits never shows.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            bool changed = false;
            while (!changed && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                changed = packZero() != before;
            }
            EXPECT_FALSE(changed) << "pack 0's map changed under the upload thread's lock";
        }
        // The edit can finish only after the lock is released; get also rethrows anything the edit
        // threw.
        edited.get();
        EXPECT_NE(packZero(), before);
    }
    // The first case's edit gives gameHash the 16 x 16 new.dds, which shows once the upload thread
    // runs freely again.
    ASSERT_NE(waitForReplacement(gameHash, 16), nullptr);
}

// The editor, the game's uploads, the upload thread and the stream workers at once: every path
// takes the cache's locks in one order, so the run ends (the watchdog fails a deadlock) and
// the last replacement added is the one shown.
TEST_F(PackLoadingOnLavapipe, EditingAndReloadingWhileTexturesUploadEnds) {
    const Watchdog watchdog(std::chrono::seconds(300));
    ScratchFolder pack;
    pack.write("a.dds", ddsImage(8, 8, 1));
    pack.write("b.dds", ddsImage(16, 16, 2));
    pack.write("lumora.json", databaseOf(5, "a", 0x77, "stream"));
    cacheTexture(gameHash);
    cacheTexture(0x77);
    load({{pack.path(), ""}}, true);
    std::atomic<bool> editing = true;
    // Queues uploads of hashes 1 to 600, waiting for them after every 8th hash, and stops early
    // once editing turns false.
    std::thread game([&] {
        for (std::uint64_t hash = 1; editing && hash <= 600; ++hash) {
            cache->queueGPUUploadTMEM(hash, 1, nullptr, 0, 8, 8, 0, {}, false);
            if (hash % 8 == 0) {
                cache->waitForGPUUploads();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    // Each round adds a hash, alternating a.dds and b.dds, shifts it by half and flips the default
    // operation; rounds 5, 15 and 25 also reload the pack from disk.
    constexpr int rounds = 30;
    for (int round = 0; round < rounds; ++round) {
        const std::uint64_t hash = otherHash + static_cast<std::uint64_t>(round);
        EXPECT_TRUE(cache->addReplacement(hash, round % 2 == 0 ? "a.dds" : "b.dds", ReplacementShift::None));
        cache->setReplacementShift(hash, ReplacementShift::Half);
        cache->setReplacementDefaultOperation(round % 2 == 0 ? ReplacementOperation::Stall
                                                             : ReplacementOperation::Stream);
        if (round % 10 == 5) load({{pack.path(), ""}}, true);
    }
    // The last edit names b.dds, which is 16 wide, so the wait below finds it only if this add
    // outlasts every earlier edit and reload.
    EXPECT_TRUE(cache->addReplacement(gameHash, "b.dds", ReplacementShift::None));
    // editing turns false before the join, so the game thread stops even if it has not reached
    // hash 600.
    editing = false;
    game.join();
    EXPECT_NE(waitForReplacement(gameHash, 16), nullptr);
}

}  // namespace texture_pack_loading
