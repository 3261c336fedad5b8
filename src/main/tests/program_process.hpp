#pragma once
// The program itself started as a child process, as a user starts it: in a folder of its
// own, with its data folder in a temporary place, its window on a private X server and the
// renderer on the machine's Vulkan device (lavapipe here) under the Khronos validation layer,
// sound on SDL's dummy driver. A validation error the program's output holds fails the case;
// screenshots of its window are taken while its output is read.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "program_window.hpp"
#include "xvfb_display.hpp"

namespace port_test {

// Setting the renderer up and drawing the first frames on a CPU device, under the sanitizers,
// takes long on a loaded machine.
inline constexpr auto start_timeout = std::chrono::seconds(300);

// What the validation layer's reports of an error hold.
inline constexpr const char* validation_error = "Validation Error";

// The program running in `folder` with the arguments, XDG_DATA_HOME set to `data_home`
// and `path_first` (when given) first in PATH; it is killed when the case ends. Its stdout
// (where the validation layer reports) is read with its stderr.
class Program {
public:
    Program(const char* program, const std::filesystem::path& folder, const std::filesystem::path& data_home,
            const std::vector<std::string>& arguments, const std::filesystem::path& path_first = {})
        : display_(std::make_unique<lumora_testing::XvfbDisplay>(1600, 1200)) {
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0) return;
        const std::string path = path_first.empty() ? std::string(::getenv("PATH") != nullptr ? ::getenv("PATH") : "")
                                                     : path_first.string() + ":" + ::getenv("PATH");
        const pid_t parent = ::getpid();
        child_ = ::fork();
        if (child_ == 0) {
            // A test that crashes runs no destructor: the program must not outlive it and keep
            // the test runner waiting on the output it still holds open.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(125);
            ::dup2(pipe_ends[1], STDERR_FILENO);
            ::dup2(pipe_ends[1], STDOUT_FILENO);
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
            ::setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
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
        read_available();
        EXPECT_EQ(err_.find(validation_error), std::string::npos) << "the validation layer reported:\n" << err_;
        if (child_ > 0 && !reaped_) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (err_fd_ >= 0) ::close(err_fd_);
    }

    // Reads stderr until it holds `awaited` (true), the program ends or the time-out passes.
    bool wait_for(const std::string& awaited) { return wait_for_after(awaited, 0) != std::string::npos; }

    // Where `awaited` first appears in stderr at or after `from`, waiting for it as wait_for
    // does; npos when it never does.
    std::size_t wait_for_after(const std::string& awaited, std::size_t from) {
        const auto deadline = std::chrono::steady_clock::now() + start_timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const std::size_t at = err_.find(awaited, from); at != std::string::npos) return at;
            if (!read_some()) return err_.find(awaited, from);
        }
        return std::string::npos;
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

    // Takes what stderr holds now, without waiting.
    void read_available() {
        while (err_fd_ >= 0) {
            pollfd entry{err_fd_, POLLIN, 0};
            if (::poll(&entry, 1, 0) <= 0 || !read_some()) return;
        }
    }

    void signal(int number) const { ::kill(child_, number); }
    // Ends the X server the program's window is on, as when a user's display goes away.
    void end_display() { display_.reset(); }
    bool output_closed() const { return err_fd_ < 0; }
    const std::string& err() const { return err_; }
    int exit_status() const { return exit_status_; }
    // The X display its window is on (while it runs).
    const std::string& display() const { return display_->name(); }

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

// Screenshots of the program's window (`width` x `height`, 0xRRGGBB), its output read
// meanwhile, every `interval` until `done` holds for one (returned) or the start time-out
// passes or the program ends (empty).
template <typename Done>
std::vector<std::uint32_t> screenshot_until(Program& program, int width, int height, Done done,
                                            std::chrono::milliseconds interval) {
    const auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (std::chrono::steady_clock::now() < deadline && !program.output_closed()) {
        program.read_available();
        if (const unsigned long window = program_window(program.display()); window != 0) {
            std::vector<std::uint32_t> pixels = lumora_testing::windowImage(program.display(), window, width, height);
            if (pixels.size() == static_cast<std::size_t>(width * height) && done(pixels)) return pixels;
        }
        std::this_thread::sleep_for(interval);
    }
    return {};
}

}  // namespace port_test
