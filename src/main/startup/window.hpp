#pragma once
// SDL start-up, the program's window and the main thread's per-millisecond update, as
// the runtime's graphics callbacks.

#include <cstdint>

#include "ostrel/renderer/types.hpp"

namespace varkon {

// Sets the SDL hints, starts SDL's video, joystick, haptic and game-controller parts and
// prints the video driver. A failure ends the process with status 1, and so does the loss
// of the display later (display_loss.hpp). Returns 0.
std::uintptr_t init_video();

// Creates the resizable window of the command line's size, titled with the program name.
// A failure ends the process with status 1.
ostrel::renderer::WindowHandle open_window(std::uintptr_t video_token);

// Handles pending SDL events.
void frame_update(std::uintptr_t video_token);

}  // namespace varkon
