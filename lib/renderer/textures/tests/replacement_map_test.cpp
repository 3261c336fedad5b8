// The replacement pool: loaded textures counted in bytes, referenced by slots, evicted oldest
// released first down to the limit, and a file loaded twice kept once (under ASan, so a
// destroyed texture still in use fails loudly).

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lumora/textures/replacement_map.hpp"

namespace {

using Lumora::EvictedTextureList;
using Lumora::ReplacementMap;
using Lumora::Texture;

// Only memorySize is set, because that is the figure the pool counts bytes by.
std::unique_ptr<Texture> textureOfBytes(std::uint64_t bytes) {
    auto texture = std::make_unique<Texture>();
    texture->memorySize = bytes;
    return texture;
}

// evicted accumulates across calls, so later checks see textures evicted by earlier calls as well,
// in the order they were handed over.
struct PoolFixture {
    ReplacementMap map;
    EvictedTextureList evicted;

    // Passing evictable false pins the texture. The pointer returned is whatever the map hands
    // back, which for a pack and path already loaded is the earlier texture.
    Texture* load(const std::string& path, std::uint64_t bytes, bool evictable = true, std::uint32_t pack = 0) {
        return map.addLoadedTexture(textureOfBytes(bytes), pack, path, evictable, evicted);
    }
    // The list owns the evicted textures, so these raw pointers stay valid for comparison with the
    // ones load returned.
    std::vector<Texture*> evictedPointers() const {
        std::vector<Texture*> pointers;
        for (const auto& texture : evicted) pointers.push_back(texture.get());
        return pointers;
    }
};

// poolMaxBytes starts at 0, so every texture that is evictable and unreferenced goes. Here that is
// only a, since b holds a reference and the third is pinned. pinnedBytes counts the referenced b
// along with the pinned texture: 200 + 300 = 500.
TEST(ReplacementPool, WithoutALimitEveryUnreferencedEvictableTextureIsEvicted) {
    PoolFixture pool;
    Texture* a = pool.load("a.dds", 100);
    Texture* b = pool.load("b.dds", 200);
    Texture* pinned = pool.load("p.dds", 300, false);
    pool.map.addReference(b);
    pool.map.evictToLimit(pool.evicted);
    EXPECT_EQ(pool.evictedPointers(), std::vector<Texture*>{a});
    EXPECT_EQ(pool.map.findLoadedTexture(0, "a.dds"), nullptr);
    EXPECT_EQ(pool.map.findLoadedTexture(0, "b.dds"), b);
    EXPECT_EQ(pool.map.findLoadedTexture(0, "p.dds"), pinned);
    EXPECT_EQ(pool.map.totalBytes, 500u);
    EXPECT_EQ(pool.map.pinnedBytes, 500u);
}

TEST(ReplacementPool, EvictsTheTexturesReleasedLongestAgoDownToTheLimit) {
    struct Case {
        std::uint64_t limit;
        std::uint64_t remaining;
        std::size_t evictedCount;  // from the front of A, B, C
    };
    // Three 400-byte textures: 1,000 bytes keep B and C; exactly 1,200 or 800 stay within.
    const Case cases[] = {{1000, 800, 1}, {1200, 1200, 0}, {800, 800, 1}, {799, 400, 2}};
    // Each pool holds 1,200 bytes. Limit 1,000 evicts A, leaving 800. Limit 799 evicts A, finds
    // 800 still above it, and also evicts B, leaving 400. Limit 1,200 evicts nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        PoolFixture pool;
        pool.map.poolMaxBytes = c.limit;
        std::vector<Texture*> loaded = {pool.load("a.dds", 400), pool.load("b.dds", 400), pool.load("c.dds", 400)};
        pool.map.evictToLimit(pool.evicted);
        EXPECT_EQ(pool.evictedPointers(),
                  std::vector<Texture*>(loaded.begin(), loaded.begin() + static_cast<long>(c.evictedCount)));
        EXPECT_EQ(pool.map.totalBytes, c.remaining);
        // Loaded textures, their entries and the unused list shrink together, and since no texture
        // is referenced the unused list holds every remaining texture.
        EXPECT_EQ(pool.map.loadedTextures.size(), 3 - c.evictedCount);
        EXPECT_EQ(pool.map.textureEntries.size(), 3 - c.evictedCount);
        EXPECT_EQ(pool.map.unusedTextures.size(), 3 - c.evictedCount);
    }
}

TEST(ReplacementPool, ATextureReferencedByTwoSlotsStaysUntilBothReleaseIt) {
    PoolFixture pool;
    pool.map.poolMaxBytes = 800;
    Texture* a = pool.load("a.dds", 400);
    Texture* b = pool.load("b.dds", 400);
    Texture* c = pool.load("c.dds", 400);
    // Two references and one release leave a still referenced, so its 400 bytes stay pinned. With
    // 1,200 bytes against a limit of 800, the oldest unreferenced texture, b, goes.
    pool.map.addReference(a);
    pool.map.addReference(a);
    pool.map.releaseReference(a);
    EXPECT_EQ(pool.map.pinnedBytes, 400u);
    pool.map.evictToLimit(pool.evicted);
    EXPECT_EQ(pool.evictedPointers(), std::vector<Texture*>{b});

    // Released by both, A is the most recently released, ahead of C loaded before.
    pool.map.releaseReference(a);
    EXPECT_EQ(pool.map.pinnedBytes, 0u);
    // d brings the total back to 1,200 bytes. c has been unused since it was loaded, before a's
    // last release, so c goes and the total returns to 800.
    Texture* d = pool.load("d.dds", 400);
    pool.map.evictToLimit(pool.evicted);
    EXPECT_EQ(pool.evictedPointers(), (std::vector<Texture*>{b, c}));
    EXPECT_EQ(pool.map.findLoadedTexture(0, "a.dds"), a);
    EXPECT_EQ(pool.map.findLoadedTexture(0, "d.dds"), d);
    EXPECT_EQ(pool.map.totalBytes, 800u);
}

// A texture a slot shows, whatever the slot's record asked for, holds a reference and is not
// evicted until the slot lets it go.
TEST(ReplacementPool, AReferencedTextureIsNeverEvictedUntilReleased) {
    PoolFixture pool;
    Texture* shown = pool.load("preload.dds", 64);
    pool.map.addReference(shown);
    // Repeated eviction passes never touch a referenced texture, even with a limit of 0.
    for (int batch = 0; batch < 3; ++batch) pool.map.evictToLimit(pool.evicted);
    EXPECT_TRUE(pool.evicted.empty());
    // Reading memorySize here would trip ASan if the texture had been freed while still
    // referenced.
    EXPECT_EQ(shown->memorySize, 64u);
    pool.map.releaseReference(shown);
    pool.map.evictToLimit(pool.evicted);
    EXPECT_EQ(pool.evictedPointers(), std::vector<Texture*>{shown});
    EXPECT_EQ(pool.map.totalBytes, 0u);
    EXPECT_EQ(pool.map.pinnedBytes, 0u);
}

// The 900 pinned bytes count against the 1,000-byte limit, so the 400-byte streamed texture is
// evicted at once even though it is the newest.
TEST(ReplacementPool, PinnedTexturesCountAndPushOthersOut) {
    PoolFixture pool;
    pool.map.poolMaxBytes = 1000;
    Texture* pinned = pool.load("preload.dds", 900, false);
    EXPECT_EQ(pool.map.totalBytes, 900u);
    EXPECT_EQ(pool.map.pinnedBytes, 900u);
    Texture* streamed = pool.load("stream.dds", 400);
    pool.map.evictToLimit(pool.evicted);
    EXPECT_EQ(pool.evictedPointers(), std::vector<Texture*>{streamed});
    // References on a pinned texture change nothing.
    pool.map.addReference(pinned);
    pool.map.releaseReference(pinned);
    pool.map.releaseReference(pinned);
    pool.map.poolMaxBytes = 0;
    pool.map.evictToLimit(pool.evicted);
    EXPECT_EQ(pool.evicted.size(), 1u);
    EXPECT_EQ(pool.map.findLoadedTexture(0, "preload.dds"), pinned);
    EXPECT_EQ(pool.map.pinnedBytes, 900u);
    EXPECT_EQ(pool.map.totalBytes, 900u);
}

TEST(ReplacementPool, AnEvictedFileIsRequestedAgain) {
    PoolFixture pool;
    // preloadPaths is indexed by pack, and each pack's set names the files it preloads.
    pool.map.preloadPaths.resize(2);
    pool.map.preloadPaths[1] = {"a.dds", "kept.dds"};
    pool.map.preloadPaths[0] = {"a.dds"};
    pool.load("a.dds", 10, true, 1);
    // Evicting a.dds from pack 1 takes it out of pack 1's set only; pack 0 still lists it.
    pool.map.evictToLimit(pool.evicted);
    EXPECT_EQ(pool.map.preloadPaths[1], std::unordered_set<std::string>{"kept.dds"});
    EXPECT_EQ(pool.map.preloadPaths[0], std::unordered_set<std::string>{"a.dds"});
    EXPECT_EQ(pool.map.findLoadedTexture(1, "a.dds"), nullptr);
}

// The same path in two packs makes two independent textures, neither treated as a duplicate nor
// evicted.
TEST(ReplacementPool, FilesAreKeyedByPackAndPath) {
    PoolFixture pool;
    Texture* first = pool.load("same.dds", 10, true, 0);
    Texture* second = pool.load("same.dds", 10, true, 1);
    EXPECT_NE(first, second);
    EXPECT_EQ(pool.map.findLoadedTexture(0, "same.dds"), first);
    EXPECT_EQ(pool.map.findLoadedTexture(1, "same.dds"), second);
    EXPECT_EQ(pool.map.findLoadedTexture(0, "other.dds"), nullptr);
    EXPECT_TRUE(pool.evicted.empty());
}

// A stall load inside a batch and a stream result for the same file: the texture slots already
// show stays, the second is released like an evicted one.
TEST(ReplacementPool, AFileLoadedTwiceKeepsTheFirstTexture) {
    for (const bool referenced : {true, false}) {
        SCOPED_TRACE(referenced ? "referenced" : "unreferenced");
        PoolFixture pool;
        Texture* shown = pool.load("twice.dds", 100);
        if (referenced) pool.map.addReference(shown);
        auto arriving = textureOfBytes(100);
        Texture* second = arriving.get();
        // The map returns the texture already loaded, and the arriving one goes straight into the
        // eviction list without adding to the byte counts, so the total stays at 100.
        EXPECT_EQ(pool.map.addLoadedTexture(std::move(arriving), 0, "twice.dds", true, pool.evicted), shown);
        EXPECT_EQ(pool.evictedPointers(), std::vector<Texture*>{second});
        EXPECT_EQ(pool.map.findLoadedTexture(0, "twice.dds"), shown);
        EXPECT_EQ(shown->memorySize, 100u);
        EXPECT_EQ(pool.map.loadedTextures.size(), 1u);
        EXPECT_EQ(pool.map.textureEntries.size(), 1u);
        EXPECT_EQ(pool.map.totalBytes, 100u);

        if (referenced) pool.map.releaseReference(shown);
        pool.map.evictToLimit(pool.evicted);
        // Once unreferenced, the kept texture is evicted after the duplicate, leaving every
        // container and counter empty.
        EXPECT_EQ(pool.evictedPointers(), (std::vector<Texture*>{second, shown}));
        EXPECT_TRUE(pool.map.loadedTextures.empty());
        EXPECT_TRUE(pool.map.textureEntries.empty());
        EXPECT_TRUE(pool.map.unusedTextures.empty());
        EXPECT_EQ(pool.map.totalBytes, 0u);
        EXPECT_EQ(pool.map.pinnedBytes, 0u);
    }
}

TEST(ReplacementPool, ClearHandsOverEveryTextureAndKeepsWhatTheNextLoadReplaces) {
    PoolFixture pool;
    pool.map.poolMaxBytes = 5000;
    Texture* referenced = pool.load("r.dds", 10);
    pool.map.addReference(referenced);
    Texture* free = pool.load("f.dds", 20);
    Texture* pinned = pool.load("p.dds", 30, false);
    auto lowMip = textureOfBytes(40);
    Texture* lowMipTexture = lowMip.get();
    // The low-mip table maps a path to a texture and a flag, and clear hands these textures over
    // as well.
    pool.map.lowMipTextures.emplace("l.dds", std::make_pair(std::move(lowMip), true));
    pool.map.usedHashVersions = {4, 5};
    pool.map.preloadPaths.resize(1);
    pool.map.packPathMaps.resize(1);
    pool.map.replacementDirectories.push_back({"pack", ""});
    pool.map.packHashVersions = {5};
    pool.map.databaseEditable = true;

    // clear hands over every texture, even referenced and pinned ones, in no fixed order, so both
    // lists are sorted before comparing.
    pool.map.clear(pool.evicted);
    std::vector<Texture*> handed = pool.evictedPointers();
    std::sort(handed.begin(), handed.end());
    std::vector<Texture*> expected = {referenced, free, pinned, lowMipTexture};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(handed, expected);
    EXPECT_TRUE(pool.map.loadedTextures.empty());
    EXPECT_TRUE(pool.map.textureEntries.empty());
    EXPECT_TRUE(pool.map.unusedTextures.empty());
    EXPECT_TRUE(pool.map.lowMipTextures.empty());
    EXPECT_TRUE(pool.map.usedHashVersions.empty());
    EXPECT_TRUE(pool.map.packPathMaps.empty());
    EXPECT_TRUE(pool.map.replacementDirectories.empty());
    EXPECT_FALSE(pool.map.databaseEditable);
    EXPECT_EQ(pool.map.pinnedBytes, 0u);
    EXPECT_EQ(pool.map.totalBytes, 0u);
    // The byte limit, the size of the preload table and the per-pack hash versions survive clear,
    // while every other collection and flag shown here is emptied or reset.
    EXPECT_EQ(pool.map.poolMaxBytes, 5000u);
    EXPECT_EQ(pool.map.preloadPaths.size(), 1u);
    EXPECT_EQ(pool.map.packHashVersions, std::vector<std::uint32_t>{5});
}

TEST(ReplacementPool, StartsWithTheDefaultDatabaseAndWritesItAsIndentedJson) {
    ReplacementMap map;
    EXPECT_EQ(map.poolMaxBytes, 0u);
    EXPECT_FALSE(map.databaseEditable);
    std::ostringstream written;
    // The default database is written indented by four spaces and ends with a newline.
    ASSERT_TRUE(map.writeDatabaseJson(written));
    const std::string text = written.str();
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("\n    \"configuration\": {\n        \"autoPath\": \"lumora\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"hashVersion\": 5"), std::string::npos) << text;

    std::ostringstream failed;
    // With badbit already set the write is reported as failed rather than silently lost.
    failed.setstate(std::ios::badbit);
    EXPECT_FALSE(map.writeDatabaseJson(failed));

    // A path that is not UTF-8 cannot be written as JSON.
    map.replacementDatabase.addReplacement({std::string("bad\xFF.dds"), {"0123456789abcdef", ""}});
    std::ostringstream unwritable;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(map.writeDatabaseJson(unwritable));
    // rfind with position 0 only matches at the start, so this checks the captured error begins
    // with the prefix.
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("JSON writing error: ", 0), 0u);
}

TEST(ReplacementPool, RemovingUnusedEntriesKeepsPathsAndHashesTheFirstPackResolves) {
    ReplacementMap map;
    using Lumora::ReplacementTexture;
    // Entries are kept if they have a path, or if their hash resolves to a file in pack 0; a
    // resolution with an empty relative path, or one in a later pack only, does not keep them.
    map.replacementDatabase.textures = {
        ReplacementTexture{"named", {"0000000000000001", ""}},
        ReplacementTexture{"", {"0000000000000002", ""}},  // resolved to a file
        ReplacementTexture{"", {"0000000000000003", ""}},  // resolved without a file
        ReplacementTexture{"", {"0000000000000004", ""}},  // not resolved
        ReplacementTexture{"", {"0000000000000005", ""}},  // resolved by the second pack only
    };
    // The textures were assigned directly instead of through addReplacement, so the hash index
    // must be rebuilt before any lookup.
    map.replacementDatabase.rebuildHashIndex();
    map.resolvedPathMaps.resize(2);
    map.resolvedPathMaps[0][2].relativePath = "two.dds";
    // Indexing alone creates a resolution for hash 3 whose relative path is empty.
    map.resolvedPathMaps[0][3];
    map.resolvedPathMaps[1][5].relativePath = "five.dds";

    map.removeUnusedEntries();
    ASSERT_EQ(map.replacementDatabase.textures.size(), 2u);
    EXPECT_EQ(map.replacementDatabase.textures[0].path, "named");
    EXPECT_EQ(map.replacementDatabase.textures[1].hashes.lumora, "0000000000000002");
    // After removal the index is rebuilt: hash 2 is found at its new position, and the removed
    // hash 4 yields an empty entry.
    EXPECT_EQ(map.replacementDatabase.getReplacement(2).hashes.lumora, "0000000000000002");
    EXPECT_TRUE(map.replacementDatabase.getReplacement(4).hashes.lumora.empty());
}

}  // namespace
