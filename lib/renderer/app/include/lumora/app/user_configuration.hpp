#pragma once
// The renderer's persistent settings, with their defaults, their valid ranges and their
// JSON form (the "configuration" object of lumora.json).

#include <cstdint>
#include <iosfwd>

namespace Lumora {

struct UserConfiguration {
    enum class GraphicsAPI : std::int32_t { D3D12, Vulkan, Metal, Automatic };
    enum class Resolution : std::int32_t { Original, WindowIntegerScale, Manual };
    enum class Antialiasing : std::int32_t { None, MSAA2X, MSAA4X, MSAA8X };
    enum class Filtering : std::int32_t { Nearest, Linear, AntiAliasedPixelScaling };
    enum class AspectRatio : std::int32_t { Original, Expand, Manual };
    enum class Upscale2D : std::int32_t { Original, ScaledOnly, All };
    enum class RefreshRate : std::int32_t { Original, Display, Manual };
    enum class InternalColorFormat : std::int32_t { Standard, High, Automatic };
    enum class HardwareResolve : std::int32_t { Disabled, Enabled, Automatic };

    // 16/9 as a single-precision number, widened.
    static constexpr double defaultAspectTarget = static_cast<double>(16.0f / 9.0f);
    static constexpr double minimumAspectTarget = static_cast<double>(0.1f);

    GraphicsAPI graphicsAPI = GraphicsAPI::Automatic;
    Resolution resolution = Resolution::WindowIntegerScale;
    std::int32_t displayBuffering = 0;  // 0 double, 1 triple buffering
    Antialiasing antialiasing = Antialiasing::None;
    double resolutionMultiplier = 2.0;
    std::int32_t downsampleMultiplier = 1;
    Filtering filtering = Filtering::AntiAliasedPixelScaling;
    AspectRatio aspectRatio = AspectRatio::Original;
    double aspectTarget = defaultAspectTarget;
    AspectRatio extAspectRatio = AspectRatio::Original;
    double extAspectTarget = defaultAspectTarget;
    Upscale2D upscale2D = Upscale2D::ScaledOnly;
    bool threePointFiltering = true;
    RefreshRate refreshRate = RefreshRate::Original;
    std::int32_t refreshRateTarget = 60;
    InternalColorFormat internalColorFormat = InternalColorFormat::Automatic;
    HardwareResolve hardwareResolve = HardwareResolve::Automatic;
    bool idleWorkActive = true;
    bool developerMode = false;

    // Clamps every field into its valid range; Metal becomes Automatic.
    void validate();

    std::uint32_t msaaSampleCount() const { return msaaSampleCountFor(antialiasing); }
    static std::uint32_t msaaSampleCountFor(Antialiasing antialiasing);

    static bool isGraphicsAPISupported(GraphicsAPI graphicsAPI);
    // Automatic resolves to Vulkan, the API of this platform; other values stay.
    static GraphicsAPI resolveGraphicsAPI(GraphicsAPI graphicsAPI);

    // Reads lumora.json. Malformed JSON or a wrong type prints one line on stderr, resets
    // the record to the defaults and returns false. Does not clamp: call validate() after.
    bool read(std::istream& stream);
    // Writes lumora.json; false when the stream went bad.
    bool write(std::ostream& stream) const;

    bool operator==(const UserConfiguration&) const = default;
};

}  // namespace Lumora
