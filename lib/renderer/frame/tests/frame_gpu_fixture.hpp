#pragma once
// Frame building on lavapipe: the shader library set up for one sample count and a render
// worker that records and runs work in one call; the draw fixture fills and reads textures.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "vulkan_draw_fixture.hpp"

namespace Lumora::Testing {

// A device that answers with other capabilities than the one it forwards every call to:
// what lavapipe lacks (Direct3D 12's choice of region resolves, for one) is faked here.
class CapabilitiesOverride final : public tessel::RenderDevice {
public:
    CapabilitiesOverride(tessel::RenderDevice& inner, const tessel::RenderDeviceCapabilities& capabilities)
        : inner_(inner), capabilities_(capabilities) {}

    std::unique_ptr<tessel::RenderCommandQueue> createCommandQueue(tessel::RenderCommandListType type) override;
    std::unique_ptr<tessel::RenderBuffer> createBuffer(const tessel::RenderBufferDesc& desc) override;
    std::unique_ptr<tessel::RenderTexture> createTexture(const tessel::RenderTextureDesc& desc) override;
    std::unique_ptr<tessel::RenderPool> createPool(const tessel::RenderPoolDesc& desc) override;
    std::unique_ptr<tessel::RenderCommandFence> createCommandFence() override;
    std::unique_ptr<tessel::RenderCommandSemaphore> createCommandSemaphore() override;
    std::unique_ptr<tessel::RenderDescriptorSet> createDescriptorSet(const tessel::RenderDescriptorSetDesc& desc) override;
    std::unique_ptr<tessel::RenderShader> createShader(const void* data, std::uint64_t size, const char* entryPoint,
                                                       tessel::RenderShaderFormat format) override;
    std::unique_ptr<tessel::RenderSampler> createSampler(const tessel::RenderSamplerDesc& desc) override;
    std::unique_ptr<tessel::RenderPipeline> createComputePipeline(const tessel::RenderComputePipelineDesc& desc) override;
    std::unique_ptr<tessel::RenderPipeline> createGraphicsPipeline(
        const tessel::RenderGraphicsPipelineDesc& desc) override;
    std::unique_ptr<tessel::RenderPipelineLayout> createPipelineLayout(
        const tessel::RenderPipelineLayoutDesc& desc) override;
    std::unique_ptr<tessel::RenderFramebuffer> createFramebuffer(const tessel::RenderFramebufferDesc& desc) override;
    std::unique_ptr<tessel::RenderQueryPool> createQueryPool(std::uint32_t queryCount) override;
    const tessel::RenderDeviceCapabilities& getCapabilities() const override { return capabilities_; }
    const tessel::RenderDeviceDescription& getDescription() const override { return inner_.getDescription(); }
    tessel::RenderSampleCounts getSampleCountsSupported(tessel::RenderFormat format) const override;

private:
    tessel::RenderDevice& inner_;
    tessel::RenderDeviceCapabilities capabilities_;
};

class FrameGpuTest : public tessel::test_support::DrawTest {
public:
    // A suite sharing its device (LavapipeTest) shares the shader library made in SetUp too:
    // its pipelines are made once. A case that sets up another library keeps it to itself.
    static void shareDeviceInSuite();
    static void releaseSharedDevice();
    // Every frame-building suite shares them: its cases leave nothing behind on the device
    // (the validation layer reports what one leaves when the suite ends).
    static void SetUpTestSuite() { shareDeviceInSuite(); }
    static void TearDownTestSuite() { releaseSharedDevice(); }

protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the library's pipelines for `sampleCount` samples, with or without the hardware resolve.
    void setupLibrary(std::uint32_t sampleCount, bool hardwareResolve = false);
    // Records `work` on the worker's command list, runs it and waits.
    void record(const std::function<void(RenderWorker&)>& work);

    std::unique_ptr<ShaderLibrary> library;
    std::unique_ptr<RenderWorker> worker;

private:
    // Whether `library` is the one SetUp made (and the suite's shared one, when it shares).
    bool libraryFromSetUp_ = false;
};

}  // namespace Lumora::Testing
