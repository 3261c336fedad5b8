// Turns the emitted functions into executable code and hands out what binding needs.

#include <cstring>

#include "executable_memory.hpp"
#include "live_state.hpp"

namespace Mipsweave {

using namespace asmjit;

namespace {

// Copies the text with its terminating null, giving a C string owned by the returned array.
std::unique_ptr<char[]> copy_string(const std::string& text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

// The out-of-range exits of every jump table, after the last function. They return from
// whichever function jumped to them, which works because all functions share one frame.
void emit_switch_error_exits(x86::Assembler& as, const std::vector<SwitchErrorExit>& exits,
                             const LiveGeneratorInputs& inputs, std::vector<std::unique_ptr<char[]>>& owned_strings) {
    // With no exits nothing is emitted, not even the shared epilogue.
    if (exits.empty()) return;
    Label leave = as.newLabel();
    // One copy per distinct function name; later exits of the same function reuse the first
    // pointer, which stays valid because owned_strings owns the arrays and moving the vector does
    // not move them.
    std::unordered_map<std::string, const char*> names;
    for (const SwitchErrorExit& exit : exits) {
        auto name = names.find(exit.function_name);
        if (name == names.end()) {
            owned_strings.push_back(copy_string(exit.function_name));
            name = names.emplace(exit.function_name, owned_strings.back().get()).first;
        }
        as.bind(exit.exit);
        // switch_error receives the function name, the instruction's vram and the jump table's
        // vram in rdi, esi and edx.
        as.mov(x86::rdi, reinterpret_cast<std::uint64_t>(name->second));
        as.mov(x86::esi, exit.instruction_vram);
        as.mov(x86::edx, exit.jump_table_vram);
        call_native(as, reinterpret_cast<const void*>(inputs.switch_error));
        // Every exit continues to a single shared epilogue placed after the last exit.
        as.jmp(leave);
    }
    as.bind(leave);
    emit_epilogue(as);
}

}  // namespace

// Returns a default output, with good false, after any earlier error or when a call targets a
// function whose body was never emitted, since that label would stay unbound.
LiveGeneratorOutput LiveGenerator::finish() {
    auto& state = *state_;
    if (errored_) return {};
    for (std::size_t index : state.pending_calls) {
        if (!state.function_started[index]) return {};
    }
    LiveGeneratorOutput output;
    // The exits go after the last function; the list is then cleared so a second finish does not
    // emit them again.
    emit_switch_error_exits(state.as, state.switch_errors, inputs_, output.owned_strings);
    state.switch_errors.clear();
    // Flattening lays out the sections and resolving links patches label references before the
    // size is read.
    if (state.assembler_errors.failed || state.code.flatten() != kErrorOk ||
        state.code.resolveUnresolvedLinks() != kErrorOk) {
        return {};
    }
    const std::size_t size = state.code.codeSize();
    std::uint64_t base = 0;
    // The callback gets the new memory, relocates the code to its address and copies it in; base
    // keeps that address for the label lookups below.
    const ExecutableBlock block = make_executable(size, [&](std::uint8_t* memory) {
        base = reinterpret_cast<std::uint64_t>(memory);
        return state.code.relocateToBase(base) == kErrorOk &&
               state.code.copyFlattenedData(memory, size, CopySectionFlags::kPadSectionBuffer) == kErrorOk;
    });
    if (block.base == nullptr) return {};
    output.code = block.base;
    output.code_size = size;
    output.code_reservation = block.reserved;

    // A label's absolute address is the code base plus its offset in the flattened code.
    const auto address_of = [&](const Label& label) { return base + state.code.labelOffsetFromBase(label); };
    output.functions.reserve(state.function_labels.size());
    for (std::size_t i = 0; i < state.function_labels.size(); ++i) {
        // Functions never emitted get a null entry, so the vector keeps one entry per function
        // index.
        output.functions.push_back(state.function_started[i]
                                       ? reinterpret_cast<MipsFunction>(address_of(state.function_labels[i]))
                                       : nullptr);
    }
    output.reference_symbol_jumps = std::move(state.reference_calls);
    output.import_jumps.reserve(state.import_calls.size());
    output.import_jumps = std::move(state.import_calls);
    for (ResolvedJumpTable& table : state.jump_tables) {
        // Each jump table array receives the absolute address of each target label, now that the
        // code has a fixed base.
        for (std::size_t i = 0; i < table.labels.size(); ++i) table.table[i] = address_of(*table.labels[i]);
        output.jump_table_arrays.push_back(std::move(table.table));
    }
    state.jump_tables.clear();
    // The call slots whose addresses the code reads pass to the output, which keeps them alive as
    // long as the code.
    output.call_slot_blocks = std::move(state.call_slot_blocks);
    output.good = true;
    return output;
}

LiveGeneratorOutput::LiveGeneratorOutput(LiveGeneratorOutput&& other) noexcept { *this = std::move(other); }

LiveGeneratorOutput& LiveGeneratorOutput::operator=(LiveGeneratorOutput&& other) noexcept {
    // Without this check, release would free the code that is about to be kept.
    if (this == &other) return *this;
    // The current code and tables are freed before the other's are taken.
    release();
    good = std::exchange(other.good, false);
    owned_strings = std::move(other.owned_strings);
    jump_table_arrays = std::move(other.jump_table_arrays);
    code = std::exchange(other.code, nullptr);
    code_size = std::exchange(other.code_size, 0);
    code_reservation = std::exchange(other.code_reservation, 0);
    functions = std::move(other.functions);
    reference_symbol_jumps = std::move(other.reference_symbol_jumps);
    import_jumps = std::move(other.import_jumps);
    call_slot_blocks = std::move(other.call_slot_blocks);
    // The source's vectors are emptied explicitly so it holds nothing after the move.
    other.functions.clear();
    other.reference_symbol_jumps.clear();
    other.import_jumps.clear();
    return *this;
}

LiveGeneratorOutput::~LiveGeneratorOutput() { release(); }

void LiveGeneratorOutput::release() {
    // Frees the executable reservation, then resets every field so the object reads as an empty,
    // failed output.
    free_executable({code, code_reservation});
    code = nullptr;
    code_size = 0;
    code_reservation = 0;
    import_jumps.clear();
    reference_symbol_jumps.clear();
    functions.clear();
    jump_table_arrays.clear();
    owned_strings.clear();
    call_slot_blocks.clear();
    good = false;
}

// Writes the target's address into the call slot recorded for that reference symbol; generated
// code reads the slot at each call.
void LiveGeneratorOutput::set_reference_symbol_jump(std::size_t index, MipsFunction target) {
    *reference_symbol_jumps[index].second = reinterpret_cast<std::uint64_t>(target);
}

void LiveGeneratorOutput::populate_import_symbol_jumps(std::size_t import_index, MipsFunction target) {
    // An import can be called from many places; every slot recorded for the index gets the same
    // target.
    const auto [begin, end] = import_jumps.equal_range(import_index);
    for (auto it = begin; it != end; ++it) *it->second = reinterpret_cast<std::uint64_t>(target);
}

}  // namespace Mipsweave
