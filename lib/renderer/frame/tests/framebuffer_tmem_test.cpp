/*
 * Tests the bookkeeping of which TMEM ranges hold framebuffer data. recordTMEMRegion notes a load
 * from a framebuffer address and can hand back the regions it made. eraseTMEMRange trims, splits
 * or removes regions that a later load overwrites. findFramebufferForLoad tells a load which tile
 * copy it reads, and how to reinterpret it, or whether it touches a marked region at all. The
 * helper spans() flattens the regions into comparable start, end and keyed triples.
 */
#include <vector>

#include <gtest/gtest.h>

#include "lumora/frame/framebuffer_manager.hpp"

namespace {

using namespace Lumora;

// A span counts as keyed when its region's key carries a nonzero framebuffer address.
struct Span {
    std::uint32_t start;
    std::uint32_t end;
    bool keyed;
    bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Span& span) {
    return out << "[" << span.start << ", " << span.end << (span.keyed ? ") keyed" : ")");
}

std::vector<Span> spans(const FramebufferManager& manager) {
    std::vector<Span> out;
    for (const TMEMRegion& region : manager.tmemRegions()) {
        out.push_back({region.start, region.end, region.key.address != 0});
    }
    return out;
}

TEST(TMEMRegions, RecordingKeepsARegionPastTheEndOfTMEMWhole) {
    FramebufferManager manager;
    std::vector<TMEMRegion*> recorded;
    // The region is recorded whole, as [504, 520), even though it runs past the end; the recording
    // comes out keyed and marked.
    manager.recordTMEMRegion(0x100000, 504, 16, 511, false, true, &recorded);
    EXPECT_EQ(spans(manager), (std::vector<Span>{{504, 520, true}}));
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0]->marked, 1);

    // Erasing the same range wraps its overflow back to the start. Only the stretch [512, 520)
    // lies beyond both erased parts, and a cut region loses its key.
    manager.eraseTMEMRange(504, 16, 511);
    EXPECT_EQ(spans(manager), (std::vector<Span>{{512, 520, false}}))
        << "[504, 512) and [0, 8) erased, the rest without its key";
}

TEST(TMEMRegions, ErasingTrimsSplitsOrRemoves) {
    struct Case {
        const char* name;
        std::uint32_t tmem, size;
        std::vector<Span> left;
    };
    // Each case erases part of [0, 16). 500 plus 14 wraps round to cover [0, 2), which leaves [2,
    // 16). A range beside the region leaves it untouched, key included.
    const Case cases[] = {
        {"the middle", 4, 4, {{0, 4, false}, {8, 16, false}}},
        {"the start", 0, 4, {{4, 16, false}}},
        {"the end", 12, 8, {{0, 12, false}}},
        {"all of it", 0, 16, {}},
        {"beside it", 16, 8, {{0, 16, true}}},
        {"wrapping round", 500, 14, {{2, 16, false}}},
    };
    for (const Case& c : cases) {
        FramebufferManager manager;
        std::vector<TMEMRegion*> recorded;
        manager.recordTMEMRegion(0x100000, 0, 16, 511, false, true, &recorded);
        // A copy id is set by hand so the loop can check that pieces keep it.
        recorded[0]->tileCopyId = 9;
        manager.eraseTMEMRange(c.tmem, c.size, 511);
        EXPECT_EQ(spans(manager), c.left) << c.name;
        // Cut pieces lose their key but keep the copy id and the mark.
        for (const TMEMRegion& region : manager.tmemRegions()) {
            EXPECT_EQ(region.tileCopyId, 9u) << c.name;
            EXPECT_EQ(region.marked, 1) << c.name;
        }
    }
}

TEST(TMEMRegions, ThirtyTwoBitLoadsNeedBothHalves) {
    FramebufferManager manager;
    std::vector<TMEMRegion*> recorded;
    // A 32-bit load records two regions, the second starting at 256 as the upper half.
    manager.recordTMEMRegion(0x100000, 0, 64, 255, true, false, &recorded);
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[1]->start, 256u);
    for (TMEMRegion* region : recorded) {
        region->key = {0x100000, 3, 0, {}, 0, 0, 16, 8, 16, 0};
        region->tileCopyId = 4;
    }
    // Both halves carry the same key and copy, so the load is matched. The copy size comes from
    // the key's right minus left (16) and bottom minus top (8), and the same size and format need
    // no reinterpretation.
    const FramebufferLoadResult both = manager.findFramebufferForLoad(0, 64, 16, 3, 0, false, 0);
    EXPECT_EQ(both.tileCopyId, 4u);
    EXPECT_EQ(both.copyWidth, 16u);
    EXPECT_EQ(both.copyHeight, 8u);
    EXPECT_EQ(both.reinterpret, 0);

    manager.eraseTMEMRange(256, 64, 511);
    // With one half erased, the lookup no longer matches and returns copy id 0.
    EXPECT_EQ(manager.findFramebufferForLoad(0, 64, 16, 3, 0, false, 0).tileCopyId, 0u) << "the upper half is gone";
}

TEST(TMEMRegions, LoadsOfOtherSizesAndFormats) {
    struct Case {
        const char* name;
        std::uint32_t rowTexels;
        std::uint8_t siz, fmt;
        std::uint64_t tileCopyId;
        std::uint32_t copyWidth, rowTexelsOut;
        std::uint8_t reinterpret;
    };
    // The region holds a 16-bit RGBA copy 32 texels wide.
    const Case cases[] = {
        {"same size and format", 32, 2, 0, 7, 32, 32, 0},
        {"16-bit intensity-alpha", 32, 2, 3, 7, 32, 32, 1},
        {"16-bit read of a depth copy, taken as it is", 32, 2, 5, 7, 32, 32, 0},
        {"8-bit, twice the texels", 64, 1, 4, 7, 64, 64, 1},
        {"8-bit, a wrong row", 48, 1, 4, 0, 0, 0, 0},
        {"32-bit, half the texels", 16, 3, 2, 7, 16, 16, 1},
        {"4-bit, a wrong row", 96, 0, 2, 0, 0, 0, 0},
    };
    // The row texels must scale with the texel size to match: 64 for 8-bit, 16 for 32-bit, and 128
    // for 4-bit, so 48 and 96 get no copy. Any other size or format asks for reinterpretation,
    // except format 5 at 16 bits, which is read as it is.
    for (const Case& c : cases) {
        FramebufferManager manager;
        std::vector<TMEMRegion*> recorded;
        manager.recordTMEMRegion(0x100000, 0, 64, 511, false, false, &recorded);
        recorded[0]->key = {0x100000, 2, 0, {}, 0, 0, 32, 8, 32, 0};
        recorded[0]->tileCopyId = 7;
        const FramebufferLoadResult result = manager.findFramebufferForLoad(0, 64, c.rowTexels, c.siz, c.fmt, false, 0);
        EXPECT_EQ(result.tileCopyId, c.tileCopyId) << c.name;
        EXPECT_EQ(result.copyWidth, c.copyWidth) << c.name;
        EXPECT_EQ(result.rowTexels, c.rowTexelsOut) << c.name;
        EXPECT_EQ(result.reinterpret, c.reinterpret) << c.name;
    }
}

TEST(TMEMRegions, MarkedRegionsAndPalettes) {
    FramebufferManager manager;
    manager.recordTMEMRegion(0x100000, 0, 8, 511, false, true);
    // The load [4, 12) overlaps the marked region [0, 8) and [8, 16) does not; clearMarks turns
    // the first lookup off as well.
    EXPECT_EQ(manager.findFramebufferForLoad(4, 12, 16, 2, 0, false, 0).readsFramebuffer, 1);
    EXPECT_EQ(manager.findFramebufferForLoad(8, 16, 16, 2, 0, false, 0).readsFramebuffer, 0);
    manager.clearMarks();
    EXPECT_EQ(manager.findFramebufferForLoad(4, 12, 16, 2, 0, false, 0).readsFramebuffer, 0);

    FramebufferManager palettes;
    palettes.recordTMEMRegion(0x100000, 256 + 32, 16, 511, false, true);  // palette 2 of 4-bit textures
    // A 4-bit palette load reads the framebuffer only for the palette the region holds, so index 1
    // misses it.
    EXPECT_EQ(palettes.findFramebufferForLoad(0, 8, 16, 0, 2, true, 2).readsFramebuffer, 1);
    EXPECT_EQ(palettes.findFramebufferForLoad(0, 8, 16, 0, 2, true, 1).readsFramebuffer, 0);
    // An 8-bit palette load counts every palette, and a load that uses no palette never reaches
    // the region.
    EXPECT_EQ(palettes.findFramebufferForLoad(0, 8, 16, 1, 2, true, 0).readsFramebuffer, 1) << "8-bit: all palettes";
    EXPECT_EQ(palettes.findFramebufferForLoad(0, 8, 16, 1, 2, false, 0).readsFramebuffer, 0) << "no palette in use";
}

}  // namespace
