/*
 * Keeps one atomic function pointer: set_mouse_aim_hook stores it, and run_mouse_aim_hook calls it
 * if it is non-null.
 */
#include "aim_hooks.hpp"

#include <atomic>

namespace varkon {

namespace {

// Installed on the game-start thread, read on game threads.
std::atomic<MouseAimHook> mouse_aim_hook{nullptr};

}  // namespace

void set_mouse_aim_hook(MouseAimHook hook) { mouse_aim_hook.store(hook); }

void run_mouse_aim_hook(std::uint8_t* rdram, std::uint32_t heading, float heading_scale, std::uint32_t pitch,
                        float pitch_scale, std::uint64_t* pitch_target, float pitch_min, float pitch_max) {
    // Loading the pointer once means a concurrent set cannot change it between the null check and
    // the call.
    if (const MouseAimHook hook = mouse_aim_hook.load(); hook != nullptr)
        hook(rdram, heading, heading_scale, pitch, pitch_scale, pitch_target, pitch_min, pitch_max);
}

}  // namespace varkon
