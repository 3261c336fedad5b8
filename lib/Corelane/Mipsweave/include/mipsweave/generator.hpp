/*
 * Declares an abstract interface that the translator core drives one call at a time. It opens a
 * function with emit_function_start, then issues one operation per instruction or control
 * construct, then closes it with emit_function_end. Some operations come in opening and closing
 * pairs: a branch condition with emit_branch_close, and a switch with its cases, error and close.
 * A generator can therefore hold open state between the two calls of a pair. A generator that
 * cannot translate a construct reports the failure through its own result, not through a return
 * value here.
 */
#pragma once
// What the translator core drives: one operation per construct of a function. A generator
// that cannot translate a construct records the failure and reports it when its result is
// collected.

#include <cstdint>
#include <string>

#include "mipsweave/analysis.hpp"
#include "mipsweave/context.hpp"
#include "mipsweave/operations.hpp"

namespace Mipsweave {

// Every method is pure virtual. Because the destructor is protected, a Generator pointer cannot
// delete the object it points at.
class Generator {
public:
    virtual void process_binary_op(const BinaryOp& op, const InstructionContext& fields) = 0;
    virtual void process_unary_op(const UnaryOp& op, const InstructionContext& fields) = 0;
    virtual void process_store_op(const StoreOp& op, const InstructionContext& fields) = 0;
    virtual void emit_function_start(const std::string& function_name, std::size_t function_index) = 0;
    virtual void emit_function_end() = 0;
    virtual void emit_function_call_lookup(std::uint32_t vram) = 0;
    virtual void emit_function_call_by_register(int reg) = 0;
    // The target is given as a reference section, a symbol index and an offset within the target
    // section, not as an address.
    virtual void emit_function_call_reference_symbol(const Context& context, std::uint16_t section_index,
                                                     std::size_t symbol_index, std::uint32_t target_section_offset) = 0;
    virtual void emit_function_call(const Context& context, std::size_t function_index) = 0;
    virtual void emit_named_function_call(const std::string& function_name) = 0;
    virtual void emit_tail_call_start(const Context& context) = 0;
    virtual void emit_goto(const std::string& label) = 0;
    virtual void emit_label(const std::string& label) = 0;
    // Called with the table and the register that holds the table offset. A generator that needs
    // no addend step can do nothing here.
    virtual void emit_jump_table_addend(const JumpTable& table, int reg) = 0;
    virtual void emit_branch_condition(const ConditionalBranchOp& op, const InstructionContext& fields) = 0;
    virtual void emit_branch_close() = 0;
    virtual void emit_switch(const Context& context, const JumpTable& table, int reg) = 0;
    // case_index counts the entries of the switch just opened by emit_switch, and each entry gets
    // its branch label.
    virtual void emit_case(int case_index, const std::string& target_label) = 0;
    // This receives the vram of the jump instruction and of its table, for reporting an
    // out-of-range index.
    virtual void emit_switch_error(std::uint32_t instruction_vram, std::uint32_t jump_table_vram) = 0;
    virtual void emit_switch_close() = 0;
    virtual void emit_return(const Context& context, std::size_t function_index) = 0;
    virtual void emit_check_fr(int fpr) = 0;
    // is_double selects whether the check reads the register as a double or a single.
    virtual void emit_check_nan(int fpr, bool is_double) = 0;
    virtual void emit_cop0_status_read(int reg) = 0;
    virtual void emit_cop0_status_write(int reg) = 0;
    virtual void emit_cop1_cs_read(int reg) = 0;
    virtual void emit_cop1_cs_write(int reg) = 0;
    // Multiply and divide write hi and lo rather than a general register, so they need their own
    // call keyed by the instruction id.
    virtual void emit_muldiv(InstrId id, int rs, int rt) = 0;
    virtual void emit_syscall(std::uint32_t instruction_vram) = 0;
    virtual void emit_do_break(std::uint32_t instruction_vram) = 0;
    virtual void emit_pause_self() = 0;
    virtual void emit_trigger_event(std::uint32_t event_index) = 0;
    // The comment text carries no semantics, and a generator may drop it.
    virtual void emit_comment(const std::string& comment) = 0;

protected:
    // A generator is owned and destroyed through its concrete type.
    ~Generator() = default;
};

}  // namespace Mipsweave
