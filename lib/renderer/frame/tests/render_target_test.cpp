// Render targets: their scaled sizes, growth, clears, copies between colour and depth,
// RDRAM texels drawn through the changed-pixel mask, resolves and downsampling, on lavapipe.

#include <gtest/gtest.h>

#include <cstring>

#include "frame_gpu_fixture.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/texture_pool.hpp"
#include "vulkan_framebuffer.hpp"
#include "vulkan_texture.hpp"

namespace Lumora {
namespace {

using namespace tessel;
using test_support::Rgba;

// The static cast holds only because the fixture's device creates Vulkan textures. It reads back
// the description each texture was created with.
const RenderTextureDesc& targetDescOf(const std::unique_ptr<RenderTexture>& texture) {
    return static_cast<const VulkanTexture&>(*texture).desc();
}

constexpr Rgba opaqueBlack{0, 0, 0, 255};

TEST(RenderTargetScale, AlignResolutionScaleMakesTheWidthEven) {
    struct Case {
        float scale;
        float aligned;
    };
    // At 320 pixels wide, 1.5 gives 480 pixels, which is already even and stays. 1.503 gives
    // 480.96, which becomes 482, so the scale becomes 482/320. 0.001 gives 0.32, which becomes the
    // smallest even width, 2.
    const Case cases[] = {{1.5f, 1.5f}, {1.503f, 482.0f / 320.0f}, {1.0f, 1.0f}, {0.001f, 2.0f / 320.0f}};
    for (const Case& c : cases) {
        float scale[4] = {c.scale, 3.0f, 0.0f, 0.0f};
        RenderTarget::alignResolutionScale(320, scale);
        EXPECT_FLOAT_EQ(scale[0], c.aligned) << c.scale;
        EXPECT_EQ(scale[1], 3.0f) << "the vertical scale stays";
    }
}

TEST(RenderTargetScale, ComputeScaledSize) {
    struct Case {
        float sx, sy;
        std::uint32_t width, height, misalignment;
    };
    // On 320 × 240, a scale of 2.5 gives 800 × 600. A scale of 100 × 0.001 gives 32000 × 0.24,
    // which is held to 16384 wide and raised to 1 row.
    const Case cases[] = {
        {1.0f, 1.0f, 320, 240, 0},
        {3.0f, 3.0f, 960, 720, 0},
        {2.5f, 2.5f, 800, 600, 0},
        // Rows at the vertical scale would be 960 wide: 160 pixels off each side, 1 off the grid of 3.
        {2.0f, 3.0f, 640, 720, 2},
        {100.0f, 0.001f, 16384, 1, 0},
    };
    for (const Case& c : cases) {
        const float scale[4] = {c.sx, c.sy, 0.0f, 0.0f};
        const RenderTarget::ScaledSize size = RenderTarget::computeScaledSize(320, 240, scale);
        EXPECT_EQ(size.width, c.width) << c.sx << " x " << c.sy;
        EXPECT_EQ(size.height, c.height) << c.sx << " x " << c.sy;
        EXPECT_EQ(size.misalignment, c.misalignment) << c.sx << " x " << c.sy;
    }
}

class RenderTargetTest : public Testing::FrameGpuTest {
protected:
    // Only sampleCount is set; every other multisampling field keeps its default.
    static RenderMultisampling samples(std::uint32_t count) {
        RenderMultisampling multisampling;
        multisampling.sampleCount = count;
        return multisampling;
    }

    // A pooled RAM image: colours (or depths) with the mask of the texels that changed.
    TexturePool::Entry& ramImage(TexturePool& pool, bool depth, const void* values, std::uint32_t width,
                                 std::uint32_t height, const std::vector<std::uint8_t>& mask) {
        // textureA of the pooled entry receives the values and textureB the mask. Values are read
        // as width × height × 4 bytes, so `values` must hold that many whether it holds RGBA
        // texels or float depths.
        TexturePool::Entry& entry = pool.use(device.get(), depth, width, height, 0);
        std::vector<std::uint8_t> bytes(std::size_t{width} * height * 4);
        std::memcpy(bytes.data(), values, bytes.size());
        upload(*entry.textureA, bytes, width, height, width);
        upload(*entry.textureB, mask, width, height, width);
        return entry;
    }

    // Clears the target's attachment to `colour` without marking it written.
    void paintBehindItsBack(RenderTarget& target, const RenderColor& colour) {
        // Records a raw clear on the target's framebuffer instead of calling a RenderTarget
        // method, so `dirty` is left as it was. The resolve tests use this to see whether stale
        // contents get copied.
        record([&](RenderWorker& w) {
            const RenderTextureBarrier barrier{target.texture.get(), RenderTextureLayout::COLOR_WRITE};
            w.commandList->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
            w.commandList->setFramebuffer(target.framebuffer.get());
            w.commandList->clearColor(0, colour);
        });
    }
};

// resize returns true only when it makes a new texture, and each new texture raises
// textureRevision. Growing takes the larger value of each side, so 320 × 240 followed by 640 × 100
// gives 640 × 240.
TEST_F(RenderTargetTest, GrowsButNeverShrinks) {
    RenderTarget target(0x100000, RenderTarget::Color, samples(1), false);
    EXPECT_TRUE(target.isEmpty());
    EXPECT_TRUE(target.resize(worker.get(), 320, 240));
    const RenderTexture* first = target.texture.get();
    EXPECT_EQ(target.textureRevision, 1u);
    EXPECT_EQ(targetDescOf(target.texture).format, RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(target.resolvedTexture, nullptr) << "a single-sample target resolves into nothing";

    EXPECT_FALSE(target.resize(worker.get(), 100, 100));
    EXPECT_EQ(target.texture.get(), first);
    EXPECT_TRUE(target.resize(worker.get(), 640, 100));
    EXPECT_EQ(target.width, 640u);
    EXPECT_EQ(target.height, 240u) << "growing in width keeps the old height";
    EXPECT_EQ(targetDescOf(target.texture).width, 640u);
    EXPECT_EQ(target.textureRevision, 2u);

    // Depth targets are D32_FLOAT, and their format field equals depthBufferFormat().
    RenderTarget depth(0x100000, RenderTarget::Depth, samples(1), true);
    depth.resize(worker.get(), 64, 32);
    EXPECT_EQ(targetDescOf(depth.texture).format, RenderFormat::D32_FLOAT);
    EXPECT_EQ(depth.format, RenderTarget::depthBufferFormat());
}

TEST_F(RenderTargetTest, ClearedColourIsOpaqueBlack) {
    RenderTarget target(0, RenderTarget::Color, samples(1), false);
    target.resize(worker.get(), 8, 4);
    // clearColorTarget both marks the target dirty and fills every pixel with opaque black.
    record([&](RenderWorker& w) { target.clearColorTarget(&w); });
    EXPECT_TRUE(target.dirty);
    for (const Rgba& pixel : readPixels(*target.texture)) ASSERT_EQ(pixel, opaqueBlack);
}

TEST_F(RenderTargetTest, DepthCopiedIntoColourGivesItsDepthWords) {
    // Depth 1.0 is the console's depth word 0xFFFC, shown as RGBA5551 (31, 31, 30, 0);
    // depth 0.0 is word 0.
    const Rgba farWord{255, 255, 247, 0};
    const Rgba nearWord{0, 0, 0, 0};
    RenderTarget depth(0x200000, RenderTarget::Depth, samples(1), false);
    RenderTarget colour(0x200000, RenderTarget::Color, samples(1), false);
    depth.resize(worker.get(), 8, 4);
    colour.resize(worker.get(), 8, 4);

    // Column 0 of the RAM image changed to depth 0; the rest keeps the cleared 1.0.
    TexturePool pool;
    std::vector<float> depths(8 * 4, 0.0f);
    std::vector<std::uint8_t> mask(8 * 4, 0);
    // Byte row × 8 is column 0 of each row, so only the first texel of every row is marked as
    // changed.
    for (std::uint32_t row = 0; row < 4; ++row) mask[row * 8] = 1;
    TexturePool::Entry& ram = ramImage(pool, true, depths.data(), 8, 4, mask);
    record([&](RenderWorker& w) {
        depth.clearDepthTarget(&w);
        // copyFromRAM writes only the masked texels. Column 0 takes depth 0, and the other columns
        // keep the 1.0 from the clear.
        depth.copyFromRAM(&w, ram, 8, 4, 0, *library);
        colour.clearColorTarget(&w);
        // Rows 1 and 2 only; the rectangle reaching past the right edge is clipped.
        colour.copyFromTarget(&w, &depth, 0, 1, 100, 2, *library);
    });
    const std::vector<Rgba> pixels = readPixels(*colour.texture);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            // Rows 0 and 3 lie outside the copied rows and keep the clear. The copied pixels show
            // alpha 0 because the depth word's low bit maps to the RGBA5551 alpha.
            const Rgba expected = y == 0 || y == 3 ? opaqueBlack : (x == 0 ? nearWord : farWord);
            ASSERT_EQ(pixels[y * 8 + x], expected) << x << ", " << y;
        }
    }
}

TEST_F(RenderTargetTest, CopyOutsideTheTargetDrawsNothing) {
    RenderTarget depth(0, RenderTarget::Depth, samples(1), false);
    RenderTarget colour(0, RenderTarget::Color, samples(1), false);
    depth.resize(worker.get(), 8, 4);
    colour.resize(worker.get(), 8, 4);
    record([&](RenderWorker& w) {
        depth.clearDepthTarget(&w);
        colour.clearColorTarget(&w);
        // The rectangles are given as x, y, width and height. The first starts at x = 8 on an
        // 8-wide target, and the second spans x from -10 to 0, so both lie wholly outside the
        // target.
        colour.copyFromTarget(&w, &depth, 8, 0, 4, 4, *library);
        colour.copyFromTarget(&w, &depth, -10, 0, 10, 4, *library);
    });
    // Both calls return before binding anything, so the depth target never gets a copy descriptor
    // set.
    EXPECT_EQ(depth.copyDescriptorSet, nullptr) << "an empty rectangle records nothing";
    for (const Rgba& pixel : readPixels(*colour.texture)) ASSERT_EQ(pixel, opaqueBlack);
}

TEST_F(RenderTargetTest, RAMTexelsAreDrawnSquareAndCentredThroughTheMask) {
    // 8 × 2 texels on a target scaled (2, 1): square pixels at scale 1, centred across 16.
    RenderTarget target(0, RenderTarget::Color, samples(1), false);
    target.resize(worker.get(), 16, 2);
    // The scale is set after resize, so it changes only where copyFromRAM places the texels, not
    // the texture's size.
    target.resolutionScale[0] = 2.0f;
    target.resolutionScale[1] = 1.0f;
    std::vector<Rgba> texels(8 * 2);
    std::vector<std::uint8_t> mask(8 * 2, 1);
    // Each texel's red channel is 10 × i, so every texel reads back as a distinct colour.
    for (std::uint32_t i = 0; i < texels.size(); ++i) texels[i] = {static_cast<std::uint8_t>(10 * i), 200, 7, 255};
    // With texel (3, 0) unmasked, it lands at x = 4 + 3 = 7 on row 0 and shows the clear, which is
    // the hole in `inside`.
    mask[3] = 0;
    TexturePool pool;
    TexturePool::Entry& ram = ramImage(pool, false, texels.data(), 8, 2, mask);
    record([&](RenderWorker& w) {
        target.clearColorTarget(&w);
        target.copyFromRAM(&w, ram, 8, 2, 0, *library);
    });
    const std::vector<Rgba> pixels = readPixels(*target.texture);
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            // Eight texels centred across 16 pixels start at (16 − 8) / 2 = 4, so they cover x
            // from 4 to 11.
            const bool inside = x >= 4 && x < 12 && !(y == 0 && x == 7);
            const Rgba expected = inside ? texels[y * 8 + (x - 4)] : opaqueBlack;
            ASSERT_EQ(pixels[y * 16 + x], expected) << x << ", " << y;
        }
    }
}

class RenderTargetResolveTest : public RenderTargetTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        RenderTargetTest::SetUp();
        // If the base SetUp failed fatally, the library is not set up on a broken fixture.
        if (HasFatalFailure()) return;
        // Every resolve test runs twice, once for each value of setupLibrary's second argument,
        // with 4 samples.
        setupLibrary(4, GetParam());
    }
};

TEST_P(RenderTargetResolveTest, ResolvesOnlyWhatWasWritten) {
    RenderTarget target(0x300000, RenderTarget::Color, samples(4), false);
    target.resize(worker.get(), 8, 8);
    // A 4-sample target keeps a single-sample resolvedTexture beside it, and getResolvedTexture
    // returns that texture.
    ASSERT_NE(target.resolvedTexture, nullptr);
    EXPECT_EQ(targetDescOf(target.resolvedTexture).multisampling.sampleCount, 1u);
    EXPECT_EQ(targetDescOf(target.texture).multisampling.sampleCount, 4u);
    EXPECT_EQ(target.getResolvedTexture(), target.resolvedTexture.get());

    record([&](RenderWorker& w) {
        target.resolveTarget(&w, *library);
    });
    EXPECT_EQ(target.resolveDescriptorSet, nullptr) << "a target never written resolves nothing";

    record([&](RenderWorker& w) {
        target.clearColorTarget(&w);
        target.resolveTarget(&w, *library);
    });
    // A resolve clears `dirty`, so the same contents are not resolved again.
    EXPECT_FALSE(target.dirty);
    for (const Rgba& pixel : readPixels(*target.resolvedTexture)) ASSERT_EQ(pixel, opaqueBlack);

    // The red paint leaves `dirty` false, so the next resolve skips it and the resolved texture
    // stays black. Only after markDirty does the red reach it.
    paintBehindItsBack(target, {1.0f, 0.0f, 0.0f, 1.0f});
    record([&](RenderWorker& w) { target.resolveTarget(&w, *library); });
    for (const Rgba& pixel : readPixels(*target.resolvedTexture)) ASSERT_EQ(pixel, opaqueBlack) << "not dirty";

    target.markDirty();
    record([&](RenderWorker& w) { target.resolveTarget(&w, *library); });
    for (const Rgba& pixel : readPixels(*target.resolvedTexture)) ASSERT_EQ(pixel, (Rgba{255, 0, 0, 255}));
}

TEST_P(RenderTargetResolveTest, ResolveFromTargetTakesTheSourceRegionAndScales) {
    RenderTarget source(0x300000, RenderTarget::Color, samples(4), false);
    RenderTarget destination(0, RenderTarget::Color, samples(1), false);
    source.resize(worker.get(), 8, 4);
    destination.resize(worker.get(), 4, 8);
    source.resolutionScale[0] = 2.0f;
    source.resolutionScale[1] = 3.0f;
    source.downsampleMultiplier = 2;
    // These values are arbitrary; the checks after the copy only show that resolveFromTarget
    // carries them over to the destination.
    source.misalignX = 5;
    source.misalignCorrection = -1;
    record([&](RenderWorker& w) {
        destination.clearColorTarget(&w);
        source.clearColorTarget(&w);
    });
    paintBehindItsBack(source, {0.0f, 1.0f, 0.0f, 1.0f});
    // The source is still dirty from its clear, so the green painted afterwards is what gets
    // resolved.
    record([&](RenderWorker& w) { destination.resolveFromTarget(&w, &source, *library); });

    const std::vector<Rgba> pixels = readPixels(*destination.texture);
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            // Only the 4 source rows reach the 8-row destination; rows 4 to 7 keep the
            // destination's clear.
            ASSERT_EQ(pixels[y * 4 + x], y < 4 ? Rgba({0, 255, 0, 255}) : opaqueBlack) << x << ", " << y;
        }
    }
    EXPECT_EQ(destination.resolutionScale[0], 2.0f);
    EXPECT_EQ(destination.resolutionScale[1], 3.0f);
    EXPECT_EQ(destination.downsampleMultiplier, 2u);
    EXPECT_EQ(destination.misalignX, 5);
    EXPECT_EQ(destination.misalignCorrection, -1);
}

INSTANTIATE_TEST_SUITE_P(HardwareResolve, RenderTargetResolveTest, ::testing::Bool());

TEST_F(RenderTargetTest, ConvertedTexelsOfAMultisampledTargetGoToItsResolvedTexture) {
    // The present queue's RAM image, already in the target's format, copied into a target
    // that the manager made multisampled.
    setupLibrary(4);
    RenderTarget target(0x300000, RenderTarget::Color, samples(4), false);
    target.resize(worker.get(), 8, 4);
    // The texture is already in the target's RGBA8 format. This overload of copyFromRAM takes it
    // directly, with no mask and no library.
    auto converted = device->createTexture(texture2DDesc(8, 4, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE));
    std::vector<std::uint8_t> bytes(8 * 4 * 4);
    // The buffer holds 8 × 4 × 4 = 128 bytes, so byte i is simply i with no wraparound, and every
    // channel can be checked exactly.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    upload(*converted, bytes, 8, 4, 8);
    record([&](RenderWorker& w) {
        target.clearColorTarget(&w);
        target.copyFromRAM(&w, converted.get(), 8, 4);
        target.resolveTarget(&w, *library);
    });
    const std::vector<Rgba> pixels = readPixels(*target.getResolvedTexture());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        ASSERT_EQ(pixels[i], (Rgba{bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]})) << i;
    }
}

TEST_F(RenderTargetTest, RegionResolveOnlyWhereTheDeviceOffersIt) {
    // Vulkan always offers it; Direct3D 12 may not, and then the shader resolves.
    setupLibrary(4, true);
    for (const bool regionResolve : {true, false}) {
        RenderDeviceCapabilities capabilities = device->getCapabilities();
        // CapabilitiesOverride wraps the device with resolveModes toggled. The worker is built on
        // the wrapper so that the targets see the faked capabilities.
        capabilities.resolveModes = regionResolve;
        Testing::CapabilitiesOverride faked(*device, capabilities);
        RenderWorker fakedWorker(&faked, "Faked", RenderCommandListType::DIRECT);

        RenderTarget source(0x300000, RenderTarget::Color, samples(4), false);
        RenderTarget destination(0, RenderTarget::Color, samples(1), false);
        source.resize(&fakedWorker, 8, 4);
        destination.resize(&fakedWorker, 8, 4);
        {
            // The clear and the resolve are recorded in separate executions, so the blue paint
            // between them lands after the clear and before the resolve.
            RenderWorkerExecution execution(&fakedWorker);
            source.clearColorTarget(&fakedWorker);
        }
        paintBehindItsBack(source, {0.0f, 0.0f, 1.0f, 1.0f});
        {
            RenderWorkerExecution execution(&fakedWorker);
            destination.resolveFromTarget(&fakedWorker, &source, *library);
        }
        EXPECT_EQ(source.resolveDescriptorSet == nullptr, regionResolve) << "the shader path reads the source's set";
        // The source is still dirty from its clear, so both paths must copy the blue painted after
        // it.
        for (const Rgba& pixel : readPixels(*destination.texture)) ASSERT_EQ(pixel, (Rgba{0, 0, 255, 255}));
    }
}

TEST_F(RenderTargetTest, DownsamplingAveragesBlocks) {
    RenderTarget target(0, RenderTarget::Color, samples(1), false);
    target.resize(worker.get(), 8, 4);
    // 2 × 2 blocks of one colour each, block i = (40 i, 255 - 40 i, 9, 255).
    std::vector<Rgba> texels(8 * 4);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            // Pixels are grouped into 2 × 2 blocks numbered row-major across the 4 × 2 grid of
            // blocks. For example, pixels x 2–3, y 0–1 form block 1 with the colour (40, 215, 9,
            // 255).
            const auto block = static_cast<std::uint8_t>((y / 2) * 4 + x / 2);
            texels[y * 8 + x] = {static_cast<std::uint8_t>(40 * block), static_cast<std::uint8_t>(255 - 40 * block), 9,
                                 255};
        }
    }
    TexturePool pool;
    TexturePool::Entry& ram = ramImage(pool, false, texels.data(), 8, 4, std::vector<std::uint8_t>(8 * 4, 1));
    record([&](RenderWorker& w) {
        target.clearColorTarget(&w);
        target.copyFromRAM(&w, ram, 8, 4, 0, *library);
        target.downsampleTarget(&w, *library);
    });
    ASSERT_NE(target.downsampledTexture, nullptr) << "multiplier 1 still makes its own texture";
    EXPECT_NE(target.downsampledTexture.get(), target.texture.get());
    EXPECT_EQ(targetDescOf(target.downsampledTexture).width, 8u);
    EXPECT_EQ(targetDescOf(target.downsampledTexture).height, 4u);
    // At multiplier 1 the downsampled texture is the same size as the target and holds the texels
    // unchanged.
    EXPECT_EQ(readPixels(*target.downsampledTexture), texels);

    // At multiplier 2 the result is 4 × 2. Each block has one colour, so its average equals its
    // top-left texel, which is what the loop compares against.
    target.downsampleMultiplier = 2;
    record([&](RenderWorker& w) { target.downsampleTarget(&w, *library); });
    EXPECT_EQ(target.downsampledFactor, 2u);
    ASSERT_EQ(targetDescOf(target.downsampledTexture).width, 4u);
    ASSERT_EQ(targetDescOf(target.downsampledTexture).height, 2u);
    const std::vector<Rgba> reduced = readPixels(*target.downsampledTexture);
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) ASSERT_EQ(reduced[y * 4 + x], texels[y * 2 * 8 + x * 2]) << x << ", " << y;
    }
}

}  // namespace
}  // namespace Lumora
