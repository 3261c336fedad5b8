// The 2D render states and their cache, the text state of a font and a style, and the
// flat fills.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "game/variables.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

using testkit::DisplayListCommand;
using s2d_StateCommands = std::vector<DisplayListCommand>;

// 2D mode word: 1 after a font set-up, 2 after the image state, 3 after the blend state.
constexpr std::uint32_t s2d_mode_word = 0x800FFE20;
constexpr std::uint32_t s2d_pattern_word = 0x800FFE24;
// Fixed address of the pattern copy; the pattern word points here when a pattern is loaded and is
// 0 otherwise.
constexpr std::uint32_t s2d_pattern = 0x801252D0;
constexpr std::uint32_t s2d_state2d = 0x8015B0A0;
// Font records are 36 bytes apart and style records 44 bytes apart, as the offset arithmetic below
// shows.
constexpr std::uint32_t s2d_fonts = 0x800F1B8C;
constexpr std::uint32_t s2d_styles = 0x800F1CF4;
constexpr std::uint32_t s2d_combine_marker = 0xC1000000;     // stands for gfx_set_combine (index)
constexpr std::uint32_t s2d_rendermode_marker = 0xC2000000;  // stands for gfx_set_rendermode (index)

class Gfx2dStateTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The combiner and render-mode selections are replaced by markers that carry the index in
        // the low bits. This makes the expected lists show which index was requested, without the
        // real selection or its cache.
        fake(game::gfx_set_combine, [](std::uint8_t* ram, MipsContext* c) {
            append_marker(ram, s2d_combine_marker | vexo::arg_u32(c, 0));
        });
        fake(game::gfx_set_rendermode, [](std::uint8_t* ram, MipsContext* c) {
            append_marker(ram, s2d_rendermode_marker | vexo::arg_u32(c, 0));
        });
        // Fonts need a pattern to set up; the two floats are copied into the text state by the
        // font set-up.
        put_u32(s2d_pattern_word, s2d_pattern);
        put_f32(0x800F2230, 0.75f);
        put_f32(0x800F2234, 1.5f);
    }

    // Appends a command the same way the game appends one: it writes both words at the list
    // pointer and then advances the pointer by 8.
    static void append_marker(std::uint8_t* ram, std::uint32_t w0) {
        const std::uint32_t at = vexo::load_u32(ram, game::variables::display_list_pointer);
        vexo::store_u32(ram, at, w0);
        vexo::store_u32(ram, at + 4, 0);
        vexo::store_u32(ram, game::variables::display_list_pointer, at + 8);
    }

    s2d_StateCommands run(MipsFunction function, std::initializer_list<std::int64_t> args = {}) {
        auto dl = capture_display_list();
        call(function, args);
        return dl.commands();
    }

    // Reads raw bytes of the 2D text state at the given offset.
    std::vector<std::uint8_t> state_bytes(std::uint32_t offset, std::uint32_t n) {
        std::vector<std::uint8_t> b;
        for (std::uint32_t i = 0; i < n; ++i) b.push_back(u8_at(s2d_state2d + offset + i));
        return b;
    }
};

TEST_F(Gfx2dStateTest, ImageStateIsAppendedOnlyWhenItChanges) {
    // Video mode 0 writes a zero filter word in the last command. Video mode 1 writes 0x00002000
    // there instead.
    put_u32(0x801149F0, 0);  // video mode 0: point filtering
    const s2d_StateCommands image_state{{0xE7000000, 0},          {0xE3000A01, 0x00100000}, {s2d_combine_marker | 27, 0},
                                    {s2d_rendermode_marker | 25, 0}, {0xFB000000, 0xFFFFFFFF}, {0xD7000002, 0x80008000},
                                    {0xE3001001, 0},          {0xE3000C00, 0},          {0xE3001201, 0}};
    // The cached begin compares the requested alpha with the stored one (0x801252C8). The same 255
    // appends nothing, while 128 appends the full state again and replaces the stored alpha.
    EXPECT_EQ(run(game::gfx2d_begin_cached, {255}), image_state);
    EXPECT_TRUE(run(game::gfx2d_begin_cached, {255}).empty());
    EXPECT_EQ(run(game::gfx2d_begin_cached, {128}).size(), image_state.size());
    EXPECT_EQ(u32_at(s2d_mode_word), 2u);
    EXPECT_EQ(u32_at(0x801252C8), 128u);

    put_u32(0x801149F0, 1);
    // The uncached begin always writes the state; its colour command takes the alpha, 0x40, in the
    // low byte.
    const s2d_StateCommands bilinear = run(game::gfx2d_begin, {0x40});
    EXPECT_EQ(bilinear[4], (DisplayListCommand{0xFB000000, 0xFFFFFF40}));
    EXPECT_EQ(bilinear.back(), (DisplayListCommand{0xE3001201, 0x00002000}));
}

TEST_F(Gfx2dStateTest, BlendStateSetsUpOnceAndThenOnlyChangesColours) {
    const std::uint32_t prim = 0x80410000;
    const std::uint32_t env = 0x80410010;
    for (std::uint32_t i = 0; i < 3; ++i) {
        put_u8(prim + i, static_cast<std::uint8_t>(0x10 + i));
        put_u8(env + i, static_cast<std::uint8_t>(0x20 + i));
    }
    // The environment colour comes first with the alpha argument 0x80, then the primitive colour
    // with alpha 0xFF; both take their RGB bytes from the given addresses.
    const s2d_StateCommands colours{{0xFB000000, 0x20212280}, {0xFA000000, 0x101112FF}};
    s2d_StateCommands full{{0xE7000000, 0},         {0xE3000A01, 0x00100000}, {0xFC509BFF, 0x3FFDFE38},
                       {s2d_rendermode_marker | 21, 0}, {0xD7000002, 0x80008000}, {0xE3001001, 0},
                       {0xE3000C00, 0},         {0xE3001201, 0x00002000}};
    full.insert(full.end(), colours.begin(), colours.end());
    EXPECT_EQ(run(game::gfx2d_set_combine, {prim, env, 0x80}), full);
    EXPECT_EQ(u32_at(s2d_mode_word), 3u);
    // With mode 3 already set and the same alpha, only the two colour commands are appended. The
    // forced variant writes everything, and a different alpha (0x81) also writes everything.
    EXPECT_EQ(run(game::gfx2d_set_combine, {prim, env, 0x80}), colours);
    EXPECT_EQ(run(game::gfx2d_set_combine_forced, {prim, env, 0x80}), full);
    EXPECT_EQ(run(game::gfx2d_set_combine, {prim, env, 0x81}).size(), full.size());
}

TEST_F(Gfx2dStateTest, FontChoosesItsSetUpAndSecondPatternLoad) {
    // Font 0 is stored as font 1. A font with a second pattern load appends 17 set-up commands
    // plus the 7 commands of that load.
    const s2d_StateCommands font1 = run(game::gfx2d_load_texture, {0});
    EXPECT_EQ(u32_at(0x800FFE28), 1u) << "font 0 is font 1";
    EXPECT_EQ(u32_at(s2d_mode_word), 1u);
    ASSERT_EQ(font1.size(), 17u + 7u);
    EXPECT_EQ(font1[2], (DisplayListCommand{s2d_combine_marker | 26, 0}));
    EXPECT_EQ(font1[8], (DisplayListCommand{0xFD900000, s2d_pattern}));
    EXPECT_EQ(font1[11], (DisplayListCommand{0xF3000000, 0x0708F800}));
    EXPECT_EQ((s2d_StateCommands(font1.begin() + 17, font1.end())),
              (s2d_StateCommands{{0xFD900000, s2d_pattern}, {0xF5900100, 0x07010040}, {0xE6000000, 0},
                             {0xF3000000, 0x0703F800}, {0xE7000000, 0}, {0xF5800300, 0x00010040},
                             {0xF2000000, 0x0003C03C}}));
    // The font's bytes land at state offset 0xAC, and the floats set up in SetUp land at 0xB8 and
    // 0xC4.
    EXPECT_EQ(state_bytes(0xAC, 6), (std::vector<std::uint8_t>{200, 200, 138, 86, 71, 47}));
    EXPECT_FLOAT_EQ(f32_at(s2d_state2d + 0xB8), 0.75f);
    EXPECT_FLOAT_EQ(f32_at(s2d_state2d + 0xC4), 1.5f);

    EXPECT_EQ(run(game::gfx2d_load_texture, {3})[17], (DisplayListCommand{0xFD900000, s2d_pattern}));
    EXPECT_EQ(run(game::gfx2d_load_texture, {3})[18], (DisplayListCommand{0xF5900100, 0x0700C040}));
    // Font 12 has no second load, and the cached call with the same font appends nothing.
    EXPECT_EQ(run(game::gfx2d_load_texture, {12}).size(), 17u) << "font 12 has no second load";
    EXPECT_TRUE(run(game::gfx2d_load_texture_cached, {12}).empty());

    // With the image flag at +0x0C, the font switches to mode 2, and the cached call still appends
    // the whole sequence for it.
    put_u32(s2d_fonts + 36 * 5 + 0x0C, 1);  // font 5 is drawn as images
    const s2d_StateCommands image_font = run(game::gfx2d_load_texture, {5});
    EXPECT_EQ(u32_at(s2d_mode_word), 2u);
    EXPECT_EQ(image_font[9], (DisplayListCommand{0xE3001201, 0x00002000}));
    EXPECT_EQ(run(game::gfx2d_load_texture_cached, {5}).size(), image_font.size());

    // Without a pattern the font set-up appends nothing and leaves the mode word as it was.
    put_u32(s2d_pattern_word, 0);
    put_u32(s2d_mode_word, 3);
    EXPECT_TRUE(run(game::gfx2d_load_texture, {1}).empty());
    EXPECT_EQ(u32_at(s2d_mode_word), 3u) << "without a s2d_pattern nothing changes";
}

TEST_F(Gfx2dStateTest, StyleSetsShadeColoursAndScalesUntilItIsSelectedAgain) {
    // Scales multiplied into the style's scale: the style's 3.0 becomes 6.0 with 2.0 and 1.5 with
    // 0.5 at state offsets 0xB8 and 0xBC.
    put_f32(0x801149E8, 2.0f);
    put_f32(0x801149EC, 0.5f);
    const std::uint32_t shaded = s2d_styles + 44 * 4;
    put_u32(shaded, 7);
    put_f32(shaded + 0x0C, 3.0f);
    // The style's float at +0x14 is copied to state offset 0xC0. The plain style leaves it at 0,
    // which also clears the shade bytes at 0xB2 to 0xB4.
    put_f32(shaded + 0x14, 1.0f);
    for (std::uint32_t i = 0; i < 9; ++i) put_u8(shaded + 0x1C + i, static_cast<std::uint8_t>(i + 1));
    const std::uint32_t plain = s2d_styles + 44 * 6;
    put_u32(plain, 7);
    put_f32(plain + 0x0C, 1.0f);
    for (std::uint32_t i = 0; i < 9; ++i) put_u8(plain + 0x1C + i, 0x40);

    // The selected style is stored at 0x801252C4. Selecting it again appends nothing, but the
    // reset variant applies it again.
    EXPECT_FALSE(run(game::gfx2d_select_style, {4}).empty());
    EXPECT_EQ(u32_at(0x801252C4), 4u);
    EXPECT_EQ(state_bytes(0xAC, 9), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FLOAT_EQ(f32_at(s2d_state2d + 0xB8), 6.0f);
    EXPECT_FLOAT_EQ(f32_at(s2d_state2d + 0xBC), 1.5f);
    EXPECT_FLOAT_EQ(f32_at(s2d_state2d + 0xC0), 1.0f);
    EXPECT_TRUE(run(game::gfx2d_select_style, {4}).empty());
    EXPECT_TRUE(run(game::gfx2d_reset_select, {4}).size() > 0) << "a reset applies the style again";

    run(game::gfx2d_select_style, {6});
    EXPECT_EQ(state_bytes(0xB2, 3), (std::vector<std::uint8_t>{0, 0, 0})) << "no shade offset clears the shade";
    EXPECT_FLOAT_EQ(f32_at(s2d_state2d + 0xC0), 0.0f);
}

TEST_F(Gfx2dStateTest, LowVideoModeUsesTheStylesReplacement) {
    // In video mode 0 the style word at +0x28 names a replacement style, so style 1 resolves to
    // style 9. In mode 2 the style itself is returned.
    put_u32(s2d_styles + 44 * 1 + 0x28, 9);
    put_u32(0x801149F0, 0);
    call(game::gfx2d_text_style, {0});
    EXPECT_EQ(v0(), s2d_styles + 44 * 9);
    put_u32(0x801149F0, 2);
    call(game::gfx2d_text_style, {0});
    EXPECT_EQ(v0(), s2d_styles + 44 * 1);
}

TEST_F(Gfx2dStateTest, PatternIsCopiedFromTheFirstTileOfImageEight) {
    const std::uint32_t handle = 0x80400000;
    const std::uint32_t image = 0x80400100;
    put_u32(handle, image);
    // The handle's first word points at the image, and the image's word at +8 gives the offset of
    // the first tile. The 144 pattern bytes are copied from 16 bytes past that offset.
    put_u32(image + 8, 0x40);
    for (std::uint32_t i = 0; i < 144; ++i) put_u8(image + 0x40 + 16 + i, static_cast<std::uint8_t>(i + 1));
    fake(game::scene_image_get, [handle](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, vexo::arg_u32(c, 1) == 8 ? static_cast<std::int32_t>(handle) : 0);
    });
    call(game::gfx2d_load_pattern);
    EXPECT_EQ(u32_at(s2d_pattern_word), s2d_pattern);
    EXPECT_EQ(u8_at(s2d_pattern), 1);
    EXPECT_EQ(u8_at(s2d_pattern + 143), 144);
    call(game::gfx2d_pattern_ptr);
    EXPECT_EQ(v0(), s2d_pattern);
    // When the image is missing the pattern word is cleared to 0.
    fake(game::scene_image_get, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    call(game::gfx2d_load_pattern);
    EXPECT_EQ(u32_at(s2d_pattern_word), 0u);
}

TEST_F(Gfx2dStateTest, FillsClampTheirEdgesAndBevelLightsAndShades) {
    // The negative left edge is written as 0. The 1100 right edge keeps only its low 10 bits, 76.
    // The four fills are the top, bottom, left and right bands of width 2 in the colour 1, 2, 3,
    // 4.
    EXPECT_EQ(run(game::gfx2d_fill_rects, {-5, 10, 1100, 50, 2, 1, 2, 3, 4}),
              (s2d_StateCommands{{0xE7000000, 0},
                             {0xFA00FFFF, 0x01020304},
                             {0xF6000000 | 76 << 14 | 12 << 2, 0 << 14 | 10 << 2},
                             {0xF6000000 | 76 << 14 | 50 << 2, 0 << 14 | 48 << 2},
                             {0xF6000000 | 0 << 14 | 48 << 2, 0 << 14 | 12 << 2},
                             {0xF6000000 | 76 << 14 | 48 << 2, (1098 & 0x3FF) << 14 | 12 << 2}}));

    // Colour 200, 20, 5 with alpha 0x80: the light tone doubles each channel and keeps its low
    // byte (400 becomes 0x90), and the dark tone halves each channel (200 becomes 0x64).
    const s2d_StateCommands raised = run(game::gfx2d_draw_bevel_box, {0, 0, 20, 10, 2, 0, 200, 20, 5, 0x80});
    ASSERT_EQ(raised.size(), 15u);
    EXPECT_EQ(raised[1].w1, 0xC8140580u);
    EXPECT_EQ(raised[4].w1, 0x90280A80u) << "light: doubled, low 8 bits";
    EXPECT_EQ(raised[10].w1, 0x640A0280u) << "dark: halved";
    EXPECT_EQ(raised[5], (DisplayListCommand{0xF6000000 | 20 << 14 | 2 << 2, 0}));
    // The sunken box swaps where the light and dark colours are applied.
    const s2d_StateCommands sunken = run(game::gfx2d_draw_bevel_box, {0, 0, 20, 10, 2, 1, 200, 20, 5, 0x80});
    EXPECT_EQ(sunken[4].w1, 0x640A0280u);
    EXPECT_EQ(sunken[13].w1, 0x90280A80u);
}

}  // namespace
