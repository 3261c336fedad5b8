#pragma once
// What the State, the workload queue and the present queue share: the settings copies,
// the swap chain's size and the display's rate, the GPU's framebuffers and render targets,
// and the hand-off of interpolated frames.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/frame/framebuffer_manager.hpp"
#include "lumora/frame/render_target_manager.hpp"

namespace Lumora {

// One run of interpolated frames as the workload side produces them.
struct InterpolationEntry {
    static constexpr std::uint8_t producing = 0;
    static constexpr std::uint8_t endedShort = 1;

    std::uint32_t presentedCount = 0;
    std::uint32_t availableCount = 0;
    std::uint32_t totalCount = 0;
    std::uint8_t state = producing;
};

struct SharedQueueResources {
    // Guarded by configurationMutex.
    std::uint32_t swapChainWidth = 0;
    std::uint32_t swapChainHeight = 0;
    std::uint32_t displayRefreshRate = 0;
    float resolutionScale[2] = {1.0f, 1.0f};
    std::uint32_t targetFrameRate = 0;
    std::uint32_t targetFrameRateLimit = 0;
    // The rate of the game frames being interpolated; 0 when none.
    std::uint32_t sourceFrameRate = 0;
    UserConfiguration userConfig;
    EnhancementConfiguration enhancementConfig;
    EmulatorConfiguration emulatorConfig;
    bool swapChainSizeChanged = false;
    bool userConfigChanged = true;
    bool discardFramebuffers = true;
    bool userConfigApplied = false;
    std::mutex configurationMutex;

    // Guarded by framebufferMutex: the managers the workload and present threads share, and
    // the colour images the latest workload drew that presentation may show, newest first.
    FramebufferManager framebufferManager;
    RenderTargetManager renderTargetManager;
    std::vector<std::uint32_t> presentCandidates;
    std::unordered_set<std::uint32_t> candidateSet;
    std::mutex framebufferMutex;

    // Guarded by interpolationMutex: the targets interpolated frames are drawn into, shown in
    // the order they were produced, and the progress of the current and the previous run.
    std::vector<std::unique_ptr<RenderTarget>> interpolationTargets;
    std::array<InterpolationEntry, 2> interpolation{};
    std::uint32_t interpolationIndex = 0;
    std::mutex interpolationMutex;
    std::condition_variable interpolationCondition;

    // Held by the present thread while it shows a render target that is not interpolated.
    std::mutex renderTargetMutex;
};

}  // namespace Lumora
