#pragma once
// Choices the renderer makes from the device it got: driver workarounds, the replacement
// texture budget and the number of worker threads.

#include <cstdint>

#include "lumora/app/user_configuration.hpp"
#include "tessel/render_device_types.hpp"

namespace Lumora {

// Four 16-bit parts a.b.c.d of a driver version, a in the top bits.
constexpr std::uint64_t packDriverVersion(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
    return (a << 48) | (b << 32) | (c << 16) | d;
}

struct DeviceWorkarounds {
    bool fallBackToVulkan = false;
    bool useHardwareResolve = false;
};

// Known driver faults on Direct3D 12; on another API only the hardware-resolve setting
// counts.
DeviceWorkarounds evaluateDeviceWorkarounds(UserConfiguration::GraphicsAPI chosenAPI,
                                            const UserConfiguration& userConfig,
                                            const tessel::RenderDeviceDescription& description,
                                            const tessel::RenderDeviceCapabilities& capabilities);

// Two thirds of the dedicated video memory, never 512 MiB or less.
std::uint64_t replacementPoolLimit(std::uint64_t dedicatedVideoMemory);

struct RendererThreadCounts {
    std::uint32_t specialization;
    std::uint32_t ubershader;
    std::uint32_t stream;
};
RendererThreadCounts rendererThreadCounts(std::uint32_t hardwareThreads);

}  // namespace Lumora
