/*
 * Draws small documents through DrawnPage and checks each frame against a PNG in
 * VEXOUI_GOLDEN_DIR. Each test loads a style sheet and markup and may change state, such as
 * scrolling or opening a select. It then calls expect_matches_golden, which updates layout and
 * draws one frame. When VEXO_UPDATE_GOLDENS is "1", that frame is written as the new golden
 * instead of being compared. The cases cover text alignment, a flex card with radii and per-side
 * border colours, a scroll bar, an image and tinted SVG icons, opacity and transforms, clipped
 * overflow and an open select.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "drawn_page.hpp"
#include "vexoui/engine/element_factory.hpp"
#include "vexoui/engine/select_element.hpp"

namespace vexoui::engine {
namespace {

namespace fs = std::filesystem;

// Draws a document on an opaque backdrop and compares it with its checked-in image, within 2 per
// channel. A mismatch leaves the drawn image and a map of the differing pixels in the temporary folder.
void expect_matches_golden(testing::DrawnPage& page, const std::string& name) {
    // Layout is updated first so the frame shows the document's current state.
    page.context.update(0);
    // Every frame starts from the same backdrop, so the image depends only on the document.
    page.renderer.begin_frame(24, 26, 32, 255);
    page.drawer.render(*page.document);
    const RgbaImage& drawn = page.renderer.image();
    fs::path golden = fs::path(VEXOUI_GOLDEN_DIR) / (name + ".png");
    // Only the exact value "1" rewrites the golden; the test then returns without comparing.
    if (const char* update = std::getenv("VEXO_UPDATE_GOLDENS"); update && std::string(update) == "1") {
        ASSERT_TRUE(write_png(drawn, golden.string()));
        return;
    }
    auto expected = read_png(golden.string());
    fs::path actual = fs::temp_directory_path() / (name + "_actual.png");
    // A missing golden still leaves the drawn image behind for inspection, and FAIL returns from
    // this function.
    if (!expected) {
        write_png(drawn, actual.string());
        FAIL() << "no golden image " << golden << "; drawn image left at " << actual;
    }
    auto difference = compare_images(drawn, *expected, 2);
    // Pixel counts mean nothing across different sizes, so the assertion stops here when the sizes
    // differ.
    ASSERT_TRUE(difference.same_size) << name;
    // The drawn image and the difference map are written only when some pixel is over tolerance.
    if (difference.pixels_over_tolerance != 0) {
        write_png(drawn, actual.string());
        write_png(difference.map, (fs::temp_directory_path() / (name + "_difference.png")).string());
    }
    EXPECT_EQ(difference.pixels_over_tolerance, 0u)
        << name << ": largest channel difference " << difference.max_channel_difference << "; see " << actual;
}

TEST(Golden, TextBlock) {
    testing::DrawnPage page(220, 110);
    // One paragraph is justified in 200 px across bold and coloured inline runs; the other is
    // centred, upper-cased and letter-spaced.
    page.load(R"(body { font-size: 15px; color: #e8e8e8; padding: 8px; }
                 p { display: block; margin-bottom: 6px; }
                 #j { text-align: justify; width: 200px; }
                 #c { text-align: center; text-transform: uppercase; letter-spacing: 1px; }
                 .warn { color: #ffb040; })",
              "<p id='j'>Justified lines spread their words out, <b>bold</b> and "
              "<span class='warn'>coloured</span> runs included.</p><p id='c'>centred caps</p>");
    expect_matches_golden(page, "text_block");
}

TEST(Golden, FlexCardWithRadiiAndSideColours) {
    testing::DrawnPage page(200, 100);
    // Side widths of 3 and 6 px, with a different colour on each side, meet at a 14 px radius.
    // Round chips sit either side of a growing label, and the last chip is half transparent.
    page.load(R"(body { padding: 10px; }
                 #card { display: flex; flex-direction: row; align-items: center; width: 160px; height: 60px;
                         padding: 8px; background-color: #2d3b55; border-radius: 14px;
                         border-width: 3px 6px 3px 6px; border-top-color: #ff5050; border-right-color: #50ff50;
                         border-bottom-color: #5080ff; border-left-color: #ffff50; column-gap: 8px; }
                 .chip { width: 30px; height: 30px; border-radius: 15px; background-color: #f0f0f0; }
                 #label { flex-grow: 1; font-size: 14px; color: #ffffff; })",
              "<div id='card'><div class='chip'/><div id='label'>Card</div><div class='chip' style='opacity: 0.5'/></div>");
    expect_matches_golden(page, "flex_card");
}

TEST(Golden, ScrollContainerWithItsBar) {
    testing::DrawnPage page(160, 100);
    page.load(R"(#scroll { display: block; position: absolute; left: 10px; top: 10px; width: 120px; height: 80px;
                           overflow-y: auto; background-color: #303848; font-size: 13px; color: #ffffff; }
                 p { display: block; height: 24px; }
                 scrollbarvertical { width: 10px; background-color: #202020; }
                 sliderbar { background-color: #a0a0a0; border-radius: 4px; })",
              "<div id='scroll'><p>one</p><p>two</p><p>three</p><p>four</p><p>five</p><p>six</p></div>");
    // Layout runs before scrolling so the content height is known. Six 24 px paragraphs make 144
    // px in an 80 px box, so a scroll of 30 px is in range.
    page.context.update(0);
    page.get("scroll").set_scroll_top(30);
    expect_matches_golden(page, "scroll_container");
}

TEST(Golden, ImageAndTintedSvgIcon) {
    // The folder name carries the process id, so concurrent runs do not share files.
    fs::path folder = fs::temp_directory_path() / ("vexoui_golden_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    RgbaImage checker(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = checker.at(x, y);
            // Squares where x + y is even get the light colour, making an alternating 4 by 4
            // checker.
            bool light = (x + y) % 2 == 0;
            p[0] = light ? 240 : 40, p[1] = light ? 200 : 40, p[2] = light ? 80 : 120, p[3] = 255;
        }
    write_png(checker, (folder / "checker.png").string());
    // The star path fills with currentColor while the inner circle has a fixed fill, so only the
    // star can take a tint.
    std::ofstream(folder / "star.svg")
        << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
           "<path d='M12 2 L15 9 L22 9 L16.5 13.5 L18.5 21 L12 16.5 L5.5 21 L7.5 13.5 L2 9 L9 9 Z' fill='currentColor'/>"
           "<circle cx='12' cy='12' r='3' fill='#ffffff'/></svg>";
    // The folder is passed to the page so the relative src names resolve into it.
    testing::DrawnPage page(160, 70, folder.string());
    // #star sets both color and image-color, while #small sets only color, so the two icons use
    // different tint sources.
    page.load(R"(img { display: block; position: absolute; top: 10px; }
                 #photo { left: 10px; width: 48px; height: 48px; }
                 #star { left: 70px; width: 48px; height: 48px; color: #ffffff; image-color: #40c0ff; }
                 #small { left: 126px; width: 24px; height: 24px; color: #ff4040; })",
              "<img id='photo' src='checker.png'/><img id='star' src='star.svg'/><img id='small' src='star.svg'/>");
    expect_matches_golden(page, "image_and_icon");
    // A failed assertion inside the helper returns only from the helper, so the folder is still
    // removed.
    fs::remove_all(folder);
}

TEST(Golden, OpacityAndTransforms) {
    testing::DrawnPage page(200, 100);
    // A half-opaque square overlaps an opaque one; one square is rotated and another is scaled
    // unevenly with rounded corners.
    page.load(R"(div { display: block; position: absolute; width: 40px; height: 40px; }
                 #base { left: 10px; top: 30px; background-color: #e04040; }
                 #over { left: 30px; top: 40px; background-color: #4040e0; opacity: 0.5; }
                 #turned { left: 100px; top: 30px; background-color: #40e040; transform: rotate(30deg); }
                 #scaled { left: 150px; top: 30px; background-color: #e0e040; transform: scale(0.5, 1.2); border-radius: 8px; })",
              "<div id='base'/><div id='over'/><div id='turned'/><div id='scaled'/>");
    expect_matches_golden(page, "opacity_transforms");
}

TEST(Golden, ClippedOverflow) {
    testing::DrawnPage page(160, 90);
    // The wide child's negative margin and 200 px width reach past both sides of the 90 px box,
    // and the nowrap text runs past its right edge.
    page.load(R"(#clip { display: block; position: absolute; left: 20px; top: 15px; width: 90px; height: 50px;
                         overflow: hidden; background-color: #404858; border-width: 2px; border-top-color: #ffffff;
                         border-right-color: #ffffff; border-bottom-color: #ffffff; border-left-color: #ffffff; }
                 #wide { display: block; width: 200px; height: 30px; margin-left: -20px; margin-top: 30px;
                         background-color: #ff8030; }
                 p { display: block; position: absolute; left: 4px; top: 2px; font-size: 14px; color: #ffffff;
                     white-space: nowrap; })",
              "<div id='clip'><p>text that runs past the edge</p><div id='wide'/></div>");
    expect_matches_golden(page, "clipped_overflow");
}

TEST(Golden, OpenSelect) {
    testing::DrawnPage page(180, 140);
    page.load(R"(body { font-size: 14px; color: #ffffff; padding: 10px; }
                 select { width: 140px; height: 26px; background-color: #34405a; border-radius: 6px; }
                 selectvalue { display: block; padding: 4px; }
                 selectbox { background-color: #222838; border-width: 1px; border-top-color: #6070a0;
                             border-right-color: #6070a0; border-bottom-color: #6070a0; border-left-color: #6070a0; }
                 option { padding: 4px; }
                 option:hover { background-color: #4a5a80; })",
              "<select id='s'><option value='low'>Low</option><option value='mid'>Medium</option>"
              "<option value='high'>High</option></select>");
    // The value is set before opening so that Medium is the shown selection.
    set_select_value(page.get("s"), "mid");
    // The cast depends on the select tag producing a SelectElement; opening puts the option box
    // into the drawn frame.
    static_cast<SelectElement&>(page.get("s")).open();
    expect_matches_golden(page, "open_select");
}

}  // namespace
}  // namespace vexoui::engine
