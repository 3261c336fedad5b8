/*
 * Checks the single game registration the port exports, the thumbnail it reads from an asset file,
 * how a stored ROM image is accepted or refused, and how booting a stored image works under the
 * boot option. Cases that touch files give the engine a temporary data folder, register the game,
 * write an image there and drive selection or booting through the engine's calls. BootStoredRom
 * turns the boot option on for each case, and its helper stores a synthetic image as a valid ROM
 * first. The last case builds the launcher and reads back its games menu.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "game/functions.hpp"
#include "game_entry.hpp"
#include "launcher_hooks.hpp"
#include "memory_mapping.hpp"
#include "program_identity.hpp"
#include "runtime_callbacks.hpp"
#include "startup_options.hpp"
#include "temp_folder.hpp"
#include "testkit/cartridge.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/lifecycle.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/program_config.hpp"

#include <xxhash.h>

namespace {

// Size of every synthetic cartridge image built here; the title written into it is the game's ROM
// title.
constexpr std::size_t image_size = 0x110000;

TEST(GameEntry, DescribesTheGame) {
    ASSERT_EQ(varkon::games().size(), 1u);
    const vexo::GameRegistration& game = varkon::games().front();
    EXPECT_EQ(game.game_id, "varkon3.n64.us");
    EXPECT_EQ(game.mod_game_id, "varkon3");
    EXPECT_EQ(game.display_name, "Varkon 3: Duskmire");
    EXPECT_EQ(game.rom_title, "Varkon 3: Duskmire X");
    // The title fills testkit::rom_name_size exactly, the size the synthetic images give their
    // title.
    EXPECT_EQ(game.rom_title.size(), testkit::rom_name_size);
    // The registered digest is the port's supported one; store_test_image swaps it for a synthetic
    // image's digest so that image is accepted.
    EXPECT_EQ(game.rom_hash, varkon::supported_rom_digest());
    EXPECT_EQ(game.save_kind, vexo::SaveKind::none);
    EXPECT_TRUE(game.is_enabled);
    // The expected value has its upper 32 bits set, so the cast checks the address is held
    // sign-extended, not zero-extended.
    EXPECT_EQ(static_cast<std::uint64_t>(game.entry_vram), 0xFFFFFFFF80000400ull);
    EXPECT_EQ(game.entry, &game::boot_entry);
    EXPECT_EQ(game.thread_setup, &varkon::setup_thread_context);
    EXPECT_EQ(game.on_init, &varkon::on_game_init);
    EXPECT_TRUE(game.thumbnail.empty());
}

// A readable file's bytes go into the game description unchanged, register_games carries them into
// the engine's registry, and a failed load leaves the thumbnail empty rather than keeping the
// earlier bytes.
TEST(GameEntry, ThumbnailIsReadFromTheAssetFile) {
    port_test::TempFolder folder;
    // Only the copy is compared, so the bytes need not form a whole image.
    const std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0, 1, 2};
    std::ofstream(folder.path() / "thumb.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    ASSERT_TRUE(varkon::load_game_thumbnail(folder.path() / "thumb.png"));
    const auto thumbnail = varkon::games().front().thumbnail;
    EXPECT_EQ(std::vector<std::uint8_t>(thumbnail.begin(), thumbnail.end()), bytes);

    varkon::register_games();
    const vexo::GameRegistration* registered = vexo::find_game("varkon3.n64.us");
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->thumbnail.size(), bytes.size());

    EXPECT_FALSE(varkon::load_game_thumbnail(folder.path() / "missing.png"));
    EXPECT_TRUE(varkon::games().front().thumbnail.empty());
}

// The synthetic image hashes differently from the supported digest, so select_rom calls it another
// version and stores nothing under the game's id.
TEST(GameEntry, AnImageOfAnotherVersionIsReportedAsSuch) {
    port_test::TempFolder folder;
    vexo::set_data_folder(folder.path());
    varkon::register_games();
    const auto image = testkit::make_cartridge_image(image_size, varkon::game_rom_title);
    std::ofstream(folder.path() / "image.z64", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

    EXPECT_EQ(vexo::select_rom(folder.path() / "image.z64", varkon::game_id), vexo::RomCheckResult::wrong_version);
    EXPECT_FALSE(std::filesystem::exists(vexo::stored_rom_path(varkon::game_id)));
}

class BootStoredRom : public ::testing::Test {
protected:
    void SetUp() override {
        vexo::set_data_folder(folder_.path());
        // Each case starts with the option on; WithoutTheOptionNothingHappens turns it off only
        // after storing an image.
        varkon::startup_options().boot = true;
    }

    // The game registered under the program's id, with the digest of a synthetic image,
    // and that image stored as the user would store it.
    void store_test_image() {
        const auto image = testkit::make_cartridge_image(image_size, varkon::game_rom_title);
        vexo::GameRegistration game = varkon::games().front();
        // XXH3 over the whole image, so select_rom takes this image as the right version.
        game.rom_hash = XXH3_64bits(image.data(), image.size());
        vexo::register_game(game);
        std::ofstream(folder_.path() / "image.z64", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        // Selection stores the image in the data folder, the check reads the stored copy back, and
        // the mark records it valid. An ASSERT in this void helper only leaves the helper, so the
        // calling test goes on after a failure.
        ASSERT_EQ(vexo::select_rom(folder_.path() / "image.z64", varkon::game_id), vexo::RomCheckResult::ok);
        ASSERT_TRUE(vexo::check_stored_rom(*vexo::find_game(varkon::game_id)));
        vexo::mark_stored_rom_valid(varkon::game_id);
    }

    port_test::TempFolder folder_;
};

// Two calls give a single line on stderr: the missing image is reported once.
TEST_F(BootStoredRom, WithoutAnImageTheLauncherStaysAndSaysSoOnce) {
    testing::internal::CaptureStderr();
    varkon::boot_stored_rom();
    varkon::boot_stored_rom();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "--boot: no valid stored ROM, staying in the launcher\n");
    EXPECT_FALSE(vexo::game_started());
}

TEST_F(BootStoredRom, WithoutTheOptionNothingHappens) {
    store_test_image();
    varkon::startup_options().boot = false;
    testing::internal::CaptureStderr();
    varkon::boot_stored_rom();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(vexo::game_started());
}

// A context is shown first, so the test can see that starting the game hides every shown context;
// the game starts with an empty mode.
TEST_F(BootStoredRom, AValidImageStartsTheGameAndHidesTheUi) {
    store_test_image();
    const vexoui::ContextId context = vexoui::create_context();
    vexoui::show_context(context);

    varkon::boot_stored_rom();

    EXPECT_TRUE(vexo::game_started());
    EXPECT_EQ(vexo::current_game_id(), varkon::game_id);
    EXPECT_EQ(vexo::current_game_mode(), "");
    EXPECT_FALSE(vexoui::any_context_shown());
}

// The program name and the launcher hooks are set before create_launcher builds the menu; Load
// ROM, the first entry, is the one selected at start.
TEST(Launcher, TheGamesMenuHasTheFiveEntries) {
    vexoui::programconfig::set_program_name(varkon::program_name);
    varkon::install_launcher_hooks();
    vexoui::create_launcher();
    const vexoui::GameOptionsMenu* menu = vexoui::launcher_menu()->game_options_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->game_id(), varkon::game_id);
    EXPECT_EQ(menu->mod_game_id(), varkon::mod_game_id);
    EXPECT_EQ(menu->display_name(), varkon::game_display_name);
    EXPECT_EQ(menu->align(), vexoui::LauncherAlign::Center);

    std::vector<std::string> texts;
    for (const vexoui::GameOption* entry : menu->entries()) texts.push_back(entry->text());
    EXPECT_EQ(texts, (std::vector<std::string>{"Load ROM", "Controls", "Settings", "Mods", "Exit"}));
    EXPECT_EQ(menu->start_entry(), menu->entries()[0]);
}

}  // namespace
