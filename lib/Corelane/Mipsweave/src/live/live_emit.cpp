/*
 * Supplies the shared emission helpers for the live generator: turning instruction operands into
 * Values (immediates, context memory slots or role registers), emitting loads and stores of those
 * Values, calling native functions and reaching relocated addresses. resolve decides where an
 * operand lives, memory_of gives its sized memory form and loads r10 for odd word-view registers,
 * and load and store move data between that place and a scratch register, so memory_of's r10 load
 * must come just before the access it serves. The per-generation State setup and the block
 * allocator for call slots, whose addresses are baked into generated code, live here too.
 */
#include <cstddef>

#include "live_state.hpp"

namespace Mipsweave {

using namespace asmjit;

namespace {

// Byte offsets into MipsContext, used as displacements from rbp in generated code.
constexpr std::int32_t fpr_offset = offsetof(MipsContext, fpr);
constexpr std::int32_t odd_fpr_base_offset = offsetof(MipsContext, odd_fpr_base);
// Call slots come in fixed blocks of this many 8-byte entries, so earlier slots never move when
// more are needed.
constexpr std::size_t call_slots_per_block = 256;

// Gives the register number an operand names in the decoded fields, or -1 for operands that name
// none; resolve only uses the number in register cases.
int register_of(Operand operand, const InstructionContext& fields) {
    switch (operand) {
        case Operand::Rd: case Operand::Fd: case Operand::FdDouble: case Operand::FdU32L: case Operand::FdU64:
            return operand == Operand::Rd ? fields.rd : fields.fd;
        case Operand::Rs: return fields.rs;
        case Operand::Rt: return fields.rt;
        case Operand::Fs: case Operand::FsDouble: case Operand::FsU32L: case Operand::FsU64: return fields.fs;
        case Operand::Ft: case Operand::FtDouble: case Operand::FtU32L: case Operand::FtU64: return fields.ft;
        default: return -1;
    }
}

Value memory_value(const x86::Mem& memory) {
    Value value;
    value.kind = Value::Kind::Memory;
    value.memory = memory;
    return value;
}

// kind keeps its default, Immediate.
Value immediate_value(std::int64_t immediate) {
    Value value;
    value.immediate = immediate;
    return value;
}

Value register_value(const x86::Gp& reg) {
    Value value;
    value.kind = Value::Kind::Register;
    value.reg = reg;
    return value;
}

}  // namespace

// The error handler is set before the assembler is attached, so any failure during emission marks
// assembler_errors. One label per function is created up front, so calls can target functions
// emitted later.
LiveGenerator::State::State(std::size_t function_count) {
    code.init(Environment::host());
    code.setErrorHandler(&assembler_errors);
    code.attach(&as);
    function_labels.reserve(function_count);
    for (std::size_t i = 0; i < function_count; ++i) function_labels.push_back(as.newLabel());
    function_started.assign(function_count, false);
}

std::uint64_t* LiveGenerator::State::new_call_slot(std::uint64_t placeholder) {
    // A new block starts when none exists or the last is full; the 257th slot opens a second block
    // at index 0. Blocks are separate heap arrays, so growing the vector of pointers never moves a
    // slot.
    if (call_slot_blocks.empty() || call_slots_used == call_slots_per_block) {
        call_slot_blocks.push_back(std::make_unique<std::uint64_t[]>(call_slots_per_block));
        call_slots_used = 0;
    }
    std::uint64_t* slot = &call_slot_blocks.back()[call_slots_used++];
    *slot = placeholder;
    return slot;
}

bool is_word_view(Operand operand) {
    return operand == Operand::FdU32L || operand == Operand::FsU32L || operand == Operand::FtU32L;
}

bool names_register_zero(Operand operand, const InstructionContext& fields) {
    return (operand == Operand::Rd && fields.rd == 0) || (operand == Operand::Rt && fields.rt == 0) ||
           (operand == Operand::Rs && fields.rs == 0);
}

// Each general register is 8 bytes from the start of the context: register 5 is at rbp + 40.
x86::Mem gpr(int n) { return x86::qword_ptr(live_regs::context, n * 8); }

void load_gpr(x86::Assembler& as, const x86::Gp& dst, int n) {
    // Register 0 is never read from memory; writing the 32-bit half clears all 64 bits on x86-64.
    if (n == 0) {
        as.xor_(dst.r32(), dst.r32());
    } else {
        as.mov(dst, gpr(n));
    }
}

std::optional<Value> resolve(Operand operand, const InstructionContext& fields) {
    const int n = register_of(operand, fields);
    switch (operand) {
        case Operand::Rd: case Operand::Rs: case Operand::Rt:
            // General register 0 reads as the constant 0 rather than a memory slot.
            if (n == 0) return immediate_value(0);
            return memory_value(gpr(n));
        case Operand::Fd: case Operand::Fs: case Operand::Ft: case Operand::FdDouble: case Operand::FsDouble:
        case Operand::FtDouble: case Operand::FdU64: case Operand::FsU64: case Operand::FtU64:
            // Each floating-point register is an 8-byte slot from fpr_offset: register 3 is at rbp
            // + fpr_offset + 24.
            return memory_value(x86::ptr(live_regs::context, fpr_offset + n * 8));
        case Operand::FdU32L: case Operand::FsU32L: case Operand::FtU32L: {
            // An even single uses its own slot; an odd one is addressed from r10 at the slot of
            // the even register below it, so register 5 is r10 + 32, and r10 must first be loaded
            // from odd_fpr_base.
            Value value = (n % 2 == 0) ? memory_value(x86::ptr(live_regs::context, fpr_offset + n * 8))
                                       : memory_value(x86::ptr(x86::r10, 8 * (n - 1)));
            value.needs_odd_base = n % 2 != 0;
            value.word_view = true;
            return value;
        }
        // The unsigned form zero-extends the 16-bit field; the signed form keeps the field as
        // stored.
        case Operand::ImmU16: return immediate_value(static_cast<std::uint16_t>(fields.imm16));
        case Operand::ImmS16: return immediate_value(fields.imm16);
        case Operand::Sa: return immediate_value(fields.sa);
        // A field of 3 gives 35.
        case Operand::Sa32: return immediate_value(fields.sa + 32);
        case Operand::Cop1Condition: return register_value(live_regs::cop1_condition);
        case Operand::Hi: return register_value(live_regs::hi);
        case Operand::Lo: return register_value(live_regs::lo);
        case Operand::Zero: return immediate_value(0);
    }
    // Reached only for operand kinds the switch does not list.
    return std::nullopt;
}

x86::Mem memory_of(x86::Assembler& as, const Value& value, std::uint32_t size) {
    // The r10 load is emitted at the point of use, so r10 must not be changed between this call
    // and the access that uses the returned operand.
    if (value.needs_odd_base) as.mov(x86::r10, x86::qword_ptr(live_regs::context, odd_fpr_base_offset));
    x86::Mem memory = value.memory;
    // The stored memory operand carries no size; each access sets 4 or 8 bytes here.
    memory.setSize(size);
    return memory;
}

void load(x86::Assembler& as, const x86::Gp& dst, const Value& value) {
    switch (value.kind) {
        case Value::Kind::Immediate: as.mov(dst, value.immediate); break;
        case Value::Kind::Register: as.mov(dst, value.reg); break;
        case Value::Kind::Memory:
            if (value.word_view) {
                // A 32-bit move zero-extends into the upper half of dst.
                as.mov(dst.r32(), memory_of(as, value, 4));
            } else {
                as.mov(dst, memory_of(as, value, 8));
            }
            break;
    }
}

void store(x86::Assembler& as, const Value& out, const x86::Gp& src) {
    if (out.kind == Value::Kind::Register) {
        as.mov(out.reg, src);
    } else if (out.word_view) {
        as.mov(memory_of(as, out, 4), src.r32());
    } else {
        as.mov(memory_of(as, out, 8), src);
    }
}

void call_native(x86::Assembler& as, const void* function) {
    // The full 64-bit address goes through scratch rax, so the call works whatever distance lies
    // between the generated code and the function.
    as.mov(x86::rax, reinterpret_cast<std::uint64_t>(function));
    as.call(x86::rax);
}

void load_rdram_and_context(x86::Assembler& as) {
    // rbx holds rdram plus 0x80000000, so adding INT32_MIN gives the rdram base itself.
    as.lea(x86::rdi, x86::ptr(live_regs::memory_base, INT32_MIN));
    as.mov(x86::rsi, live_regs::context);
}

void load_relocated_address(x86::Assembler& as, const LiveGeneratorInputs& inputs, const InstructionContext& fields,
                            const x86::Gp& dst) {
    // The generated code embeds the address of the section's entry in the chosen table and reads
    // the entry at run time, so a section address filled in after emission is still used; the
    // 32-bit entry is sign-extended.
    const std::int32_t* addresses =
        fields.reloc_tag_as_reference ? inputs.reference_section_addresses : inputs.local_section_addresses;
    as.mov(dst, reinterpret_cast<std::uint64_t>(addresses + fields.reloc_section_index));
    as.movsxd(dst, x86::dword_ptr(dst));
    if (fields.reloc_target_section_offset != 0) {
        // The offset goes through r11d, which zero-extends, so it is added as an unsigned 32-bit
        // value; an offset of 0 adds no instructions.
        as.mov(x86::r11d, fields.reloc_target_section_offset);
        as.add(dst, x86::r11);
    }
}

void emit_epilogue(x86::Assembler& as) {
    // Restores the role registers and returns; they come off the stack in the reverse of the order
    // they were saved in, lo first.
    as.pop(live_regs::lo);
    as.pop(live_regs::hi);
    as.pop(live_regs::cop1_condition);
    as.pop(live_regs::context);
    as.pop(live_regs::memory_base);
    as.ret();
}

}  // namespace Mipsweave
