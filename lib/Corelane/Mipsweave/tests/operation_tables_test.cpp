/*
 * Pins the shape of the instruction tables: the binary, unary, conditional-branch and store tables
 * map an InstrId to a descriptor. The first test fixes each table's row count and checks that no
 * identifier sits in two tables. The middle tests fix the exact fields of chosen rows: negu,
 * floating-point comparisons, coprocessor loads and stores, shifts, sltiu and branches. The last
 * test requires a set of instructions to be absent from every table. A change to any of these rows
 * must be matched here.
 */
#include <gtest/gtest.h>

#include "mipsweave/operations.hpp"

namespace {

using namespace Mipsweave;

TEST(OperationTables, HoldEveryRowOnceAndNoIdentifierInTwoTables) {
    // These counts fix the table sizes, so adding or removing a row means changing them too.
    EXPECT_EQ(binary_ops.size(), 92u);
    EXPECT_EQ(unary_ops.size(), 35u);
    EXPECT_EQ(conditional_branch_ops.size(), 20u);
    EXPECT_EQ(store_ops.size(), 10u);
    // Binary rows are checked against the other three tables, then unary rows against branches and
    // stores; mnemonic_of names the failing identifier.
    for (const auto& [id, op] : binary_ops) {
        EXPECT_FALSE(unary_ops.contains(id) || conditional_branch_ops.contains(id) || store_ops.contains(id))
            << mnemonic_of(id);
    }
    for (const auto& [id, op] : unary_ops) {
        EXPECT_FALSE(conditional_branch_ops.contains(id) || store_ops.contains(id)) << mnemonic_of(id);
    }
}

TEST(OperationTables, NeguSubtractsRtFromRs) {
    // at() throws std::out_of_range if the row is missing, which fails the test.
    const BinaryOp& negu = binary_ops.at(InstrId::cpu_negu);
    // negu is a 32-bit subtraction with Rs first and Rt second into Rd; with Rs as $zero this
    // gives 0 - rt.
    EXPECT_EQ(negu.type, BinaryOpType::Sub32);
    EXPECT_EQ(negu.output, Operand::Rd);
    EXPECT_EQ(negu.operand1, Operand::Rs);
    EXPECT_EQ(negu.operand2, Operand::Rt);
}

TEST(OperationTables, FloatingPointComparisonsShareTheirPredicate) {
    const BinaryOp& eq = binary_ops.at(InstrId::cpu_c_eq_s);
    const BinaryOp& ueq = binary_ops.at(InstrId::cpu_c_ueq_s);
    // Ordered and unordered equality share type, operands and check_fr, matching the rule that a
    // comparison with a NaN is false.
    EXPECT_EQ(eq.type, ueq.type);
    EXPECT_EQ(eq.operand1, ueq.operand1);
    EXPECT_EQ(eq.check_fr, ueq.check_fr);
    // c.un.d is a constant false into the Cop1 condition, c.ult.d reduces to LessDouble and
    // c.ngt.s to LessEqFloat.
    EXPECT_EQ(binary_ops.at(InstrId::cpu_c_un_d).type, BinaryOpType::False);
    EXPECT_EQ(binary_ops.at(InstrId::cpu_c_un_d).output, Operand::Cop1Condition);
    EXPECT_EQ(binary_ops.at(InstrId::cpu_c_ult_d).type, BinaryOpType::LessDouble);
    EXPECT_EQ(binary_ops.at(InstrId::cpu_c_ngt_s).type, BinaryOpType::LessEqFloat);
}

TEST(OperationTables, CoprocessorLoadsUseTheirWordViews) {
    // lwc1 writes only the low 32-bit view of ft and needs no check_fr; ldc1 writes the whole
    // 64-bit view and does.
    const BinaryOp& lwc1 = binary_ops.at(InstrId::cpu_lwc1);
    EXPECT_EQ(lwc1.type, BinaryOpType::LoadWord);
    EXPECT_EQ(lwc1.output, Operand::FtU32L);
    EXPECT_FALSE(lwc1.check_fr);
    const BinaryOp& ldc1 = binary_ops.at(InstrId::cpu_ldc1);
    EXPECT_EQ(ldc1.type, BinaryOpType::LoadDouble);
    EXPECT_EQ(ldc1.output, Operand::FtU64);
    EXPECT_TRUE(ldc1.check_fr);
    // sdc1 stores from the 64-bit view, and swc1 has its own float store type.
    EXPECT_EQ(store_ops.at(InstrId::cpu_sdc1).value_input, Operand::FtU64);
    EXPECT_EQ(store_ops.at(InstrId::cpu_swc1).type, StoreOpType::StoreWordFloat);
}

TEST(OperationTables, ShiftsCarryTheirSignednessInTheConversions) {
    // srlv narrows its first operand to 32 bits unsigned, so the shift is logical; variable shift
    // amounts take Mask5 for word shifts and Mask6 for doubleword shifts.
    EXPECT_EQ(binary_ops.at(InstrId::cpu_srlv).operand1_conversion, OperandConversion::ToU32);
    EXPECT_EQ(binary_ops.at(InstrId::cpu_srav).operand2_conversion, OperandConversion::Mask5);
    EXPECT_EQ(binary_ops.at(InstrId::cpu_dsrav).operand2_conversion, OperandConversion::Mask6);
    // dsra32 uses Sa32 instead of the plain shift field, because the instruction shifts by sa +
    // 32.
    EXPECT_EQ(binary_ops.at(InstrId::cpu_dsra32).operand2, Operand::Sa32);
    // sltiu compares unsigned but sign-extends its immediate first, so 0xFFFF becomes
    // 0xFFFFFFFFFFFFFFFF.
    EXPECT_EQ(binary_ops.at(InstrId::cpu_sltiu).operand1_conversion, OperandConversion::ToU64);
    EXPECT_EQ(binary_ops.at(InstrId::cpu_sltiu).operand2, Operand::ImmS16);
}

TEST(OperationTables, BranchDescriptors) {
    // bgezall both links and is likely, with GreaterEq as its comparison.
    const ConditionalBranchOp& bgezall = conditional_branch_ops.at(InstrId::cpu_bgezall);
    EXPECT_TRUE(bgezall.link);
    EXPECT_TRUE(bgezall.likely);
    EXPECT_EQ(bgezall.comparison, BinaryOpType::GreaterEq);
    const ConditionalBranchOp& bc1f = conditional_branch_ops.at(InstrId::cpu_bc1f);
    // bc1f branches when the Cop1 condition equals zero, that is, when it is false.
    EXPECT_EQ(bc1f.comparison, BinaryOpType::Equal);
    EXPECT_EQ(bc1f.operand1, Operand::Cop1Condition);
    EXPECT_EQ(bc1f.operand2, Operand::Zero);
    EXPECT_FALSE(bc1f.likely);
    EXPECT_FALSE(conditional_branch_ops.at(InstrId::cpu_bne).link);
}

TEST(OperationTables, SomeInstructionsAreNotTableDriven) {
    // Each of these must appear in none of the four tables.
    for (const InstrId id : {InstrId::cpu_trunc_l_s, InstrId::cpu_mult, InstrId::cpu_jr, InstrId::cpu_sync,
                             InstrId::cpu_mfc0, InstrId::cpu_cfc1}) {
        EXPECT_FALSE(binary_ops.contains(id) || unary_ops.contains(id) || conditional_branch_ops.contains(id) ||
                     store_ops.contains(id))
            << mnemonic_of(id);
    }
}

}  // namespace
