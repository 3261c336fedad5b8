#pragma once
// A State on lavapipe: the objects its set-up names beside the frame-building fixture's device,
// shader library and render worker.

#include <memory>

#include "frame_gpu_fixture.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace Lumora::Testing {

// Frame building through a State: the texture workers, the texture cache and the two
// draw-data uploaders that a State's set-up names, made after the device and released before it.
class StateGpuTest : public FrameGpuTest {
protected:
    void createStateServices();
    void releaseStateServices();
    // The set-up record of a State drawing on `on` with this fixture's workers and uploaders.
    StateSetup stateSetup(tessel::RenderDevice* on, WorkloadQueue& queue, RasterShaderCache* shaderCache,
                          EmulatorConfiguration& emulatorConfig, EnhancementConfiguration& enhancementConfig,
                          UserConfiguration& userConfig);

    std::unique_ptr<RenderWorker> textureWorker;
    std::unique_ptr<RenderWorker> copyWorker;
    std::unique_ptr<TextureCache> textureCache;
    std::unique_ptr<BufferUploader> drawUploader;
    std::unique_ptr<BufferUploader> transformUploader;
};

}  // namespace Lumora::Testing
