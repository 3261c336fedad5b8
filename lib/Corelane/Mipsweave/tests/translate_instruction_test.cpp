/*
 * Checks how translate_function turns single instructions into generator operations. Each test
 * builds a small function in a section at 0x80000000, translates it through the recording
 * generator, and compares the recorded operation lines, their operand fields, or the stderr text
 * against a table of cases. Handled instructions become named operations carrying register
 * numbers, and FP operations are preceded by register and NaN checks. Unhandled instructions fail
 * with a message that names them, and a lui's relocation reaches the generator with its type,
 * section, offset and tag resolved from the context's settings.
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

// The operations one instruction at the start of a function gives, without the function's
// frame and its final return.
Lines operations_of(const std::string& instruction) {
    const auto t = translate(context_of({instruction + "; jr $ra; nop"}), 0);
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; a failed translation still returns its lines, so the caller's comparison fails too.
    EXPECT_TRUE(t.ok) << instruction << ": " << t.err;
    Lines lines = t.lines();
    // The nop fills jr's delay slot. The first recorded line is function_start and the last two
    // close the function, so for "syscall" the kept lines still end in its own "return 0".
    return Lines(lines.begin() + 1, lines.end() - 2);
}

// Register operands appear as GPR numbers ($a0 = 4, $a1 = 5, $t0 = 8, $t1 = 9), so "mfc0 $t0, $12"
// records "cop0_status_read 8". break and syscall carry the instruction's address 0x80000000, and
// nop records nothing.
TEST(TranslateInstruction, InstructionsWithCasesOfTheirOwn) {
    const struct {
        const char* source;
        Lines lines;
    } cases[] = {
        {"mfc0 $t0, $12", {"cop0_status_read 8"}},
        {"mtc0 $a1, $12", {"cop0_status_write 5"}},
        {"cfc1 $t0, $31", {"cop1_cs_read 8"}},
        {"ctc1 $t1, $31", {"cop1_cs_write 9"}},
        {"mult $a0, $a1", {"muldiv mult 4 5"}},
        {"ddivu $t0, $t1", {"muldiv ddivu 8 9"}},
        {"break", {"break 0x80000000"}},
        {"syscall", {"syscall 0x80000000", "return 0"}},
        {"nop", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(operations_of(c.source), c.lines) << c.source;
}

// Only cop0 register 12 and FP control register 31 are accepted; other numbers get their own
// messages. Each source is placed second, after an addiu, and the expected stderr is exactly that
// message followed by the function-level line naming f0.
TEST(TranslateInstruction, RejectedInstructionsNameThemselves) {
    const struct {
        const char* source;
        const char* err;
    } cases[] = {
        {"mfc0 $t0, $9", "Unhandled cop0 register in mfc0: 9\n"},
        {"mtc0 $t0, $13", "Unhandled cop0 register in mtc0: 13\n"},
        {"cfc1 $t0, $0", "Invalid FP control register for cfc1: 0\n"},
        {"ctc1 $t0, $30", "Invalid FP control register for ctc1: 30\n"},
        {"sync", "Unhandled instruction: sync\n"},
        {"ll $t0, 0x0($a0)", "Unhandled instruction: ll\n"},
        {"scd $t0, 0x0($a0)", "Unhandled instruction: scd\n"},
        {"cache 0x19, 0x0($a0)", "Unhandled instruction: cache\n"},
        {"movn $t0, $t1, $t2", "Unhandled instruction: movn\n"},
        {"lwc2 $1, 0x0($a0)", "Unhandled instruction: lwc2\n"},
        {"mtc2 $t0, $3", "Unhandled instruction: mtc2\n"},
        {"teq $a0, $a1", "Unhandled instruction: teq\n"},
        {"tnei $a0, 0x1", "Unhandled instruction: tnei\n"},
        {"dmfc0 $t0, $12", "Unhandled instruction: dmfc0\n"},
        {"eret", "Unhandled instruction: eret\n"},
        {"tlbwi", "Unhandled instruction: tlbwi\n"},
        {"bc0t 0x80000000", "Unhandled instruction: bc0t\n"},
        {"trunc.l.s $f0, $f2", "Unhandled instruction: trunc.l.s\n"},
        {"floor.l.d $f0, $f2", "Unhandled instruction: floor.l.d\n"},
    };
    for (const auto& c : cases) {
        const auto t = translate(context_of({std::string("addiu $v0, $zero, 1; ") + c.source + "; jr $ra; nop"}), 0);
        EXPECT_FALSE(t.ok) << c.source;
        EXPECT_EQ(t.err, std::string(c.err) + "Error in translating f0, clearing output file\n") << c.source;
    }
}

// The expected lists give one check_fr per FP register operand in operand order, then check_nan
// for the sources only, with 0 for .s and 1 for .d. Compares, word conversions (cvt.s.w) and
// 32-bit moves (swc1, lwc1, mtc1) record no NaN checks, and the word moves no check_fr either.
TEST(TranslateInstruction, ChecksComeBeforeTheOperationInOperandOrder) {
    const struct {
        const char* source;
        Lines lines;
    } cases[] = {
        {"add.s $f0, $f2, $f4",
         {"check_fr 0", "check_fr 2", "check_fr 4", "check_nan 2 0", "check_nan 4 0", "binary add.s"}},
        {"mul.d $f6, $f8, $f10",
         {"check_fr 6", "check_fr 8", "check_fr 10", "check_nan 8 1", "check_nan 10 1", "binary mul.d"}},
        {"c.lt.s $f2, $f4", {"check_fr 2", "check_fr 4", "binary c.lt.s"}},
        {"cvt.d.s $f0, $f2", {"check_fr 0", "check_fr 2", "check_nan 2 0", "unary cvt.d.s"}},
        {"cvt.s.w $f0, $f2", {"check_fr 0", "check_fr 2", "unary cvt.s.w"}},
        {"sdc1 $f20, 0x18($sp)", {"check_fr 20", "store sdc1"}},
        {"swc1 $f20, 0x18($sp)", {"store swc1"}},
        {"ldc1 $f20, 0x18($sp)", {"check_fr 20", "binary ldc1"}},
        {"lwc1 $f20, 0x18($sp)", {"binary lwc1"}},
        {"mtc1 $t0, $f2", {"unary mtc1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(operations_of(c.source), c.lines) << c.source;
}

// addiu and add.s are the two binary records (cfc1 records cop1_cs_read). The immediate keeps its
// sign, giving -0x18, and addiu's output names the rt operand.
TEST(TranslateInstruction, TheOperandRecordCarriesTheFields) {
    const auto t = translate(context_of({"addiu $t0, $a1, -0x18; add.s $f4, $f6, $f8; cfc1 $t2, $31; jr $ra; nop"}), 0);
    ASSERT_TRUE(t.ok);
    const auto binaries = t.generator.named("binary");
    ASSERT_EQ(binaries.size(), 2u);
    EXPECT_EQ(binaries[0].fields.rt, 8);
    EXPECT_EQ(binaries[0].fields.rs, 5);
    EXPECT_EQ(binaries[0].fields.imm16, -0x18);
    EXPECT_EQ(binaries[0].output, static_cast<std::uint32_t>(Operand::Rt));
    EXPECT_EQ(binaries[1].fields.fd, 4);
    EXPECT_EQ(binaries[1].fields.fs, 6);
    EXPECT_EQ(binaries[1].fields.ft, 8);
    EXPECT_EQ(t.generator.ops.front().name, "function_start");
    EXPECT_EQ(t.generator.named("emit_comment").at(0).text, "0x80000000: addiu $t0, $a1, -0x18");
}

// `what` labels the case; `reloc` and `reference_sections_relocatable` are the inputs, and the
// remaining four fields are what the lui record must carry.
struct RelocCase {
    const char* what;
    Reloc reloc;
    bool reference_sections_relocatable;
    std::uint8_t type;
    std::uint32_t section;
    std::uint32_t offset;
    bool tagged;
};

// The expectations give type 5 for a relocatable target, 0 for a fixed or absolute one, and 2 for
// a 32-bit word. A game section keeps its offset 0x40 even when fixed, and only the
// relocatable-game and import cases are tagged.
TEST(TranslateInstruction, RelocationsAsTheGeneratorSeesThem) {
    const RelocCase cases[] = {
        {"own relocatable section", {0x80000000, 0x40, 0, 0, reloc_mips_hi16, false}, false, 5, 0, 0x40, false},
        {"own fixed section", {0x80000000, 0x40, 0, 1, reloc_mips_hi16, false}, false, 0, 1, 0, false},
        {"absolute",
         {0x80000000, 0x40, 0, section_index_absolute, reloc_mips_hi16, false},
         false,
         0,
         section_index_absolute,
         0,
         false},
        {"game section, fixed", {0x80000000, 0x40, 0, 7, reloc_mips_hi16, true}, false, 0, 7, 0x40, false},
        {"game section, relocatable", {0x80000000, 0x40, 0, 7, reloc_mips_hi16, true}, true, 5, 7, 0x40, true},
        {"import",
         {0x80000000, 0, 2, section_index_import, reloc_mips_hi16, true},
         false,
         5,
         section_index_import,
         0,
         true},
        {"32-bit word into a game section", {0x80000000, 0x40, 0, 7, reloc_mips_32, true}, false, 2, 7, 0x40, false},
        {"remapped", {0x80000000, 0x40, 0, 3, reloc_mips_hi16, true}, true, 5, 4, 0x40, true},
    };
    for (const RelocCase& c : cases) {
        ContextBuilder builder;
        builder.add_section(0x80000000);
        builder.add_function("f0", "lui $at, 0x0; jr $ra; nop");
        builder.add_section(0x90000000, false);
        builder.add_reloc(c.reloc);
        Context context = builder.build();
        // The relocation belongs to section 0, where the function is.
        std::swap(context.sections[0].relocs, context.sections[1].relocs);
        context.reference_sections_relocatable = c.reference_sections_relocatable;
        // Set in every case, but only the "remapped" case targets section 3, which must then be
        // reported as 4.
        context.section_remap[3] = 4;
        const auto t = translate(context, 0);
        ASSERT_TRUE(t.ok) << c.what;
        const auto lui = t.generator.named("unary").at(0);
        EXPECT_EQ(lui.fields.reloc_type, c.type) << c.what;
        EXPECT_EQ(lui.fields.reloc_section_index, c.section) << c.what;
        EXPECT_EQ(lui.fields.reloc_target_section_offset, c.offset) << c.what;
        EXPECT_EQ(lui.fields.reloc_tag_as_reference, c.tagged) << c.what;
    }
}

}  // namespace
