// Small getters of the console library kept as game code.

#include <cmath>

#include "device_registers.hpp"
#include "game/functions.hpp"
#include "ostrel/threads.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game {

namespace {
constexpr std::uint32_t library_word = 0x80110680;
constexpr std::uint32_t library_running_thread = 0x8010CB90;  // never written by the runtime
constexpr std::uint32_t faulted_thread = 0x8010CB94;
}  // namespace

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002ED670) {
    vexo::return_s32(ctx, vexo::load_s32(rdram, library_word));
}

// The priority of the thread at a0, or of the library's own running thread when a0 is 0.
// The runtime keeps the running thread host-side: osGetThreadPri is the valid way.
GAME_FUNCTION(func_002ED680) {
    std::uint32_t thread = vexo::arg_u32(ctx, 0);
    if (thread == 0) thread = vexo::load_u32(rdram, library_running_thread);
    vexo::return_s32(ctx, vexo::load_s32(rdram, thread + ostrel::os_thread::priority));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002E75E0) {
    ctx->gpr[vexo::reg::v0] = static_cast<std::uint64_t>(vexo::read_status_register(ctx));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(__osGetCurrFaultedThread) {
    vexo::return_s32(ctx, vexo::load_s32(rdram, faulted_thread));
}

// Only the rounding mode of the control word is kept; every other bit reads 0.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(__osGetFpcCsr) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(vexo::read_fpu_control_status()));
}

GAME_FUNCTION(osPiGetStatus) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(devices::read_register(rdram, devices::pi_status)));
}

// f0 = f12 (a double) times 2 to the power a2.
GAME_FUNCTION(func_002E86E4) {
    const auto exponent = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    vexo::set_fpr_f64(ctx, 0, std::ldexp(vexo::fpr_f64(ctx, 12), exponent));
}

}  // namespace game
