// Text styles and measuring: style 0 as style 1, the low-mode replacement, proportional
// first lines against fixed-width whole strings, and single characters.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"

namespace text_styles_test {

constexpr std::uint32_t styles = 0x800F1CF4;
constexpr std::uint32_t fonts = 0x800F1B8C;
constexpr std::uint32_t video_mode = 0x801149F0;
constexpr std::uint32_t widths = 0x80420000;
constexpr std::uint32_t text_at = 0x80430000;

constexpr std::uint32_t style_at(std::uint32_t n) { return styles + 44 * n; }
constexpr std::uint32_t font_at(std::uint32_t n) { return fonts + 36 * n; }

class TextStylesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(video_mode, 1);
        // Style 1: proportional font 2 at scale 0.5. Style 3: fixed-width font 3, advance 6.
        // Style 4 names style 3 for the low mode.
        put_u32(style_at(1), 2);
        put_f32(style_at(1) + 0x0C, 0.5f);
        put_u32(style_at(3), 3);
        put_f32(style_at(3) + 0x04, 6.0f);
        put_f32(style_at(3) + 0x0C, 9.0f);  // not applied to fixed widths
        put_u32(style_at(4), 2);
        put_f32(style_at(4) + 0x0C, 1.0f);
        put_u32(style_at(4) + 0x28, 3);
        put_f32(font_at(2) + 0x08, 2.7f);  // spacing 2
        put_u32(font_at(2) + 0x18, widths);
        put_f32(font_at(3) + 0x08, 1.9f);  // spacing 1
        for (std::uint32_t c = 0; c < 256; ++c) put_u8(widths + c, static_cast<std::uint8_t>(c % 16));
    }

    float width(const std::string& text, std::uint32_t style) {
        for (std::uint32_t i = 0; i <= text.size(); ++i) put_u8(text_at + i, i < text.size() ? text[i] : 0);
        call(game::gfx2d_text_width, {text_at, style});
        return f0();
    }
};

TEST_F(TextStylesTest, ProportionalFontMeasuresTheFirstLineWithoutTrailingSpacing) {
    // 'a' = 97 -> 1, 'b' -> 2, 'c' -> 3, 'd' -> 4.
    EXPECT_FLOAT_EQ(width("ab\ncd", 1), ((1 + 2) + (2 + 2) - 2) * 0.5f);
    EXPECT_FLOAT_EQ(width("c", 1), 3 * 0.5f);
    EXPECT_FLOAT_EQ(width("", 1), -2 * 0.5f);
    EXPECT_FLOAT_EQ(width("\nab", 1), -2 * 0.5f);
    EXPECT_FLOAT_EQ(width("ab\ncd", 0), width("ab\ncd", 1));
}

TEST_F(TextStylesTest, FixedWidthFontMeasuresTheWholeString) {
    EXPECT_FLOAT_EQ(width("ab\ncd", 3), 5 * 6.0f + 4 * 1);
    EXPECT_FLOAT_EQ(width("", 3), 0 * 6.0f - 1);
}

TEST_F(TextStylesTest, NullStringMeasuresZero) {
    call(game::gfx2d_text_width, {0, 1});
    EXPECT_EQ(f0(), 0.0f);
}

TEST_F(TextStylesTest, LowModeReplacementAppliesOnlyInVideoMode0) {
    EXPECT_FLOAT_EQ(width("ab", 4), (1 + 2 + 2 + 2) - 2.0f);
    put_u32(video_mode, 0);
    EXPECT_FLOAT_EQ(width("ab", 4), 2 * 6.0f + 1);
    call(game::gfx2d_text_style_record, {4});
    EXPECT_EQ(v0(), style_at(4));
    call(game::gfx2d_text_style_record, {0});
    EXPECT_EQ(v0(), style_at(1));
}

TEST_F(TextStylesTest, CharacterWidths) {
    call(game::gfx2d_char_width, {0x100 | 'c', 1});  // the low byte only
    EXPECT_EQ(f0(), 3.0f);
    call(game::gfx2d_char_width, {'c', 3});
    EXPECT_EQ(f0(), 6.0f);
    // Code 0 reads no table: a style whose font record points nowhere still gives 0.
    put_u32(style_at(1), 0x7FFFFF);
    call(game::gfx2d_char_width, {0, 1});
    EXPECT_EQ(f0(), 0.0f);
}

TEST_F(TextStylesTest, SmallAccessors) {
    put_f32(font_at(1) + 0x04, 7.5f);
    call(game::gfx2d_font_metric_b, {0});
    EXPECT_EQ(f0(), 7.5f);
    call(game::util_or_one, {0});
    EXPECT_EQ(v0(), 1u);
    call(game::util_or_one, {9});
    EXPECT_EQ(v0(), 9u);
    call(game::util_return_one_b, {});
    EXPECT_EQ(v0(), 1u);
}

}  // namespace text_styles_test
