/*
 * Tests the process-wide mod management layer: the text of incompatibility reasons, creation of
 * the mods and mod_config folders under the data folder, scanning the mods folder against the
 * saved mods.json, and registration of content and container types. The ModFolders fixture points
 * the data folder at a fresh scratch folder before each test. Every call goes through the single
 * shared mod context, so a test that loads mods unloads them under mods_mutex before it ends.
 * Scanning and closing print a refusal instead of acting while mods are loaded, and the forwarding
 * queries block until mods_mutex is free.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "mod_packages.hpp"
#include "scratch_folder.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/games.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/mod_context.hpp"

namespace {

using vexo::mods::IncompatibilityReason;

// Codes 1 to 3 have their own text; 0 and an unlisted code such as 7 both give the unknown text.
TEST(IncompatibilityReasonText, GivesTheTextOfEachCodeAndUnknownForOthers) {
    const struct {
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {0, "Reason is unknown"},
        {1, "This mod has already been integrated into the game"},
        {2, "This version of the mod is known to cause issues. Please update it"},
        {3, "This mod is known to cause issues. Please uninstall it"},
        {7, "Reason is unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vexo::mods::incompatibility_reason_text(static_cast<IncompatibilityReason>(c.code)), c.text)
            << "code " << c.code;
    }
}

class ModFolders : public ::testing::Test {
protected:
    void SetUp() override { vexo::set_data_folder(data.path()); }
    ScratchFolder data;
};

TEST_F(ModFolders, InitCreatesTheFoldersAndGivesTheContextItsPaths) {
    vexo::mods::init_mod_folders();
    EXPECT_TRUE(std::filesystem::is_directory(data / "mods"));
    EXPECT_TRUE(std::filesystem::is_directory(data / "mod_config"));
    EXPECT_EQ(vexo::mods::get_mods_folder(), data / "mods");
    EXPECT_EQ(vexo::mods::mod_context().mod_list_path(), data / "mods.json");
    EXPECT_EQ(vexo::mods::mod_context().mod_config_directory(), data / "mod_config");
}

TEST_F(ModFolders, InitFailsLoudlyWhenTheFoldersCannotBeCreated) {
    // A regular file at the mods path makes directory creation fail, and init lets the
    // filesystem_error out.
    write_file(data / "mods", "a file where the folder belongs");
    EXPECT_THROW(vexo::mods::init_mod_folders(), std::filesystem::filesystem_error);
}

TEST_F(ModFolders, ScanOpensThePackagesPrintsEachFailureAndAppliesTheSavedList) {
    vexo::mods::init_mod_folders();
    vexo::register_game({.display_name = "Varkon 3", .game_id = "varkon3.n64.us", .mod_game_id = "varkon3"});
    std::filesystem::create_directory(data / "mods" / "broken");
    write_folder(data / "mods" / "complete", {{"mod.json", manifest_text("complete")}});
    // complete is listed in mod_order but not in enabled_mods.
    write_file(data / "mods.json", R"({"mod_order": ["complete"], "enabled_mods": []})");

    testing::internal::CaptureStdout();
    vexo::mods::scan_mods();
    const std::string out = testing::internal::GetCapturedStdout();
    // The broken folder has no mod.json, so the scan prints its error and goes on to the other
    // folder.
    EXPECT_NE(out.find("Error opening mod " + (data / "mods" / "broken").string() + ": Mod is missing a mod.json ()\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(vexo::mods::get_mod_order_index("complete"), 0u);
    EXPECT_FALSE(vexo::mods::is_mod_enabled("complete")) << "listed, and not among the enabled ones";
}

TEST_F(ModFolders, ScanningAndClosingAreRefusedWhileModsAreLoadedForAGame) {
    vexo::mods::init_mod_folders();
    const vexo::GameRegistration game{.display_name = "Varkon 3", .game_id = "varkon3.n64.us", .mod_game_id = "varkon3"};
    vexo::register_game(game);
    write_folder(data / "mods" / "textures", {{"mod.json", manifest_text("textures")}});
    vexo::mods::scan_mods();
    {
        std::lock_guard lock(vexo::mods::mods_mutex());
        std::uint32_t used = 0;
        // Loads under mods_mutex, which the guard releases at the end of the block so the later
        // calls can take it.
        ASSERT_TRUE(vexo::mods::mod_context().load_mods(game, "", nullptr, 0x81000000, used).empty());
    }

    testing::internal::CaptureStdout();
    vexo::mods::scan_mods();
    vexo::mods::close_mods();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Mods are loaded for the running game: not scanning the mods folder again\n"
              "Mods are loaded for the running game: not closing the mods\n");
    // The refused scan and close leave the scanned list and its details intact.
    EXPECT_EQ(vexo::mods::get_mod_id(0), "textures");
    EXPECT_TRUE(vexo::mods::get_details_for_mod("textures").has_value());
    std::lock_guard lock(vexo::mods::mods_mutex());
    // Unloading leaves the shared context with no loaded mods for the tests that follow.
    vexo::mods::mod_context().unload_mods();
}

TEST(ModManagement, RegistersContentAndContainerTypesInTheSingleContext) {
    const std::uint64_t index = vexo::mods::register_mod_content_type({.content_filename = "vexo.db"});
    // The first content type registered in this test is expected at index 2; registering the
    // container extension lmz a second time returns false.
    EXPECT_EQ(index, 2u);
    EXPECT_TRUE(vexo::mods::register_mod_container_type("lmz", {index}, false));
    EXPECT_FALSE(vexo::mods::register_mod_container_type("lmz", {index}, false));
}

TEST(ModManagement, ForwardingCallsWaitForTheModsMutex) {
    std::unique_lock held(vexo::mods::mods_mutex());
    std::atomic<bool> answered{false};
    std::thread caller([&] {
        vexo::mods::is_mod_enabled("anything");
        vexo::mods::get_mod_order_index("anything");
        answered = true;
    });
    // 50 ms gives the thread time to reach the blocked calls; it must not have answered while the
    // lock is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(answered.load());
    held.unlock();
    caller.join();
    EXPECT_TRUE(answered.load());
}

}  // namespace
