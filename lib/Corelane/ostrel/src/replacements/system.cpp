// Replacements of the console library's system functions: time, timers, caches and
// interrupts. Caches do not exist on the host, and interrupts need no masking because
// only one game thread runs at a time.

#include "ostrel/time.hpp"
#include "ostrel/timers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {

using vexo::arg_u32;
using vexo::stack_arg_u32;

GAME_FUNCTION(osInitialize) {}

GAME_FUNCTION(osGetCount) { vexo::return_u32_zero_extended(ctx, ostrel::get_count()); }

GAME_FUNCTION(osGetTime) { vexo::return_u64(ctx, ostrel::get_time()); }

// a0 timer, a2:a3 countdown, stack words 0:1 interval, 2 queue, 3 message.
GAME_FUNCTION(osSetTimer) {
    const std::uint64_t countdown = vexo::arg_pair_u64(ctx, 2);
    const std::uint64_t interval =
        (static_cast<std::uint64_t>(stack_arg_u32(rdram, ctx, 0)) << 32) | stack_arg_u32(rdram, ctx, 1);
    vexo::return_s32(ctx, ostrel::set_timer(rdram, arg_u32(ctx, 0), countdown, interval,
                                            stack_arg_u32(rdram, ctx, 2), stack_arg_u32(rdram, ctx, 3)));
}

GAME_FUNCTION(osInvalDCache) {}
GAME_FUNCTION(osInvalICache) {}
GAME_FUNCTION(osWritebackDCache) {}
GAME_FUNCTION(osWritebackDCacheAll) {}
GAME_FUNCTION(osSetIntMask) {}
GAME_FUNCTION(__osDisableInt) {}
GAME_FUNCTION(__osRestoreInt) {}
GAME_FUNCTION(__osSetFpcCsr) { vexo::return_s32(ctx, 0); }

// No game code calls the function at this address.
GAME_FUNCTION(func_002ED4E0) {}

}  // namespace game
