#pragma once
// What the workload thread draws each workload with: its resolution scale, aspect ratios and
// output frame rate, derived from the user's settings, the swap chain and the VI's view.

#include <array>
#include <cstdint>

#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/user_configuration.hpp"

namespace Lumora {

struct WorkloadConfiguration {
    // Horizontal and vertical, then two lanes that stay 0.
    float resolutionScale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    std::uint32_t downsampleMultiplier = 1;
    float viAspect = 1.0f;
    float targetAspect = 1.0f;
    float aspectScale = 1.0f;
    float extendedAspectFraction = 1.0f;
    // Output frames per second; 0 draws one output frame per workload.
    std::uint32_t targetRate = 0;
    bool postBlendNoise = false;
    bool postBlendNoiseNegative = false;
};

struct DisplayState {
    std::uint32_t swapChainWidth = 0;
    std::uint32_t swapChainHeight = 0;
    std::uint32_t refreshRate = 0;
};

// The configuration of a workload whose VI showed a view of viSize[0] x viSize[1] (0 x 0
// when it showed nothing).
WorkloadConfiguration deriveWorkloadConfiguration(const std::array<std::uint32_t, 4>& viSize,
                                                  const UserConfiguration& user, const EmulatorConfiguration& emulator,
                                                  const DisplayState& display);

}  // namespace Lumora
