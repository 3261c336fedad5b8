/*
 * Handles the developer hotkeys from SDL events. sdlEventFilter first offers each event to an open
 * inspector under inspectorMutex, then maps F1 to F4 key-downs to processDeveloperHotkeys and
 * consumes them. F1 opens or closes the inspector, F2 and F3 flip flags on the workload and
 * present queues, and F4 flips texture replacements. The inspector pointer is read and changed
 * only under presentQueue->inspectorMutex. This is why F4 checks it under that lock before acting.
 */
#include <cstdio>
#include <mutex>

#include "lumora/app/application.hpp"
#include "lumora/app/file_dialog.hpp"
#include "lumora/app/developer_panel.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace Lumora {

// Returns true when the event is consumed. The inspector only sees events in developer mode, with
// a state and no file dialog open.
bool Application::sdlEventFilter(SDL_Event* event) {
    if (userConfig.developerMode && presentQueue != nullptr && state != nullptr && !FileDialog::isOpen) {
        std::lock_guard lock(presentQueue->inspectorMutex);
        if (presentQueue->inspector != nullptr && presentQueue->inspector->sdlEventFilter(event)) return true;
    }
    // F1 to F4 are consumed even when their action does nothing, for example F2 with no workload
    // queue.
    if (event->type != SDL_KEYDOWN) return false;
    switch (event->key.keysym.scancode) {
        case SDL_SCANCODE_F1:
            processDeveloperHotkeys(F1);
            return true;
        case SDL_SCANCODE_F2:
            processDeveloperHotkeys(F2);
            return true;
        case SDL_SCANCODE_F3:
            processDeveloperHotkeys(F3);
            return true;
        case SDL_SCANCODE_F4:
            processDeveloperHotkeys(F4);
            return true;
        default:
            return false;
    }
}

void Application::processDeveloperHotkeys(DeveloperKey key) {
    switch (key) {
        case F1: {
            if (!userConfig.developerMode) {
                std::fputs("Inspector is not available: developer mode is not enabled in the configuration.\n", stdout);
                std::fflush(stdout);
                return;
            }
            if (presentQueue == nullptr) return;
            std::lock_guard lock(presentQueue->inspectorMutex);
            if (presentQueue->inspector != nullptr) {
                // A second F1 press destroys the open inspector, so F1 toggles it.
                presentQueue->inspector.reset();
                return;
            }
            presentQueue->inspector =
                std::make_unique<Inspector>(device.get(), swapChain.get(), static_cast<std::uint32_t>(chosenGraphicsAPI),
                                            appWindow->sdlWindow());
            // The ini file name is set only when the paths are known; otherwise none is given.
            if (!paths.isEmpty()) presentQueue->inspector->setIniFilename(paths.imguiIniPath);
            inspectorJustOpened = true;
            return;
        }
        case F2:
            // fetch_xor(1) flips the lowest bit in one atomic step, so 0 becomes 1 and 1 becomes
            // 0.
            if (workloadQueue != nullptr) workloadQueue->developerSwitch.fetch_xor(1);
            return;
        case F3:
            if (presentQueue != nullptr) presentQueue->showRAMOnly.fetch_xor(1);
            return;
        case F4: {
            if (textureCache == nullptr) return;
            // An open inspector takes F4 as its own key (the debugger's pause); the same
            // press must not also switch the texture cache.
            if (presentQueue != nullptr) {
                std::lock_guard lock(presentQueue->inspectorMutex);
                if (presentQueue->inspector != nullptr) return;
            }
            std::atomic<bool>& enabled = textureCache->textureMap.replacementsEnabled;
            enabled.store(!enabled.load());
            return;
        }
    }
}

}  // namespace Lumora
