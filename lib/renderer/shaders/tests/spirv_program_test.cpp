/*
 * Parses SPIR-V fixture modules into a SpirvProgram and checks either the error message captured
 * from the parse or the tables the parse fills: instruction indices, specialization slots,
 * decorations, phis, result ids, graph degrees and the sorted instruction order. Modules are
 * loaded by name, and some tests patch single words first to provoke one failure. The Testing
 * helpers find instructions by opcode and return word offsets. indexAt turns such an offset into
 * the instruction index that the program's tables hold. Some tests reuse one SpirvProgram across
 * parses, so the last test checks that a second parse clears what the first one left.
 */
#include "lumora/spirv_program.hpp"
#include "module_files.hpp"

#include <gtest/gtest.h>
#include <spirv/unified1/spirv.hpp>

#include <algorithm>

namespace Lumora {
namespace {

using Testing::findInstruction;
using Testing::instructionStarts;
using Testing::loadModule;
using Testing::parseCapturingErrors;

// Sentinel the program stores for an absent index: an unused SpecId slot, the end of an adjacency
// list, or no switch constant.
constexpr std::uint32_t none = SpirvProgram::none;

// Instruction index of the instruction that starts at the word.
std::uint32_t indexAt(const std::vector<std::uint32_t>& module, std::uint32_t word) {
    // If the word does not start an instruction, find returns end and the result equals the
    // instruction count, which is not a valid index.
    const auto starts = instructionStarts(module);
    return static_cast<std::uint32_t>(std::find(starts.begin(), starts.end(), word) - starts.begin());
}

TEST(SpirvProgram, HeaderOnlyModuleParsesToAnEmptyProgram) {
    const auto module = loadModule("header_only");
    // A SPIR-V header is five words (magic, version, generator, bound, schema), so this module
    // holds no instruction at all.
    ASSERT_EQ(module.size(), 5u);
    SpirvProgram program;
    const auto outcome = parseCapturingErrors(program, module);
    EXPECT_TRUE(outcome.parsed) << outcome.message;
    // wordCount includes the header words, not just instruction words.
    EXPECT_EQ(program.wordCount, 5u);
    EXPECT_TRUE(program.instructions.empty());
    EXPECT_TRUE(program.instructionOrder.empty());
}

TEST(SpirvProgram, AcceptsVersionsUpToOnePointSix) {
    auto module = loadModule("selection");
    SpirvProgram program;
    // Word 1 is the version; 0x00010600 is 1.6, and 0x00010601 only sets the low byte, yet it is
    // still refused, so any word above 0x10600 counts as too new.
    module[1] = 0x00010600;
    EXPECT_TRUE(parseCapturingErrors(program, module).parsed);
    module[1] = 0x00010601;
    const auto outcome = parseCapturingErrors(program, module);
    EXPECT_FALSE(outcome.parsed);
    EXPECT_EQ(outcome.message,
              "SPIR-V Version is too new for the library. Max version for the "
              "library is 0x10600.\n");
}

TEST(SpirvProgram, RefusesAResultIdEqualToTheBound) {
    auto module = loadModule("selection");
    // Word 3 is the id bound, and every result id must lie below it; lowering it by one makes the
    // module's highest id, which the expected message takes to be bound minus one, equal to the
    // bound.
    const std::uint32_t highestId = module[3] - 1;
    module[3] = highestId;
    SpirvProgram program;
    const auto outcome = parseCapturingErrors(program, module);
    EXPECT_FALSE(outcome.parsed);
    EXPECT_EQ(outcome.message, "SPIR-V Parsing error. Invalid Result ID: " + std::to_string(highestId) + ".\n");
}

TEST(SpirvProgram, NamesUnsupportedOpcodesInItsMessage) {
    SpirvProgram program;
    auto outcome = parseCapturingErrors(program, loadModule("override_constant_true"));
    EXPECT_FALSE(outcome.parsed);
    EXPECT_EQ(outcome.message, "OpSpecConstantTrue is not supported yet.\n");

    auto module = loadModule("selection");
    const std::uint32_t executionMode = findInstruction(module, spv::OpExecutionMode);
    // An instruction's first word has the word count in the high 16 bits and the opcode in the low
    // 16; keeping the high half lets the parser still step over the instruction while the opcode
    // 0xFFFF is reported as Unknown.
    module[executionMode] = (module[executionMode] & 0xFFFF0000) | 0xFFFF;
    outcome = parseCapturingErrors(program, module);
    EXPECT_FALSE(outcome.parsed);
    EXPECT_EQ(outcome.message, "Unknown is not supported yet.\n");
}

TEST(SpirvProgram, SwitchNeedsAnIntegerConstantOfAnyWidth) {
    SpirvProgram program;
    auto outcome = parseCapturingErrors(program, loadModule("switch_without_int_constant"));
    EXPECT_FALSE(outcome.parsed);
    EXPECT_EQ(outcome.message,
              "Unable to find an OpConstantInt to use as replacement for switches. Adding this "
              "instruction automatically is not supported yet.\n");

    const auto module = loadModule("switch_with_int64_constant");
    outcome = parseCapturingErrors(program, module);
    EXPECT_TRUE(outcome.parsed) << outcome.message;
    // OpConstant's operands are the result type and then the result id, so word +2 is the id of
    // the 64-bit constant chosen for switches.
    EXPECT_EQ(program.defaultSwitchId, module[findInstruction(module, spv::OpConstant) + 2]);
}

TEST(SpirvProgram, RecordsSpecIdsDecorationsAndPhis) {
    const auto module = loadModule("selection");
    SpirvProgram program;
    ASSERT_TRUE(parseCapturingErrors(program, module).parsed);

    // The module's one SpecId is 7, and slots 0 to 6 are kept but left empty.
    ASSERT_EQ(program.specializations.size(), 8u);
    for (std::size_t specId = 0; specId < 7; ++specId) {
        EXPECT_EQ(program.specializations[specId].constantInstructionIndex, none);
        EXPECT_EQ(program.specializations[specId].decorationInstructionIndex, none);
    }
    EXPECT_EQ(program.specializations[7].constantInstructionIndex,
              indexAt(module, findInstruction(module, spv::OpSpecConstant)));
    EXPECT_EQ(program.specializations[7].decorationInstructionIndex,
              indexAt(module, findInstruction(module, spv::OpDecorate, 1)));

    EXPECT_EQ(program.decorations,
              (std::vector<std::uint32_t>{indexAt(module, findInstruction(module, spv::OpDecorate, 0)),
                                          indexAt(module, findInstruction(module, spv::OpDecorate, 1))}));
    EXPECT_EQ(program.phis, std::vector<std::uint32_t>{indexAt(module, findInstruction(module, spv::OpPhi))});
    const std::uint32_t function = findInstruction(module, spv::OpFunction);
    // results maps a result id to the index of the instruction that defines it; OpFunction's
    // result id is its word +2, after the result type.
    EXPECT_EQ(program.results[module[function + 2]], indexAt(module, function));
    EXPECT_EQ(program.defaultSwitchId, module[findInstruction(module, spv::OpConstant) + 2]);
}

TEST(SpirvProgram, AnIdUsedTwiceCountsTwiceInBothDegrees) {
    // %doubled = OpIAdd %uint %mode %mode; %mode is also the target of its SpecId decoration.
    const auto module = loadModule("selection");
    SpirvProgram program;
    ASSERT_TRUE(parseCapturingErrors(program, module).parsed);
    const std::uint32_t add = indexAt(module, findInstruction(module, spv::OpIAdd));
    const std::uint32_t mode = indexAt(module, findInstruction(module, spv::OpSpecConstant));
    // Edges are not merged: the add gets one edge from %uint and two from %mode (3), and %mode
    // sends two edges to the add and one to its decoration (3).
    EXPECT_EQ(program.inDegrees[add], 3u);
    EXPECT_EQ(program.outDegrees[mode], 3u);
}

TEST(SpirvProgram, OrdersInstructionsByDependencyLevelThenIndex) {
    SpirvProgram program;
    ASSERT_TRUE(parseCapturingErrors(program, loadModule("selection")).parsed);
    const auto& order = program.instructionOrder;
    ASSERT_EQ(order.size(), program.instructions.size());

    std::vector<std::uint32_t> position(order.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        // position inverts the order, so position[i] is where instruction i was placed.
        position[order[i]] = i;
    }
    for (std::uint32_t from = 0; from < program.instructions.size(); ++from) {
        for (std::uint32_t node = program.instructions[from].adjacentListIndex; node != none;
             node = program.listNodes[node].nextListIndex) {
            // Every edge from an instruction to one it feeds must point forward in the order.
            EXPECT_LT(position[from], position[program.listNodes[node].instructionIndex]);
        }
    }
    std::vector<std::uint32_t> roots;
    for (std::uint32_t i = 0; i < program.inDegrees.size(); ++i) {
        if (program.inDegrees[i] == 0) {
            roots.push_back(i);
        }
    }
    // All instructions with in-degree zero come first and in ascending index order, which is the
    // first level of the sort.
    EXPECT_EQ(std::vector<std::uint32_t>(order.begin(), order.begin() + roots.size()), roots);
}

TEST(SpirvProgram, ALoopCarriedPhiIsACycle) {
    SpirvProgram program;
    // The phi in the loop takes a value defined later in the loop body, which closes a cycle, so
    // the sort cannot place every instruction and the parse fails.
    const auto outcome = parseCapturingErrors(program, loadModule("loop_phi"));
    EXPECT_FALSE(outcome.parsed);
    EXPECT_EQ(outcome.message,
              "Sorting shader failed, possibly due to a cyclic dependency in the "
              "instruction graph (possibly from loop operations).\n");
}

TEST(SpirvProgram, ParsingAgainResetsEverything) {
    SpirvProgram program;
    ASSERT_TRUE(parseCapturingErrors(program, loadModule("switch_with_int64_constant")).parsed);
    const auto headerOnly = loadModule("header_only");
    ASSERT_TRUE(parseCapturingErrors(program, headerOnly).parsed);
    // The program keeps a pointer into the caller's vector rather than a copy, so that vector must
    // outlive it.
    EXPECT_EQ(program.words, headerOnly.data());
    EXPECT_TRUE(program.instructions.empty());
    EXPECT_TRUE(program.inDegrees.empty());
    EXPECT_TRUE(program.specializations.empty());
    EXPECT_TRUE(program.listNodes.empty());
    // A header-only module has no constant, so the switch id from the previous parse must not
    // remain.
    EXPECT_EQ(program.defaultSwitchId, none);
}

}  // namespace
}  // namespace Lumora
