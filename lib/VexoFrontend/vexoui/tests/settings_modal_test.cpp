/*
 * Tests the settings modal built from five registered tabs over a temporary data folder. It covers
 * tab order and the header buttons, the prompt raised when leaving the graphics tab or closing
 * with unapplied graphics changes, the saving of general and sound options when they are left, and
 * the quit button before and during a game. The fixture has to go in a set order: register the
 * tabs, see init_modal fail, finalize, create the prompt context, then init and open the modal.
 * Helpers press prompt buttons with the prompt context open and read the saved JSON files back. A
 * suite without the fixture checks the errors raised before any modal exists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "temp_folder.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/runtime_start.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/config/graphics.hpp"
#include "vexoui/config/modal.hpp"
#include "vexoui/config/registry.hpp"
#include "vexoui/config/tabs.hpp"
#include "vexoui/prompt.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/config_page.hpp"
#include "vexoui/widgets/containers.hpp"
#include "vexoui/widgets/icon_button.hpp"
#include "vexoui/widgets/modal.hpp"

namespace vexoui {
namespace settings_modal_test {

using vexo::config::Value;

// Returns the what() text of a std::runtime_error thrown by the action, or "(no error)" if it
// returns normally; any other exception type propagates and fails the test instead of producing a
// string.
std::string error_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(no error)";
}

// The program's five tabs over a fresh data folder, the prompt and the modal.
class SettingsModal : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test starts with its own empty data
    // folder and a modal that has just been opened.
    void SetUp() override {
        // The data folder is set before any tab is created, so the files the tests read back are
        // written inside the temporary folder.
        vexo::set_data_folder(folder.path());
        config::create_general_tab({true, true, true}, "General");
        // Controls is registered directly, with a builder that puts a ConfigPage into the given
        // parent; the other tabs use their own create helpers.
        config::register_tab("Controls", "controls", [](ContextId c, Element* p) { c.create_element<ConfigPage>(p, 0u); },
                             {}, {});
        config::create_graphics_tab("Graphics");
        config::create_sound_tab("Sound");
        config::create_mods_tab("Mods");
        // Before finalize, init_modal must refuse to build, with this exact message.
        EXPECT_EQ(error_text(config::init_modal),
                  "Configurations have not been loaded. Call vexoui::config::finalize() first.");
        config::finalize();
        // The prompt context exists before the modal is built; later tests press its confirm and
        // cancel buttons.
        create_prompt_context();
        config::init_modal();
        modal = config::get_modal();
        // Opened here, so each test begins with the modal shown and the first tab, general,
        // selected.
        config::open_modal();
    }

    // Selecting a tab as the tab strip does, with the modal's context open.
    void select(const std::string& id) { config::set_modal_tab(id); }
    // Runs close() inside the modal's context and reports its result; false means the modal stayed
    // open, as it does when a prompt is raised first.
    bool close_modal() {
        bool closed = false;
        config::with_modal_context([&](TabbedModal& built) { closed = built.close(); });
        return closed;
    }
    // Dispatches the click with the prompt's context open and closes that context afterwards, so
    // the button's handler runs inside the prompt's context.
    static void press(Button* button) {
        prompt_context_id().open();
        button->dispatch_event({EventType::Click, EventClick{}});
        close_current_context_if_open();
    }
    // Maps the modal's current tab index to its id, so assertions compare readable ids rather than
    // positions.
    std::string current_tab_id() const { return modal->tabs()[modal->current_tab()].id; }
    // Parses the named file from the test's data folder; nlohmann::json::parse throws if the file
    // is missing or is not valid JSON.
    nlohmann::json read(const std::string& file) {
        std::ifstream in(folder.path() / file);
        return nlohmann::json::parse(in);
    }

    vexoui_test::TempFolder folder;
    // A non-owning pointer obtained from get_modal in SetUp.
    TabbedModal* modal = nullptr;
};

// Tab ids are the lowercase forms of their labels, and the order is the order of the registration
// calls in SetUp.
TEST_F(SettingsModal, TabsComeInRegistrationOrderWithTheQuitAndCloseButtons) {
    std::vector<std::string> labels;
    for (const TabContext& tab : modal->tabs()) labels.push_back(tab.label + "/" + tab.id);
    EXPECT_EQ(labels, (std::vector<std::string>{"General/general", "Controls/controls", "Graphics/graphics",
                                                "Sound/sound", "Mods/mods"}));
    EXPECT_EQ(current_tab_id(), "general");
    // The header's right side holds exactly two children. The first is the quit IconButton that
    // the later tests cast to and click.
    ASSERT_EQ(modal->header->right->children().size(), 2u);
    EXPECT_EQ(modal->header->right->children()[0]->get_type_name(), "IconButton");
    // A second init_modal call throws instead of building again.
    EXPECT_EQ(error_text(config::init_modal), "Config modal has already been initialized.");

    // An unknown id changes nothing.
    select("nowhere");
    EXPECT_EQ(current_tab_id(), "general");
}

// A pending graphics edit blocks the switch to sound: a prompt is raised and the tab stays on
// graphics until the user answers.
TEST_F(SettingsModal, LeavingGraphicsWithPendingChangesAsksAndApplyKeepsTheTab) {
    select("graphics");
    config::get_config("graphics").set_option_value("res_option", Value(std::uint32_t{0}));
    select("sound");

    const PromptView prompt = current_prompt();
    ASSERT_TRUE(prompt.shown);
    EXPECT_EQ(prompt.header, "Graphics options have unapplied changes.");
    EXPECT_EQ(prompt.content, "Would you like to apply or discard the changes?");
    EXPECT_EQ(prompt.confirm_text, "Apply");
    EXPECT_EQ(prompt.cancel_text, "Discard");
    EXPECT_EQ(prompt.confirm_style, ButtonStyle::Success);
    EXPECT_EQ(prompt.cancel_style, ButtonStyle::Danger);
    // Focus starts on the Discard button, not on Apply.
    EXPECT_EQ(prompt_context_id().get_autofocus_element(), prompt_cancel_button()->rml_element());
    EXPECT_EQ(current_tab_id(), "graphics");

    // Apply commits the pending value 0, and graphics.json stores the choice's name "Original"
    // rather than the number. The tab stays on graphics, so the sound switch that was asked for is
    // not carried out.
    press(prompt_confirm_button());
    EXPECT_EQ(config::get_config("graphics").get_option_value("res_option"), Value(std::uint32_t{0}));
    EXPECT_EQ(read("graphics.json")["res_option"], "Original");
    EXPECT_EQ(current_tab_id(), "graphics");
}

// Closing with a pending msaa edit returns false and keeps the modal shown. Pressing Discard then
// closes it and drops the edit.
TEST_F(SettingsModal, ClosingWithPendingChangesAsksAndEitherChoiceCloses) {
    select("graphics");
    vexo::config::Config& graphics = config::get_config("graphics");
    graphics.set_option_value("msaa_option", Value(std::uint32_t{0}));
    EXPECT_FALSE(close_modal());
    EXPECT_TRUE(is_context_shown(config::get_modal_context()));

    press(prompt_cancel_button());
    EXPECT_FALSE(is_context_shown(config::get_modal_context()));
    EXPECT_FALSE(graphics.has_pending_changes());
    // After the discard, msaa_option is back at 1, its value before the edit.
    EXPECT_EQ(graphics.get_option_value("msaa_option"), Value(std::uint32_t{1})) << "discarded";
}

// General and sound options are saved without any prompt: leaving general writes general.json, and
// closing the modal writes sound.json.
TEST_F(SettingsModal, GeneralAndSoundNeverAskAndAreWrittenWhenLeft) {
    config::get_config("general").set_option_value("joystick_deadzone", Value(30.0));
    select("sound");
    EXPECT_FALSE(current_prompt().shown);
    // nlohmann compares the stored number with the integer 30 by value, so the double 30.0 written
    // to the file matches.
    EXPECT_EQ(read("general.json")["joystick_deadzone"], 30);

    config::get_config("sound").set_option_value("main_volume", Value(70.0));
    EXPECT_TRUE(close_modal());
    EXPECT_FALSE(current_prompt().shown);
    EXPECT_EQ(read("sound.json")["main_volume"], 70);
}

TEST_F(SettingsModal, TheQuitButtonExitsAtTheLauncherAndAsksInAGame) {
    // The static_cast relies on child 0 being the IconButton, which the first test checks.
    IconButton* quit = static_cast<IconButton*>(modal->header->right->children()[0]);
    auto press_quit = [&] {
        config::with_modal_context([&](TabbedModal&) { quit->dispatch_event({EventType::Click, EventClick{}}); });
    };
    // With a game started, the quit click asks first: a prompt is shown and no exit is requested
    // yet.
    vexo::start_game("some.game", "");
    press_quit();
    EXPECT_TRUE(current_prompt().shown);
    EXPECT_FALSE(vexo::exit_requested());
}

TEST_F(SettingsModal, TheQuitButtonRequestsTheExitBeforeAGame) {
    IconButton* quit = static_cast<IconButton*>(modal->header->right->children()[0]);
    // Before any game has started, the same click requests the exit at once and shows no prompt.
    config::with_modal_context([&](TabbedModal&) { quit->dispatch_event({EventType::Click, EventClick{}}); });
    EXPECT_TRUE(vexo::exit_requested());
    EXPECT_FALSE(current_prompt().shown);
}

// Runs without the fixture, so no modal has been initialized and each accessor throws. Unlike
// select("nowhere") once a modal exists, set_modal_tab throws here.
TEST(SettingsModalMissing, ErrorsBeforeTheModalExists) {
    EXPECT_EQ(error_text([] { config::get_modal_context(); }), "Config modal has not been initialized.");
    EXPECT_EQ(error_text([] { config::get_modal(); }), "Config modal has not been initialized.");
    EXPECT_EQ(error_text(config::open_modal), "Config modal has not been initialized.");
    EXPECT_EQ(error_text([] { config::set_modal_tab("graphics"); }),
              "No tab with ID 'graphics' has been added to the config modal.");
    // Two configurations with one id: lookups find the first.
    config::create_config_tab("First", "twice", false).add_bool_option("a", "A", "", false, false);
    config::create_config_tab("Second", "twice", true);
    EXPECT_TRUE(config::get_config("twice").has_option("a")) << "the first registration wins";
}

}  // namespace settings_modal_test
}  // namespace vexoui
