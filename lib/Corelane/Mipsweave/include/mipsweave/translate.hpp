#pragma once
// The translator core: turns the functions of a Context into generator operations.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <span>
#include <vector>

#include "mipsweave/analysis.hpp"
#include "mipsweave/context.hpp"
#include "mipsweave/decoder.hpp"
#include "mipsweave/generator.hpp"

namespace Mipsweave {

// Decodes, analyses and translates function `function_index` of `context`. `text_out`
// receives plain-text rendering aids; `static_function_targets` (one list per section)
// collects call targets inside a section where no known function starts.
bool translate_function(Generator& generator, const Context& context, std::size_t function_index,
                        std::ostream& text_out, std::span<std::vector<std::uint32_t>> static_function_targets,
                        bool tag_reference_relocations);

// What every instruction of one function translation shares.
struct FunctionTranslation {
    Generator& generator;
    const Context& context;
    const Function& function;
    std::size_t function_index;
    const std::vector<JumpTable>& jump_tables;
    const std::set<std::uint32_t>& skipped_instructions;
    const std::vector<Instruction>& instructions;
    std::ostream& text_out;
    bool tag_reference_relocations;
    std::span<std::vector<std::uint32_t>> static_function_targets;
};

// Translates instruction k. A control transfer translates its delay slot (instruction
// k + 1) ahead of itself; `needs_link_branch` and `is_branch_likely` tell the caller how to
// guard that slot's second copy.
bool translate_instruction(const FunctionTranslation& function, std::size_t k, bool indent, bool emit_link_branch,
                           int link_counter, std::size_t reloc_cursor, bool& needs_link_branch, bool& is_branch_likely);

}  // namespace Mipsweave
