// The program itself, started as a user starts it: in a folder of its own, with its data
// folder in a temporary place, its window on a private X server and the renderer on the
// machine's Vulkan device (lavapipe here), sound on SDL's dummy driver. It keeps running in
// the launcher, so each case waits for what it expects on stderr and then ends it.
#include <chrono>
#include <csignal>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dialog_stand_in.hpp"
#include "game_entry.hpp"
#include "temp_folder.hpp"
#include "test_game_image.hpp"
#include "xvfb_display.hpp"

namespace {

// Setting the renderer up and drawing the first frames on a CPU device, under the sanitizers,
// takes long on a loaded machine.
constexpr auto start_timeout = std::chrono::seconds(300);

struct RunResult {
    std::string err;
    bool found = false;  // stderr held the awaited text before the time-out
    bool ended_by_itself = false;
    int exit_status = -1;
};

// The program running in `folder` with the arguments, XDG_DATA_HOME set to `data_home`
// and `path_first` (when given) first in PATH; it is killed when the case ends.
class Program {
public:
    Program(const char* program, const std::filesystem::path& folder, const std::filesystem::path& data_home,
            const std::vector<std::string>& arguments, const std::filesystem::path& path_first = {})
        : display_(std::make_unique<lumora_testing::XvfbDisplay>(1600, 1200)) {
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0) return;
        const std::string path = path_first.empty() ? std::string(::getenv("PATH") != nullptr ? ::getenv("PATH") : "")
                                                     : path_first.string() + ":" + ::getenv("PATH");
        child_ = ::fork();
        if (child_ == 0) {
            ::dup2(pipe_ends[1], STDERR_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::close(pipe_ends[0]);
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            ::setenv("SDL_VIDEODRIVER", "x11", 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
            ::setenv("PATH", path.c_str(), 1);
            ::setenv("DISPLAY", display_->name().c_str(), 1);
            // The machine's CPU Vulkan device, whatever GPU drivers are installed beside it.
            ::setenv("VK_DRIVER_FILES", TESSEL_LAVAPIPE_ICD, 1);
            ::setenv("VK_ICD_FILENAMES", TESSEL_LAVAPIPE_ICD, 1);
            ::unsetenv("WAYLAND_DISPLAY");
            std::vector<char*> argv{const_cast<char*>(program)};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(program, argv.data());
            ::_exit(127);
        }
        ::close(pipe_ends[1]);
        err_fd_ = pipe_ends[0];
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        if (child_ > 0 && !reaped_) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (err_fd_ >= 0) ::close(err_fd_);
    }

    // Reads stderr until it holds `awaited` (true), the program ends or the time-out passes.
    bool wait_for(const std::string& awaited) {
        const auto deadline = std::chrono::steady_clock::now() + start_timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (err_.find(awaited) != std::string::npos) return true;
            if (!read_some()) return err_.find(awaited) != std::string::npos;
        }
        return false;
    }

    // Waits until the program ends by itself (its stderr closes and it is reaped); false
    // when it still runs at the time-out.
    bool wait_for_end() {
        const auto deadline = std::chrono::steady_clock::now() + start_timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!read_some()) {
                int status = 0;
                while (std::chrono::steady_clock::now() < deadline) {
                    if (::waitpid(child_, &status, WNOHANG) == child_) {
                        reaped_ = true;
                        if (WIFEXITED(status)) exit_status_ = WEXITSTATUS(status);
                        return true;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                return false;
            }
        }
        return false;
    }

    void signal(int number) const { ::kill(child_, number); }
    bool output_closed() const { return err_fd_ < 0; }
    const std::string& err() const { return err_; }
    int exit_status() const { return exit_status_; }

private:
    // False once stderr has closed.
    bool read_some() {
        if (err_fd_ < 0) return false;
        pollfd entry{err_fd_, POLLIN, 0};
        if (::poll(&entry, 1, 100) <= 0) return true;
        char buffer[4096];
        const ssize_t read = ::read(err_fd_, buffer, sizeof(buffer));
        if (read <= 0) {
            ::close(err_fd_);
            err_fd_ = -1;
            return false;
        }
        err_.append(buffer, static_cast<std::size_t>(read));
        return true;
    }

    // Outlives the child, which is killed first.
    std::unique_ptr<lumora_testing::XvfbDisplay> display_;
    pid_t child_ = -1;
    int err_fd_ = -1;
    bool reaped_ = false;
    int exit_status_ = -1;
    std::string err_;
};

// Runs the program until its stderr holds `awaited` (then it is killed), it ends, or the
// time-out passes.
RunResult run_program(const std::filesystem::path& folder, const std::filesystem::path& data_home,
                      const std::vector<std::string>& arguments, const std::string& awaited) {
    Program program(VEXO_PROGRAM_PATH, folder, data_home, arguments);
    RunResult result;
    result.found = program.wait_for(awaited);
    if (!result.found && program.output_closed()) result.ended_by_itself = program.wait_for_end();
    result.err = program.err();
    result.exit_status = program.exit_status();
    return result;
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

constexpr const char* boot_message = "--boot: no valid stored ROM, staying in the launcher\n";

TEST(Program, FirstRunWithBootAndAMissingScript) {
    port_test::TempFolder folder("program");
    const auto cwd = folder.path() / "cwd";
    const auto data_home = folder.path() / "data";
    std::filesystem::create_directories(cwd / "assets");

    const RunResult result =
        run_program(cwd, data_home, {"--window", "1280x720", "--input", "missing.txt", "--boot"}, boot_message);

    ASSERT_TRUE(result.found) << result.err;
    EXPECT_NE(result.err.find("--input: can't open missing.txt\n"), std::string::npos);
    // The controller database lies beside the program, not in this folder.
    EXPECT_NE(result.err.find("Failed to load controller mappings: "), std::string::npos);
    EXPECT_EQ(result.err.find(boot_message), result.err.rfind(boot_message));
    EXPECT_EQ(result.err.find("portable.txt"), std::string::npos);
    if (!varkon::has_supported_rom_digest()) {
        const std::string no_digest = "no cartridge image can be accepted\n";
        EXPECT_NE(result.err.find(no_digest), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find(no_digest), result.err.rfind(no_digest));
    }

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
    std::ofstream(cwd / "portable.txt").put('\n');
    std::ofstream(cwd / "vexocontrollerdb.txt") << "# no mappings\n";

    const RunResult result = run_program(cwd, folder.path() / "data", {"--boot"}, boot_message);

    ASSERT_TRUE(result.found) << result.err;
    EXPECT_EQ(result.err.find("Failed to load controller mappings"), std::string::npos);
    EXPECT_EQ(read_text(cwd / "general.json"), "{ \"mouse_sensitivity\": 50 }\n");
    // Only the renderer's own folder is made there.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "data" / "Varkon3Vexocast"));
}

TEST(Program, WithoutAssetsHereTheProgramsFolderBecomesCurrent) {
    port_test::TempFolder folder("elsewhere");
    const auto cwd = folder.path() / "cwd";
    std::filesystem::create_directories(cwd);
    // Would make this folder the data folder, if it stayed current.
    std::ofstream(cwd / "portable.txt").put('\n');

    const RunResult result = run_program(cwd, folder.path() / "data", {"--boot"}, boot_message);

    ASSERT_TRUE(result.found) << result.err;
    // The program's folder holds the controller database.
    EXPECT_EQ(result.err.find("Failed to load controller mappings"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(cwd / "general.json"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "data" / "Varkon3Vexocast" / "general.json"));
    // The portable.txt left behind is named once, with the data folder used instead.
    const std::string note = "portable.txt in " + cwd.string() + " is ignored: ";
    EXPECT_NE(result.err.find(note), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(note), result.err.rfind(note));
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
    std::ofstream(data_folder / "general.json") << R"({ "mouse_sensitivity": 20 })";

    const RunResult result = run_program(cwd, folder.path() / "data", {"--boot"}, boot_message);

    ASSERT_TRUE(result.found) << result.err;
    EXPECT_EQ(read_text(data_folder / "general.json"), R"({ "mouse_sensitivity": 20 })");
}

TEST(Program, ArgumentsItDoesNotTakeAreNamedAndItRunsOn) {
    port_test::TempFolder folder("arguments");
    const auto cwd = folder.path() / "cwd";
    std::filesystem::create_directories(cwd / "assets");
    std::filesystem::create_directories(cwd / "scripts");

    const RunResult result = run_program(cwd, folder.path() / "data",
                                         {"--frobnicate", "game.z64", "--window", "0x0", "--window", "abc", "--input",
                                          "scripts", "--boot"},
                                         boot_message);

    ASSERT_TRUE(result.found) << result.err;
    for (const char* line : {
             "--frobnicate: unknown option, ignored\n",
             "game.z64: stray argument, ignored",
             "--window 0x0: not a positive size, keeping 1600x1200\n",
             "--window abc: not WIDTHxHEIGHT, keeping 1600x1200\n",
             "--input: can't open scripts\n",
         }) {
        EXPECT_NE(result.err.find(line), std::string::npos) << line << " in:\n" << result.err;
    }
}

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
        std::ofstream(data_folder / (std::string(varkon::game_id) + ".z64"), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        port_test::write_dialog_stand_in(dialog_folder);
    }

    void TearDown() override {
        if (dialog != 0 && !port_test::process_ends(dialog)) ::kill(dialog, SIGKILL);
    }

    port_test::TempFolder folder{"error_box"};
    std::filesystem::path cwd = folder.path() / "cwd";
    std::filesystem::path data_folder = folder.path() / "data" / "Varkon3Vexocast";
    std::filesystem::path dialog_folder = folder.path() / "dialog";
    pid_t dialog = 0;
};

TEST_F(ErrorBoxProgram, QuittingEndsTheProgramAndItsDialog) {
    Program program(VEXO_TEST_IMAGE_PROGRAM_PATH, cwd, folder.path() / "data", {"--boot"}, dialog_folder);
    ASSERT_TRUE(program.wait_for(stored_image_error)) << program.err();
    EXPECT_EQ(program.err().find(boot_message), std::string::npos) << "the stored image was taken as the game";
    dialog = port_test::wait_for_dialog(dialog_folder);
    ASSERT_NE(dialog, 0) << "no dialog was opened:\n" << program.err();
    const std::string arguments = read_text(dialog_folder / "arguments");
    EXPECT_NE(arguments.find("--error\n"), std::string::npos) << arguments;
    EXPECT_NE(arguments.find("--text=Error opening stored ROM! Please restart this program.\n"), std::string::npos)
        << arguments;

    program.signal(SIGTERM);

    ASSERT_TRUE(program.wait_for_end()) << "the open box held the program:\n" << program.err();
    EXPECT_EQ(program.exit_status(), 0) << program.err();
    EXPECT_TRUE(port_test::process_ends(dialog)) << "the dialog outlived the program";
    // The image that matched stays stored.
    EXPECT_TRUE(std::filesystem::exists(data_folder / (std::string(varkon::game_id) + ".z64")));
}

TEST_F(ErrorBoxProgram, TheDialogDoesNotOutliveAKilledProgram) {
    Program program(VEXO_TEST_IMAGE_PROGRAM_PATH, cwd, folder.path() / "data", {"--boot"}, dialog_folder);
    dialog = port_test::wait_for_dialog(dialog_folder);
    ASSERT_NE(dialog, 0) << "no dialog was opened:\n" << program.err();

    program.signal(SIGKILL);

    EXPECT_TRUE(port_test::process_ends(dialog)) << "the dialog outlived the program";
}

}  // namespace
