// The texture load lists: the command sequences by format and wrap mode, and the cache
// of the last load.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "texture_fixture.hpp"

namespace {

using testkit::DisplayListCommand;
using Commands = std::vector<DisplayListCommand>;

// Both handle words point at the same file. Loads are cached per handle, so other_handle forces a
// reload.
constexpr std::uint32_t handle = 0x80400000;
constexpr std::uint32_t other_handle = 0x80400010;
constexpr std::uint32_t file_at = 0x80410000;

struct Load {
    // Defaults s 0x0800 and t 0x0400 appear as w1 0x08000400 of the closing 0xD7 command.
    std::uint32_t image = 0, palette = 0, s = 0x0800, t = 0x0400, cms = 0, cmt = 0, shift = 0;
};

const DisplayListCommand pipe_sync{0xE7000000, 0};

class TextureLoadTest : public testkit::GameTest {
protected:
    gfx_test::TextureLayout texture(std::uint8_t format, std::uint8_t log2_w, std::uint8_t log2_h,
                                    std::uint32_t palettes, std::uint8_t detail = 0) {
        // The header is format, 1, log2 width, log2 height, 0 and detail; the file has two 64-byte
        // images and `palettes` palettes of 16 colours.
        gfx_test::TextureFile f{{format, 1, log2_w, log2_h, 0, detail}, {64, 64}, {}};
        for (std::uint32_t p = 0; p < palettes; ++p) f.palettes.push_back(std::vector<std::uint16_t>(16, 0x1234));
        const auto layout = gfx_test::write_texture(rdram, file_at, f);
        put_u32(handle, file_at);
        put_u32(other_handle, file_at);
        return layout;
    }

    Commands load(const Load& l, std::uint32_t h = handle) {
        // Capture starts before the call. The arguments are 0, handle, image, palette, s, t, cms,
        // cmt and shift.
        auto dl = capture_display_list();
        call(game::tex_load_dl, {0, h, l.image, l.palette, l.s, l.t, l.cms, l.cmt, l.shift});
        return dl.commands();
    }
};

TEST_F(TextureLoadTest, Format0ThirtyTwoSquareLoadsImageAndPaletteThenTheSameAgainOnlySyncs) {
    const auto t = texture(0, 5, 5, 2);
    const Commands first = load({.image = 1, .palette = 1});
    const Commands expected = {
        {0xFD500000, t.images[1]}, {0xF5500000, 0x07014050}, {0xE6000000, 0}, {0xF3000000, 0x071FF200},
        pipe_sync, {0xF5480800, 0x00014050}, {0xF2000000, 0x0007C07C}, {0xE3001001, 0x8000},
        {0xFD100000, t.palettes[1]}, {0xE8000000, 0}, {0xF5000100, 0x07000000}, {0xE6000000, 0},
        {0xF0000000, 0x073FC000}, pipe_sync, {0xD7000002, 0x08000400},
    };
    EXPECT_EQ(first, expected);
    // A repeat that differs only in shift hits the cache and emits just a sync and the texture
    // command.
    EXPECT_EQ(load({.image = 1, .palette = 1, .shift = 3}), (Commands{pipe_sync, {0xD7000002, 0x08000400}}));
}

TEST_F(TextureLoadTest, FormatTableCases) {
    struct Case {
        const char* name;
        std::uint8_t format, log2_w, log2_h;
        Load load;
        std::uint32_t load_tile_w1, load_block_w1, render_tile_w0, tile_size_w1, tlut;
    };
    const Case cases[] = {
        {"64x64 rgba32 caps the texels", 2, 6, 6, {}, 0x07018060, 0x077FF040, 0xF5182000, 0x000FC0FC, 0},
        {"4x4 ci4 has no row words", 1, 2, 2, {}, 0x07008020, 0x07003800, 0xF5400200, 0x0000C00C, 0x8000},
        {"clamp in S zeroes masks, mirror in T keeps maskt", 3, 4, 3,
         {.cms = 2, .cmt = 1, .shift = 0x13}, 0x0704CE03, 0x0701F800, 0xF5400200, 0x0003C01C, 0xC000},
    };
    for (const Case& c : cases) {
        const auto t = texture(c.format, c.log2_w, c.log2_h, 0);
        // Clearing the cache makes every case emit the full nine-command list.
        call(game::tex_cache_reset);
        const Commands got = load(c.load);
        ASSERT_EQ(got.size(), 9u) << c.name;
        EXPECT_EQ(got[0], (DisplayListCommand{c.format == 2 ? 0xFD180000u : 0xFD500000u, t.images[0]})) << c.name;
        EXPECT_EQ(got[1].w1, c.load_tile_w1) << c.name;
        EXPECT_EQ(got[3].w1, c.load_block_w1) << c.name;
        // The render tile's w1 is the load tile's w1 without its top byte.
        EXPECT_EQ(got[5], (DisplayListCommand{c.render_tile_w0, c.load_tile_w1 & 0x00FFFFFF})) << c.name;
        EXPECT_EQ(got[6].w1, c.tile_size_w1) << c.name;
        EXPECT_EQ(got[7].w1, c.tlut) << c.name;
    }
}

TEST_F(TextureLoadTest, PaletteChangeAloneLoadsOnlyThePaletteOfIndexedFormats) {
    texture(1, 4, 4, 3);
    load({.palette = 0});
    // For format 1 a palette change alone emits a seven-command list, including a palette load of
    // 0xF0000000, 0x0703C000.
    const Commands ci4 = load({.palette = 2});
    ASSERT_EQ(ci4.size(), 7u);
    EXPECT_EQ(ci4[4], (DisplayListCommand{0xF0000000, 0x0703C000}));
    EXPECT_EQ(ci4[6], (DisplayListCommand{0xD7000002, 0x08000400}));

    texture(2, 4, 4, 3);
    call(game::tex_cache_reset);
    load({.palette = 0});
    // Format 2 emits only the texture command, with no sync.
    EXPECT_EQ(load({.palette = 2}), (Commands{{0xD7000002, 0x08000400}}));
}

TEST_F(TextureLoadTest, NoPalettesMeansNoPaletteLoadWhateverTheIndex) {
    texture(0, 3, 3, 0);
    EXPECT_EQ(load({.palette = 7}).size(), 9u);
    // Without palettes a new palette index counts as the same load.
    EXPECT_EQ(load({.palette = 9}), (Commands{pipe_sync, {0xD7000002, 0x08000400}}));
    EXPECT_EQ(load({.palette = 9}, other_handle).size(), 9u);  // another handle reloads
}

TEST_F(TextureLoadTest, PreparedFormatsCallTheirListsAndSetTheLevel) {
    struct Case {
        std::uint8_t format, detail;
        std::uint32_t cms;
        Commands expected_after_image;
        std::uint32_t texture_w0;
    };
    // For formats 4 and 5, detail picks the display list called after the image. 9 behaves like 2.
    // For detail 0 and 1 an 0xE3 command comes first, with w1 0x00020000 when cms is 1 and 0 when
    // cms is 0.
    const Case cases[] = {
        {4, 1, 1, {{0xE3000D01, 0x00020000}, {0xDE000000, 0x80103450}}, 0xD7002802},
        {4, 0, 0, {{0xE3000D01, 0}, {0xDE000000, 0x801033D0}}, 0xD7002802},
        {4, 2, 0, {{0xDE000000, 0x801034D0}}, 0xD7002802},
        {4, 3, 0, {{0xDE000000, 0x80103568}}, 0xD7002802},
        {4, 9, 0, {{0xDE000000, 0x801034D0}}, 0xD7002802},
        {5, 0, 0, {{0xDE000000, 0x80103600}}, 0xD7003002},
    };
    for (const Case& c : cases) {
        const auto t = texture(c.format, 5, 5, 2, c.detail);
        call(game::tex_cache_reset);
        Commands expected = {pipe_sync, {c.format == 5 ? 0xFD900000u : 0xFD100000u, t.images[0]}};
        expected.insert(expected.end(), c.expected_after_image.begin(), c.expected_after_image.end());
        expected.push_back({c.texture_w0, 0x08000400});
        EXPECT_EQ(load({.cms = c.cms}), expected) << int(c.format) << " kind " << int(c.detail);
    }
}

TEST_F(TextureLoadTest, FormatSevenLoadsNothingButIsRemembered) {
    texture(7, 5, 5, 1);
    // Format 7 emits only the texture command, yet stores the handle, image and cmt, so the repeat
    // counts as cached.
    EXPECT_EQ(load({.image = 1, .cmt = 2}), (Commands{{0xD7000002, 0x08000400}}));
    EXPECT_EQ(u32_at(0x80104F10), handle);
    EXPECT_EQ(u32_at(0x801683B0), 1u);
    EXPECT_EQ(u32_at(0x801683BC), 2u);
    EXPECT_EQ(load({.image = 1, .cmt = 2}), (Commands{pipe_sync, {0xD7000002, 0x08000400}}));
}

TEST_F(TextureLoadTest, HookSeesTheHeaderAndImageBeforeTheLoad) {
    const auto t = texture(2, 3, 3, 0);
    // The word at 0x800FFDF0 holds a hook address. The load calls it with the header in a0 (gpr 4)
    // and the image in a1 (gpr 5).
    put_u32(0x800FFDF0, 0x0FF10000);
    std::uint32_t seen_header = 0, seen_image = 0;
    fake_at(0x0FF10000, [&](std::uint8_t*, MipsContext* c) {
        seen_header = static_cast<std::uint32_t>(c->gpr[4]);
        seen_image = static_cast<std::uint32_t>(c->gpr[5]);
    });
    load({.image = 1});
    EXPECT_EQ(seen_header, t.header);
    EXPECT_EQ(seen_image, t.images[1]);
}

}  // namespace
