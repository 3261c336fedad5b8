#pragma once
// The raster shaders of draw calls: specialised shaders built on demand and the ubershader
// set. No draw call asks for a specialised shader yet, so its threads build nothing.

#include <cstdint>
#include <memory>

#include "lumora/app/idle_threads.hpp"
#include "lumora/raster_pipeline.hpp"
#include "lumora/raster_shader_uber.hpp"

namespace Lumora {

class ShaderLibrary;

class RasterShaderCache {
public:
    RasterShaderCache(std::uint32_t specializationThreadCount, std::uint32_t ubershaderThreadCount);

    std::uint32_t shaderCount() const { return 0; }
    std::uint32_t specializationThreadCount() const { return specializationThreads_.count(); }
    std::uint32_t ubershaderThreadCount() const { return ubershaderThreads_.count(); }
    // There are no specialised shaders and no queued requests to drop yet.
    void destroyShaders() {}
    void resetQueue() {}
    // Replaces the ubershader set with one for `multisampling`, created on as many threads
    // as the cache was given for it.
    void setupUber(tessel::RenderDevice* device, tessel::RenderShaderFormat shaderFormat,
                   const ShaderLibrary& shaderLibrary, const tessel::RenderMultisampling& multisampling);

    std::unique_ptr<RasterShaderUber> uber;

private:
    IdleThreads specializationThreads_;
    IdleThreads ubershaderThreads_;
};

}  // namespace Lumora
