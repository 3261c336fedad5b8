#pragma once
// What this renderer needs to know about single SPIR-V instructions: the opcodes it
// handles, their names, and where their id operands and branch targets lie.

#include <cstdint>

namespace Lumora::Spirv {

inline constexpr std::uint32_t magicNumber = 0x07230203;
inline constexpr std::uint32_t headerWordCount = 5;

inline std::uint32_t opcodeOf(std::uint32_t firstWord) { return firstWord & 0xFFFF; }
inline std::uint32_t wordCountOf(std::uint32_t firstWord) { return firstWord >> 16; }

inline bool isOpcodeInRange(std::uint32_t opcode, std::uint32_t first, std::uint32_t last) {
    return opcode >= first && opcode <= last;
}

// Whether the renderer's SPIR-V programs may contain the opcode.
bool isSupportedOpcode(std::uint32_t opcode);

// The grammar's name of the opcode ("OpIAdd"), or "Unknown".
const char* opcodeName(std::uint32_t opcode);

struct ResultLayout {
    bool hasResult;
    bool hasResultType;
};
ResultLayout resultLayoutOf(std::uint32_t opcode);

// Word positions, counted from the instruction's first word, of the ids an instruction
// reads, never past its last word. Result types are not included.
class IdOperands {
public:
    IdOperands(const std::uint32_t* instruction, std::uint32_t wordCount);
    bool next(std::uint32_t& wordPosition);

private:
    const std::uint32_t* instruction_;
    std::uint32_t wordCount_;
    std::uint32_t position_;
    std::uint32_t remaining_;
    std::uint32_t stride_;
    std::uint32_t operandIndex_ = 0;
    std::uint32_t literalIndex_;
    bool stringLiteral_;
};

// Word positions of the labels a branch or merge instruction names, never past its last
// word. Other instructions have none.
class ControlFlowTargets {
public:
    ControlFlowTargets(const std::uint32_t* instruction, std::uint32_t wordCount);
    bool next(std::uint32_t& wordPosition);

private:
    std::uint32_t wordCount_;
    std::uint32_t position_;
    std::uint32_t stride_;
    std::uint32_t last_;
};

bool isControlFlow(std::uint32_t opcode);

}  // namespace Lumora::Spirv
