#pragma once
// The live generator's bookkeeping and the emission helpers its operations share.
//
// Register roles in every generated function: rbx = rdram + 0x80000000 (a game address A,
// sign-extended, lies at rbx + A), rbp = the context, r12 = the FP condition flag,
// r13 = HI, r14 = LO. rax, rcx, rdx, rsi, rdi, r8 to r11 and xmm0, xmm1 are scratch and
// every call may change them.

#include <asmjit/x86.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "mipsweave/live_generator.hpp"

namespace Mipsweave {

namespace live_regs {
inline const asmjit::x86::Gp memory_base = asmjit::x86::rbx;
inline const asmjit::x86::Gp context = asmjit::x86::rbp;
inline const asmjit::x86::Gp cop1_condition = asmjit::x86::r12;
inline const asmjit::x86::Gp hi = asmjit::x86::r13;
inline const asmjit::x86::Gp lo = asmjit::x86::r14;
}  // namespace live_regs

// Records any failure of the assembler, which then counts as a failed generation.
class AssemblerErrors : public asmjit::ErrorHandler {
public:
    void handleError(asmjit::Error, const char*, asmjit::BaseEmitter*) override { failed = true; }
    bool failed = false;
};

struct SwitchErrorExit {
    std::uint32_t instruction_vram = 0;
    std::uint32_t jump_table_vram = 0;
    std::string function_name;
    asmjit::Label exit;
};

struct ResolvedJumpTable {
    std::vector<std::optional<asmjit::Label>> labels;
    std::unique_ptr<std::uint64_t[]> table;
};

struct LiveGenerator::State {
    explicit State(std::size_t function_count);

    AssemblerErrors assembler_errors;
    asmjit::CodeHolder code;
    asmjit::x86::Assembler as;

    std::string function_name;
    std::unordered_map<std::string, asmjit::Label> labels;
    std::unordered_map<std::string, asmjit::Label> pending_gotos;
    std::vector<asmjit::Label> function_labels;
    std::vector<bool> function_started;
    std::vector<std::size_t> pending_calls;
    std::vector<std::vector<std::string>> jump_table_label_names;
    std::vector<std::unique_ptr<std::uint64_t[]>> pending_jump_table_arrays;
    std::vector<ResolvedJumpTable> jump_tables;
    std::vector<std::pair<std::uint64_t, std::uint64_t*>> reference_calls;
    std::unordered_multimap<std::uint64_t, std::uint64_t*> import_calls;
    std::vector<SwitchErrorExit> switch_errors;
    std::optional<asmjit::Label> open_branch;

    std::vector<std::unique_ptr<std::uint64_t[]>> call_slot_blocks;
    std::size_t call_slots_used = 0;

    // A fresh 8-byte call slot holding `placeholder`; its address never changes.
    std::uint64_t* new_call_slot(std::uint64_t placeholder);
};

// One resolved descriptor operand.
struct Value {
    enum class Kind { Immediate, Memory, Register } kind = Kind::Immediate;
    std::int64_t immediate = 0;
    asmjit::x86::Mem memory;
    asmjit::x86::Gp reg;
    // An odd single register in a word view: memory is relative to r10, which must first
    // be loaded with odd_fpr_base (see with_odd_base).
    bool needs_odd_base = false;
    bool word_view = false;
};

bool is_word_view(Operand operand);
// True when the operand is general register 0 of these fields (writes to it are dropped).
bool names_register_zero(Operand operand, const InstructionContext& fields);
std::optional<Value> resolve(Operand operand, const InstructionContext& fields);

// The memory operand of `value` with its size set; loads r10 first when needed.
asmjit::x86::Mem memory_of(asmjit::x86::Assembler& as, const Value& value, std::uint32_t size);
// Loads the value as 64 bits (32 bits zero-extended for a word view).
void load(asmjit::x86::Assembler& as, const asmjit::x86::Gp& dst, const Value& value);
// Stores 64 bits, or the low 32 bits into a word view.
void store(asmjit::x86::Assembler& as, const Value& out, const asmjit::x86::Gp& src);

asmjit::x86::Mem gpr(int n);
void load_gpr(asmjit::x86::Assembler& as, const asmjit::x86::Gp& dst, int n);

// Calls a native function at a fixed address (arguments already in rdi, rsi, rdx).
void call_native(asmjit::x86::Assembler& as, const void* function);
// rdi = rdram, rsi = the context.
void load_rdram_and_context(asmjit::x86::Assembler& as);

// dst = run-time address of a relocation target: the section's address plus the offset.
void load_relocated_address(asmjit::x86::Assembler& as, const LiveGeneratorInputs& inputs,
                            const InstructionContext& fields, const asmjit::x86::Gp& dst);

void emit_epilogue(asmjit::x86::Assembler& as);

}  // namespace Mipsweave
