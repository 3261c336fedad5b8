#include "lumora/raster_shader_cache.hpp"

#include "lumora/app/thread.hpp"

namespace Lumora {

RasterShaderCache::RasterShaderCache(std::uint32_t specializationThreadCount, std::uint32_t ubershaderThreadCount)
    : specializationThreads_("Lumora Shader", specializationThreadCount, Thread::Priority::BelowNormal),
      ubershaderThreads_("Lumora Shader", ubershaderThreadCount, Thread::Priority::BelowNormal) {}

void RasterShaderCache::setupUber(tessel::RenderDevice* device, tessel::RenderShaderFormat shaderFormat,
                                  const ShaderLibrary& shaderLibrary, const tessel::RenderMultisampling& multisampling) {
    uber.reset();
    uber = std::make_unique<RasterShaderUber>(device, shaderFormat, multisampling, shaderLibrary,
                                              ubershaderThreads_.count());
}

}  // namespace Lumora
