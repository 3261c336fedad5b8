#pragma once
// The port's work that the game's code calls directly: its display-list work at the start and
// the end of each frame's drawing (the frame body) and as each hooked overlay routine starts and
// ends, and the game thread's own per-frame work before each frame body. The port installs it
// when a game starts; until then the calls do nothing.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace varkon {

using FrameHook = void (*)(std::uint8_t* rdram);
// Runs on the game thread with the frame body's registers; it leaves them as it found them.
using GameFrameHook = void (*)(std::uint8_t* rdram, MipsContext* ctx);

void set_frame_hooks(FrameHook frame_start, FrameHook frame_end);
void set_overlay_hooks(FrameHook overlay_enter, FrameHook overlay_leave);
void set_game_frame_hook(GameFrameHook hook);

void run_frame_start_hook(std::uint8_t* rdram);
void run_frame_end_hook(std::uint8_t* rdram);
void run_overlay_enter_hook(std::uint8_t* rdram);
void run_overlay_leave_hook(std::uint8_t* rdram);
void run_game_frame_hook(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace varkon
