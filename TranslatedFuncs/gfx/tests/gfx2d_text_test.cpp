// Text strings: kerning of a proportional font, glyphs without a frame, the shade pass,
// and centring that shrinks a text too wide for the screen.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

using testkit::DisplayListCommand;

// Font record the text routines read: SetUp puts the default glyph width 8.0 at +0x00, the spacing
// 1.0 at +0x08, the image id 50 at +0x14 and the glyph table address at +0x1C.
constexpr std::uint32_t t2d_text_font = 0x800F1B8C + 36;  // font 1
// 256 bytes, one per character code, each giving that character's glyph frame; 0xFF marks a
// character with no glyph.
constexpr std::uint32_t t2d_glyph_table = 0x80420000;
constexpr std::uint32_t t2d_text_addr = 0x80430000;
constexpr std::uint32_t t2d_glyph_handle = 0x80440000;
constexpr std::uint32_t t2d_text_state = 0x8015B0A0;

// One gfx2d_draw_image call as the fake records it: frame from the second argument, x from the
// third, horizontal scale from the first stack word.
struct t2d_Glyph {
    std::uint32_t frame;
    std::int32_t x;
    float sx;
};

// Floats are passed to call() as their raw bits, zero-extended into the 64-bit slot; for example
// 1.0f becomes 0x3F800000.
std::int64_t t2d_tbits(float v) { return std::bit_cast<std::uint32_t>(v); }

class Gfx2dTextTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        capture_display_list();
        put_f32(t2d_text_font + 0x00, 8.0f);
        put_f32(t2d_text_font + 0x08, 1.0f);
        put_u32(t2d_text_font + 0x14, 50);
        put_u32(t2d_text_font + 0x1C, t2d_glyph_table);
        // Each frame is the character code with its top bit cleared, so frames() reads the drawn
        // characters back directly; '#' is then overridden to the no-glyph marker.
        for (std::uint32_t c = 0; c < 256; ++c) put_u8(t2d_glyph_table + c, static_cast<std::uint8_t>(c & 0x7F));
        put_u8(t2d_glyph_table + '#', 0xFF);
        put_u32(0x800FFE28, 1);
        put_f32(0x800F225C, 1.0f);  // drawing factors: other, 'A'+'T'
        put_f32(0x800F23E0, 0.5f);
        put_f32(0x800F23EC, 1.0f);  // measuring factors: other, 'A'+'T'
        put_f32(0x800F2570, 0.25f);
        put_f64(0x800F2580, 0.5);
        put_u32(0x801149E0, 320);
        put_f32(t2d_text_state + 0xB8, 1.0f);
        put_f32(t2d_text_state + 0xBC, 1.0f);
        // Only the font's image id 50 resolves to a handle and any other id gets 0, which the
        // missing-image test relies on by switching the font to 51.
        fake(game::scene_image_get, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, vexo::arg_u32(c, 1) == 50 ? static_cast<std::int32_t>(t2d_glyph_handle) : 0);
        });
        // Glyphs are recorded rather than drawn, so the captured display list holds only what the
        // string routines write themselves.
        fake(game::gfx2d_draw_image, [this](std::uint8_t* ram, MipsContext* c) {
            glyphs.push_back({vexo::arg_u32(c, 1), static_cast<std::int32_t>(vexo::arg_u32(c, 2)),
                              std::bit_cast<float>(vexo::stack_arg_u32(ram, c, 0))});
        });
    }

    void put_text(const std::string& text) {
        // i runs up to size() inclusive, so the terminating zero byte is written too.
        for (std::uint32_t i = 0; i <= text.size(); ++i) put_u8(t2d_text_addr + i, i < text.size() ? text[i] : 0);
    }

    std::vector<std::uint32_t> frames() const {
        std::vector<std::uint32_t> f;
        for (const t2d_Glyph& g : glyphs) f.push_back(g.frame);
        return f;
    }

    std::vector<t2d_Glyph> glyphs;
};

TEST_F(Gfx2dTextTest, CentredTextIsMeasuredWithTheKerningPair) {
    put_text("AT");
    // Trace: the pair measures 10 wide, so 'A' starts at 100 − 5 = 95; it advances 4 plus spacing
    // 1 to 100 for 'T', which advances 8 + 1, giving the returned end 109.
    call(game::gfx2d_draw_string, {t2d_text_addr, 100, 30, 0xFF, 1, 0, t2d_tbits(1), t2d_tbits(1)});
    // measured 0.25 × 8 + 8 = 10, so it starts 5 to the left; 'A' before 'T' draws 4 wide
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].x, 95);
    EXPECT_EQ(glyphs[1].x, 100);
    EXPECT_FLOAT_EQ(f0(), 109.0f);
}

TEST_F(Gfx2dTextTest, CentredTextWiderThanTheScreenShrinks) {
    put_f32(t2d_text_font + 0x00, 100.0f);
    put_text("XYZ");
    // Three glyphs of 100 make 300, more than 320 − 44 = 276, so the horizontal scale becomes 276
    // / 300 and the text starts at 160 − 138 = 22.
    call(game::gfx2d_draw_string, {t2d_text_addr, 160, 30, 0xFF, 1, 0, t2d_tbits(1), t2d_tbits(1)});
    // 300 wide on 320 (less 44): shrunk to 276, half of it to the left of x
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0].x, 22);
    EXPECT_FLOAT_EQ(glyphs[0].sx, 276.0f / 300.0f);
}

TEST_F(Gfx2dTextTest, GlyphlessCharacterAdvancesAndTextStopsAtANewline) {
    put_text("A#B\nC");
    // The fourth argument 2 scales every advance: 'A' and the glyphless '#' each move x by 18, so
    // 'B' lands at 46, its own advance ends at 64, and the newline stops drawing before 'C'.
    call(game::gfx2d_draw_string_pass, {t2d_text_addr, t2d_tbits(10), t2d_tbits(5), t2d_tbits(2), t2d_tbits(1), 0, 0x80, 1});
    EXPECT_EQ(frames(), (std::vector<std::uint32_t>{'A', 'B'}));
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[1].x, 10 + 2 * (16 + 2));  // two default widths (8 × 2 + spacing 1 × 2)
    EXPECT_FLOAT_EQ(f0(), 64.0f);
}

TEST_F(Gfx2dTextTest, ShadePassDrawsInTheShadeColourAtItsOffset) {
    put_text("A");
    put_f32(0x801149E8, 2.0f);
    put_f32(0x801149EC, 2.0f);
    put_f32(t2d_text_state + 0xC0, 1.5f);
    // Nine colour bytes 0x11 to 0x99; the expected list shows the shade pass using the last three
    // and the text pass the first and middle three, with the 0x80 argument as alpha in the first
    // colour command of each pass.
    for (std::uint32_t i = 0; i < 9; ++i) put_u8(t2d_text_state + 0xAC + i, static_cast<std::uint8_t>(0x11 * (i + 1)));
    auto dl = capture_display_list();
    call(game::gfx2d_draw_string_at, {t2d_text_addr, t2d_tbits(10), t2d_tbits(5), t2d_tbits(1), t2d_tbits(1), 1, 0x80, 1});
    EXPECT_EQ(dl.commands(), (std::vector<DisplayListCommand>{{0xE7000000, 0},
                                                              {0xFB000000, 0x77889980},
                                                              {0xFA000000, 0x778899FF},
                                                              {0xE7000000, 0},
                                                              {0xFB000000, 0x11223380},
                                                              {0xFA000000, 0x445566FF}}));
    ASSERT_EQ(glyphs.size(), 2u);
    // The shade glyph is drawn first, 3 to the right of the text's x of 10, and the text glyph
    // follows at 10 itself.
    EXPECT_EQ(glyphs[0].x, 13);
    EXPECT_EQ(glyphs[1].x, 10);
}

TEST_F(Gfx2dTextTest, MissingGlyphImageReturnsTheStartAfterTheColours) {
    put_u32(t2d_text_font + 0x14, 51);
    put_text("AB");
    auto dl = capture_display_list();
    call(game::gfx2d_draw_string_pass, {t2d_text_addr, t2d_tbits(10), t2d_tbits(5), t2d_tbits(1), t2d_tbits(1), 0, 0x80, 1});
    // Without an image the colour commands are still written, but no glyph is drawn and the start
    // x of 10 is returned.
    EXPECT_EQ(dl.commands().size(), 3u);
    EXPECT_TRUE(glyphs.empty());
    EXPECT_FLOAT_EQ(f0(), 10.0f);
}

}  // namespace
