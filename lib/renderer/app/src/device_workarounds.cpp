/*
 * Decides per-device workarounds from the chosen graphics API, the user's settings and the
 * adapter's vendor, driver version, name and capabilities, and sizes a memory pool and thread
 * counts. Vendor checks happen only when D3D12 is chosen. Driver versions are compared as packed
 * 64-bit numbers from packDriverVersion.
 */
#include "lumora/app/device_workarounds.hpp"

#include <algorithm>

namespace Lumora {
namespace {

constexpr std::uint32_t vendorAMD = 0x1002;
constexpr std::uint32_t vendorIntel = 0x8086;
constexpr std::uint32_t vendorNVIDIA = 0x10DE;

constexpr std::uint64_t firstGoodAMDDriver = packDriverVersion(24, 20, 11016, 5);
constexpr std::uint64_t firstGoodIntelDriver = packDriverVersion(31, 0, 101, 2116);
constexpr std::uint64_t lastNVIDIADriverPreferringVulkan = packDriverVersion(30, 0, 14, 7514);
// Hardware resolve is kept for NVIDIA drivers up to 32.0.15.6589.
constexpr std::uint64_t nvidiaHardwareResolveBound = packDriverVersion(32, 0, 15, 6591);

constexpr std::uint64_t minimumPoolLimit = 0x20000000;

bool isRadeonRX7000(const std::string& name) {
    return name.find("AMD Radeon RX 7") != std::string::npos || name.find("AMD Radeon(TM) RX 7") != std::string::npos;
}

}  // namespace

DeviceWorkarounds evaluateDeviceWorkarounds(UserConfiguration::GraphicsAPI chosenAPI,
                                            const UserConfiguration& userConfig,
                                            const tessel::RenderDeviceDescription& description,
                                            const tessel::RenderDeviceCapabilities& capabilities) {
    using GraphicsAPI = UserConfiguration::GraphicsAPI;
    DeviceWorkarounds result;
    // Hardware resolve starts on for every setting except Disabled; only the NVIDIA branch below
    // can turn an Automatic setting off.
    result.useHardwareResolve = userConfig.hardwareResolve != UserConfiguration::HardwareResolve::Disabled;
    // For any API other than D3D12, no vendor check runs and fallBackToVulkan keeps its default.
    if (chosenAPI != GraphicsAPI::D3D12) return result;

    const bool automaticAPI = userConfig.graphicsAPI == GraphicsAPI::Automatic;
    const std::uint64_t driver = description.driverVersion;
    switch (description.vendorId) {
        case vendorAMD:
            // An AMD driver older than the bound falls back even when D3D12 was chosen explicitly.
            // The RX 7000 case needs the API and the internal color format both on Automatic and
            // an HDR-preferring device.
            result.fallBackToVulkan =
                driver < firstGoodAMDDriver ||
                (automaticAPI && isRadeonRX7000(description.name) &&
                 userConfig.internalColorFormat == UserConfiguration::InternalColorFormat::Automatic &&
                 capabilities.preferHDR);
            break;
        case vendorIntel:
            result.fallBackToVulkan = driver < firstGoodIntelDriver;
            break;
        case vendorNVIDIA:
            if (userConfig.hardwareResolve == UserConfiguration::HardwareResolve::Automatic) {
                // Adding one before the strict comparison means drivers up to the bound's packed
                // value minus two keep hardware resolve.
                result.useHardwareResolve = driver + 1 < nvidiaHardwareResolveBound;
            }
            // Unlike AMD and Intel, NVIDIA falls back only when the user left the API on
            // Automatic.
            result.fallBackToVulkan = automaticAPI && driver <= lastNVIDIADriverPreferringVulkan;
            break;
        default:
            break;
    }
    return result;
}

std::uint64_t replacementPoolLimit(std::uint64_t dedicatedVideoMemory) {
    // Computes floor(2·d/3) without forming 2·d, so it cannot overflow. For d = 11: 11/3·2 = 6,
    // plus 11%3·2/3 = 4/3 = 1, giving 7, then raised to the minimum.
    return std::max(dedicatedVideoMemory / 3 * 2 + dedicatedVideoMemory % 3 * 2 / 3, minimumPoolLimit);
}

RendererThreadCounts rendererThreadCounts(std::uint32_t hardwareThreads) {
    // A reported count of zero is treated as one. For 8 threads the three counts are {4, 6, 2};
    // below 4 threads the middle count is 1, so 3 threads gives {1, 1, 1}.
    const std::uint32_t threads = std::max(hardwareThreads, 1u);
    return {std::max(threads / 2, 1u), threads < 4 ? 1u : threads - 2, std::max(threads / 4, 1u)};
}

}  // namespace Lumora
