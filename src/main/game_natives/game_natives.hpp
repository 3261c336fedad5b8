#pragma once
// Native functions of the port that the translated game code calls directly, in place of
// console-library routines: thread-queue forwarders and fixed answers. They stand below
// the game code, on the OS runtime only.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace varkon {

// a0 thread-queue address, a1 thread.
void varkon_thread_queue_insert(std::uint8_t* rdram, MipsContext* ctx);
// a0 thread-queue address: v0 = the thread taken off it.
void varkon_thread_queue_pop(std::uint8_t* rdram, MipsContext* ctx);

// Does nothing: stands where section-1 paging takes an entry out of the TLB (a0 = slot).
void varkon_stub_empty(std::uint8_t* rdram, MipsContext* ctx);

// v0 = 1.
void varkon_stub_one_a(std::uint8_t* rdram, MipsContext* ctx);
void varkon_stub_one_b(std::uint8_t* rdram, MipsContext* ctx);
void varkon_stub_one_c(std::uint8_t* rdram, MipsContext* ctx);
void varkon_stub_one_d(std::uint8_t* rdram, MipsContext* ctx);
// v0 = -1.
void varkon_stub_minus_one(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace varkon
