// Driver workarounds, the replacement texture budget and the worker thread counts.

#include "lumora/app/device_workarounds.hpp"

#include <gtest/gtest.h>

namespace Lumora {
namespace {

using GraphicsAPI = UserConfiguration::GraphicsAPI;
using HardwareResolve = UserConfiguration::HardwareResolve;

// One row per case: the API setting in the configuration, the API actually chosen, the vendor id,
// the packed driver version and the resolve setting, followed by the two expected outcomes.
struct WorkaroundCase {
    const char* name;
    GraphicsAPI configured;
    GraphicsAPI chosen;
    std::uint32_t vendor;
    std::uint64_t driver;
    HardwareResolve hardwareResolve;
    bool fallBack;
    bool hardwareResolveKept;
};

// The driver rows come in neighbours whose last version part differs by one, so moving a threshold
// by one step breaks a row. The NVIDIA 7514 driver falls back only when the API is Automatic, not
// when D3D12 is chosen explicitly. Past 6589, Automatic loses the hardware resolve, but Enabled
// still keeps it and Disabled turns it off on either driver. The Vulkan rows never fall back and
// keep the resolve.
TEST(DeviceWorkarounds, DriverTable) {
    const WorkaroundCase cases[] = {
        {"AMD before the fix, D3D12 chosen explicitly", GraphicsAPI::D3D12, GraphicsAPI::D3D12, 0x1002,
         packDriverVersion(24, 20, 11016, 4), HardwareResolve::Automatic, true, true},
        {"AMD with the fix", GraphicsAPI::D3D12, GraphicsAPI::D3D12, 0x1002, packDriverVersion(24, 20, 11016, 5),
         HardwareResolve::Automatic, false, true},
        {"NVIDIA 7514 under Automatic", GraphicsAPI::Automatic, GraphicsAPI::D3D12, 0x10DE,
         packDriverVersion(30, 0, 14, 7514), HardwareResolve::Automatic, true, true},
        {"NVIDIA 7514 chosen explicitly", GraphicsAPI::D3D12, GraphicsAPI::D3D12, 0x10DE,
         packDriverVersion(30, 0, 14, 7514), HardwareResolve::Automatic, false, true},
        {"NVIDIA 7515 under Automatic", GraphicsAPI::Automatic, GraphicsAPI::D3D12, 0x10DE,
         packDriverVersion(30, 0, 14, 7515), HardwareResolve::Automatic, false, true},
        {"NVIDIA 6589 keeps the hardware resolve", GraphicsAPI::D3D12, GraphicsAPI::D3D12, 0x10DE,
         packDriverVersion(32, 0, 15, 6589), HardwareResolve::Automatic, false, true},
        {"NVIDIA 6590 loses the hardware resolve", GraphicsAPI::D3D12, GraphicsAPI::D3D12, 0x10DE,
         packDriverVersion(32, 0, 15, 6590), HardwareResolve::Automatic, false, false},
        {"NVIDIA 6590 with the resolve forced on", GraphicsAPI::D3D12, GraphicsAPI::D3D12, 0x10DE,
         packDriverVersion(32, 0, 15, 6590), HardwareResolve::Enabled, false, true},
        {"NVIDIA 6589 with the resolve off", GraphicsAPI::D3D12, GraphicsAPI::D3D12, 0x10DE,
         packDriverVersion(32, 0, 15, 6589), HardwareResolve::Disabled, false, false},
        {"Intel before the fix", GraphicsAPI::D3D12, GraphicsAPI::D3D12, 0x8086, packDriverVersion(31, 0, 101, 2115),
         HardwareResolve::Automatic, true, true},
        {"Intel with the fix", GraphicsAPI::D3D12, GraphicsAPI::D3D12, 0x8086, packDriverVersion(31, 0, 101, 2116),
         HardwareResolve::Automatic, false, true},
        {"old AMD driver on Vulkan", GraphicsAPI::Vulkan, GraphicsAPI::Vulkan, 0x1002, packDriverVersion(1, 0, 0, 0),
         HardwareResolve::Automatic, false, true},
        {"old NVIDIA driver on Vulkan keeps the resolve setting", GraphicsAPI::Vulkan, GraphicsAPI::Vulkan, 0x10DE,
         packDriverVersion(32, 0, 15, 6590), HardwareResolve::Automatic, false, true},
    };
    for (const WorkaroundCase& c : cases) {
        // Tags every failing expectation in the loop with the row's name.
        SCOPED_TRACE(c.name);
        UserConfiguration config;
        config.graphicsAPI = c.configured;
        config.hardwareResolve = c.hardwareResolve;
        tessel::RenderDeviceDescription description;
        description.vendorId = c.vendor;
        description.driverVersion = c.driver;
        // The capabilities are left at their defaults, so only the vendor, the driver and the
        // configuration decide these rows.
        const DeviceWorkarounds result = evaluateDeviceWorkarounds(c.chosen, config, description, {});
        EXPECT_EQ(result.fallBackToVulkan, c.fallBack);
        EXPECT_EQ(result.useHardwareResolve, c.hardwareResolveKept);
    }
}

// A fallback needs every one of these at once: a name from the RX 7000 series, the HDR preference,
// an Automatic internal colour format and an Automatic API setting. Each later check changes one
// of them and expects no fallback.
TEST(DeviceWorkarounds, RadeonRX7000PrefersVulkanOnlyWhenEverythingIsAutomatic) {
    UserConfiguration config;
    tessel::RenderDeviceDescription description;
    description.vendorId = 0x1002;
    // This driver is taken past the AMD fix in the table above. The last check shows it gives no
    // fallback with all settings Automatic, so here only the name rule can trigger one.
    description.driverVersion = packDriverVersion(25, 0, 0, 0);
    description.name = "AMD Radeon(TM) RX 7900 XT";
    tessel::RenderDeviceCapabilities capabilities;
    capabilities.preferHDR = true;
    // The first two checks rely on a default UserConfiguration leaving the API and colour format
    // Automatic.
    EXPECT_TRUE(evaluateDeviceWorkarounds(GraphicsAPI::D3D12, config, description, capabilities).fallBackToVulkan);
    description.name = "AMD Radeon RX 7600";
    EXPECT_TRUE(evaluateDeviceWorkarounds(GraphicsAPI::D3D12, config, description, capabilities).fallBackToVulkan);

    capabilities.preferHDR = false;
    EXPECT_FALSE(evaluateDeviceWorkarounds(GraphicsAPI::D3D12, config, description, capabilities).fallBackToVulkan);
    capabilities.preferHDR = true;
    config.internalColorFormat = UserConfiguration::InternalColorFormat::High;
    EXPECT_FALSE(evaluateDeviceWorkarounds(GraphicsAPI::D3D12, config, description, capabilities).fallBackToVulkan);
    config.internalColorFormat = UserConfiguration::InternalColorFormat::Automatic;
    config.graphicsAPI = GraphicsAPI::D3D12;
    // Only the configured setting changes here, while the chosen API stays D3D12.
    EXPECT_FALSE(evaluateDeviceWorkarounds(GraphicsAPI::D3D12, config, description, capabilities).fallBackToVulkan);
    config.graphicsAPI = GraphicsAPI::Automatic;
    description.name = "AMD Radeon RX 6800";
    EXPECT_FALSE(evaluateDeviceWorkarounds(GraphicsAPI::D3D12, config, description, capabilities).fallBackToVulkan);
}

TEST(DeviceWorkarounds, ReplacementPoolIsTwoThirdsOfVideoMemoryButAtLeast512MiB) {
    // 8 GiB is 8589934592 bytes. A third of that is 2863311530.67, and two thirds is
    // 5726623061.33, which is truncated to 5726623061.
    EXPECT_EQ(replacementPoolLimit(8ull << 30), 5'726'623'061u);
    // Two thirds of 600 MiB is 400 MiB, below the floor, so the result is 512 MiB.
    EXPECT_EQ(replacementPoolLimit(600ull << 20), 512ull << 20);
    EXPECT_EQ(replacementPoolLimit(0), 512ull << 20);
    // Two thirds of 768 MiB is exactly 512 MiB, which matches the floor.
    EXPECT_EQ(replacementPoolLimit(768ull << 20), 512ull << 20) << "exactly 512 MiB stays 512 MiB";
    // The largest 64-bit value divided by three is 0x5555555555555555, and twice that is
    // 0xAAAAAAAAAAAAAAAA. Doubling the input first would not fit in 64 bits.
    EXPECT_EQ(replacementPoolLimit(0xFFFFFFFFFFFFFFFFull), 0xAAAAAAAAAAAAAAAAull) << "no overflow";
}

// Every expected ubershader count fits the hardware threads minus two, with a floor of one: 3
// gives 1, 4 gives 2 and 16 gives 14. With 16 threads, specialization gets half. Zero or one
// hardware thread still yields at least one thread of each kind.
TEST(DeviceWorkarounds, ThreadCountsFollowTheHardwareThreads) {
    const RendererThreadCounts one = rendererThreadCounts(1);
    EXPECT_EQ(one.specialization, 1u);
    EXPECT_EQ(one.ubershader, 1u);
    EXPECT_EQ(one.stream, 1u);
    const RendererThreadCounts sixteen = rendererThreadCounts(16);
    EXPECT_EQ(sixteen.specialization, 8u);
    EXPECT_EQ(sixteen.ubershader, 14u);
    EXPECT_EQ(sixteen.stream, 4u);
    EXPECT_EQ(rendererThreadCounts(3).ubershader, 1u);
    EXPECT_EQ(rendererThreadCounts(4).ubershader, 2u);
    EXPECT_EQ(rendererThreadCounts(0).specialization, 1u);
}

}  // namespace
}  // namespace Lumora
