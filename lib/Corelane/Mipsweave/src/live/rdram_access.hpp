#pragma once
// Loads and stores on the RDRAM image. The effective address is sign-extended from its
// low 32 bits and aligned to the access size before rbx is added, so no generated access
// can leave the 4 GiB reservation whatever a register holds.

#include <asmjit/x86.h>

#include "live_state.hpp"

namespace Mipsweave {

// rax holds the 64-bit sum operand + offset; the loaded value goes to `out`, which for
// the unaligned forms also supplies the bytes that are kept.
void emit_load(asmjit::x86::Assembler& as, BinaryOpType type, const Value& out);

// rax holds the 64-bit sum base + offset, r8 the value.
void emit_store(asmjit::x86::Assembler& as, StoreOpType type);

}  // namespace Mipsweave
