#pragma once
// The General and Sound settings and their typed getters.

#include "vexo/config/config.hpp"

namespace vexoui::config {

// Which optional General options exist.
struct GeneralTabOptions {
    bool has_rumble = false;
    bool has_gyro = false;
    bool has_mouse = false;
};

// The "general" configuration (without apply): debug_mode (hidden), rumble_strength,
// gyro_sensitivity and mouse_sensitivity when their flag is set, joystick_deadzone,
// background_input_mode.
vexo::config::Config& create_general_tab(const GeneralTabOptions& options, const std::string& label);
// The "sound" configuration (without apply): main_volume.
vexo::config::Config& create_sound_tab(const std::string& label);

// Committed values. Before their configuration exists they throw std::runtime_error; an
// option that does not exist throws std::bad_variant_access.
bool has_rumble_strength_option();
double get_rumble_strength();
bool has_mouse_sensitivity_option();
double get_mouse_sensitivity();
double get_joystick_deadzone();
bool get_background_input_mode();
bool get_debug_mode();
double get_main_volume();

}  // namespace vexoui::config
