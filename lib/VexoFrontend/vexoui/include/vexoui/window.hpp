#pragma once
// The program's window as the UI knows it.

#include <cstdint>

struct SDL_Window;

namespace vexoui {

// The window the program opened; called on the main thread once it exists. Also notes
// the refresh rate of the display it opened on.
void set_window(SDL_Window* window);

// SDL_GetWindowSizeInPixels of that window; 0 by 0 before there is one.
void get_window_size_in_pixels(int* width, int* height);

// The display's refresh rate in Hz noted with the window; 0 when unknown.
std::uint32_t get_display_refresh_rate();

}  // namespace vexoui
