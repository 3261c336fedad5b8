/*
 * The State's inspector pass for one frame. While holding the present queue's inspector mutex, it
 * opens an inspector frame, moves the debugger camera with the mouse, lets a right click pick draw
 * calls, and draws the game editor over targets gathered from the State and its setup. After
 * releasing that mutex, it copies the debugger panel into the State's debugger and asks the
 * application to rebuild multisampling if the sample count changed. Last, it publishes each
 * changed configuration to the shared queue resources under their configuration mutex, which is
 * never taken while the inspector mutex is held.
 */
#include <mutex>

#include <imgui.h>

#include "lumora/app/application.hpp"
#include "lumora/app/developer_panel.hpp"
#include "lumora/app/game_editor.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/textures/preset_library.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {
namespace {

// A right click on the game image (not on an inspector window) picks the calls under it.
void pickUnderMouse(const StateSetup& ext, const VI& vi, DebuggerInspector& debugger, const Workload& workload) {
    const ImGuiIO& io = ImGui::GetIO();
    // The false argument ignores held-button repeats, so one press picks once. WantCaptureMouse is
    // how ImGui reports that the click belongs to one of its own windows.
    if (!ImGui::IsMouseClicked(ImGuiMouseButton_Right, false) || io.WantCaptureMouse) return;
    PickGeometry geometry;
    // Without shared resources, the resolution scale and black-border setting keep PickGeometry's
    // defaults.
    if (ext.sharedResources != nullptr) {
        // inspect() writes the shared enhancement config under this same mutex, so scale and
        // borders are read consistently together.
        std::lock_guard lock(ext.sharedResources->configurationMutex);
        geometry.resolutionScale[0] = ext.sharedResources->resolutionScale[0];
        geometry.resolutionScale[1] = ext.sharedResources->resolutionScale[1];
        geometry.removeBlackBorders = ext.sharedResources->enhancementConfig.removeBlackBorders;
    }
    geometry.downsampleMultiplier = ext.userConfig->downsampleMultiplier;
    geometry.viewRectangle = vi.viewRectangle();
    // The swap chain's size is preferred. Otherwise ImGui's float display size is truncated, so
    // 1280.7 becomes 1280.
    if (ext.swapChain != nullptr) {
        geometry.windowWidth = ext.swapChain->getWidth();
        geometry.windowHeight = ext.swapChain->getHeight();
    } else {
        geometry.windowWidth = static_cast<std::uint32_t>(io.DisplaySize.x);
        geometry.windowHeight = static_cast<std::uint32_t>(io.DisplaySize.y);
    }
    const auto point = pickedImagePoint(geometry, io.MousePos.x, io.MousePos.y);
    // The optional point is empty when the mouse maps to no image pixel, and nothing is picked
    // then.
    if (point) debugger.pickDrawCalls(workload, (*point)[0], (*point)[1]);
}

}  // namespace

void State::inspect() {
    // Without any of these, no inspector frame is started and nothing is published.
    if (ext_.presentQueue == nullptr || ext_.userConfig == nullptr || ext_.emulatorConfig == nullptr ||
        ext_.enhancementConfig == nullptr) {
        return;
    }
    UserConfiguration& userConfig = *ext_.userConfig;
    GameEditorChanges changes;
    // The count before the editor runs, compared afterwards to detect an edit made this frame.
    std::uint32_t sampleCount = 0;
    {
        std::lock_guard lock(ext_.presentQueue->inspectorMutex);
        Inspector* inspector = ext_.presentQueue->inspector.get();
        // The lock guard releases the mutex on this early return. No frame is drawn and no changes
        // are published.
        if (inspector == nullptr) return;
        sampleCount = userConfig.msaaSampleCount();
        inspector->newFrame();
        // Clearing the flag here makes the camera reset happen once per opening, not every frame.
        if (ext_.application != nullptr && ext_.application->inspectorJustOpened) {
            debuggerInspector.camera.enabled = false;
            ext_.application->inspectorJustOpened = false;
        }
        // ImGui reports an unknown mouse position as -FLT_MAX, which no integer holds.
        if (debuggerInspector.camera.enabled && ImGui::IsMousePosValid()) {
            const ImGuiIO& io = ImGui::GetIO();
            const DebuggerCursor cursor{static_cast<std::int32_t>(io.MousePos.x), static_cast<std::int32_t>(io.MousePos.y)};
            const DebuggerDisplaySize display{static_cast<std::int32_t>(io.DisplaySize.x),
                                              static_cast<std::int32_t>(io.DisplaySize.y)};
            DebuggerCamera::update(debuggerCursor, debuggerInspector.camera, cursor, display);
        }
        Workload& workload = currentWorkload();
        pickUnderMouse(ext_, currentVI, debuggerInspector, workload);
        // Whether the draw-call popup chose something this frame; it is passed on to the editor.
        const bool chosen = debuggerInspector.drawCallPopup(workload);

        // The editor receives pointers only. The State's own timers, texture manager and workload
        // are passed by address and edited in place.
        GameEditorTargets targets;
        targets.userConfig = ext_.userConfig;
        targets.emulatorConfig = ext_.emulatorConfig;
        targets.enhancementConfig = ext_.enhancementConfig;
        targets.graphicsAPI = ext_.graphicsAPI;
        targets.device = ext_.device;
        targets.swapChain = ext_.swapChain;
        targets.window = ext_.window;
        targets.shaderLibrary = ext_.shaderLibrary;
        targets.rasterShaderCache = ext_.rasterShaderCache;
        targets.textureCache = ext_.textureCache;
        targets.textureManager = &textureManager;
        targets.workloadQueue = ext_.workloadQueue;
        targets.presentQueue = ext_.presentQueue;
        targets.displayListAPITimer = ext_.displayListTimer;
        targets.screenUpdateAPITimer = ext_.screenUpdateTimer;
        targets.displayListCPUTimer = &displayListTimer;
        targets.screenUpdateVIChangedTimer = &frameTimer;
        targets.screenUpdateCPUTimer = &syncTimer;
        targets.debugger = &debuggerInspector;
        targets.presetEditor = ext_.presets != nullptr ? &ext_.presets->drawCallEditor : nullptr;
        targets.textureDumpFolder = &textureDumpFolder;
        targets.vi = &currentVI;
        targets.workload = &workload;
        targets.framebufferManager = &framebufferManager;
        // Reports which configuration groups the editor changed, and whether framebuffers should
        // be discarded.
        changes = drawGameEditor(targets, chosen);
        // The frame is closed before the mutex is released, so the present thread never sees a
        // half-built frame.
        inspector->endFrame();
    }
    copyDebuggerSettings();

    // Multisampling waits for the present thread, which takes the inspector mutex to draw.
    if (userConfig.msaaSampleCount() != sampleCount && ext_.application != nullptr) {
        ext_.application->updateMultisampling();
    }
    SharedQueueResources* shared = ext_.sharedResources;
    // Validation runs before the copy below, so the shared copy is always the validated one.
    if (changes.userConfig) {
        configurationSaveRequested = true;
        userConfig.validate();
    }
    // Without shared resources, the edits stay local, though a save is still requested.
    if (shared == nullptr) return;
    std::lock_guard lock(shared->configurationMutex);
    if (changes.userConfig) {
        shared->userConfig = userConfig;
        shared->userConfigChanged = true;
        shared->discardFramebuffers = changes.discardFramebuffers;
        // Cleared so that the consumer of the shared copy can tell the new user config is still
        // pending.
        shared->userConfigApplied = false;
    }
    if (changes.enhancementConfig) shared->enhancementConfig = *ext_.enhancementConfig;
    if (changes.emulatorConfig) shared->emulatorConfig = *ext_.emulatorConfig;
}

void State::copyDebuggerSettings() {
    const DebuggerInspector& panel = debuggerInspector;
    debuggerPaused = panel.paused;
    debugger.view.viewDepthBuffer = panel.viewDepthBuffer ? 1 : 0;
    debugger.view.viewPairIndex = panel.viewFramebuffer;
    debugger.view.viewDrawCallIndex = panel.viewDrawCall;
    debugger.viewedFramebufferAddress = panel.viewedFramebufferAddress;
    debugger.interpolationWeight = panel.interpolationWeight;
    debugger.camera = panel.camera;
}

}  // namespace Lumora
