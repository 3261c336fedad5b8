/*
 * validate() forces each stored setting into its allowed range. Enumerations are clamped to their
 * last value, numbers to fixed bounds, and display buffering to 0 or 1. The static helpers map an
 * antialiasing level to its MSAA sample count and turn the Automatic API choice into Vulkan.
 */
#include "lumora/app/user_configuration.hpp"

#include <algorithm>

namespace Lumora {
namespace {

// Assumes the enum's values run from 0 up to highest without gaps. For example, Antialiasing value
// 7 becomes MSAA8X and -1 becomes the first value.
template <typename Enum>
void clampEnum(Enum& value, Enum highest) {
    value = static_cast<Enum>(std::clamp(static_cast<std::int32_t>(value), 0, static_cast<std::int32_t>(highest)));
}

}  // namespace

void UserConfiguration::validate() {
    clampEnum(graphicsAPI, GraphicsAPI::Automatic);
    clampEnum(resolution, Resolution::Manual);
    // Any positive count becomes 1, so 3 gives 1 and 0 or a negative value gives 0.
    displayBuffering = displayBuffering > 0 ? 1 : 0;
    clampEnum(antialiasing, Antialiasing::MSAA8X);
    resolutionMultiplier = std::clamp(resolutionMultiplier, 0.0, 32.0);
    downsampleMultiplier = std::clamp(downsampleMultiplier, 1, 32);
    clampEnum(filtering, Filtering::AntiAliasedPixelScaling);
    clampEnum(aspectRatio, AspectRatio::Manual);
    aspectTarget = std::clamp(aspectTarget, minimumAspectTarget, 100.0);
    clampEnum(extAspectRatio, AspectRatio::Manual);
    extAspectTarget = std::clamp(extAspectTarget, minimumAspectTarget, 100.0);
    clampEnum(upscale2D, Upscale2D::All);
    clampEnum(refreshRate, RefreshRate::Manual);
    refreshRateTarget = std::clamp(refreshRateTarget, 10, 1000);
    clampEnum(internalColorFormat, InternalColorFormat::Automatic);
    clampEnum(hardwareResolve, HardwareResolve::Automatic);
    // Metal lies inside the clamped range, so it is replaced separately by Automatic.
    if (graphicsAPI == GraphicsAPI::Metal) graphicsAPI = GraphicsAPI::Automatic;
}

// None and any unlisted value give a single sample.
std::uint32_t UserConfiguration::msaaSampleCountFor(Antialiasing antialiasing) {
    switch (antialiasing) {
        case Antialiasing::MSAA2X:
            return 2;
        case Antialiasing::MSAA4X:
            return 4;
        case Antialiasing::MSAA8X:
            return 8;
        default:
            return 1;
    }
}

// Metal exists only on Apple's systems; Direct3D 12 needs DXIL shaders, which cannot be made here.
bool UserConfiguration::isGraphicsAPISupported(GraphicsAPI graphicsAPI) {
    return graphicsAPI != GraphicsAPI::Metal && graphicsAPI != GraphicsAPI::D3D12;
}

// Only Automatic changes. Every other value is returned as is, including APIs that
// isGraphicsAPISupported refuses.
UserConfiguration::GraphicsAPI UserConfiguration::resolveGraphicsAPI(GraphicsAPI graphicsAPI) {
    return graphicsAPI == GraphicsAPI::Automatic ? GraphicsAPI::Vulkan : graphicsAPI;
}

}  // namespace Lumora
