#include "lumora/raster_shader_cache.hpp"

#include "lumora/app/thread.hpp"

namespace Lumora {

tessel::RenderMultisampling RasterShader::generateMultisampling(std::uint32_t, bool) { return {}; }

void RasterShaderUber::setup(tessel::RenderDevice*, tessel::RenderShaderFormat, ShaderLibrary*,
                             const tessel::RenderMultisampling& multisampling) {
    multisampling_ = multisampling;
}

RasterShaderCache::RasterShaderCache(std::uint32_t specializationThreadCount, std::uint32_t ubershaderThreadCount)
    : specializationThreads_("Lumora Shader", specializationThreadCount, Thread::Priority::BelowNormal),
      ubershaderThreads_("Lumora Shader", ubershaderThreadCount, Thread::Priority::BelowNormal) {}

}  // namespace Lumora
