// The texture map without a device: slots, recency and eviction, replacements shown by slots
// and the references they hold in the replacement pool.

#include <gtest/gtest.h>

#include "lumora/textures/texture_map.hpp"

namespace {

using Lumora::Texture;
using Lumora::TextureMap;

// Sets only the size, memory and mip fields of a fresh Texture, so no device is needed; the
// default mip count of 1 is what a slot reports as its third dimension, as in {16, 2, 1} below.
std::unique_ptr<Texture> slotTexture(std::uint32_t width, std::uint32_t height, std::uint64_t memorySize = 0,
                                   std::uint32_t mipmaps = 1) {
    auto texture = std::make_unique<Texture>();
    texture->width = width;
    texture->height = height;
    texture->memorySize = memorySize;
    texture->mipmaps = mipmaps;
    return texture;
}

// The vector starts with a stray 0xDEAD, so an expected empty result proves that evict clears its
// output instead of appending to it; the check ties evict's return value to whether any hash came
// out.
std::vector<std::uint64_t> evictedAt(TextureMap& map, std::uint64_t frame) {
    std::vector<std::uint64_t> hashes{0xDEAD};
    const bool any = map.evict(frame, hashes);
    EXPECT_EQ(any, !hashes.empty());
    return hashes;
}

// Trace: 0xA is added at frame 100 and never used, survives frame 107 and goes at 108. 0xB is last
// used at 300, survives 427 and goes at 428, 128 frames on. The later call with frame 250 must
// leave the last use at 300, or the eviction would come earlier. Once the hash is evicted, use
// fails for it.
TEST(TextureMapSlots, AnUnusedTextureStaysEightFramesAndAnOftenUsedOneUpTo128) {
    TextureMap map;
    map.add(0xA, 100, slotTexture(8, 8));
    EXPECT_TRUE(evictedAt(map, 107).empty());
    EXPECT_EQ(evictedAt(map, 108), std::vector<std::uint64_t>{0xA});

    map.add(0xB, 100, slotTexture(8, 8));
    TextureMap::Use use;
    ASSERT_TRUE(map.use(0xB, 300, use));
    ASSERT_TRUE(map.use(0xB, 250, use)) << "an older frame never moves the last use back";
    EXPECT_TRUE(evictedAt(map, 427).empty());
    EXPECT_EQ(evictedAt(map, 428), std::vector<std::uint64_t>{0xB});
    EXPECT_FALSE(map.use(0xB, 429, use));
}

// Trace: at frame 20 the walk meets 0x1 first, used in that very frame, and stops before reaching
// 0x2, although 0x2 was added at frame 0. At frame 21 it passes 0x1, still within its time, and
// evicts 0x2.
TEST(TextureMapSlots, TheWalkStopsAtTheFirstTextureUsedInTheCurrentFrame) {
    TextureMap map;
    map.add(0x1, 0, slotTexture(4, 4));
    TextureMap::Use use;
    ASSERT_TRUE(map.use(0x1, 20, use));
    // Entered after the use, so it lies in front of it although it is older.
    map.add(0x2, 0, slotTexture(4, 4));
    EXPECT_TRUE(evictedAt(map, 20).empty());
    EXPECT_EQ(evictedAt(map, 21), std::vector<std::uint64_t>{0x2}) << "0x1 stays 8 frames after its use";
    std::uint32_t slot;
    EXPECT_TRUE(map.find(0x1, slot));
}

TEST(TextureMapSlots, FreedSlotsAreReusedLastFreedFirstWithTheVersionOneHigher) {
    TextureMap map;
    map.add(0x10, 0, slotTexture(4, 4));
    map.add(0x11, 5, slotTexture(4, 4));
    map.add(0x12, 20, slotTexture(4, 4));
    ASSERT_EQ(map.slotCount(), 3u);
    const std::uint32_t generation = map.generation;
    // Walked from the least recently used: slot 0, then slot 1.
    EXPECT_EQ(evictedAt(map, 20), (std::vector<std::uint64_t>{0x10, 0x11}));
    // Ages at frame 20: 0x10 is 20 frames old and 0x11 is 15, both past 8, while 0x12 was added in
    // that frame and stays. Each freed slot keeps a zero hash and a null texture, its texture
    // moves to evictedTextures, and its version rises.
    EXPECT_EQ(map.hashes[0], 0u);
    EXPECT_EQ(map.textures[0], nullptr);
    EXPECT_EQ(map.evictedTextures.size(), 2u);
    EXPECT_EQ(map.versions[1], 1u);

    // Slot 1, freed last, is taken first, and its version goes from 1 to 2. The generation ends
    // one above its value from before the eviction. The dimensions are width, height and mip count
    // as floats.
    map.add(0x20, 21, slotTexture(16, 2));
    std::uint32_t slot = 99;
    ASSERT_TRUE(map.find(0x20, slot));
    EXPECT_EQ(slot, 1u);
    EXPECT_EQ(map.versions[1], 2u);
    EXPECT_EQ(map.generation, generation + 1);
    EXPECT_EQ(map.textureDimensions[1], (std::array<float, 3>{16.0f, 2.0f, 1.0f}));
    // The next add takes slot 0, so reusing freed slots never grows the slot count past 3.
    map.add(0x21, 21, slotTexture(4, 4));
    ASSERT_TRUE(map.find(0x21, slot));
    EXPECT_EQ(slot, 0u);
    EXPECT_EQ(map.slotCount(), 3u);
}

// Every output is preset to a non-default value, so the reset done by a failed use is visible;
// hasReplacement shows the one field the failure leaves alone.
TEST(TextureMapSlots, AnUnknownHashGivesFalseSlotZeroAndScaleOne) {
    TextureMap map;
    map.add(0x1, 0, slotTexture(4, 4));
    TextureMap::Use use;
    use.slot = 7;
    use.scale = {3.0f, 3.0f};
    use.hasMipmaps = true;
    use.shiftedByHalf = true;
    use.hasReplacement = true;
    EXPECT_FALSE(map.use(0x99, 1, use));
    EXPECT_EQ(use.slot, 0u);
    EXPECT_EQ(use.scale, (std::array<float, 2>{1.0f, 1.0f}));
    EXPECT_FALSE(use.hasMipmaps);
    EXPECT_FALSE(use.shiftedByHalf);
    EXPECT_TRUE(use.hasReplacement) << "left as the caller had it";
}

TEST(TextureMapReplacements, ASlotReportsItsReplacementUnlessReplacementsAreSwitchedOff) {
    TextureMap map;
    map.add(0x1, 0, slotTexture(16, 8));
    // A 64 x 16 replacement over a 16 x 8 slot gives a scale of 64 / 16 = 4 and 16 / 8 = 2, with
    // the replacement's own mip count, 3, as the third dimension; the last argument of
    // applyReplacement sets shiftedByHalf.
    auto replacement = slotTexture(64, 16, 4096, 3);
    const std::uint32_t version = map.versions[0];
    map.applyReplacement(0x1, replacement.get(), true);
    EXPECT_EQ(map.versions[0], version + 1);

    TextureMap::Use use;
    ASSERT_TRUE(map.use(0x1, 1, use));
    EXPECT_TRUE(use.hasReplacement);
    EXPECT_EQ(use.scale, (std::array<float, 2>{4.0f, 2.0f}));
    EXPECT_EQ(use.dimensions, (std::array<float, 3>{64.0f, 16.0f, 3.0f}));
    EXPECT_TRUE(use.hasMipmaps);
    EXPECT_TRUE(use.shiftedByHalf);

    map.applyReplacement(0x1, replacement.get(), false);
    EXPECT_EQ(map.versions[0], version + 1) << "the same replacement only changes its shift";
    map.replacementsEnabled = false;
    ASSERT_TRUE(map.use(0x1, 2, use));
    EXPECT_FALSE(use.hasReplacement);
    EXPECT_EQ(use.scale, (std::array<float, 2>{1.0f, 1.0f}));
    EXPECT_EQ(use.dimensions, (std::array<float, 3>{16.0f, 8.0f, 1.0f}));
    EXPECT_FALSE(use.hasMipmaps);
    EXPECT_FALSE(use.shiftedByHalf);

    map.applyReplacement(0x77, replacement.get(), true);  // an unknown hash changes nothing
    EXPECT_EQ(map.slotCount(), 1u);
}

// A pool texture a slot shows stays loaded whatever record made the slot show it (a Preload
// record gives no reference of its own), and returns to the pool when the slot lets go.
TEST(TextureMapReplacements, APoolTextureShownByASlotIsNeverEvictedWhileShown) {
    TextureMap map;
    Lumora::ReplacementMap& pool = map.replacementMap;
    // A pool limit of 0 makes evictToLimit drop every pool texture that no slot holds, so only the
    // slot's reference can keep the preload texture loaded.
    pool.poolMaxBytes = 0;
    auto loaded = slotTexture(32, 32, 4096);
    Texture* shown = loaded.get();
    pool.addLoadedTexture(std::move(loaded), 0, "preload.dds", true, map.evictedTextures);
    map.add(0x1, 0, slotTexture(8, 8));
    // Showing the texture pins it: pinnedBytes counts its 4096 bytes while the slot holds it.
    map.applyReplacement(0x1, shown, false);

    pool.evictToLimit(map.evictedTextures);
    EXPECT_TRUE(map.evictedTextures.empty());
    map.releaseEvicted();
    ASSERT_EQ(pool.findLoadedTexture(0, "preload.dds"), shown);
    EXPECT_EQ(map.replacements[0]->width, 32u);
    EXPECT_EQ(pool.pinnedBytes, 4096u);

    // The slot was added at frame 0 and never used, so it goes at frame 8. That drops its
    // reference, so the next evictToLimit takes the pool texture as well, and evictedTextures then
    // holds both it and the slot's own 8 x 8 texture.
    ASSERT_EQ(evictedAt(map, 8), std::vector<std::uint64_t>{0x1});
    EXPECT_EQ(pool.pinnedBytes, 0u);
    EXPECT_EQ(map.replacements[0], nullptr);
    pool.evictToLimit(map.evictedTextures);
    EXPECT_EQ(pool.findLoadedTexture(0, "preload.dds"), nullptr);
    EXPECT_EQ(map.evictedTextures.size(), 2u) << "the slot's own texture and the replacement";
}

TEST(TextureMapReplacements, AnotherReplacementReleasesTheReferenceOnThePreviousOne) {
    TextureMap map;
    Lumora::ReplacementMap& pool = map.replacementMap;
    pool.poolMaxBytes = 0;
    auto first = slotTexture(16, 16, 1000);
    auto second = slotTexture(16, 16, 1000);
    Texture* firstShown = first.get();
    Texture* secondShown = second.get();
    pool.addLoadedTexture(std::move(first), 0, "a.dds", true, map.evictedTextures);
    pool.addLoadedTexture(std::move(second), 0, "b.dds", true, map.evictedTextures);
    map.add(0x1, 0, slotTexture(8, 8));
    map.add(0x2, 0, slotTexture(8, 8));
    map.applyReplacement(0x1, firstShown, false);
    map.applyReplacement(0x2, firstShown, false);
    EXPECT_EQ(pool.pinnedBytes, 1000u) << "one texture shown by two slots counts once";

    // Moving slot 1 to the second texture pins that one too, 1000 + 1000 = 2000, while slot 2's
    // reference still keeps the first.
    map.applyReplacement(0x1, secondShown, false);
    pool.evictToLimit(map.evictedTextures);
    EXPECT_EQ(pool.findLoadedTexture(0, "a.dds"), firstShown) << "slot 2 still shows it";
    EXPECT_EQ(pool.pinnedBytes, 2000u);
    // Once no slot shows the first texture, it is unpinned and evicted at the zero limit, and only
    // the second texture's 1000 bytes stay pinned.
    map.applyReplacement(0x2, secondShown, false);
    pool.evictToLimit(map.evictedTextures);
    EXPECT_EQ(pool.findLoadedTexture(0, "a.dds"), nullptr);
    EXPECT_EQ(pool.findLoadedTexture(0, "b.dds"), secondShown);
    EXPECT_EQ(pool.pinnedBytes, 1000u);
}

}  // namespace
