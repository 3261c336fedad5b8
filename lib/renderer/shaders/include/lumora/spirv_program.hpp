#pragma once
// One SPIR-V module held as an instruction graph: every id resolved, dependency lists
// between instructions, degrees and an order by dependency level, so that a specialiser
// can write specialised copies of it quickly and on many threads at once.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lumora {

// The value words of one specialisation constant, by its SpecId.
struct SpecConstant {
    std::uint32_t specId = 0;
    std::vector<std::uint32_t> values;
};

class SpirvProgram {
public:
    static constexpr std::uint32_t none = 0xFFFFFFFF;

    struct Instruction {
        std::uint32_t wordIndex;
        std::uint32_t adjacentListIndex;
    };

    struct ListNode {
        std::uint32_t instructionIndex;
        std::uint32_t nextListIndex;
    };

    struct Specialization {
        std::uint32_t constantInstructionIndex;
        std::uint32_t decorationInstructionIndex;
    };

    // The module is neither copied nor owned: its words must outlive the program.
    // Prints one message to the standard error stream and returns false when the
    // module is malformed or uses an instruction this parser does not handle.
    bool parse(const void* data, std::size_t sizeInBytes);

    // Writes a copy of the parsed module into `output` (little-endian words) with the given
    // constants' values in place of their specialisation constants. With `optimize`, folds
    // the integer and boolean results the values decide, turns branches and switches on a
    // known value into unconditional ones, drops what can no longer be reached or used, and
    // strips debug names. Prints one message, leaves `output` empty and returns false on
    // failure. Safe to call from many threads at once on one program.
    bool specialize(const SpecConstant* constants, std::uint32_t constantCount, std::vector<std::uint8_t>& output,
                    bool optimize) const;

    const std::uint32_t* words = nullptr;
    std::uint64_t wordCount = 0;
    std::vector<Instruction> instructions;
    std::vector<std::uint32_t> inDegrees;
    std::vector<std::uint32_t> outDegrees;
    std::vector<std::uint32_t> instructionOrder;
    std::vector<std::uint32_t> results;
    std::vector<Specialization> specializations;
    std::vector<std::uint32_t> decorations;
    std::vector<std::uint32_t> phis;
    std::vector<ListNode> listNodes;
    std::uint32_t defaultSwitchId = none;

private:
    bool parseWords(const void* data, std::size_t sizeInBytes);
    bool processInstructions();
    bool sortInstructions();

    bool checkOperands(std::uint32_t instructionIndex);
    bool checkControlFlow(std::uint32_t instructionIndex, bool& hasSwitch);
    bool recordSpecId(std::uint32_t instructionIndex);
    bool definedId(std::uint32_t id) const;
    void addEdge(std::uint32_t from, std::uint32_t to);
};

}  // namespace Lumora
