/*
 * Checks the instruction decoder by assembling source text into 32-bit words with the test
 * assembler and decoding each word as an Instruction at a fixed address. The round-trip test
 * compares the decoded mnemonic and disassembly with the source, and it fails for any assembler
 * mnemonic that no sample covers, so the sample lists must grow with the assembler. The other
 * tests check raw fields and immediates, branch and jump targets, which encodings become
 * pseudo-instructions, the write flags, and words in unassigned encoding slots.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "assembler.hpp"
#include "mipsweave/decoder.hpp"

namespace {

using Mipsweave::InstrId;
using Mipsweave::Instruction;
using mipsweave_test::assemble_one;

// Every sample is both assembled and decoded at this address, so a branch target written in the
// source comes back unchanged as a label.
constexpr std::uint32_t at_vram = 0x80000000;

// One assembler line and the text the decoder should print for it.
struct Sample {
    // Its first word, up to the first space, must be exactly the mnemonic the decoder reports.
    std::string source;
    std::string text;  // the decoder's text, when it differs from the source
};

// One line per non-floating-point mnemonic, written with distinct fields so that the
// decoder's text shows every field it extracted.
const std::vector<Sample> integer_samples = {
    {"nop", ""},
    {"j 0x80000040", "j L_80000040"},
    {"jal 0x80001234", ""},
    {"beq $t0, $t1, 0x80000010", "beq $t0, $t1, L_80000010"},
    {"bne $a0, $zero, 0x7FFFFFF0", "bne $a0, $zero, L_7FFFFFF0"},
    {"blez $s0, 0x80000008", "blez $s0, L_80000008"},
    {"bgtz $s1, 0x80000008", "bgtz $s1, L_80000008"},
    {"b 0x80000100", "b L_80000100"},
    {"addi $t0, $a1, -0x8000", ""},
    {"addiu $sp, $sp, -0x18", ""},
    {"slti $v0, $a0, 0x7FFF", ""},
    {"sltiu $v0, $a0, -0x1", ""},
    {"andi $t1, $t2, 0xFFFF", ""},
    {"ori $t1, $t2, 0x8000", ""},
    {"xori $t1, $t2, 0x1", ""},
    {"lui $at, 0x8001", ""},
    {"beql $t0, $t1, 0x80000010", "beql $t0, $t1, L_80000010"},
    {"bnel $t0, $t1, 0x80000010", "bnel $t0, $t1, L_80000010"},
    {"blezl $t3, 0x80000010", "blezl $t3, L_80000010"},
    {"bgtzl $t3, 0x80000010", "bgtzl $t3, L_80000010"},
    {"daddi $t0, $t1, 0x10", ""},
    {"daddiu $t0, $t1, -0x10", ""},
    {"ldl $t0, 0x7($a0)", ""},
    {"ldr $t0, 0x0($a0)", ""},
    {"lb $t0, -0x1($a0)", ""},
    {"lh $t0, 0x2($a0)", ""},
    {"lwl $t0, 0x3($a0)", ""},
    {"lw $ra, 0x14($sp)", ""},
    {"lbu $t0, 0x1($a1)", ""},
    {"lhu $t0, 0x2($a1)", ""},
    {"lwr $t0, 0x0($a1)", ""},
    {"lwu $t0, 0x4($a1)", ""},
    {"sb $t0, 0x1($a2)", ""},
    {"sh $t0, 0x2($a2)", ""},
    {"swl $t0, 0x3($a2)", ""},
    {"sw $ra, 0x14($sp)", ""},
    {"sdl $t0, 0x7($a2)", ""},
    {"sdr $t0, 0x0($a2)", ""},
    {"swr $t0, 0x0($a2)", ""},
    {"cache 0x19, 0x0($a0)", ""},
    {"ll $t0, 0x0($a0)", ""},
    {"lwc1 $f4, 0x8($a0)", ""},
    {"lwc2 $5, 0x8($a0)", ""},
    {"pref 0x1, 0x0($a0)", ""},
    {"lld $t0, 0x0($a0)", ""},
    {"ldc1 $f20, 0x18($sp)", ""},
    {"ldc2 $5, 0x8($a0)", ""},
    {"ld $s0, 0x20($sp)", ""},
    {"sc $t0, 0x0($a0)", ""},
    {"swc1 $f4, 0x8($a0)", ""},
    {"swc2 $5, 0x8($a0)", ""},
    {"scd $t0, 0x0($a0)", ""},
    {"sdc1 $f20, 0x18($sp)", ""},
    {"sdc2 $5, 0x8($a0)", ""},
    {"sd $s0, 0x20($sp)", ""},
    {"sll $t0, $t1, 4", ""},
    {"srl $t0, $t1, 31", ""},
    {"sra $t0, $t1, 1", ""},
    {"sllv $t0, $t1, $t2", ""},
    {"srlv $t0, $t1, $t2", ""},
    {"srav $t0, $t1, $t2", ""},
    {"jr $ra", ""},
    {"jalr $t9", ""},
    {"jalr $t0, $t9", ""},
    {"movz $t0, $t1, $t2", ""},
    {"movn $t0, $t1, $t2", ""},
    {"syscall", ""},
    {"break", ""},
    {"break 0x7", ""},
    {"sync", ""},
    {"mfhi $v0", ""},
    {"mthi $a0", ""},
    {"mflo $v1", ""},
    {"mtlo $a1", ""},
    {"dsllv $t0, $t1, $t2", ""},
    {"dsrlv $t0, $t1, $t2", ""},
    {"dsrav $t0, $t1, $t2", ""},
    {"mult $a0, $a1", ""},
    {"multu $a0, $a1", ""},
    {"div $a0, $a1", ""},
    {"divu $a0, $a1", ""},
    {"dmult $a0, $a1", ""},
    {"dmultu $a0, $a1", ""},
    {"ddiv $a0, $a1", ""},
    {"ddivu $a0, $a1", ""},
    {"add $v0, $a0, $a1", ""},
    {"addu $v0, $a0, $a1", ""},
    {"sub $v0, $a0, $a1", ""},
    {"subu $v0, $a0, $a1", ""},
    {"negu $v0, $a1", ""},
    {"and $v0, $a0, $a1", ""},
    {"or $v0, $a0, $a1", ""},
    {"xor $v0, $a0, $a1", ""},
    {"nor $v0, $a0, $a1", ""},
    {"slt $v0, $a0, $a1", ""},
    {"sltu $v0, $a0, $a1", ""},
    {"dadd $v0, $a0, $a1", ""},
    {"daddu $v0, $a0, $a1", ""},
    {"dsub $v0, $a0, $a1", ""},
    {"dsubu $v0, $a0, $a1", ""},
    {"tge $a0, $a1", ""},
    {"tgeu $a0, $a1", ""},
    {"tlt $a0, $a1", ""},
    {"tltu $a0, $a1", ""},
    {"teq $a0, $a1", ""},
    {"tne $a0, $a1", ""},
    {"dsll $t0, $t1, 3", ""},
    {"dsrl $t0, $t1, 3", ""},
    {"dsra $t0, $t1, 3", ""},
    {"dsll32 $t0, $t1, 3", ""},
    {"dsrl32 $t0, $t1, 3", ""},
    {"dsra32 $t0, $t1, 3", ""},
    {"bltz $t0, 0x80000010", "bltz $t0, L_80000010"},
    {"bgez $t0, 0x80000010", "bgez $t0, L_80000010"},
    {"bltzl $t0, 0x80000010", "bltzl $t0, L_80000010"},
    {"bgezl $t0, 0x80000010", "bgezl $t0, L_80000010"},
    {"tgei $a0, 0x5", ""},
    {"tgeiu $a0, 0x5", ""},
    {"tlti $a0, 0x5", ""},
    {"tltiu $a0, 0x5", ""},
    {"teqi $a0, 0x5", ""},
    {"tnei $a0, -0x5", ""},
    {"bltzal $t0, 0x80000010", "bltzal $t0, L_80000010"},
    {"bgezal $t0, 0x80000010", "bgezal $t0, L_80000010"},
    {"bltzall $t0, 0x80000010", "bltzall $t0, L_80000010"},
    {"bgezall $t0, 0x80000010", "bgezall $t0, L_80000010"},
    {"mfc0 $t0, $12", ""},
    {"dmfc0 $t0, $9", ""},
    {"cfc0 $t0, $1", ""},
    {"mtc0 $t0, $12", ""},
    {"dmtc0 $t0, $14", ""},
    {"ctc0 $t0, $1", ""},
    {"bc0f 0x80000010", "bc0f L_80000010"},
    {"bc0t 0x80000010", "bc0t L_80000010"},
    {"bc0fl 0x80000010", "bc0fl L_80000010"},
    {"bc0tl 0x80000010", "bc0tl L_80000010"},
    {"tlbr", ""},
    {"tlbwi", ""},
    {"tlbwr", ""},
    {"tlbp", ""},
    {"eret", ""},
    {"mfc1 $t0, $f12", ""},
    {"dmfc1 $t0, $f12", ""},
    {"cfc1 $t0, $31", ""},
    {"mtc1 $t0, $f13", ""},
    {"dmtc1 $t0, $f14", ""},
    {"ctc1 $t0, $31", ""},
    {"bc1f 0x80000010", "bc1f L_80000010"},
    {"bc1t 0x7FFFFF00", "bc1t L_7FFFFF00"},
    {"bc1fl 0x80000010", "bc1fl L_80000010"},
    {"bc1tl 0x80000010", "bc1tl L_80000010"},
    {"mfc2 $t0, $3", ""},
    {"cfc2 $t0, $3", ""},
    {"mtc2 $t0, $3", ""},
    {"ctc2 $t0, $3", ""},
};

// The floating-point arithmetic, conversions and comparisons, in both formats and with
// distinct registers.
std::vector<Sample> floating_point_samples() {
    std::vector<Sample> samples;
    // Only mnemonics with a dot, the format suffix, are taken. The operands depend on the part
    // before the first dot: "c" compares get two registers, add, sub, mul and div get three, and
    // any other op gets two. For example, "add.d" becomes "add.d $f0, $f2, $f4".
    for (const std::string& mnemonic : mipsweave_test::assembler_mnemonics()) {
        // Mnemonics without a dot are left to integer_samples.
        if (mnemonic.find('.') == std::string::npos) continue;
        const std::string op = mnemonic.substr(0, mnemonic.find('.'));
        if (op == "c")
            samples.push_back({mnemonic + " $f2, $f4", ""});
        else if (op == "add" || op == "sub" || op == "mul" || op == "div")
            samples.push_back({mnemonic + " $f0, $f2, $f4", ""});
        else
            samples.push_back({mnemonic + " $f6, $f8", ""});
    }
    return samples;
}

// Every sample must come back with both the same mnemonic and the same text, and the second loop
// ties coverage to the assembler's own list.
TEST(Decoder, EveryEncodingRoundTripsThroughTheAssembler) {
    std::vector<Sample> samples = integer_samples;
    const std::vector<Sample> fp = floating_point_samples();
    samples.insert(samples.end(), fp.begin(), fp.end());
    std::set<std::string> covered;
    for (const Sample& sample : samples) {
        // The same at_vram on both sides keeps PC-relative targets stable across the round trip.
        const Instruction in(assemble_one(sample.source, at_vram), at_vram);
        // For operand-less lines such as "nop", find returns npos and substr keeps the whole
        // string.
        const std::string mnemonic = sample.source.substr(0, sample.source.find(' '));
        covered.insert(mnemonic);
        EXPECT_EQ(in.mnemonic(), mnemonic) << sample.source;
        // An empty text means the source already is the decoder's output, so such sources must be
        // written exactly as the decoder formats them, including hex case and register names.
        EXPECT_EQ(in.disassemble(), sample.text.empty() ? sample.source : sample.text) << sample.source;
    }
    // Adding a mnemonic to the assembler without a matching sample fails here and names the
    // mnemonic.
    for (const std::string& mnemonic : mipsweave_test::assembler_mnemonics()) {
        EXPECT_TRUE(covered.contains(mnemonic)) << mnemonic << " has no sample";
    }
}

TEST(Decoder, FieldsAndImmediateComeFromTheirBits) {
    // $sp is register 29 and $t1 is register 9, and the immediate must come back sign-extended to
    // -4, not as 0xFFFC.
    const Instruction lw(assemble_one("lw $t1, -0x4($sp)"), at_vram);
    EXPECT_EQ(lw.id(), InstrId::cpu_lw);
    EXPECT_EQ(lw.rs(), 29);
    EXPECT_EQ(lw.rt(), 9);
    EXPECT_EQ(lw.imm16(), -4);
    // Distinct values 0, 2 and 4 make any swap of the fd, fs or ft fields visible.
    const Instruction add_s(assemble_one("add.s $f0, $f2, $f4"), at_vram);
    EXPECT_EQ(add_s.fd(), 0);
    EXPECT_EQ(add_s.fs(), 2);
    EXPECT_EQ(add_s.ft(), 4);
    // $t0 is 8 and $t1 is 9, and sa must be the 5-bit shift field, 7.
    const Instruction sra(assemble_one("sra $t0, $t1, 7"), at_vram);
    EXPECT_EQ(sra.rd(), 8);
    EXPECT_EQ(sra.rt(), 9);
    EXPECT_EQ(sra.sa(), 7);
}

TEST(Decoder, BranchTargetsFollowTheEncoding) {
    // Backward offset across the sign boundary: from the delay slot at 0x80000004, the target
    // 0x7FFFFFF0 is -0x14 bytes, or -5 words.
    EXPECT_EQ(Instruction(assemble_one("beq $t0, $t1, 0x7FFFFFF0", 0x80000000), 0x80000000).branch_vram(), 0x7FFFFFF0u);
    // From 0x80000004 to 0x80020000 is 0x1FFFC bytes, which is 0x7FFF words, the largest positive
    // 16-bit offset.
    EXPECT_EQ(Instruction(assemble_one("bc1t 0x80020000", 0x80000000), 0x80000000).branch_vram(), 0x80020000u);
    // j and jal keep the top four bits of the address after the jump.
    EXPECT_EQ(Instruction(assemble_one("j 0x00001234"), 0x8FFFFFFC).branch_vram(), 0x90001234u);
    // The delay slot is 0x80000004, so the top nibble 8 combines with 0x1234 to give 0x80001234.
    EXPECT_EQ(Instruction(assemble_one("jal 0x80001234"), 0x80000000).branch_vram(), 0x80001234u);
}

// Only beq with both registers zero becomes b, and only subu with rs zero becomes negu. The
// all-zero word is nop, but an sll with other fields stays sll. or, addu and nor with $zero, and
// bgezal $zero, keep their own ids.
TEST(Decoder, OnlyBAndNeguAreFormedAsPseudoInstructions) {
    const struct {
        const char* source;
        InstrId id;
    } cases[] = {
        {"beq $zero, $zero, 0x80000010", InstrId::cpu_b},
        {"beq $t0, $zero, 0x80000010", InstrId::cpu_beq},
        {"beq $zero, $t0, 0x80000010", InstrId::cpu_beq},
        {"bne $t0, $zero, 0x80000010", InstrId::cpu_bne},
        {"or $t0, $t1, $zero", InstrId::cpu_or},
        {"addu $t0, $t1, $zero", InstrId::cpu_addu},
        {"nor $t0, $t1, $zero", InstrId::cpu_nor},
        {"bgezal $zero, 0x80000010", InstrId::cpu_bgezal},
        {"subu $t0, $zero, $t1", InstrId::cpu_negu},
        {"subu $t0, $t2, $t1", InstrId::cpu_subu},
        {"nop", InstrId::cpu_nop},
        {"sll $t0, $zero, 0", InstrId::cpu_sll},
    };
    // The streamed source names the failing case.
    for (const auto& c : cases) {
        EXPECT_EQ(Instruction(assemble_one(c.source, at_vram), at_vram).id(), c.id) << c.source;
    }
    // negu keeps its fields: rs reads as register 0.
    EXPECT_EQ(Instruction(assemble_one("negu $t0, $t1"), at_vram).rs(), 0);
}

// is_branch is true for the conditional branches, including b, bgezal and the coprocessor
// branches, and false for j, jal and jr. writes_rd covers R-type destinations, including jalr's
// link register. writes_rt covers loads, lui and the coprocessor moves into a GPR. Stores, mtc1,
// lwc1 and floating-point arithmetic set neither flag, since they write no GPR field.
TEST(Decoder, FlagsSayWhatAnInstructionWrites) {
    const struct {
        const char* source;
        bool branch, rd, rt;
    } cases[] = {
        {"beq $t0, $t1, 0x80000010", true, false, false},
        {"b 0x80000010", true, false, false},
        {"bgezal $t0, 0x80000010", true, false, false},
        {"bc1fl 0x80000010", true, false, false},
        {"j 0x80000010", false, false, false},
        {"jal 0x80000010", false, false, false},
        {"jr $ra", false, false, false},
        {"jalr $t9", false, true, false},
        {"addu $t0, $t1, $t2", false, true, false},
        {"mflo $t0", false, true, false},
        {"negu $t0, $t1", false, true, false},
        {"lh $t0, 0x0($a0)", false, false, true},
        {"lui $t0, 0x1", false, false, true},
        {"mfc1 $t0, $f0", false, false, true},
        {"mfc0 $t0, $12", false, false, true},
        {"sw $t0, 0x0($a0)", false, false, false},
        {"mtc1 $t0, $f0", false, false, false},
        {"lwc1 $f0, 0x0($a0)", false, false, false},
        {"add.s $f0, $f2, $f4", false, false, false},
    };
    for (const auto& c : cases) {
        const Instruction in(assemble_one(c.source, at_vram), at_vram);
        EXPECT_EQ(in.is_branch(), c.branch) << c.source;
        EXPECT_EQ(in.writes_rd(), c.rd) << c.source;
        EXPECT_EQ(in.writes_rt(), c.rt) << c.source;
    }
}

TEST(Decoder, UnassignedEncodingsAreInvalid) {
    // Each word lands in an unassigned slot of its opcode table.
    for (const std::uint32_t word : {0x4C000000u /* COP3 */, 0x00000001u /* SPECIAL 1 */, 0x04040000u /* REGIMM 4 */,
                                     0x46600000u /* COP1 fmt 19 */, 0x4680003Fu /* W format, function 63 */}) {
        const Instruction in(word, at_vram);
        // The decoder returns the invalid id instead of failing, and std::hex prints the failing
        // word in hex.
        EXPECT_EQ(in.id(), InstrId::invalid) << std::hex << word;
        // The invalid id must print as "INVALID".
        EXPECT_EQ(in.mnemonic(), "INVALID");
    }
}

}  // namespace
