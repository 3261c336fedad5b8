// From a dropped zip to the installed mod, with a newer version put in place by the "Overwrite"
// answer of the prompt.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install_fixture.hpp"
#include "vexo/games.hpp"
#include "vexo/mod_management.hpp"
#include "vexoui/overwrite_mods.hpp"

namespace {

using OverwriteInstall = InstallTest;

// Mod folders are set up and the game is registered with mod_game_id "varkon3", the id that
// get_mod_details queries at the end. The first install is finished before the second drop, so
// 1.1.0 meets an installed 1.0.0 and must ask before it replaces it.
TEST_F(OverwriteInstall, ANewerVersionOfADroppedModIsPutInPlaceByTheOverwriteAnswer) {
    vexo::mods::init_mod_folders();
    vexo::register_game({.display_name = "Varkon 3", .game_id = "varkon3.n64.us", .mod_game_id = "varkon3"});
    // Each call builds a zip named release.zip holding one package, tidy.vxm, whose version is the
    // given string, and returns the pending installation for it.
    const auto drop_version = [&](const std::string& version) {
        return install({drop_zip("release.zip", {{"tidy.vxm", package_bytes("tidy", {{"version", version}})}})});
    };
    // scan_mods prints to stdout, so its output is captured and thrown away to keep the test log
    // clean.
    const auto rescan = [] {
        testing::internal::CaptureStdout();
        vexo::mods::scan_mods();
        testing::internal::GetCapturedStdout();
    };

    const vexo::mods::ModInstallation first = drop_version("1.0.0");
    std::vector<std::string> errors;
    // The errors are collected but not checked. The point is only that 1.0.0 ends up installed.
    vexo::mods::finish_mod_installation(first, errors);
    rescan();

    const vexo::mods::ModInstallation newer = drop_version("1.1.0");
    ASSERT_EQ(newer.entries.size(), 1u);
    ASSERT_TRUE(newer.entries[0].replaces_existing) << "a newer version asks before it overwrites";
    vexoui::make_overwrite_mods_actions(newer).overwrite();
    rescan();

    const std::vector<vexo::mods::ModDetails> details = vexo::mods::get_mod_details("varkon3");
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].version.to_string(), "1.1.0");
    // Exactly one entry, tidy.vxm, shows that the overwrite replaced the old file instead of
    // adding a second one.
    EXPECT_EQ(mods_folder_names(), std::vector<std::string>{"tidy.vxm"});
}

}  // namespace
