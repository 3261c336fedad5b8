/*
 * Translates one decoded instruction. It prints any inserted text and a disassembly comment,
 * derives the instruction's reloc and register fields, and bundles them into an InstructionStep.
 * Handlers are tried in a fixed order: the instructions with a case of their own, then control
 * transfers, then the binary, unary and store tables. Floating-point register and NaN checks are
 * emitted before table ops. When the previous instruction was a call, the after_N label goes after
 * this one, the delay slot.
 */
#include <fmt/format.h>
#include <fmt/ostream.h>
#include <cstdio>

#include "instruction_step.hpp"
#include "mipsweave/operations.hpp"

namespace Mipsweave {
namespace {

// These are the only cop0 and cop1 control registers that move_control_register accepts.
constexpr int cop0_status = 12;
constexpr int fcsr = 31;

// Only relocs of these three types keep their symbol index.
bool is_symbol_reloc_type(std::uint8_t type) {
    return type == reloc_mips_26 || type == reloc_mips_hi16 || type == reloc_mips_lo16;
}

// Bounds-checked, so an unknown reference section counts as not relocatable.
bool reference_section_relocatable(const Context& context, std::uint16_t section) {
    return section < context.reference_sections.size() && context.reference_sections[section].relocatable;
}

// Only a reloc at exactly this vram applies; otherwise the result is empty with has_reloc false. A
// plain reloc into the absolute section, or into a missing or non-relocatable one, keeps has_reloc
// but has its type and offset zeroed. The section is remapped last, after every other decision.
InstructionReloc derive_reloc(const FunctionTranslation& f, std::uint32_t vram, std::size_t cursor) {
    const std::span<const Reloc> relocs = section_relocs(f);
    if (cursor >= relocs.size() || relocs[cursor].address != vram) return {};
    const Reloc& r = relocs[cursor];
    const Context& context = f.context;
    InstructionReloc out{true, r.type, r.target_section, r.target_offset, std::nullopt};
    if (!r.is_reference) {
        const bool relocatable = r.target_section != section_index_absolute &&
                                 r.target_section < context.sections.size() &&
                                 context.sections[r.target_section].relocatable;
        if (!relocatable) {
            out.type = 0;
            out.target_offset = 0;
            return out;
        }
    } else {
        // The symbol index is kept first and may be dropped again just below.
        if (is_symbol_reloc_type(r.type)) out.symbol_index = r.symbol_index;
        const bool own_symbol = r.target_section == section_index_event || r.target_section == section_index_import;
        const bool fixed_target =
            r.target_section == section_index_absolute || !reference_section_relocatable(context, r.target_section);
        // A hi16 or lo16 reference to a fixed place loses its symbol and type, unless it targets
        // the event or import section or all reference sections are relocatable.
        if (!own_symbol && !context.reference_sections_relocatable && fixed_target &&
            (r.type == reloc_mips_hi16 || r.type == reloc_mips_lo16)) {
            out.symbol_index.reset();
            out.type = 0;
        }
    }
    if (const auto remapped = context.section_remap.find(out.section); remapped != context.section_remap.end()) {
        out.section = remapped->second;
    }
    return out;
}

// cop1_cs reads the rd field because cfc1 and ctc1 encode the control register in those bits. A
// reloc is tagged as a reference only when it has a symbol index and tagging is on.
InstructionContext fill_fields(const Instruction& in, const InstructionReloc& reloc, bool tag_reference_relocations) {
    InstructionContext fields;
    fields.rd = in.rd();
    fields.rs = in.rs();
    fields.rt = in.rt();
    fields.sa = in.sa();
    fields.fd = in.fd();
    fields.fs = in.fs();
    fields.ft = in.ft();
    fields.cop1_cs = in.rd();
    fields.imm16 = in.imm16();
    fields.reloc_tag_as_reference = reloc.symbol_index.has_value() && tag_reference_relocations;
    fields.reloc_type = reloc.type;
    fields.reloc_section_index = reloc.section;
    fields.reloc_target_section_offset = reloc.target_offset;
    return fields;
}

// The floating-point register an operand names, if it names one.
std::optional<int> fp_register(Operand operand, const InstructionContext& fields) {
    switch (operand) {
        case Operand::Fd:
        case Operand::FdDouble:
        case Operand::FdU32L:
        case Operand::FdU64:
            // The Double, U32L and U64 forms name the same register field as the plain form.
            return fields.fd;
        case Operand::Fs:
        case Operand::FsDouble:
        case Operand::FsU32L:
        case Operand::FsU64:
            return fields.fs;
        case Operand::Ft:
        case Operand::FtDouble:
        case Operand::FtU32L:
        case Operand::FtU64:
            return fields.ft;
        default:
            return std::nullopt;
    }
}

// Emits a check only for operands that name a floating-point register.
void check_fr(Generator& generator, Operand operand, const InstructionContext& fields) {
    if (const auto fpr = fp_register(operand, fields)) generator.emit_check_fr(*fpr);
}

// Only the plain and Double forms get a NaN check, with true meaning double; U32L and U64 operands
// get none. Dereferencing fp_register is sound because each listed operand maps to a register.
void check_nan(Generator& generator, Operand operand, const InstructionContext& fields) {
    switch (operand) {
        case Operand::Fd:
        case Operand::Fs:
        case Operand::Ft:
            generator.emit_check_nan(*fp_register(operand, fields), false);
            break;
        case Operand::FdDouble:
        case Operand::FsDouble:
        case Operand::FtDouble:
            generator.emit_check_nan(*fp_register(operand, fields), true);
            break;
        default:
            break;
    }
}

// A move between a general register and the one coprocessor register the generator
// supports; any other register fails with `message`.
template <typename Emit>
bool move_control_register(int reg, int supported, std::string_view message, Emit emit) {
    if (reg != supported) {
        // The message is formatted with the rejected register number.
        fmt::print(stderr, fmt::runtime(message), reg);
        return false;
    }
    emit();
    return true;
}

// The instructions with a case of their own; nullopt when `id` has none.
std::optional<bool> translate_own_case(const InstructionStep& s, InstrId id) {
    // Returns true or false for a handled id; nullopt lets the caller try the other handlers.
    Generator& g = s.f.generator;
    const Instruction& in = s.instruction;
    switch (id) {
        case InstrId::cpu_div:
        case InstrId::cpu_divu:
        case InstrId::cpu_ddiv:
        case InstrId::cpu_ddivu:
        case InstrId::cpu_mult:
        case InstrId::cpu_multu:
        case InstrId::cpu_dmult:
        case InstrId::cpu_dmultu:
            g.emit_muldiv(id, in.rs(), in.rt());
            return true;
        case InstrId::cpu_syscall:
            // A syscall is followed by a return from the function.
            g.emit_syscall(s.vram());
            g.emit_return(s.f.context, s.f.function_index);
            return true;
        case InstrId::cpu_break:
            g.emit_do_break(s.vram());
            return true;
        case InstrId::cpu_nop:
            // A nop adds only a newline after the disassembly comment.
            s.f.text_out << '\n';
            return true;
        case InstrId::cpu_mfc0:
            return move_control_register(in.rd(), cop0_status, "Unhandled cop0 register in mfc0: {}\n",
                                         [&] { g.emit_cop0_status_read(in.rt()); });
        case InstrId::cpu_mtc0:
            return move_control_register(in.rd(), cop0_status, "Unhandled cop0 register in mtc0: {}\n",
                                         [&] { g.emit_cop0_status_write(in.rt()); });
        case InstrId::cpu_cfc1:
            return move_control_register(s.fields.cop1_cs, fcsr, "Invalid FP control register for cfc1: {}\n",
                                         [&] { g.emit_cop1_cs_read(in.rt()); });
        case InstrId::cpu_ctc1:
            return move_control_register(s.fields.cop1_cs, fcsr, "Invalid FP control register for ctc1: {}\n",
                                         [&] { g.emit_cop1_cs_write(in.rt()); });
        default:
            return std::nullopt;
    }
}

// Checks the binary, unary and store tables in that order, and the first match wins. Binary ops
// check the FR mode of all three operands but NaN only on the two inputs. Double-float stores
// check the value register. An id in no table prints its mnemonic and fails.
bool translate_table_op(InstructionStep& s, InstrId id) {
    Generator& g = s.f.generator;
    const InstructionContext& fields = s.fields;
    if (const auto binary = binary_ops.find(id); binary != binary_ops.end()) {
        const BinaryOp& op = binary->second;
        if (op.check_fr) {
            for (const Operand operand : {op.output, op.operand1, op.operand2}) check_fr(g, operand, fields);
        }
        if (op.check_nan) {
            check_nan(g, op.operand1, fields);
            check_nan(g, op.operand2, fields);
        }
        g.process_binary_op(op, fields);
        return true;
    }
    if (const auto unary = unary_ops.find(id); unary != unary_ops.end()) {
        const UnaryOp& op = unary->second;
        if (op.check_fr) {
            check_fr(g, op.output, fields);
            check_fr(g, op.input, fields);
        }
        if (op.check_nan) check_nan(g, op.input, fields);
        g.process_unary_op(op, fields);
        return true;
    }
    if (const auto store = store_ops.find(id); store != store_ops.end()) {
        const StoreOp& op = store->second;
        if (op.type == StoreOpType::StoreDoubleFloat) check_fr(g, op.value_input, fields);
        g.process_store_op(op, fields);
        return true;
    }
    fmt::print(stderr, "Unhandled instruction: {}\n", s.instruction.mnemonic());
    return false;
}

}  // namespace

// Shared by the control and instruction paths, so every reloc cursor indexes the same list; an
// out-of-range section gives an empty span.
std::span<const Reloc> section_relocs(const FunctionTranslation& f) {
    if (f.function.section_index >= f.context.sections.size()) return {};
    return f.context.sections[f.function.section_index].relocs;
}

// Both out flags are cleared first, so only a control-transfer handler can set them for this step.
// Delay slots translated inside a transfer pass throwaway flags here.
bool translate_instruction(const FunctionTranslation& f, std::size_t k, bool indent, bool emit_link_branch,
                           int link_counter, std::size_t reloc_cursor, bool& needs_link_branch,
                           bool& is_branch_likely) {
    needs_link_branch = false;
    is_branch_likely = false;
    const Instruction& instruction = f.instructions[k];
    const std::uint32_t vram = instruction.vram();

    if (const auto text = f.function.inserted_text.find(static_cast<std::int32_t>(k));
        text != f.function.inserted_text.end()) {
        // Inserted text gets an extra indent when it sits inside a branch's condition block.
        fmt::print(f.text_out, "{}    {}\n", indent ? "    " : "", text->second);
    }
    f.text_out << "    ";
    f.generator.emit_comment(fmt::format("0x{:08X}: {}", vram, instruction.disassemble()));

    // A skipped jump-table lw keeps its fields but is translated as addiu, so it computes rs + imm
    // instead of loading from memory.
    const InstrId id = f.skipped_instructions.contains(vram) ? InstrId::cpu_addiu : instruction.id();
    const InstructionReloc reloc = derive_reloc(f, vram, reloc_cursor);
    InstructionStep step{f,
                         k,
                         instruction,
                         indent,
                         link_counter,
                         reloc_cursor,
                         reloc,
                         fill_fields(instruction, reloc, f.tag_reference_relocations),
                         needs_link_branch,
                         is_branch_likely};

    // The add that applies the index into a jump table emits the table's addend before the add
    // itself; only the first matching table is used.
    if (id == InstrId::cpu_add || id == InstrId::cpu_addu) {
        for (const JumpTable& table : f.jump_tables) {
            if (table.addu_vram == vram) {
                f.generator.emit_jump_table_addend(table, table.addend_reg);
                break;
            }
        }
    }
    std::optional<bool> handled = translate_own_case(step, id);
    if (!handled) handled = translate_control_transfer(step);
    if (!handled) handled = translate_table_op(step, id);
    // translate_table_op always returns a value, so handled is set at this point.
    if (!*handled) return false;

    // This instruction is a call's delay slot: the call's goto to after_N lands here, skipping
    // this second copy.
    if (emit_link_branch) f.generator.emit_label(fmt::format("after_{}", link_counter));
    return true;
}

}  // namespace Mipsweave
