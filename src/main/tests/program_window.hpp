#pragma once
// The window of the program a test started on its private X server.

#include <cstdint>
#include <cstdlib>
#include <string>

namespace port_test {

// The program's top-level window on the display, found by its title; 0 while it has none.
unsigned long program_window(const std::string& display);

// Two 0xRRGGBB pixels whose every channel differs by at most `tolerance`.
inline bool close_to(std::uint32_t got, std::uint32_t want, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>(got >> shift & 0xFF) - static_cast<int>(want >> shift & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

}  // namespace port_test
