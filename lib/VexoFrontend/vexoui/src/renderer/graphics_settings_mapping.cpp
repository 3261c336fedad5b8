/*
 * Translates the UI's GraphicsConfig option indices into Lumora user configuration fields and
 * derives values from the renderer's state. apply_graphics_settings and configured_graphics_api
 * write the settings, and same_options decides whether a config change needs applying at all.
 * resolution_scale reports the effective render scale from those settings and the swap chain
 * height. msaa_level_for turns device sample-count masks into a level that is stored in an atomic,
 * so one thread can publish it while another reads it through get_max_msaa_level.
 */
#include <algorithm>
#include <atomic>

#include "vexoui/renderer/lumora_context.hpp"

namespace vexoui::renderer {

namespace {

using Lumora::UserConfiguration;

// Console frame height used to pick the integer window scale.
constexpr int console_lines = 240;
constexpr double wide_aspect = 16.0 / 9.0;

// res_option and hr_option choices.
constexpr std::uint32_t resolution_original = 0;
constexpr std::uint32_t resolution_original_2x = 1;
constexpr std::uint32_t hud_wide = 1;
constexpr std::uint32_t hud_expand = 2;
// hpfb_option choices.
constexpr std::uint32_t colour_format_on = 1;
constexpr std::uint32_t colour_format_off = 2;

// Zero until store_max_msaa_level runs, so readers before renderer setup see no MSAA.
std::atomic<int> max_msaa_level{0};

}  // namespace

// Compares every field that apply_graphics_settings or update_config reacts to. A field added to
// GraphicsConfig but not compared here makes update_config return false and ignore a change to it.
bool same_options(const ostrel::renderer::GraphicsConfig& a, const ostrel::renderer::GraphicsConfig& b) {
    return a.developer_mode == b.developer_mode && a.res_option == b.res_option && a.wm_option == b.wm_option &&
           a.hr_option == b.hr_option && a.api_option == b.api_option && a.ar_option == b.ar_option &&
           a.msaa_option == b.msaa_option && a.rr_option == b.rr_option && a.hpfb_option == b.hpfb_option &&
           a.rr_manual_value == b.rr_manual_value && a.ds_option == b.ds_option;
}

// Worked example: with ds_option 4 and res_option 1, the resolution multiplier is 8 and the
// downsample multiplier is 4.
void apply_graphics_settings(UserConfiguration& user, const ostrel::renderer::GraphicsConfig& config) {
    // ds_option values 0 and 1 both mean no downsampling, so the multiplier is never below 1.
    const std::int32_t downsampling = config.ds_option < 2 ? 1 : static_cast<std::int32_t>(config.ds_option);
    switch (config.res_option) {
        case resolution_original:
            user.resolution = UserConfiguration::Resolution::Manual;
            user.resolutionMultiplier = downsampling;
            user.downsampleMultiplier = downsampling;
            break;
        case resolution_original_2x:
            user.resolution = UserConfiguration::Resolution::Manual;
            user.resolutionMultiplier = 2.0 * downsampling;
            user.downsampleMultiplier = downsampling;
            break;
        // Any other res_option scales to the window. resolutionMultiplier is left as it was,
        // because resolution_scale ignores it in this mode.
        default:
            user.resolution = UserConfiguration::Resolution::WindowIntegerScale;
            user.downsampleMultiplier = 1;
            break;
    }
    // Only hud_wide sets extAspectTarget; the other choices leave its previous value in place.
    switch (config.hr_option) {
        case hud_wide:
            user.extAspectRatio = UserConfiguration::AspectRatio::Manual;
            user.extAspectTarget = wide_aspect;
            break;
        case hud_expand:
            user.extAspectRatio = UserConfiguration::AspectRatio::Expand;
            break;
        default:
            user.extAspectRatio = UserConfiguration::AspectRatio::Original;
            break;
    }
    // These three options are cast directly, so the UI's option indices must follow the order of
    // Lumora's enums.
    user.aspectRatio = static_cast<UserConfiguration::AspectRatio>(config.ar_option);
    user.antialiasing = static_cast<UserConfiguration::Antialiasing>(config.msaa_option);
    user.refreshRate = static_cast<UserConfiguration::RefreshRate>(config.rr_option);
    user.refreshRateTarget = config.rr_manual_value;
    // Value 0, or any value that isn't known, selects automatic colour format.
    switch (config.hpfb_option) {
        case colour_format_on:
            user.internalColorFormat = UserConfiguration::InternalColorFormat::High;
            break;
        case colour_format_off:
            user.internalColorFormat = UserConfiguration::InternalColorFormat::Standard;
            break;
        default:
            user.internalColorFormat = UserConfiguration::InternalColorFormat::Automatic;
            break;
    }
    // Three swap-chain images, so that the UI's frames never wait on the game's.
    user.displayBuffering = 1;
}

// Any api_option outside the three named APIs falls back to automatic selection.
UserConfiguration::GraphicsAPI configured_graphics_api(std::uint32_t api_option) {
    switch (static_cast<ostrel::renderer::GraphicsApi>(api_option)) {
        case ostrel::renderer::GraphicsApi::D3D12:
            return UserConfiguration::GraphicsAPI::D3D12;
        case ostrel::renderer::GraphicsApi::Vulkan:
            return UserConfiguration::GraphicsAPI::Vulkan;
        case ostrel::renderer::GraphicsApi::Metal:
            return UserConfiguration::GraphicsAPI::Metal;
        default:
            return UserConfiguration::GraphicsAPI::Automatic;
    }
}

// Manual returns the stored multiplier, such as 2.0 for original 2x with no downsampling.
float resolution_scale(const UserConfiguration& user, std::uint32_t swap_chain_height) {
    switch (user.resolution) {
        case UserConfiguration::Resolution::Manual:
            return static_cast<float>(user.resolutionMultiplier);
        case UserConfiguration::Resolution::WindowIntegerScale:
            if (swap_chain_height == 0) return 1.0f;
            // Rounds up to whole console heights: 1080 gives (1080 + 239) / 240 = 5, and 720 gives
            // 3. Heights of 1 to 240 give 1.
            return static_cast<float>(std::max<std::uint32_t>(1, (swap_chain_height + console_lines - 1) / console_lines));
        default:
            return 1.0f;
    }
}

// The level counts doublings of the sample count: 0 is off, 1 is 2x, 2 is 4x and 3 is 8x. A format
// must support a count for both colour and depth. Example: colour supporting 2, 4 and 8 with depth
// supporting 2 and 4 gives level 2. Without sample locations the level is 0, whatever the counts.
int msaa_level_for(bool sample_locations, std::uint32_t colour_sample_counts, std::uint32_t depth_sample_counts) {
    if (!sample_locations) return 0;
    const std::uint32_t both = colour_sample_counts & depth_sample_counts;
    if ((both & tessel::RenderSampleCount::COUNT_2) == 0) return 0;
    if ((both & tessel::RenderSampleCount::COUNT_4) == 0) return 1;
    // Level 3 needs 8x. When 4x is present but 8x is not, the result is 2, even if some other
    // higher count is set.
    if ((both & tessel::RenderSampleCount::COUNT_8) != 0) return 3;
    return 2;
}

int get_max_msaa_level() { return max_msaa_level.load(); }

void store_max_msaa_level(int level) { max_msaa_level.store(level); }

}  // namespace vexoui::renderer
