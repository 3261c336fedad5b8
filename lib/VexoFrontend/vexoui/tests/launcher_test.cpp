/*
 * Tests the launcher built around one registered game whose ROM hash and title match a cartridge
 * image written as valid.z64 in a temporary folder. The file dialog is a small shell script that
 * prints the path a case asks for, so pressing the start entry loads that file. Refused files
 * print one error line and keep "Load ROM". A valid image is stored and turns the entry into
 * "Start Game", and a second press starts the game and hides every context. Other cases cover the
 * setup callback running once, the default layout, the Settings entry opening the config modal,
 * and show or hide misuse throwing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <xxhash.h>

#include "temp_folder.hpp"
#include "testkit/cartridge.hpp"
#include "testkit/unreadable_files.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/games.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/runtime_start.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/config/modal.hpp"
#include "vexoui/config/registry.hpp"
#include "vexoui/element.hpp"
#include "vexoui/event.hpp"
#include "vexoui/file_dialogs.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_frame.hpp"
#include "vexoui/ui_state.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/modal.hpp"

namespace {

namespace fs = std::filesystem;

// The menu keeps this pointer itself; the first test checks that thumbnail().data() equals this
// array's address.
const std::uint8_t thumbnail[] = {1, 2, 3};
// Size and title are shared by the image and the game registration, so valid.z64 matches both the
// hash and the title.
constexpr std::size_t image_size = 0x2000;
constexpr const char* rom_title = "LAUNCHER TEST";

// The entry order is Load ROM, Controls, Settings, Mods, Exit, so index 0 is the start entry and
// index 2 is Settings.
void fill_menu(vexoui::LauncherMenu* menu) {
    vexoui::GameOptionsMenu* options =
        menu->add_game_options_menu("game.id", "game", "Game", thumbnail, vexoui::LauncherAlign::Center);
    options->add_start_game_or_load_rom_option("Load ROM", "Start Game");
    options->add_setup_controls_option("Controls");
    options->add_settings_option("Settings");
    options->add_mods_option("Mods");
    options->add_exit_option("Exit");
}

std::vector<std::string> entry_texts(const vexoui::GameOptionsMenu& menu) {
    std::vector<std::string> texts;
    for (const vexoui::GameOption* entry : menu.entries()) texts.push_back(entry->text());
    return texts;
}

// Presses an entry as the launcher's context delivers a click.
void press(vexoui::GameOption* entry) {
    const vexoui::ContextId context = vexoui::launcher_context_id();
    context.open();
    entry->dispatch_event({vexoui::EventType::Click, vexoui::EventClick{}});
    vexoui::close_current_context_if_open();
}

// A registered game whose digest is that of the synthetic image, and a file dialog stand-in
// that answers with the path the case asks for.
class Launcher : public ::testing::Test {
protected:
    // The game is registered with the XXH3 64-bit hash of the whole image and its title. A
    // different title then counts as another game, and any changed byte with the same title counts
    // as the wrong version.
    void SetUp() override {
        vexoui::programconfig::set_program_name("Vexo test");
        vexo::set_data_folder(folder.path() / "data");
        fs::create_directories(folder.path() / "data");
        const std::vector<std::uint8_t> image = testkit::make_cartridge_image(image_size, rom_title);
        vexo::GameRegistration game{};
        game.rom_hash = XXH3_64bits(image.data(), image.size());
        game.rom_title = rom_title;
        game.display_name = "Game";
        game.game_id = "game.id";
        game.mod_game_id = "game";
        game.is_enabled = true;
        vexo::register_game(game);
        write("valid.z64", image);
    }
    // Restores the default dialog program so later tests do not run this test's script.
    void TearDown() override { vexoui::set_file_dialog_program("zenity"); }

    fs::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = folder.path() / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The dialog answers with the path (exit status 0), or is cancelled (status 1).
    void answer(const fs::path& path, int status = 0) {
        // The script prints the path in single quotes and exits with the given status. owner_all
        // makes it executable.
        const fs::path program = folder.path() / "zenity-stand-in";
        std::ofstream out(program);
        out << "#!/bin/sh\nprintf '" << path.string() << "\\n'\nexit " << status << "\n";
        out.close();
        fs::permissions(program, fs::perms::owner_all);
        vexoui::set_file_dialog_program(program.string());
    }
    vexoui::GameOptionsMenu* build() {
        // The setup callback is set before setup_ui, which calls it to fill the menu.
        vexoui::set_launcher_setup_callback(fill_menu);
        vexoui::setup_ui();
        return vexoui::launcher_menu()->game_options_menu();
    }

    vexoui_test::TempFolder folder;
};

TEST_F(Launcher, SetupCallbackFillsTheMenuOnce) {
    int setups = 0;
    vexoui::set_launcher_setup_callback([&](vexoui::LauncherMenu* menu) {
        ++setups;
        fill_menu(menu);
    });
    // setup_ui is called twice, but the callback must run only once.
    vexoui::setup_ui();
    vexoui::setup_ui();

    ASSERT_EQ(setups, 1);
    const vexoui::GameOptionsMenu* options = vexoui::launcher_menu()->game_options_menu();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->game_id(), "game.id");
    // Pointer equality shows the menu refers to the caller's bytes.
    EXPECT_EQ(options->thumbnail().data(), thumbnail);
    EXPECT_FALSE(options->has_rom());
    EXPECT_EQ(vexoui::get_game_mod_id(), "game");
    EXPECT_EQ(entry_texts(*options), (std::vector<std::string>{"Load ROM", "Controls", "Settings", "Mods", "Exit"}));
    EXPECT_EQ(options->start_entry(), options->entries()[0]);
    EXPECT_TRUE(options->start_entry()->preferred_focus());
    EXPECT_EQ(vexoui::launcher_context_id().get_autofocus_element(), options->start_entry()->rml_element());
    EXPECT_TRUE(options->is_nav_container());
    EXPECT_TRUE(options->nav_wrapping());
}

// Without a setup callback the launcher still offers the registered game with the standard
// entries, so the program is usable however it was put together.
TEST_F(Launcher, WithoutASetupCallbackTheDefaultLayoutOffersTheRegisteredGame) {
    // With the callback and mod id both cleared, the default layout builds from the registered
    // game and sets the mod id back to "game".
    vexoui::set_launcher_setup_callback({});
    vexoui::update_game_mod_id("");
    vexoui::setup_ui();

    const vexoui::GameOptionsMenu* options = vexoui::launcher_menu()->game_options_menu();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->game_id(), "game.id");
    EXPECT_EQ(options->mod_game_id(), "game");
    EXPECT_EQ(options->display_name(), "Game");
    EXPECT_EQ(options->align(), vexoui::LauncherAlign::Center);
    EXPECT_EQ(vexoui::get_game_mod_id(), "game");
    EXPECT_EQ(entry_texts(*options), (std::vector<std::string>{"Load ROM", "Controls", "Settings", "Mods", "Exit"}));
    EXPECT_EQ(options->start_entry(), options->entries()[0]);

    // The default entries act as the port's do: a chosen valid image is stored.
    answer(folder.path() / "valid.z64");
    press(options->entries()[0]);
    EXPECT_EQ(options->entries()[0]->text(), "Start Game");
    EXPECT_TRUE(fs::exists(vexo::stored_rom_path("game.id")));
}

TEST_F(Launcher, WithAStoredImageTheEntryOffersToStartFromTheFirstFrame) {
    // The stored image is marked valid before build, so the entry starts as "Start Game".
    vexo::mark_stored_rom_valid("game.id");
    EXPECT_EQ(build()->start_entry()->text(), "Start Game");
}

TEST_F(Launcher, ShownAndRunWhileNothingElseIsUntilTheGameStarts) {
    int frames = 0;
    // Counts the frames in which the launcher's frame callback runs.
    vexoui::set_launcher_frame_callback([&](vexoui::LauncherMenu*) { ++frames; });
    vexoui::UiState state;
    vexoui::run_ui_frame(state);
    // run_ui_frame before setup_ui runs no launcher frame.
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

    // Once the game has started, hiding the contexts is final: the next frame neither shows the
    // launcher nor runs its callback.
    vexo::start_game("game.id", "");
    vexoui::hide_all_contexts();
    vexoui::run_ui_frame(state);
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(vexoui::any_context_shown());
}

TEST_F(Launcher, RefusedImagesSaySoAndKeepTheLoadEntry) {
    vexoui::GameOptionsMenu* menu = build();
    std::vector<std::uint8_t> other_version = testkit::make_cartridge_image(image_size, rom_title);
    // Flipping the byte at 0x100 keeps the title but changes the hash, which should give the
    // wrong-version message.
    other_version[0x100] ^= 0xFF;
    // Every byte is 0x11, which the loader rejects as not a ROM.
    std::vector<std::uint8_t> not_an_image(image_size, 0x11);
    // A file larger than memory, with an image's first word; sparse, so it costs no disk.
    const fs::path huge = write("huge.z64", testkit::make_cartridge_image(image_size, rom_title));
    // 64 << 30 bytes is 64 GiB.
    fs::resize_file(huge, std::uintmax_t{64} << 30);
    // Something in the way of the temporary file the stored image is written through.
    fs::create_directory(vexo::stored_rom_path("game.id").string() + ".temp");
    const fs::path cannot_be_opened = testkit::file_that_cannot_be_opened();
    const fs::path read_fails = testkit::file_whose_read_fails();
    // Both helpers return an empty path where the system cannot produce such a file, and the test
    // stops there.
    ASSERT_FALSE(cannot_be_opened.empty() || read_fails.empty()) << "this system has no such unreadable files";
    struct Case {
        fs::path path;
        const char* message;
    };
    const Case cases[] = {
        {write("empty.z64", {}), "Failed to open ROM file."},
        {write("noise.z64", not_an_image), "This is not a valid ROM file."},
        {write("other.z64", testkit::make_cartridge_image(image_size, "ANOTHER GAME")),
         "This ROM is not the correct game."},
        {write("version.z64", other_version),
         "This ROM is the correct game, but the wrong version.\nThis project requires the NTSC-U N64 version of the "
         "game."},
        {huge, "Failed to open ROM file."},
        {cannot_be_opened, "Failed to open ROM file."},
        {read_fails, "Failed to open ROM file."},
        {folder.path() / "valid.z64", "Failed to save ROM file."},
    };
    for (const Case& c : cases) {
        answer(c.path);
        testing::internal::CaptureStdout();
        press(menu->start_entry());
        // Each refused file prints exactly one "[ERROR] " line and leaves the menu without a ROM.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("[ERROR] ") + c.message + "\n") << c.path;
        EXPECT_EQ(menu->start_entry()->text(), "Load ROM");
        EXPECT_FALSE(menu->has_rom());
    }

    // A cancelled dialog says nothing.
    answer("", 1);
    testing::internal::CaptureStdout();
    press(menu->start_entry());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(menu->start_entry()->text(), "Load ROM");
}

TEST_F(Launcher, AValidImageTurnsTheEntryIntoStartGameWithoutStarting) {
    vexoui::GameOptionsMenu* menu = build();
    answer(folder.path() / "valid.z64");
    press(menu->start_entry());
    EXPECT_TRUE(menu->has_rom());
    EXPECT_EQ(menu->start_entry()->text(), "Start Game");
    EXPECT_FALSE(vexo::game_started());
    EXPECT_TRUE(fs::exists(vexo::stored_rom_path("game.id"))) << "the image is stored";

    // Pressed again, with no game-mode mods, it starts the plain game and hides every context.
    vexoui::show_context(vexoui::launcher_context_id());
    press(menu->start_entry());
    EXPECT_TRUE(vexo::game_started());
    EXPECT_EQ(vexo::current_game_mode(), "");
    EXPECT_FALSE(vexoui::any_context_shown());
}

TEST_F(Launcher, SettingsHidesTheLauncherOpensTheGeneralTabAndClosingBringsItBack) {
    vexoui::config::create_general_tab({true, true, true}, "General");
    vexoui::config::create_sound_tab("Sound");
    vexoui::config::finalize();
    vexoui::GameOptionsMenu* menu = build();
    vexoui::UiState state;
    vexoui::run_ui_frame(state);
    ASSERT_TRUE(vexoui::is_context_shown(vexoui::launcher_context_id()));

    // The modal is set to the sound tab first, yet Settings (entry 2) opens it on the general tab,
    // with the modal as the only shown context.
    vexoui::config::set_modal_tab("sound");
    press(menu->entries()[2]);
    EXPECT_EQ(vexoui::shown_context_stack(), std::vector<vexoui::ContextId>{vexoui::config::get_modal_context()});
    const vexoui::TabbedModal* modal = vexoui::config::get_modal();
    EXPECT_EQ(modal->tabs()[modal->current_tab()].id, "general");

    // close() is expected to succeed, and the launcher comes back on the next frame.
    vexoui::config::with_modal_context([](vexoui::TabbedModal& built) { EXPECT_TRUE(built.close()); });
    vexoui::run_ui_frame(state);
    EXPECT_TRUE(vexoui::is_context_shown(vexoui::launcher_context_id())) << "back on the next frame";
}

TEST_F(Launcher, AnEntryWithoutAnActionRaises) {
    vexoui::GameOptionsMenu* menu = build();
    vexoui::launcher_context_id().open();
    // The option is added with an empty action, so the click calls an empty std::function and
    // throws bad_function_call.
    vexoui::GameOption* entry = menu->add_option("Nothing", {});
    EXPECT_THROW(entry->dispatch_event({vexoui::EventType::Click, vexoui::EventClick{}}), std::bad_function_call);
    vexoui::close_current_context_if_open();
}

TEST(Contexts, ShowingTwiceOrHidingAHiddenOneIsAnError) {
    // Without a program name the error box throws, so the misuse reaches the test as an exception.
    vexoui::programconfig::set_program_name("");
    // A new context is hidden, so hiding it throws. Showing it twice throws on the second call.
    const vexoui::ContextId context = vexoui::create_context();
    EXPECT_THROW(vexoui::hide_context(context), std::runtime_error);
    vexoui::show_context(context);
    EXPECT_THROW(vexoui::show_context(context), std::runtime_error);
    vexoui::hide_context(context);
    EXPECT_FALSE(vexoui::any_context_shown());
}

}  // namespace
