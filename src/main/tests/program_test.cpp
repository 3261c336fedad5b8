// The program itself, started as a user starts it (program_process.hpp). It keeps running
// in the launcher, so each case waits for what it expects on stderr and then ends it.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/types.h>

#include <gtest/gtest.h>

#include "dialog_stand_in.hpp"
#include "game_entry.hpp"
#include "program_process.hpp"
#include "temp_folder.hpp"
#include "test_game_image.hpp"

namespace {

using port_test::Program;

// The outcome of one run_program call. stderr and the exit status are copied out, so the tests
// check them after the Program is gone.
struct RunResult {
    std::string err;
    bool found = false;  // stderr held the awaited text before the time-out
    // Set only when the awaited text was missed and the program's output had closed. It then holds
    // what wait_for_end reported.
    bool ended_by_itself = false;
    // Starts at -1, but run_program always overwrites it with what Program::exit_status reports.
    int exit_status = -1;
};

// Runs the program until its stderr holds `awaited` (then it is killed), it ends, or the
// time-out passes.
RunResult run_program(const std::filesystem::path& folder, const std::filesystem::path& data_home,
                      const std::vector<std::string>& arguments, const std::string& awaited) {
    // The program is started in `folder`, with `data_home` as the home its data folder is made
    // under.
    Program program(VEXO_PROGRAM_PATH, folder, data_home, arguments);
    RunResult result;
    result.found = program.wait_for(awaited);
    // A program that is still running after a missed wait is not waited for here. Only closed
    // output leads to wait_for_end.
    if (!result.found && program.output_closed()) result.ended_by_itself = program.wait_for_end();
    // Read before returning, while `program` still exists.
    result.err = program.err();
    result.exit_status = program.exit_status();
    return result;
}

// Reads the whole file byte for byte, so the comparisons below see line endings as written. A file
// that can't be opened reads as an empty string.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The line --boot prints when there is no stored image to start. Most cases wait for it as the
// sign that start-up got through the launcher.
constexpr const char* boot_message = "--boot: no valid stored ROM, staying in the launcher\n";

TEST(Program, FirstRunWithBootAndAMissingScript) {
    port_test::TempFolder folder("program");
    // cwd gets an assets folder so it stays the current folder, and data_home is kept apart from
    // it.
    const auto cwd = folder.path() / "cwd";
    const auto data_home = folder.path() / "data";
    std::filesystem::create_directories(cwd / "assets");

    const RunResult result =
        run_program(cwd, data_home, {"--window", "1280x720", "--input", "missing.txt", "--boot"}, boot_message);

    ASSERT_TRUE(result.found) << result.err;
    // The missing --input script is named, and the run goes on to the boot line.
    EXPECT_NE(result.err.find("--input: can't open missing.txt\n"), std::string::npos);
    // The controller database lies beside the program, not in this folder.
    EXPECT_NE(result.err.find("Failed to load controller mappings: "), std::string::npos);
    // The first and last positions match, so the boot line appears exactly once.
    EXPECT_EQ(result.err.find(boot_message), result.err.rfind(boot_message));
    // There is no portable.txt here, so nothing about it should be said.
    EXPECT_EQ(result.err.find("portable.txt"), std::string::npos);
    // Only a build without a supported digest says no image can be accepted. When it does, it says
    // so once.
    if (!varkon::has_supported_rom_digest()) {
        const std::string no_digest = "no cartridge image can be accepted\n";
        EXPECT_NE(result.err.find(no_digest), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find(no_digest), result.err.rfind(no_digest));
    }

    // A first run makes the data folder under the data home. general.json gets exactly its
    // default, with a trailing newline, and the other settings files and the mods folder are
    // created.
    const auto data_folder = data_home / "Varkon3Vexocast";
    EXPECT_EQ(read_text(data_folder / "general.json"), "{ \"mouse_sensitivity\": 50 }\n");
    EXPECT_TRUE(std::filesystem::exists(data_folder / "graphics.json"));
    EXPECT_TRUE(std::filesystem::exists(data_folder / "sound.json"));
    EXPECT_TRUE(std::filesystem::is_directory(data_folder / "mods"));
}

TEST(Program, PortableFileKeepsTheDataInTheCurrentFolder) {
    port_test::TempFolder folder("portable");
    const auto cwd = folder.path() / "cwd";
    std::filesystem::create_directories(cwd / "assets");
    // The file's presence is what counts, so a single newline is enough.
    std::ofstream(cwd / "portable.txt").put('\n');
    // A controller database in the current folder holds only a comment line. It still counts as
    // loaded, so no failure line appears.
    std::ofstream(cwd / "vexocontrollerdb.txt") << "# no mappings\n";

    const RunResult result = run_program(cwd, folder.path() / "data", {"--boot"}, boot_message);

    ASSERT_TRUE(result.found) << result.err;
    EXPECT_EQ(result.err.find("Failed to load controller mappings"), std::string::npos);
    // With portable.txt beside the assets, general.json is written into the current folder.
    EXPECT_EQ(read_text(cwd / "general.json"), "{ \"mouse_sensitivity\": 50 }\n");
    // Only the renderer's own folder is made there.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "data" / "Varkon3Vexocast"));
}

TEST(Program, WithoutAssetsHereTheProgramsFolderBecomesCurrent) {
    port_test::TempFolder folder("elsewhere");
    const auto cwd = folder.path() / "cwd";
    // This cwd has no assets folder.
    std::filesystem::create_directories(cwd);
    // Would make this folder the data folder, if it stayed current.
    std::ofstream(cwd / "portable.txt").put('\n');

    const RunResult result = run_program(cwd, folder.path() / "data", {"--boot"}, boot_message);

    ASSERT_TRUE(result.found) << result.err;
    // The program's folder holds the controller database.
    EXPECT_EQ(result.err.find("Failed to load controller mappings"), std::string::npos);
    // general.json lands under the data home, not in cwd, so the portable.txt there had no effect.
    EXPECT_FALSE(std::filesystem::exists(cwd / "general.json"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "data" / "Varkon3Vexocast" / "general.json"));
    // The portable.txt left behind is named once, with the data folder used instead.
    const std::string note = "portable.txt in " + cwd.string() + " is ignored: ";
    EXPECT_NE(result.err.find(note), std::string::npos) << result.err;
    // The note about portable.txt appears exactly once.
    EXPECT_EQ(result.err.find(note), result.err.rfind(note));
    // The note ends by naming the data folder actually used, followed by a newline.
    EXPECT_NE(result.err.find("; data folder: " + (folder.path() / "data" / "Varkon3Vexocast").string() + "\n"),
              std::string::npos)
        << result.err;
}

TEST(Program, ASecondRunLeavesGeneralSettingsAlone) {
    port_test::TempFolder folder("second");
    const auto cwd = folder.path() / "cwd";
    std::filesystem::create_directories(cwd / "assets");
    const auto data_folder = folder.path() / "data" / "Varkon3Vexocast";
    std::filesystem::create_directories(data_folder);
    // Written without a trailing newline, unlike the default. The byte-exact read below then also
    // shows that the file was not rewritten or reformatted.
    std::ofstream(data_folder / "general.json") << R"({ "mouse_sensitivity": 20 })";

    const RunResult result = run_program(cwd, folder.path() / "data", {"--boot"}, boot_message);

    ASSERT_TRUE(result.found) << result.err;
    // A stored sensitivity of 20 survives a run unchanged.
    EXPECT_EQ(read_text(data_folder / "general.json"), R"({ "mouse_sensitivity": 20 })");
}

TEST(Program, ArgumentsItDoesNotTakeAreNamedAndItRunsOn) {
    port_test::TempFolder folder("arguments");
    const auto cwd = folder.path() / "cwd";
    std::filesystem::create_directories(cwd / "assets");
    // "scripts" is a directory, so --input names something that can't be opened as a script.
    std::filesystem::create_directories(cwd / "scripts");

    // One run mixes an unknown option, a stray argument, two refused window sizes and an input
    // that is a folder.
    const RunResult result = run_program(cwd, folder.path() / "data",
                                         {"--frobnicate", "game.z64", "--window", "0x0", "--window", "abc", "--input",
                                          "scripts", "--boot"},
                                         boot_message);

    ASSERT_TRUE(result.found) << result.err;
    // The stray-argument line is matched without its newline because more text follows it on the
    // same line.
    for (const char* line : {
             "--frobnicate: unknown option, ignored\n",
             "game.z64: stray argument, ignored",
             "--window 0x0: not a positive size, keeping 1600x1200\n",
             "--window abc: not WIDTHxHEIGHT, keeping 1600x1200\n",
             "--input: can't open scripts\n",
         }) {
        // Each refused argument must be named, and the boot line must still come afterwards.
        EXPECT_NE(result.err.find(line), std::string::npos) << line << " in:\n" << result.err;
    }
}

// What the sanitizers print when they find a fault.
bool sanitizer_reported(const std::string& output) {
    // Matches the word "Sanitizer" in a sanitizer's report and UBSan's "runtime error:" prefix.
    return output.find("Sanitizer") != std::string::npos || output.find("runtime error:") != std::string::npos;
}

// The renderer prints the device once it is set up.
constexpr const char* renderer_ready = "Device Name: ";

TEST(Program, Direct3D12InTheSettingsStartsOnVulkan) {
    port_test::TempFolder folder("d3d12");
    const auto cwd = folder.path() / "cwd";
    std::filesystem::create_directories(cwd / "assets");
    const auto data_folder = folder.path() / "data" / "Varkon3Vexocast";
    std::filesystem::create_directories(data_folder);
    // The settings ask for D3D12, which this platform doesn't offer.
    std::ofstream(data_folder / "graphics.json") << R"({ "api_option": "D3D12" })";

    // Program is used directly rather than run_program, because two lines are awaited in turn.
    Program program(VEXO_PROGRAM_PATH, cwd, folder.path() / "data", {"--boot"});
    // The renderer's device line is awaited before the boot line, so the fallback happened during
    // a renderer set-up that succeeded.
    ASSERT_TRUE(program.wait_for(renderer_ready)) << program.err();
    ASSERT_TRUE(program.wait_for(boot_message)) << program.err();
    const std::string& err = program.err();
    const std::string fallback = "D3D12 is not supported on this platform. Falling back to Vulkan.\n";
    EXPECT_NE(err.find(fallback), std::string::npos) << err;
    // The fallback is announced once.
    EXPECT_EQ(err.find(fallback), err.rfind(fallback));
    EXPECT_EQ(err.find("Unable to initialize"), std::string::npos) << err;
    // The fallback leaves graphics.json holding D3D12.
    EXPECT_NE(read_text(data_folder / "graphics.json").find(R"("api_option": "D3D12")"), std::string::npos)
        << "the user's choice stays stored";
}

// The X server going away under a running program (the user's session ends): the program
// ends by itself at once, says why, and the sanitizers find nothing on the way out.
TEST(Program, EndsCleanlyWhenItsDisplayGoesAway) {
    port_test::TempFolder folder("display_gone");
    const auto cwd = folder.path() / "cwd";
    std::filesystem::create_directories(cwd / "assets");
    Program program(VEXO_PROGRAM_PATH, cwd, folder.path() / "data", {"--boot"});
    ASSERT_TRUE(program.wait_for(renderer_ready)) << program.err();
    ASSERT_TRUE(program.wait_for(boot_message)) << program.err();
    // The stderr length so far, so only output from after the display ends is checked.
    const std::size_t before = program.err().size();

    // Takes away the test's X server while the program runs.
    program.end_display();

    // The program has to end on its own. A false result means it still runs.
    ASSERT_TRUE(program.wait_for_end()) << "still running without a display:\n" << program.err();
    const std::string after = program.err().substr(before);
    EXPECT_FALSE(sanitizer_reported(after)) << after;
    EXPECT_NE(after.find("The connection to the display was lost.\n"), std::string::npos) << after;
    // Losing the display ends the program with status 1.
    EXPECT_EQ(program.exit_status(), 1) << after;
}

// The error box text. Its full form, newline included, is also expected in the dialog's --text
// argument.
constexpr const char* stored_image_error = "Error opening stored ROM! Please restart this program.\n";

// The program built for the tests' image, with that image stored in its data folder and
// the dialog stand-in first in PATH, started with --boot: the image is taken as the game,
// and the game start ends in the stored-image error with its box open.
class ErrorBoxProgram : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(cwd / "assets");
        std::filesystem::create_directories(data_folder);
        const std::vector<std::uint8_t> image = port_test::test_game_image();
        // Written in binary mode, so the image bytes are stored unchanged. The size is cast to the
        // stream's size type.
        std::ofstream(data_folder / (std::string(varkon::game_id) + ".z64"), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        port_test::write_dialog_stand_in(dialog_folder);
    }

    void TearDown() override {
        // A dialog pid recorded by a test is killed only if process_ends reports that it didn't
        // end.
        if (dialog != 0 && !port_test::process_ends(dialog)) ::kill(dialog, SIGKILL);
    }

    // Declared first because members are initialised in declaration order, and the paths below are
    // built from folder.path().
    port_test::TempFolder folder{"error_box"};
    std::filesystem::path cwd = folder.path() / "cwd";
    std::filesystem::path data_folder = folder.path() / "data" / "Varkon3Vexocast";
    std::filesystem::path dialog_folder = folder.path() / "dialog";
    // 0 until a test records the pid of the dialog it saw.
    pid_t dialog = 0;
};

TEST_F(ErrorBoxProgram, QuittingEndsTheProgramAndItsDialog) {
    Program program(VEXO_TEST_IMAGE_PROGRAM_PATH, cwd, folder.path() / "data", {"--boot"}, dialog_folder);
    ASSERT_TRUE(program.wait_for(stored_image_error)) << program.err();
    // With no boot line, the stored image was taken as the game instead of being refused.
    EXPECT_EQ(program.err().find(boot_message), std::string::npos) << "the stored image was taken as the game";
    dialog = port_test::wait_for_dialog(dialog_folder);
    ASSERT_NE(dialog, 0) << "no dialog was opened:\n" << program.err();
    const std::string arguments = read_text(dialog_folder / "arguments");
    EXPECT_NE(arguments.find("--error\n"), std::string::npos) << arguments;
    EXPECT_NE(arguments.find("--text=Error opening stored ROM! Please restart this program.\n"), std::string::npos)
        << arguments;

    // SIGTERM is the quit request. The program must end even with the box still open.
    program.signal(SIGTERM);

    ASSERT_TRUE(program.wait_for_end()) << "the open box held the program:\n" << program.err();
    // Quitting through SIGTERM ends with status 0.
    EXPECT_EQ(program.exit_status(), 0) << program.err();
    EXPECT_TRUE(port_test::process_ends(dialog)) << "the dialog outlived the program";
    // The image that matched stays stored.
    EXPECT_TRUE(std::filesystem::exists(data_folder / (std::string(varkon::game_id) + ".z64")));
}

// SIGKILL can't be caught, so the dialog must end without the program's own clean-up running.
TEST_F(ErrorBoxProgram, TheDialogDoesNotOutliveAKilledProgram) {
    Program program(VEXO_TEST_IMAGE_PROGRAM_PATH, cwd, folder.path() / "data", {"--boot"}, dialog_folder);
    // The dialog is awaited directly; the stored-image error line is not waited for first.
    dialog = port_test::wait_for_dialog(dialog_folder);
    ASSERT_NE(dialog, 0) << "no dialog was opened:\n" << program.err();

    program.signal(SIGKILL);

    // The dialog must end once its program is killed.
    EXPECT_TRUE(port_test::process_ends(dialog)) << "the dialog outlived the program";
}

}  // namespace
