#include "vexoui/config/general.hpp"

#include <atomic>
#include <stdexcept>
#include <variant>

#include "vexoui/config/registry.hpp"

namespace vexoui::config {

namespace {

std::atomic<bool> general_created{false};
std::atomic<bool> sound_created{false};

vexo::config::Config& general() {
    if (!general_created.load()) {
        throw std::runtime_error("General config has not been created yet. Call create_general_tab() first.");
    }
    return get_config("general");
}

vexo::config::Config& sound() {
    if (!sound_created.load()) {
        throw std::runtime_error("sound config has not been created yet. Call create_sound_tab() first.");
    }
    return get_config("sound");
}

double number(const vexo::config::Config& config, const std::string& id) {
    return std::get<double>(config.get_option_value(id).data);
}

}  // namespace

vexo::config::Config& create_general_tab(const GeneralTabOptions& options, const std::string& label) {
    general_created.store(true);
    vexo::config::Config& config = create_config_tab(label, "general", false);
    config.add_bool_option("debug_mode", "Debug Mode", "Enables debugging features.", false, true);
    if (options.has_rumble) {
        config.add_percent_option("rumble_strength", "Rumble Strength",
                                  "Controls the strength of rumble when using a controller that supports it. "
                                  "<b>Setting this to zero will disable rumble.</b>",
                                  25, false);
    }
    if (options.has_gyro) {
        config.add_percent_option("gyro_sensitivity", "Gyro Sensitivity",
                                  "Controls the sensitivity of gyro aiming when using items in first person for "
                                  "controllers that support it.<b>Setting this to zero will disable gyro.</b>"
                                  "<br /><br /><b>Note: To recalibrate controller gyro, set the controller down on a "
                                  "still, flat surface for 5 seconds.</b>",
                                  25, false);
    }
    if (options.has_mouse) {
        config.add_percent_option("mouse_sensitivity", "Mouse Sensitivity",
                                  "Controls the sensitivity of mouse aiming when using items in first person. "
                                  "<b>Setting this to zero will disable mouse aiming.</b><br /><br /><b>Note: This "
                                  "option does not allow mouse buttons to activate items. Mouse aiming is intended "
                                  "to be used with inputs that are mapped to mouse movement, such as gyro on Steam "
                                  "Deck.</b>",
                                  0, false);
    }
    config.add_percent_option("joystick_deadzone", "Joystick Deadzone", "Applies a deadzone to joystick inputs.", 5,
                              false);
    config.add_enum_option("background_input_mode", "Background Input Mode",
                           "Allows the game to read controller input when out of focus.<br/><b>This setting does "
                           "not affect keyboard input.</b>",
                           {{0, "Off", "Off"}, {1, "On", "On"}}, 1, false);
    return config;
}

vexo::config::Config& create_sound_tab(const std::string& label) {
    sound_created.store(true);
    vexo::config::Config& config = create_config_tab(label, "sound", false);
    config.add_percent_option("main_volume", "Main Volume", "Controls the main volume of the game.", 100, false);
    return config;
}

bool has_rumble_strength_option() { return general().has_option("rumble_strength"); }
double get_rumble_strength() { return number(general(), "rumble_strength"); }
bool has_mouse_sensitivity_option() { return general().has_option("mouse_sensitivity"); }
double get_mouse_sensitivity() { return number(general(), "mouse_sensitivity"); }
double get_joystick_deadzone() { return number(general(), "joystick_deadzone"); }

bool get_background_input_mode() {
    return std::get<std::uint32_t>(general().get_option_value("background_input_mode").data) == 1;
}

bool get_debug_mode() { return std::get<bool>(general().get_option_value("debug_mode").data); }

double get_main_volume() { return number(sound(), "main_volume"); }

}  // namespace vexoui::config
