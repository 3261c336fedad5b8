/*
 * Builds the per-instruction descriptor tables for MIPS instructions. For each InstrId they record
 * which operation kind it performs and where its operands come from, covering binary arithmetic,
 * logic, shift, compare and load operations, unary moves and floating-point operations,
 * conditional branches, and stores. Small constexpr helpers fill the fields that repeat, so each
 * row names only what differs. The rows sit in file-local arrays of id/descriptor pairs. The four
 * exported unordered_maps are built from those arrays during static initialization, so outside
 * this file only the maps are visible.
 */
#include "mipsweave/operations.hpp"

#include <utility>

namespace Mipsweave {
namespace {

using I = InstrId;
using B = BinaryOpType;
using U = UnaryOpType;
using S = StoreOpType;
using O = Operand;
using C = OperandConversion;

// Integer descriptor with both trailing flags cleared. Conversions default to C::None, so rows
// spell them out only for shifts and set-less-than forms, where signedness or masking matters.
constexpr BinaryOp integer(B type, O output, O operand1, O operand2, C conv1 = C::None, C conv2 = C::None) {
    return {type, output, conv1, conv2, operand1, operand2, false, false};
}
// Floating-point arithmetic sets both trailing flags and applies no conversions. The operand kinds
// (Fs/Ft or the Double variants) already pick the width.
constexpr BinaryOp fp_arithmetic(B type, O output, O operand1, O operand2) {
    return {type, output, C::None, C::None, operand1, operand2, true, true};
}
// Compares write O::Cop1Condition instead of a register and set only the first trailing flag,
// unlike fp_arithmetic, which sets both.
constexpr BinaryOp fp_compare(B type, O operand1, O operand2) {
    return {type, O::Cop1Condition, C::None, C::None, operand1, operand2, true, false};
}
// Single compares read Fs and Ft, and double compares read the FsDouble/FtDouble forms; the
// comparison type comes from the row.
constexpr BinaryOp single_compare(B type) { return fp_compare(type, O::Fs, O::Ft); }
constexpr BinaryOp double_compare(B type) { return fp_compare(type, O::FsDouble, O::FtDouble); }
// Loads share one shape: Rt receives the value and Rs with the ImmS16 immediate are the operands,
// so width and extension are carried only by the BinaryOp type.
constexpr BinaryOp load(B type) { return integer(type, O::Rt, O::Rs, O::ImmS16); }

// Shift rows put the shifted value Rt in operand1 and the amount in operand2; variable shifts pass
// Rs through Mask5 for 32-bit forms and Mask6 for 64-bit forms. Right shifts first convert Rt,
// logical ones to unsigned and arithmetic ones with ToS64. slt and sltu differ only in ToS64
// versus ToU64 on both sides, while slti and sltiu convert only Rs. Immediate logic ops read
// ImmU16 and immediate adds read ImmS16. Each group of four FP compare predicates shares one
// comparison type.
const std::pair<InstrId, BinaryOp> binary_rows[] = {
    {I::cpu_addu, integer(B::Add32, O::Rd, O::Rs, O::Rt)},
    {I::cpu_add, integer(B::Add32, O::Rd, O::Rs, O::Rt)},
    {I::cpu_negu, integer(B::Sub32, O::Rd, O::Rs, O::Rt)},
    {I::cpu_subu, integer(B::Sub32, O::Rd, O::Rs, O::Rt)},
    {I::cpu_sub, integer(B::Sub32, O::Rd, O::Rs, O::Rt)},
    {I::cpu_daddu, integer(B::Add64, O::Rd, O::Rs, O::Rt)},
    {I::cpu_dadd, integer(B::Add64, O::Rd, O::Rs, O::Rt)},
    {I::cpu_dsubu, integer(B::Sub64, O::Rd, O::Rs, O::Rt)},
    {I::cpu_dsub, integer(B::Sub64, O::Rd, O::Rs, O::Rt)},
    {I::cpu_addi, integer(B::Add32, O::Rt, O::Rs, O::ImmS16)},
    {I::cpu_addiu, integer(B::Add32, O::Rt, O::Rs, O::ImmS16)},
    {I::cpu_daddi, integer(B::Add64, O::Rt, O::Rs, O::ImmS16)},
    {I::cpu_daddiu, integer(B::Add64, O::Rt, O::Rs, O::ImmS16)},
    {I::cpu_and, integer(B::And, O::Rd, O::Rs, O::Rt)},
    {I::cpu_or, integer(B::Or, O::Rd, O::Rs, O::Rt)},
    {I::cpu_nor, integer(B::Nor, O::Rd, O::Rs, O::Rt)},
    {I::cpu_xor, integer(B::Xor, O::Rd, O::Rs, O::Rt)},
    {I::cpu_andi, integer(B::And, O::Rt, O::Rs, O::ImmU16)},
    {I::cpu_ori, integer(B::Or, O::Rt, O::Rs, O::ImmU16)},
    {I::cpu_xori, integer(B::Xor, O::Rt, O::Rs, O::ImmU16)},
    {I::cpu_sllv, integer(B::Sll32, O::Rd, O::Rt, O::Rs, C::None, C::Mask5)},
    {I::cpu_dsllv, integer(B::Sll64, O::Rd, O::Rt, O::Rs, C::None, C::Mask6)},
    {I::cpu_srlv, integer(B::Srl32, O::Rd, O::Rt, O::Rs, C::ToU32, C::Mask5)},
    {I::cpu_dsrlv, integer(B::Srl64, O::Rd, O::Rt, O::Rs, C::ToU64, C::Mask6)},
    {I::cpu_srav, integer(B::Sra32, O::Rd, O::Rt, O::Rs, C::ToS64, C::Mask5)},
    {I::cpu_dsrav, integer(B::Sra64, O::Rd, O::Rt, O::Rs, C::ToS64, C::Mask6)},
    {I::cpu_sll, integer(B::Sll32, O::Rd, O::Rt, O::Sa)},
    {I::cpu_dsll, integer(B::Sll64, O::Rd, O::Rt, O::Sa)},
    {I::cpu_dsll32, integer(B::Sll64, O::Rd, O::Rt, O::Sa32)},
    {I::cpu_srl, integer(B::Srl32, O::Rd, O::Rt, O::Sa, C::ToU32)},
    {I::cpu_dsrl, integer(B::Srl64, O::Rd, O::Rt, O::Sa, C::ToU64)},
    {I::cpu_dsrl32, integer(B::Srl64, O::Rd, O::Rt, O::Sa32, C::ToU64)},
    {I::cpu_sra, integer(B::Sra32, O::Rd, O::Rt, O::Sa, C::ToS64)},
    {I::cpu_dsra, integer(B::Sra64, O::Rd, O::Rt, O::Sa, C::ToS64)},
    {I::cpu_dsra32, integer(B::Sra64, O::Rd, O::Rt, O::Sa32, C::ToS64)},
    {I::cpu_slt, integer(B::Less, O::Rd, O::Rs, O::Rt, C::ToS64, C::ToS64)},
    {I::cpu_sltu, integer(B::Less, O::Rd, O::Rs, O::Rt, C::ToU64, C::ToU64)},
    {I::cpu_slti, integer(B::Less, O::Rt, O::Rs, O::ImmS16, C::ToS64)},
    {I::cpu_sltiu, integer(B::Less, O::Rt, O::Rs, O::ImmS16, C::ToU64)},
    {I::cpu_add_s, fp_arithmetic(B::AddFloat, O::Fd, O::Fs, O::Ft)},
    {I::cpu_sub_s, fp_arithmetic(B::SubFloat, O::Fd, O::Fs, O::Ft)},
    {I::cpu_mul_s, fp_arithmetic(B::MulFloat, O::Fd, O::Fs, O::Ft)},
    {I::cpu_div_s, fp_arithmetic(B::DivFloat, O::Fd, O::Fs, O::Ft)},
    {I::cpu_add_d, fp_arithmetic(B::AddDouble, O::FdDouble, O::FsDouble, O::FtDouble)},
    {I::cpu_sub_d, fp_arithmetic(B::SubDouble, O::FdDouble, O::FsDouble, O::FtDouble)},
    {I::cpu_mul_d, fp_arithmetic(B::MulDouble, O::FdDouble, O::FsDouble, O::FtDouble)},
    {I::cpu_div_d, fp_arithmetic(B::DivDouble, O::FdDouble, O::FsDouble, O::FtDouble)},
    {I::cpu_c_f_s, single_compare(B::False)},
    {I::cpu_c_sf_s, single_compare(B::False)},
    {I::cpu_c_un_s, single_compare(B::False)},
    {I::cpu_c_ngle_s, single_compare(B::False)},
    {I::cpu_c_eq_s, single_compare(B::EqualFloat)},
    {I::cpu_c_seq_s, single_compare(B::EqualFloat)},
    {I::cpu_c_ueq_s, single_compare(B::EqualFloat)},
    {I::cpu_c_ngl_s, single_compare(B::EqualFloat)},
    {I::cpu_c_olt_s, single_compare(B::LessFloat)},
    {I::cpu_c_lt_s, single_compare(B::LessFloat)},
    {I::cpu_c_ult_s, single_compare(B::LessFloat)},
    {I::cpu_c_nge_s, single_compare(B::LessFloat)},
    {I::cpu_c_ole_s, single_compare(B::LessEqFloat)},
    {I::cpu_c_le_s, single_compare(B::LessEqFloat)},
    {I::cpu_c_ule_s, single_compare(B::LessEqFloat)},
    {I::cpu_c_ngt_s, single_compare(B::LessEqFloat)},
    {I::cpu_c_f_d, double_compare(B::False)},
    {I::cpu_c_sf_d, double_compare(B::False)},
    {I::cpu_c_un_d, double_compare(B::False)},
    {I::cpu_c_ngle_d, double_compare(B::False)},
    {I::cpu_c_eq_d, double_compare(B::EqualDouble)},
    {I::cpu_c_seq_d, double_compare(B::EqualDouble)},
    {I::cpu_c_ueq_d, double_compare(B::EqualDouble)},
    {I::cpu_c_ngl_d, double_compare(B::EqualDouble)},
    {I::cpu_c_olt_d, double_compare(B::LessDouble)},
    {I::cpu_c_lt_d, double_compare(B::LessDouble)},
    {I::cpu_c_ult_d, double_compare(B::LessDouble)},
    {I::cpu_c_nge_d, double_compare(B::LessDouble)},
    {I::cpu_c_ole_d, double_compare(B::LessEqDouble)},
    {I::cpu_c_le_d, double_compare(B::LessEqDouble)},
    {I::cpu_c_ule_d, double_compare(B::LessEqDouble)},
    {I::cpu_c_ngt_d, double_compare(B::LessEqDouble)},
    {I::cpu_ld, load(B::LoadDouble)},
    {I::cpu_lw, load(B::LoadWord)},
    {I::cpu_lwu, load(B::LoadWordUnsigned)},
    {I::cpu_lh, load(B::LoadHalf)},
    {I::cpu_lhu, load(B::LoadHalfUnsigned)},
    {I::cpu_lb, load(B::LoadByte)},
    {I::cpu_lbu, load(B::LoadByteUnsigned)},
    {I::cpu_ldl, load(B::LoadDoubleLeft)},
    {I::cpu_ldr, load(B::LoadDoubleRight)},
    {I::cpu_lwl, load(B::LoadWordLeft)},
    {I::cpu_lwr, load(B::LoadWordRight)},
    {I::cpu_lwc1, integer(B::LoadWord, O::FtU32L, O::Rs, O::ImmS16)},
    {I::cpu_ldc1, {B::LoadDouble, O::FtU64, C::None, C::None, O::Rs, O::ImmS16, true, false}},
};

// Move copies input to output with the last flag always false; only the mov_s and mov_d rows pass
// check_fr as true.
constexpr UnaryOp move(O output, O input, bool check_fr = false) { return {U::Move, output, input, check_fr, false}; }
// fp always sets the slot that move calls check_fr, and each row chooses check_nan.
constexpr UnaryOp fp(U type, O output, O input, bool check_nan) { return {type, output, input, true, check_nan}; }

// lui reads ImmU16. mfc1 has its own Mfc1 type, while dmfc1 is a plain Move from FsU64. Word
// results go to FdU32L and long results to FdU64. check_nan is true for neg, abs, sqrt and the
// float-to-float and float-to-long conversions, and false for float-to-word conversions and for
// conversions from integers.
const std::pair<InstrId, UnaryOp> unary_rows[] = {
    {I::cpu_lui, {U::Lui, O::Rt, O::ImmU16, false, false}},
    {I::cpu_mthi, move(O::Hi, O::Rs)},
    {I::cpu_mtlo, move(O::Lo, O::Rs)},
    {I::cpu_mfhi, move(O::Rd, O::Hi)},
    {I::cpu_mflo, move(O::Rd, O::Lo)},
    {I::cpu_mtc1, move(O::FsU32L, O::Rt)},
    {I::cpu_mfc1, {U::Mfc1, O::Rt, O::FsU32L, false, false}},
    {I::cpu_dmtc1, move(O::FsU64, O::Rt)},
    {I::cpu_dmfc1, move(O::Rt, O::FsU64)},
    {I::cpu_mov_s, move(O::Fd, O::Fs, true)},
    {I::cpu_mov_d, move(O::FdDouble, O::FsDouble, true)},
    {I::cpu_neg_s, fp(U::NegFloat, O::Fd, O::Fs, true)},
    {I::cpu_abs_s, fp(U::AbsFloat, O::Fd, O::Fs, true)},
    {I::cpu_sqrt_s, fp(U::SqrtFloat, O::Fd, O::Fs, true)},
    {I::cpu_neg_d, fp(U::NegDouble, O::FdDouble, O::FsDouble, true)},
    {I::cpu_abs_d, fp(U::AbsDouble, O::FdDouble, O::FsDouble, true)},
    {I::cpu_sqrt_d, fp(U::SqrtDouble, O::FdDouble, O::FsDouble, true)},
    {I::cpu_cvt_s_w, fp(U::ConvertSFromW, O::Fd, O::FsU32L, false)},
    {I::cpu_cvt_d_w, fp(U::ConvertDFromW, O::FdDouble, O::FsU32L, false)},
    {I::cpu_cvt_w_s, fp(U::ConvertWFromS, O::FdU32L, O::Fs, false)},
    {I::cpu_trunc_w_s, fp(U::TruncateWFromS, O::FdU32L, O::Fs, false)},
    {I::cpu_round_w_s, fp(U::RoundWFromS, O::FdU32L, O::Fs, false)},
    {I::cpu_ceil_w_s, fp(U::CeilWFromS, O::FdU32L, O::Fs, false)},
    {I::cpu_floor_w_s, fp(U::FloorWFromS, O::FdU32L, O::Fs, false)},
    {I::cpu_cvt_w_d, fp(U::ConvertWFromD, O::FdU32L, O::FsDouble, false)},
    {I::cpu_trunc_w_d, fp(U::TruncateWFromD, O::FdU32L, O::FsDouble, false)},
    {I::cpu_round_w_d, fp(U::RoundWFromD, O::FdU32L, O::FsDouble, false)},
    {I::cpu_ceil_w_d, fp(U::CeilWFromD, O::FdU32L, O::FsDouble, false)},
    {I::cpu_floor_w_d, fp(U::FloorWFromD, O::FdU32L, O::FsDouble, false)},
    {I::cpu_cvt_d_s, fp(U::ConvertDFromS, O::FdDouble, O::Fs, true)},
    {I::cpu_cvt_s_d, fp(U::ConvertSFromD, O::Fd, O::FsDouble, true)},
    {I::cpu_cvt_d_l, fp(U::ConvertDFromL, O::FdDouble, O::FsU64, false)},
    {I::cpu_cvt_s_l, fp(U::ConvertSFromL, O::Fd, O::FsU64, false)},
    {I::cpu_cvt_l_d, fp(U::ConvertLFromD, O::FdU64, O::FsDouble, true)},
    {I::cpu_cvt_l_s, fp(U::ConvertLFromS, O::FdU64, O::Fs, true)},
};

// Register branches always compare Rs, with conv1 applied, against operand2, which is Rt for
// beq/bne or Zero for the sign tests. For example, bltz converts Rs with ToS64 and branches when
// it is Less than zero.
constexpr ConditionalBranchOp compare(B comparison, O operand2, C conv1, bool link, bool likely) {
    return {comparison, conv1, C::None, O::Rs, operand2, link, likely};
}
// FP branches test Cop1Condition against zero and never link: bc1f uses Equal, branching when the
// condition is clear, and bc1t uses NotEqual.
constexpr ConditionalBranchOp condition_flag(B comparison, bool likely) {
    return {comparison, C::None, C::None, O::Cop1Condition, O::Zero, false, likely};
}

// link is set only for the bgezal/bltzal family, and likely is set for each id ending in l. beq
// and bne compare raw values with no conversion, since equality does not depend on sign.
const std::pair<InstrId, ConditionalBranchOp> branch_rows[] = {
    {I::cpu_beq, compare(B::Equal, O::Rt, C::None, false, false)},
    {I::cpu_beql, compare(B::Equal, O::Rt, C::None, false, true)},
    {I::cpu_bne, compare(B::NotEqual, O::Rt, C::None, false, false)},
    {I::cpu_bnel, compare(B::NotEqual, O::Rt, C::None, false, true)},
    {I::cpu_bgez, compare(B::GreaterEq, O::Zero, C::ToS64, false, false)},
    {I::cpu_bgezl, compare(B::GreaterEq, O::Zero, C::ToS64, false, true)},
    {I::cpu_bgtz, compare(B::Greater, O::Zero, C::ToS64, false, false)},
    {I::cpu_bgtzl, compare(B::Greater, O::Zero, C::ToS64, false, true)},
    {I::cpu_blez, compare(B::LessEq, O::Zero, C::ToS64, false, false)},
    {I::cpu_blezl, compare(B::LessEq, O::Zero, C::ToS64, false, true)},
    {I::cpu_bltz, compare(B::Less, O::Zero, C::ToS64, false, false)},
    {I::cpu_bltzl, compare(B::Less, O::Zero, C::ToS64, false, true)},
    {I::cpu_bgezal, compare(B::GreaterEq, O::Zero, C::ToS64, true, false)},
    {I::cpu_bgezall, compare(B::GreaterEq, O::Zero, C::ToS64, true, true)},
    {I::cpu_bltzal, compare(B::Less, O::Zero, C::ToS64, true, false)},
    {I::cpu_bltzall, compare(B::Less, O::Zero, C::ToS64, true, true)},
    {I::cpu_bc1f, condition_flag(B::Equal, false)},
    {I::cpu_bc1fl, condition_flag(B::Equal, true)},
    {I::cpu_bc1t, condition_flag(B::NotEqual, false)},
    {I::cpu_bc1tl, condition_flag(B::NotEqual, true)},
};

// Each store row gives only the store type and the operand that supplies the data: Rt for integer
// stores, and FtU64 or FtU32L for sdc1 and swc1; no address operands appear here.
const std::pair<InstrId, StoreOp> store_rows[] = {
    {I::cpu_sd, {S::StoreDouble, O::Rt}},
    {I::cpu_sdl, {S::StoreDoubleLeft, O::Rt}},
    {I::cpu_sdr, {S::StoreDoubleRight, O::Rt}},
    {I::cpu_sw, {S::StoreWord, O::Rt}},
    {I::cpu_swl, {S::StoreWordLeft, O::Rt}},
    {I::cpu_swr, {S::StoreWordRight, O::Rt}},
    {I::cpu_sh, {S::StoreHalf, O::Rt}},
    {I::cpu_sb, {S::StoreByte, O::Rt}},
    {I::cpu_sdc1, {S::StoreDoubleFloat, O::FtU64}},
    {I::cpu_swc1, {S::StoreWordFloat, O::FtU32L}},
};

}  // namespace

// The range constructor inserts rows in order, so if an id appeared twice only its first row would
// be kept. These are dynamically initialized globals, so static initialization in another
// translation unit may see them empty.
const std::unordered_map<InstrId, BinaryOp> binary_ops(std::begin(binary_rows), std::end(binary_rows));
const std::unordered_map<InstrId, UnaryOp> unary_ops(std::begin(unary_rows), std::end(unary_rows));
const std::unordered_map<InstrId, ConditionalBranchOp> conditional_branch_ops(std::begin(branch_rows),
                                                                              std::end(branch_rows));
const std::unordered_map<InstrId, StoreOp> store_ops(std::begin(store_rows), std::end(store_rows));

}  // namespace Mipsweave
