/*
 * Translates one function into generator output. It starts the function, optionally traces entry,
 * and stops at once for stubs. Words are decoded in host order, and branch and j targets are
 * collected as labels. Analysis then finds jump tables: their entries become labels too, and their
 * table-loading lw instructions are marked as skipped. The main loop visits instructions in
 * address order. It places due labels, advances the reloc cursor and calls translate_instruction,
 * carrying each step's link and likely flags into the next step. Any failure prints a message and
 * returns false.
 */
#include <fmt/format.h>
#include <fmt/ostream.h>
#include <bit>
#include <cstdio>

#include "mipsweave/translate.hpp"

namespace Mipsweave {
namespace {

// Words are kept in the console's byte order.
std::uint32_t host_order(std::uint32_t stored) {
    // Little-endian hosts swap the bytes; big-endian hosts use the stored word as is.
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap32(stored);
    return stored;
}

// Prints the message with the function name to stderr, resets the stream's state flags and returns
// false, so callers can write `return fail(...)`.
bool fail(std::ostream& text_out, std::string_view format, const std::string& function_name) {
    fmt::print(stderr, fmt::runtime(format), function_name);
    text_out.clear();
    return false;
}

}  // namespace

bool translate_function(Generator& generator, const Context& context, std::size_t function_index,
                        std::ostream& text_out, std::span<std::vector<std::uint32_t>> static_function_targets,
                        bool tag_reference_relocations) {
    const Function& function = context.functions.at(function_index);
    generator.emit_function_start(function.name, function_index);
    if (context.trace_calls) text_out << "    TRACE_ENTRY()\n";
    if (function.is_stub) {
        generator.emit_function_end();
        return true;
    }

    std::vector<Instruction> instructions;
    instructions.reserve(function.words.size());
    // Key -1 holds text placed before the first instruction; key k is printed before instruction k
    // by translate_instruction.
    if (const auto text = function.inserted_text.find(-1); text != function.inserted_text.end()) {
        fmt::print(text_out, "    {}\n", text->second);
    }
    std::set<std::uint32_t> branch_labels;
    for (std::size_t k = 0; k < function.words.size(); ++k) {
        const Instruction& in =
            instructions.emplace_back(host_order(function.words[k]), function.vram + static_cast<std::uint32_t>(4 * k));
        // Every target of an instruction reporting is_branch, and of j, gets a label; the set also
        // removes duplicates.
        if (in.is_branch() || in.id() == InstrId::cpu_j) branch_labels.insert(in.branch_vram());
    }

    std::vector<JumpTable> jump_tables;
    if (!analyze_function(context, function, instructions, jump_tables)) {
        return fail(text_out, "Failed to analyze {}\n", function.name);
    }
    std::set<std::uint32_t> skipped_instructions;
    for (const JumpTable& table : jump_tables) {
        // The table's lw is translated as addiu later, and every table entry needs a label for the
        // switch cases.
        skipped_instructions.insert(table.lw_vram);
        branch_labels.insert(table.entries.begin(), table.entries.end());
    }

    const FunctionTranslation translation{generator,
                                          context,
                                          function,
                                          function_index,
                                          jump_tables,
                                          skipped_instructions,
                                          instructions,
                                          text_out,
                                          tag_reference_relocations,
                                          static_function_targets};
    // Falls back to an empty span when the function's section index is out of range.
    const std::span<const Reloc> relocs = function.section_index < context.sections.size()
                                              ? context.sections[function.section_index].relocs
                                              : std::span<const Reloc>();
    // branch_labels is sorted and vram only increases, so one forward iterator over it is enough.
    auto next_label = branch_labels.begin();
    std::size_t reloc_cursor = 0;
    int skip_counter = 0;
    int link_counter = 0;
    bool needs_link_branch = false;
    bool is_branch_likely = false;
    for (std::size_t k = 0; k < instructions.size(); ++k) {
        const std::uint32_t vram = instructions[k].vram();
        // Both flags come from the previous instruction and must be read before
        // translate_instruction overwrites them.
        const bool emit_link_branch = needs_link_branch;
        const bool prev_likely = is_branch_likely;
        // After a branch-likely, this instruction is its delay slot; the not-taken path jumps over
        // it to skip_N, which is placed after it.
        if (prev_likely) generator.emit_goto(fmt::format("skip_{}", skip_counter));
        // Every label at or below vram is emitted here, so a label between instructions, or below
        // the first one, is still emitted before the next instruction.
        for (; next_label != branch_labels.end() && *next_label <= vram; ++next_label) {
            generator.emit_label(fmt::format("L_{:08X}", *next_label));
        }
        while (reloc_cursor + 1 < relocs.size() && relocs[reloc_cursor].address < vram) ++reloc_cursor;
        // The cursor now rests on the first reloc at or after vram, or on the last reloc. The
        // callee writes this instruction's link and likely flags into the two references.
        if (!translate_instruction(translation, k, false, emit_link_branch, link_counter, reloc_cursor,
                                   needs_link_branch, is_branch_likely)) {
            return fail(text_out, "Error in translating {}, clearing output file\n", function.name);
        }
        if (prev_likely) {
            text_out << "    ";
            generator.emit_label(fmt::format("skip_{}", skip_counter));
            ++skip_counter;
        }
        // The after_N label was placed by this step, so the next call needs a fresh number.
        if (emit_link_branch) ++link_counter;
    }
    generator.emit_function_end();
    return true;
}

}  // namespace Mipsweave
