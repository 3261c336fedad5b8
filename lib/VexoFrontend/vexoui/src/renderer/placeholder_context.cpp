/*
 * Keeps a copy of the graphics options and turns it into the two values the renderer asks for: a
 * display frame rate and a resolution scale. Each screen update polls the display refresh rate.
 * When that rate is new and nonzero, it is passed to the graphics options once that tab exists,
 * and then one UI frame runs. A config update replaces the stored copy only when a compared option
 * differs, and it reports whether that happened.
 */
#include "vexoui/renderer/placeholder_context.hpp"

#include <algorithm>

#include "ostrel/renderer/renderer.hpp"
#include "vexoui/config/graphics.hpp"
#include "vexoui/ui_frame.hpp"
#include "vexoui/window.hpp"

namespace vexoui::renderer {

namespace {

// Used as the frame rate whenever the display reports a refresh rate of 0.
constexpr std::uint32_t console_field_rate = 60;
// The automatic resolution option divides the window height by this line count.
constexpr int console_lines = 240;

// res_option values.
constexpr std::uint32_t resolution_original = 0;
constexpr std::uint32_t resolution_original_2x = 1;
constexpr std::uint32_t resolution_auto = 2;

}  // namespace

bool same_options(const ostrel::renderer::GraphicsConfig& a, const ostrel::renderer::GraphicsConfig& b) {
    return a.developer_mode == b.developer_mode && a.res_option == b.res_option && a.wm_option == b.wm_option &&
           a.hr_option == b.hr_option && a.api_option == b.api_option && a.ar_option == b.ar_option &&
           a.msaa_option == b.msaa_option && a.rr_option == b.rr_option && a.hpfb_option == b.hpfb_option &&
           a.rr_manual_value == b.rr_manual_value && a.ds_option == b.ds_option;
}

float resolution_scale(const ostrel::renderer::GraphicsConfig& config, int window_height) {
    // A downsampling option of 0 counts as 1, so the first two cases never return 0.
    const std::uint32_t downsampling = std::max<std::uint32_t>(config.ds_option, 1);
    switch (config.res_option) {
        case resolution_original:
            return static_cast<float>(downsampling);
        case resolution_original_2x:
            return static_cast<float>(2 * downsampling);
        case resolution_auto:
            // Rounds up: a 720-pixel window gives (720 + 239) / 240 = 3 and a 721-pixel one gives
            // 4. A height of 0 gives 0, which is raised to 1.
            return static_cast<float>(std::max(1, (window_height + console_lines - 1) / console_lines));
        default:
            return 1.0f;
    }
}

PlaceholderContext::PlaceholderContext(bool copy_frames_to_ram, bool developer_mode)
    : copy_frames_to_ram_(copy_frames_to_ram),
      developer_mode_(developer_mode),
      config_(ostrel::renderer::get_graphics_config()) {
    setup_ui();
}

bool PlaceholderContext::update_config(const ostrel::renderer::GraphicsConfig& old_config,
                                       const ostrel::renderer::GraphicsConfig& new_config) {
    // Compares the caller's old and new configs, not config_. Returns true only when config_ was
    // replaced.
    if (same_options(old_config, new_config)) return false;
    config_ = new_config;
    return true;
}

void PlaceholderContext::update_screen() {
    const std::uint32_t rate = get_display_refresh_rate();
    // A rate of 0 or an unchanged rate does nothing, so the options are touched once per change.
    if (rate != 0 && rate != last_display_rate_) {
        last_display_rate_ = rate;
        if (config::graphics_tab_created()) config::update_graphics_options(rate);
    }
    run_ui_frame();
}

std::uint32_t PlaceholderContext::get_display_framerate() {
    const std::uint32_t rate = get_display_refresh_rate();
    return rate != 0 ? rate : console_field_rate;
}

// Reads the window's height in pixels, so the automatic option follows the drawable size; the
// width is read but not used.
float PlaceholderContext::get_resolution_scale() {
    int width = 0;
    int height = 0;
    get_window_size_in_pixels(&width, &height);
    return resolution_scale(config_, height);
}

}  // namespace vexoui::renderer
