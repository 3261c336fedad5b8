/*
 * Tests how the configuration starts: the first-run general file is written into a data folder
 * only when it holds none, create_configs reads that file and builds the tabs, and the graphics
 * tab's "Copy Frames to RAM" option passes its choice to the renderer's flag only on load or on
 * apply. The tests share process-wide configuration state, so each one that saves files first
 * points the data folder at a temporary folder of its own.
 */
#include <fstream>
#include <sstream>
#include <variant>

#include <gtest/gtest.h>

#include "configs.hpp"
#include "copy_frames.hpp"
#include "temp_folder.hpp"
#include "vexo/data_folder.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/config/graphics.hpp"
#include "vexoui/config/registry.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/renderer/render_context.hpp"

namespace {

using vexo::config::OptionChangeContext;
using vexo::config::Value;

// Reads the whole file in binary, so written line endings compare byte for byte. A file that
// cannot be opened reads as an empty string.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The first call creates both missing levels of the nested folder before it writes the file.
TEST(FirstRunGeneralConfig, IsWrittenOnceIntoANewFolder) {
    port_test::TempFolder root;
    const auto folder = root.path() / "deep" / "data";
    varkon::write_first_run_general_config(folder);
    EXPECT_EQ(read_text(folder / "general.json"), "{ \"mouse_sensitivity\": 50 }\n");

    // After the file is replaced by "{}", a second call must leave it as it is: an existing file
    // is never rewritten.
    std::ofstream(folder / "general.json") << "{}";
    varkon::write_first_run_general_config(folder);
    EXPECT_EQ(read_text(folder / "general.json"), "{}");

    // An empty folder path is accepted: the test fails if this call throws.
    varkon::write_first_run_general_config({});
}

// The parent "file" is a regular file, so the folder below it cannot be made, and the error
// reaches the caller as filesystem_error.
TEST(FirstRunGeneralConfig, AFolderThatCannotBeMadeIsAnError) {
    port_test::TempFolder root;
    std::ofstream(root.path() / "file").put('x');
    EXPECT_THROW(varkon::write_first_run_general_config(root.path() / "file" / "data"),
                 std::filesystem::filesystem_error);
}

TEST(CreateConfigs, FirstRunStartsWithMouseSensitivity50AndEveryTab) {
    port_test::TempFolder root;
    // This changes the working folder for the rest of the process; portable.txt is written there
    // before create_configs runs.
    std::filesystem::current_path(root.path());
    std::ofstream("portable.txt").put('\n');
    vexoui::programconfig::set_program_id("Varkon3Vexocast");
    vexo::set_data_folder(root.path());

    varkon::create_configs();

    // The first-run file is read, not rewritten.
    EXPECT_EQ(read_text(root.path() / "general.json"), "{ \"mouse_sensitivity\": 50 }\n");
    // Settings the first-run file leaves out take their defaults: rumble 25, main volume 100.
    EXPECT_EQ(vexoui::config::get_mouse_sensitivity(), 50.0);
    EXPECT_EQ(vexoui::config::get_rumble_strength(), 25.0);
    EXPECT_EQ(vexoui::config::get_main_volume(), 100.0);
    EXPECT_TRUE(vexoui::config::get_config("graphics").has_option("copy_frames_to_ram"));
    // graphics.json does not exist beforehand, so create_configs must have saved it.
    EXPECT_TRUE(std::filesystem::exists(root.path() / "graphics.json"));

    std::string tabs;
    for (const auto& tab : vexoui::config::get_tabs()) tabs += tab.label + ",";
    // The loop leaves a trailing comma, so five tabs give five commas.
    EXPECT_EQ(tabs, "General,Controls,Graphics,Sound,Mods,");
}

// Each create() builds a new graphics tab and adds the copy option to it, over a data folder that
// starts empty.
class CopyFrames : public ::testing::Test {
protected:
    void SetUp() override { vexo::set_data_folder(folder_.path()); }

    vexo::config::Config& create() {
        vexo::config::Config& config = vexoui::config::create_graphics_tab("Graphics");
        varkon::add_copy_frames_option(config);
        return config;
    }

    port_test::TempFolder folder_;
};

// With no graphics.json the option starts at Off, and finalize saves that default as the string
// "Off".
TEST_F(CopyFrames, WithoutASavedChoiceTheCopyIsOff) {
    vexo::config::Config& config = create();
    EXPECT_FALSE(vexoui::renderer::get_copy_frames_to_ram());
    const auto& option = config.get_option_by_id("copy_frames_to_ram");
    EXPECT_EQ(option.name, "Copy Frames to RAM");
    EXPECT_FALSE(option.hidden);

    vexoui::config::finalize();
    EXPECT_FALSE(vexoui::renderer::get_copy_frames_to_ram());
    EXPECT_NE(read_text(folder_.path() / "graphics.json").find("\"copy_frames_to_ram\": \"Off\""), std::string::npos);
}

// A saved "Original" takes effect during load, with no apply step.
TEST_F(CopyFrames, ASavedOriginalTurnsTheCopyOnWhileLoading) {
    std::ofstream(folder_.path() / "graphics.json") << R"({ "copy_frames_to_ram": "Original" })";
    create();
    vexoui::config::finalize();
    EXPECT_TRUE(vexoui::renderer::get_copy_frames_to_ram());
}

// set_option_value only stages a value: the renderer's flag changes on apply_changes, and
// discard_changes drops the staged Off, so the flag stays on.
TEST_F(CopyFrames, AChoiceCountsOnlyOnceApplied) {
    vexo::config::Config& config = create();
    vexoui::config::finalize();

    config.set_option_value("copy_frames_to_ram", Value(varkon::copy_frames_original));
    EXPECT_FALSE(vexoui::renderer::get_copy_frames_to_ram());
    config.apply_changes();
    EXPECT_TRUE(vexoui::renderer::get_copy_frames_to_ram());

    config.set_option_value("copy_frames_to_ram", Value(varkon::copy_frames_off));
    config.discard_changes();
    EXPECT_TRUE(vexoui::renderer::get_copy_frames_to_ram());
}

// On Load the callback reads the new value as its own kind, and a double throws
// bad_variant_access. In the Pending context the same value goes through without an exception.
TEST(CopyFramesCallback, AValueOfAnotherKindIsRefused) {
    EXPECT_THROW(varkon::on_copy_frames_changed(Value(1.0), Value(), OptionChangeContext::Load),
                 std::bad_variant_access);
    EXPECT_NO_THROW(varkon::on_copy_frames_changed(Value(1.0), Value(), OptionChangeContext::Pending));
}

}  // namespace
