/*
 * Checks the SPIR-V specializer through `specializeCapturingErrors`, which returns whether it
 * succeeded, its message and the words it wrote. The cases cover patching spec constants with and
 * without optimisation, refusing bad constant lists, folding branches and switches whose
 * conditions become known, keeping division faults and float comparisons, giving the same result
 * on repeated calls, and keeping every embedded parsed module valid. ParsedModule loads and parses
 * a test module once, so a test can specialise one program several times. Each result is checked
 * by counting instructions, by reading words at fixed offsets inside instructions, and by running
 * it through the validator.
 */
#include "lumora/embedded_shaders.hpp"
#include "lumora/spirv_program.hpp"
#include "module_files.hpp"

#include <gtest/gtest.h>
#include <spirv/unified1/spirv.hpp>

namespace Lumora {
namespace {

using Testing::countInstructions;
using Testing::findInstruction;
using Testing::loadModule;
using Testing::specializeCapturingErrors;
using Testing::validationErrors;

// The module parsed once; the program keeps pointing into `words`.
struct ParsedModule {
    // `words` is declared before `program`, so it is filled before the body parses it; the size
    // passed is in bytes, four per word.
    explicit ParsedModule(const std::string& name) : words(loadModule(name)) {
        // EXPECT rather than ASSERT, because a constructor cannot return early from the test.
        EXPECT_TRUE(program.parse(words.data(), words.size() * 4)) << name;
    }
    std::vector<std::uint32_t> words;
    SpirvProgram program;
};

// Whether an instruction with the opcode defines or reads the id at the word.
bool hasWithWord(const std::vector<std::uint32_t>& module, std::uint32_t opcode, std::uint32_t word, std::uint32_t id) {
    // `word` is an offset inside an instruction: for OpDecorate, word 1 is the target and word 2
    // the decoration.
    for (const std::uint32_t start : Testing::instructionStarts(module)) {
        // The low 16 bits hold the opcode and the high 16 the word count; the count check keeps
        // `start + word` inside the instruction.
        if ((module[start] & 0xFFFF) == opcode && (module[start] >> 16) > word && module[start + word] == id) return true;
    }
    return false;
}

TEST(SpirvSpecializer, WithoutConstantsOrOptimisationWritesTheInputModule) {
    for (const char* name : {"selection", "switch_phi", "unresolved_branches"}) {
        ParsedModule parsed(name);
        // No constants and no optimisation must give back the input word for word.
        const auto outcome = specializeCapturingErrors(parsed.program, {}, false);
        EXPECT_TRUE(outcome.specialized) << name << outcome.message;
        EXPECT_EQ(outcome.words, parsed.words) << name;
    }
}

TEST(SpirvSpecializer, PatchesTheValueAndDropsItsSpecIdWithoutOptimising) {
    ParsedModule parsed("selection");
    // SpecIds the module does not declare, below and beyond its table, are ignored.
    const auto outcome = specializeCapturingErrors(parsed.program, {{3, {9}}, {7, {5}}, {70000, {1}}}, false);
    ASSERT_TRUE(outcome.specialized) << outcome.message;
    EXPECT_EQ(outcome.message, "");
    // The patched spec constant becomes a plain OpConstant.
    EXPECT_EQ(countInstructions(outcome.words, spv::OpSpecConstant), 0);
    const std::uint32_t constant = findInstruction(outcome.words, spv::OpConstant);
    // A 32-bit OpConstant is four words (opcode, type, result, value), so its value sits at offset
    // 3.
    EXPECT_EQ(outcome.words[constant] >> 16, 4u);
    EXPECT_EQ(outcome.words[constant + 3], 5u);
    // No OpDecorate is left whose decoration word is SpecId.
    EXPECT_FALSE(hasWithWord(outcome.words, spv::OpDecorate, 2, spv::DecorationSpecId));
    // Only the constant's three words changed... and the decoration's four went.
    EXPECT_EQ(outcome.words.size(), parsed.words.size() - 4);
    EXPECT_EQ(validationErrors(outcome.words), "");
}

TEST(SpirvSpecializer, RefusesBadConstantsNamingTheProblemAndLeavesNoModule) {
    struct Case {
        std::vector<SpecConstant> constants;
        const char* message;
    };
    // A SpecId given twice is refused, and so is a value list of two words or none for this
    // constant.
    const Case cases[] = {
        {{{7, {1}}, {7, {1}}}, "Optimization error. Can't patch opCode 43.\n"},
        {{{7, {1, 2}}}, "Optimization error. Value count for specialization constant 7 differs from the expected size.\n"},
        {{{7, {}}}, "Optimization error. Value count for specialization constant 7 differs from the expected size.\n"},
    };
    ParsedModule parsed("selection");
    for (const Case& c : cases) {
        // Each bad list is tried with optimisation off and on, and both must give the same
        // message.
        for (const bool optimize : {false, true}) {
            const auto outcome = specializeCapturingErrors(parsed.program, c.constants, optimize);
            EXPECT_FALSE(outcome.specialized);
            EXPECT_EQ(outcome.message, c.message);
            // A refusal writes no words at all.
            EXPECT_TRUE(outcome.words.empty());
        }
    }
}

TEST(SpirvSpecializer, AKnownFalseConditionBranchesToItsFalseLabelFromTheMergesPlace) {
    ParsedModule parsed("selection");
    // OpBranchConditional's words are opcode, condition, true label, false label, so offset 3 is
    // the false label.
    const std::uint32_t falseLabel = parsed.words[findInstruction(parsed.words, spv::OpBranchConditional) + 3];
    // 2 × 1 = 2 is not 0: the condition is false.
    const auto outcome = specializeCapturingErrors(parsed.program, {{7, {1}}}, true);
    ASSERT_TRUE(outcome.specialized) << outcome.message;
    EXPECT_EQ(countInstructions(outcome.words, spv::OpSelectionMerge), 0);
    EXPECT_EQ(countInstructions(outcome.words, spv::OpBranchConditional), 0);
    // The condition's instructions went with their last use, so the entry block is its
    // label and the two-word branch written where the merge was.
    const std::uint32_t entry = findInstruction(outcome.words, spv::OpLabel);
    // Offset 1 of OpLabel is its id, so offset 2 is the block's first instruction: a two-word
    // OpBranch (opcode 0xF9, count 2) to the false label.
    EXPECT_EQ(outcome.words[entry + 2], 0x000200F9u);
    EXPECT_EQ(outcome.words[entry + 3], falseLabel);
    // The true block is gone; the phi keeps the false block's value alone.
    const std::uint32_t phi = findInstruction(outcome.words, spv::OpPhi);
    // Five words (opcode, type, result, one value and parent pair) mean the phi has a single
    // incoming block, and its parent is the false label.
    EXPECT_EQ(outcome.words[phi] >> 16, 5u);
    EXPECT_EQ(outcome.words[phi + 4], falseLabel);
    EXPECT_EQ(countInstructions(outcome.words, spv::OpLabel), 3);
    EXPECT_EQ(countInstructions(outcome.words, spv::OpIEqual), 0);
    EXPECT_EQ(validationErrors(outcome.words), "");

    // With 0 the condition holds; the other arm is kept and the module must still validate.
    const auto trueOutcome = specializeCapturingErrors(parsed.program, {{7, {0}}}, true);
    ASSERT_TRUE(trueOutcome.specialized);
    EXPECT_NE(trueOutcome.words[findInstruction(trueOutcome.words, spv::OpBranch)], falseLabel);
    EXPECT_EQ(validationErrors(trueOutcome.words), "");
}

TEST(SpirvSpecializer, AnUnmatchedSwitchKeepsItsDefaultAndDropsCaseBlocksWithoutPredecessors) {
    ParsedModule parsed("switch_phi");
    const std::uint32_t switchWord = findInstruction(parsed.words, spv::OpSwitch);
    // OpSwitch's words are opcode, selector, default label, then literal and label pairs, so
    // offset 4 is the first case's label.
    const std::uint32_t defaultLabel = parsed.words[switchWord + 2];
    const std::uint32_t caseOne = parsed.words[switchWord + 4];
    // 5 matches no case, so control takes the default.
    const auto outcome = specializeCapturingErrors(parsed.program, {{3, {5}}}, true);
    ASSERT_TRUE(outcome.specialized) << outcome.message;
    const std::uint32_t bareSwitch = findInstruction(outcome.words, spv::OpSwitch);
    // Three words mean no case pairs are left, and the selector has become the program's
    // `defaultSwitchId`.
    EXPECT_EQ(outcome.words[bareSwitch] >> 16, 3u);
    EXPECT_EQ(outcome.words[bareSwitch + 1], parsed.program.defaultSwitchId);
    EXPECT_EQ(outcome.words[bareSwitch + 2], defaultLabel);
    // Case 1's block had no other predecessor; the block of case 2, also the default, stays.
    EXPECT_FALSE(hasWithWord(outcome.words, spv::OpLabel, 1, caseOne));
    EXPECT_TRUE(hasWithWord(outcome.words, spv::OpLabel, 1, defaultLabel));
    EXPECT_EQ(countInstructions(outcome.words, spv::OpIAdd), 0);
    // The decoration of the removed sum goes with it; no debug text is left.
    EXPECT_EQ(countInstructions(outcome.words, spv::OpDecorate), 1);
    EXPECT_EQ(countInstructions(outcome.words, spv::OpName), 0);
    EXPECT_EQ(countInstructions(outcome.words, spv::OpMemberName), 0);
    EXPECT_EQ(countInstructions(outcome.words, spv::OpSource), 0);
    // The phi was left with the default's 20, so the selection on it was resolved too,
    // and the phi went with its last use.
    EXPECT_EQ(countInstructions(outcome.words, spv::OpBranchConditional), 0);
    EXPECT_EQ(countInstructions(outcome.words, spv::OpPhi), 0);
    EXPECT_EQ(countInstructions(outcome.words, spv::OpStore), 1);
    EXPECT_EQ(validationErrors(outcome.words), "");
}

TEST(SpirvSpecializer, EachSwitchSelectorGivesAValidModule) {
    struct Case {
        std::uint32_t selector;
        int stores;  // the selection on the phi's value keeps its store only for 20
        int labels;
    };
    // Selectors 2, 5 and 0xFFFFFFFF all reach the default's block and its 20, keeping the store
    // and five labels; 1 takes case 1's block, so its value drops the store and leaves four
    // labels.
    const Case cases[] = {{1, 0, 4}, {2, 1, 5}, {5, 1, 5}, {0xFFFFFFFF, 1, 5}};
    ParsedModule parsed("switch_phi");
    for (const Case& c : cases) {
        const auto outcome = specializeCapturingErrors(parsed.program, {{3, {c.selector}}}, true);
        ASSERT_TRUE(outcome.specialized) << outcome.message;
        EXPECT_EQ(countInstructions(outcome.words, spv::OpStore), c.stores) << c.selector;
        EXPECT_EQ(countInstructions(outcome.words, spv::OpLabel), c.labels) << c.selector;
        EXPECT_EQ(validationErrors(outcome.words), "") << c.selector;
    }
}

TEST(SpirvSpecializer, WithoutAValueTheSwitchAndPhiStayAndOnlyDebugTextGoes) {
    ParsedModule parsed("switch_phi");
    const auto outcome = specializeCapturingErrors(parsed.program, {}, true);
    ASSERT_TRUE(outcome.specialized) << outcome.message;
    // Without a value the spec constant is kept as it is.
    EXPECT_EQ(countInstructions(outcome.words, spv::OpSpecConstant), 1);
    // Seven words keep the selector, the default and both case pairs; the phi's seven keep its two
    // incoming pairs.
    EXPECT_EQ(outcome.words[findInstruction(outcome.words, spv::OpSwitch)] >> 16, 7u);
    EXPECT_EQ(outcome.words[findInstruction(outcome.words, spv::OpPhi)] >> 16, 7u);
    EXPECT_EQ(countInstructions(outcome.words, spv::OpName), 0);
    EXPECT_EQ(validationErrors(outcome.words), "");
}

TEST(SpirvSpecializer, DivisionFaultsAndFloatComparisonsAreLeftToTheDevice) {
    ParsedModule parsed("unresolved_branches");
    // Mode 0: mode / 0, the smallest integer over -1 and 0.25 < 0.5 stay; the mode's own
    // test goes. Mode 7: (smallest - 7) / -1 is an ordinary quotient and is folded too.
    struct Case {
        std::uint32_t mode;
        int conditionalBranches;
        int stores;
    };
    // Mode 0 keeps three conditional branches and four stores; mode 7 folds one more branch,
    // leaving two and three.
    for (const Case c : {Case{0, 3, 4}, Case{7, 2, 3}}) {
        const auto outcome = specializeCapturingErrors(parsed.program, {{0, {c.mode}}}, true);
        ASSERT_TRUE(outcome.specialized) << outcome.message;
        EXPECT_EQ(countInstructions(outcome.words, spv::OpBranchConditional), c.conditionalBranches) << c.mode;
        // The unsigned division and the float comparison are kept in both modes.
        EXPECT_EQ(countInstructions(outcome.words, spv::OpUDiv), 1);
        EXPECT_EQ(countInstructions(outcome.words, spv::OpFOrdLessThan), 1);
        EXPECT_EQ(countInstructions(outcome.words, spv::OpStore), c.stores) << c.mode;
        EXPECT_EQ(validationErrors(outcome.words), "") << c.mode;
    }
}

TEST(SpirvSpecializer, RepeatedCallsOnOneProgramGiveTheSameModule) {
    ParsedModule parsed("switch_phi");
    const auto first = specializeCapturingErrors(parsed.program, {{3, {1}}}, true);
    // A specialisation with another value between the two calls must not change what the program
    // gives for 1.
    specializeCapturingErrors(parsed.program, {{3, {5}}}, true);
    const auto again = specializeCapturingErrors(parsed.program, {{3, {1}}}, true);
    EXPECT_EQ(first.words, again.words);
}

TEST(SpirvSpecializer, TheRenderersParsedModulesStayValidWhenOptimised) {
    for (const EmbeddedShaders::Module& module : EmbeddedShaders::modules) {
        // Only embedded modules marked as parsed are specialised.
        if (!module.parsed) continue;
        SCOPED_TRACE(module.name);
        SpirvProgram program;
        // `size_bytes` gives the length in bytes, as `parse` expects.
        ASSERT_TRUE(program.parse(module.words.data(), module.words.size_bytes()));
        const auto outcome = specializeCapturingErrors(program, {}, true);
        ASSERT_TRUE(outcome.specialized) << outcome.message;
        EXPECT_EQ(validationErrors(outcome.words, true), "");
    }
}

}  // namespace
}  // namespace Lumora
