#pragma once
// A private X server (Xvfb) for tests that need a real window: it starts on a free display
// number that it picks itself and is stopped when the object goes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace lumora_testing {

class XvfbDisplay {
public:
    // Starts the server and points DISPLAY at it; started() is false when it could not.
    XvfbDisplay(int width, int height);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool started() const { return !name_.empty(); }
    const std::string& name() const { return name_; }  // ":N"
    const std::string& error() const { return error_; }

private:
    // One server: true once it reported its display number.
    bool start(int width, int height);
    void stop();

    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

// The colour of one pixel of an X window as 0xRRGGBB, read with XGetImage.
std::uint32_t windowPixel(const std::string& display, unsigned long window, int x, int y);

// The window's top-left width x height pixels as 0xRRGGBB, row by row; empty when the window
// cannot be read.
std::vector<std::uint32_t> windowImage(const std::string& display, unsigned long window, int width, int height);

// Writes the window's top-left width x height pixels as a binary PPM image; false when the
// window cannot be read or the file cannot be written.
bool saveWindowImage(const std::string& display, unsigned long window, int width, int height,
                     const std::filesystem::path& path);

}  // namespace lumora_testing
