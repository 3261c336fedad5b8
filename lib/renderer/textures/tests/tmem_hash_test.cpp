// The TMEM hash equals XXH3-64 (seed 0) of byte sequences spelled out here as TMEM spans
// followed by the 12 parameter bytes, for every way a tile's rows, odd rows, halves and
// palette are read.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>
#include <xxhash.h>

#include "lumora/textures/tmem_hash.hpp"

namespace {

using Lumora::TileDescriptor;

struct Span {
    std::uint32_t address;
    std::uint32_t size;
};

// TMEM filled with a pattern whose bytes differ between nearby addresses and between halves.
std::vector<std::uint8_t> patternedTMEM() {
    std::vector<std::uint8_t> tmem(4096);
    for (std::uint32_t i = 0; i < tmem.size(); ++i) tmem[i] = static_cast<std::uint8_t>(i * 167 + (i >> 8) * 13 + 1);
    return tmem;
}

TileDescriptor tileOf(std::uint8_t fmt, std::uint8_t siz, std::uint16_t line, std::uint16_t tmemWord,
                      std::uint8_t palette = 0) {
    TileDescriptor tile;
    tile.fmt = fmt;
    tile.siz = siz;
    tile.line = line;
    tile.tmem = tmemWord;
    tile.palette = palette;
    return tile;
}

// XXH3-64 of the spans' bytes, then width, height, tlut, line (little-endian), siz and fmt.
std::uint64_t expectedHash(const std::vector<std::uint8_t>& tmem, std::initializer_list<Span> spans,
                           std::uint16_t width, std::uint16_t height, std::uint32_t tlut, std::uint16_t line,
                           std::uint8_t siz, std::uint8_t fmt) {
    std::vector<std::uint8_t> sequence;
    for (const Span& span : spans) {
        sequence.insert(sequence.end(), tmem.begin() + span.address, tmem.begin() + span.address + span.size);
    }
    const std::uint8_t parameters[] = {
        static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
        static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8),
        static_cast<std::uint8_t>(tlut & 0xFF), static_cast<std::uint8_t>((tlut >> 8) & 0xFF),
        static_cast<std::uint8_t>((tlut >> 16) & 0xFF), static_cast<std::uint8_t>(tlut >> 24),
        static_cast<std::uint8_t>(line & 0xFF), static_cast<std::uint8_t>(line >> 8),
        siz, fmt};
    sequence.insert(sequence.end(), std::begin(parameters), std::end(parameters));
    return XXH3_64bits(sequence.data(), sequence.size());
}

std::uint64_t hashOf(const std::vector<std::uint8_t>& tmem, const TileDescriptor& tile, std::uint16_t width,
                     std::uint16_t height, std::uint32_t tlut, std::uint32_t version) {
    return Lumora::hashTMEM(std::span<const std::uint8_t, 4096>(tmem.data(), 4096), tile, width, height, tlut,
                            version);
}

struct RowCase {
    const char* name;
    TileDescriptor tile;
    std::uint16_t width;
    std::uint16_t height;
    std::uint32_t version;
    std::initializer_list<Span> spans;
};

TEST(TMEMHash, RowsAreReadAsTheTileLaysThemOut) {
    const std::vector<std::uint8_t> tmem = patternedTMEM();
    const RowCase cases[] = {
        // 32-bit RGBA: 8 bytes per row from the lower half, then the same rows from the upper.
        {"rgba32 rows", tileOf(0, 3, 2, 4), 4, 2, 5, {{32, 8}, {48, 8}, {2080, 8}, {2096, 8}}},
        {"rgba32 contiguous", tileOf(0, 3, 1, 4), 4, 2, 5, {{32, 16}, {2080, 16}}},
        // Another 32-bit format reads 4 bytes per texel from one half.
        {"ia32 contiguous", tileOf(3, 3, 2, 4), 4, 2, 5, {{32, 32}}},
        // Before version 2 rows are one range even with padding between them.
        {"padded rows before version 2", tileOf(0, 2, 2, 0), 4, 3, 1, {{0, 40}}},
        {"padded rows from version 2", tileOf(0, 2, 2, 0), 4, 3, 2, {{0, 8}, {16, 8}, {32, 8}}},
        // Odd rows of 12 bytes: version 4 swaps the partial word pair, version 3 reads it plainly.
        {"odd row of 12 at version 4", tileOf(0, 2, 2, 0), 6, 2, 4, {{0, 12}, {16, 8}, {28, 4}}},
        {"odd row of 12 at version 3", tileOf(0, 2, 2, 0), 6, 2, 3, {{0, 12}, {16, 12}}},
        {"odd row of 14 at version 5", tileOf(0, 2, 2, 0), 7, 2, 5, {{0, 14}, {16, 8}, {24, 2}, {28, 4}}},
        // The odd row at 4088 runs past the end: its 8 bytes there are plain, the wrapped 12
        // follow the odd-row rule.
        {"wrapped odd row at version 5", tileOf(0, 2, 4, 507), 10, 2, 5, {{4056, 20}, {4088, 8}, {0, 8}, {12, 4}}},
        {"wrapped odd row at version 3", tileOf(0, 2, 4, 507), 10, 2, 3, {{4056, 20}, {4088, 8}, {0, 12}}},
        // A height of 0 wraps the contiguous length below 0: with an 8-byte row and stride it
        // is empty, with a 16-byte stride it covers TMEM from the start to the end and back.
        {"no rows", tileOf(0, 2, 1, 0), 4, 0, 0, {}},
        {"wrapped length", tileOf(0, 2, 2, 100), 4, 0, 1, {{800, 3296}, {0, 800}}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hashOf(tmem, c.tile, c.width, c.height, 0, c.version),
                  expectedHash(tmem, c.spans, c.width, c.height, 0, c.tile.line, c.tile.siz, c.tile.fmt));
    }
}

TEST(TMEMHash, MoreBytesThanOneBufferHashAsOneSequence) {
    const std::vector<std::uint8_t> tmem = patternedTMEM();
    // A stride of 4,104 bytes puts row i at 8 × i; 20 rows of 512 bytes make 10,240 bytes.
    const TileDescriptor tile = tileOf(0, 2, 513, 0);
    std::vector<std::uint8_t> sequence;
    for (std::uint32_t row = 0; row < 20; ++row) {
        sequence.insert(sequence.end(), tmem.begin() + 8 * row, tmem.begin() + 8 * row + 512);
    }
    const std::uint8_t parameters[] = {0x00, 0x01, 20, 0, 0, 0, 0, 0, 0x01, 0x02, 2, 0};
    sequence.insert(sequence.end(), std::begin(parameters), std::end(parameters));
    EXPECT_EQ(hashOf(tmem, tile, 256, 20, 0, 5), XXH3_64bits(sequence.data(), sequence.size()));
}

TEST(TMEMHash, PaletteFromVersionThreeWrapsRowsAtTheHalf) {
    std::vector<std::uint8_t> tmem = patternedTMEM();
    // 8-bit indices used by version 5: 3, 4, 5 and 9.
    std::fill(tmem.begin() + 2040, tmem.begin() + 2048, 3);
    std::fill(tmem.begin(), tmem.begin() + 8, 4);
    std::fill(tmem.begin() + 24, tmem.begin() + 32, 5);
    std::fill(tmem.begin() + 32, tmem.begin() + 40, 9);
    const TileDescriptor tile = tileOf(2, 1, 4, 255);
    const std::uint32_t tlut = 0x8000;
    const auto expected = [&](std::initializer_list<Span> spans) {
        return expectedHash(tmem, spans, 16, 2, tlut, 4, 1, 2);
    };
    // Version 2: rows at 2040 and 2072 over the whole TMEM, then the 2,048-byte palette.
    EXPECT_EQ(hashOf(tmem, tile, 16, 2, tlut, 2), expected({{2040, 16}, {2072, 16}, {2048, 2048}}));
    // Versions 3 and 4: row 0 wraps at 2,048, row 1 starts at 24.
    EXPECT_EQ(hashOf(tmem, tile, 16, 2, tlut, 3), expected({{2040, 8}, {0, 8}, {24, 16}, {2048, 2048}}));
    EXPECT_EQ(hashOf(tmem, tile, 16, 2, tlut, 4), expected({{2040, 8}, {0, 8}, {24, 16}, {2048, 2048}}));
    // Version 5: only entries 3 to 5 and 9 of the palette.
    EXPECT_EQ(hashOf(tmem, tile, 16, 2, tlut, 5), expected({{2040, 8}, {0, 8}, {24, 16}, {2072, 24}, {2120, 8}}));
}

TEST(TMEMHash, VersionFiveHashesTheFourBitPaletteEntriesTheTexelsUse) {
    std::vector<std::uint8_t> tmem = patternedTMEM();
    const TileDescriptor tile = tileOf(2, 0, 1, 0, 3);  // palette 3 at 2048 + 384
    const std::uint32_t tlut = 0x8000;
    const auto expected = [&](std::initializer_list<Span> spans) {
        return expectedHash(tmem, spans, 16, 1, tlut, 1, 0, 2);
    };

    const std::uint8_t allIndices[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    std::copy(std::begin(allIndices), std::end(allIndices), tmem.begin());
    EXPECT_EQ(hashOf(tmem, tile, 16, 1, tlut, 5), expected({{0, 8}, {2432, 128}}));
    EXPECT_EQ(hashOf(tmem, tile, 16, 1, tlut, 5), hashOf(tmem, tile, 16, 1, tlut, 4));
    // The RDP keeps 4 bits of the palette number.
    EXPECT_EQ(hashOf(tmem, tileOf(2, 0, 1, 0, 19), 16, 1, tlut, 5), expected({{0, 8}, {2432, 128}}));

    const std::uint8_t indicesZeroAndOne[] = {0x00, 0x01, 0x10, 0x11, 0x00, 0x00, 0x01, 0x10};
    std::copy(std::begin(indicesZeroAndOne), std::end(indicesZeroAndOne), tmem.begin());
    EXPECT_EQ(hashOf(tmem, tile, 16, 1, tlut, 5), expected({{0, 8}, {2432, 16}}));
    EXPECT_EQ(hashOf(tmem, tile, 16, 1, tlut, 4), expected({{0, 8}, {2432, 128}}));

    // No texel read (no rows), so no entry is used.
    const TileDescriptor padded = tileOf(2, 0, 2, 0, 3);
    EXPECT_EQ(hashOf(tmem, padded, 16, 0, tlut, 5), expectedHash(tmem, {}, 16, 0, tlut, 2, 0, 2));
}

TEST(TMEMHash, VersionFiveWalksTheEightBitPaletteByRunsAndWholeWords) {
    std::vector<std::uint8_t> tmem = patternedTMEM();
    // Indices 0-2, 5, 63, 64-127 (all of the second word), 200 and 255.
    std::vector<std::uint8_t> texels = {0, 1, 2, 5, 63};
    for (std::uint32_t i = 64; i < 128; ++i) texels.push_back(static_cast<std::uint8_t>(i));
    texels.push_back(200);
    texels.push_back(255);
    std::copy(texels.begin(), texels.end(), tmem.begin());
    const auto width = static_cast<std::uint16_t>(texels.size());  // one byte per texel
    const TileDescriptor tile = tileOf(2, 1, 10, 0);
    EXPECT_EQ(hashOf(tmem, tile, width, 1, 0x4000, 5),
              expectedHash(tmem, {{0, width}, {2048, 24}, {2088, 8}, {2552, 8}, {2560, 512}, {3648, 8}, {4088, 8}},
                           width, 1, 0x4000, 10, 1, 2));
}

TEST(TMEMHash, SamplingParametersChangeTheHashOfTheSameBytes) {
    const std::vector<std::uint8_t> tmem = patternedTMEM();
    // One texel of one byte in each case: siz 0 and 1 both read a single byte here.
    struct Use {
        TileDescriptor tile;
        std::uint32_t tlut;
    };
    const Use uses[] = {
        {tileOf(4, 1, 1, 0), 0},       {tileOf(4, 0, 1, 0), 0},      {tileOf(3, 1, 1, 0), 0},
        {tileOf(4, 1, 2, 0), 0},       {tileOf(2, 1, 1, 0), 0x8000}, {tileOf(2, 1, 1, 0), 0xC000},
    };
    std::vector<std::uint64_t> hashes;
    for (const Use& use : uses) {
        const std::uint64_t hash = hashOf(tmem, use.tile, 1, 1, use.tlut, 5);
        const Span paletteEntry{2048 + 8 * std::uint32_t{tmem[0]}, 8};
        if (use.tlut == 0) {
            EXPECT_EQ(hash, expectedHash(tmem, {{0, 1}}, 1, 1, 0, use.tile.line, use.tile.siz, use.tile.fmt));
        } else {
            EXPECT_EQ(hash, expectedHash(tmem, {{0, 1}, paletteEntry}, 1, 1, use.tlut, use.tile.line, use.tile.siz,
                                         use.tile.fmt));
        }
        for (std::uint64_t other : hashes) EXPECT_NE(hash, other);
        hashes.push_back(hash);
    }
}

}  // namespace
