/*
 * Checks that pick_file and pick_files run the configured dialog program, split its printed answer
 * into paths, and call the callback exactly once. Each test writes a shell script that logs its
 * arguments and prints a set answer, then points set_file_dialog_program at it. TearDown sets the
 * program back to zenity so later tests start from the default.
 */
#include "vexoui/file_dialogs.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_folder.hpp"

namespace vexoui {
namespace {

namespace fs = std::filesystem;

// A scripted stand-in for zenity: it writes its arguments one a line, then prints `answer` and exits
// with `status`.
class FileDialogsTest : public ::testing::Test {
protected:
    // Sets the program back to zenity so that no test's script outlives its temporary folder.
    void TearDown() override { set_file_dialog_program("zenity"); }

    void script(const std::string& answer, int status) {
        const fs::path program = folder.path() / "zenity-stand-in";
        std::ofstream out(program);
        out << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (folder.path() / "arguments").string() << "'\n"
            << "printf '" << answer << "'\nexit " << status << "\n";
        // The stream is closed so the script is fully written before it is made executable and
        // run.
        out.close();
        fs::permissions(program, fs::perms::owner_all);
        set_file_dialog_program(program.string());
    }

    // Reads back the argument file, which holds one line per argument the dialog received.
    std::string arguments() const {
        std::ifstream in(folder.path() / "arguments");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    vexoui_test::TempFolder folder;
};

TEST_F(FileDialogsTest, SingleFileChoiceReachesTheCallbackOnce) {
    // The C++ "\\n" leaves the two characters backslash and n, which the script's printf turns
    // into a newline that ends the path.
    script("/roms/game one.z64\\n", 0);
    int calls = 0;
    pick_file([&](bool success, const fs::path& path) {
        ++calls;
        EXPECT_TRUE(success);
        EXPECT_EQ(path, fs::path("/roms/game one.z64"));
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(arguments(), "--file-selection\n");
}

TEST_F(FileDialogsTest, SeveralFilesComeInTheDialogsOrder) {
    script("/mods/b.nrm\\n/mods/a.zip\\n", 0);
    std::vector<fs::path> chosen;
    bool succeeded = false;
    pick_files([&](bool success, const std::vector<fs::path>& paths) {
        succeeded = success;
        chosen = paths;
    });
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(chosen, (std::vector<fs::path>{"/mods/b.nrm", "/mods/a.zip"}));
    // "--separator=" is followed by a newline character, so paths are split one per line; the
    // final newline comes from the script's printf.
    EXPECT_EQ(arguments(), "--file-selection\n--multiple\n--separator=\n\n");
}

TEST_F(FileDialogsTest, CancelOrAMissingProgramReportsFailure) {
    const auto expect_failure = [] {
        int calls = 0;
        pick_file([&](bool success, const fs::path& path) {
            ++calls;
            EXPECT_FALSE(success);
            EXPECT_TRUE(path.empty());
        });
        pick_files([&](bool success, const std::vector<fs::path>& paths) {
            ++calls;
            EXPECT_FALSE(success);
            EXPECT_TRUE(paths.empty());
        });
        EXPECT_EQ(calls, 2);
    };
    // An empty answer with exit status 1, like a missing program, gives each callback one call
    // with success false and no paths.
    script("", 1);
    expect_failure();
    set_file_dialog_program((folder.path() / "no-such-program").string());
    expect_failure();
}

}  // namespace
}  // namespace vexoui
