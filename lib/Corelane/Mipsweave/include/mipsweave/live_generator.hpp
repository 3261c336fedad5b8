#pragma once
// The generator that turns the functions of one Context into native x86-64 code at load
// time. Every generated function has the MipsFunction shape and the same frame.
//
// Calls that are bound later (game functions by reference, imports) go through an 8-byte
// slot per call in a data block beside the code; binding writes the slot, so the code
// itself is read and execute only once generated.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mipsweave/generator.hpp"
#include "vexo/mips_context.hpp"

namespace Mipsweave {

struct LiveGeneratorInputs {
    std::uint32_t base_event_index = 0;
    void (*cop0_status_write)(MipsContext* ctx, std::uint32_t value) = nullptr;
    std::uint32_t (*cop0_status_read)(MipsContext* ctx) = nullptr;
    void (*switch_error)(const char* function_name, std::uint32_t vram, std::uint32_t jump_table_vram) = nullptr;
    void (*do_break)(std::uint32_t vram) = nullptr;
    MipsFunction (*get_function)(std::uint32_t vram) = nullptr;
    // Ignored: a syscall in generated code always ends the program through report_syscall.
    void (*syscall_handler)(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t vram) = nullptr;
    void (*pause_self)(std::uint8_t* rdram) = nullptr;
    void (*trigger_event)(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t global_event_index) = nullptr;
    const std::int32_t* reference_section_addresses = nullptr;
    const std::int32_t* local_section_addresses = nullptr;
    void (*run_hook)(std::uint8_t* rdram, MipsContext* ctx, std::uint64_t hook_slot) = nullptr;
    std::unordered_map<std::uint64_t, std::uint64_t> entry_hooks;
    std::unordered_map<std::uint64_t, std::uint64_t> return_hooks;
    std::vector<std::int64_t> original_section_indices;
};

// Executable code made by the generator, with what its owner needs to bind it.
class LiveGeneratorOutput {
public:
    LiveGeneratorOutput() = default;
    LiveGeneratorOutput(LiveGeneratorOutput&& other) noexcept;
    LiveGeneratorOutput& operator=(LiveGeneratorOutput&& other) noexcept;
    LiveGeneratorOutput(const LiveGeneratorOutput&) = delete;
    LiveGeneratorOutput& operator=(const LiveGeneratorOutput&) = delete;
    ~LiveGeneratorOutput();

    std::size_t num_reference_symbols() const { return reference_symbol_jumps.size(); }
    // Section index in bits 0 to 15, target section offset in bits 32 to 63.
    std::uint64_t get_reference_symbol(std::size_t index) const { return reference_symbol_jumps[index].first; }
    void set_reference_symbol_jump(std::size_t index, MipsFunction target);
    void populate_import_symbol_jumps(std::size_t import_index, MipsFunction target);

    bool good = false;
    std::vector<std::unique_ptr<char[]>> owned_strings;
    std::vector<std::unique_ptr<std::uint64_t[]>> jump_table_arrays;
    void* code = nullptr;
    std::size_t code_size = 0;
    std::size_t code_reservation = 0;
    std::vector<MipsFunction> functions;
    // Each jump address is the call's slot.
    std::vector<std::pair<std::uint64_t, std::uint64_t*>> reference_symbol_jumps;
    std::unordered_multimap<std::uint64_t, std::uint64_t*> import_jumps;
    std::vector<std::unique_ptr<std::uint64_t[]>> call_slot_blocks;

private:
    void release();
};

class LiveGenerator final : public Generator {
public:
    LiveGenerator(std::size_t function_count, LiveGeneratorInputs inputs);
    ~LiveGenerator();
    LiveGenerator(const LiveGenerator&) = delete;
    LiveGenerator& operator=(const LiveGenerator&) = delete;

    void process_binary_op(const BinaryOp& op, const InstructionContext& fields) override;
    void process_unary_op(const UnaryOp& op, const InstructionContext& fields) override;
    void process_store_op(const StoreOp& op, const InstructionContext& fields) override;
    void emit_function_start(const std::string& function_name, std::size_t function_index) override;
    void emit_function_end() override;
    void emit_function_call_lookup(std::uint32_t vram) override;
    void emit_function_call_by_register(int reg) override;
    void emit_function_call_reference_symbol(const Context& context, std::uint16_t section_index,
                                             std::size_t symbol_index, std::uint32_t target_section_offset) override;
    void emit_function_call(const Context& context, std::size_t function_index) override;
    void emit_named_function_call(const std::string& function_name) override;
    void emit_tail_call_start(const Context&) override {}
    void emit_goto(const std::string& label) override;
    void emit_label(const std::string& label) override;
    void emit_jump_table_addend(const JumpTable&, int) override {}
    void emit_branch_condition(const ConditionalBranchOp& op, const InstructionContext& fields) override;
    void emit_branch_close() override;
    void emit_switch(const Context& context, const JumpTable& table, int reg) override;
    void emit_case(int, const std::string&) override {}
    void emit_switch_error(std::uint32_t, std::uint32_t) override {}
    void emit_switch_close() override {}
    void emit_return(const Context& context, std::size_t function_index) override;
    void emit_check_fr(int) override {}
    void emit_check_nan(int, bool) override {}
    void emit_cop0_status_read(int reg) override;
    void emit_cop0_status_write(int reg) override;
    void emit_cop1_cs_read(int reg) override;
    void emit_cop1_cs_write(int reg) override;
    void emit_muldiv(InstrId id, int rs, int rt) override;
    void emit_syscall(std::uint32_t instruction_vram) override;
    void emit_do_break(std::uint32_t instruction_vram) override;
    void emit_pause_self() override;
    void emit_trigger_event(std::uint32_t event_index) override;
    void emit_comment(const std::string&) override {}

    // Called once, after the last function.
    LiveGeneratorOutput finish();

    bool errored() const { return errored_; }

    struct State;

private:
    LiveGeneratorInputs inputs_;
    std::unique_ptr<State> state_;
    bool errored_ = false;
};

// The translator core run on a live generator for one function.
bool translate_function_live(LiveGenerator& generator, const Context& context, std::size_t function_index,
                             std::ostream& text_out, std::span<std::vector<std::uint32_t>> static_function_targets,
                             bool tag_reference_relocations);

// Where a syscall in generated code leads: prints the instruction's address and ends the
// program with status 1.
[[noreturn]] void report_syscall(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t vram);

}  // namespace Mipsweave
