#pragma once
// A tiny native function of the MipsFunction shape that forwards its two arguments and
// one fixed 64-bit value to a handler. The handler returns straight to the stub's caller.

#include <cstddef>
#include <cstdint>

#include "vexo/mips_context.hpp"

namespace Mipsweave {

using StubHandler = void (*)(std::uint8_t* rdram, MipsContext* ctx, std::uint64_t argument);

class NativeStub {
public:
    NativeStub(StubHandler handler, std::uint64_t argument);
    ~NativeStub();
    NativeStub(const NativeStub&) = delete;
    NativeStub& operator=(const NativeStub&) = delete;

    // False when no executable memory could be had; `entry` is then null.
    bool ready() const { return entry != nullptr; }

    void* code = nullptr;
    MipsFunction entry = nullptr;

private:
    std::size_t code_size_ = 0;
};

}  // namespace Mipsweave
