/*
 * Stands in for console-library routines. The thread-queue calls are forwarded to the OS runtime,
 * taking arguments from a0/a1 and returning through v0. The remaining functions give fixed
 * answers: nothing, 1 or -1.
 */
#include "game_natives.hpp"

#include "ostrel/threads.hpp"
#include "vexo/native_args.hpp"

namespace varkon {

void varkon_thread_queue_insert(std::uint8_t* rdram, MipsContext* ctx) {
    // a1 is passed as a 32-bit game address.
    ostrel::thread_queue_insert(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
}

void varkon_thread_queue_pop(std::uint8_t* rdram, MipsContext* ctx) {
    // The popped value is truncated to a signed 32-bit result before being placed in v0.
    vexo::return_s32(ctx, static_cast<std::int32_t>(ostrel::thread_queue_pop(rdram, vexo::arg_u32(ctx, 0))));
}

void varkon_stub_empty(std::uint8_t*, MipsContext*) {}

// These four are separate entry points that return the same value.
void varkon_stub_one_a(std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, 1); }
void varkon_stub_one_b(std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, 1); }
void varkon_stub_one_c(std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, 1); }
void varkon_stub_one_d(std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, 1); }
void varkon_stub_minus_one(std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, -1); }

}  // namespace varkon
