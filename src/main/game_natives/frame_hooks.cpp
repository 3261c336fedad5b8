/*
 * Holds five atomic function pointers: frame start and end, overlay enter and leave, and the
 * game-frame hook. The first four are set in pairs and run through a shared helper; each run does
 * nothing while its pointer is null.
 */
#include "frame_hooks.hpp"

#include <atomic>

namespace varkon {

namespace {

// Installed on the game-start thread, read on game threads.
std::atomic<FrameHook> frame_start_hook{nullptr};
std::atomic<FrameHook> frame_end_hook{nullptr};
std::atomic<FrameHook> overlay_enter_hook{nullptr};
std::atomic<FrameHook> overlay_leave_hook{nullptr};
std::atomic<GameFrameHook> game_frame_hook{nullptr};

// Loading once means a concurrent set cannot change the pointer between the null check and the
// call.
void run(const std::atomic<FrameHook>& hook, std::uint8_t* rdram) {
    if (const FrameHook function = hook.load(); function != nullptr) function(rdram);
}

}  // namespace

// The start and end hooks are set together, so the display-list work of one frame sees a matching
// pair.
void set_frame_hooks(FrameHook frame_start, FrameHook frame_end) {
    frame_start_hook.store(frame_start);
    frame_end_hook.store(frame_end);
}

void set_overlay_hooks(FrameHook overlay_enter, FrameHook overlay_leave) {
    overlay_enter_hook.store(overlay_enter);
    overlay_leave_hook.store(overlay_leave);
}

void set_game_frame_hook(GameFrameHook hook) { game_frame_hook.store(hook); }

void run_frame_start_hook(std::uint8_t* rdram) { run(frame_start_hook, rdram); }
void run_frame_end_hook(std::uint8_t* rdram) { run(frame_end_hook, rdram); }
void run_overlay_enter_hook(std::uint8_t* rdram) { run(overlay_enter_hook, rdram); }
void run_overlay_leave_hook(std::uint8_t* rdram) { run(overlay_leave_hook, rdram); }

// The game-frame hook also receives the MIPS context, so it has its own runner.
void run_game_frame_hook(std::uint8_t* rdram, MipsContext* ctx) {
    if (const GameFrameHook function = game_frame_hook.load(); function != nullptr) function(rdram, ctx);
}

}  // namespace varkon
