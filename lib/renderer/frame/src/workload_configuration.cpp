/*
 * Turns the VI size, user settings, emulator settings and display state into the aspect,
 * resolution scale, downsampling and refresh rate used to render one workload. The display state
 * is used only for the Expand and window-scale modes and the refresh cap; a zero swap chain size
 * or refresh rate makes each helper fall back to a value that does not depend on the display.
 */
#include "lumora/frame/workload_configuration.hpp"

#include <algorithm>

namespace Lumora {

namespace {

using AspectRatio = UserConfiguration::AspectRatio;

// Manual returns the user's ratio as is. Expand never returns a narrower ratio than the VI: a 4:3
// image in a 1920x1080 swap chain gives max(1.333, 1.778) = 1.778.
float targetAspectFor(const UserConfiguration& user, float viAspect, const DisplayState& display) {
    switch (user.aspectRatio) {
        case AspectRatio::Manual:
            return static_cast<float>(user.aspectTarget);
        case AspectRatio::Expand:
            if (display.swapChainWidth != 0 && display.swapChainHeight != 0) {
                return std::max(viAspect, static_cast<float>(display.swapChainWidth) /
                                              static_cast<float>(display.swapChainHeight));
            }
            return viAspect;
        default:
            return viAspect;
    }
}

// How much of the widened screen the game's extended-aspect drawing may use.
float extendedFractionFor(const UserConfiguration& user, float viAspect, float targetAspect,
                          const DisplayState& display) {
    if (user.extAspectRatio == AspectRatio::Expand) return 1.0f;
    // With a VI aspect of 1.333, a target of 1.778 and an extended target of 1.6, wanted is 0.267
    // and available is 0.444, giving 0.6. A target at or below the VI aspect gives 0.
    if (user.extAspectRatio == AspectRatio::Manual && display.swapChainWidth != 0 && display.swapChainHeight != 0) {
        const float wanted = static_cast<float>(user.extAspectTarget) - viAspect;
        const float available = targetAspect - viAspect;
        if (wanted > 0.0f && available > 0.0f) return std::min(wanted / available, 1.0f);
    }
    return 0.0f;
}

// Window integer scale rounds up: a 1080-line swap chain over 240 lines gives (1080 + 239) / 240 =
// 5, and the result is never below 1.
float scaleFor(const UserConfiguration& user, std::uint32_t lines, const DisplayState& display) {
    switch (user.resolution) {
        case UserConfiguration::Resolution::Manual:
            return static_cast<float>(user.resolutionMultiplier);
        case UserConfiguration::Resolution::WindowIntegerScale:
            if (display.swapChainHeight == 0) return 1.0f;
            return std::max(1.0f, static_cast<float>((display.swapChainHeight + lines - 1) / lines));
        default:
            return 1.0f;
    }
}

std::uint32_t targetRateFor(const UserConfiguration& user, const DisplayState& display) {
    switch (user.refreshRate) {
        case UserConfiguration::RefreshRate::Manual: {
            // A negative manual rate becomes 0, and a known display rate caps it, so 144 on a 60
            // Hz display gives 60.
            const auto manual = static_cast<std::uint32_t>(std::max(user.refreshRateTarget, 0));
            return display.refreshRate != 0 ? std::min(manual, display.refreshRate) : manual;
        }
        case UserConfiguration::RefreshRate::Display:
            return display.refreshRate;
        default:
            // A rate of 0 means no target rate, and the workload queue then neither matches frames
            // nor interpolates.
            return 0;
    }
}

}  // namespace

WorkloadConfiguration deriveWorkloadConfiguration(const std::array<std::uint32_t, 4>& viSize,
                                                  const UserConfiguration& user, const EmulatorConfiguration& emulator,
                                                  const DisplayState& display) {
    WorkloadConfiguration config;
    // A VI height of 0 keeps the defaults of 240 lines and 4:3.
    std::uint32_t lines = 240;
    config.viAspect = 4.0f / 3.0f;
    if (viSize[1] != 0) {
        config.viAspect = static_cast<float>(viSize[0]) / static_cast<float>(viSize[1]);
        // The floor of 60 lines keeps a very short VI image from producing a huge window scale.
        lines = std::max<std::uint32_t>(viSize[1], 60);
    }
    config.targetAspect = targetAspectFor(user, config.viAspect, display);
    config.extendedAspectFraction = extendedFractionFor(user, config.viAspect, config.targetAspect, display);
    const float scale = scaleFor(user, lines, display);
    // The aspect widening applies to the horizontal resolution scale only.
    config.aspectScale = config.targetAspect / config.viAspect;
    config.resolutionScale[0] = config.aspectScale * scale;
    config.resolutionScale[1] = scale;
    // The downsample multiplier is at least 1 even when the user value is 0 or negative.
    config.downsampleMultiplier = static_cast<std::uint32_t>(std::max(user.downsampleMultiplier, 1));
    config.targetRate = targetRateFor(user, display);
    config.postBlendNoise = emulator.postBlendNoise;
    config.postBlendNoiseNegative = emulator.postBlendNoiseNegative;
    return config;
}

}  // namespace Lumora
