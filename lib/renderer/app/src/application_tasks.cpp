/*
 * Runs the renderer's per-frame work and configuration hand-offs for the application. Display
 * lists are interpreted as HLE or as raw RDP lists, and VI registers are copied into a screen
 * update. Multisampling is rebuilt after draining both queues. The user and enhancement
 * configurations are copied into the shared resources under configurationMutex. A save requested
 * through the state happens in processDisplayLists only once the shared resources report the last
 * user configuration as applied.
 */
#include <mutex>

#include "lumora/app/application.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/raster_shader_cache.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {

void Application::processDisplayLists(std::uint8_t* memory, std::uint32_t dlStartAddress,
                                      std::uint32_t dlEndAddress, bool isHLE) {
    // Nothing is interpreted while paused. The DP interrupt is still raised, and for HLE lists the
    // SP interrupt too.
    if (state->debuggerPaused) {
        state->raiseDPInterrupt();
        if (isHLE) state->raiseSPInterrupt();
        return;
    }
    if (isHLE) {
        displayListTimer.markFrame();
        interpreter->processDisplayLists(memory, dlStartAddress);
        state->raiseSPInterrupt();
    } else {
        // An end address of 0 gives the interpreter a null end pointer.
        const auto* end = dlEndAddress != 0 ? reinterpret_cast<const std::uint32_t*>(memory + dlEndAddress) : nullptr;
        interpreter->processRDPLists(memory, dlStartAddress, end);
    }
    // A save that cannot happen yet stays requested and is retried on a later call.
    if (!state->configurationSaveRequested) return;
    bool applied = false;
    {
        std::lock_guard lock(sharedResources->configurationMutex);
        applied = sharedResources->userConfigApplied;
    }
    // updateUserConfig sets userConfigApplied to false, so a save requested right after a change
    // waits until the flag is set again.
    if (applied) {
        saveConfiguration();
        state->configurationSaveRequested = false;
    }
}

void Application::updateScreen() {
    // Called on every screen update; installSdlEventFilter returns early once it is installed.
    appWindow->installSdlEventFilter();
    screenUpdateTimer.markFrame();
    VI vi;
    vi.status = *core.VI_STATUS_REG;
    // The masks keep only the low bits of each register: 24 for origin, 12 for width and 10 for
    // the line fields. For example, an origin of 0x12345678 gives 0x345678.
    vi.origin = *core.VI_ORIGIN_REG & 0xFFFFFF;
    vi.width = *core.VI_WIDTH_REG & 0xFFF;
    vi.intr = *core.VI_INTR_REG & 0x3FF;
    vi.currentLine = *core.VI_V_CURRENT_LINE_REG & 0x3FF;
    vi.burst = *core.VI_TIMING_REG;
    vi.vSync = *core.VI_V_SYNC_REG & 0x3FF;
    vi.hSync = *core.VI_H_SYNC_REG;
    vi.leap = *core.VI_LEAP_REG;
    vi.hStart = *core.VI_H_START_REG;
    vi.vStart = *core.VI_V_START_REG;
    vi.vBurst = *core.VI_V_BURST_REG;
    vi.xScale = *core.VI_X_SCALE_REG;
    vi.yScale = *core.VI_Y_SCALE_REG;
    state->updateScreen(vi, false);
}

void Application::updateMultisampling() {
    const tessel::RenderDeviceCapabilities& capabilities = device->getCapabilities();
    // Without sample-location support the multisampling setup is left as it is.
    if (!capabilities.sampleLocations) return;
    // Both queues finish the last submitted work and go idle before the shaders, render targets
    // and queue resources they may use are destroyed.
    workloadQueue->waitForWorkloadId(state->lastWorkloadId);
    presentQueue->waitForPresentId(state->lastPresentId);
    workloadQueue->waitForIdle();
    presentQueue->waitForIdle();
    rasterShaderCache->destroyShaders();
    rasterShaderCache->resetQueue();
    const tessel::RenderMultisampling multisampling =
        RasterShader::generateMultisampling(userConfig.msaaSampleCount(), capabilities.sampleLocations);
    shaderLibrary->setupMultisamplingShaders(renderInterface.get(), device.get(), multisampling);
    rasterShaderCache->setupUber(device.get(), renderInterface->getCapabilities().shaderFormat, *shaderLibrary,
                                 multisampling);
    {
        std::lock_guard lock(sharedResources->interpolationMutex);
        // Every interpolation entry is marked endedShort, and waiters are woken so they see the
        // change.
        for (InterpolationEntry& entry : sharedResources->interpolation) entry.state = InterpolationEntry::endedShort;
    }
    sharedResources->interpolationCondition.notify_all();
    sharedResources->renderTargetManager.destroyAll();
    sharedResources->renderTargetManager.setMultisampling(multisampling);
    workloadQueue->destroyResources();
    state->updateMultisampling();
    // Returns only after the uber shader's pipelines have been created with the new multisampling.
    rasterShaderCache->uber->waitForPipelineCreation();
}

void Application::updateUserConfig(bool discardFramebuffers) {
    // Copies the configuration and raises userConfigChanged. It also sets userConfigApplied back
    // to false, which holds back a pending save in processDisplayLists.
    std::lock_guard lock(sharedResources->configurationMutex);
    sharedResources->userConfig = userConfig;
    sharedResources->userConfigChanged = true;
    sharedResources->discardFramebuffers = discardFramebuffers;
    sharedResources->userConfigApplied = false;
}

void Application::updateEnhancementConfig() {
    std::lock_guard lock(sharedResources->configurationMutex);
    sharedResources->enhancementConfig = enhancementConfig;
}

void Application::setFullScreen(bool fullScreen) { appWindow->setFullScreen(fullScreen); }

}  // namespace Lumora
