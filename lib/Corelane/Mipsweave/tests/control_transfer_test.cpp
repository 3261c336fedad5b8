/*
 * Translates small assembled functions and compares the translator's line list and its out and err
 * text for branches, jumps, register calls, jump tables and relocated calls. Most cases place f0
 * at 0x80000000 via context_of and translate one function by index. The jump-table, multi-section
 * and relocation cases lay out sections, data and relocations by hand with ContextBuilder.
 * Failures are matched on the full error text, which ends with the clearing-output line.
 */
#include <gtest/gtest.h>

#include "context_builder.hpp"
#include "translation_fixture.hpp"

namespace {

using namespace Mipsweave;
using mipsweave_test::context_of;
using mipsweave_test::ContextBuilder;
using mipsweave_test::translate;
using Lines = std::vector<std::string>;

// f0 returns at once; f1 is `source`, right after it at 0x80000008.
Context caller_of_f0(const std::string& source) { return context_of({"jr $ra; nop", source}); }

// "b idle" at 0x80000000 targets itself, so the expected lines show pause_self followed by the
// delay-slot addiu.
TEST(ControlTransfer, ABranchToItselfIsAnIdleLoop) {
    const auto t = translate(context_of({"idle: b idle; addiu $t0, $t0, 1; jr $ra; nop"}), 0);
    ASSERT_TRUE(t.ok) << t.err;
    EXPECT_EQ(t.lines(), (Lines{"function_start f0 0", "label L_80000000", "pause_self", "binary addiu", "return 0",
                                "function_end"}));
}

// f1 spans 0x80000008..0x8000000F, so a jump to 0x80000000 leaves it and lands on f0's first
// instruction.
TEST(ControlTransfer, JumpsToAnotherFunctionAreTailCalls) {
    const auto t = translate(caller_of_f0("j 0x80000000; addiu $a0, $zero, 1"), 1);
    ASSERT_TRUE(t.ok) << t.err;
    EXPECT_EQ(t.out, "[Info] Tail call in f1 to 0x80000000\n");
    EXPECT_EQ(t.lines(), (Lines{"function_start f1 1", "label L_80000000", "binary addiu", "tail_call_start", "call 0",
                                "return 1", "binary addiu", "function_end"}));
}

// 0x80000004 lies inside f0 and 0x80001000 lies past every function, so neither target is a
// function start and each must fail with its own message.
TEST(ControlTransfer, TransfersOutOfTheFunctionWithoutAFunctionThereFail) {
    const struct {
        const char* what;
        std::string source;
        const char* err;
    } cases[] = {
        {"j above", "j 0x80001000; nop", "Unhandled branch in f1 at 0x80000008 to 0x80001000\n"},
        {"j below", "j 0x80000004; nop", "Unhandled branch in f1 at 0x80000008 to 0x80000004\n"},
        // A label below the function would be placed at its first instruction: refused too.
        {"beq below", "beq $a0, $zero, 0x80000004; nop; jr $ra; nop",
         "Unhandled branch in f1 at 0x80000008 to 0x80000004\n"},
    };
    for (const auto& c : cases) {
        const auto t = translate(caller_of_f0(c.source), 1);
        EXPECT_FALSE(t.ok) << c.what;
        EXPECT_EQ(t.err, std::string(c.err) + "Error in translating f1, clearing output file\n") << c.what;
    }
}

// Only the taken path becomes a tail call; on the fall-through path the delay-slot addiu runs
// again before the return.
TEST(ControlTransfer, ConditionalBranchToAnotherFunctionIsAConditionalTailCall) {
    const auto t = translate(caller_of_f0("beq $a0, $zero, 0x80000000; addiu $a1, $zero, 1; jr $ra; nop"), 1);
    ASSERT_TRUE(t.ok) << t.err;
    EXPECT_EQ(t.out, "Tail call in f1 to 0x80000000\n");
    EXPECT_EQ(t.lines(), (Lines{"function_start f1 1", "label L_80000000", "branch_condition beq", "binary addiu",
                                "tail_call_start", "call 0", "return 1", "branch_close", "binary addiu", "return 1",
                                "function_end"}));
}

// The bgezal call and a jump past the fall-through path both sit inside the condition.
TEST(ControlTransfer, LinkingBranchCallsInsideTheCondition) {
    const auto t = translate(caller_of_f0("bgezal $a0, 0x80000000; addiu $a1, $zero, 1; jr $ra; nop"), 1);
    ASSERT_TRUE(t.ok) << t.err;
    EXPECT_EQ(t.lines(),
              (Lines{"function_start f1 1", "label L_80000000", "branch_condition bgezal", "binary addiu", "call 0",
                     "goto after_0", "branch_close", "binary addiu", "label after_0", "return 1", "function_end"}));
}

// "jalr $t9" is assembled with $ra as the link register. The second case has no word after jr $ra.
// The third jumps through $t9, so it is reported as an indirect tail call.
TEST(ControlTransfer, RegisterCallsAndReturns) {
    const struct {
        const char* source;
        Lines lines;
        const char* out;
    } cases[] = {
        {"jalr $t9; nop; jr $ra; nop",
         {"function_start f0 0", "call_by_register 25", "goto after_0", "label after_0", "return 0", "function_end"},
         ""},
        {"addiu $v0, $zero, 1; jr $ra", {"function_start f0 0", "binary addiu", "return 0", "function_end"}, ""},
        {"jr $t9; addiu $a0, $zero, 1",
         {"function_start f0 0", "binary addiu", "tail_call_start", "call_by_register 25", "return 0", "binary addiu",
          "function_end"},
         "[Info] Indirect tail call in f0\n"},
    };
    for (const auto& c : cases) {
        const auto t = translate(context_of({c.source}), 0);
        EXPECT_TRUE(t.ok) << c.source << t.err;
        EXPECT_EQ(t.lines(), c.lines) << c.source;
        EXPECT_EQ(t.out, c.out) << c.source;
    }
    // jalr naming $t0 as its link register must fail instead of being treated as a call.
    const auto wrong_link = translate(context_of({"jalr $t0, $t9; nop; jr $ra; nop"}), 0);
    EXPECT_FALSE(wrong_link.ok);
    EXPECT_EQ(wrong_link.err,
              "Invalid return address reg for jalr: f8\nError in translating f0, clearing output file\n");
}

TEST(ControlTransfer, JumpTablesBecomeSwitches) {
    ContextBuilder builder;
    builder.add_section(0x80000000);
    builder.add_function("f0",
                         "lui $at, 0x8000; addu $at, $at, $t0; lw $at, 0x100($at); jr $at; nop; "
                         "c0: jr $ra; nop; c1: jr $ra; nop; c2: jr $ra; nop");
    // f0 is 11 words, so next_vram is 0x8000002C, and (0x80000100 - 0x8000002C) / 4 = 53 zero
    // words pad up to the table.
    builder.add_data(std::vector<std::uint32_t>((0x80000100 - builder.next_vram()) / 4, 0));
    // The first three entries are the addresses of c0, c1 and c2. The trailing 0 is not a case:
    // the expected switch has three.
    builder.add_data({0x80000014, 0x8000001C, 0x80000024, 0});
    // The relocation sits on the lw at 0x80000008, and its 0x100 is the table's offset from the
    // section start.
    builder.add_reloc({0x80000008, 0x100, 0, 0, reloc_mips_lo16, false});
    const auto t = translate(builder.build(), 0);
    ASSERT_TRUE(t.ok) << t.err << t.out;
    EXPECT_EQ(t.lines(),
              (Lines{"function_start f0 0", "unary lui", "jump_table_addend 0x80000100 8", "binary addu", "binary lw",
                     "switch 0x80000100 1", "case L_80000014 0", "case L_8000001C 1", "case L_80000024 2",
                     "switch_error 0x8000000C 0x80000100", "switch_close", "label L_80000014", "return 0",
                     "label L_8000001C", "return 0", "label L_80000024", "return 0", "function_end"}));
    // The lw of the table computes the entry's address as an addiu carrying its relocation.
    const auto loads = t.generator.named("binary");
    // The two binary lines are the addu and the lw, in that order.
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1].type, static_cast<std::uint32_t>(BinaryOpType::Add32));
    EXPECT_EQ(loads[1].fields.reloc_type, reloc_mips_lo16);
    EXPECT_EQ(loads[1].fields.reloc_target_section_offset, 0x100u);
}

// f0 calls 0x81000000 from section 0; sections 1 and 2 (both at 0x81000000) hold one
// function each, with the relocatable flags given.
Context call_across_sections(bool first_relocatable, bool second_relocatable) {
    ContextBuilder builder;
    builder.add_section(0x80000000);
    builder.add_function("f0", "jal 0x81000000; nop; jr $ra; nop");
    builder.add_section(0x81000000, first_relocatable);
    builder.add_function("f1", "jr $ra; nop");
    builder.add_section(0x81000000, second_relocatable);
    builder.add_function("f2", "jr $ra; nop");
    return builder.build();
}

// With both sections fixed, the target matches twice and falls back to lookup. With only the
// second fixed, the call resolves to f2, index 2. With neither fixed, translation fails unless
// lookup_all_calls is set, which then emits the lookup without any message.
TEST(ControlTransfer, CallTargetsOutsideTheSectionAreResolvedAmongFixedSections) {
    const Lines lookup = {"function_start f0 0", "call_lookup 0x81000000", "goto after_0", "label after_0", "return 0",
                          "function_end"};
    const auto ambiguous = translate(call_across_sections(false, false), 0);
    ASSERT_TRUE(ambiguous.ok);
    EXPECT_EQ(ambiguous.err,
              "[Info] Ambiguous jal target 0x81000000 in function f0, falling back to function lookup\n");
    EXPECT_EQ(ambiguous.lines(), lookup);

    const auto one = translate(call_across_sections(true, false), 0);
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.generator.named("call").at(0).numbers, (std::vector<std::int64_t>{2}));

    const auto none = translate(call_across_sections(true, true), 0);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.err,
              "No function found for jal target: 0x81000000\nError in translating f0, clearing output file\n");

    Context all_looked_up = call_across_sections(true, true);
    all_looked_up.lookup_all_calls = true;
    const auto looked_up = translate(all_looked_up, 0);
    ASSERT_TRUE(looked_up.ok);
    EXPECT_EQ(looked_up.err, "");
    EXPECT_EQ(looked_up.lines(), lookup);
}

// f0 spans 0x80000000..0x8000000F, so 0x80000008 is inside it and no function starts there. With
// one list per section supplied, that address is recorded under section 0; without the lists,
// translation still succeeds.
TEST(ControlTransfer, ACallIntoTheSectionWhereNoFunctionStartsIsAStaticFunction) {
    const Context context = context_of({"jal 0x80000008; nop; jr $ra; nop"});
    std::vector<std::vector<std::uint32_t>> statics(1);
    const auto t = translate(context, 0, statics);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.generator.named("call_named").at(0).text, "static_0_80000008");
    EXPECT_EQ(statics[0], (std::vector<std::uint32_t>{0x80000008}));
    EXPECT_TRUE(translate(context, 0).ok);
}

// The per-case parts of the relocation placed on the jal.
struct RelocatedCall {
    std::uint16_t section;
    std::uint32_t symbol_index;
    std::uint32_t target_offset;
    std::uint8_t type;
};

// The jal's own field points at 0x80000000, but the relocation at that address decides the target.
// The dependency's imports "a", "b" and "c" get indices 0..2, and the events get 0 and 1.
Context relocated_call(const RelocatedCall& r) {
    ContextBuilder builder;
    builder.add_section(0x80000000);
    builder.add_function("f0", "jal 0x80000000; addiu $a0, $zero, 1; jr $ra; nop");
    builder.add_reloc({0x80000000, r.target_offset, r.symbol_index, r.section, r.type, true});
    Context context = builder.build();
    context.add_dependency("dep");
    for (const char* name : {"a", "b", "c"}) context.add_import(name, 0);
    context.add_event("e0");
    context.add_event("e1");
    return context;
}

// Import symbol 2, a game function in section 7 at offset 0x120 (printed as 288) and event 1 each
// give their own call line, with the delay-slot addiu emitted before it.
TEST(ControlTransfer, RelocatedCallsReachImportsGameFunctionsAndEvents) {
    const struct {
        const char* what;
        RelocatedCall reloc;
        Lines lines;
    } cases[] = {
        {"import",
         {section_index_import, 2, 0, reloc_mips_26},
         {"function_start f0 0", "binary addiu", "call_reference 65533 2 0", "goto after_0", "binary addiu",
          "label after_0", "return 0", "function_end"}},
        {"game function",
         {7, 0, 0x120, reloc_mips_26},
         {"function_start f0 0", "binary addiu", "call_reference 7 0 288", "goto after_0", "binary addiu",
          "label after_0", "return 0", "function_end"}},
        {"event",
         {section_index_event, 1, 0, reloc_mips_26},
         {"function_start f0 0", "binary addiu", "trigger_event 1", "goto after_0", "binary addiu", "label after_0",
          "return 0", "function_end"}},
    };
    for (const auto& c : cases) {
        const auto t = translate(relocated_call(c.reloc), 0);
        EXPECT_TRUE(t.ok) << c.what << t.err;
        EXPECT_EQ(t.lines(), c.lines) << c.what;
    }
}

TEST(ControlTransfer, RelocatedCallsThatCannotBeMadeFail) {
    // A hi16 relocation on a jal is refused outright.
    const auto hi16 = translate(relocated_call({section_index_import, 0, 0, reloc_mips_hi16}), 0);
    EXPECT_FALSE(hi16.ok);
    EXPECT_EQ(hi16.err,
              "Unsupported reloc type 5 on jal instruction in f0\nError in translating f0, clearing output file\n");

    // With validation on, a nonzero target offset on an R_26 import relocation is refused as an
    // addend.
    Context validated = relocated_call({section_index_import, 1, 4, reloc_mips_26});
    validated.skip_reloc_symbol_validation = false;
    const auto addend = translate(validated, 0);
    EXPECT_FALSE(addend.ok);
    EXPECT_EQ(addend.err,
              "Function f0 uses a MIPS_R_26 addend, which is not supported yet\n"
              "Error in translating f0, clearing output file\n");
    // Only the offset changes, so passing afterwards pins the failure on the addend.
    validated.sections[0].relocs[0].target_offset = 0;
    EXPECT_TRUE(translate(validated, 0).ok);
}

}  // namespace
