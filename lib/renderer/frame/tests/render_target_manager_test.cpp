// The render-target manager (one target per key, overrides, settings of new targets) and
// the render-framebuffer manager's attachments, on lavapipe.

#include <gtest/gtest.h>

#include "frame_gpu_fixture.hpp"
#include "lumora/frame/render_target_manager.hpp"
#include "vulkan_framebuffer.hpp"
#include "vulkan_texture.hpp"

namespace Lumora {
namespace {

using namespace tessel;

// Checks isEmpty: a key is empty when its second or fourth argument is zero, but a zero first
// argument is not enough. Each of the four keys in the loop differs from `key` in exactly one
// argument, so all four must digest differently.
TEST(RenderTargetKeys, EmptyAndDigest) {
    EXPECT_TRUE(RenderTargetKey(0x100, 0, 2, 1).isEmpty());
    EXPECT_TRUE(RenderTargetKey(0x100, 320, 2, 0).isEmpty());
    EXPECT_FALSE(RenderTargetKey(0, 320, 2, 1).isEmpty());
    // The digest covers every field.
    const RenderTargetKey key(0x100, 320, 2, 1);
    for (const RenderTargetKey& other : {RenderTargetKey(0x104, 320, 2, 1), RenderTargetKey(0x100, 321, 2, 1),
                                         RenderTargetKey(0x100, 320, 3, 1), RenderTargetKey(0x100, 320, 2, 2)}) {
        EXPECT_NE(key.digest(), other.digest());
    }
    // The framebuffer key holds a colour key, a depth key and outputIndex. Changing only
    // outputIndex must change its digest, or the two output indices would share one cached
    // framebuffer.
    RenderFramebufferKey pair{key, RenderTargetKey(0x200, 320, 2, 2), 0};
    RenderFramebufferKey output = pair;
    output.outputIndex = 1;
    EXPECT_NE(pair.digest(), output.digest());
}

// Without an override, get returns the same pointer for a key whether or not the second argument
// is true. A new target takes its address and kind from the key's first and fourth arguments.
TEST(RenderTargetManagerKeys, OneTargetPerKey) {
    RenderTargetManager manager;
    const RenderTargetKey key(0x100000, 320, 2, 1);
    RenderTarget* target = manager.get(key);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(manager.get(key), target);
    EXPECT_EQ(manager.get(key, true), target);
    EXPECT_TRUE(target->isEmpty()) << "callers size a new target";
    EXPECT_EQ(target->address, 0x100000u);
    EXPECT_EQ(target->kind, 1u);
    // Each key here differs from `key` in one of the second, third or fourth arguments, and each
    // gets a separate target even at the same address.
    for (const RenderTargetKey& other : {RenderTargetKey(0x100000, 640, 2, 1), RenderTargetKey(0x100000, 320, 3, 1),
                                         RenderTargetKey(0x100000, 320, 2, 2)}) {
        EXPECT_NE(manager.get(other), target);
    }
    // The target made for kind 2 at the same address carries kind 2, so targets are told apart by
    // kind as well as by address.
    EXPECT_EQ(manager.get(RenderTargetKey(0x100000, 320, 2, 2))->kind, 2u);
}

// An override replaces the manager's own target for plain lookups only. Passing true as the second
// argument bypasses it.
TEST(RenderTargetManagerKeys, OverridesUnlessIgnored) {
    RenderTargetManager manager;
    const RenderTargetKey key(0x100000, 320, 2, 1);
    RenderTarget interpolation(0, RenderTarget::Color, {}, false);
    manager.setOverride(key, &interpolation);
    EXPECT_EQ(manager.get(key), &interpolation);
    RenderTarget* own = manager.get(key, true);
    EXPECT_NE(own, &interpolation) << "presentation sees the framebuffer's own target, made on first use";
    // A key with no override gives the same target either way.
    EXPECT_EQ(manager.get(RenderTargetKey(0x100000, 320, 2, 2)), manager.get(RenderTargetKey(0x100000, 320, 2, 2), true));

    // destroyAll drops the manager's own targets but leaves the override table alone.
    manager.destroyAll();
    EXPECT_EQ(manager.get(key), &interpolation) << "overrides outlive destroyAll";
    // Once the override is removed, a plain get creates or returns the manager's own target again.
    manager.removeOverride(key);
    EXPECT_NE(manager.get(key), &interpolation);
}

// Multisampling and HDR settings given to the manager reach only targets created after they are
// set. Targets created earlier keep the settings they were made with until destroyAll drops them.
TEST(RenderTargetManagerKeys, DestroyAllThenFreshTargetsWithCurrentSettings) {
    RenderTargetManager manager;
    const RenderTargetKey key(0x100000, 320, 2, 1);
    EXPECT_EQ(manager.get(key)->multisampling.sampleCount, 1u);
    EXPECT_FALSE(manager.get(key)->usesHDR);

    // Eight samples at custom positions, as a device that offers them gives (lavapipe does not).
    RenderMultisampling eight;
    eight.sampleCount = 8;
    eight.sampleLocationsEnabled = true;
    // Only entry 7 is set, so finding it on the fresh target shows that the sample locations array
    // is carried over, not just the count and the flag.
    eight.sampleLocations[7] = {4, -2};
    manager.setMultisampling(eight);
    manager.setUsesHDR(true);
    EXPECT_EQ(manager.get(key)->multisampling.sampleCount, 1u) << "existing targets keep their settings";
    manager.destroyAll();
    RenderTarget* fresh = manager.get(key);
    EXPECT_TRUE(fresh->isEmpty());
    EXPECT_EQ(fresh->multisampling.sampleCount, 8u);
    EXPECT_TRUE(fresh->multisampling.sampleLocationsEnabled);
    EXPECT_EQ(fresh->multisampling.sampleLocations[7].x, 4);
    EXPECT_EQ(fresh->multisampling.sampleLocations[7].y, -2);
    EXPECT_TRUE(fresh->usesHDR);
}

class RenderFramebufferManagerTest : public Testing::FrameGpuTest {};

// Builds depth-only, colour-only and colour-plus-depth framebuffers from two resized targets. It
// checks which textures each one attaches and that the cache returns one entry per key.
TEST_F(RenderFramebufferManagerTest, AttachmentsOfEachPair) {
    RenderTargetManager targets;
    const RenderTargetKey colourKey(0x100000, 32, 2, 1);
    const RenderTargetKey depthKey(0x200000, 32, 2, 2);
    RenderTarget* colour = targets.get(colourKey);
    RenderTarget* depth = targets.get(depthKey);
    colour->resize(worker.get(), 32, 16);
    depth->resize(worker.get(), 32, 16);

    RenderFramebufferManager manager(device.get());
    // A default key paired with a null target stands for the missing attachment. A depth-only
    // entry also gets a read-only depth framebuffer over the same depth texture.
    RenderFramebuffer& depthOnly = manager.get({RenderTargetKey(), depthKey, 0}, nullptr, depth);
    const auto& depthOnlyVk = static_cast<const VulkanFramebuffer&>(*depthOnly.framebuffer);
    EXPECT_TRUE(depthOnlyVk.colorTextures().empty());
    EXPECT_EQ(depthOnlyVk.depthTexture(), depth->texture.get());
    ASSERT_NE(depthOnly.readOnlyDepthFramebuffer, nullptr);
    EXPECT_EQ(static_cast<const VulkanFramebuffer&>(*depthOnly.readOnlyDepthFramebuffer).depthTexture(),
              depth->texture.get());
    // Each entry records the texture revision of every attachment it holds, and 0 for a missing
    // colour attachment.
    EXPECT_EQ(depthOnly.depthRevision, depth->textureRevision);
    EXPECT_EQ(depthOnly.colorRevision, 0u);

    RenderFramebuffer& colourOnly = manager.get({colourKey, RenderTargetKey(), 0}, colour, nullptr);
    const auto& colourOnlyVk = static_cast<const VulkanFramebuffer&>(*colourOnly.framebuffer);
    ASSERT_EQ(colourOnlyVk.colorTextures().size(), 1u);
    EXPECT_EQ(colourOnlyVk.colorTextures()[0], colour->texture.get());
    EXPECT_EQ(colourOnlyVk.depthTexture(), nullptr);
    EXPECT_EQ(colourOnly.readOnlyDepthFramebuffer, nullptr);

    RenderFramebuffer& both = manager.get({colourKey, depthKey, 0}, colour, depth);
    EXPECT_EQ(&manager.get({colourKey, depthKey, 0}, colour, depth), &both) << "built once";
    EXPECT_NE(&manager.get({colourKey, depthKey, 1}, colour, depth), &both) << "the output index is part of the key";
    // Four entries: depth-only, colour-only, and the pair with output index 0 and with output
    // index 1.
    EXPECT_EQ(manager.size(), 4u);

    // The pair's framebuffers bind and clear on the device.
    record([&](RenderWorker& w) {
        // The textures are moved into write layouts before the framebuffers are bound, because the
        // clears below write to them.
        const RenderTextureBarrier layouts[] = {{colour->texture.get(), RenderTextureLayout::COLOR_WRITE},
                                                {depth->texture.get(), RenderTextureLayout::DEPTH_WRITE}};
        w.commandList->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, layouts, 2);
        w.commandList->setFramebuffer(both.framebuffer.get());
        w.commandList->clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
        w.commandList->clearDepth(true, false, 1.0f, 0);
        w.commandList->setFramebuffer(depthOnly.framebuffer.get());
        w.commandList->clearDepth(true, false, 0.5f, 0);
    });

    // Three of the four entries attach the depth target: depth-only and the pair at both output
    // indices.
    manager.destroyAllWithRenderTarget(depth);
    EXPECT_EQ(manager.size(), 1u) << "only the colour-only entry does not draw into the depth target";
    manager.reset();
    EXPECT_EQ(manager.size(), 0u);
}

}  // namespace
}  // namespace Lumora
