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

class FrameGpuTest : public tessel::test_support::DrawTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the library's pipelines for `sampleCount` samples, with or without the hardware resolve.
    void setupLibrary(std::uint32_t sampleCount, bool hardwareResolve = false);
    // Records `work` on the worker's command list, runs it and waits.
    void record(const std::function<void(RenderWorker&)>& work);

    std::unique_ptr<ShaderLibrary> library;
    std::unique_ptr<RenderWorker> worker;
};

}  // namespace Lumora::Testing
