#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexo/games.hpp"
#include "vexo/runtime_start.hpp"
#include "vexoui/document.hpp"
#include "vexoui/element.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/ui_frame.hpp"
#include "vexoui/ui_state.hpp"

namespace {

const std::uint8_t thumbnail[] = {1, 2, 3};

// The program's menu: every kind of option, in its order.
void fill_menu(vexoui::GameOptionsMenu* options) {
    options->add_start_game_or_load_rom_option("Load ROM", "Start Game");
    options->add_setup_controls_option("Controls");
    options->add_settings_option("Settings");
    options->add_mods_option("Mods");
    options->add_exit_option("Exit");
}

// The texts of the panel's lines as the engine holds them once the context took its updates.
std::vector<std::string> line_texts(const vexoui::Element& panel) {
    std::vector<std::string> texts;
    const vexoui::engine::Element& element = *panel.rml_element();
    for (std::size_t i = 0; i < element.child_count(); ++i) {
        const vexoui::engine::Element* line = element.child(i);
        std::string text;
        for (std::size_t j = 0; j < line->child_count(); ++j) text += line->child(j)->text();
        texts.push_back(text);
    }
    return texts;
}

TEST(LauncherPage, ShowsTheGameNameThenOneLinePerOptionInMenuOrder) {
    struct Case {
        const char* game_id;
        bool stored;
        const char* first_option;
    };
    // The display name is shown as text, not read as markup.
    for (const Case& c : {Case{"game.none", false, "Load ROM"}, Case{"game.stored", true, "Start Game"}}) {
        SCOPED_TRACE(c.game_id);
        if (c.stored) vexo::mark_stored_rom_valid(c.game_id);
        vexoui::LauncherMenu menu;
        fill_menu(menu.add_game_options_menu(c.game_id, "game", "Tom & Jerry <b>3</b>", thumbnail,
                                             vexoui::LauncherAlign::Left));
        const vexoui::ContextId context = vexoui::create_context();
        context.open();
        vexoui::Element* panel = vexoui::build_launcher_document(context, menu);
        ASSERT_NE(panel, nullptr);
        context.process_updates();
        EXPECT_EQ(line_texts(*panel), (std::vector<std::string>{"Tom & Jerry <b>3</b>", c.first_option, "Controls",
                                                                "Settings", "Mods", "Exit"}));
        context.close();
    }
}

TEST(LauncherPage, AMenuWithoutAGameBuildsNothing) {
    const vexoui::LauncherMenu menu;
    const vexoui::ContextId context = vexoui::create_context();
    context.open();
    EXPECT_EQ(vexoui::build_launcher_document(context, menu), nullptr);
    EXPECT_EQ(context.get_document()->child_count(), 0u);
    context.close();
}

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
    // The launcher's context holds the page built from the filled menu.
    EXPECT_EQ(vexoui::launcher_context_id().get_document()->child_count(), 1u);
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
