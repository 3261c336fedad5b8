#pragma once
// A GPU image of one console framebuffer, and the manager that keeps one per framebuffer.

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

#include "tessel/render_interface.hpp"

namespace Lumora {

class RenderWorker;

struct RenderTargetKey {
    RenderTargetKey(std::uint32_t address, std::uint32_t width, std::uint32_t pixelSize, std::uint32_t format)
        : address(address), width(width), pixelSize(pixelSize), format(format) {}
    std::uint32_t address;
    std::uint32_t width;
    std::uint32_t pixelSize;
    std::uint32_t format;
    auto operator<=>(const RenderTargetKey&) const = default;
};

class RenderTarget {
public:
    RenderTarget(tessel::RenderDevice* device, tessel::RenderFormat format) : device_(device), format_(format) {}

    // R16G16B16A16_UNORM when `usesHDR` is set, else R8G8B8A8_UNORM.
    static tessel::RenderFormat colorBufferFormat(std::uint8_t usesHDR);
    // The depth format of targets and depth-writing pipelines: D32_FLOAT unless start-up
    // chose another that the device supports.
    static tessel::RenderFormat depthBufferFormat();
    static void setDepthBufferFormat(tessel::RenderFormat format);

    // Makes the texture at least this size; existing contents are lost when it grows.
    void resize(RenderWorker* worker, std::uint32_t newWidth, std::uint32_t newHeight);
    // Records a clear of the colour texture to transparent black.
    void clearColorTarget(RenderWorker* worker);
    // Records a copy of the top-left width x height texels of `texture` into the target.
    void copyFromRAM(RenderWorker* worker, tessel::RenderTexture* texture, std::uint32_t copyWidth,
                     std::uint32_t copyHeight);
    bool isEmpty() const { return texture == nullptr; }
    tessel::RenderFormat format() const { return format_; }

    float resolutionScale[2] = {1.0f, 1.0f};
    std::uint32_t downsampling = 1;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::unique_ptr<tessel::RenderTexture> texture;

private:
    tessel::RenderDevice* device_;
    tessel::RenderFormat format_;
    std::unique_ptr<tessel::RenderFramebuffer> framebuffer_;
};

class RenderTargetManager {
public:
    explicit RenderTargetManager(tessel::RenderDevice* device) : device_(device) {}

    void setMultisampling(const tessel::RenderMultisampling& multisampling) { multisampling_ = multisampling; }
    const tessel::RenderMultisampling& multisampling() const { return multisampling_; }
    void setUsesHDR(bool usesHDR) { usesHDR_ = usesHDR; }
    void destroyAll() { targets_.clear(); }
    // The target of the key; null when there is none and `create` is false.
    RenderTarget* get(const RenderTargetKey& key, bool create = true);

private:
    tessel::RenderDevice* device_;
    tessel::RenderMultisampling multisampling_;
    bool usesHDR_ = false;
    std::map<RenderTargetKey, std::unique_ptr<RenderTarget>> targets_;
};

}  // namespace Lumora
