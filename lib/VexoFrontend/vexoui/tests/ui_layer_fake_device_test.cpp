/*
 * Checks, on a fake device whose recorded commands can be inspected, how the UI holder behaves
 * when 8 samples are offered. The layer target is made lazily at the first start and remade only
 * when the frame size changes. An empty frame records a clear, a resolve and a single draw in that
 * order, with a transparent clear colour. A last test checks that an unconfigured holder yields no
 * render interface.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_device.hpp"
#include "vexoui/renderer/ui_render_interface.hpp"

namespace vexoui {
namespace {

using tessel::test_support::FakeDevice;

// The entry points recorded from index `start` on.
std::vector<std::string> names_from(const std::vector<std::string>& names, std::size_t start) {
    // start must not exceed names.size(); equal gives an empty vector.
    return {names.begin() + static_cast<std::ptrdiff_t>(start), names.end()};
}

std::ptrdiff_t position_of(const std::vector<std::string>& names, const std::string& name) {
    const auto found = std::find(names.begin(), names.end(), name);
    // -1 marks absence, so the callers' ASSERT_GE checks catch a missing command before the
    // ordering comparisons run.
    return found == names.end() ? -1 : found - names.begin();
}

// A device that reports 8 samples for the swap-chain format: the UI is drawn into its own
// multisampled layer, cleared, resolved and blended over the frame.
class UiLayerOnAnEightSampleDevice : public ::testing::Test {
protected:
    FakeDevice fake;
    RmlRenderInterface_Lumora holder;
    std::unique_ptr<tessel::RenderCommandQueue> queue;
    std::unique_ptr<tessel::RenderCommandList> list;
    std::unique_ptr<tessel::RenderTexture> target;
    std::unique_ptr<tessel::RenderFramebuffer> framebuffer;

    void SetUp() override {
        ASSERT_NE(fake.device, nullptr);
        // The holder is bound to the fake device before any frame, so get() returns an impl in the
        // tests.
        holder.init(fake.renderInterface.get(), fake.device.get());
        queue = fake.device->createCommandQueue(tessel::RenderCommandListType::DIRECT);
        list = queue->createCommandList();
        // The framebuffer stays 1920 × 1080 throughout; the sizes handed to start are what decide
        // whether the layer is remade.
        target = fake.device->createTexture(tessel::singleLevelTextureDesc(
            tessel::RenderTextureDimension::TEXTURE_2D, 1920, 1080, tessel::RenderFormat::B8G8R8A8_UNORM,
            tessel::RenderTextureFlag::RENDER_TARGET));
        tessel::RenderTexture* colors[] = {target.get()};
        tessel::RenderFramebufferDesc desc;
        desc.colorAttachments = colors;
        desc.colorAttachmentsCount = 1;
        framebuffer = fake.device->createFramebuffer(desc);
    }

    // Records an empty UI frame, only start and end, into the list; nothing is submitted.
    void frame(int width, int height) {
        list->begin();
        holder.start(list.get(), width, height);
        holder.end(list.get(), framebuffer.get());
        list->end();
    }
};

TEST_F(UiLayerOnAnEightSampleDevice, TheLayerIsMadeOncePerSize) {
    ASSERT_NE(holder.get(), nullptr);
    ASSERT_TRUE(holder.get()->multisampled());
    EXPECT_EQ(holder.get()->layer_target(), nullptr) << "made at the first start";
    frame(1280, 720);
    const tessel::RenderTexture* first = holder.get()->layer_target();
    ASSERT_NE(first, nullptr);
    frame(1280, 720);
    // Same size keeps the same layer pointer, while a new size below replaces it.
    EXPECT_EQ(holder.get()->layer_target(), first);
    frame(1920, 1080);
    EXPECT_NE(holder.get()->layer_target(), first);
}

TEST_F(UiLayerOnAnEightSampleDevice, AnEmptyFrameClearsTheLayerTransparentResolvesItAndBlendsItOver) {
    // The first frame makes the layer, and only the second frame's commands are inspected, so the
    // check sees a frame in which the layer already exists.
    frame(1280, 720);
    const auto start = fake.fake.commands.names.size();
    frame(1280, 720);
    const std::vector<std::string> names = names_from(fake.fake.commands.names, start);
    const auto clear = position_of(names, "ClearAttachments");
    const auto resolve = position_of(names, "ResolveImage");
    const auto draw = position_of(names, "Draw");
    ASSERT_GE(clear, 0);
    ASSERT_GE(resolve, 0);
    ASSERT_GE(draw, 0);
    EXPECT_LT(clear, resolve);
    EXPECT_LT(resolve, draw);
    ASSERT_FALSE(fake.fake.commands.clearAttachments.empty());
    // The last recorded clear is taken as the layer's; all four channels at 0 mean pixels with no
    // UI stay fully transparent in the layer.
    const VkClearColorValue colour = fake.fake.commands.clearAttachments.back().clearValue.color;
    EXPECT_EQ(colour.float32[0], 0.0f);
    EXPECT_EQ(colour.float32[1], 0.0f);
    EXPECT_EQ(colour.float32[2], 0.0f);
    EXPECT_EQ(colour.float32[3], 0.0f);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Draw"), 1) << "one full-screen triangle";
}

TEST(UiLayerHolder, AnEmptyHolderHasNoRenderInterface) {
    RmlRenderInterface_Lumora holder;
    EXPECT_EQ(holder.get_render_interface(), nullptr);
}

}  // namespace
}  // namespace vexoui
