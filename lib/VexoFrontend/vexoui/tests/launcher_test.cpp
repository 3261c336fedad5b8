#include <gtest/gtest.h>

#include "vexo/runtime_start.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/ui_frame.hpp"
#include "vexoui/ui_state.hpp"

namespace {

const std::uint8_t thumbnail[] = {1, 2, 3};

TEST(Launcher, SetupCallbackFillsTheMenuOnce) {
    int setups = 0;
    vexoui::set_launcher_setup_callback([&](vexoui::LauncherMenu* menu) {
        ++setups;
        vexoui::GameOptionsMenu* options =
            menu->add_game_options_menu("game.id", "game", "Game", thumbnail, vexoui::LauncherAlign::Center);
        options->add_start_game_or_load_rom_option("Load ROM", "Start Game");
        options->add_exit_option("Exit");
    });
    vexoui::setup_ui();
    vexoui::setup_ui();

    ASSERT_EQ(setups, 1);
    const vexoui::GameOptionsMenu* options = vexoui::launcher_menu()->game_options_menu();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->game_id(), "game.id");
    EXPECT_EQ(options->thumbnail().data(), thumbnail);
    EXPECT_FALSE(options->has_rom());
    EXPECT_EQ(vexoui::get_game_mod_id(), "game");
    ASSERT_EQ(options->entries().size(), 2u);
    EXPECT_EQ(options->entries()[0]->kind, vexoui::GameOptionKind::StartGameOrLoadRom);
    EXPECT_EQ(options->entries()[0]->start_text, "Start Game");
    EXPECT_EQ(options->entries()[1]->text, "Exit");
}

TEST(Launcher, ShownAndRunWhileNothingElseIsUntilTheGameStarts) {
    int frames = 0;
    vexoui::set_launcher_frame_callback([&](vexoui::LauncherMenu*) { ++frames; });
    vexoui::UiState state;
    vexoui::run_ui_frame(state);
    EXPECT_EQ(frames, 0);  // no launcher before the UI's set-up

    vexoui::setup_ui();
    vexoui::run_ui_frame(state);
    vexoui::run_ui_frame(state);
    EXPECT_EQ(frames, 2);
    EXPECT_TRUE(vexoui::is_context_shown(vexoui::launcher_context_id()));

    // Hidden before the game starts: it comes back on the next frame.
    vexoui::hide_all_contexts();
    vexoui::run_ui_frame(state);
    EXPECT_EQ(frames, 3);

    vexo::start_game("game.id", "");
    vexoui::hide_all_contexts();
    vexoui::run_ui_frame(state);
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(vexoui::any_context_shown());
}

TEST(Contexts, ShowingTwiceOrHidingAHiddenOneIsAnError) {
    const vexoui::ContextId context = vexoui::create_context();
    EXPECT_THROW(vexoui::hide_context(context), std::runtime_error);
    vexoui::show_context(context);
    EXPECT_THROW(vexoui::show_context(context), std::runtime_error);
    vexoui::hide_context(context);
    EXPECT_FALSE(vexoui::any_context_shown());
}

}  // namespace
