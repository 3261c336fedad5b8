/*
 * Tests mod management in two layers: ModContext on its own, and the module functions that share
 * one process-wide context guarded by mods_mutex. The context checks cover game numbering, content
 * and container type registration, loading with no mods, scanning a mods folder, and the answers
 * for mods it does not know. The ModFolders cases point the data folder at a scratch directory,
 * which init_mod_folders fills with the mods and mod_config folders and hands to the shared
 * context.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

#include "scratch_folder.hpp"
#include "vexo/config/value.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/games.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/mod_context.hpp"

namespace {

using vexo::mods::IncompatibilityReason;
using vexo::mods::ModContext;
using vexo::mods::ModLoadError;
using vexo::mods::ModOpenError;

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
        // Any code outside the listed ones falls back to the unknown text, as 7 shows.
        EXPECT_EQ(vexo::mods::incompatibility_reason_text(static_cast<IncompatibilityReason>(c.code)), c.text)
            << "code " << c.code;
    }
}

TEST(ModErrorText, NamesKnownCodesAndNumbersUnknownOnes) {
    EXPECT_EQ(vexo::mods::error_to_string(ModOpenError::Good), "Good");
    EXPECT_EQ(vexo::mods::error_to_string(ModOpenError::MissingManifest), "Mod is missing a mod.json");
    // Unknown codes are printed with their number; the two enums word that case differently.
    EXPECT_EQ(vexo::mods::error_to_string(static_cast<ModOpenError>(21)), "Unknown mod opening error: 21");
    EXPECT_EQ(vexo::mods::error_to_string(ModLoadError::Good), "Good");
    EXPECT_EQ(vexo::mods::error_to_string(ModLoadError::InvalidGame), "Invalid game");
    EXPECT_EQ(vexo::mods::error_to_string(static_cast<ModLoadError>(8)), "Unknown mod loading error 8");
}

TEST(ModContext, NumbersGamesInRegistrationOrderAndKeepsTheFirstNumber) {
    ModContext context;
    context.register_game("varkon3");
    // Registering an id again keeps its first index, so "other" gets 1, not 2; unregistered ids
    // give -1.
    context.register_game("varkon3");
    context.register_game("other");
    EXPECT_EQ(context.game_index("varkon3"), 0);
    EXPECT_EQ(context.game_index("other"), 1);
    EXPECT_EQ(context.game_index("unknown"), -1);
}

TEST(ModContext, ContentTypesFollowTheBuiltInOnesAndContainerTypesAreChecked) {
    ModContext context;
    const std::uint64_t texture_pack = context.register_content_type({.content_filename = "vexo.db"});
    // The first added content type gets index 2, after the built-in ones.
    EXPECT_EQ(texture_pack, 2u);

    // A container type is refused when it names an unregistered content type, holds a dot, or is
    // already registered; an empty extension is accepted.
    EXPECT_FALSE(context.register_container_type("lmz", {3}, false)) << "content type 3 is not registered";
    EXPECT_FALSE(context.register_container_type("tar.gz", {}, true)) << "an extension holds no dot";
    EXPECT_FALSE(context.register_container_type("vxm", {}, true)) << "registered by the context itself";
    EXPECT_TRUE(context.register_container_type("lmz", {texture_pack}, false));
    EXPECT_FALSE(context.register_container_type("lmz", {texture_pack}, false));
    EXPECT_TRUE(context.register_container_type("", {}, true));
}

vexo::GameRegistration game_with_mod_id(const std::string& mod_game_id) {
    vexo::GameRegistration game{};
    game.display_name = "Varkon 3";
    game.game_id = "varkon3.n64.us";
    game.mod_game_id = mod_game_id;
    return game;
}

TEST(ModContext, LoadingForAKnownGameWithoutModsSucceedsAndOccupiesNothing) {
    ModContext context;
    context.register_game("varkon3");
    std::uint32_t used = 0x1234;
    // With no mods, used is reset from 0x1234 to 0 and no error comes back.
    EXPECT_TRUE(context.load_mods(game_with_mod_id("varkon3"), "", nullptr, 0x81000000, used).empty());
    EXPECT_EQ(used, 0u);
}

TEST(ModContext, LoadingForAGameTheModSystemDoesNotKnowReportsAnInvalidGame) {
    ModContext context;
    std::uint32_t used = 0x1234;
    const auto errors = context.load_mods(game_with_mod_id("stranger"), "", nullptr, 0x81000000, used);
    ASSERT_EQ(errors.size(), 1u);
    // The single error names the game's mod id with empty details, and used is still zeroed.
    EXPECT_EQ(errors[0].mod_id, "stranger");
    EXPECT_EQ(errors[0].error, ModLoadError::InvalidGame);
    EXPECT_EQ(errors[0].details, "");
    EXPECT_EQ(used, 0u);
}

TEST(ModContext, ScanReportsModFoldersWithoutAManifest) {
    ScratchFolder mods;
    std::filesystem::create_directory(mods / "broken");
    std::filesystem::create_directory(mods / "complete");
    write_file(mods / "complete" / "mod.json", "{}");
    write_file(mods / "notes.txt", "not a mod");
    // Only the folder without mod.json is reported; neither the loose text file nor the .vxm file
    // adds a failure.
    write_file(mods / "packaged.vxm", "PK");

    ModContext context;
    const auto failures = context.scan_mod_folder(mods.path());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].mod_path, mods / "broken");
    EXPECT_EQ(failures[0].error, ModOpenError::MissingManifest);
    EXPECT_EQ(failures[0].error_param, "");
}

TEST(ModContext, ScanOfAFolderThatCannotBeListedFindsNothing) {
    ScratchFolder scratch;
    ModContext context;
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(context.scan_mod_folder(scratch / "missing").empty());
}

TEST(ModContext, AnswersForModsItDoesNotHave) {
    ModContext context;
    // Unknown ids give the largest uint64 order index, empty values, no config and an Undeclared
    // dependency, and enabling an unknown mod has no effect.
    EXPECT_EQ(context.get_mod_order_index("anything"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(context.get_details_for_mod("anything").has_value());
    EXPECT_TRUE(context.get_mod_details("").empty());
    EXPECT_EQ(context.num_game_modes("", true), 0u);
    EXPECT_EQ(context.get_mod_config("anything"), nullptr);
    EXPECT_TRUE(context.get_mod_config_value(0, "option").is_none());
    EXPECT_TRUE(context.get_mod_thumbnail("anything").empty());
    EXPECT_EQ(context.is_dependency_met(0, "other"), vexo::mods::DependencyStatus::Undeclared);
    context.enable_mod("anything", true, false);
    EXPECT_FALSE(context.is_mod_enabled("anything"));
}

TEST(ModContext, KeepsTheLatestGameMode) {
    ModContext context;
    EXPECT_EQ(context.get_latest_game_mode(), "");
    context.set_latest_game_mode("horde");
    EXPECT_EQ(context.get_latest_game_mode(), "horde");
}

class ModFolders : public ::testing::Test {
protected:
    // Each case gets its own data folder before any mod folder code runs.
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
    // A file where the mods folder belongs makes init throw the filesystem error.
    write_file(data / "mods", "a file where the folder belongs");
    EXPECT_THROW(vexo::mods::init_mod_folders(), std::filesystem::filesystem_error);
}

TEST_F(ModFolders, ScanPrintsOneLinePerModThatFailedToOpen) {
    vexo::mods::init_mod_folders();
    std::filesystem::create_directory(data / "mods" / "broken");
    std::filesystem::create_directory(data / "mods" / "complete");
    write_file(data / "mods" / "complete" / "mod.json", "{}");

    testing::internal::CaptureStdout();
    vexo::mods::scan_mods();
    const std::string out = testing::internal::GetCapturedStdout();
    // The line gives the path, the error text, and the empty error parameter in parentheses.
    EXPECT_EQ(out, "Error opening mod " + (data / "mods" / "broken").string() + ": Mod is missing a mod.json ()\n");
}

TEST(ModManagement, RegistersContentAndContainerTypesInTheSingleContext) {
    const std::uint64_t index = vexo::mods::register_mod_content_type({.content_filename = "vexo.db"});
    // Index 2 holds only if no earlier case in the same process registered a content type in the
    // shared context.
    EXPECT_EQ(index, 2u);
    EXPECT_TRUE(vexo::mods::register_mod_container_type("lmz", {index}, false));
    EXPECT_FALSE(vexo::mods::register_mod_container_type("lmz", {index}, false));
}

TEST(ModManagement, ForwardingCallsWaitForTheModsMutex) {
    // The main thread holds the mutex, so both forwarding calls must block until it is released.
    std::unique_lock held(vexo::mods::mods_mutex());
    std::atomic<bool> answered{false};
    std::thread caller([&] {
        vexo::mods::is_mod_enabled("anything");
        vexo::mods::get_mod_order_index("anything");
        answered = true;
    });
    // The check catches a call that skips the lock only if that call finishes within these 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(answered.load());
    held.unlock();
    caller.join();
    EXPECT_TRUE(answered.load());
}

}  // namespace
