#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "temp_folder.hpp"
#include "testkit/child_process.hpp"
#include "vexoui/error_box.hpp"
#include "vexoui/program_config.hpp"

namespace {

using vexoui_test::TempFolder;

TEST(ProgramConfig, ReadingBeforeSettingNamesTheSetter) {
    // Cases run before this one in the same process may have set them; empty counts as not set.
    vexoui::programconfig::set_program_name("");
    vexoui::programconfig::set_program_id("");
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

// The cases move into a folder of their own and point the data home into it; the folder the
// program started in and the environment come back afterwards, since the folder is removed and
// later cases (and the program's children) start from the current folder.
class AppDataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* home = std::getenv("XDG_DATA_HOME")) data_home_ = home;
        std::filesystem::current_path(folder.path());
    }
    void TearDown() override {
        std::filesystem::current_path(start_folder_);
        if (data_home_) {
            ::setenv("XDG_DATA_HOME", data_home_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }

    const std::filesystem::path start_folder_ = std::filesystem::current_path();
    std::optional<std::string> data_home_;
    TempFolder folder;
};

TEST_F(AppDataFolder, PortableFileMakesTheCurrentFolderTheDataFolder) {
    ::setenv("XDG_DATA_HOME", (folder.path() / "xdg").c_str(), 1);
    vexoui::programconfig::set_program_id("Prog");

    EXPECT_EQ(vexoui::app_data_folder(), folder.path() / "xdg" / "Prog");
    std::ofstream(folder.path() / "portable.txt").put('\n');
    EXPECT_EQ(vexoui::app_data_folder(), folder.path());
}

TEST_F(AppDataFolder, PortableFolderCountsLikeAFile) {
    std::filesystem::create_directory(folder.path() / "portable.txt");
    EXPECT_EQ(vexoui::app_data_folder(), folder.path());
}

TEST(ErrorBox, PrintsTheMessageAfterTheBox) {
    // Only the child loses the display: the cases after this one keep the environment.
    const testkit::ChildResult result = testkit::run_in_child([] {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        vexoui::programconfig::set_program_name("Prog");
        vexoui::show_error_text("disk on fire");
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.out, "[ERROR] disk on fire\n");
}

TEST(ErrorBox, NeedsTheProgramName) {
    vexoui::programconfig::set_program_name("");
    EXPECT_THROW(vexoui::show_error_box("x"), std::runtime_error);
}

}  // namespace
