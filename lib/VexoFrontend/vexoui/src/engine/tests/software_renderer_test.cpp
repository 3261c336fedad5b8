/*
 * Tests SoftwareRenderer pixel by pixel. Quad builds a one-colour rectangle from two triangles and
 * draws it through render_geometry, and pixel reads RGBA back from the image. The tests cover
 * blending, drawing over a background, scissoring, bilinear sampling with transform and
 * translation, the texture handle rules, PNG round trips and image diffs.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>

#include "vexoui/engine/property.hpp"
#include "vexoui/engine/rgba_image.hpp"
#include "vexoui/engine/software_renderer.hpp"

namespace vexoui::engine {
namespace {

struct Quad {
    Vertex v[4];
    // Vertices run from the top-left corner clockwise on screen. Indices 0,1,2 and 0,2,3 split the
    // rectangle along a diagonal that both triangles share.
    std::uint32_t i[6] = {0, 1, 2, 0, 2, 3};
    Quad(float x0, float y0, float x1, float y1, Colour c, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1)
        : v{{x0, y0, c.red, c.green, c.blue, c.alpha, u0, v0},
            {x1, y0, c.red, c.green, c.blue, c.alpha, u1, v0},
            {x1, y1, c.red, c.green, c.blue, c.alpha, u1, v1},
            {x0, y1, c.red, c.green, c.blue, c.alpha, u0, v1}} {}
    // Defaults to the white texture, so colour comes from the vertices alone; tx and ty translate
    // the draw.
    void draw(RenderInterface& r, TextureHandle t = kWhiteTexture, float tx = 0, float ty = 0) const {
        r.render_geometry(v, 4, i, 6, t, tx, ty);
    }
};

std::array<int, 4> pixel(const SoftwareRenderer& r, int x, int y) {
    const std::uint8_t* p = r.image().at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

TEST(SoftwareRenderer, BlendsWithTheUiPipelineEquationsAndNoSeamOnSharedEdges) {
    SoftwareRenderer r(8, 8);
    r.begin_frame(0, 0, 255, 255);
    // Red at alpha 128 over opaque blue: red 255 x 128/255 = 128, blue 255 x 127/255 = 127, alpha
    // 128 + 255 x 127/255 = 255.
    Quad(0, 0, 8, 8, {255, 0, 0, 128}).draw(r);
    // colour = src × a + dst × (1 − a); alpha = a + dst alpha × (1 − a); every pixel once, seam included
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(pixel(r, x, y), (std::array<int, 4>{128, 0, 127, 255})) << x << "," << y;
    // With no arguments the frame starts transparent, so each channel is scaled by alpha: 10 x
    // 64/255 ≈ 3, 20 → 5, 30 → 8, with alpha 64.
    r.begin_frame();
    Quad(0, 0, 8, 8, {10, 20, 30, 64}).draw(r);
    EXPECT_EQ(pixel(r, 3, 3), (std::array<int, 4>{3, 5, 8, 64}));
}

// A layer drawn over a picture already there: the picture shows where nothing is drawn and is
// blended under what is; a picture of another size is not used and the frame starts clear.
TEST(SoftwareRenderer, AFrameBegunOverABackgroundBlendsOverIt) {
    SoftwareRenderer r(8, 8);
    RgbaImage background(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = background.at(x, y);
            p[0] = static_cast<std::uint8_t>(x * 30), p[1] = static_cast<std::uint8_t>(y * 30), p[2] = 255, p[3] = 255;
        }
    r.begin_frame(background);
    Quad(0, 0, 4, 8, {255, 0, 0, 128}).draw(r);
    // 6,5 lies right of the 4 px wide quad, so the background shows unchanged: 6 x 30 = 180, 5 x
    // 30 = 150, 255.
    EXPECT_EQ(pixel(r, 6, 5), (std::array<int, 4>{180, 150, 255, 255}));
    // Red at 128 over background 60,120,255 gives 128 + 60 x 127/255 ≈ 158, then 120 x 127/255 ≈
    // 60 and 255 x 127/255 = 127.
    EXPECT_EQ(pixel(r, 2, 4), (std::array<int, 4>{158, 60, 127, 255}));

    r.begin_frame(RgbaImage(4, 4));
    EXPECT_EQ(pixel(r, 6, 5), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(SoftwareRenderer, ScissorClipsToItsRectangle) {
    SoftwareRenderer r(80, 80);
    r.begin_frame();
    r.enable_scissor_region(true);
    // The region is x, y, width, height, so columns 10..39 and rows 20..59 pass while the first
    // pixel outside each edge does not.
    r.set_scissor_region(10, 20, 30, 40);
    Quad(0, 0, 80, 80, {255, 255, 255, 255}).draw(r);
    for (auto [x, y, inside] : std::vector<std::tuple<int, int, bool>>{
             {10, 20, true}, {39, 59, true}, {9, 30, false}, {40, 30, false}, {20, 19, false}, {20, 60, false}})
        EXPECT_EQ(pixel(r, x, y)[3], inside ? 255 : 0) << x << "," << y;
    // With the scissor disabled, the next quad reaches the corner again.
    r.enable_scissor_region(false);
    Quad(0, 0, 80, 80, {255, 255, 255, 255}).draw(r);
    EXPECT_EQ(pixel(r, 0, 0)[3], 255);
}

TEST(SoftwareRenderer, SamplesBilinearlyWithClampAndAppliesTransformAndTranslation) {
    SoftwareRenderer r(8, 4);
    r.begin_frame();
    const std::uint8_t texels[] = {0, 0, 0, 255, 255, 255, 255, 255};  // black | white
    TextureHandle handle = 0;
    ASSERT_TRUE(r.generate_texture(handle, texels, 2, 1));
    // The test requires generated handles to be 2 or above.
    EXPECT_GE(handle, 2u);
    // Pixel centres map to texel positions -0.25, 0.25, 0.75 and 1.25. Clamping the ends gives 0
    // and 255, and 0.25 x 255 ≈ 64 and 0.75 x 255 ≈ 191 between.
    Quad(0, 0, 4, 1, {255, 255, 255, 255}).draw(r, handle);
    EXPECT_EQ(pixel(r, 0, 0)[0], 0);    // clamped at the left edge
    EXPECT_EQ(pixel(r, 1, 0)[0], 64);   // a quarter of the way to white
    EXPECT_EQ(pixel(r, 2, 0)[0], 191);
    EXPECT_EQ(pixel(r, 3, 0)[0], 255);  // clamped at the right edge
    Matrix4 shift = identity_matrix();
    shift[12] = 4, shift[13] = 2;  // row vectors: translation in the last row
    r.set_transform(&shift);
    // The matrix shifts by 4,2 and the draw by 1,0, so the unit quad lands at 5,2 and 4,2 stays
    // empty.
    Quad(0, 0, 1, 1, {0, 255, 0, 255}).draw(r, kWhiteTexture, 1, 0);
    EXPECT_EQ(pixel(r, 5, 2), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(pixel(r, 4, 2)[3], 0);
    // A null transform restores identity for the blue quad.
    r.set_transform(nullptr);
    Quad(0, 3, 1, 4, {0, 0, 255, 255}).draw(r);
    EXPECT_EQ(pixel(r, 0, 3), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST(SoftwareRenderer, TexturesFollowTheContract) {
    SoftwareRenderer r(4, 4);
    TextureHandle handle = 99;
    int w = 0, h = 0;
    // A name that was never queued still loads, giving the transparent texture at 1x1.
    EXPECT_TRUE(r.load_texture(handle, w, h, "?/never-queued"));
    EXPECT_EQ(handle, kTransparentTexture);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);

    r.queue_image_from_rgba32("?/pic", {255, 0, 0, 255}, 1, 1);
    r.queue_image_from_rgba32("?/pic", {0, 255, 0, 255}, 1, 1);  // a second image under the name is dropped
    ASSERT_TRUE(r.load_texture(handle, w, h, "?/pic"));
    r.begin_frame();
    Quad(0, 0, 4, 4, {255, 255, 255, 255}).draw(r, handle);
    EXPECT_EQ(pixel(r, 1, 1), (std::array<int, 4>{255, 0, 0, 255}));

    // Bytes that do not decode as an image make load_texture fail.
    r.queue_image_from_bytes("?/broken", {1, 2, 3, 4, 5});
    EXPECT_FALSE(r.load_texture(handle, w, h, "?/broken"));

    // Null data with zero width still succeeds and gives the white texture.
    EXPECT_TRUE(r.generate_texture(handle, nullptr, 0, 3));
    EXPECT_EQ(handle, kWhiteTexture);
    std::size_t live = r.live_textures();
    // Releasing the built-in handles or an unknown handle leaves the live count unchanged.
    r.release_texture(kWhiteTexture);
    r.release_texture(kTransparentTexture);
    r.release_texture(12345);
    EXPECT_EQ(r.live_textures(), live);
}

TEST(SoftwareRenderer, WritesPngsAndDiffsImages) {
    RgbaImage a(3, 2);
    // Bytes 0, 9, 18 and so on up to 23 x 9 = 207 make each channel distinct for the round trip.
    for (std::size_t i = 0; i < a.pixels.size(); ++i) a.pixels[i] = static_cast<std::uint8_t>(i * 9);
    auto path = std::filesystem::temp_directory_path() / ("vexoui_png_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(write_png(a, path.string()));
    auto b = read_png(path.string());
    std::filesystem::remove(path);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->pixels, a.pixels);
    b->at(2, 1)[1] += 3;
    // One channel now differs by 3. Tolerance 3 passes it, while tolerance 2 counts one pixel over
    // and writes 255 to that pixel's first channel in the map.
    auto within = compare_images(*b, a, 3);
    EXPECT_EQ(within.pixels_over_tolerance, 0u);
    EXPECT_EQ(within.max_channel_difference, 3);
    auto beyond = compare_images(*b, a, 2);
    EXPECT_EQ(beyond.pixels_over_tolerance, 1u);
    EXPECT_EQ(beyond.map.at(2, 1)[0], 255);
    // Images of different sizes are reported through same_size.
    EXPECT_FALSE(compare_images(RgbaImage(2, 2), a, 0).same_size);
    // A missing file gives an empty result instead of an image.
    EXPECT_FALSE(read_png("/nonexistent.png"));
}

}  // namespace
}  // namespace vexoui::engine
