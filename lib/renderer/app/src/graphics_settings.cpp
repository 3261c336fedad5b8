/*
 * Translates the option values of a GraphicsConfig into a UserConfiguration. Small helpers in an
 * anonymous namespace each write one group of fields, and applyGraphicsSettings calls them and
 * casts the remaining options straight into enums. Some fields are written only in some cases, so
 * they keep their previous values otherwise: resolutionMultiplier, extAspectTarget,
 * internalColorFormat and graphicsAPI.
 */
#include "lumora/app/graphics_settings.hpp"

#include <iterator>

namespace Lumora {
namespace {

using Config = UserConfiguration;

void applyResolution(const ostrel::renderer::GraphicsConfig& settings, Config& configuration) {
    // ds_option values 0 and 1 both give a multiplier of 1, and values of 2 or more pass through,
    // so 3 gives 3.
    const auto multiplier = static_cast<std::int32_t>(settings.ds_option >= 2 ? settings.ds_option : 1);
    switch (settings.res_option) {
        case 0:
            configuration.resolution = Config::Resolution::Manual;
            configuration.resolutionMultiplier = multiplier;
            configuration.downsampleMultiplier = multiplier;
            break;
        case 1:
            configuration.resolution = Config::Resolution::Manual;
            // Doubles the resolution but not the downsample: ds_option 3 gives
            // resolutionMultiplier 6 and downsampleMultiplier 3.
            configuration.resolutionMultiplier = 2.0 * multiplier;
            configuration.downsampleMultiplier = multiplier;
            break;
        // Any res_option above 1 lands here, and resolutionMultiplier keeps whatever value it had
        // before.
        default:
            configuration.resolution = Config::Resolution::WindowIntegerScale;
            configuration.downsampleMultiplier = 1;
            break;
    }
}

void applyExtendedAspect(std::uint32_t hrOption, Config& configuration) {
    switch (hrOption) {
        case 1:
            configuration.extAspectRatio = Config::AspectRatio::Manual;
            // extAspectTarget is set only for this case; the other cases leave it as it was.
            configuration.extAspectTarget = 16.0 / 9.0;
            break;
        case 2:
            configuration.extAspectRatio = Config::AspectRatio::Expand;
            break;
        default:
            configuration.extAspectRatio = Config::AspectRatio::Original;
            break;
    }
}

void applyColorFormat(std::uint32_t hpfbOption, Config& configuration) {
    constexpr Config::InternalColorFormat formats[] = {Config::InternalColorFormat::Automatic,
                                                       Config::InternalColorFormat::High,
                                                       Config::InternalColorFormat::Standard};
    // An hpfb_option past the table (3 or more) leaves the current format unchanged; 1 selects
    // High.
    if (hpfbOption < std::size(formats)) configuration.internalColorFormat = formats[hpfbOption];
}

void applyGraphicsAPI(std::uint32_t apiOption, bool creatingContext, Config& configuration) {
    if (apiOption >= 1 && apiOption <= 3) {
        // Shifts by one, so api_option 1 becomes the enumerator with value 0; this relies on the
        // enumerator order.
        configuration.graphicsAPI = static_cast<Config::GraphicsAPI>(apiOption - 1);
    } else if (creatingContext) {
        configuration.graphicsAPI = Config::GraphicsAPI::Automatic;
    }
}

}  // namespace

void applyGraphicsSettings(const ostrel::renderer::GraphicsConfig& settings, bool creatingContext,
                           UserConfiguration& configuration) {
    applyResolution(settings, configuration);
    applyExtendedAspect(settings.hr_option, configuration);
    // These options are cast unchecked, so their numbering must match the enumerator values one to
    // one.
    configuration.aspectRatio = static_cast<Config::AspectRatio>(settings.ar_option);
    configuration.antialiasing = static_cast<Config::Antialiasing>(settings.msaa_option);
    configuration.refreshRate = static_cast<Config::RefreshRate>(settings.rr_option);
    configuration.refreshRateTarget = settings.rr_manual_value;
    applyColorFormat(settings.hpfb_option, configuration);
    // Set to 1 whatever the settings hold.
    configuration.displayBuffering = 1;
    applyGraphicsAPI(settings.api_option, creatingContext, configuration);
}

}  // namespace Lumora
