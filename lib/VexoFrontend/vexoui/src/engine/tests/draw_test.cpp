/*
 * Drawing tests built on DrawnPage. Each test loads a sheet and markup, draws a frame with the
 * software renderer and checks exact pixels of backgrounds, borders, rounded corners, opacity,
 * transforms, clipping and text. They also check that redrawing an unchanged page makes no new
 * textures, and that growing the glyph atlas leaves earlier pages intact.
 */
#include <gtest/gtest.h>

#include "drawn_page.hpp"

namespace vexoui::engine {
namespace {

using Pixel = std::array<int, 4>;
// A fully transparent pixel, where nothing was drawn.
constexpr Pixel kNone{0, 0, 0, 0};

TEST(Draw, BackgroundsBordersPerSideAndRoundedCorners) {
    testing::DrawnPage page(100, 100);
    page.load(R"(#box { display: block; position: absolute; left: 10px; top: 10px; width: 60px; height: 40px;
                  background-color: #808080; border-width: 4px 6px 8px 2px;
                  border-top-color: #ff0000; border-right-color: #00ff00; border-bottom-color: #0000ff;
                  border-left-color: #ffff00; }
                 #round { display: block; position: absolute; left: 10px; top: 70px; width: 20px; height: 20px;
                  background-color: #ffffff; border-radius: 10px; })",
              "<div id='box'/><div id='round'/>");
    page.draw();
    // The box's outer edge spans x 10..77 (10 + 2 + 60 + 6 = 78, exclusive) and y 10..61 (10 + 4 +
    // 40 + 8 = 62). Each probe point lies inside one border band.
    EXPECT_EQ(page.pixel(40, 11), (Pixel{255, 0, 0, 255}));   // top
    EXPECT_EQ(page.pixel(75, 30), (Pixel{0, 255, 0, 255}));   // right
    EXPECT_EQ(page.pixel(40, 60), (Pixel{0, 0, 255, 255}));   // bottom
    EXPECT_EQ(page.pixel(11, 30), (Pixel{255, 255, 0, 255})); // left
    EXPECT_EQ(page.pixel(40, 30), (Pixel{128, 128, 128, 255}));
    EXPECT_EQ(page.pixel(9, 30), kNone);
    EXPECT_EQ(page.pixel(78, 30), kNone);                     // 10 + 2 + 60 + 6 = 78 is outside
    // A radius of 10 on a 20px box rounds the corner away, so the corner pixel stays empty.
    EXPECT_EQ(page.pixel(10, 70), kNone);                     // cut corner
    EXPECT_EQ(page.pixel(20, 80), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(page.pixel(20, 70)[3], 255);                    // middle of the top edge
}

TEST(Draw, OpacityTransformsAndClippedOverflow) {
    testing::DrawnPage page(100, 100);
    page.load(R"(div { display: block; position: absolute; }
                 #faded { left: 0px; top: 0px; width: 10px; height: 10px; background-color: #ffffff; opacity: 0.5; }
                 #moved { left: 0px; top: 20px; width: 10px; height: 10px; background-color: #ff0000;
                          transform: translate(30px, 0px); }
                 #clip { left: 0px; top: 40px; width: 20px; height: 20px; overflow: hidden; }
                 #inner { left: 0px; top: 0px; width: 50px; height: 50px; background-color: #00ff00; })",
              "<div id='faded'/><div id='moved'/><div id='clip'><div id='inner'/></div>");
    page.draw();
    // Half opacity on white gives 128 (0.5 * 255 rounded) in every channel, including alpha, so
    // the output is premultiplied.
    EXPECT_EQ(page.pixel(5, 5), (Pixel{128, 128, 128, 128}));
    // The translate moves the red box 30px right, so its laid-out spot is empty and x = 35 is red.
    EXPECT_EQ(page.pixel(5, 25), kNone);
    EXPECT_EQ(page.pixel(35, 25), (Pixel{255, 0, 0, 255}));
    // The 50x50 inner box is cut to the clip's 20x20 square at (0, 40). (19, 59) is its last pixel
    // inside; (20, 50) and (10, 60) fall just outside.
    EXPECT_EQ(page.pixel(19, 59), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(page.pixel(20, 50), kNone);
    EXPECT_EQ(page.pixel(10, 60), kNone);
}

// The pixels of one line of text drawn alone.
RgbaImage text_image(std::string_view text) {
    // The text node is appended directly to the document and draws with the body's 20px white
    // font.
    testing::DrawnPage page(120, 40);
    page.load("body { font-size: 20px; color: #ffffff; }", "");
    auto node = std::make_unique<Element>("#text");
    node->set_text(std::string(text));
    page.document->append_child(std::move(node));
    return page.draw();
}

TEST(Draw, TextIsDrawnAsGlyphQuadsAndInvalidBytesAsTheReplacementCharacter) {
    auto text = text_image("Hi");
    std::size_t covered = 0;
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x) {
            const std::uint8_t* p = text.at(x, y);
            if (p[3] == 0) continue;
            ++covered;
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);  // white text over nothing: colour × coverage
            // Both glyphs fit within the first 30 columns.
            EXPECT_LT(x, 30);
        }
    EXPECT_GT(covered, 40u);
    // The invalid byte must draw exactly like the replacement-character sequence, and differently
    // from an ordinary letter.
    EXPECT_EQ(text_image("a\xFF").pixels, text_image("a\xEF\xBF\xBD").pixels);
    EXPECT_NE(text_image("ab").pixels, text_image("a\xEF\xBF\xBD").pixels);
}

// generated counts the textures the renderer made. A second draw of an unchanged frame must
// neither raise it nor release any texture.
TEST(Draw, UnchangedFramesMakeNoTexturesAndNewAtlasPagesKeepEarlierOnes) {
    testing::DrawnPage page(200, 200);
    page.load("body { font-size: 16px; color: #ffffff; }", "<p>steady text</p>");
    page.draw();
    int generated = page.renderer.generated;
    EXPECT_GE(generated, 1);
    auto first = page.renderer.image().pixels;
    page.draw();
    EXPECT_EQ(page.renderer.generated, generated);
    EXPECT_TRUE(page.renderer.released.empty());
    EXPECT_EQ(page.renderer.image().pixels, first);

    // Large glyphs of many code points fill the first page and open more.
    TextureHandle first_page = page.fonts.atlas().page_texture(0);
    std::vector<std::uint8_t> first_page_pixels(page.fonts.atlas().page_pixels(0),
                                                page.fonts.atlas().page_pixels(0) + 64);
    std::string many;
    // Together these two loops give the 52 upper-case and lower-case ASCII letters.
    for (char32_t c = 0x41; c < 0x41 + 26; ++c) many += static_cast<char>(c);
    for (char32_t c = 0x61; c < 0x61 + 26; ++c) many += static_cast<char>(c);
    // Sizes go 60, 80, ... up to 180, stopping as soon as three pages exist.
    for (int size = 60; size < 200 && page.fonts.atlas().page_count() < 3; size += 20) {
        ComputedValues font;
        font.font_size = static_cast<float>(size);
        std::vector<PositionedGlyph> glyphs;
        page.fonts.layout_glyphs(many, font, 0, 0, glyphs);
    }
    ASSERT_GE(page.fonts.atlas().page_count(), 3);
    page.draw();
    // The visible frame is unchanged by the atlas growth.
    EXPECT_EQ(page.renderer.image().pixels, first);
    // Filling later pages never touched the first one's pixels; its texture was made again only
    // because glyphs went into its free space.
    EXPECT_TRUE(std::equal(first_page_pixels.begin(), first_page_pixels.end(), page.fonts.atlas().page_pixels(0)));
    // released counts releases per texture handle; the first page's texture may be released at
    // most once.
    EXPECT_LE(page.renderer.released[first_page], 1);
    int before = page.renderer.generated;
    // Once the atlas is stable, another draw makes no textures.
    page.draw();
    EXPECT_EQ(page.renderer.generated, before);
}

}  // namespace
}  // namespace vexoui::engine
