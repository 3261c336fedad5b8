#pragma once
// The MIPS III decoder with the coprocessor-0 and coprocessor-1 instructions: identifier,
// fields, immediate, branch target, flags and the assembly text used in comments and
// messages. Decoding is driven by the table in instruction_list.inc.

#include <cstdint>
#include <string>
#include <string_view>

namespace Mipsweave {

// General-purpose registers with a role of their own in the game's calling convention.
inline constexpr int reg_gp = 28;
inline constexpr int reg_sp = 29;
inline constexpr int reg_ra = 31;

enum class InstrId : std::uint16_t {
#define MIPSWEAVE_INSTRUCTION(name, ...) name,
#include "mipsweave/instruction_list.inc"
#undef MIPSWEAVE_INSTRUCTION
    invalid,
};

class Instruction {
public:
    Instruction() = default;
    // Decodes a word in host order (already byte-swapped from the console's order).
    Instruction(std::uint32_t word, std::uint32_t vram);

    InstrId id() const { return id_; }
    std::uint32_t word() const { return word_; }
    std::uint32_t vram() const { return vram_; }

    int rs() const { return static_cast<int>((word_ >> 21) & 31); }
    int rt() const { return static_cast<int>((word_ >> 16) & 31); }
    int rd() const { return static_cast<int>((word_ >> 11) & 31); }
    int sa() const { return static_cast<int>((word_ >> 6) & 31); }
    int fs() const { return rd(); }
    int ft() const { return rt(); }
    int fd() const { return sa(); }
    std::int16_t imm16() const { return static_cast<std::int16_t>(word_ & 0xFFFF); }

    bool is_branch() const;
    bool writes_rd() const;
    bool writes_rt() const;
    // Target of a branch or of j/jal; meaningless for other instructions.
    std::uint32_t branch_vram() const;

    std::string_view mnemonic() const;
    // Mnemonic and operands; a branch or j names its target as "L_XXXXXXXX", jal as
    // "0xXXXXXXXX".
    std::string disassemble() const;

private:
    std::uint32_t word_ = 0;
    std::uint32_t vram_ = 0;
    InstrId id_ = InstrId::invalid;
};

std::string_view mnemonic_of(InstrId id);

}  // namespace Mipsweave
