/*
 * Records every Generator callback as a RecordedOp appended to ops, in call order, for tests to
 * inspect. Plain emit calls go through record with a name, optional text and numeric arguments.
 * Table operations and branch conditions go through record_table_op, which stores the descriptor's
 * type and output as integers, the instruction fields, and the mnemonic parsed by the last
 * emit_comment. So an instruction's comment must arrive before its table operations for their
 * mnemonic to be right. lines and named read the log back.
 */
#include "recording_generator.hpp"

#include <fmt/format.h>

namespace mipsweave_test {

using namespace Mipsweave;

// Fields, type, output and mnemonic keep their defaults; only table operations fill them. The
// brace list follows RecordedOp's member order.
void RecordingGenerator::record(std::string name, std::string text, std::vector<std::int64_t> numbers) {
    ops.push_back({std::move(name), std::move(text), std::move(numbers), {}, 0, 0, {}});
}

void RecordingGenerator::record_table_op(std::string name, std::uint32_t type, std::uint32_t output,
                                         const InstructionContext& fields) {
    // The mnemonic is whatever the last emit_comment parsed, and it is empty if no comment has
    // come yet.
    ops.push_back({std::move(name), {}, {}, fields, type, output, current_mnemonic_});
}

std::vector<std::string> RecordingGenerator::lines() const {
    std::vector<std::string> out;
    for (const RecordedOp& op : ops) {
        // Comments are left out of the lines; their mnemonic shows on the table operations that
        // follow them.
        if (op.name == "emit_comment") continue;
        std::string line = op.name;
        // Empty mnemonic and text add nothing, so function_end prints as its name alone.
        if (!op.mnemonic.empty()) line += " " + op.mnemonic;
        if (!op.text.empty()) line += " " + op.text;
        for (const std::int64_t n : op.numbers)
            line += " " + (n > 0xFFFF ? fmt::format("0x{:08X}", n) : std::to_string(n));
        out.push_back(std::move(line));
    }
    return out;
}

// Returns copies in recorded order, or an empty vector if nothing has that name.
std::vector<RecordedOp> RecordingGenerator::named(const std::string& name) const {
    std::vector<RecordedOp> out;
    for (const RecordedOp& op : ops) {
        if (op.name == name) out.push_back(op);
    }
    return out;
}

void RecordingGenerator::process_binary_op(const BinaryOp& op, const InstructionContext& fields) {
    // Enums are stored as their underlying integers, so tests compare against a static_cast of the
    // expected value.
    record_table_op("binary", static_cast<std::uint32_t>(op.type), static_cast<std::uint32_t>(op.output), fields);
}
void RecordingGenerator::process_unary_op(const UnaryOp& op, const InstructionContext& fields) {
    record_table_op("unary", static_cast<std::uint32_t>(op.type), static_cast<std::uint32_t>(op.output), fields);
}
void RecordingGenerator::process_store_op(const StoreOp& op, const InstructionContext& fields) {
    // For stores, the output slot holds the value input operand.
    record_table_op("store", static_cast<std::uint32_t>(op.type), static_cast<std::uint32_t>(op.value_input), fields);
}
void RecordingGenerator::emit_function_start(const std::string& function_name, std::size_t function_index) {
    record("function_start", function_name, {static_cast<std::int64_t>(function_index)});
}
void RecordingGenerator::emit_function_end() { record("function_end"); }
// The vram goes into numbers, so lines shows a typical address above 0xFFFF in hex.
void RecordingGenerator::emit_function_call_lookup(std::uint32_t vram) { record("call_lookup", {}, {vram}); }
void RecordingGenerator::emit_function_call_by_register(int reg) { record("call_by_register", {}, {reg}); }
// Like every override here that takes a Context, this ignores it and keeps only the plain
// arguments.
void RecordingGenerator::emit_function_call_reference_symbol(const Context&, std::uint16_t section_index,
                                                             std::size_t symbol_index,
                                                             std::uint32_t target_section_offset) {
    record("call_reference", {}, {section_index, static_cast<std::int64_t>(symbol_index), target_section_offset});
}
void RecordingGenerator::emit_function_call(const Context&, std::size_t function_index) {
    record("call", {}, {static_cast<std::int64_t>(function_index)});
}
void RecordingGenerator::emit_named_function_call(const std::string& function_name) {
    record("call_named", function_name);
}
void RecordingGenerator::emit_tail_call_start(const Context&) { record("tail_call_start"); }
void RecordingGenerator::emit_goto(const std::string& label) { record("goto", label); }
void RecordingGenerator::emit_label(const std::string& label) { record("label", label); }
void RecordingGenerator::emit_jump_table_addend(const JumpTable& table, int reg) {
    record("jump_table_addend", {}, {table.vram, reg});
}
void RecordingGenerator::emit_branch_condition(const ConditionalBranchOp& op, const InstructionContext& fields) {
    // A condition has no output, so 0 is stored there and the comparison fills type.
    record_table_op("branch_condition", static_cast<std::uint32_t>(op.comparison), 0, fields);
}
void RecordingGenerator::emit_branch_close() { record("branch_close"); }
void RecordingGenerator::emit_switch(const Context&, const JumpTable& table, int reg) {
    record("switch", {}, {table.vram, reg});
}
void RecordingGenerator::emit_case(int case_index, const std::string& target_label) {
    // The target label goes into text and the case index into numbers.
    record("case", target_label, {case_index});
}
void RecordingGenerator::emit_switch_error(std::uint32_t instruction_vram, std::uint32_t jump_table_vram) {
    record("switch_error", {}, {instruction_vram, jump_table_vram});
}
void RecordingGenerator::emit_switch_close() { record("switch_close"); }
void RecordingGenerator::emit_return(const Context&, std::size_t function_index) {
    record("return", {}, {static_cast<std::int64_t>(function_index)});
}
void RecordingGenerator::emit_check_fr(int fpr) { record("check_fr", {}, {fpr}); }
// is_double is stored in numbers as 0 or 1.
void RecordingGenerator::emit_check_nan(int fpr, bool is_double) { record("check_nan", {}, {fpr, is_double}); }
void RecordingGenerator::emit_cop0_status_read(int reg) { record("cop0_status_read", {}, {reg}); }
void RecordingGenerator::emit_cop0_status_write(int reg) { record("cop0_status_write", {}, {reg}); }
void RecordingGenerator::emit_cop1_cs_read(int reg) { record("cop1_cs_read", {}, {reg}); }
void RecordingGenerator::emit_cop1_cs_write(int reg) { record("cop1_cs_write", {}, {reg}); }
void RecordingGenerator::emit_muldiv(InstrId id, int rs, int rt) {
    // The mnemonic goes into text, not mnemonic, so lines prints it once after the name.
    record("muldiv", std::string(mnemonic_of(id)), {rs, rt});
}
void RecordingGenerator::emit_syscall(std::uint32_t instruction_vram) { record("syscall", {}, {instruction_vram}); }
void RecordingGenerator::emit_do_break(std::uint32_t instruction_vram) { record("break", {}, {instruction_vram}); }
void RecordingGenerator::emit_pause_self() { record("pause_self"); }
void RecordingGenerator::emit_trigger_event(std::uint32_t event_index) { record("trigger_event", {}, {event_index}); }
void RecordingGenerator::emit_comment(const std::string& comment) {
    // "0xXXXXXXXX: mnemonic operands"
    const std::size_t start = comment.find(": ") + 2;
    // For "0x80001000: addiu $sp, $sp, -24", start points just past ": " and the mnemonic runs to
    // the next space, giving "addiu". If no space follows, find returns npos and substr takes the
    // rest.
    current_mnemonic_ = comment.substr(start, comment.find(' ', start) - start);
    // The comment itself is still recorded, so ops keeps the full order even though lines skips
    // it.
    record("emit_comment", comment);
}

}  // namespace mipsweave_test
