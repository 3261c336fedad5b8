#pragma once
// Calls between the audio library's functions with the console's ABI: register and stack
// arguments, frames on the game stack, and the calls through a filter's function fields.

#include <cstdint>
#include <initializer_list>

#include "../support/abi.hpp"
#include "vexo/mips_context.hpp"

namespace game::al {

// Frames and calls with the console's ABI, shared with the rest of the game code.
using abi::StackFrame;
using abi::call;
using abi::call_at;

// Pulls `count` samples from a filter through its handler; returns the new command
// pointer. A missing filter (0) writes nothing and returns `command` unchanged.
std::uint32_t pull(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t filter, std::uint32_t dmem_offset_addr,
                   std::int32_t count, std::int32_t sample_offset, std::uint32_t command);

// Calls a filter's setParam.
void set_param(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t filter, std::uint32_t id, std::uint32_t word);

// alHeapDBAlloc(0, 0, heap, count, size).
std::uint32_t heap_alloc(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t heap, std::uint32_t count,
                         std::uint32_t size);

// The synthesizer (the globals record), 0 while the library is closed.
std::uint32_t synthesizer(const std::uint8_t* rdram);

}  // namespace game::al
