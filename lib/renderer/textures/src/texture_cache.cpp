#include "lumora/textures/texture_cache.hpp"

#include "lumora/app/thread.hpp"

namespace Lumora {

TextureCache::TextureCache(RenderWorker*, RenderWorker*, std::uint32_t streamThreadCount, ShaderLibrary*)
    : textureThread_("Lumora Texture", 1, Thread::Priority::Normal),
      streamThreads_("Lumora Stream", streamThreadCount, Thread::Priority::BelowNormal) {}

}  // namespace Lumora
