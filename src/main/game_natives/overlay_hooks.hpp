#pragma once
// The port's display-list work around the game's hooked overlays: one call as an overlay
// routine starts and one as it ends. The port installs them when a game starts; until
// then the calls do nothing.

#include <cstdint>

namespace varkon {

using OverlayHook = void (*)(std::uint8_t* rdram);

void set_overlay_hooks(OverlayHook on_enter, OverlayHook on_leave);

void run_overlay_enter_hook(std::uint8_t* rdram);
void run_overlay_leave_hook(std::uint8_t* rdram);

}  // namespace varkon
