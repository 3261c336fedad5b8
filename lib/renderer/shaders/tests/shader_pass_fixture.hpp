#pragma once
// Runs the shader library's passes on lavapipe: the library set up for one sample count,
// textures made and filled, and full-screen passes drawn into a target.

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "lumora/shader_library.hpp"
#include "vulkan_draw_fixture.hpp"

namespace Lumora::Testing {

class ShaderPassTest : public tessel::test_support::DrawTest {
public:
    // The cases of a suite share one device (LavapipeTest) and the four-sample library SetUp
    // makes: setting the library up costs lavapipe far more than most cases' own passes. What a
    // case leaves on the device is reported by the validation layer when the suite ends; a
    // library a case makes itself stays its own.
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<tessel::RenderTexture> texture2D(std::uint32_t width, std::uint32_t height,
                                                     tessel::RenderFormat format, tessel::RenderTextureFlags flags,
                                                     std::uint32_t sampleCount = 1);
    // An RGBA8 texture that shaders read, filled with `pixels` (rows of `width`).
    std::unique_ptr<tessel::RenderTexture> rgbaInput(std::uint32_t width, std::uint32_t height,
                                                     const std::vector<tessel::test_support::Rgba>& pixels);
    std::unique_ptr<tessel::RenderTexture> colourTarget(std::uint32_t width, std::uint32_t height,
                                                        std::uint32_t sampleCount = 1);
    std::unique_ptr<tessel::RenderTexture> depthTarget(std::uint32_t width, std::uint32_t height,
                                                       std::uint32_t sampleCount = 1);
    std::unique_ptr<tessel::RenderFramebuffer> framebufferOf(tessel::RenderTexture& colour,
                                                             tessel::RenderTexture* depth);
    using DrawTest::framebufferOf;
    void toTargets(tessel::RenderCommandList& commands, tessel::RenderTexture& colour, tessel::RenderTexture* depth);
    // Sets the viewport and scissor to the whole framebuffer.
    void coverFramebuffer(tessel::RenderCommandList& commands, const tessel::RenderFramebuffer& framebuffer);
    // Records a full-screen pass of `record` into `framebuffer`, binding `set` as set 0
    // and pushing `constants` to the pixel stage.
    void drawFullScreen(tessel::RenderCommandList& commands, const tessel::RenderFramebuffer& framebuffer,
                        const PipelineRecord& record, tessel::RenderDescriptorSet* set, const void* constants);

    // TMEM as the shaders read it: a one-dimensional texture whose texel k is byte k.
    std::unique_ptr<tessel::RenderTexture> tmemImage(const std::array<std::uint8_t, 4096>& bytes);
    // A texture of `format` that compute passes write, filled with `texels` (rows of `width`)
    // and left in the general layout.
    template <typename T>
    std::unique_ptr<tessel::RenderTexture> storageTexture(std::uint32_t width, std::uint32_t height,
                                                          tessel::RenderFormat format, const std::vector<T>& texels) {
        return filledTexture(width, height, format, tessel::RenderTextureFlag::STORAGE, texels.data(),
                             texels.size() * sizeof(T), tessel::RenderTextureLayout::GENERAL);
    }
    // A texture of `format` that shaders sample, filled with `texels`.
    template <typename T>
    std::unique_ptr<tessel::RenderTexture> sampledTexture(std::uint32_t width, std::uint32_t height,
                                                          tessel::RenderFormat format, const std::vector<T>& texels) {
        return filledTexture(width, height, format, tessel::RenderTextureFlag::NONE, texels.data(),
                             texels.size() * sizeof(T), tessel::RenderTextureLayout::SHADER_READ);
    }
    // Every texel of a texture with `T`-sized texels, row by row.
    template <typename T>
    std::vector<T> readTexels(tessel::RenderTexture& texture, std::uint32_t width, std::uint32_t height) {
        const std::vector<std::uint8_t> bytes = readback(texture, width, height, width, sizeof(T) * width * height);
        std::vector<T> texels(std::size_t{width} * height);
        std::memcpy(texels.data(), bytes.data(), bytes.size());
        return texels;
    }
    // A formatted buffer of 32-bit elements read through a view of `format`.
    struct FormattedBuffer {
        std::unique_ptr<tessel::RenderBuffer> buffer;
        std::unique_ptr<tessel::RenderBufferFormattedView> view;
    };
    template <typename T>
    FormattedBuffer formattedBuffer(const std::vector<T>& items, tessel::RenderFormat format,
                                    tessel::RenderBufferFlags flags = tessel::RenderBufferFlag::NONE) {
        FormattedBuffer result;
        result.buffer = uploadBuffer(items, tessel::RenderBufferFlag::FORMATTED | flags);
        result.view = result.buffer->createBufferFormattedView(format);
        return result;
    }
    // The first `count` items of a buffer the GPU wrote.
    template <typename T>
    std::vector<T> readBuffer(tessel::RenderBuffer& buffer, std::size_t count) {
        makeVisibleToHost(buffer);
        std::vector<T> items(count);
        std::memcpy(items.data(), buffer.map(), count * sizeof(T));
        buffer.unmap();
        return items;
    }
    // Records one compute dispatch of `record` with `sets` bound from set 0.
    void dispatch(const PipelineRecord& record, std::initializer_list<tessel::RenderDescriptorSet*> sets,
                  const void* constants, std::uint32_t groupsX, std::uint32_t groupsY = 1);

    std::unique_ptr<ShaderLibrary> library;

private:
    // The library SetUp handed over, when it is the suite's shared one.
    const ShaderLibrary* sharedLibraryGiven_ = nullptr;
    std::unique_ptr<tessel::RenderTexture> filledTexture(std::uint32_t width, std::uint32_t height,
                                                         tessel::RenderFormat format, tessel::RenderTextureFlags flags,
                                                         const void* bytes, std::size_t size,
                                                         tessel::RenderTextureLayout layout);
    void makeVisibleToHost(tessel::RenderBuffer& buffer);
};

}  // namespace Lumora::Testing
