/*
 * Tests the graphics settings tab against a graphics.json in a fresh temporary data folder. Each
 * test creates the tab and finalizes the registry, then checks the file on disk, the
 * GraphicsConfig the renderer reports, and the tab's notes, disabled and hidden flags. Edits made
 * with set_option_value change only the notes until apply_changes commits them to both the
 * renderer and the file. load() re-reads a hand-edited file and pushes its values to the renderer
 * within their ranges. Calls made without a tab are expected to throw.
 */
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ostrel/renderer/renderer.hpp"
#include "temp_folder.hpp"
#include "vexo/data_folder.hpp"
#include "vexoui/config/graphics.hpp"
#include "vexoui/config/registry.hpp"

namespace {

using vexo::config::Value;
using vexoui_test::TempFolder;

class GraphicsTab : public ::testing::Test {
protected:
    // The data folder is set before the tab is created, so graphics.json is read from and written
    // to this test's temporary folder.
    void SetUp() override { vexo::set_data_folder(folder_.path()); }

    // Overwrites graphics.json, so the next create_graphics_tab or load reads this text.
    void write_file(const std::string& text) { std::ofstream(folder_.path() / "graphics.json") << text; }
    nlohmann::json read_file() {
        std::ifstream file(folder_.path() / "graphics.json");
        return nlohmann::json::parse(file);
    }

    static std::string note(const vexo::config::Config& config, const std::string& id) {
        // Looks the option up by id through the schema index; at() throws on an unknown id.
        return config.get_option_note(config.get_schema().option_index.at(id));
    }
    static bool disabled(const vexo::config::Config& config, const std::string& id) {
        return config.is_option_disabled(config.get_schema().option_index.at(id));
    }

    TempFolder folder_;
};

TEST_F(GraphicsTab, FirstRunWritesAndHandsOverTheDefaults) {
    vexo::config::Config& config = vexoui::config::create_graphics_tab("Graphics");
    vexoui::config::finalize();

    const nlohmann::json file = read_file();
    // Enum options are written by name and ds_option as a number.
    EXPECT_EQ(file["res_option"], "Auto");
    EXPECT_EQ(file["ds_option"], 0);
    EXPECT_EQ(file["msaa_option"], "MSAA2X");
    EXPECT_EQ(file["rr_manual_value"], 60);

    const ostrel::renderer::GraphicsConfig settings = ostrel::renderer::get_graphics_config();
    EXPECT_FALSE(settings.developer_mode);
    // Auto resolution reaches the renderer as index 2; other tests map Original to 0 and
    // Original2x to 1.
    EXPECT_EQ(settings.res_option, 2u);
    EXPECT_EQ(settings.wm_option, 0u);
    EXPECT_EQ(settings.hr_option, 1u);
    EXPECT_EQ(settings.ar_option, 1u);
    EXPECT_EQ(settings.msaa_option, 1u);
    EXPECT_EQ(settings.rr_option, 1u);
    EXPECT_EQ(settings.hpfb_option, 2u);
    EXPECT_EQ(settings.rr_manual_value, 60);
    EXPECT_EQ(settings.ds_option, 0u);

    // Auto resolution disables downsampling; with no file read no note is made yet.
    EXPECT_TRUE(disabled(config, "ds_option"));
    // Auto resolution disables downsampling. The note stays empty until a file has been read.
    EXPECT_EQ(note(config, "ds_option"), "");
}

TEST_F(GraphicsTab, LoadedSettingsSetNotesAndReachTheRenderer) {
    // Original2x with a factor of 2 gives the note "960p scaled to 480p". The manual rate 144.7
    // reaches the renderer as 144, and Manual is rate index 2, which shows the manual value
    // option.
    write_file(R"({ "res_option": "Original2x", "ds_option": 2, "rr_option": "Manual", "rr_manual_value": 144.7 })");
    vexo::config::Config& config = vexoui::config::create_graphics_tab("Graphics");
    vexoui::config::finalize();

    EXPECT_EQ(note(config, "ds_option"), "Rendered in 960p and scaled to 480p");
    EXPECT_FALSE(disabled(config, "ds_option"));
    EXPECT_FALSE(config.is_option_hidden(config.get_schema().option_index.at("rr_manual_value")));
    const ostrel::renderer::GraphicsConfig settings = ostrel::renderer::get_graphics_config();
    EXPECT_EQ(settings.res_option, 1u);
    EXPECT_EQ(settings.ds_option, 2u);
    EXPECT_EQ(settings.rr_option, 2u);
    EXPECT_EQ(settings.rr_manual_value, 144);
}

TEST_F(GraphicsTab, DownsamplingThatIsNotANumberKeepsItsDefault) {
    // A string downsampling value is not taken and the default 0 stays, while "Original" in the
    // same file still applies as index 0.
    write_file(R"({ "res_option": "Original", "ds_option": "4x" })");
    vexoui::config::create_graphics_tab("Graphics");
    vexoui::config::finalize();
    EXPECT_EQ(ostrel::renderer::get_graphics_config().ds_option, 0u);
    EXPECT_EQ(ostrel::renderer::get_graphics_config().res_option, 0u);
}

TEST_F(GraphicsTab, HandEditedNumbersReachTheRendererInRange) {
    vexo::config::Config& config = vexoui::config::create_graphics_tab("Graphics");
    vexoui::config::finalize();

    struct Case {
        const char* file;
        std::uint32_t downsampling;
        std::int32_t manual_rate;
    };
    // Downsampling: 4 and 2.0 pass, while -1, 1e12, 3 and "4x" all give 0. Manual rate: results
    // stay within 20 to 240, e.g. 1e12 gives 240, -5 gives 20, 19.9 gives 20 and 240.5 gives 240.
    const Case cases[] = {
        {R"({ "ds_option": 4, "rr_manual_value": 240 })", 4, 240},
        {R"({ "ds_option": -1, "rr_manual_value": 1e12 })", 0, 240},
        {R"({ "ds_option": 1e12, "rr_manual_value": -5 })", 0, 20},
        {R"({ "ds_option": 3, "rr_manual_value": 19.9 })", 0, 20},
        {R"({ "ds_option": "4x", "rr_manual_value": 240.5 })", 0, 240},
        {R"({ "ds_option": 2.0, "rr_manual_value": 20 })", 2, 20},
    };
    for (const Case& c : cases) {
        write_file(c.file);
        // load re-reads the file into the existing tab and hands the result to the renderer on
        // every pass.
        config.load();
        const ostrel::renderer::GraphicsConfig settings = ostrel::renderer::get_graphics_config();
        EXPECT_EQ(settings.ds_option, c.downsampling) << c.file;
        EXPECT_EQ(settings.rr_manual_value, c.manual_rate) << c.file;
    }
}

TEST_F(GraphicsTab, MsaaChoicesFollowTheDevice) {
    vexo::config::Config& config = vexoui::config::create_graphics_tab("Graphics");
    vexoui::config::finalize();
    const std::size_t msaa = config.get_schema().option_index.at("msaa_option");

    // Sample positions but no multisampling (no renderer yet reports level 0): only "None" stays.
    vexoui::config::set_msaa_available(true);
    EXPECT_FALSE(config.is_enum_value_hidden(msaa, 0));
    EXPECT_TRUE(config.is_enum_value_hidden(msaa, 1));
    EXPECT_TRUE(config.is_enum_value_hidden(msaa, 2));
    // With sample positions available, the option stays enabled even though only "None" remains
    // visible.
    EXPECT_FALSE(disabled(config, "msaa_option"));

    vexoui::config::set_msaa_available(false);
    // Without sample-position support the whole option is disabled and its note gives the reason.
    EXPECT_TRUE(disabled(config, "msaa_option"));
    EXPECT_EQ(note(config, "msaa_option"), "Not available (missing sample positions support)");
}

TEST_F(GraphicsTab, PendingEditsUpdateTheNoteButNotTheRenderer) {
    vexo::config::Config& config = vexoui::config::create_graphics_tab("Graphics");
    vexoui::config::finalize();

    struct Case {
        std::uint32_t resolution;
        std::uint32_t downsampling;
        const char* note;
    };
    // The note's output height follows the resolution: 240p for Original and 480p for Original2x.
    // The rendered height is that times the factor, e.g. 240 × 4 = 960p; for Original2x × 4 the
    // note reads 4K. A factor of 0 gives no note, and Auto gives the not-available message.
    const Case cases[] = {
        {0, 0, ""},
        {0, 4, "Rendered in 960p and scaled to 240p"},
        {1, 4, "Rendered in 4K and scaled to 480p"},
        {2, 4, "Downsampling is not available at auto resolution"},
    };
    for (const Case& c : cases) {
        config.set_option_value("res_option", Value(c.resolution));
        config.set_option_value("ds_option", Value(c.downsampling));
        EXPECT_EQ(note(config, "ds_option"), c.note) << c.resolution << " " << c.downsampling;
    }
    // Edits not yet applied leave the renderer at the default 0; apply_changes writes 4 to both
    // the renderer and the file.
    EXPECT_EQ(ostrel::renderer::get_graphics_config().ds_option, 0u);

    config.apply_changes();
    EXPECT_EQ(ostrel::renderer::get_graphics_config().ds_option, 4u);
    EXPECT_EQ(read_file()["ds_option"], 4);
}

TEST_F(GraphicsTab, WindowModeToggleCommitsOnlyThatOption) {
    vexo::config::Config& config = vexoui::config::create_graphics_tab("Graphics");
    vexoui::config::finalize();
    // ar_option is edited but not applied, to show that update_window_mode commits the window mode
    // alone.
    config.set_option_value("ar_option", Value(std::uint32_t{0}));

    // The window mode goes from its default 0 to 1, saved as "Windowed". The renderer's ar_option
    // stays 1 and the ar edit is still pending.
    vexoui::config::update_window_mode();

    EXPECT_EQ(ostrel::renderer::get_graphics_config().wm_option, 1u);
    EXPECT_EQ(ostrel::renderer::get_graphics_config().ar_option, 1u);
    EXPECT_TRUE(config.has_pending_changes());
    EXPECT_EQ(read_file()["wm_option"], "Windowed");
}

TEST_F(GraphicsTab, FramerateDescriptionCarriesTheDisplayRate) {
    vexo::config::Config& config = vexoui::config::create_graphics_tab("Graphics");
    // Before any update the frame-rate description ends with the detected rate, 60hz.
    // update_graphics_options(144) rewrites it, and the manual-rate option carries the same text.
    const std::string suffix = "Detected display refresh rate: 60hz</vexo-color>";
    EXPECT_TRUE(config.get_option_by_id("rr_option").description.ends_with(suffix));

    vexoui::config::update_graphics_options(144);
    EXPECT_TRUE(config.get_option_by_id("rr_option").description.ends_with("rate: 144hz</vexo-color>"));
    EXPECT_EQ(config.get_option_by_id("rr_manual_value").description,
              config.get_option_by_id("rr_option").description);
}

// This test creates no graphics tab, and each of these calls is expected to throw runtime_error.
TEST(GraphicsTabMissing, OperationsNeedTheTab) {
    EXPECT_THROW(vexoui::config::apply_graphics_config(), std::runtime_error);
    EXPECT_THROW(vexoui::config::update_window_mode(), std::runtime_error);
    EXPECT_THROW(vexoui::config::update_graphics_options(60), std::runtime_error);
}

}  // namespace
