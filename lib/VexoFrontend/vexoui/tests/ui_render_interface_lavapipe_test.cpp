/*
 * Runs the UI render interface on the shared lavapipe suite and checks the pixels it produces:
 * vertex colours through the white texture, alpha blending over a cleared backdrop, translation
 * and transform, vertex buffer growth, queued and generated textures, deferred release and
 * scissoring. Quad builds two-triangle rectangles and pixel_at reads one RGBA pixel, so each test
 * draws a few quads inside frame and compares chosen pixels. A final test checks the projection
 * matrix without a device.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "ui_lavapipe_frame.hpp"
#include "vexoui/engine/render_interface.hpp"

namespace vexoui::testing {
namespace {

using engine::TextureHandle;
using engine::Vertex;
using Pixel = std::array<int, 4>;

Pixel pixel_at(const engine::RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.at(x, y);
    // Widened to int, so failures print numbers rather than uint8_t characters.
    return {p[0], p[1], p[2], p[3]};
}

// Two triangles covering (x0, y0)-(x1, y1) in pixels, texture coordinates 0 to 1 across it.
struct Quad {
    std::array<Vertex, 4> vertices;
    // Indices 0-1-2 and 0-2-3 split the rectangle along its diagonal from (x0, y0) to (x1, y1).
    std::array<std::uint32_t, 6> indices{0, 1, 2, 0, 2, 3};

    Quad(float x0, float y0, float x1, float y1, std::array<std::uint8_t, 4> colour = {255, 255, 255, 255}) {
        const auto [r, g, b, a] = colour;
        // Corners go top-left, top-right, bottom-right, bottom-left with y pointing down, and
        // texture coordinates follow the same corners.
        vertices = {Vertex{x0, y0, r, g, b, a, 0, 0}, Vertex{x1, y0, r, g, b, a, 1, 0},
                    Vertex{x1, y1, r, g, b, a, 1, 1}, Vertex{x0, y1, r, g, b, a, 0, 1}};
    }
    void draw(RmlRenderInterface_Lumora_impl& ui, TextureHandle texture) const {
        // Zero translation, so the quad lands at its own pixel coordinates.
        ui.render_geometry(vertices.data(), 4, indices.data(), 6, texture, 0, 0);
    }
};

// The clear colour and the pixel it reads back as: 10/255 stored in an 8-bit normalised target
// comes back as 10.
constexpr std::array<std::uint8_t, 4> kBackdrop = {10, 20, 30, 255};
constexpr Pixel kBackdropPixel = {10, 20, 30, 255};

class UiRenderInterfaceLavapipe : public UiLavapipeSuite {};

TEST_F(UiRenderInterfaceLavapipe, UntexturedGeometryShowsItsVertexColoursThroughTheWhiteTexture) {
    auto ui = make_interface();
    ASSERT_TRUE(ui->valid());
    EXPECT_FALSE(ui->multisampled()) << "lavapipe has no 8-sample targets";
    EXPECT_EQ(ui->texture_count(), 0u);
    const auto image = frame(*ui, 16, 16, kBackdrop, [](auto& r) {
        Quad(0, 0, 8, 16, {200, 100, 50, 255}).draw(r, engine::kWhiteTexture);
        // A handle nobody made draws as untextured geometry too.
        Quad(8, 0, 16, 16, {40, 220, 90, 255}).draw(r, 977);
    });
    EXPECT_EQ(ui->texture_count(), 1u) << "only the white texture is made";
    EXPECT_EQ(pixel_at(image, 3, 7), (Pixel{200, 100, 50, 255}));
    EXPECT_EQ(pixel_at(image, 12, 7), (Pixel{40, 220, 90, 255}));
}

TEST_F(UiRenderInterfaceLavapipe, GeometryIsBlendedOverTheFrameAndPlacedByTheProjection) {
    auto ui = make_interface();
    // Half-transparent red over the backdrop, only in the top-left quarter of the frame.
    const auto image = frame(*ui, 20, 10, {0, 0, 200, 255}, [](auto& r) {
        Quad(0, 0, 10, 5, {255, 0, 0, 128}).draw(r, engine::kWhiteTexture);
    });
    const Pixel blended = pixel_at(image, 2, 2);
    // Alpha 128/255 ≈ 0.502 over blue 200 gives red 255 × 0.502 ≈ 128 and blue 200 × 0.498 ≈ 100,
    // hence the tolerance of 1.
    EXPECT_NEAR(blended[0], 128, 1);
    EXPECT_NEAR(blended[2], 100, 1);
    EXPECT_EQ(blended[3], 255);
    // The quad covers x below 10 and y below 5, so (12, 2) and (2, 7) lie outside it.
    EXPECT_EQ(pixel_at(image, 12, 2), (Pixel{0, 0, 200, 255}));
    EXPECT_EQ(pixel_at(image, 2, 7), (Pixel{0, 0, 200, 255}));
}

TEST_F(UiRenderInterfaceLavapipe, TranslationAndTransformMoveTheGeometry) {
    auto ui = make_interface();
    const auto image = frame(*ui, 16, 16, kBackdrop, [](auto& r) {
        const Quad quad(0, 0, 4, 4, {255, 255, 0, 255});
        // Translation (8, 0) moves the 4 × 4 quad to x 8-12, which pixel (10, 2) checks.
        r.render_geometry(quad.vertices.data(), 4, quad.indices.data(), 6, engine::kWhiteTexture, 8, 0);
        engine::Matrix4 down = engine::identity_matrix();
        down[13] = 10;  // row vectors: the last row translates
        // The transform applies to later draws until reset to nullptr, which moves the cyan quad
        // to y 10-14, checked at (2, 12).
        r.set_transform(&down);
        Quad(0, 0, 4, 4, {0, 255, 255, 255}).draw(r, engine::kWhiteTexture);
        r.set_transform(nullptr);
    });
    EXPECT_EQ(pixel_at(image, 10, 2), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(pixel_at(image, 2, 12), (Pixel{0, 255, 255, 255}));
    // Neither quad drew at its untransformed place, so (2, 2) keeps the backdrop.
    EXPECT_EQ(pixel_at(image, 2, 2), kBackdropPixel);
}

TEST_F(UiRenderInterfaceLavapipe, VerticesPastTheCapacityGrowTheBufferByHalfAndStartAtItsOffsetZero) {
    auto ui = make_interface();
    // Capacities are in bytes: 512 vertices fill 10,240 bytes exactly, so each vertex is 20 bytes
    // and a quad is 80.
    EXPECT_EQ(ui->vertex_upload().capacity, 10240u);
    EXPECT_EQ(ui->index_upload().capacity, 4096u);
    // 512 vertices fill the first buffer exactly; one more quad needs 10,240 + 80 bytes.
    std::vector<Vertex> filler(512, Vertex{-10, -10, 0, 0, 0, 0, 0, 0});
    const std::vector<std::uint32_t> filler_indices{0, 1, 2};
    const auto image = frame(*ui, 8, 8, kBackdrop, [&](auto& r) {
        r.render_geometry(filler.data(), 512, filler_indices.data(), 3, engine::kWhiteTexture, 0, 0);
        EXPECT_EQ(r.vertex_upload().capacity, 10240u);
        EXPECT_EQ(r.deferred_release_count(), 0u);
        Quad(0, 0, 8, 8, {90, 80, 70, 255}).draw(r, engine::kWhiteTexture);
        // The buffer needed 10,240 + 80 = 10,320 bytes and grows by half of that again: 10,320 +
        // 5,160 = 15,480.
        EXPECT_EQ(r.vertex_upload().capacity, 10320u + 5160u);
        // The quad is written at offset 0 of the new buffer, so used counts only its 80 bytes.
        EXPECT_EQ(r.last_vertex_offset(), 0u);
        EXPECT_EQ(r.vertex_upload().used, 80u);
        EXPECT_EQ(r.deferred_release_count(), 1u) << "the replaced buffer waits for the frame to finish";
    });
    EXPECT_EQ(pixel_at(image, 4, 4), (Pixel{90, 80, 70, 255})) << "the quad is read from the new buffer";
    frame(*ui, 8, 8, kBackdrop, [](auto& r) {
        EXPECT_EQ(r.deferred_release_count(), 0u) << "destroyed at the next start";
        EXPECT_EQ(r.vertex_upload().used, 0u);
    });
}

TEST_F(UiRenderInterfaceLavapipe, QueuedImagesBecomeTexturesAndTheFirstUnderANameStays) {
    auto ui = make_interface();
    // Two images under one name: the red one queued first is what load_texture returns.
    ui->queue_image_from_rgba32("?/pic", {255, 0, 0, 255}, 1, 1);
    ui->queue_image_from_rgba32("?/pic", {0, 255, 0, 255}, 1, 1);
    TextureHandle handle = 0;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ui->load_texture(handle, width, height, "?/pic"));
    EXPECT_EQ(handle, 2u);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);

    TextureHandle unknown = 0;
    width = height = 0;
    // An unknown name still loads, as the transparent texture with a 1 × 1 size.
    ASSERT_TRUE(ui->load_texture(unknown, width, height, "?/never-queued"));
    EXPECT_EQ(unknown, engine::kTransparentTexture);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);

    // Bytes the loader cannot read make load_texture return false.
    ui->queue_image_from_bytes("?/broken", {1, 2, 3, 4, 5});
    EXPECT_FALSE(ui->load_texture(unknown, width, height, "?/broken"));

    const auto image = frame(*ui, 8, 8, kBackdrop, [&](auto& r) {
        Quad(0, 0, 4, 8).draw(r, handle);
        Quad(4, 0, 8, 8).draw(r, engine::kTransparentTexture);
    });
    EXPECT_EQ(pixel_at(image, 1, 4), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel_at(image, 6, 4), kBackdropPixel) << "the transparent texture leaves the frame as it was";
}

TEST_F(UiRenderInterfaceLavapipe, RawPixelsWhoseByteCountDoesNotMatchTheirSizeAreRefused) {
    auto ui = make_interface();
    const std::uint64_t largest = device->getCapabilities().maxTextureSize;
    ASSERT_GT(largest, 0u);
    const int over = static_cast<int>(largest + 1);
    struct Case {
        const char* source;
        int width, height;
        std::size_t bytes;
    };
    // A byte short, a pixel extra, products that wrap in 32 bits (4 × 32768 × 32769 mod 2^32 = 4 ×
    // 32768), a side above maxTextureSize and a negative width.
    const Case cases[] = {
        {"?/short", 3, 2, 4 * 3 * 2 - 1},
        {"?/long", 3, 2, 4 * 3 * 2 + 4},
        // 4 × 32768 × 32768 is 2^32: modulo 2^32 the count would be 0.
        {"?/wrapped", 32768, 32768, 0},
        {"?/wrapped-plus", 32768, 32769, 4 * 32768},
        {"?/too-wide", over, 1, 4 * static_cast<std::size_t>(over)},
        {"?/negative", -1, 4, 16},
    };
    for (const Case& c : cases) {
        ui->queue_image_from_rgba32(c.source, std::vector<std::uint8_t>(c.bytes, 0x7F), c.width, c.height);
        TextureHandle handle = 0;
        int width = 0;
        int height = 0;
        EXPECT_FALSE(ui->load_texture(handle, width, height, c.source)) << c.source;
    }
    // None of the refused images made a texture.
    EXPECT_EQ(ui->texture_count(), 0u);
    // The exact count at the boundary loads.
    ui->queue_image_from_rgba32("?/exact", std::vector<std::uint8_t>(4 * 3 * 2, 0x7F), 3, 2);
    TextureHandle handle = 0;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(ui->load_texture(handle, width, height, "?/exact"));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
}

TEST_F(UiRenderInterfaceLavapipe, GeneratedTexturesAreUploadedWithPaddedRowsAndShowTheirPixelsUnflipped) {
    auto ui = make_interface();
    // 3 × 2 pixels: 12-byte rows copied into 256-byte rows of the upload buffer.
    const std::vector<std::uint8_t> pixels = {
        255, 0,   0, 255, 0, 255, 0,   255, 0,   0, 255, 255,  // top row
        255, 255, 0, 255, 0, 255, 255, 255, 255, 0, 255, 255,  // bottom row
    };
    TextureHandle handle = 0;
    ASSERT_TRUE(ui->generate_texture(handle, pixels.data(), 3, 2));
    EXPECT_EQ(handle, 2u);
    TextureHandle empty = 99;
    // A zero width succeeds but hands back the white texture instead of a new one; empty starts at
    // 99 to show it was written.
    EXPECT_TRUE(ui->generate_texture(empty, pixels.data(), 0, 2));
    EXPECT_EQ(empty, engine::kWhiteTexture);

    // The frame matches the 3 × 2 texture, so each pixel maps to one texel and row 0 of the image
    // must be the top row of pixels.
    const auto image = frame(*ui, 3, 2, kBackdrop, [&](auto& r) { Quad(0, 0, 3, 2).draw(r, handle); });
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Pixel (x, y) starts at byte (y × 3 + x) × 4; (1, 1) starts at 16, which is {0, 255,
            // 255, 255}.
            const std::uint8_t* expected = &pixels[static_cast<std::size_t>((y * 3 + x) * 4)];
            EXPECT_EQ(pixel_at(image, x, y), (Pixel{expected[0], expected[1], expected[2], expected[3]}))
                << x << ", " << y;
        }
    }
}

TEST_F(UiRenderInterfaceLavapipe, ReleasedTexturesOutliveTheFrameThatDrewThem) {
    auto ui = make_interface();
    const std::vector<std::uint8_t> blue = {0, 0, 255, 255};
    TextureHandle handle = 0;
    ASSERT_TRUE(ui->generate_texture(handle, blue.data(), 1, 1));
    const auto image = frame(*ui, 4, 4, kBackdrop, [&](auto& r) {
        // Releasing the built-in textures changes nothing; the next frame still draws with white.
        r.release_texture(engine::kWhiteTexture);
        r.release_texture(engine::kTransparentTexture);
        Quad(0, 0, 4, 4).draw(r, handle);
        const std::size_t live = r.texture_count();
        // Released after its draw was recorded, the texture leaves the live count but waits in the
        // deferred list until the next start.
        r.release_texture(handle);
        EXPECT_EQ(r.texture_count(), live - 1);
        EXPECT_EQ(r.deferred_release_count(), 1u) << "the recorded draw still reads it";
        r.release_texture(handle);
        EXPECT_EQ(r.texture_count(), live - 1) << "a second release changes nothing";
        EXPECT_EQ(r.deferred_release_count(), 1u);
    });
    EXPECT_EQ(pixel_at(image, 2, 2), (Pixel{0, 0, 255, 255}));
    const auto next = frame(*ui, 4, 4, kBackdrop, [](auto& r) {
        // The deferred texture was destroyed at this frame's start.
        EXPECT_EQ(r.deferred_release_count(), 0u);
        Quad(0, 0, 2, 4, {1, 2, 3, 255}).draw(r, engine::kWhiteTexture);
        Quad(2, 0, 4, 4, {0, 0, 0, 0}).draw(r, engine::kTransparentTexture);
    });
    EXPECT_EQ(pixel_at(next, 1, 1), (Pixel{1, 2, 3, 255})) << "the built-in textures stay";
}

TEST_F(UiRenderInterfaceLavapipe, TheScissorLeavesEveryPixelOutsideItUntouched) {
    auto ui = make_interface();
    const auto image = frame(*ui, 64, 80, kBackdrop, [](auto& r) {
        // The region is x, y, width, height: pixels x 10-39 and y 20-59, as the inside test below
        // checks.
        r.set_scissor_region(10, 20, 30, 40);
        r.enable_scissor_region(true);
        Quad(0, 0, 64, 80, {250, 250, 250, 255}).draw(r, engine::kWhiteTexture);
        r.enable_scissor_region(false);
    });
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 10 && x < 40 && y >= 20 && y < 60;
            // ASSERT stops at the first wrong pixel rather than reporting up to 5,120 failures.
            ASSERT_EQ(pixel_at(image, x, y), inside ? (Pixel{250, 250, 250, 255}) : kBackdropPixel) << x << ", " << y;
        }
    }
}

TEST(UiFrameProjection, PixelsMapToClipSpaceWithTheOriginAtTheTopLeft) {
    // Row vectors: clip = (x, y, 0, 1) × m, so x takes m[0], m[4], m[12] and y takes m[1], m[5],
    // m[13].
    const auto clip = [](const engine::Matrix4& m, float x, float y) {
        return std::array<float, 2>{x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13]};
    };
    for (const auto [w, h] : {std::array<int, 2>{1280, 720}, std::array<int, 2>{3, 5}}) {
        const engine::Matrix4 projection = engine::projection_matrix(w, h);
        const float fw = static_cast<float>(w);
        const float fh = static_cast<float>(h);
        // The centre maps to 0, the top-left to (-1, 1) and the bottom-left to (-1, -1): y is
        // flipped so the pixel origin is at the top.
        EXPECT_EQ(clip(projection, fw / 2, fh / 2), (std::array<float, 2>{0, 0}));
        EXPECT_EQ(clip(projection, 0, fh), (std::array<float, 2>{-1, -1}));
        EXPECT_EQ(clip(projection, 0, 0), (std::array<float, 2>{-1, 1}));
        EXPECT_EQ(clip(projection, fw, fh), (std::array<float, 2>{1, -1}));
        // The depth scale is the same 0.0001 for both sizes.
        EXPECT_FLOAT_EQ(projection[10], 0.0001f);
    }
}

}  // namespace
}  // namespace vexoui::testing
