#include "frame_gpu_fixture.hpp"

namespace Lumora::Testing {

using namespace tessel;

void FrameGpuTest::SetUp() {
    DrawTest::SetUp();
    if (HasFatalFailure()) return;
    worker = std::make_unique<RenderWorker>(device.get(), "Frame Test", RenderCommandListType::DIRECT);
    setupLibrary(1);
}

void FrameGpuTest::TearDown() {
    library.reset();
    worker.reset();
    DrawTest::TearDown();
}

void FrameGpuTest::setupLibrary(std::uint32_t sampleCount, bool hardwareResolve) {
    library = std::make_unique<ShaderLibrary>(0, hardwareResolve);
    library->setupCommonShaders(renderInterface.get(), device.get());
    RenderMultisampling multisampling;
    multisampling.sampleCount = sampleCount;
    library->setupMultisamplingShaders(renderInterface.get(), device.get(), multisampling);
}

void FrameGpuTest::record(const std::function<void(RenderWorker&)>& work) {
    RenderWorkerExecution execution(worker.get());
    work(*worker);
}

}  // namespace Lumora::Testing
