#include "xvfb_display.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumora_testing {
namespace {

// Reads the display number Xvfb writes to the -displayfd pipe once it accepts clients.
std::string readDisplayNumber(int fd) {
    std::string text;
    pollfd poller{fd, POLLIN, 0};
    while (text.find('\n') == std::string::npos && poll(&poller, 1, 60000) > 0) {
        char buffer[32];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(0, end);
}

// True when a client can connect to the display.
bool acceptsClients(const std::string& name) {
    Display* connection = XOpenDisplay(name.c_str());
    if (connection == nullptr) return false;
    XCloseDisplay(connection);
    return true;
}

// Held while one server starts: two servers that look for a free display number at the same
// moment can both take the same one, and then neither accepts clients reliably. The lock
// covers the test programs running side by side on this machine.
class StartLock {
public:
    StartLock() : fd_(open("/tmp/lumora-xvfb-start.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666)) {
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~StartLock() {
        if (fd_ >= 0) close(fd_);
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    int fd_;
};

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
    const StartLock lock;
    // A server that still ends up unreachable (a display another user's server took between
    // our probe and our bind) is stopped and another one started.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (start(width, height) && acceptsClients(name_)) {
            error_.clear();
            setenv("DISPLAY", name_.c_str(), 1);
            return;
        }
        if (error_.empty()) error_ = "Xvfb's display " + name_ + " accepts no clients";
        stop();
        name_.clear();
        usleep(100000);
    }
}

bool XvfbDisplay::start(int width, int height) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -noreset: a server whose last client leaves resets itself and refuses connections for a
    // moment, and the check below and the tests' screenshots come and go as clients.
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The server ends with the test process even when that crashes or is killed at its
        // time-out: a server left behind keeps the test runner's output open.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(125);
        // Only the write end goes to the server.
        if (dup2(fds[1], 3) < 0) _exit(126);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    const int forkError = errno;
    close(fds[1]);
    if (pid_ < 0) {
        error_ = std::string("cannot run Xvfb: ") + std::strerror(forkError);
        pid_ = -1;
        close(fds[0]);
        return false;
    }
    const std::string number = readDisplayNumber(fds[0]);
    close(fds[0]);
    if (number.empty()) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "cannot run Xvfb" : "Xvfb ended without a display";
        } else {
            error_ = "Xvfb reported no display number";
        }
        return false;
    }
    error_.clear();
    name_ = ":" + number;
    return true;
}

void XvfbDisplay::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

XvfbDisplay::~XvfbDisplay() { stop(); }

std::uint32_t windowPixel(const std::string& display, unsigned long window, int x, int y) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return 0xFFFFFFFFu;
    XImage* image = XGetImage(connection, window, x, y, 1, 1, AllPlanes, ZPixmap);
    std::uint32_t pixel = 0xFFFFFFFFu;
    if (image != nullptr) {
        pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
        XDestroyImage(image);
    }
    XCloseDisplay(connection);
    return pixel;
}

std::vector<std::uint32_t> windowImage(const std::string& display, unsigned long window, int width, int height) {
    std::vector<std::uint32_t> pixels;
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return pixels;
    XImage* image = XGetImage(connection, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image != nullptr) {
        pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
        }
        XDestroyImage(image);
    }
    XCloseDisplay(connection);
    return pixels;
}

bool saveWindowImage(const std::string& display, unsigned long window, int width, int height,
                     const std::filesystem::path& path) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return false;
    XImage* image = XGetImage(connection, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    bool saved = false;
    if (image != nullptr) {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << width << ' ' << height << "\n255\n";
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, x, y));
                const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8),
                                     static_cast<char>(pixel)};
                out.write(rgb, 3);
            }
        }
        saved = static_cast<bool>(out);
        XDestroyImage(image);
    }
    XCloseDisplay(connection);
    return saved;
}

}  // namespace lumora_testing
