#pragma once
// A generator that keeps every operation it receives, in order, for tests and the
// benchmark.

#include <cstdint>
#include <string>
#include <vector>

#include "mipsweave/generator.hpp"

namespace mipsweave_test {

struct RecordedOp {
    std::string name;                   // the operation, e.g. "emit_goto"
    std::string text;                   // label, function name or comment
    std::vector<std::int64_t> numbers;  // numeric arguments in order
    Mipsweave::InstructionContext fields{};
    std::uint32_t type = 0;    // descriptor type or comparison of a table operation
    std::uint32_t output = 0;  // descriptor output or value input
    std::string mnemonic;      // of the instruction a table operation or condition belongs to
};

class RecordingGenerator final : public Mipsweave::Generator {
public:
    std::vector<RecordedOp> ops;

    // One line per operation other than comments: the name, then its text and numbers
    // (addresses in hexadecimal); table operations and branch conditions name their
    // instruction's mnemonic.
    std::vector<std::string> lines() const;
    // Every operation with that name.
    std::vector<RecordedOp> named(const std::string& name) const;

    void process_binary_op(const Mipsweave::BinaryOp& op, const Mipsweave::InstructionContext& fields) override;
    void process_unary_op(const Mipsweave::UnaryOp& op, const Mipsweave::InstructionContext& fields) override;
    void process_store_op(const Mipsweave::StoreOp& op, const Mipsweave::InstructionContext& fields) override;
    void emit_function_start(const std::string& function_name, std::size_t function_index) override;
    void emit_function_end() override;
    void emit_function_call_lookup(std::uint32_t vram) override;
    void emit_function_call_by_register(int reg) override;
    void emit_function_call_reference_symbol(const Mipsweave::Context& context, std::uint16_t section_index,
                                             std::size_t symbol_index, std::uint32_t target_section_offset) override;
    void emit_function_call(const Mipsweave::Context& context, std::size_t function_index) override;
    void emit_named_function_call(const std::string& function_name) override;
    void emit_tail_call_start(const Mipsweave::Context& context) override;
    void emit_goto(const std::string& label) override;
    void emit_label(const std::string& label) override;
    void emit_jump_table_addend(const Mipsweave::JumpTable& table, int reg) override;
    void emit_branch_condition(const Mipsweave::ConditionalBranchOp& op,
                               const Mipsweave::InstructionContext& fields) override;
    void emit_branch_close() override;
    void emit_switch(const Mipsweave::Context& context, const Mipsweave::JumpTable& table, int reg) override;
    void emit_case(int case_index, const std::string& target_label) override;
    void emit_switch_error(std::uint32_t instruction_vram, std::uint32_t jump_table_vram) override;
    void emit_switch_close() override;
    void emit_return(const Mipsweave::Context& context, std::size_t function_index) override;
    void emit_check_fr(int fpr) override;
    void emit_check_nan(int fpr, bool is_double) override;
    void emit_cop0_status_read(int reg) override;
    void emit_cop0_status_write(int reg) override;
    void emit_cop1_cs_read(int reg) override;
    void emit_cop1_cs_write(int reg) override;
    void emit_muldiv(Mipsweave::InstrId id, int rs, int rt) override;
    void emit_syscall(std::uint32_t instruction_vram) override;
    void emit_do_break(std::uint32_t instruction_vram) override;
    void emit_pause_self() override;
    void emit_trigger_event(std::uint32_t event_index) override;
    void emit_comment(const std::string& comment) override;

private:
    void record(std::string name, std::string text = {}, std::vector<std::int64_t> numbers = {});
    void record_table_op(std::string name, std::uint32_t type, std::uint32_t output,
                         const Mipsweave::InstructionContext& fields);
    std::string current_mnemonic_;
};

}  // namespace mipsweave_test
