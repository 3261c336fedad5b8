#pragma once
// Start of the console OS runtime, on the game-start thread.

#include <cstdint>

#include "ostrel/renderer/types.hpp"

namespace ostrel {

// Marks the calling thread as a game thread, then starts the Gfx, SP task and VI threads
// (a renderer that fails to start throws out of here), the timer thread, the audio
// interface at 48000 Hz and the thread cleaner. The callback records must have been
// stored with preinit.
void init(std::uint8_t* rdram, renderer::WindowHandle window);

}  // namespace ostrel
