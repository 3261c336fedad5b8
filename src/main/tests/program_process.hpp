#pragma once
// The program itself started as a child process, as a user starts it: in a folder of its
// own, with its data folder in a temporary place, its window on a private X server and the
// renderer on the machine's Vulkan device (lavapipe here) under the Khronos validation layer,
// sound on SDL's dummy driver. A validation error the program's output holds fails the case;
// screenshots of its window are taken while its output is read.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// The waits follow the program's progress, not the clock: a busy machine may make it many times
// slower, but it keeps writing (the probes of the test programs report every frame the video
// interface shows and each step of the game's flow). A wait gives up when the program has
// written nothing for the stall period (the longest quiet stretch, the renderer's first
// frames on a CPU device under the sanitizers, takes seconds alone and half a minute on a
// quarter of a core), or when it has written the budget of lines without what is awaited: it
// goes on, but not towards that point (the bootable image writes about 30 lines a second of
// its frames; its longest awaited step, a match's minute of play, about 1,700).
struct ProgressLimits {
    std::chrono::milliseconds stall = std::chrono::seconds(180);
    std::size_t lines = 6000;
};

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

    // Reads the output until it holds `awaited` (true), the program ends or its progress stops
    // (ProgressLimits).
    bool wait_for(const std::string& awaited) { return wait_for_after(awaited, 0) != std::string::npos; }

    // Where `awaited` first appears in the output at or after `from`, waiting for it as wait_for
    // does; npos when it never does.
    std::size_t wait_for_after(const std::string& awaited, std::size_t from) {
        begin_wait();
        for (;;) {
            if (const std::size_t at = err_.find(awaited, from); at != std::string::npos) return at;
            if (!read_some()) {
                outcome_ = WaitOutcome::ended;
                return err_.find(awaited, from);
            }
            if (!goes_on()) return std::string::npos;
        }
    }

    // Reads the output every `interval` until `done()` holds (true), the program ends or its
    // progress stops. `done` may count what it sees as progress (progressed()).
    template <typename Done>
    bool wait_until(Done done, std::chrono::milliseconds interval) {
        begin_wait();
        for (;;) {
            read_available();
            if (done()) return true;
            if (output_closed()) {
                outcome_ = WaitOutcome::ended;
                return false;
            }
            if (!goes_on()) return false;
            std::this_thread::sleep_for(interval);
        }
    }

    // Waits until the program ends by itself (its output closes and it is reaped); false when
    // its progress stops first.
    bool wait_for_end() {
        begin_wait();
        while (read_some()) {
            if (!goes_on()) return false;
        }
        // With no output left to follow, the program has the stall period to end.
        while (std::chrono::steady_clock::now() - last_progress_ <= limits_.stall) {
            int status = 0;
            if (::waitpid(child_, &status, WNOHANG) == child_) {
                reaped_ = true;
                if (WIFEXITED(status)) exit_status_ = WEXITSTATUS(status);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        outcome_ = WaitOutcome::stalled;
        return false;
    }

    // Counts a sign of the program's progress other than its output (a new picture in its window).
    void progressed() { last_progress_ = std::chrono::steady_clock::now(); }

    // Why the last wait came back without `awaited`, how far the program got and its last
    // lines: for a failure message.
    std::string missed(const std::string& awaited) const {
        const auto now = std::chrono::steady_clock::now();
        const auto seconds = [](std::chrono::steady_clock::duration duration) {
            return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(duration).count()) + " s";
        };
        std::string why = "waited " + seconds(now - waited_since_) + " for \"" + awaited + "\", but ";
        switch (outcome_) {
            case WaitOutcome::ended:
                why += "the program ended";
                break;
            case WaitOutcome::stalled:
                why += "the program made no progress for " + seconds(now - last_progress_);
                break;
            case WaitOutcome::over_budget:
                why += "the program wrote " + std::to_string(lines_ - lines_at_wait_) + " lines without it";
                break;
            case WaitOutcome::none:
                why += "the wait was given up";
                break;
        }
        std::size_t tail = err_.size();
        for (int newlines = 0; tail > 0; --tail) {
            if (err_[tail - 1] == '\n' && ++newlines > 30) break;
        }
        return why + "; in " + seconds(now - started_) + " it wrote " + std::to_string(lines_) + " lines, the last:\n" +
               err_.substr(tail);
    }

    // Other limits of progress than the usual ones.
    void limit_progress(const ProgressLimits& limits) { limits_ = limits; }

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
        lines_ += static_cast<std::size_t>(std::count(buffer, buffer + read, '\n'));
        last_progress_ = std::chrono::steady_clock::now();
        return true;
    }

    enum class WaitOutcome { none, ended, stalled, over_budget };

    // A wait's progress is measured from its start: a program quiet before it is not stalled yet.
    void begin_wait() {
        outcome_ = WaitOutcome::none;
        waited_since_ = std::chrono::steady_clock::now();
        last_progress_ = waited_since_;
        lines_at_wait_ = lines_;
    }

    // Whether the wait goes on: the program made progress within the stall period and has not
    // written the whole budget of lines since the wait began.
    bool goes_on() {
        if (lines_ - lines_at_wait_ > limits_.lines) {
            outcome_ = WaitOutcome::over_budget;
            return false;
        }
        if (std::chrono::steady_clock::now() - last_progress_ > limits_.stall) {
            outcome_ = WaitOutcome::stalled;
            return false;
        }
        return true;
    }

    // Outlives the child, which is killed first.
    std::unique_ptr<lumora_testing::XvfbDisplay> display_;
    pid_t child_ = -1;
    int err_fd_ = -1;
    bool reaped_ = false;
    int exit_status_ = -1;
    std::string err_;
    std::size_t lines_ = 0;
    std::size_t lines_at_wait_ = 0;
    ProgressLimits limits_;
    WaitOutcome outcome_ = WaitOutcome::none;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point waited_since_ = started_;
    std::chrono::steady_clock::time_point last_progress_ = started_;
};

// Screenshots of the program's window (`width` x `height`, 0xRRGGBB), its output read
// meanwhile, every `interval` until `done` holds for one (returned), or the program ends or
// its progress stops (empty): a picture that changes counts as progress.
template <typename Done>
std::vector<std::uint32_t> screenshot_until(Program& program, int width, int height, Done done,
                                            std::chrono::milliseconds interval) {
    std::vector<std::uint32_t> pixels, previous;
    const bool shown = program.wait_until(
        [&] {
            const unsigned long window = program_window(program.display());
            if (window == 0) return false;
            pixels = lumora_testing::windowImage(program.display(), window, width, height);
            if (pixels.size() != static_cast<std::size_t>(width * height)) return false;
            if (pixels != previous) program.progressed();
            previous = pixels;
            return done(pixels);
        },
        interval);
    return shown ? pixels : std::vector<std::uint32_t>{};
}

}  // namespace port_test
