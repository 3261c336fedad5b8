/*
 * Holds one lavapipe Vulkan device, queue, command list and fence in static members for a whole
 * test suite, and renders one UI frame into an offscreen target that is copied to a readback
 * buffer and returned as an RGBA image. SetUpTestSuite builds the objects in dependency order and
 * TearDownTestSuite releases them in reverse. SetUp and TearDown bracket each test with a count of
 * validation messages, so only errors raised during that test fail it. frame reuses the shared
 * list and fence, so its calls must not overlap.
 */
#include "ui_lavapipe_frame.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "tessel/vulkan_interface.hpp"

namespace vexoui::testing {

using namespace tessel;

test_support::ValidationLog* UiLavapipeSuite::validation = nullptr;
std::unique_ptr<RenderInterface> UiLavapipeSuite::render_interface;
std::unique_ptr<RenderDevice> UiLavapipeSuite::device;
std::unique_ptr<RenderCommandQueue> UiLavapipeSuite::queue;
std::unique_ptr<RenderCommandList> UiLavapipeSuite::list;
std::unique_ptr<RenderCommandFence> UiLavapipeSuite::fence;
std::size_t UiLavapipeSuite::errors_before_ = 0;

void UiLavapipeSuite::SetUpTestSuite() {
    // The layer may report from any thread until the interface goes: the log outlives it.
    static test_support::ValidationLog log;
    validation = &log;
    render_interface = CreateVulkanInterface(test_support::lavapipeOptions(log));
    if (render_interface) device = render_interface->createDevice("");
    // If the interface or device could not be made, the rest stay null and each test's SetUp fails
    // on the device check instead of crashing later.
    if (!device) return;
    queue = device->createCommandQueue(RenderCommandListType::DIRECT);
    list = queue->createCommandList();
    fence = device->createCommandFence();
}

void UiLavapipeSuite::TearDownTestSuite() {
    // Released in the reverse of creation order, children first and the interface last.
    fence.reset();
    list.reset();
    queue.reset();
    device.reset();
    render_interface.reset();
}

void UiLavapipeSuite::SetUp() {
    ASSERT_NE(device, nullptr) << "no lavapipe device";
    // Records how many messages the shared log already holds, so TearDown reports only those added
    // during this test.
    errors_before_ = validation->errors().size();
}

void UiLavapipeSuite::TearDown() {
    const std::vector<std::string> errors = validation->errors();
    for (std::size_t i = errors_before_; i < errors.size(); ++i) ADD_FAILURE() << "validation: " << errors[i];
}

std::unique_ptr<RmlRenderInterface_Lumora_impl> UiLavapipeSuite::make_interface() {
    return std::make_unique<RmlRenderInterface_Lumora_impl>(render_interface.get(), device.get());
}

engine::RgbaImage UiLavapipeSuite::frame(RmlRenderInterface_Lumora_impl& ui, int width, int height,
                                         std::array<std::uint8_t, 4> clear,
                                         const std::function<void(RmlRenderInterface_Lumora_impl&)>& draw) {
    // The target takes the swap-chain format so the frame is drawn as the present path draws it;
    // the format also decides the channel swap at the end.
    const RenderFormat format = device->getCapabilities().swapChainFormat;
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    auto target = device->createTexture(
        singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, w, h, format, RenderTextureFlag::RENDER_TARGET));
    RenderTexture* colors[] = {target.get()};
    RenderFramebufferDesc framebuffer_desc;
    framebuffer_desc.colorAttachments = colors;
    framebuffer_desc.colorAttachmentsCount = 1;
    auto framebuffer = device->createFramebuffer(framebuffer_desc);
    // Four bytes per pixel, tightly packed: a 16 × 16 frame needs 1024 bytes, and the 64-bit first
    // factor keeps the product from wrapping.
    const std::uint64_t size = std::uint64_t{4} * w * h;
    auto readback = device->createBuffer({size, RenderHeapType::READBACK});

    list->begin();
    RenderTextureBarrier to_write{target.get(), RenderTextureLayout::COLOR_WRITE};
    list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &to_write, 1);
    list->setFramebuffer(framebuffer.get());
    list->clearColor(0, {clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f, clear[3] / 255.0f});
    ui.start(list.get(), width, height);
    draw(ui);
    ui.end(list.get(), framebuffer.get());
    RenderTextureBarrier to_copy{target.get(), RenderTextureLayout::COPY_SOURCE};
    list->barriers(RenderBarrierStage::COPY, nullptr, 0, &to_copy, 1);
    // The footprint is read back by the memcpy below as w × h tightly packed 4-byte pixels.
    list->copyTextureRegion(RenderTextureCopyLocation::ofPlacedFootprint(readback.get(), format, w, h, 1, w),
                            RenderTextureCopyLocation::ofSubresource(target.get()));
    // Makes the copy's writes available for reading before the buffer is mapped.
    const RenderBufferBarrier read{readback.get(), RenderBufferAccess::READ};
    list->barriers(RenderBarrierStage::COPY, &read, 1, nullptr, 0);
    list->end();
    RenderCommandList* lists[] = {list.get()};
    // Submits with the fence and blocks on it, so the readback holds the finished frame when
    // mapped and the shared list is idle for the next call.
    queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue->waitForCommandFence(fence.get());

    engine::RgbaImage image(width, height);
    const auto* bytes = static_cast<const std::uint8_t*>(readback->map());
    std::memcpy(image.pixels.data(), bytes, size);
    readback->unmap();
    // B8G8R8A8 stores blue first; swapping bytes 0 and 2 of each pixel gives RGBA, so stored {30,
    // 20, 10, 255} becomes {10, 20, 30, 255}.
    if (format == RenderFormat::B8G8R8A8_UNORM) {
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) std::swap(image.pixels[i], image.pixels[i + 2]);
    }
    return image;
}

}  // namespace vexoui::testing
