/*
 * Translates MIPS control transfers (j/b, jal, jalr, jr and the conditional-branch table) for one
 * step of a function's translation. translate_control_transfer picks a handler by instruction id
 * and returns nullopt for anything else, so the caller can try other handlers. Each handler first
 * translates the following delay-slot instruction through translate_instruction, then emits the
 * goto, call, return or switch, so the slot's effect comes before the transfer. For a linked call,
 * the handler also emits a goto to after_N; the main loop places that label after its own copy of
 * the delay slot, so the slot runs only once.
 */
#include <fmt/format.h>
#include <cstdio>

#include "instruction_step.hpp"
#include "mipsweave/decoder.hpp"
#include "mipsweave/operations.hpp"

namespace Mipsweave {
namespace {

// Section indices from here on are special values, never a section to search for a call.
constexpr std::uint16_t first_special_section = 65500;

// Labels are named by the eight-digit hex address, e.g. 0x80010020 gives L_80010020;
// translate_function emits labels in the same format, so both sides must stay in step.
std::string label_of(std::uint32_t vram) { return fmt::format("L_{:08X}", vram); }

// The end is exclusive and computed in 64 bits so it cannot wrap; e.g. vram 0x80010000 with 3
// instructions ends at 0x8001000C.
std::uint64_t function_end(const InstructionStep& s) {
    return std::uint64_t{s.f.function.vram} + 4 * std::uint64_t{s.f.instructions.size()};
}

// Half-open range check: the function's own vram is inside, and function_end is not.
bool inside_function(const InstructionStep& s, std::uint32_t target) {
    return s.f.function.vram <= target && target < function_end(s);
}

// True only when a known function begins exactly at target, looked up by vram in the context.
bool function_starts_at(const InstructionStep& s, std::uint32_t target) {
    return s.f.context.function_indices_by_vram.contains(target);
}

// A transfer that is the function's last instruction has no slot, and this reports success with no
// output. The nested call passes emit_link_branch false and throwaway flags, so the slot neither
// places an after_ label nor changes the outer step's link or likely flags.
bool translate_delay_slot(const InstructionStep& s, bool indent) {
    if (s.k + 1 >= s.f.instructions.size()) return true;
    const std::span<const Reloc> relocs = section_relocs(s.f);
    std::size_t cursor = s.reloc_cursor;
    // If the current reloc lies before the slot's address, the cursor steps forward so the slot
    // sees its own reloc. E.g. at vram 0x100, a reloc at 0x100 is below 0x104, so the cursor moves
    // to the next one, but never past the last.
    if (cursor + 1 < relocs.size() && std::uint64_t{relocs[cursor].address} < std::uint64_t{s.vram()} + 4) ++cursor;
    bool unused_link = false;
    bool unused_likely = false;
    return translate_instruction(s.f, s.k + 1, indent, false, s.link_counter, cursor, unused_link, unused_likely);
}

// Only linked transfers set needs_link_branch; the goto skips the main loop's second copy of the
// delay slot.
void emit_link_goto(const InstructionStep& s) {
    if (s.needs_link_branch) s.emit().emit_goto(fmt::format("after_{}", s.link_counter));
}

void emit_return(const InstructionStep& s) { s.emit().emit_return(s.f.context, s.f.function_index); }

// Only reports the problem; each caller returns false itself.
void fail_unhandled_branch(const InstructionStep& s, std::uint32_t target) {
    fmt::print(stderr, "Unhandled branch in {} at 0x{:08X} to 0x{:08X}\n", s.f.function.name, s.vram(), target);
}

// How a jal target is emitted: through a reference symbol, a runtime lookup by address, a
// generated static name, or a direct call by function index.
enum class CallKind { Reference, Lookup, Named, Direct };

// function_index is meaningful only for Direct and name only for Named.
struct CallTarget {
    CallKind kind;
    std::size_t function_index = 0;
    std::string name;
};

// The import section indexes the imports and any other section indexes the reference symbols; an
// out-of-range index gives nullptr.
const NamedSymbol* named_symbol(const Context& context, std::uint16_t section, std::size_t index) {
    if (section == section_index_import) return index < context.imports.size() ? &context.imports[index] : nullptr;
    return index < context.reference_symbols.size() ? &context.reference_symbols[index] : nullptr;
}

// A reloc with a symbol index must be of the 26-bit type and, unless validation is skipped, must
// land exactly on the symbol's own offset; it then becomes a Reference call. Without a symbol, the
// target is resolved by address: Found gives Direct, StaticFunction gives a generated name,
// Ambiguous falls back to a lookup at run time, and NotFound fails with a message.
std::optional<CallTarget> choose_call(const InstructionStep& s, std::uint32_t target) {
    const Context& context = s.f.context;
    const Function& function = s.f.function;
    const InstructionReloc& reloc = s.reloc;
    if (reloc.symbol_index) {
        if (reloc.type != reloc_mips_26) {
            fmt::print(stderr, "Unsupported reloc type {} on jal instruction in {}\n", reloc.type, function.name);
            return std::nullopt;
        }
        if (!context.skip_reloc_symbol_validation) {
            const NamedSymbol* symbol = named_symbol(context, reloc.section, *reloc.symbol_index);
            if (symbol == nullptr || symbol->section_offset != reloc.target_offset) {
                fmt::print(stderr, "Function {} uses a MIPS_R_26 addend, which is not supported yet\n", function.name);
                return std::nullopt;
            }
        }
        return CallTarget{CallKind::Reference, 0, {}};
    }
    // The reloc's own section is searched unless there is no reloc or it names a special section
    // (65500 or above); then the calling function's section is used.
    const std::uint16_t section =
        reloc.has_reloc && reloc.section < first_special_section ? reloc.section : function.section_index;
    std::size_t found = 0;
    switch (context.resolve_call_target(section, target, found)) {
        case CallTargetResult::Found:
            return CallTarget{CallKind::Direct, found, {}};
        case CallTargetResult::StaticFunction:
            // The target is recorded for later only when the span has an entry for this section;
            // the name, e.g. static_3_80012340, is produced either way.
            if (function.section_index < s.f.static_function_targets.size()) {
                s.f.static_function_targets[function.section_index].push_back(target);
            }
            return CallTarget{CallKind::Named, 0, fmt::format("static_{}_{:08X}", function.section_index, target)};
        case CallTargetResult::Ambiguous:
            // With lookup_all_calls set, every ambiguous target is expected, so the note is not
            // printed.
            if (!context.lookup_all_calls) {
                fmt::print(stderr,
                           "[Info] Ambiguous jal target 0x{:08X} in function {}, falling back to function lookup\n",
                           target, function.name);
            }
            return CallTarget{CallKind::Lookup, 0, {}};
        case CallTargetResult::NotFound:
            break;
    }
    fmt::print(stderr, "No function found for jal target: 0x{:08X}\n", target);
    return std::nullopt;
}

// Relocs into the event section become event triggers instead of calls, and they require a symbol
// index. For ordinary calls the target is chosen before the delay slot is translated, so an
// unresolvable call fails before any slot output.
bool translate_call(InstructionStep& s, std::uint32_t target, bool tail_call, bool indent) {
    const InstructionReloc& reloc = s.reloc;
    if (reloc.has_reloc && reloc.section == section_index_event) {
        if (!reloc.symbol_index) {
            fmt::print(stderr, "Unsupported reloc type {} on jal instruction in {}\n", reloc.type, s.f.function.name);
            return false;
        }
        // A tail call returns right after, so no link branch is needed.
        s.needs_link_branch = !tail_call;
        if (!translate_delay_slot(s, indent)) return false;
        s.emit().emit_trigger_event(*reloc.symbol_index);
        emit_link_goto(s);
        return true;
    }
    const std::optional<CallTarget> call = choose_call(s, target);
    if (!call) return false;
    s.needs_link_branch = !tail_call;
    if (!translate_delay_slot(s, indent)) return false;
    // Tail calls get a start marker before the call, and translate_tail_call follows them with a
    // return.
    if (tail_call) s.emit().emit_tail_call_start(s.f.context);
    switch (call->kind) {
        case CallKind::Reference:
            s.emit().emit_function_call_reference_symbol(s.f.context, reloc.section, *reloc.symbol_index,
                                                         reloc.target_offset);
            break;
        case CallKind::Lookup:
            s.emit().emit_function_call_lookup(target);
            break;
        case CallKind::Named:
            s.emit().emit_named_function_call(call->name);
            break;
        case CallKind::Direct:
            s.emit().emit_function_call(s.f.context, call->function_index);
            break;
    }
    emit_link_goto(s);
    return true;
}

// Calls the target as a tail call, then emits a return from the current function.
bool translate_tail_call(InstructionStep& s, std::uint32_t target, bool indent) {
    if (!translate_call(s, target, true, indent)) return false;
    emit_return(s);
    return true;
}

// A jump to its own address becomes a pause. A target outside the function must be the start of a
// known function and is then translated as an unindented tail call; anything else fails.
bool translate_jump(InstructionStep& s) {
    const std::uint32_t target = s.instruction.branch_vram();
    if (target == s.vram()) {
        s.emit().emit_pause_self();
        return true;
    }
    if (!inside_function(s, target)) {
        if (!function_starts_at(s, target)) {
            fail_unhandled_branch(s, target);
            return false;
        }
        fmt::print(stdout, "[Info] Tail call in {} to 0x{:08X}\n", s.f.function.name, target);
        return translate_tail_call(s, target, false);
    }
    if (translate_delay_slot(s, false)) {
        s.emit().emit_goto(label_of(target));
        emit_link_goto(s);
    }
    return true;
}

// Only $ra is accepted as the link register. The call goes through the address held in rs, after
// the delay slot.
bool translate_jalr(InstructionStep& s) {
    if (s.instruction.rd() != reg_ra) {
        fmt::print(stderr, "Invalid return address reg for jalr: f{}\n", s.instruction.rd());
        return false;
    }
    s.needs_link_branch = true;
    if (translate_delay_slot(s, false)) {
        s.emit().emit_function_call_by_register(s.instruction.rs());
        emit_link_goto(s);
    }
    return true;
}

// jr $ra is a return. Another register whose jr address matches a jump table becomes a switch on
// rs: case i goes to the label of entries[i], and the default reports the jr and table addresses.
// Any other jr is treated as an indirect tail call followed by a return.
bool translate_jr(InstructionStep& s) {
    const int rs = s.instruction.rs();
    if (rs == reg_ra) {
        if (translate_delay_slot(s, false)) {
            emit_return(s);
            emit_link_goto(s);
        }
        return true;
    }
    for (const JumpTable& table : s.f.jump_tables) {
        if (table.jr_vram != s.vram()) continue;
        if (!translate_delay_slot(s, false)) return false;
        s.emit().emit_switch(s.f.context, table, rs);
        for (std::size_t i = 0; i < table.entries.size(); ++i) {
            s.emit().emit_case(static_cast<int>(i), label_of(table.entries[i]));
        }
        s.emit().emit_switch_error(s.vram(), table.vram);
        s.emit().emit_switch_close();
        return true;
    }
    fmt::print(stdout, "[Info] Indirect tail call in {}\n", s.f.function.name);
    if (translate_delay_slot(s, false)) {
        s.emit().emit_tail_call_start(s.f.context);
        s.emit().emit_function_call_by_register(rs);
        emit_link_goto(s);
    }
    emit_return(s);
    return true;
}

// Called inside an open condition block, so the delay slot is indented. A target outside the
// function is a tail call if a function starts there and fails if it lies below the function; a
// target above the function only draws a warning, and the goto is still emitted.
bool translate_branch_target(InstructionStep& s, std::uint32_t target) {
    if (!inside_function(s, target)) {
        if (function_starts_at(s, target)) {
            fmt::print(stdout, "Tail call in {} to 0x{:08X}\n", s.f.function.name, target);
            return translate_tail_call(s, target, true);
        }
        // A label below the function would land on its first instruction: refuse it.
        if (target < s.f.function.vram) {
            fail_unhandled_branch(s, target);
            return false;
        }
        fmt::print(stderr, "[Warn] Function {} is branching outside of the function (to 0x{:08X})\n", s.f.function.name,
                   target);
    }
    if (!translate_delay_slot(s, true)) return false;
    s.emit().emit_goto(label_of(target));
    emit_link_goto(s);
    return true;
}

// Opens the condition block, translates the taken path inside it, and closes it. Setting
// is_branch_likely makes the main loop jump over its own copy of the delay slot. The slot then
// runs only on the taken path, where it was already translated.
bool translate_conditional_branch(InstructionStep& s, const ConditionalBranchOp& op) {
    const std::uint32_t target = s.instruction.branch_vram();
    s.emit().emit_branch_condition(op, s.fields);
    const bool translated = op.link ? translate_call(s, target, false, false) : translate_branch_target(s, target);
    if (!translated) return false;
    s.emit().emit_branch_close();
    s.is_branch_likely = op.likely;
    return true;
}

}  // namespace

// The fixed ids are checked first, then the conditional-branch table. nullopt means the
// instruction is not a control transfer.
std::optional<bool> translate_control_transfer(InstructionStep& step) {
    switch (step.instruction.id()) {
        case InstrId::cpu_j:
        case InstrId::cpu_b:
            return translate_jump(step);
        case InstrId::cpu_jal:
            return translate_call(step, step.instruction.branch_vram(), false, false);
        case InstrId::cpu_jalr:
            return translate_jalr(step);
        case InstrId::cpu_jr:
            return translate_jr(step);
        default:
            break;
    }
    if (const auto branch = conditional_branch_ops.find(step.instruction.id());
        branch != conditional_branch_ops.end()) {
        return translate_conditional_branch(step, branch->second);
    }
    return std::nullopt;
}

}  // namespace Mipsweave
