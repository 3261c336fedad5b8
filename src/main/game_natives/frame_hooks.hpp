#pragma once
// The port's display-list work that the game's code calls directly: at the start and the
// end of each frame's drawing (the frame body), and as each hooked overlay routine starts
// and ends. The port installs it when a game starts; until then the calls do nothing.

#include <cstdint>

namespace varkon {

using FrameHook = void (*)(std::uint8_t* rdram);

void set_frame_hooks(FrameHook frame_start, FrameHook frame_end);
void set_overlay_hooks(FrameHook overlay_enter, FrameHook overlay_leave);

void run_frame_start_hook(std::uint8_t* rdram);
void run_frame_end_hook(std::uint8_t* rdram);
void run_overlay_enter_hook(std::uint8_t* rdram);
void run_overlay_leave_hook(std::uint8_t* rdram);

}  // namespace varkon
