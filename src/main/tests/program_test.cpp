// The program itself, started headless (SDL's dummy video and audio drivers) in a
// folder of its own, with its data folder in a temporary place. It keeps running in the
// launcher, so each case waits for what it expects on stderr and then ends it.
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "temp_folder.hpp"

namespace {

constexpr auto start_timeout = std::chrono::seconds(60);

struct RunResult {
    std::string err;
    bool found = false;  // stderr held the awaited text before the time-out
    bool ended_by_itself = false;
    int exit_status = -1;
};

// Runs the program in `folder` with the arguments and XDG_DATA_HOME set to `data_home`,
// until its stderr holds `awaited` (then it is killed), it ends, or the time-out passes.
RunResult run_program(const std::filesystem::path& folder, const std::filesystem::path& data_home,
                      const std::vector<std::string>& arguments, const std::string& awaited) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe_ends[1], STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(pipe_ends[0]);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        std::vector<char*> argv{const_cast<char*>(VEXO_PROGRAM_PATH)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(VEXO_PROGRAM_PATH, argv.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);

    RunResult result;
    const auto deadline = std::chrono::steady_clock::now() + start_timeout;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd entry{pipe_ends[0], POLLIN, 0};
        if (::poll(&entry, 1, 100) <= 0) continue;
        const ssize_t read = ::read(pipe_ends[0], buffer, sizeof(buffer));
        if (read <= 0) {
            result.ended_by_itself = true;
            break;
        }
        result.err.append(buffer, static_cast<std::size_t>(read));
        if (result.err.find(awaited) != std::string::npos) {
            result.found = true;
            break;
        }
    }
    if (!result.ended_by_itself) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    ::close(pipe_ends[0]);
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
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "data"));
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

}  // namespace
