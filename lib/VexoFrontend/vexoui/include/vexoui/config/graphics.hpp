#pragma once
// The Graphics settings: the "graphics" configuration (with apply), its rules and notes,
// and the hand-over of the committed settings to the renderer.

#include <cstdint>
#include <string>

#include "vexo/config/config.hpp"

namespace vexoui::config {

// Creates the configuration and its tab; the caller may add options before the
// configurations are loaded.
vexo::config::Config& create_graphics_tab(const std::string& label);
bool graphics_tab_created();

// Every operation below throws std::runtime_error before create_graphics_tab.

// After the renderer has set up: with sample positions, hides the MSAA choices beyond the
// device's level; without them, notes why and disables the option.
void set_msaa_available(bool sample_locations);
// Rebuilds the framerate descriptions for the display's refresh rate.
void update_graphics_options(std::uint32_t display_refresh_rate);
// Toggles the window mode, commits that one option and hands the settings over.
void update_window_mode();
// Builds the renderer's settings from the committed values and hands them to the runtime.
void apply_graphics_config();

std::string make_framerate_description(std::uint32_t refresh_rate);
// The pending value for the Pending context, else the committed one.
vexo::config::Value get_graphics_option_value(const std::string& id, vexo::config::OptionChangeContext context);
void update_downsampling_note(std::uint32_t resolution, vexo::config::OptionChangeContext context);

}  // namespace vexoui::config
