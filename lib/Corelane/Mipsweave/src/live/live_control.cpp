// Function entry and exit, labels, conditional blocks, jump tables, calls, and the
// instructions that leave generated code for the runtime.

#include <fmt/format.h>

#include "live_state.hpp"
#include "mipsweave/runtime_helpers.hpp"

namespace Mipsweave {

using namespace asmjit;
using x86::rax;
using x86::rcx;

namespace {

// Each call slot starts with a sentinel until it is bound. Import slots and reference slots get
// different sentinels, so the two kinds of unbound slot can be told apart.
constexpr std::uint64_t unbound_import_target = ~std::uint64_t{0};
constexpr std::uint64_t unbound_reference_target = ~std::uint64_t{0} - 1;

// The hook gets the rdram and context arguments first, and the slot number is then passed in rdx
// alongside them.
void emit_run_hook(x86::Assembler& as, const LiveGeneratorInputs& inputs, std::uint64_t slot) {
    load_rdram_and_context(as);
    as.mov(x86::rdx, slot);
    call_native(as, reinterpret_cast<const void*>(inputs.run_hook));
}

// Calls the MipsFunction whose address is in rax.
void call_function_in_rax(x86::Assembler& as) {
    // The target is parked in r11 so that rax is free while the rdram and context arguments are
    // set up.
    as.mov(x86::r11, rax);
    load_rdram_and_context(as);
    as.call(x86::r11);
}

}  // namespace

// An index outside function_labels marks the generator as errored and emits nothing. Otherwise the
// preassigned label for this index is bound, so calls already emitted by emit_function_call land
// on this entry.
void LiveGenerator::emit_function_start(const std::string& function_name, std::size_t function_index) {
    auto& as = state_->as;
    state_->function_name = function_name;
    if (function_index >= state_->function_labels.size()) {
        errored_ = true;
        return;
    }
    as.align(AlignMode::kCode, 16);
    as.bind(state_->function_labels[function_index]);
    state_->function_started[function_index] = true;
    // These five registers hold the generated code's fixed state for the whole function, so they
    // are saved before they are loaded.
    as.push(live_regs::memory_base);
    as.push(live_regs::context);
    as.push(live_regs::cop1_condition);
    as.push(live_regs::hi);
    as.push(live_regs::lo);
    // The memory base is rdram plus 0x80000000. A sign-extended address such as 0x80001234 is
    // -0x7FFFEDCC as a 64-bit value, and base plus that is rdram plus 0x1234.
    as.mov(rax, std::uint64_t{0x80000000});
    as.lea(live_regs::memory_base, x86::ptr(x86::rdi, rax));
    // The context pointer arrives as the second argument.
    as.mov(live_regs::context, x86::rsi);
    // A function with an entry hook runs it before any of its own code.
    if (auto hook = inputs_.entry_hooks.find(function_index); hook != inputs_.entry_hooks.end()) {
        emit_run_hook(as, inputs_, hook->second);
    }
}

// A goto still waiting for its label, or a conditional block never closed, marks the function as
// errored. Each jump table's label names are then resolved against this function's labels only.
void LiveGenerator::emit_function_end() {
    auto& state = *state_;
    if (!state.pending_gotos.empty() || state.open_branch) errored_ = true;
    for (std::size_t i = 0; i < state.jump_table_label_names.size(); ++i) {
        ResolvedJumpTable resolved;
        bool complete = true;
        for (const std::string& name : state.jump_table_label_names[i]) {
            // After the first missing name the remaining lookups are skipped, and those entries
            // are recorded as nullopt.
            const auto label = complete ? state.labels.find(name) : state.labels.end();
            if (label == state.labels.end()) {
                complete = false;
                resolved.labels.push_back(std::nullopt);
            } else {
                resolved.labels.push_back(label->second);
            }
        }
        if (!complete) errored_ = true;
        // Moving the unique_ptr keeps the array at the same heap address, which emit_switch has
        // already written into the generated code.
        resolved.table = std::move(state.pending_jump_table_arrays[i]);
        state.jump_tables.push_back(std::move(resolved));
    }
    // Labels, gotos and the open block are per-function and reset here. The resolved jump tables
    // and switch errors stay for later use.
    state.jump_table_label_names.clear();
    state.pending_jump_table_arrays.clear();
    state.labels.clear();
    state.pending_gotos.clear();
    state.open_branch.reset();
}

// A label that is already bound gets a direct backward jump. Otherwise the jump goes to a forward
// label that emit_label binds later.
void LiveGenerator::emit_goto(const std::string& label) {
    auto& state = *state_;
    if (auto bound = state.labels.find(label); bound != state.labels.end()) {
        state.as.jmp(bound->second);
        return;
    }
    // try_emplace keeps an existing entry, so every forward goto to the same name shares one
    // asmjit label.
    auto pending = state.pending_gotos.try_emplace(label, state.as.newLabel()).first;
    state.as.jmp(pending->second);
}

// A label name seen a second time is ignored, so the first binding stays.
void LiveGenerator::emit_label(const std::string& label) {
    auto& state = *state_;
    if (state.labels.contains(label)) return;
    Label target;
    // If gotos are already waiting, their shared label is the one bound here, which resolves all
    // of them at once.
    if (auto pending = state.pending_gotos.find(label); pending != state.pending_gotos.end()) {
        target = pending->second;
        state.pending_gotos.erase(pending);
    } else {
        target = state.as.newLabel();
    }
    state.as.bind(target);
    state.labels.emplace(label, target);
}

// Only one conditional block can be open at a time; a second condition before emit_branch_close
// marks an error.
void LiveGenerator::emit_branch_condition(const ConditionalBranchOp& d, const InstructionContext& c) {
    auto& as = state_->as;
    if (state_->open_branch) {
        errored_ = true;
        return;
    }
    // Operand 1 may be plain, or converted with ToS64, which selects a signed comparison. Operand
    // 2 must be plain.
    const bool conversions_supported =
        (d.operand1_conversion == OperandConversion::None || d.operand1_conversion == OperandConversion::ToS64) &&
        d.operand2_conversion == OperandConversion::None;
    const auto a = resolve(d.operand1, c);
    const auto b = resolve(d.operand2, c);
    // Word views and relocated operands are not handled here, and they mark an error.
    if (!conversions_supported || is_word_view(d.operand1) || is_word_view(d.operand2) || !a || !b ||
        c.reloc_type != 0) {
        errored_ = true;
        return;
    }
    const bool is_signed = d.operand1_conversion == OperandConversion::ToS64;
    // The jump skips the block, so it takes the opposite condition.
    x86::CondCode skip;
    switch (d.comparison) {
        case BinaryOpType::Equal: skip = x86::CondCode::kNE; break;
        case BinaryOpType::NotEqual: skip = x86::CondCode::kE; break;
        // For example, a signed Less jumps past the block when a >= b (kGE), and the unsigned form
        // uses kAE. Equal and NotEqual do not depend on the sign.
        case BinaryOpType::Less: skip = is_signed ? x86::CondCode::kGE : x86::CondCode::kAE; break;
        case BinaryOpType::LessEq: skip = is_signed ? x86::CondCode::kG : x86::CondCode::kA; break;
        case BinaryOpType::Greater: skip = is_signed ? x86::CondCode::kLE : x86::CondCode::kBE; break;
        case BinaryOpType::GreaterEq: skip = is_signed ? x86::CondCode::kL : x86::CondCode::kB; break;
        default: errored_ = true; return;
    }
    load(as, rax, *a);
    load(as, rcx, *b);
    as.cmp(rax, rcx);
    Label block_end = as.newLabel();
    as.j(skip, block_end);
    // The jump target is left unbound; emit_branch_close binds it just after the block's code.
    state_->open_branch = block_end;
}

void LiveGenerator::emit_branch_close() {
    // Closing a block with none open marks an error.
    if (!state_->open_branch) {
        errored_ = true;
        return;
    }
    state_->as.bind(*state_->open_branch);
    state_->open_branch.reset();
}

// Each entry becomes a label name with eight uppercase hex digits, so 0x80012340 gives
// "L_80012340". emit_function_end resolves these names once the whole function has been emitted.
void LiveGenerator::emit_switch(const Context& context, const JumpTable& table, int reg) {
    auto& state = *state_;
    auto& as = state.as;
    std::vector<std::string> names;
    names.reserve(table.entries.size());
    for (std::uint32_t entry : table.entries) names.push_back(fmt::format("L_{:08X}", entry));
    state.jump_table_label_names.push_back(std::move(names));
    // The host table is value-initialised to zeros. Its address goes into the code now, and its
    // contents are not filled here.
    auto host_table = std::make_unique<std::uint64_t[]>(table.entries.size());

    // rax becomes the byte offset of the register's value from the table start.
    load_gpr(as, rax, reg);
    const Section* section = table.section_index < context.sections.size() ? &context.sections[table.section_index] : nullptr;
    if (section != nullptr && section->relocatable) {
        std::size_t k = table.section_index;
        // The section index is remapped through original_section_indices, but only when that map
        // is non-empty and covers the index.
        if (!inputs_.original_section_indices.empty() && k < inputs_.original_section_indices.size()) {
            k = static_cast<std::uint16_t>(inputs_.original_section_indices[k]);
        }
        // The section's base is read at run time as a signed dword from its slot, and the table's
        // offset within the section is then added.
        as.mov(rcx, reinterpret_cast<std::uint64_t>(inputs_.local_section_addresses + k));
        as.movsxd(rcx, x86::dword_ptr(rcx));
        if (table.vram != section->vram) {
            as.add(rcx, static_cast<std::int32_t>(table.vram - section->vram));
        }
        as.sub(rax, rcx);
    } else {
        // The table address is sign-extended to match register values, so 0x80012340 becomes
        // 0xFFFFFFFF80012340.
        as.mov(rcx, static_cast<std::int64_t>(static_cast<std::int32_t>(table.vram)));
        as.sub(rax, rcx);
    }
    // Unsigned, so that an address below the table is out of range too.
    Label out_of_range = as.newLabel();
    // Each entry is 4 bytes: with 3 entries the limit is 12, and an offset of 12 or more jumps out
    // of range.
    as.mov(rcx, static_cast<std::uint64_t>(table.entries.size()) * 4);
    as.cmp(rax, rcx);
    as.jae(out_of_range);
    // The out_of_range label is recorded together with both addresses and the function name; it is
    // not bound here.
    state.switch_errors.push_back({table.jr_vram, table.vram, state.function_name, out_of_range});
    // Doubling turns a 4-byte entry offset into an 8-byte host slot offset, so entry 2 moves from
    // offset 8 to offset 16.
    as.add(rax, rax);
    as.mov(rcx, reinterpret_cast<std::uint64_t>(host_table.get()));
    as.jmp(x86::qword_ptr(rcx, rax));
    state.pending_jump_table_arrays.push_back(std::move(host_table));
}

// get_function receives the vram in edi, and the pointer it returns is called as the target.
void LiveGenerator::emit_function_call_lookup(std::uint32_t vram) {
    auto& as = state_->as;
    as.mov(x86::edi, vram);
    call_native(as, reinterpret_cast<const void*>(inputs_.get_function));
    call_function_in_rax(as);
}

void LiveGenerator::emit_function_call_by_register(int reg) {
    auto& as = state_->as;
    load_gpr(as, x86::rdi, reg);
    // Writing edi zero-extends the value, dropping the sign extension: 0xFFFFFFFF80001000 becomes
    // 0x80001000.
    as.mov(x86::edi, x86::edi);
    call_native(as, reinterpret_cast<const void*>(inputs_.get_function));
    call_function_in_rax(as);
}

// The call targets the function's label, so a function that has not been started yet can still be
// called.
void LiveGenerator::emit_function_call(const Context&, std::size_t function_index) {
    auto& as = state_->as;
    if (function_index >= state_->function_labels.size()) {
        errored_ = true;
        return;
    }
    load_rdram_and_context(as);
    as.call(state_->function_labels[function_index]);
    state_->pending_calls.push_back(function_index);
}

// Every call gets its own slot, holding a sentinel, and the code calls through that slot. Imports
// are keyed by symbol index, and other references by (offset << 32) | section: section 3 at offset
// 0x40 gives 0x0000004000000003.
void LiveGenerator::emit_function_call_reference_symbol(const Context&, std::uint16_t section_index,
                                                        std::size_t symbol_index, std::uint32_t target_section_offset) {
    auto& state = *state_;
    std::uint64_t* slot;
    if (section_index == section_index_import) {
        slot = state.new_call_slot(unbound_import_target);
        state.import_calls.emplace(symbol_index, slot);
    } else {
        slot = state.new_call_slot(unbound_reference_target);
        state.reference_calls.emplace_back((std::uint64_t{target_section_offset} << 32) | section_index, slot);
    }
    load_rdram_and_context(state.as);
    state.as.mov(rax, reinterpret_cast<std::uint64_t>(slot));
    state.as.call(x86::qword_ptr(rax));
}

// Named calls are not supported by this generator.
void LiveGenerator::emit_named_function_call(const std::string&) { errored_ = true; }

// The return hook, if the function has one, runs before the epilogue.
void LiveGenerator::emit_return(const Context&, std::size_t function_index) {
    if (auto hook = inputs_.return_hooks.find(function_index); hook != inputs_.return_hooks.end()) {
        emit_run_hook(state_->as, inputs_, hook->second);
    }
    emit_epilogue(state_->as);
}

void LiveGenerator::emit_syscall(std::uint32_t instruction_vram) {
    auto& as = state_->as;
    load_rdram_and_context(as);
    // The instruction's vram follows the rdram and context arguments.
    as.mov(x86::edx, instruction_vram);
    call_native(as, reinterpret_cast<const void*>(&report_syscall));
}

void LiveGenerator::emit_do_break(std::uint32_t instruction_vram) {
    // do_break receives only the vram, without the rdram or context arguments.
    state_->as.mov(x86::edi, instruction_vram);
    call_native(state_->as, reinterpret_cast<const void*>(inputs_.do_break));
}

void LiveGenerator::emit_pause_self() {
    load_rdram_and_context(state_->as);
    call_native(state_->as, reinterpret_cast<const void*>(inputs_.pause_self));
}

void LiveGenerator::emit_trigger_event(std::uint32_t event_index) {
    load_rdram_and_context(state_->as);
    // Events are offset by base_event_index, so event 2 with a base of 10 triggers event 12.
    state_->as.mov(x86::edx, event_index + inputs_.base_event_index);
    call_native(state_->as, reinterpret_cast<const void*>(inputs_.trigger_event));
}

void LiveGenerator::emit_cop0_status_read(int reg) {
    // A read into register 0 is dropped without calling the helper.
    if (reg == 0) return;
    state_->as.mov(x86::rdi, live_regs::context);
    call_native(state_->as, reinterpret_cast<const void*>(inputs_.cop0_status_read));
    state_->as.mov(gpr(reg), rax);
}

void LiveGenerator::emit_cop0_status_write(int reg) {
    state_->as.mov(x86::rdi, live_regs::context);
    load_gpr(state_->as, x86::rsi, reg);
    // Only the low 32 bits are passed to the helper, zero-extended.
    state_->as.mov(x86::esi, x86::esi);
    call_native(state_->as, reinterpret_cast<const void*>(inputs_.cop0_status_write));
}

void LiveGenerator::emit_cop1_cs_read(int reg) {
    if (reg == 0) return;
    call_native(state_->as, reinterpret_cast<const void*>(&get_fcsr_rounding_mode));
    // The 32-bit result is sign-extended before it is stored in the register.
    state_->as.movsxd(rax, x86::eax);
    state_->as.mov(gpr(reg), rax);
}

void LiveGenerator::emit_cop1_cs_write(int reg) {
    load_gpr(state_->as, x86::rdi, reg);
    // The helper receives the low 32 bits of the register, zero-extended.
    state_->as.mov(x86::edi, x86::edi);
    call_native(state_->as, reinterpret_cast<const void*>(&set_fcsr_rounding_mode));
}

}  // namespace Mipsweave
