#pragma once
// The raster shaders of draw calls: specialised shaders built on demand and the ubershader
// set. No draw call asks for a shader yet, so its threads build nothing.

#include <cstdint>

#include "lumora/app/idle_threads.hpp"
#include "tessel/render_device_types.hpp"

namespace tessel {
class RenderDevice;
}

namespace Lumora {

class ShaderLibrary;

namespace RasterShader {
// The multisampling that raster shaders are built for: one sample until they draw.
tessel::RenderMultisampling generateMultisampling(std::uint32_t sampleCount, bool sampleLocationsSupported);
}  // namespace RasterShader

class RasterShaderUber {
public:
    void setup(tessel::RenderDevice* device, tessel::RenderShaderFormat shaderFormat, ShaderLibrary* shaderLibrary,
               const tessel::RenderMultisampling& multisampling);
    void waitForPipelineCreation() {}
    const tessel::RenderMultisampling& multisampling() const { return multisampling_; }

private:
    tessel::RenderMultisampling multisampling_;
};

class RasterShaderCache {
public:
    RasterShaderCache(std::uint32_t specializationThreadCount, std::uint32_t ubershaderThreadCount);

    std::uint32_t shaderCount() const { return 0; }
    std::uint32_t specializationThreadCount() const { return specializationThreads_.count(); }
    std::uint32_t ubershaderThreadCount() const { return ubershaderThreads_.count(); }
    // There are no specialised shaders and no queued requests to drop yet.
    void destroyShaders() {}
    void resetQueue() {}

    RasterShaderUber uber;

private:
    IdleThreads specializationThreads_;
    IdleThreads ubershaderThreads_;
};

}  // namespace Lumora
