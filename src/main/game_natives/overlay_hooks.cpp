/*
 * Keeps two optional overlay callbacks in atomics, so the thread that installs them and the game
 * threads that run them need no lock. Each run loads its hook once and calls it with rdram only
 * when one is set.
 */
#include "overlay_hooks.hpp"

#include <atomic>

namespace varkon {

namespace {

// Installed on the game-start thread, read on game threads.
std::atomic<OverlayHook> enter_hook{nullptr};
std::atomic<OverlayHook> leave_hook{nullptr};

void run(const std::atomic<OverlayHook>& hook, std::uint8_t* rdram) {
    if (const OverlayHook function = hook.load(); function != nullptr) function(rdram);
}

}  // namespace

void set_overlay_hooks(OverlayHook on_enter, OverlayHook on_leave) {
    // The two stores are separate, so a game thread can briefly see the new enter hook alongside
    // the old leave hook.
    enter_hook.store(on_enter);
    leave_hook.store(on_leave);
}

void run_overlay_enter_hook(std::uint8_t* rdram) { run(enter_hook, rdram); }
void run_overlay_leave_hook(std::uint8_t* rdram) { run(leave_hook, rdram); }

}  // namespace varkon
