#include "framebuffer_device_fixture.hpp"

#include "lumora/descriptor_sets.hpp"

namespace Lumora::Testing {

using namespace tessel;

void FramebufferDeviceTest::SetUp() {
    DrawTest::SetUp();
    if (HasFatalFailure()) return;
    library = std::make_unique<ShaderLibrary>(0, false);
    library->setupCommonShaders(renderInterface.get(), device.get());
    RenderMultisampling multisampling;
    multisampling.sampleCount = sampleCount;
    library->setupMultisamplingShaders(renderInterface.get(), device.get(), multisampling);
    worker = std::make_unique<RenderWorker>(device.get(), "Framebuffer Test", RenderCommandListType::DIRECT);
    pool = std::make_unique<TexturePool>(device.get());
    worker->commandList->begin();
}

void FramebufferDeviceTest::TearDown() {
    if (worker != nullptr) flush();
    pool.reset();
    worker.reset();
    library.reset();
    DrawTest::TearDown();
}

void FramebufferDeviceTest::flush() {
    worker->commandList->end();
    worker->execute();
    worker->wait();
    worker->commandList->begin();
}

std::unique_ptr<RenderTarget> FramebufferDeviceTest::filledTarget(std::uint32_t width, std::uint32_t height,
                                                                  std::uint32_t kind, const void* texels,
                                                                  std::size_t size) {
    auto target = std::make_unique<RenderTarget>(0, kind, singleSample(), false);
    target->resize(worker.get(), width, height);
    const auto* first = static_cast<const std::uint8_t*>(texels);
    upload(*target->texture, std::vector<std::uint8_t>(first, first + size), width, height, width);
    return target;
}

void FramebufferDeviceTest::drawChanges(RenderTarget& target, const TexturePool::Entry& texture, std::uint32_t width,
                                        std::uint32_t rows) {
    RenderTexture* colours[] = {target.texture.get()};
    RenderFramebufferDesc desc;
    desc.colorAttachments = colours;
    desc.colorAttachmentsCount = 1;
    auto framebuffer = device->createFramebuffer(desc);
    RenderCommandList& list = *worker->commandList;
    const RenderTextureBarrier layouts[] = {{target.texture.get(), RenderTextureLayout::COLOR_WRITE},
                                            {texture.textureA.get(), RenderTextureLayout::SHADER_READ},
                                            {texture.textureB.get(), RenderTextureLayout::SHADER_READ}};
    list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, layouts, 3);
    list.setFramebuffer(framebuffer.get());
    const RenderViewport viewport{0, 0, static_cast<float>(width), static_cast<float>(rows), 0, 1};
    list.setViewports(&viewport, 1);
    const RenderRect scissor{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(rows)};
    list.setScissors(&scissor, 1);
    list.setPipeline(library->fbChangesDrawColor.pipeline.get());
    list.setGraphicsPipelineLayout(library->fbChangesDrawColor.pipelineLayout.get());
    list.setGraphicsDescriptorSet(texture.readSet->descriptorSet.get(), 0);
    const FbChangesDrawCommonCB constants{{width, rows}};
    list.setGraphicsPushConstants(0, &constants);
    list.drawInstanced(3, 1, 0, 0);
    flush();
}

}  // namespace Lumora::Testing
