#pragma once
// SPIR-V modules assembled from the test folder at build time, and small helpers to find
// and change their instructions.

#include "lumora/spirv_program.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Lumora::Testing {

struct ParseOutcome {
    bool parsed;
    std::string message;
};

// Parses the module and returns what parse printed to the standard error stream.
ParseOutcome parseCapturingErrors(SpirvProgram& program, const std::vector<std::uint32_t>& module);

std::vector<std::uint32_t> loadModule(const std::string& name);

// Word index of the `occurrence`-th instruction (from 0) with the opcode; fails the test
// and returns 0 when there is none.
std::uint32_t findInstruction(const std::vector<std::uint32_t>& module, std::uint32_t opcode, int occurrence = 0);

struct SpecializeOutcome {
    bool specialized;
    std::string message;
    std::vector<std::uint32_t> words;
};

// Specialises the program and returns what specialize printed and wrote, as words.
SpecializeOutcome specializeCapturingErrors(const SpirvProgram& program, const std::vector<SpecConstant>& constants,
                                            bool optimize);

// The validator's messages for the module under the Vulkan 1.0 rules (SPIR-V 1.3 rules
// when `vulkan` is false); empty when it is valid.
std::string validationErrors(const std::vector<std::uint32_t>& module, bool vulkan = false);

// Number of instructions with the opcode.
int countInstructions(const std::vector<std::uint32_t>& module, std::uint32_t opcode);

// Word indices of every instruction's first word, in module order.
std::vector<std::uint32_t> instructionStarts(const std::vector<std::uint32_t>& module);

}  // namespace Lumora::Testing
