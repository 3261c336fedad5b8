/*
 * Parses a SPIR-V binary into per-instruction records and a dependency graph, then orders the
 * instructions by dependency depth. parse clears all state and runs parseWords,
 * processInstructions and sortInstructions in that order, stopping at the first failure; each
 * failure prints a message to stderr. parseWords checks the header, splits the words into
 * instructions and fills results so each result id maps to its defining instruction.
 * processInstructions needs that full table to add edges from types, operands, phi parents and
 * branch targets, and it records SpecId decorations. sortInstructions rejects a cyclic graph and
 * fills instructionOrder with instruction indices grouped by their longest chain of dependencies.
 */
#include "lumora/spirv_program.hpp"

#include "lumora/spirv_instruction.hpp"

#include <spirv/unified1/spirv.hpp>

#include <algorithm>
#include <cstdio>

namespace Lumora {

namespace {

constexpr std::uint32_t maxVersion = 0x00010600;
// The SPIR-V universal limit on the id bound: larger bounds are refused before any table is
// sized from them.
constexpr std::uint32_t maxIdBound = 0x3FFFFF;
// Specialisation ids index a table; an id of 0xFFFFFFFF would wrap its size to zero.
constexpr std::uint32_t maxSpecId = 0xFFFF;

bool fail(const char* message) {
    std::fputs(message, stderr);
    return false;
}

bool failWith(const char* format, std::uint32_t value) {
    std::fprintf(stderr, format, value);
    return false;
}

}  // namespace

bool SpirvProgram::parse(const void* data, std::size_t sizeInBytes) {
    // Every member is reset first, so a failed parse leaves no state from an earlier module mixed
    // with the new one.
    words = nullptr;
    wordCount = 0;
    instructions.clear();
    inDegrees.clear();
    outDegrees.clear();
    instructionOrder.clear();
    results.clear();
    specializations.clear();
    decorations.clear();
    phis.clear();
    listNodes.clear();
    defaultSwitchId = none;
    return parseWords(data, sizeInBytes) && processInstructions() && sortInstructions();
}

bool SpirvProgram::parseWords(const void* data, std::size_t sizeInBytes) {
    // words points into the caller's buffer, which must outlive this program's use of it. A
    // trailing partial word is dropped by the division.
    words = static_cast<const std::uint32_t*>(data);
    wordCount = sizeInBytes / 4;
    if (sizeInBytes < Spirv::headerWordCount * 4) {
        return fail("Not enough words in SPIR-V.\n");
    }
    if (words[0] != Spirv::magicNumber) {
        return fail("Invalid SPIR-V Magic Number on header.\n");
    }
    if (words[1] > maxVersion) {
        return failWith("SPIR-V Version is too new for the library. Max version for the library is 0x%X.\n",
                        maxVersion);
    }
    const std::uint32_t bound = words[3];
    if (bound > maxIdBound) {
        return failWith("SPIR-V Parsing error. Id bound %u is above the SPIR-V limit.\n", bound);
    }
    // The reservation is only a hint, capped by the word count that no instruction count can
    // exceed, so a large bound in a tiny file reserves little.
    const std::size_t expectedInstructions = std::min<std::uint64_t>(bound, wordCount);
    instructions.reserve(expectedInstructions);
    listNodes.reserve(expectedInstructions);
    // results holds, for each result id, the index of its defining instruction, or none while
    // undefined. A repeated id keeps the later definition.
    results.assign(bound, none);

    for (std::uint64_t wordIndex = Spirv::headerWordCount; wordIndex < wordCount;) {
        const std::uint32_t first = words[wordIndex];
        const std::uint32_t opcode = Spirv::opcodeOf(first);
        const std::uint32_t count = Spirv::wordCountOf(first);
        // A count of zero would never advance wordIndex, and a count past the remaining words
        // would read beyond the buffer, so both end the parse.
        if (count == 0 || count > wordCount - wordIndex) {
            std::fprintf(stderr,
                         "SPIR-V Parsing error. Instruction at word %llu has an invalid word "
                         "count of %u.\n",
                         static_cast<unsigned long long>(wordIndex), count);
            return false;
        }
        const auto index = static_cast<std::uint32_t>(instructions.size());
        const Spirv::ResultLayout layout = Spirv::resultLayoutOf(opcode);
        if (layout.hasResult) {
            // The result id follows the result type when there is one: it is word 1 of OpTypeInt
            // but word 2 of OpIAdd.
            const std::uint32_t resultWord = layout.hasResultType ? 2 : 1;
            if (resultWord >= count) {
                return failWith(
                    "SPIR-V Parsing error. Instruction %u is too short for its "
                    "result.\n",
                    index);
            }
            const std::uint32_t id = words[wordIndex + resultWord];
            if (id >= bound) {
                return failWith("SPIR-V Parsing error. Invalid Result ID: %u.\n", id);
            }
            results[id] = index;
        }
        if (opcode == spv::OpDecorate || opcode == spv::OpMemberDecorate) {
            decorations.push_back(index);
        } else if (opcode == spv::OpPhi) {
            phis.push_back(index);
        }
        instructions.push_back({static_cast<std::uint32_t>(wordIndex), none});
        wordIndex += count;
    }
    return true;
}

bool SpirvProgram::definedId(std::uint32_t id) const { return id < results.size() && results[id] != none; }

// Edges live in listNodes as singly linked lists with the newest node at the head, so an
// instruction's edges are walked newest first. An edge from → to means `to` must be ordered after
// `from`.
void SpirvProgram::addEdge(std::uint32_t from, std::uint32_t to) {
    Instruction& source = instructions[from];
    listNodes.push_back({to, source.adjacentListIndex});
    source.adjacentListIndex = static_cast<std::uint32_t>(listNodes.size() - 1);
}

bool SpirvProgram::processInstructions() {
    bool hasSwitch = false;
    for (std::uint32_t i = 0; i < instructions.size(); ++i) {
        const std::uint32_t* instruction = words + instructions[i].wordIndex;
        const std::uint32_t opcode = Spirv::opcodeOf(instruction[0]);
        if (!Spirv::isSupportedOpcode(opcode)) {
            std::fprintf(stderr, "%s is not supported yet.\n", Spirv::opcodeName(opcode));
            return false;
        }
        // A type may be defined anywhere in the module, because parseWords already filled results
        // for every instruction. The edge orders the type's definition before its user.
        if (Spirv::resultLayoutOf(opcode).hasResultType) {
            // The result id at word 2 was checked by parseWords, so word 1 exists.
            const std::uint32_t typeId = instruction[1];
            if (typeId >= results.size()) {
                return failWith("SPIR-V Parsing error. Invalid Type ID: %u.\n", typeId);
            }
            if (results[typeId] == none) {
                return failWith("SPIR-V Parsing error. Result %u is not valid.\n", typeId);
            }
            addEdge(results[typeId], i);
            const std::uint32_t typeOpcode = Spirv::opcodeOf(words[instructions[results[typeId]].wordIndex]);
            // The first OpConstant of integer type is kept, by its own result id at word 2. It is
            // required only once a switch has been seen.
            if (opcode == spv::OpConstant && defaultSwitchId == none && typeOpcode == spv::OpTypeInt) {
                defaultSwitchId = instruction[2];
            }
        }
        if (!checkOperands(i) || !checkControlFlow(i, hasSwitch)) {
            return false;
        }
        // The word count test makes sure word 2, the decoration kind, exists before it is compared
        // with SpecId.
        if (opcode == spv::OpDecorate && Spirv::wordCountOf(instruction[0]) > 2 &&
            instruction[2] == spv::DecorationSpecId && !recordSpecId(i)) {
            return false;
        }
    }
    if (hasSwitch && defaultSwitchId == none) {
        return fail(
            "Unable to find an OpConstantInt to use as replacement for switches. Adding "
            "this instruction automatically is not supported yet.\n");
    }
    return true;
}

bool SpirvProgram::checkOperands(std::uint32_t i) {
    const std::uint32_t* instruction = words + instructions[i].wordIndex;
    const std::uint32_t count = Spirv::wordCountOf(instruction[0]);
    Spirv::IdOperands operands(instruction, count);
    for (std::uint32_t position; operands.next(position);) {
        const std::uint32_t id = instruction[position];
        if (id >= results.size()) {
            return failWith("SPIR-V Parsing error. Invalid Operand ID: %u.\n", id);
        }
        if (results[id] == none) {
            return failWith("SPIR-V Parsing error. Result %u is not valid.\n", id);
        }
        addEdge(results[id], i);
    }
    // Words 4, 6, ... of OpPhi are parent labels, and each one gets an edge to the phi.
    if (Spirv::opcodeOf(instruction[0]) == spv::OpPhi) {
        for (std::uint32_t position = 4; position < count; position += 2) {
            const std::uint32_t parent = instruction[position];
            if (!definedId(parent)) {
                return failWith("SPIR-V Parsing error. Invalid Parent ID: %u.\n", parent);
            }
            addEdge(results[parent], i);
        }
    }
    return true;
}

bool SpirvProgram::checkControlFlow(std::uint32_t i, bool& hasSwitch) {
    const std::uint32_t* instruction = words + instructions[i].wordIndex;
    const std::uint32_t opcode = Spirv::opcodeOf(instruction[0]);
    if (!Spirv::isControlFlow(opcode)) {
        return true;
    }
    Spirv::ControlFlowTargets targets(instruction, Spirv::wordCountOf(instruction[0]));
    for (std::uint32_t position; targets.next(position);) {
        const std::uint32_t label = instruction[position];
        if (!definedId(label)) {
            return failWith("SPIR-V Parsing error. Invalid Operand ID: %u.\n", label);
        }
        // Branch edges run from the branch to its target label, so a label is ordered after every
        // branch that names it.
        addEdge(i, results[label]);
    }
    hasSwitch = hasSwitch || opcode == spv::OpSwitch;
    return true;
}

bool SpirvProgram::recordSpecId(std::uint32_t i) {
    const std::uint32_t* instruction = words + instructions[i].wordIndex;
    const std::uint32_t target = instruction[1];
    if (!definedId(target)) {
        return failWith("SPIR-V Parsing error. Invalid Operand ID: %u.\n", target);
    }
    if (Spirv::wordCountOf(instruction[0]) < 4) {
        return failWith("SPIR-V Parsing error. Decoration %u has no SpecId.\n", i);
    }
    const std::uint32_t specId = instruction[3];
    if (specId > maxSpecId) {
        return failWith("SPIR-V Parsing error. SpecId %u is too large.\n", specId);
    }
    // The table grows to specId + 1 entries, filling gaps with {none, none}. SpecId 3 on an empty
    // table gives four entries, the first three unset. A repeated SpecId keeps the later
    // decoration.
    if (specializations.size() <= specId) {
        specializations.resize(specId + 1, Specialization{none, none});
    }
    specializations[specId] = {results[target], i};
    return true;
}

bool SpirvProgram::sortInstructions() {
    const auto count = static_cast<std::uint32_t>(instructions.size());
    inDegrees.assign(count, 0);
    outDegrees.assign(count, 0);
    // Degrees count edges, so one instruction that uses an id twice adds two.
    for (std::uint32_t from = 0; from < count; ++from) {
        for (std::uint32_t node = instructions[from].adjacentListIndex; node != none;
             node = listNodes[node].nextListIndex) {
            ++inDegrees[listNodes[node].instructionIndex];
            ++outDegrees[from];
        }
    }

    // Kahn's algorithm runs on a copy of the in-degrees, with a stack, so the member inDegrees
    // stay intact. Each instruction is pushed once its last predecessor has been popped.
    std::vector<std::uint32_t> pending = inDegrees;
    std::vector<std::uint32_t> stack;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (pending[i] == 0) {
            stack.push_back(i);
        }
    }
    std::vector<std::uint32_t> sorted;
    sorted.reserve(count);
    while (!stack.empty()) {
        const std::uint32_t from = stack.back();
        stack.pop_back();
        sorted.push_back(from);
        for (std::uint32_t node = instructions[from].adjacentListIndex; node != none;
             node = listNodes[node].nextListIndex) {
            if (--pending[listNodes[node].instructionIndex] == 0) {
                stack.push_back(listNodes[node].instructionIndex);
            }
        }
    }
    // Instructions that were never popped lie on or behind a cycle, since their pending count
    // never reached zero.
    if (sorted.size() < count) {
        return fail(
            "Sorting shader failed, possibly due to a cyclic dependency in the "
            "instruction graph (possibly from loop operations).\n");
    }

    // An instruction's level is the length of its longest chain of predecessors. Walking in
    // topological order finishes every predecessor before it propagates. For example, a type, a
    // constant of that type and an add using the constant get levels 0, 1 and 2.
    std::vector<std::uint32_t> levels(count, 0);
    for (const std::uint32_t from : sorted) {
        for (std::uint32_t node = instructions[from].adjacentListIndex; node != none;
             node = listNodes[node].nextListIndex) {
            std::uint32_t& level = levels[listNodes[node].instructionIndex];
            level = std::max(level, levels[from] + 1);
        }
    }
    instructionOrder.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        instructionOrder[i] = i;
    }
    // A stable sort by level keeps module order within a level. sorted itself only drives the
    // level pass.
    std::stable_sort(instructionOrder.begin(), instructionOrder.end(),
                     [&levels](std::uint32_t a, std::uint32_t b) { return levels[a] < levels[b]; });
    return true;
}

}  // namespace Lumora
