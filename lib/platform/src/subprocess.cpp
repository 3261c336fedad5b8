#include "platform/subprocess.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

constexpr int stop_poll_milliseconds = 50;
constexpr auto kill_grace = std::chrono::seconds(1);

bool is_executable_file(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file that exec would run for `name`, searched in PATH as execvp does; empty when
// there is none. Done before fork, as the child may only make async-signal-safe calls.
std::string find_program(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
    for (;;) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        const std::string candidate = (folder.empty() ? std::string(".") : std::string(folder)) + "/" + name;
        if (is_executable_file(candidate)) return candidate;
        if (colon == std::string_view::npos) return {};
        folders.remove_prefix(colon + 1);
    }
}

// In the child between fork and exec: only async-signal-safe calls. The child is killed
// when the thread that forked it ends, and gives up when that happened already.
[[noreturn]] void exec_child(const char* program, char* const* argv, pid_t parent, int input, int output,
                             int error_report) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0) _exit(127);
    execve(program, argv, environ);
    const int error = errno;
    while (write(error_report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// True when the child reported that exec failed (it then ends by itself).
bool exec_failed(int error_report) {
    int error = 0;
    for (;;) {
        const ssize_t count = read(error_report, &error, sizeof error);
        if (count >= 0) return count > 0;
        if (errno != EINTR) return false;
    }
}

// Appends what is ready on `fd`; false at its end (or on an error other than EINTR).
bool read_some(int fd, std::string& text) {
    char buffer[4096];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
        return true;
    }
    return count < 0 && (errno == EINTR || errno == EAGAIN);
}

int exit_status_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return exit_status_of(status);
}

// Reads the output to its end, then waits for the program.
void collect(pid_t pid, int output, SubprocessResult& result) {
    while (read_some(output, result.output)) {
    }
    result.exit_status = wait_for(pid);
}

// The same while asking `stop_requested`: the program is ended when it answers true. The
// program's end, not the end of its output, ends the wait, since something it started may
// hold the output open.
void collect_until_stopped(pid_t pid, int output, const std::function<bool()>& stop_requested,
                           SubprocessResult& result) {
    bool output_open = true;
    bool killed = false;
    std::chrono::steady_clock::time_point stopped_at;
    for (;;) {
        if (output_open) {
            pollfd entry{output, POLLIN, 0};
            if (poll(&entry, 1, stop_poll_milliseconds) > 0) output_open = read_some(output, result.output);
        } else {
            poll(nullptr, 0, stop_poll_milliseconds);
        }
        int status = 0;
        const pid_t waited = waitpid(pid, &status, WNOHANG);
        if (waited == pid || (waited < 0 && errno != EINTR)) {
            result.exit_status = waited == pid ? exit_status_of(status) : -1;
            break;
        }
        if (!result.stopped && stop_requested()) {
            result.stopped = true;
            stopped_at = std::chrono::steady_clock::now();
            kill(pid, SIGTERM);
        } else if (result.stopped && !killed && std::chrono::steady_clock::now() - stopped_at > kill_grace) {
            killed = true;
            kill(pid, SIGKILL);
        }
    }
    // What the program wrote before it ended.
    if (output_open && fcntl(output, F_SETFL, O_NONBLOCK) == 0) {
        while (read_some(output, result.output)) {
            pollfd entry{output, POLLIN, 0};
            if (poll(&entry, 1, 0) <= 0) break;
        }
    }
}

}  // namespace

SubprocessResult run_subprocess(const std::vector<std::string>& arguments,
                                const std::function<bool()>& stop_requested) {
    SubprocessResult result;
    if (arguments.empty()) return result;
    const std::string program = find_program(arguments.front());
    if (program.empty()) return result;

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int output[2];
    int error_report[2];
    if (pipe2(output, O_CLOEXEC) != 0) return result;
    if (pipe2(error_report, O_CLOEXEC) != 0) {
        close(output[0]);
        close(output[1]);
        return result;
    }
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t pid = input < 0 ? -1 : fork();
    if (pid == 0) exec_child(program.c_str(), argv.data(), parent, input, output[1], error_report[1]);
    if (input >= 0) close(input);
    close(output[1]);
    close(error_report[1]);
    const bool failed = pid < 0 || exec_failed(error_report[0]);
    close(error_report[0]);
    if (failed) {
        if (pid > 0) wait_for(pid);
        close(output[0]);
        return result;
    }

    result.started = true;
    if (stop_requested) {
        collect_until_stopped(pid, output[0], stop_requested, result);
    } else {
        collect(pid, output[0], result);
    }
    close(output[0]);
    return result;
}

}  // namespace platform
