/*
 * Checks how image elements load, draw, tint, cache and release textures, and how they report
 * failed sources. The tests use a DrawnPage whose RecordingRenderer logs loads, generated textures
 * and releases. Each test builds its own Assets folder, loads a sheet and markup, draws, and reads
 * pixels or the renderer's logs. Layout takes intrinsic sizes from ImageFileSizes, and a seeded
 * fuzz loop calls rasterise_svg directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "drawn_page.hpp"
#include "vexoui/engine/image_file_sizes.hpp"
#include "vexoui/engine/svg_rasteriser.hpp"

namespace vexoui::engine {
namespace {

namespace fs = std::filesystem;
using Pixel = std::array<int, 4>;

// A 16 x 16 icon with its top half filled with currentColor and its lower half empty, so sampling
// each half tells colour, tint and rasterised size apart.
const char* const kIcon =
    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
    "<rect x='0' y='0' width='16' height='8' fill='currentColor'/></svg>";

// A folder of test assets: a 2x2 PNG (red, green / blue, white), an icon and a damaged SVG.
struct Assets {
    // The folder is named after the process id, so test processes running at the same time get
    // separate folders; the destructor deletes it again.
    fs::path folder = fs::temp_directory_path() / ("vexoui_images_" + std::to_string(::getpid()));
    Assets() {
        fs::create_directories(folder);
        RgbaImage png(2, 2);
        // Row-major RGBA, four bytes per pixel: red and green on the top row, blue and white
        // below.
        const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        std::copy(std::begin(pixels), std::end(pixels), png.pixels.begin());
        write_png(png, (folder / "quad.png").string());
        std::ofstream(folder / "icon.svg") << kIcon;
        // Cut off inside an attribute value, so parsing it must fail.
        std::ofstream(folder / "broken.svg") << "<svg xmlns='http://www.w3.org/2000/svg'><rect width='";
    }
    ~Assets() { fs::remove_all(folder); }
};

// Puts every image at the page origin, so a pixel position inside an image equals its position in
// the page.
const char* const kImageSheet = "img { display: block; position: absolute; left: 0px; top: 0px; }";

TEST(Images, DrawsFilesAndQueuedImagesTintedByImageColor) {
    Assets assets;
    testing::DrawnPage page(64, 64, assets.folder.string());
    page.load(std::string(kImageSheet) + "#q { left: 32px; width: 4px; height: 4px; }",
              "<img id='png' src='quad.png' style='width: 20px; height: 20px; image-color: #ffffff80'/>"
              "<img id='q' src='?/thumb'/>");
    // Registers raw RGBA data under a source name; the loaded log below keeps that name
    // unresolved, while quad.png is joined to the asset folder.
    page.renderer.queue_image_from_rgba32("?/thumb", {0, 0, 255, 255}, 1, 1);
    page.draw();
    // The 2 x 2 file is stretched to 20 x 20, so each texel covers 10 x 10 pixels; the tint
    // #ffffff80 halves alpha and the colour channels come out scaled with it, so red 255 becomes
    // 128.
    EXPECT_EQ(page.pixel(1, 1), (Pixel{128, 0, 0, 128}));  // the red texel at half alpha
    // (18, 18) lies in the white texel, so all four channels end at 128.
    EXPECT_EQ(page.pixel(18, 18), (Pixel{128, 128, 128, 128}));
    // #q starts at x 32, and its 1 x 1 queued texel fills the 4 x 4 box with no tint.
    EXPECT_EQ(page.pixel(33, 1), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(page.renderer.loaded, (std::vector<std::string>{(assets.folder / "quad.png").string(), "?/thumb"}));
    page.draw();
    EXPECT_EQ(page.renderer.loaded.size(), 2u);  // loaded once, drawn twice
}

TEST(Images, SvgIconsFollowColourSizeAndTint) {
    Assets assets;
    testing::DrawnPage page(64, 64, assets.folder.string());
    page.load(std::string(kImageSheet) + "#icon { width: 16px; height: 16px; color: #00ff00; image-color: #ff00ff; }",
              "<img id='icon' src='icon.svg'/>");
    page.draw();
    // Green (0, 255, 0) multiplied channel by channel with magenta (255, 0, 255) gives black at
    // full alpha.
    EXPECT_EQ(page.pixel(8, 2), (Pixel{0, 0, 0, 255}));  // green currentColor tinted magenta
    EXPECT_EQ(page.pixel(8, 12)[3], 0);                  // the lower half is empty
    // Snapshot of the generated count, so the next draws can be checked for new textures.
    int made = page.renderer.generated;
    page.draw();
    EXPECT_EQ(page.renderer.generated, made);  // same size and colour: the texture is reused
    Element& icon = page.get("icon");
    icon.set_property("image-color", "#ffffff");
    icon.set_property("width", "32px");
    icon.set_property("height", "32px");
    // The new size forces exactly one more rasterisation; the white tint leaves the green fill as
    // it is.
    page.draw();
    EXPECT_EQ(page.renderer.generated, made + 1);
    // At 32 pixels the filled half spans rows 0 to 15, so row 14 is green and row 17 is empty.
    EXPECT_EQ(page.pixel(16, 14), (Pixel{0, 255, 0, 255}));  // rasterised again at 32 pixels
    EXPECT_EQ(page.pixel(16, 17)[3], 0);
    // Changing only color changes currentColor, so the icon has to be rasterised again in blue.
    icon.set_property("color", "#0000ff");
    page.draw();
    EXPECT_EQ(page.pixel(16, 4), (Pixel{0, 0, 255, 255}));
}

TEST(Images, DamagedOrMissingSourcesAreReportedAndDrawNothing) {
    Assets assets;
    testing::DrawnPage page(32, 32, assets.folder.string());
    // Three failing sources: a truncated SVG, a missing file and a path that leaves the asset
    // folder; each box still paints its background.
    page.load(std::string(kImageSheet) + "img { width: 8px; height: 8px; background-color: #102030; }",
              "<img src='broken.svg'/><img src='gone.svg' style='left: 10px'/><img src='../escape.png' style='left: 20px'/>");
    page.draw();
    EXPECT_EQ(page.pixel(4, 4), (Pixel{16, 32, 48, 255}));  // the box draws, the picture does not
    EXPECT_EQ(page.reports.size(), 2u);
    page.draw();
    EXPECT_EQ(page.reports.size(), 2u);  // reported once, not every frame
}

TEST(Images, TexturesAreReleasedWithTheirElementAndBySourceEverywhere) {
    Assets assets;
    testing::DrawnPage page(32, 32, assets.folder.string());
    // A second page over the same folder, so one file source ends up with a texture in two
    // renderers.
    testing::DrawnPage other(32, 32, assets.folder.string());
    const char* markup = "<img id='a' src='quad.png'/><img id='b' src='?/x'/>";
    page.load(std::string(kImageSheet) + "img { width: 4px; height: 4px; }", markup);
    other.load(std::string(kImageSheet) + "img { width: 4px; height: 4px; }", markup);
    page.renderer.queue_image_from_rgba32("?/x", {1, 2, 3, 255}, 1, 1);
    page.draw();
    other.draw();
    // Returns the handle the renderer recorded for a source name, or 0 when no entry matches.
    auto handle_of = [](testing::RecordingRenderer& r, const std::string& source) {
        for (const auto& [handle, name] : r.source)
            if (name == source) return handle;
        return TextureHandle{0};
    };
    std::string quad = (assets.folder / "quad.png").string();
    TextureHandle quad_handle = handle_of(page.renderer, quad);
    TextureHandle other_quad = handle_of(other.renderer, quad);
    TextureHandle queued = handle_of(page.renderer, "?/x");
    // Both handles must be at least 2, which also rules out the 0 that handle_of returns for no
    // match.
    ASSERT_GE(quad_handle, 2u);
    ASSERT_GE(queued, 2u);

    // Removing b leaves ?/x with no user, while a still shows quad.png.
    page.document->remove_child(&page.get("b"));
    page.draw();
    // The second draw checks that the release is not repeated.
    page.draw();
    EXPECT_EQ(page.renderer.released[queued], 1);
    EXPECT_EQ(page.renderer.released.count(quad_handle), 0u);

    // release_image_source drops a source from every renderer holding it and returns whether
    // anything was released.
    EXPECT_TRUE(release_image_source(quad));
    EXPECT_EQ(page.renderer.released[quad_handle], 1);
    EXPECT_EQ(other.renderer.released[other_quad], 1);
    EXPECT_FALSE(release_image_source(quad));  // nothing of it is left to release
    page.draw();
    // The next draw loads quad.png again, so it appears twice in the log.
    EXPECT_EQ(std::count(page.renderer.loaded.begin(), page.renderer.loaded.end(), quad), 2);
}

TEST(Images, LayoutTakesIntrinsicSizesFromTheFiles) {
    Assets assets;
    // Reads intrinsic sizes from the files themselves; it has to be set on the context before
    // layout runs.
    ImageFileSizes sizes;
    testing::DrawnPage page(64, 64, assets.folder.string());
    page.context.set_image_size_source(&sizes);
    page.load("img { display: block; }", "<img id='png' src='quad.png'/><img id='svg' src='icon.svg'/>"
                                         "<img id='broken' src='broken.svg'/><img id='half' src='icon.svg' style='width: 8px'/>");
    // update lays out without drawing, which is enough to read box sizes.
    page.context.update(0);
    auto size = [&](const char* id) { return std::pair(page.get(id).box().width, page.get(id).box().height); };
    EXPECT_EQ(size("png"), std::pair(2.f, 2.f));
    EXPECT_EQ(size("svg"), std::pair(16.f, 16.f));
    EXPECT_EQ(size("broken").second, 0.f);  // no size of its own
    EXPECT_EQ(size("half"), std::pair(8.f, 8.f));  // the other side keeps the ratio
}

// Seeded random mutations of a valid SVG: rasterising either gives an image of the asked size or an
// error, and never crashes.
TEST(Images, FuzzedSvgDocumentsRasteriseOrFail) {
    // The fixed seed keeps the mutations the same on every run.
    std::mt19937 random(4242);
    const std::string seed =
        "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'><!-- pad -->"
        "<rect x='0' y='0' width='16' height='8' fill='currentColor'/><circle cx='8' cy='8' r='4' fill='red'/>"
        "<path d='M1 1 L15 1 L8 15 Z' stroke='blue' stroke-width='2'/></svg>";
    int drawn = 0;
    for (int round = 0; round < 300; ++round) {
        // Each round starts again from the valid seed. At most 8 erasures of 4 characters remove
        // 32 characters, so text never becomes empty for the modulo below.
        std::string text = seed;
        for (int m = 1 + static_cast<int>(random() % 8); m > 0; --m) {
            std::size_t at = random() % text.size();
            switch (random() % 3) {
                // Replaces one character with any byte value, including control and non-ASCII
                // bytes.
                case 0: text[at] = static_cast<char>(random()); break;
                // Inserts one of 11 characters that carry markup syntax.
                case 1: text.insert(at, 1, "<>/='\"&;x0 "[random() % 11]); break;
                // Erases 1 to 4 characters; at the end of the string, erase shortens the count to
                // what is left.
                default: text.erase(at, 1 + random() % 4); break;
            }
        }
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        std::string error;
        auto image = rasterise_svg(bytes, 12, 12, {0, 0, 0, 255}, error);
        if (image) {
            ++drawn;
            // A result must have exactly the requested width and 12 x 12 pixels of 4 bytes each.
            ASSERT_EQ(image->width, 12);
            ASSERT_EQ(image->pixels.size(), 12u * 12u * 4u);
        } else {
            // A failure must always come with a message.
            ASSERT_FALSE(error.empty());
        }
    }
    // At least one mutant must still render, so the loop cannot pass by rejecting everything.
    EXPECT_GT(drawn, 0);
    std::string error;
    // Empty input and a zero width must both fail rather than produce an image.
    EXPECT_FALSE(rasterise_svg({}, 4, 4, {}, error));
    EXPECT_FALSE(rasterise_svg(std::vector<std::uint8_t>(kIcon, kIcon + std::strlen(kIcon)), 0, 4, {}, error));
}

}  // namespace
}  // namespace vexoui::engine
