// Font tables: the pair lists with their letter and digit runs, the identity table, and
// the width tables measured from the glyph frames.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"
#include "vexo/rdram.hpp"

namespace font_tables_test {

// The three tables lie 0x100 apart, one byte for each of the 256 character codes.
constexpr std::uint32_t identity = 0x80124890;
constexpr std::uint32_t map_a = 0x80124990;
constexpr std::uint32_t map_b = 0x80124A90;
// The two pair lists lie 0x78 bytes apart, room for 60 two-byte pairs each, which is the count the
// set-up fills.
constexpr std::uint32_t pairs_a = 0x0040D640;
constexpr std::uint32_t pairs_b = 0x0040D6B8;
constexpr std::uint32_t first_font = 0x800F1BB0;
constexpr std::uint32_t widths_at = 0x80420000;
constexpr std::uint32_t font_image = 77;

class FontTablesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Makes the low range that holds the pair lists writable before the pairs are put there.
        ASSERT_TRUE(vexo::commit_mapped_memory(rdram, 0x0040D000, 0x1000));
        // Unused pairs repeat a harmless one: '~' to frame 0x7E.
        for (std::uint32_t i = 0; i < 60; ++i) {
            put_pair(pairs_a, i, '~', 0x7E);
            put_pair(pairs_b, i, '~', 0x7E);
        }
        put_f32(0x800F1EDC, 1.5f);
        put_f32(0x800F1ED8, 2147483648.0f);
        // Frame g is g + 1 pixels wide; frame 200 is not found.
        fake(game::gfx2d_image_size, [this](std::uint8_t* ram, MipsContext* c) {
            sized.emplace_back(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1));
            const std::uint32_t frame = vexo::arg_u32(c, 1);
            if (frame == 200) return;
            vexo::store_u32(ram, vexo::arg_u32(c, 2), frame + 1);
            vexo::store_u32(ram, vexo::arg_u32(c, 3), 16);
        });
    }

    void put_pair(std::uint32_t list, std::uint32_t i, std::uint8_t c, std::uint8_t g) {
        // A pair is a character byte followed by its glyph frame byte.
        put_u8(list + 2 * i, c);
        put_u8(list + 2 * i + 1, g);
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> sized;
};

TEST_F(FontTablesTest, PairsFillRunsOfLettersAndDigitsAndLaterPairsWin) {
    put_pair(pairs_a, 0, 'A', 10);
    put_pair(pairs_a, 1, 'Q', 99);
    put_pair(pairs_a, 2, '0', 40);
    put_pair(pairs_b, 0, 'a', 250);
    put_pair(pairs_b, 1, '!', 5);
    call(game::font_tables_build, {});
    for (std::uint32_t j = 0; j < 26; ++j) {
        // The 'Q' pair sets only 'Q'; 'R' to 'Z' keep the values of the run started by 'A'.
        if (j == 'Q' - 'A') continue;
        EXPECT_EQ(u8_at(map_a + 'A' + j), 10 + j) << j;
    }
    EXPECT_EQ(u8_at(map_a + 'Q'), 99);
    for (std::uint32_t j = 0; j < 10; ++j) EXPECT_EQ(u8_at(map_a + '0' + j), 40 + j);
    EXPECT_EQ(u8_at(map_a + '['), 0xFF);  // just past the run
    EXPECT_EQ(u8_at(map_a + 'a'), 0xFF);
    // 'a' at 250 wraps: 'b'..'f' get 251..255, 'g'..'z' get 0..19.
    EXPECT_EQ(u8_at(map_b + 'a'), 250);
    EXPECT_EQ(u8_at(map_b + 'f'), 255);
    EXPECT_EQ(u8_at(map_b + 'g'), 0);
    EXPECT_EQ(u8_at(map_b + 'z'), 19);
    EXPECT_EQ(u8_at(map_b + '!'), 5);
    EXPECT_EQ(u8_at(map_b + 'A'), 0xFF);
    for (std::uint32_t i = 0; i < 256; ++i) EXPECT_EQ(u8_at(identity + i), i);
}

TEST_F(FontTablesTest, WidthTablesMeasureEachGlyphFrame) {
    put_pair(pairs_a, 0, 'A', 10);
    // Font records are 36 bytes apart: a float at 0, the image at 0x14, the width table at 0x18,
    // the map at 0x1C and the size byte at 0x20.
    const std::uint32_t font = first_font + 36 * 2;  // the third record
    put_f32(font, 11.9f);
    put_u32(font + 0x14, font_image);
    put_u32(font + 0x18, widths_at);
    put_u32(font + 0x1C, map_a);
    // Fills the width table with 0xEE first, so every entry checked below must have been written
    // by the build.
    for (std::uint32_t c = 0; c < 256; ++c) put_u8(widths_at + c, 0xEE);
    put_pair(pairs_a, 1, '!', 200);
    call(game::font_tables_build, {});
    // 'A' maps to frame 10, and the fake reports a width of 10 + 1; 'Z' maps to frame 35, giving
    // 36.
    EXPECT_EQ(u8_at(widths_at + 'A'), 11);
    EXPECT_EQ(u8_at(widths_at + 'Z'), 36);
    EXPECT_EQ(u8_at(widths_at + '!'), 0);  // the frame reports nothing
    EXPECT_EQ(u8_at(widths_at + 'a'), 0);  // no pair: no glyph
    // 11.9 is truncated to 11 before the multiplication, and 16.5 is then truncated to 16; without
    // the first truncation the product 17.85 would give 17.
    EXPECT_EQ(u8_at(font + 0x20), 16);     // 11 x 1.5 truncated
    for (const auto& [image, frame] : sized) {
        EXPECT_EQ(image, font_image);
        // Characters that map to 0xFF are never measured.
        EXPECT_NE(frame, 0xFFu);
    }
}

TEST_F(FontTablesTest, RecordsWithoutWidthTablesAreSkippedAndASetSizeByteIsKept) {
    const std::uint32_t kept = first_font + 36 * 8;  // the ninth record
    put_f32(kept, 40.0f);
    put_u32(kept + 0x18, widths_at);
    put_u32(kept + 0x1C, identity);
    put_u8(kept + 0x20, 3);
    put_f32(first_font, 5.0f);  // no width table
    call(game::font_tables_build, {});
    // The preset size byte 3 stays in place instead of 40 x 1.5.
    EXPECT_EQ(u8_at(kept + 0x20), 3);
    EXPECT_EQ(u8_at(first_font + 0x20), 0);
    // With the identity map, characters 0 to 254 are each measured once.
    EXPECT_EQ(sized.size(), 255u);  // character 255 maps to 0xFF, no glyph
    EXPECT_EQ(u8_at(widths_at + 5), 6);
}

TEST_F(FontTablesTest, SizeByteOfANegativeProductKeepsItsLowByte) {
    put_f32(first_font, -3.0f);  // x 1.5 = -4.5, truncated to -4
    put_u32(first_font + 0x18, widths_at);
    put_u32(first_font + 0x1C, identity);
    call(game::font_tables_build, {});
    // -4 stored as one byte is 0xFC.
    EXPECT_EQ(u8_at(first_font + 0x20), 0xFC);
}

}  // namespace font_tables_test
