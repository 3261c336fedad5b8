// The full-screen vertex stage and the three video-interface passes on lavapipe, against
// references computed per output pixel.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "lumora/descriptor_sets.hpp"
#include "shader_pass_fixture.hpp"

namespace Lumora {
namespace {

using namespace tessel;
using tessel::test_support::Rgba;

// Gamma exponent for the first test; the other tests use 1.0 to isolate the sampling.
constexpr float viGamma = 0.45454544f;

struct Vec2 {
    float x;
    float y;
};

// Colours per channel in [0, 1], read as the samplers read the input.
struct Image {
    std::uint32_t width;
    std::uint32_t height;
    std::vector<Rgba> pixels;

    // Coordinates outside the image return the border colour, opaque black, like the border
    // samplers the tests use.
    float channel(int x, int y, int c) const {
        if (x < 0 || y < 0 || x >= static_cast<int>(width) || y >= static_cast<int>(height)) {
            return c == 3 ? 1.0f : 0.0f;  // the border is opaque black
        }
        return pixels[y * width + x][c] / 255.0f;
    }
    float nearest(Vec2 t, int c) const {
        // Scales t into texel units and floors it, so a texel covers [i/width, (i+1)/width).
        return channel(static_cast<int>(std::floor(t.x * width)), static_cast<int>(std::floor(t.y * height)), c);
    }
    float linear(Vec2 t, int c) const {
        // Texel centres lie at i + 0.5, so 0.5 is subtracted: t.x * width = 1.0 gives u = 0.5,
        // blending texels 0 and 1 equally.
        const float u = t.x * width - 0.5f;
        const float v = t.y * height - 0.5f;
        const int x = static_cast<int>(std::floor(u));
        const int y = static_cast<int>(std::floor(v));
        const float fx = u - x;
        const float fy = v - y;
        const float top = channel(x, y, c) * (1 - fx) + channel(x + 1, y, c) * fx;
        const float bottom = channel(x, y + 1, c) * (1 - fx) + channel(x + 1, y + 1, c) * fx;
        return top * (1 - fy) + bottom * fy;
    }
};

class VideoInterfaceTest : public Testing::ShaderPassTest {
protected:
    void SetUp() override {
        ShaderPassTest::SetUp();
        // If the base setup failed (for example, no device), nothing is created.
        if (HasFatalFailure()) return;
        // A fixed seed gives the same opaque 8 by 6 input on every run.
        std::mt19937 random(5);
        input.width = 8;
        input.height = 6;
        for (std::uint32_t i = 0; i < input.width * input.height; ++i) {
            input.pixels.push_back({static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                    static_cast<std::uint8_t>(random()), 255});
        }
        inputTexture = rgbaInput(input.width, input.height, input.pixels);
    }
    void TearDown() override {
        // The input texture is released before the base class tears down the device and the rest.
        inputTexture.reset();
        ShaderPassTest::TearDown();
    }

    // The pass drawn into a target of the swap-chain format, read back as RGBA.
    std::vector<Rgba> draw(const PipelineRecord& record, const RenderSampler* sampler, const VideoInterfaceCB& cb,
                           std::uint32_t width, std::uint32_t height) {
        const RenderFormat format = device->getCapabilities().swapChainFormat;
        auto target = texture2D(width, height, format, RenderTextureFlag::RENDER_TARGET);
        auto framebuffer = framebufferOf(*target);
        VideoInterfaceDescriptorSet set(sampler, device.get());
        set.descriptorSet->setTexture(set.gInput, inputTexture.get(), RenderTextureLayout::SHADER_READ);
        run([&](RenderCommandList& commands) {
            moveTo(commands, *target, RenderTextureLayout::COLOR_WRITE, RenderBarrierStage::GRAPHICS);
            drawFullScreen(commands, *framebuffer, record, set.descriptorSet.get(), &cb);
        });
        std::vector<Rgba> pixels = readPixels(*target);
        if (format == RenderFormat::B8G8R8A8_UNORM) {
            // A BGRA target is read back with red and blue swapped, so they are swapped back to
            // compare as RGBA.
            for (Rgba& pixel : pixels) std::swap(pixel[0], pixel[2]);
        }
        return pixels;
    }

    // Steps 2 to 4 of the pass for the texture coordinate t.
    Rgba expectedAt(Vec2 t, const VideoInterfaceCB& cb, bool linear) const {
        // The fraction of the texture the video covers: 5/8 and 4/6 in the tests.
        const Vec2 area{cb.videoResolution[0] / cb.textureResolution[0],
                        cb.videoResolution[1] / cb.textureResolution[1]};
        // Outside the video area colour is forced to black, but alpha stays 255.
        const float inside = (t.x < area.x && t.y < area.y) ? 1.0f : 0.0f;
        const Vec2 h{0.5f / cb.textureResolution[0], 0.5f / cb.textureResolution[1]};
        // Sampling stays half a texel inside the area, so linear filtering never blends the border
        // or texels beyond the video; with 8 texels the x range is 0.0625 to 0.5625.
        const Vec2 clamped{std::clamp(t.x, h.x, area.x - h.x), std::clamp(t.y, h.y, area.y - h.y)};
        Rgba result{0, 0, 0, 255};
        for (int c = 0; c < 3; ++c) {
            const float sample = linear ? input.linear(clamped, c) : input.nearest(clamped, c);
            // Gamma is applied to the sampled value before the area mask and the rounding to 8
            // bits.
            result[c] = static_cast<std::uint8_t>(std::lround(std::pow(sample, cb.gamma) * inside * 255.0f));
        }
        return result;
    }

    void expectNear(const std::vector<Rgba>& pixels, std::uint32_t width, std::uint32_t height, int tolerance,
                    const std::function<Rgba(std::uint32_t, std::uint32_t)>& expected) {
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const Rgba want = expected(x, y);
                const Rgba got = pixels[y * width + x];
                for (int c = 0; c < 4; ++c) {
                    // Alpha is checked too, and the first channel outside the tolerance stops the
                    // test.
                    ASSERT_LE(std::abs(got[c] - want[c]), tolerance)
                        << "pixel " << x << ", " << y << " channel " << c << ": " << int(got[c]) << " against "
                        << int(want[c]);
                }
            }
        }
    }

    static Vec2 uvOf(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
        // Centre of pixel (x, y) in [0, 1] target coordinates.
        return {(x + 0.5f) / width, (y + 0.5f) / height};
    }

    Image input;
    std::unique_ptr<RenderTexture> inputTexture;
};

TEST_F(VideoInterfaceTest, NearestShowsTheVideoAreaWithGamma) {
    const VideoInterfaceCB cb{{5, 4}, {8, 6}, viGamma};
    constexpr std::uint32_t width = 20, height = 16;
    const auto pixels = draw(library->videoInterfaceNearest, library->nearestSamplers.borderBorder.get(), cb, width,
                             height);
    expectNear(pixels, width, height, 1, [&](std::uint32_t x, std::uint32_t y) {
        const Vec2 uv = uvOf(x, y, width, height);
        // Scaling by the area makes the whole target span only the video area.
        return expectedAt({uv.x * 5 / 8, uv.y * 4 / 6}, cb, false);
    });
    // uv (0, 0) lies at the target's top-left: its first pixel shows texel (0, 0).
    const Rgba first = input.pixels[0];
    EXPECT_NEAR(pixels[0][0], std::lround(std::pow(first[0] / 255.0f, viGamma) * 255), 1);
}

TEST_F(VideoInterfaceTest, LinearStaysHalfATexelInsideTheVideoArea) {
    const VideoInterfaceCB cb{{5, 4}, {8, 6}, 1.0f};
    constexpr std::uint32_t width = 23, height = 13;
    const auto pixels = draw(library->videoInterfaceLinear, library->linearSamplers.borderBorder.get(), cb, width,
                             height);
    expectNear(pixels, width, height, 2, [&](std::uint32_t x, std::uint32_t y) {
        const Vec2 uv = uvOf(x, y, width, height);
        return expectedAt({uv.x * 5 / 8, uv.y * 4 / 6}, cb, true);
    });
    // Corners take exactly their corner texel: neither the border nor the texels past the
    // video area bleed in.
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(pixels[0][c], input.pixels[0][c], 1);
        // The last pixel clamps to the area's far corner, texel (4, 3) of the 8-wide input, which
        // is index 3 * 8 + 4.
        EXPECT_NEAR(pixels[width * height - 1][c], input.pixels[3 * 8 + 4][c], 1);
    }
}

TEST_F(VideoInterfaceTest, PixelScalingKeepsTexelMiddlesFlat) {
    const VideoInterfaceCB cb{{5, 4}, {8, 6}, 1.0f};
    constexpr std::uint32_t width = 40, height = 32;
    const auto pixels = draw(library->videoInterfacePixelScaling, library->linearSamplers.borderBorder.get(), cb,
                             width, height);
    const Vec2 screenWidth{5.0f / width, 4.0f / height};  // fwidth of q: one axis each
    expectNear(pixels, width, height, 2, [&](std::uint32_t x, std::uint32_t y) {
        const Vec2 uv = uvOf(x, y, width, height);
        const Vec2 q{uv.x * 5, uv.y * 4};
        // f is the texel edge nearest q, in texel units.
        const Vec2 f{std::floor(q.x + 0.5f), std::floor(q.y + 0.5f)};
        // Dividing by one screen pixel's width of q makes the blend a ramp one screen pixel wide
        // at each texel edge, and the clamp keeps every other point at its texel's centre.
        const Vec2 sharp{std::clamp(f.x + (q.x - f.x) / screenWidth.x, f.x - 0.5f, f.x + 0.5f),
                         std::clamp(f.y + (q.y - f.y) / screenWidth.y, f.y - 0.5f, f.y + 0.5f)};
        // Divides by the texture resolution to turn texel units back into texture coordinates.
        return expectedAt({sharp.x / 8, sharp.y / 6}, cb, true);
    });
    // Eight screen pixels per texel: the middle ones show the texel unblended.
    for (std::uint32_t x = 10; x < 14; ++x) {
        // 40 pixels over 5 texels is 8 per texel, so columns 10 to 13 of row 3 lie well inside
        // texel (1, 0).
        for (int c = 0; c < 3; ++c) EXPECT_EQ(pixels[3 * width + x][c], input.pixels[1][c]) << x;
    }
}

}  // namespace
}  // namespace Lumora
