/*
 * Tests how single functions are translated into the generator's operation stream, using contexts
 * assembled from MIPS source with context_of or ContextBuilder. Each test reads the emitted lines,
 * the error or info text, and in places the raw generator ops. Together they check how labels,
 * delay slots, likely branches, calls and relocations are laid out, and where a failed translation
 * stops. As the labels show, functions from context_of follow one another from 0x80000000.
 */
#include <gtest/gtest.h>

#include "context_builder.hpp"
#include "translation_fixture.hpp"

namespace {

using namespace Mipsweave;
using mipsweave_test::context_of;
using mipsweave_test::translate;
using Lines = std::vector<std::string>;

TEST(TranslateFunction, AnEmptyOrStubFunctionIsStartedAndEnded) {
    // Function 0 has no instructions and function 1 is marked a stub, so each produces only its
    // start and end lines.
    Context context = context_of({"", "addiu $v0, $zero, 1; jr $ra; nop"});
    context.functions[1].is_stub = true;
    for (const std::size_t index : {0u, 1u}) {
        const auto t = translate(context, index);
        EXPECT_TRUE(t.ok);
        EXPECT_EQ(t.lines(),
                  (Lines{"function_start f" + std::to_string(index) + " " + std::to_string(index), "function_end"}));
    }
}

TEST(TranslateFunction, LabelsBelowTheFunctionArePlacedBeforeItsFirstInstructionInOrder) {
    const Context context =
        context_of({"jr $ra; nop", "loop: addiu $t0, $t0, 1; bne $t0, $t1, loop; nop; j 0x80000000; nop"});
    const auto t = translate(context, 1);
    ASSERT_TRUE(t.ok) << t.err;
    EXPECT_EQ(t.lines(), (Lines{"function_start f1 1", "label L_80000000", "label L_80000008", "binary addiu",
                                "branch_condition bne", "goto L_80000008", "branch_close", "tail_call_start", "call 0",
                                "return 1", "function_end"}));
    EXPECT_EQ(t.out, "[Info] Tail call in f1 to 0x80000000\n");
}

TEST(TranslateFunction, TheSecondCopyOfALikelyBranchsDelaySlotIsSkippedOnFallThrough) {
    const Context context =
        context_of({"start: addiu $v0, $zero, 0; beql $t0, $t1, start; addiu $v0, $v0, 1; "
                    "bnel $t0, $t2, start; addiu $v1, $v1, 1"});
    const auto t = translate(context, 0);
    ASSERT_TRUE(t.ok) << t.err;
    EXPECT_EQ(t.lines(), (Lines{"function_start f0 0", "label L_80000000", "binary addiu", "branch_condition beql",
                                "binary addiu", "goto L_80000000", "branch_close", "goto skip_0", "binary addiu",
                                "label skip_0", "branch_condition bnel", "binary addiu", "goto L_80000000",
                                "branch_close", "goto skip_1", "binary addiu", "label skip_1", "function_end"}));
}

TEST(TranslateFunction, ACallReturnsPastTheSecondCopyOfItsDelaySlot) {
    // A jal's delay slot runs before the call, and the call jumps past the slot's second copy to
    // an after label. The nop slot produces no line, leaving goto after_1 directly before its
    // label.
    const Context context =
        context_of({"jr $ra; nop", "jal 0x80000000; addiu $a0, $zero, 1; jal 0x80000000; nop; jr $ra; nop"});
    const auto t = translate(context, 1);
    ASSERT_TRUE(t.ok) << t.err;
    EXPECT_EQ(t.lines(),
              (Lines{"function_start f1 1", "binary addiu", "call 0", "goto after_0", "binary addiu", "label after_0",
                     "call 0", "goto after_1", "label after_1", "return 1", "function_end"}));
}

TEST(TranslateFunction, ABranchPastTheFunctionsEndGetsALabelThatIsNeverPlaced) {
    // The target 0x80000100 lies past this 16-byte function, which gives a warning but still
    // succeeds.
    const auto t = translate(context_of({"bne $t0, $t1, 0x80000100; nop; jr $ra; nop"}), 0);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.err, "[Warn] Function f0 is branching outside of the function (to 0x80000100)\n");
    EXPECT_EQ(t.lines(), (Lines{"function_start f0 0", "branch_condition bne", "goto L_80000100", "branch_close",
                                "return 0", "function_end"}));
}

TEST(TranslateFunction, AnUntranslatableInstructionFailsTheFunction) {
    const auto t = translate(context_of({"addiu $v0, $zero, 1; sync; jr $ra; nop"}), 0);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.err, "Unhandled instruction: sync\nError in translating f0, clearing output file\n");
    // Lines stop at the last instruction translated before sync. The comment op for sync is among
    // the generator's ops but not in lines().
    EXPECT_EQ(t.lines(), (Lines{"function_start f0 0", "binary addiu"}));
    // The failing instruction still left its comment.
    EXPECT_EQ(t.generator.ops.back().text, "0x80000004: sync");
}

TEST(TranslateFunction, AFailedAnalysisFailsTheFunctionBeforeAnyInstruction) {
    // An offset of 6 from $sp is not word-aligned for lw, so analysis fails and nothing after
    // function_start is emitted.
    const auto t = translate(context_of({"lw $t0, 0x6($sp); jr $ra; nop"}), 0);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.err, "Invalid alignment on offset for lw from stack: 6\nFailed to analyze f0\n");
    EXPECT_EQ(t.lines(), (Lines{"function_start f0 0"}));
}

TEST(TranslateFunction, TextOutputCarriesTraceAndInsertedText) {
    Context context = context_of({"addiu $v0, $zero, 1; jr $ra; nop"});
    context.trace_calls = true;
    // Text at -1 comes right after the trace entry and before any instruction, while text at 1
    // appears somewhere later.
    context.functions[0].inserted_text = {{-1, "before"}, {1, "at one"}};
    const auto t = translate(context, 0);
    ASSERT_TRUE(t.ok);
    // rfind with a start position of 0 checks that the text begins with these lines.
    EXPECT_EQ(t.text.rfind("    TRACE_ENTRY()\n    before\n", 0), 0u) << t.text;
    EXPECT_NE(t.text.find("    at one\n"), std::string::npos) << t.text;
}

TEST(TranslateFunction, OnlyARelocationAtTheInstructionsAddressApplies) {
    mipsweave_test::ContextBuilder builder;
    builder.add_section(0x80000000);
    // The five instructions run from 0x80000000 to 0x80000010, the last in jr's delay slot.
    // Relocations cover the first two and the delay slot, but not the second lui at 0x80000008.
    builder.add_function("f0", "lui $at, 0x8000; addiu $at, $at, 0x10; lui $a0, 0x8000; jr $ra; addiu $a0, $a0, 0x20");
    builder.add_reloc({0x80000000, 0x10, 0, 0, reloc_mips_hi16, false});
    builder.add_reloc({0x80000004, 0x10, 0, 0, reloc_mips_lo16, false});
    builder.add_reloc({0x80000010, 0x20, 0, 0, reloc_mips_lo16, false});
    const auto t = translate(builder.build(), 0);
    ASSERT_TRUE(t.ok) << t.err;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> relocs;
    for (const auto& op : t.generator.ops) {
        if (op.name == "binary" || op.name == "unary")
            relocs.push_back({op.fields.reloc_type, op.fields.reloc_target_section_offset});
    }
    // lui, addiu, lui (the cursor rests on the relocation of 0x80000010 but it is not
    // this instruction's), the delay slot inside jr, and its second copy.
    using R = std::pair<std::uint8_t, std::uint32_t>;
    EXPECT_EQ(relocs, (std::vector<R>{{5, 0x10}, {6, 0x10}, {0, 0}, {6, 0x20}, {6, 0x20}}));

    // Without relocations in the context, every op carries relocation type 0.
    const auto plain = translate(context_of({"lui $at, 0x8000; addiu $at, $at, 0x10; jr $ra; nop"}), 0);
    for (const auto& op : plain.generator.ops) EXPECT_EQ(op.fields.reloc_type, 0);
}

}  // namespace
