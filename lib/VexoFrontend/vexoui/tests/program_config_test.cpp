#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "temp_folder.hpp"
#include "testkit/child_process.hpp"
#include "vexoui/error_box.hpp"
#include "vexoui/program_config.hpp"

namespace {

using vexoui_test::TempFolder;

TEST(ProgramConfig, ReadingBeforeSettingNamesTheSetter) {
    EXPECT_THROW(
        {
            try {
                vexoui::programconfig::get_program_name();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(),
                             "Program name has not been set. Run vexoui::programconfig::set_program_name(...) first.");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_THROW(vexoui::programconfig::get_program_id(), std::runtime_error);
    vexoui::programconfig::set_program_id("Prog");
    EXPECT_EQ(vexoui::programconfig::get_program_id(), "Prog");
}

TEST(AppDataFolder, PortableFileMakesTheCurrentFolderTheDataFolder) {
    TempFolder folder;
    std::filesystem::current_path(folder.path());
    ::setenv("XDG_DATA_HOME", (folder.path() / "xdg").c_str(), 1);
    vexoui::programconfig::set_program_id("Prog");

    EXPECT_EQ(vexoui::app_data_folder(), folder.path() / "xdg" / "Prog");
    std::ofstream(folder.path() / "portable.txt").put('\n');
    EXPECT_EQ(vexoui::app_data_folder(), folder.path());
}

TEST(AppDataFolder, PortableFolderCountsLikeAFile) {
    TempFolder folder;
    std::filesystem::current_path(folder.path());
    std::filesystem::create_directory(folder.path() / "portable.txt");
    EXPECT_EQ(vexoui::app_data_folder(), folder.path());
}

TEST(ErrorBox, PrintsTheMessageAfterTheBox) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const testkit::ChildResult result = testkit::run_in_child([] {
        vexoui::programconfig::set_program_name("Prog");
        vexoui::show_error_text("disk on fire");
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.out, "[ERROR] disk on fire\n");
}

TEST(ErrorBox, NeedsTheProgramName) {
    EXPECT_THROW(vexoui::show_error_box("x"), std::runtime_error);
}

}  // namespace
