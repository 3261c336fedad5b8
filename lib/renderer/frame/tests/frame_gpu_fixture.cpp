/*
 * CapabilitiesOverride forwards every device call to the wrapped device. FrameGpuTest gives each
 * case a render worker and a shader library. When the suite shares its device, a single-sample
 * library is handed from one case to the next through a static slot instead of being rebuilt.
 */
#include "frame_gpu_fixture.hpp"

#include <memory>
#include <utility>

namespace Lumora::Testing {

using namespace tessel;

// Every creation call is forwarded unchanged; only getCapabilities answers differently from the
// wrapped device.
std::unique_ptr<RenderCommandQueue> CapabilitiesOverride::createCommandQueue(RenderCommandListType type) {
    return inner_.createCommandQueue(type);
}
std::unique_ptr<RenderBuffer> CapabilitiesOverride::createBuffer(const RenderBufferDesc& desc) {
    return inner_.createBuffer(desc);
}
std::unique_ptr<RenderTexture> CapabilitiesOverride::createTexture(const RenderTextureDesc& desc) {
    return inner_.createTexture(desc);
}
std::unique_ptr<RenderPool> CapabilitiesOverride::createPool(const RenderPoolDesc& desc) {
    return inner_.createPool(desc);
}
std::unique_ptr<RenderCommandFence> CapabilitiesOverride::createCommandFence() { return inner_.createCommandFence(); }
std::unique_ptr<RenderCommandSemaphore> CapabilitiesOverride::createCommandSemaphore() {
    return inner_.createCommandSemaphore();
}
std::unique_ptr<RenderDescriptorSet> CapabilitiesOverride::createDescriptorSet(const RenderDescriptorSetDesc& desc) {
    return inner_.createDescriptorSet(desc);
}
std::unique_ptr<RenderShader> CapabilitiesOverride::createShader(const void* data, std::uint64_t size,
                                                                 const char* entryPoint, RenderShaderFormat format) {
    return inner_.createShader(data, size, entryPoint, format);
}
std::unique_ptr<RenderSampler> CapabilitiesOverride::createSampler(const RenderSamplerDesc& desc) {
    return inner_.createSampler(desc);
}
std::unique_ptr<RenderPipeline> CapabilitiesOverride::createComputePipeline(const RenderComputePipelineDesc& desc) {
    return inner_.createComputePipeline(desc);
}
std::unique_ptr<RenderPipeline> CapabilitiesOverride::createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) {
    return inner_.createGraphicsPipeline(desc);
}
std::unique_ptr<RenderPipelineLayout> CapabilitiesOverride::createPipelineLayout(const RenderPipelineLayoutDesc& desc) {
    return inner_.createPipelineLayout(desc);
}
std::unique_ptr<RenderFramebuffer> CapabilitiesOverride::createFramebuffer(const RenderFramebufferDesc& desc) {
    return inner_.createFramebuffer(desc);
}
std::unique_ptr<RenderQueryPool> CapabilitiesOverride::createQueryPool(std::uint32_t queryCount) {
    return inner_.createQueryPool(queryCount);
}
RenderSampleCounts CapabilitiesOverride::getSampleCountsSupported(RenderFormat format) const {
    return inner_.getSampleCountsSupported(format);
}

namespace {

// The single-sample library of a suite that shares its device; null outside such a suite and
// while a case holds it.
std::unique_ptr<ShaderLibrary>& sharedLibrary() {
    static std::unique_ptr<ShaderLibrary> library;
    return library;
}
// True only between shareDeviceInSuite and releaseSharedDevice.
bool librarySharing = false;

}  // namespace

void FrameGpuTest::shareDeviceInSuite() {
    DrawTest::shareDeviceInSuite();
    librarySharing = true;
}

void FrameGpuTest::releaseSharedDevice() {
    // The library is dropped before DrawTest releases the shared device its pipelines were made
    // on.
    sharedLibrary().reset();
    librarySharing = false;
    DrawTest::releaseSharedDevice();
}

void FrameGpuTest::SetUp() {
    DrawTest::SetUp();
    if (HasFatalFailure()) return;
    worker = std::make_unique<RenderWorker>(device.get(), "Frame Test", RenderCommandListType::DIRECT);
    // The suite's first case finds the slot null and builds the library. Later cases move it out,
    // leaving the slot null while they hold it.
    if (librarySharing && sharedLibrary() != nullptr) {
        library = std::move(sharedLibrary());
    } else {
        setupLibrary(1);
    }
    // Set after setupLibrary, which clears the flag, so a case that later calls setupLibrary
    // itself clears it again.
    libraryFromSetUp_ = true;
}

void FrameGpuTest::TearDown() {
    // Only the library SetUp made goes back to the slot. One a case built with another sample
    // count is destroyed here instead.
    if (librarySharing && libraryFromSetUp_) sharedLibrary() = std::move(library);
    library.reset();
    worker.reset();
    DrawTest::TearDown();
}

void FrameGpuTest::setupLibrary(std::uint32_t sampleCount, bool hardwareResolve) {
    libraryFromSetUp_ = false;
    // The first constructor argument is always 0 here.
    library = std::make_unique<ShaderLibrary>(0, hardwareResolve);
    library->setupCommonShaders(renderInterface.get(), device.get());
    RenderMultisampling multisampling;
    multisampling.sampleCount = sampleCount;
    library->setupMultisamplingShaders(renderInterface.get(), device.get(), multisampling);
}

void FrameGpuTest::record(const std::function<void(RenderWorker&)>& work) {
    // The work is run and waited for when this execution object is destroyed on return.
    RenderWorkerExecution execution(worker.get());
    work(*worker);
}

}  // namespace Lumora::Testing
