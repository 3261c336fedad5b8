#pragma once
// Small native functions the translated game calls in place of console-library and game
// routines: the rumble start-up answer, thread-queue forwarders and fixed answers.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace varkon {

// osMotorInit's arguments (a0 queue, a1 OSPfs, a2 channel): v0 = 1 with nothing
// inserted, 11 with a controller pak, the runtime's answer with a rumble pak.
void varkon_motor_init(std::uint8_t* rdram, MipsContext* ctx);

// a0 thread-queue address, a1 thread.
void varkon_thread_queue_insert(std::uint8_t* rdram, MipsContext* ctx);
// a0 thread-queue address: v0 = the thread taken off it.
void varkon_thread_queue_pop(std::uint8_t* rdram, MipsContext* ctx);

void varkon_stub_empty(std::uint8_t* rdram, MipsContext* ctx);
// v0 = 1.
void varkon_stub_one_a(std::uint8_t* rdram, MipsContext* ctx);
void varkon_stub_one_b(std::uint8_t* rdram, MipsContext* ctx);
void varkon_stub_one_c(std::uint8_t* rdram, MipsContext* ctx);
void varkon_stub_one_d(std::uint8_t* rdram, MipsContext* ctx);
// v0 = -1.
void varkon_stub_minus_one(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace varkon
