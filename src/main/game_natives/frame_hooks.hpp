#pragma once
// The port's display-list work at the start and the end of each frame's drawing, which
// the game's frame body calls directly. The port installs it when a game starts; until
// then the calls do nothing.

#include <cstdint>

namespace varkon {

using FrameHook = void (*)(std::uint8_t* rdram);

void set_frame_hooks(FrameHook frame_start, FrameHook frame_end);

void run_frame_start_hook(std::uint8_t* rdram);
void run_frame_end_hook(std::uint8_t* rdram);

}  // namespace varkon
