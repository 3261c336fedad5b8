/*
 * Builds the general and sound settings tabs and copies their committed values into atomics, so
 * other threads can read them without touching the configuration. Each create call marks its tab
 * as created, adds the options and then hands a publisher to publish_on_changes. That hook reruns
 * the publisher on every committed change, load and save, and also once straight away. The getters
 * throw runtime_error until their tab's create call has run. A numeric getter whose option was
 * never added throws bad_variant_access.
 */
#include "vexoui/config/general.hpp"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <variant>

#include "vexoui/config/registry.hpp"

namespace vexoui::config {

namespace {

// Set at the very start of the create call, before any option exists; until the first publish,
// numeric getters see exists false and throw, while the bool getters return false.
std::atomic<bool> general_created{false};
std::atomic<bool> sound_created{false};

// Called first by every general getter, so a missing create_general_tab call fails loudly instead
// of returning a zero default.
void require_general() {
    if (!general_created.load()) {
        throw std::runtime_error("General config has not been created yet. Call create_general_tab() first.");
    }
}

void require_sound() {
    if (!sound_created.load()) {
        throw std::runtime_error("sound config has not been created yet. Call create_sound_tab() first.");
    }
}

// The committed values, published for the threads that read them (the vertical interrupt,
// the event pump, game threads, the audio submission) while the UI thread edits the
// configuration. Numbers are clamped to their option's range: a hand-edited file may hold
// anything, and the readers scale by value / 100.
struct PublishedNumber {
    std::atomic<bool> exists{false};
    std::atomic<double> value{0.0};

    // An option not added to this tab, such as rumble_strength without has_rumble, is marked
    // absent rather than read. A stored 250 against a range of 0 to 100 publishes as 100.
    void publish(const vexo::config::Config& config, const std::string& id) {
        if (!config.has_option(id)) {
            exists.store(false);
            return;
        }
        const auto& range = std::get<vexo::config::NumberOptionData>(config.get_option_by_id(id).data);
        // The value is stored before exists is set, so a first reader that sees exists true also
        // sees a value.
        value.store(std::clamp(std::get<double>(config.get_option_value(id).data), range.min, range.max));
        exists.store(true);
    }
    bool present() const { return exists.load(); }
    // Like reading an absent option of the configuration.
    double get() const {
        // Throws the same exception std::get would on a missing option, so callers handle both
        // alike.
        if (!exists.load()) throw std::bad_variant_access();
        return value.load();
    }
};

struct GeneralValues {
    PublishedNumber rumble_strength;
    PublishedNumber mouse_sensitivity;
    PublishedNumber joystick_deadzone;
    std::atomic<bool> background_input_mode{false};
    std::atomic<bool> debug_mode{false};
};
// Zero and false until publish_general first runs.
GeneralValues general_values;
PublishedNumber main_volume;

// The two flags are read without a presence check because create_general_tab always adds both
// options.
void publish_general() {
    const vexo::config::Config& config = get_config("general");
    general_values.rumble_strength.publish(config, "rumble_strength");
    general_values.mouse_sensitivity.publish(config, "mouse_sensitivity");
    general_values.joystick_deadzone.publish(config, "joystick_deadzone");
    // The enum choice "On" is value 1; any other stored value reads as false.
    general_values.background_input_mode.store(
        std::get<std::uint32_t>(config.get_option_value("background_input_mode").data) == 1);
    general_values.debug_mode.store(std::get<bool>(config.get_option_value("debug_mode").data));
}

void publish_sound() { main_volume.publish(get_config("sound"), "main_volume"); }

// Republishes after every committed change, after a load and after the defaults are saved.
void publish_on_changes(vexo::config::Config& config, void (*publish)()) {
    for (const auto& option : config.get_schema().options) {
        config.add_option_change_callback(option.id, [publish](const vexo::config::Value&, const vexo::config::Value&,
                                                               vexo::config::OptionChangeContext) { publish(); });
    }
    // Assigning these replaces any earlier load or save callback on this config.
    config.on_load_callback = publish;
    config.on_save_callback = publish;
    // Publishes the defaults now, so the getters work before any file is loaded.
    publish();
}

}  // namespace

vexo::config::Config& create_general_tab(const GeneralTabOptions& options, const std::string& label) {
    general_created.store(true);
    vexo::config::Config& config = create_config_tab(label, "general", false);
    config.add_bool_option("debug_mode", "Debug Mode", "Enables debugging features.", false, true);
    // Without this option, has_rumble_strength_option returns false and get_rumble_strength
    // throws.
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
    // Always added, so get_joystick_deadzone has no presence check to go with it.
    config.add_percent_option("joystick_deadzone", "Joystick Deadzone", "Applies a deadzone to joystick inputs.", 5,
                              false);
    config.add_enum_option("background_input_mode", "Background Input Mode",
                           "Allows the game to read controller input when out of focus.<br/><b>This setting does "
                           "not affect keyboard input.</b>",
                           {{0, "Off", "Off"}, {1, "On", "On"}}, 1, false);
    // Must stay last: options added after this call would not trigger republishing.
    publish_on_changes(config, publish_general);
    return config;
}

vexo::config::Config& create_sound_tab(const std::string& label) {
    sound_created.store(true);
    vexo::config::Config& config = create_config_tab(label, "sound", false);
    config.add_percent_option("main_volume", "Main Volume", "Controls the main volume of the game.", 100, false);
    publish_on_changes(config, publish_sound);
    return config;
}

// Lets callers test for the option instead of catching bad_variant_access.
bool has_rumble_strength_option() {
    require_general();
    return general_values.rumble_strength.present();
}
double get_rumble_strength() {
    require_general();
    return general_values.rumble_strength.get();
}
bool has_mouse_sensitivity_option() {
    require_general();
    return general_values.mouse_sensitivity.present();
}
double get_mouse_sensitivity() {
    require_general();
    return general_values.mouse_sensitivity.get();
}
double get_joystick_deadzone() {
    require_general();
    return general_values.joystick_deadzone.get();
}

bool get_background_input_mode() {
    require_general();
    return general_values.background_input_mode.load();
}

bool get_debug_mode() {
    require_general();
    return general_values.debug_mode.load();
}

// Needs create_sound_tab, not create_general_tab.
double get_main_volume() {
    require_sound();
    return main_volume.get();
}

}  // namespace vexoui::config
