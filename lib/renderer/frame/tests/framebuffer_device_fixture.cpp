/*
 * Builds the shared state for the framebuffer GPU tests. Setup creates a shader library with the
 * common shaders and multisampling shaders at the fixture's `sampleCount`, a direct render worker
 * whose command list is left begun, and a texture pool. Teardown flushes pending work and then
 * releases them in reverse order.
 */
#include "framebuffer_device_fixture.hpp"

#include "lumora/descriptor_sets.hpp"

namespace Lumora::Testing {

using namespace tessel;

void FramebufferDeviceTest::SetUp() {
    DrawTest::SetUp();
    // Stops after a fatal failure in the base setup, which leaves `worker` null so TearDown skips
    // the flush.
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
    // The list was begun in SetUp or by the last flush, so it is ended and run here before the
    // objects it uses are destroyed.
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
    // The target is single-sample whatever `sampleCount` is, and `size` bytes are copied from
    // `texels` with a row length equal to `width`.
    auto target = std::make_unique<RenderTarget>(0, kind, singleSample(), false);
    target->resize(worker.get(), width, height);
    const auto* first = static_cast<const std::uint8_t*>(texels);
    upload(*target->texture, std::vector<std::uint8_t>(first, first + size), width, height, width);
    return target;
}

}  // namespace Lumora::Testing
