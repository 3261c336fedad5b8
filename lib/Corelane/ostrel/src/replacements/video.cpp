// Replacements of the console library's video-interface, event and RSP task functions.

#include "ostrel/address.hpp"
#include "ostrel/events.hpp"
#include "ostrel/tasks.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {

using vexo::arg_u32;

GAME_FUNCTION(osSetEventMesg) { ostrel::set_event_message(arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2)); }

GAME_FUNCTION(osViSetEvent) { ostrel::set_vi_event(arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2)); }

GAME_FUNCTION(osViSetMode) { ostrel::set_vi_mode(rdram, arg_u32(ctx, 0)); }

GAME_FUNCTION(osViSwapBuffer) { ostrel::set_vi_framebuffer(arg_u32(ctx, 0)); }

GAME_FUNCTION(osViBlack) { ostrel::set_vi_black((arg_u32(ctx, 0) & 0xFF) != 0); }

GAME_FUNCTION(osViSetSpecialFeatures) { ostrel::set_vi_special_features(arg_u32(ctx, 0)); }

GAME_FUNCTION(osViGetCurrentFramebuffer) { vexo::return_s32(ctx, static_cast<std::int32_t>(ostrel::get_vi_current_framebuffer())); }

// The game's vertical scale is part of the VI mode the renderer reads; a separate scale is
// not used.
GAME_FUNCTION(osViSetYScale) {}

// The VI manager is the runtime's own VI thread.
GAME_FUNCTION(osCreateViManager) {}

GAME_FUNCTION(osVirtualToPhysical) {
    vexo::return_u32_zero_extended(ctx, ostrel::virtual_to_physical(arg_u32(ctx, 0)));
}

// Tasks are loaded and started in one step and never yield.
GAME_FUNCTION(osSpTaskLoad) {}
GAME_FUNCTION(osSpTaskStartGo) { ostrel::submit_rsp_task(rdram, arg_u32(ctx, 0)); }
GAME_FUNCTION(osSpTaskYield) {}
GAME_FUNCTION(osSpTaskYielded) { vexo::return_s32(ctx, 0); }

GAME_FUNCTION(osDpSetNextBuffer) {}

}  // namespace game
