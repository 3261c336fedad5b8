/*
 * Tests the configuration tabs. The general tab is created with or without its optional options,
 * and the typed getters read option values. Hand-edited JSON files in the data folder are clamped
 * when loaded, getters and finalize raise errors on misuse, and the registry keeps tabs in order.
 * Tests that read files point the data folder at a fresh temporary folder and write JSON there.
 * They then create the tabs and call finalize, which loads each created configuration from that
 * folder.
 */
#include <fstream>
#include <variant>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "temp_folder.hpp"
#include "vexo/data_folder.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/config/registry.hpp"
#include "vexoui/config/tabs.hpp"

namespace {

using vexoui_test::TempFolder;

// Collects the ids in schema order, so a test can compare the whole ordered option list with one
// expectation.
std::vector<std::string> option_ids(const vexo::config::Config& config) {
    std::vector<std::string> ids;
    for (const auto& option : config.get_schema().options) ids.push_back(option.id);
    return ids;
}

// Parses the whole file; nlohmann throws if the file is missing or not valid JSON, which fails the
// test.
nlohmann::json read_json(const std::filesystem::path& path) {
    std::ifstream file(path);
    return nlohmann::json::parse(file);
}

// Returns the runtime_error message, or "(no error)" when the action throws nothing, so error
// texts compare as plain strings; other exception types propagate and fail the test.
std::string error_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(no error)";
}

// With all three flags set, the schema holds six options in this order. Without a finalize the
// getters return the defaults: mouse sensitivity 0, rumble 25, deadzone 5, background input on and
// debug off.
TEST(GeneralTab, OptionalOptionsFollowTheirFlags) {
    const auto& all = vexoui::config::create_general_tab({true, true, true}, "General");
    EXPECT_EQ(option_ids(all), (std::vector<std::string>{"debug_mode", "rumble_strength", "gyro_sensitivity",
                                                         "mouse_sensitivity", "joystick_deadzone",
                                                         "background_input_mode"}));
    EXPECT_TRUE(all.get_option_by_id("debug_mode").hidden);
    EXPECT_EQ(vexoui::config::get_mouse_sensitivity(), 0.0);
    EXPECT_EQ(vexoui::config::get_rumble_strength(), 25.0);
    EXPECT_EQ(vexoui::config::get_joystick_deadzone(), 5.0);
    EXPECT_TRUE(vexoui::config::get_background_input_mode());
    EXPECT_FALSE(vexoui::config::get_debug_mode());
}

TEST(GeneralTab, WithoutRumbleTheOptionIsMissing) {
    // The flags {false, false, true} leave out both the rumble and the gyro options, and the debug
    // option stays first.
    const auto& general = vexoui::config::create_general_tab({false, false, true}, "General");
    EXPECT_EQ(option_ids(general), (std::vector<std::string>{"debug_mode", "mouse_sensitivity", "joystick_deadzone",
                                                             "background_input_mode"}));
    EXPECT_FALSE(vexoui::config::has_rumble_strength_option());
    EXPECT_TRUE(vexoui::config::has_mouse_sensitivity_option());
    // A missing option has no value to read, so its getter throws instead of falling back to a
    // default.
    EXPECT_THROW(vexoui::config::get_rumble_strength(), std::bad_variant_access);
}

// Values outside 0..100 are clamped as they are read: 150 gives 100, -5 gives 0, 1e12 gives 100,
// and a main volume of 100.5 gives 100. Both tabs must exist before finalize, which loads their
// files.
TEST(GeneralTab, HandEditedPercentagesAreClampedForTheirReaders) {
    TempFolder folder;
    vexo::set_data_folder(folder.path());
    std::ofstream(folder.path() / "general.json")
        << R"({ "mouse_sensitivity": 150, "joystick_deadzone": -5, "rumble_strength": 1e12 })";
    std::ofstream(folder.path() / "sound.json") << R"({ "main_volume": 100.5 })";
    vexoui::config::create_general_tab({true, true, true}, "General");
    vexo::config::Config& sound = vexoui::config::create_sound_tab("Sound");
    vexoui::config::finalize();

    EXPECT_EQ(vexoui::config::get_mouse_sensitivity(), 100.0);
    EXPECT_EQ(vexoui::config::get_joystick_deadzone(), 0.0);
    EXPECT_EQ(vexoui::config::get_rumble_strength(), 100.0);
    EXPECT_EQ(vexoui::config::get_main_volume(), 100.0);

    // An edit reaches the readers at once.
    sound.set_option_value("main_volume", vexo::config::Value(40.0));
    // A value set through the Config is read back as set, with no reload or finalize needed.
    EXPECT_EQ(vexoui::config::get_main_volume(), 40.0);
}

// Each getter names the tab it needs and the function that creates it, and get_config reports the
// id it could not find.
TEST(ConfigGetters, BeforeTheirTabExist) {
    EXPECT_EQ(error_text([] { vexoui::config::get_mouse_sensitivity(); }),
              "General config has not been created yet. Call create_general_tab() first.");
    EXPECT_EQ(error_text([] { vexoui::config::get_main_volume(); }),
              "sound config has not been created yet. Call create_sound_tab() first.");
    EXPECT_EQ(error_text([] { vexoui::config::get_config("sound"); }), "Could not find config with ID 'sound'.");
}

TEST(ConfigRegistry, FinalizeLoadsEveryConfigurationOnce) {
    TempFolder folder;
    vexo::set_data_folder(folder.path());
    // Only the keys named in the file override defaults; the string "off" reads as false for
    // background input mode.
    std::ofstream(folder.path() / "general.json") << R"({ "mouse_sensitivity": 50, "background_input_mode": "off" })";

    vexoui::config::create_general_tab({true, true, true}, "General");
    vexoui::config::create_controls_tab("Controls");
    vexoui::config::create_sound_tab("Sound");
    vexoui::config::create_mods_tab("Mods");
    vexoui::config::finalize();

    EXPECT_EQ(vexoui::config::get_mouse_sensitivity(), 50.0);
    EXPECT_FALSE(vexoui::config::get_background_input_mode());
    // Rumble strength is absent from the file, so it keeps its default of 25.
    EXPECT_EQ(vexoui::config::get_rumble_strength(), 25.0);
    EXPECT_EQ(vexoui::config::get_main_volume(), 100.0);
    // A configuration without a file gets its defaults written.
    EXPECT_EQ(read_json(folder.path() / "sound.json"), nlohmann::json({{"main_volume", 100}}));

    // Tabs come back in creation order, each with the label passed in and its own id.
    std::vector<std::string> tabs;
    for (const auto& tab : vexoui::config::get_tabs()) tabs.push_back(tab.label + "/" + tab.id);
    EXPECT_EQ(tabs, (std::vector<std::string>{"General/general", "Controls/controls", "Sound/sound", "Mods/mods"}));

    // A second finalize throws, so configurations load once.
    EXPECT_EQ(error_text(vexoui::config::finalize), "Configurations have already been loaded.");
}

}  // namespace
