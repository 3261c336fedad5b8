#pragma once
// One call of translate_instruction, shared by the data and the control-transfer halves.

#include <cstdint>
#include <optional>
#include <span>

#include "mipsweave/translate.hpp"

namespace Mipsweave {

// The relocation that applies to one instruction, as the translator uses it.
struct InstructionReloc {
    bool has_reloc = false;
    std::uint8_t type = 0;
    std::uint16_t section = 0;
    std::uint32_t target_offset = 0;
    std::optional<std::uint32_t> symbol_index;
};

struct InstructionStep {
    const FunctionTranslation& f;
    std::size_t k;
    const Instruction& instruction;
    bool indent;
    int link_counter;
    std::size_t reloc_cursor;
    InstructionReloc reloc;
    InstructionContext fields;
    bool& needs_link_branch;
    bool& is_branch_likely;

    std::uint32_t vram() const { return instruction.vram(); }
    // The generator, after the indentation the text output carries before each operation.
    Generator& emit() const {
        f.text_out << "    ";
        return f.generator;
    }
};

std::span<const Reloc> section_relocs(const FunctionTranslation& f);

// The control-transfer instructions; nullopt for any other instruction.
std::optional<bool> translate_control_transfer(InstructionStep& step);

}  // namespace Mipsweave
