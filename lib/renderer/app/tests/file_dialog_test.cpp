/*
 * Checks the arguments FileDialog passes for open, save and folder dialogs, and the path it
 * returns from the program's output. Also checks the empty path on a cancel or a nonexistent
 * program, and that isOpen covers the whole run. Each test points FileDialog at a generated shell
 * script and reads back the arguments file it wrote. TearDown restores "zenity" because the
 * program setting outlives the test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "lumora/app/file_dialog.hpp"
#include "platform/time.hpp"

namespace {

namespace fs = std::filesystem;

// A scripted stand-in for zenity: it writes its arguments one per line, then prints
// `answer` and exits with `status`. With a handshake it first marks that it runs and
// waits until the test lets it finish.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep the folders of parallel runs and of different tests
        // apart; remove_all clears whatever an aborted run left.
        folder = fs::temp_directory_path() / ("lumora_dialog_" + std::to_string(getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        Lumora::FileDialog::setProgram("zenity");
        fs::remove_all(folder);
    }

    void script(const std::string& answer, int status, bool handshake = false) {
        const fs::path program = folder / "zenity-stand-in";
        std::ofstream out(program);
        // printf repeats its format for each argument, writing one per line; the file is rewritten
        // on every run.
        out << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (folder / "arguments").string() << "'\n";
        if (handshake) {
            out << "touch '" << (folder / "running").string() << "'\n"
                << "while [ ! -e '" << (folder / "release").string() << "' ]; do sleep 0.01; done\n";
        }
        // With an empty answer nothing is printed, as with a cancelled dialog.
        if (!answer.empty()) out << "printf '%s\\n' '" << answer << "'\n";
        out << "exit " << status << "\n";
        out.close();
        // owner_all includes the execute bit the shell needs to run the script.
        fs::permissions(program, fs::perms::owner_all);
        Lumora::FileDialog::setProgram(program.string());
    }

    std::vector<std::string> arguments() const {
        std::ifstream in(folder / "arguments");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    fs::path folder;
};

TEST_F(FileDialogTest, OpenDialogPassesEachFilterAndReturnsTheChosenPath) {
    script("/home/user/My Textures/a.png", 0);
    const fs::path chosen =
        Lumora::FileDialog::getOpenFilename({{"Image Files", "dds,png"}, {"BIN Files", "bin"}});
    EXPECT_EQ(chosen, "/home/user/My Textures/a.png");
    // Each filter becomes one argument, with each comma-separated extension turned into a "*."
    // pattern after the bar.
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--file-filter=Image Files | *.dds *.png",
                                                     "--file-filter=BIN Files | *.bin"}));
}

TEST_F(FileDialogTest, SaveAndFolderDialogsAskForTheirKind) {
    script("/tmp/dump.bin", 0);
    EXPECT_EQ(Lumora::FileDialog::getSaveFilename({{"HLSL", "hlsl"}}), "/tmp/dump.bin");
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                                     "--file-filter=HLSL | *.hlsl"}));

    script("/tmp/packs", 0);
    EXPECT_EQ(Lumora::FileDialog::getDirectoryPath(), "/tmp/packs");
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--directory"}));
}

TEST_F(FileDialogTest, CancelOrAMissingProgramGivesAnEmptyPath) {
    // Exit status 1 with no output is a cancel; an empty filter list adds no filter argument.
    script("", 1);
    EXPECT_TRUE(Lumora::FileDialog::getOpenFilename({}).empty());
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection"}));

    // A path to nothing: the dialog cannot start, yields an empty path and must not leave isOpen
    // set.
    Lumora::FileDialog::setProgram((folder / "missing").string());
    EXPECT_TRUE(Lumora::FileDialog::getDirectoryPath().empty());
    EXPECT_FALSE(Lumora::FileDialog::isOpen);
}

TEST_F(FileDialogTest, IsOpenHoldsForTheDialogsWholeDuration) {
    script("/tmp/x", 0, true);
    EXPECT_FALSE(Lumora::FileDialog::isOpen);
    fs::path chosen;
    std::thread dialog([&] { chosen = Lumora::FileDialog::getDirectoryPath(); });
    while (!fs::exists(folder / "running")) platform::sleep_ms(1);
    EXPECT_TRUE(Lumora::FileDialog::isOpen);
    // Creating the release file lets the script's wait loop end.
    std::ofstream(folder / "release").close();
    dialog.join();
    EXPECT_FALSE(Lumora::FileDialog::isOpen);
    EXPECT_EQ(chosen, "/tmp/x");
}

}  // namespace
