#pragma once
// Framebuffer uploads and read-backs on lavapipe: the shader library, a render worker
// whose list stays open between steps, a pool of RAM textures, and readers of what the GPU
// wrote.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "lumora/frame/render_target.hpp"
#include "lumora/frame/texture_pool.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "vulkan_draw_fixture.hpp"

namespace Lumora::Testing {

class FramebufferDeviceTest : public tessel::test_support::DrawTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static tessel::RenderMultisampling singleSample() {
        tessel::RenderMultisampling multisampling;
        multisampling.sampleCount = 1;
        return multisampling;
    }
    // Ends the worker's list, runs it, waits and begins it again.
    void flush();
    // A single-sample colour (RGBA8) or depth (32-bit float) target holding `texels` (rows
    // of `width`, tightly packed).
    std::unique_ptr<RenderTarget> filledTarget(std::uint32_t width, std::uint32_t height, std::uint32_t kind,
                                               const void* texels, std::size_t size);
    template <typename T>
    std::vector<T> texels(tessel::RenderTexture& texture, std::uint32_t width, std::uint32_t height) {
        flush();
        const auto bytes = readback(texture, width, height, width, sizeof(T) * width * height);
        std::vector<T> result(std::size_t{width} * height);
        std::memcpy(result.data(), bytes.data(), bytes.size());
        return result;
    }

    // The sample count the library's pipelines are made for; set before `SetUp`.
    std::uint32_t sampleCount = 1;
    std::unique_ptr<ShaderLibrary> library;
    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<TexturePool> pool;
};

}  // namespace Lumora::Testing
