// The VI composition pass: where the image sits in the window, what the shader is told,
// and the drawn result on lavapipe.

#include "lumora/app/vi_renderer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "application_fixture.hpp"
#include "lumora/shader_library.hpp"
#include "texture_desc.hpp"
#include "vulkan_draw_fixture.hpp"

namespace Lumora {
namespace {

using lumora_testing::standardVI;

// One window size and downsampling factor with the viewport and scissor placeVIImage must return;
// the scissor holds left, top, right and bottom edges.
struct PlacementCase {
    float windowWidth;
    float windowHeight;
    std::uint32_t downsampling;
    tessel::RenderViewport viewport;
    tessel::RenderRect scissor;
};

TEST(VIPlacement, ImageKeepsItsAspectRatioCentredInTheWindow) {
    const float scale[2] = {4.0f, 4.0f};
    // The 320 x 240 image at scale 4 is 1280 x 960. A 1920 x 1080 window fits it at 1440 x 1080
    // with 240 on each side, a 1000 x 1000 window at 1000 x 750 with 125 above and below, and
    // downsampling 2 leaves the placement unchanged.
    const PlacementCase cases[] = {
        {1920, 1080, 1, {240, 0, 1440, 1080, 0, 1}, {240, 0, 1680, 1080}},
        {1000, 1000, 1, {0, 125, 1000, 750, 0, 1}, {0, 125, 1000, 875}},
        {1920, 1080, 2, {240, 0, 1440, 1080, 0, 1}, {240, 0, 1680, 1080}},
        {1000, 1000, 2, {0, 125, 1000, 750, 0, 1}, {0, 125, 1000, 875}},
        // Halves of the centring round away from zero.
        {1001, 750, 1, {0.5f, 0, 1000, 750, 0, 1}, {1, 0, 1001, 750}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.windowWidth << " x " << c.windowHeight << " / " << c.downsampling);
        const VIPlacement placement = placeVIImage(320, 240, scale, c.downsampling, c.windowWidth, c.windowHeight);
        EXPECT_FLOAT_EQ(placement.viewport.x, c.viewport.x);
        EXPECT_FLOAT_EQ(placement.viewport.y, c.viewport.y);
        EXPECT_FLOAT_EQ(placement.viewport.width, c.viewport.width);
        EXPECT_FLOAT_EQ(placement.viewport.height, c.viewport.height);
        EXPECT_EQ(placement.viewport.minDepth, 0.0f);
        EXPECT_EQ(placement.viewport.maxDepth, 1.0f);
        EXPECT_EQ(placement.scissor.left, c.scissor.left);
        EXPECT_EQ(placement.scissor.top, c.scissor.top);
        EXPECT_EQ(placement.scissor.right, c.scissor.right);
        EXPECT_EQ(placement.scissor.bottom, c.scissor.bottom);
    }
}

// With scale 4 x 3 the texture size is the VI view times the scale over the downsampling: 320 x 4
// = 1280 and 240 x 3 = 720 at 1, and 1280 / 2 = 640 at 2. The view size is the window size passed
// in.
TEST(VIPlacement, PushConstantsHalveWithDownsamplingAndCarryTheGamma) {
    const float scale[2] = {4.0f, 3.0f};
    VI vi = standardVI();
    const VIPushConstants plain = viPushConstants(vi, scale, 1, 1280, 720);
    EXPECT_EQ(plain.viewWidth, 1280.0f);
    EXPECT_EQ(plain.viewHeight, 720.0f);
    EXPECT_EQ(plain.textureWidth, 1280.0f);
    EXPECT_EQ(plain.textureHeight, 720.0f);
    EXPECT_EQ(plain.gamma, 1.0f) << "status without the gamma bit";

    // With the gamma bit set, gamma leaves 1.0 and is checked by its exact bit pattern, so any
    // change in how it is computed fails.
    vi.status |= VI::gammaEnableBit;
    const VIPushConstants halved = viPushConstants(vi, scale, 2, 640, 360);
    EXPECT_EQ(halved.viewWidth, 640.0f);
    EXPECT_EQ(halved.viewHeight, 360.0f);
    EXPECT_EQ(halved.textureWidth, 640.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(halved.gamma), 0x3EE8BA2Eu);
}

TEST(VIRegisters, ViewRectangleAndVisibility) {
    // standardVI gives a visible 320 x 240 view with fbSiz 2; each copy below changes one register
    // to break that.
    const VI vi = standardVI();
    const auto view = vi.viewRectangle();
    EXPECT_EQ(view[0], 320u);
    EXPECT_EQ(view[1], 240u);
    EXPECT_TRUE(vi.isVisible());
    EXPECT_EQ(vi.fbSiz(), 2u);

    VI blank = vi;
    blank.status = VI::colorTypeBlank;
    EXPECT_FALSE(blank.isVisible());
    VI noStart = vi;
    noStart.hStart = 0;
    EXPECT_FALSE(noStart.isVisible());
    VI reversed = vi;
    // The upper half holds the start 515 and the lower half the end 35, so the pair ends before it
    // starts and the height is 0.
    reversed.vStart = (515u << 16) | 35u;
    EXPECT_EQ(reversed.viewRectangle()[1], 0u) << "a pair ending before its start shows nothing";
}

// A swap chain that only has a size: the pass reads nothing else of it.
class SizedSwapChain final : public tessel::RenderSwapChain {
public:
    // Only the size is real: present and acquire fail and no textures exist, so the pass must not
    // depend on anything beyond width and height.
    SizedSwapChain(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}
    bool present(std::uint32_t, tessel::RenderCommandSemaphore* const*, std::uint32_t) override { return false; }
    void wait() override {}
    bool resize() override { return false; }
    bool needsResize() const override { return false; }
    void setVsyncEnabled(bool) override {}
    bool isVsyncEnabled() const override { return false; }
    std::uint32_t getWidth() const override { return width_; }
    std::uint32_t getHeight() const override { return height_; }
    tessel::RenderTexture* getTexture(std::uint32_t) const override { return nullptr; }
    std::uint32_t getTextureCount() const override { return 0; }
    bool acquireTexture(tessel::RenderCommandSemaphore*, std::uint32_t*) override { return false; }
    tessel::RenderWindow* getWindow() const override { return nullptr; }
    bool isEmpty() const override { return false; }
    std::uint32_t getRefreshRate() const override { return 0; }

private:
    std::uint32_t width_;
    std::uint32_t height_;
};

using tessel::RenderFormat;
using tessel::RenderTextureLayout;

// 0xRRGGBB of the four quadrants of the known image.
constexpr std::uint32_t quadrantColours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// Draws through the real VI pass into a 640 x 360 render target on DrawTest's Vulkan device and
// reads the result back.
class VIRendererLavapipeTest : public tessel::test_support::DrawTest {
protected:
    static constexpr std::uint32_t windowWidth = 640;
    static constexpr std::uint32_t windowHeight = 360;

    void SetUp() override {
        DrawTest::SetUp();
        // A failed base SetUp has already recorded a fatal failure; returning here avoids creating
        // resources without a device.
        if (HasFatalFailure()) return;
        library = std::make_unique<ShaderLibrary>(false, false);
        library->setupCommonShaders(renderInterface.get(), device.get());
        // The linear VI pipeline must exist before any test draws.
        ASSERT_NE(library->videoInterfaceLinear.pipeline, nullptr);
        source = device->createTexture(
            tessel::test_support::textureDescOf(320, 240, RenderFormat::R8G8B8A8_UNORM, tessel::RenderTextureFlag::NONE));
        std::vector<std::uint8_t> texels(320 * 240 * 4);
        for (std::uint32_t y = 0; y < 240; ++y) {
            for (std::uint32_t x = 0; x < 320; ++x) {
                // Quadrant index: add 2 for the lower half and 1 for the right half, so 0 is
                // top-left and 3 is bottom-right.
                const std::uint32_t colour = quadrantColours[(y >= 120 ? 2 : 0) + (x >= 160 ? 1 : 0)];
                std::uint8_t* texel = &texels[(y * 320 + x) * 4];
                // Bytes go in R, G, B, A order to match the R8G8B8A8 source format.
                texel[0] = colour >> 16;
                texel[1] = (colour >> 8) & 0xFF;
                texel[2] = colour & 0xFF;
                texel[3] = 0xFF;
            }
        }
        upload(*source, texels, 320, 240, 320);
        // The target is B8G8R8A8, so pixel() reorders its bytes back into 0xRRGGBB.
        target = device->createTexture(tessel::test_support::textureDescOf(
            windowWidth, windowHeight, RenderFormat::B8G8R8A8_UNORM, tessel::RenderTextureFlag::RENDER_TARGET));
        targetFramebuffer = framebufferOf(*target);
    }

    void TearDown() override {
        // Everything made from the base fixture's device is released before DrawTest::TearDown
        // runs.
        renderer.reset();
        targetFramebuffer.reset();
        target.reset();
        source.reset();
        library.reset();
        DrawTest::TearDown();
    }

    void compose(UserConfiguration::Filtering filtering) {
        run([&](tessel::RenderCommandList& commands) {
            // Both textures move to the layouts the draw needs, and the clear to opaque black is
            // what the bars are checked against.
            moveTo(commands, *source, RenderTextureLayout::SHADER_READ, tessel::RenderBarrierStage::GRAPHICS);
            moveTo(commands, *target, RenderTextureLayout::COLOR_WRITE, tessel::RenderBarrierStage::GRAPHICS);
            commands.setFramebuffer(targetFramebuffer.get());
            commands.clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
            VIRenderer::RenderParams params;
            params.device = device.get();
            params.commandList = &commands;
            params.texture = source.get();
            params.swapChain = &swapChain;
            params.shaderLibrary = library.get();
            params.textureWidth = 320;
            params.textureHeight = 240;
            params.filtering = filtering;
            // standardVI supplies the 320 x 240 view that the placement is computed from.
            params.vi = standardVI();
            renderer->render(params);
        });
    }

    // 0xRRGGBB of one pixel of the window-sized target.
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) {
        // The first call reads the whole target back and later calls reuse that copy, so pixels
        // show the composition done before the first call.
        if (pixels.empty()) pixels = readback(*target, windowWidth, windowHeight, windowWidth, windowWidth * windowHeight * 4);
        const std::uint8_t* bgra = &pixels[(y * windowWidth + x) * 4];
        return (std::uint32_t{bgra[2]} << 16) | (std::uint32_t{bgra[1]} << 8) | bgra[0];
    }

    std::unique_ptr<ShaderLibrary> library;
    SizedSwapChain swapChain{windowWidth, windowHeight};
    std::unique_ptr<VIRenderer> renderer = std::make_unique<VIRenderer>();
    std::unique_ptr<tessel::RenderTexture> source;
    std::unique_ptr<tessel::RenderTexture> target;
    std::unique_ptr<tessel::RenderFramebuffer> targetFramebuffer;
    std::vector<std::uint8_t> pixels;
};

TEST_F(VIRendererLavapipeTest, KnownImageLandsBetweenTheBlackBars) {
    compose(UserConfiguration::Filtering::Nearest);
    // 640 x 360 keeps 4:3 at 480 x 360 from x = 80: bars on both sides.
    for (std::uint32_t y : {0u, 180u, 359u}) {
        EXPECT_EQ(pixel(0, y), 0x000000u) << y;
        EXPECT_EQ(pixel(79, y), 0x000000u) << y;
        EXPECT_EQ(pixel(560, y), 0x000000u) << y;
        EXPECT_EQ(pixel(639, y), 0x000000u) << y;
    }
    // 480 columns from x = 80 split at 320: the left half of the image spans 80 to 319 and the
    // right half 320 to 559, while the top half spans rows 0 to 179.
    EXPECT_EQ(pixel(80, 0), quadrantColours[0]);
    EXPECT_EQ(pixel(200, 90), quadrantColours[0]);
    EXPECT_EQ(pixel(440, 90), quadrantColours[1]);
    EXPECT_EQ(pixel(200, 270), quadrantColours[2]);
    EXPECT_EQ(pixel(440, 270), quadrantColours[3]);
    EXPECT_EQ(pixel(559, 359), quadrantColours[3]);
}

TEST_F(VIRendererLavapipeTest, DescriptorSetIsRebuiltOnlyWhenTheSamplerChanges) {
    compose(UserConfiguration::Filtering::Linear);
    // Descriptor sets are compared by pointer: the same pointer means the set was not rebuilt.
    const VideoInterfaceDescriptorSet* linear = renderer->descriptorSet();
    ASSERT_NE(linear, nullptr);
    compose(UserConfiguration::Filtering::AntiAliasedPixelScaling);
    EXPECT_EQ(renderer->descriptorSet(), linear) << "pixel scaling samples linearly too";
    // Read after the second composition, because the readback happens on the first pixel call.
    EXPECT_EQ(pixel(440, 270), quadrantColours[3]);
    compose(UserConfiguration::Filtering::Nearest);
    // Nearest needs a different sampler, so a new descriptor set replaces the linear one.
    EXPECT_NE(renderer->descriptorSet(), linear);
}

}  // namespace
}  // namespace Lumora
