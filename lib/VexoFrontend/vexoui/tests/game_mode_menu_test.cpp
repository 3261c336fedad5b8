// The launcher's game-mode page over mods made in the test: which mods get a card, the latest
// mode preselected and scrolled to, the images queued and given back, and the game started in
// the chosen mode.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "install_fixture.hpp"
#include "mod_packages.hpp"
#include "vexo/games.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/mod_context.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/event.hpp"
#include "vexoui/game_mode_menu.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_frame.hpp"
#include "vexoui/widgets/basic_elements.hpp"

namespace game_mode_menu_test {

// Thumbnail bytes passed to add_game_options_menu; the page queues the game's thumbnail under the
// game id.
const std::uint8_t thumbnail[] = {1, 2, 3};

class GameModes : public InstallTest {
protected:
    // Registers one game with a stored ROM marked valid and writes three mod packages, two flagged
    // custom_gamemode. It enables mode_a and plain but not mode_b, then builds and shows the
    // launcher with a start entry.
    void SetUp() override {
        vexoui::programconfig::set_program_name("Vexo test");
        vexo::register_game({.display_name = "Varkon 3", .game_id = "varkon3.n64.us", .mod_game_id = "varkon3"});
        vexo::mark_stored_rom_valid("varkon3.n64.us");
        vexo::mods::init_mod_folders();
        add_mod("mode_a", true);
        add_mod("mode_b", true);
        add_mod("plain", false);
        // Captures the scan's console output and discards it, so it stays out of the test log.
        testing::internal::CaptureStdout();
        vexo::mods::scan_mods();
        testing::internal::GetCapturedStdout();
        // mode_a is the only mod that is both enabled and a game mode. mode_b is a game mode but
        // disabled, and plain is enabled but not a game mode.
        vexo::mods::enable_mod("mode_a", true);
        vexo::mods::enable_mod("mode_b", false);
        vexo::mods::enable_mod("plain", true);

        // The setup callback has to be in place before setup_ui, which builds the launcher from
        // it.
        vexoui::set_launcher_setup_callback([](vexoui::LauncherMenu* menu) {
            menu->add_game_options_menu("varkon3.n64.us", "varkon3", "Varkon 3", thumbnail,
                                        vexoui::LauncherAlign::Center)
                ->add_start_game_or_load_rom_option("Load ROM", "Start Game");
        });
        vexoui::setup_ui();
        vexoui::show_context(vexoui::launcher_context_id());
        launcher = vexoui::launcher_menu();
    }
    void add_mod(const std::string& id, bool game_mode) {
        // Each mod is a .vxm package in the mods folder, and its custom_gamemode flag decides
        // whether it counts as a game mode.
        write_bytes(mods() / (id + ".vxm"), bytes_of(package_bytes(id, {{"custom_gamemode", game_mode}})));
    }
    // The launcher context's update pass, as the UI frame delivers it.
    void update() {
        vexoui::launcher_context_id().open();
        vexoui::launcher_context_id().process_updates();
        vexoui::close_current_context_if_open();
    }
    // Clicks the start entry inside the open context, then runs one update pass. Because the
    // stored ROM is valid, the click goes on to the game-mode page when a game-mode mod is
    // enabled.
    void start() {
        vexoui::launcher_context_id().open();
        launcher->game_options_menu()->start_entry()->dispatch_event({vexoui::EventType::Click, vexoui::EventClick{}});
        vexoui::close_current_context_if_open();
        update();
    }
    std::vector<std::string> card_ids() const {
        std::vector<std::string> ids;
        // Collects card ids in display order; the card with id "" stands for the plain game.
        for (const vexoui::GameModeOption* card : launcher->game_mode_menu()->options()) ids.push_back(card->game_mode_id());
        return ids;
    }

    vexoui::LauncherMenu* launcher = nullptr;
};

TEST_F(GameModes, OnlyEnabledGameModeModsGetCardsAndTheLatestIsPreselected) {
    vexo::mods::mod_context().set_latest_game_mode("mode_a");
    start();
    vexoui::GameModeMenu* page = launcher->game_mode_menu();
    ASSERT_NE(page, nullptr) << "an enabled game-mode mod opens the page";
    EXPECT_FALSE(vexo::game_started());
    // The plain-game card comes first and mode_a second; mode_b and plain get no card.
    EXPECT_EQ(card_ids(), (std::vector<std::string>{"", "mode_a"}));
    EXPECT_EQ(page->chosen_mode(), "mode_a");
    // Only the game's own thumbnail is queued, even though the mode_a card shows an image under
    // its mod path.
    EXPECT_EQ(page->images(), (std::set<std::string>{"?/game/varkon3.n64.us/thumb"}))
        << "mods without a thumbnail queue none";
    EXPECT_EQ(page->options()[1]->image()->rml_element()->get_attribute("src"),
              std::optional<std::string>("?/mods/mode_a/thumb"));
    // The countdown starts at 2 after the rebuild, and each update pass lowers it by one, so two
    // passes bring it to 0.
    EXPECT_EQ(page->scroll_countdown(), 2);
    update();
    update();
    EXPECT_EQ(page->scroll_countdown(), 0) << "scrolled two passes after the rebuild";

    // Escape goes back to the entries and gives the images back.
    vexoui::launcher_context_id().open();
    // The Toggle action returns focus to the start entry. The page's images are released once the
    // context closes.
    page->dispatch_event({vexoui::EventType::MenuAction, vexoui::EventMenuAction{vexoui::MenuAction::Toggle}});
    EXPECT_EQ(vexoui::launcher_context_id().get_focused_element(), launcher->game_options_menu()->start_entry());
    vexoui::close_current_context_if_open();
    EXPECT_TRUE(page->images().empty());

    // Opened again: fresh cards; a card starts the game in its mode.
    start();
    EXPECT_EQ(card_ids(), (std::vector<std::string>{"", "mode_a"}));
    vexoui::launcher_context_id().open();
    // Clicking the mode_a card starts the game in mode_a and leaves no context shown.
    page->options()[1]->dispatch_event({vexoui::EventType::Click, vexoui::EventClick{}});
    vexoui::close_current_context_if_open();
    EXPECT_TRUE(vexo::game_started());
    EXPECT_EQ(vexo::current_game_mode(), "mode_a");
    EXPECT_FALSE(vexoui::any_context_shown());
}

TEST_F(GameModes, ALatestModeOfADisabledModPreselectsThePlainGame) {
    // The latest mode names a disabled mod, so no card matches and the choice falls back to "",
    // the plain game. Card 0 then starts the game with no mode.
    vexo::mods::mod_context().set_latest_game_mode("mode_b");
    start();
    vexoui::GameModeMenu* page = launcher->game_mode_menu();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->chosen_mode(), "");
    vexoui::launcher_context_id().open();
    page->options()[0]->dispatch_event({vexoui::EventType::Click, vexoui::EventClick{}});
    vexoui::close_current_context_if_open();
    EXPECT_EQ(vexo::current_game_mode(), "");
}

}  // namespace game_mode_menu_test
