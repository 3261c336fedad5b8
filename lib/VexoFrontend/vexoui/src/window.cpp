/*
 * Keeps the program's SDL window in a process-wide atomic so any thread can read it. set_window
 * also caches the window's display refresh rate, storing 0 when the window is null or SDL reports
 * no positive rate. Until a window is set, the size reads 0×0.
 */
#include "vexoui/window.hpp"

#include <atomic>

#include <SDL.h>

namespace vexoui {

namespace {

std::atomic<SDL_Window*> program_window{nullptr};
std::atomic<std::uint32_t> display_refresh_rate{0};

}  // namespace

void set_window(SDL_Window* window) {
    program_window.store(window);
    SDL_DisplayMode mode{};
    const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : -1;
    const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0;
    display_refresh_rate.store(known ? static_cast<std::uint32_t>(mode.refresh_rate) : 0);
}

void get_window_size_in_pixels(int* width, int* height) {
    *width = 0;
    *height = 0;
    if (SDL_Window* window = program_window.load()) SDL_GetWindowSizeInPixels(window, width, height);
}

std::uint32_t get_display_refresh_rate() { return display_refresh_rate.load(); }

}  // namespace vexoui
