#pragma once
// Calls between the audio library's functions with the console's ABI: register and stack
// arguments, frames on the game stack, and the calls through a filter's function fields.

#include <cstdint>
#include <initializer_list>

#include "vexo/mips_context.hpp"

namespace game::al {

// Space on the game stack for the life of a C++ scope: sp moves down by `size` (rounded
// up to 8 bytes) and back. Locals whose address a callee receives live here.
class StackFrame {
public:
    StackFrame(MipsContext* ctx, std::uint32_t size);
    ~StackFrame();
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

    // Game address of the byte at `offset` in the frame.
    std::uint32_t at(std::uint32_t offset) const { return base_ + offset; }

private:
    MipsContext* ctx_;
    std::uint32_t size_;
    std::uint32_t base_;
};

// Calls a game function with up to four register arguments and the further arguments on
// the stack (from sp + 0x10 of a frame made for the call); returns the low word of v0.
std::uint32_t call(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function,
                   std::initializer_list<std::uint32_t> args);
// The same for a function reached by game address through the function lookup.
std::uint32_t call_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t addr,
                      std::initializer_list<std::uint32_t> args);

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
