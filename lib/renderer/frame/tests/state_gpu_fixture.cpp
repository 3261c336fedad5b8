/*
 * Creates the GPU services a State's set-up points to and fills a StateSetup with them, next to
 * the base fixture's device, shader library and framebuffer worker; createStateServices must run
 * before stateSetup, and releaseStateServices before the device goes.
 */
#include "state_gpu_fixture.hpp"

#include "lumora/buffer_uploader.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace Lumora::Testing {

void StateGpuTest::createStateServices() {
    textureWorker = std::make_unique<RenderWorker>(device.get(), "Texture Direct", tessel::RenderCommandListType::DIRECT);
    copyWorker = std::make_unique<RenderWorker>(device.get(), "Texture Copy", tessel::RenderCommandListType::COPY);
    // The cache is handed both workers, so they are made first.
    textureCache = std::make_unique<TextureCache>(textureWorker.get(), copyWorker.get(), 1, library.get());
    drawUploader = std::make_unique<BufferUploader>(device.get());
    transformUploader = std::make_unique<BufferUploader>(device.get());
}

void StateGpuTest::releaseStateServices() {
    drawUploader.reset();
    transformUploader.reset();
    // The cache goes before the two workers it was given.
    textureCache.reset();
    copyWorker.reset();
    textureWorker.reset();
}

StateSetup StateGpuTest::stateSetup(tessel::RenderDevice* on, WorkloadQueue& queue, RasterShaderCache* shaderCache,
                                    EmulatorConfiguration& emulatorConfig, EnhancementConfiguration& enhancementConfig,
                                    UserConfiguration& userConfig) {
    StateSetup setup;
    setup.device = on;
    setup.framebufferGraphicsWorker = worker.get();
    setup.shaderLibrary = library.get();
    // Slot 0 takes the draw data and slot 1 the transforms, the same split the uploaders get in
    // the vertex-pass fixture.
    setup.drawDataUploaders[0] = drawUploader.get();
    setup.drawDataUploaders[1] = transformUploader.get();
    // The setup keeps only pointers: the queue, shader cache and the three configurations must
    // outlive the State.
    setup.workloadQueue = &queue;
    setup.rasterShaderCache = shaderCache;
    setup.textureCache = textureCache.get();
    setup.emulatorConfig = &emulatorConfig;
    setup.enhancementConfig = &enhancementConfig;
    setup.userConfig = &userConfig;
    return setup;
}

}  // namespace Lumora::Testing
