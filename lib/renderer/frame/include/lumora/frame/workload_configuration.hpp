#pragma once
// What the workload thread derives from the user's settings for each workload: the scale from
// console to target pixels, the aspect ratios, the output frame rate and the post-blend noise
// switches.

#include <cstdint>

namespace Lumora {

struct WorkloadConfiguration {
    // Horizontal and vertical scale; the two last lanes stay 0.
    float resolutionScale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    std::uint32_t downsampleMultiplier = 1;
    float viAspect = 1.0f;
    float targetAspect = 1.0f;
    float aspectScale = 1.0f;
    float extendedAspectFraction = 1.0f;
    // Output frames per second; 0 yields one output frame per workload.
    std::uint32_t targetRate = 0;
    bool postBlendNoise = false;
    bool postBlendNoiseNegative = false;
};

}  // namespace Lumora
