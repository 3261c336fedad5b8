/*
 * Declares how an instruction is described as one operation for the generator, plus four lookup
 * tables from InstrId to those descriptions. A BinaryOp has a result operand and two inputs, each
 * with its own conversion. A UnaryOp has one input. A ConditionalBranchOp compares two converted
 * inputs and carries link and likely flags. A StoreOp names only the stored value. The Operand
 * names correspond to the register, immediate and shift fields kept in InstructionContext.
 */
#pragma once
// Instructions described as operations: an operation type, an output and one or two
// inputs with their conversions. The four tables map decoder identifiers to descriptors.

#include <cstdint>
#include <unordered_map>

#include "mipsweave/decoder.hpp"

namespace Mipsweave {

// The decoded fields of one instruction as the generator receives them.
struct InstructionContext {
    // Register numbers come straight from the instruction word's fields; the fields an
    // instruction's format does not use simply stay zero.
    std::int32_t rd = 0;
    std::int32_t rs = 0;
    std::int32_t rt = 0;
    std::int32_t sa = 0;
    std::int32_t fd = 0;
    std::int32_t fs = 0;
    std::int32_t ft = 0;
    std::int32_t cop1_cs = 0;
    std::int16_t imm16 = 0;
    // Relocation details travel with the instruction: its type, the section index it points into
    // and the offset within that section.
    bool reloc_tag_as_reference = false;
    std::uint8_t reloc_type = 0;
    std::uint32_t reloc_section_index = 0;
    std::uint32_t reloc_target_section_offset = 0;
};

// Values are explicit and skip 12 to 14, so a new enumerator needs its own explicit value to avoid
// colliding with an existing one.
enum class Operand : std::uint32_t {
    Rd = 0,
    Rs = 1,
    Rt = 2,
    Fd = 3,
    Fs = 4,
    Ft = 5,
    FdDouble = 6,
    FsDouble = 7,
    FtDouble = 8,
    FdU32L = 9,
    FsU32L = 10,
    FtU32L = 11,
    FdU64 = 15,
    FsU64 = 16,
    FtU64 = 17,
    ImmU16 = 18,
    ImmS16 = 19,
    Sa = 20,
    Sa32 = 21,
    Cop1Condition = 22,
    Hi = 23,
    Lo = 24,
    Zero = 25,
};

// Values are explicit and skip 1 and 5.
enum class OperandConversion : std::uint32_t { None = 0, ToU32 = 2, ToS64 = 3, ToU64 = 4, Mask5 = 6, Mask6 = 7 };

// Implicit values count up by one from Add32 = 0, ending at LoadWordRight = 44. False is pinned at
// 46, so a member inserted in the middle shifts every later load value but not False.
enum class BinaryOpType : std::uint32_t {
    Add32 = 0,
    Sub32,
    Add64,
    Sub64,
    AddFloat,
    AddDouble,
    SubFloat,
    SubDouble,
    MulFloat,
    MulDouble,
    DivFloat,
    DivDouble,
    And,
    Or,
    Nor,
    Xor,
    Sll32,
    Sll64,
    Srl32,
    Srl64,
    Sra32,
    Sra64,
    Equal,
    NotEqual,
    Less,
    LessEq,
    Greater,
    GreaterEq,
    EqualFloat,
    LessFloat,
    LessEqFloat,
    EqualDouble,
    LessDouble,
    LessEqDouble,
    LoadDouble,
    LoadWord,
    LoadWordUnsigned,
    LoadHalf,
    LoadHalfUnsigned,
    LoadByte,
    LoadByteUnsigned,
    LoadDoubleLeft,
    LoadDoubleRight,
    LoadWordLeft,
    LoadWordRight,
    False = 46,
};

// NegFloat is pinned at 9 and each later member counts up from it, so FloorLFromD is 40. Inserting
// a member in that run renumbers everything after it.
enum class UnaryOpType : std::uint32_t {
    Move = 0,
    Lui = 5,
    Mfc1 = 8,
    NegFloat = 9,
    NegDouble,
    AbsFloat,
    AbsDouble,
    SqrtFloat,
    SqrtDouble,
    ConvertSFromW,
    ConvertWFromS,
    ConvertDFromW,
    ConvertWFromD,
    ConvertDFromS,
    ConvertSFromD,
    ConvertDFromL,
    ConvertLFromD,
    ConvertSFromL,
    ConvertLFromS,
    TruncateWFromS,
    TruncateWFromD,
    TruncateLFromS,
    TruncateLFromD,
    RoundWFromS,
    RoundWFromD,
    RoundLFromS,
    RoundLFromD,
    CeilWFromS,
    CeilWFromD,
    CeilLFromS,
    CeilLFromD,
    FloorWFromS,
    FloorWFromD,
    FloorLFromS,
    FloorLFromD,
};

enum class StoreOpType : std::uint32_t {
    StoreDouble = 0,
    StoreDoubleLeft,
    StoreDoubleRight,
    StoreWord,
    StoreWordLeft,
    StoreWordRight,
    StoreHalf,
    StoreByte,
    StoreDoubleFloat,
    StoreWordFloat,
};

// The same BinaryOpType set covers arithmetic, shifts, comparisons and loads. Each input gets its
// conversion before the operation is applied.
struct BinaryOp {
    BinaryOpType type;
    Operand output;
    OperandConversion operand1_conversion;
    OperandConversion operand2_conversion;
    Operand operand1;
    Operand operand2;
    bool check_fr;
    bool check_nan;
};

struct UnaryOp {
    UnaryOpType type;
    Operand output;
    Operand input;
    bool check_fr;
    bool check_nan;
};

// comparison reuses BinaryOpType (Equal, Less and so on) to decide whether the branch is taken.
struct ConditionalBranchOp {
    BinaryOpType comparison;
    OperandConversion operand1_conversion;
    OperandConversion operand2_conversion;
    Operand operand1;
    Operand operand2;
    bool link;
    bool likely;
};

struct StoreOp {
    StoreOpType type;
    Operand value_input;
};

// An instruction missing from all four tables has no operation description here.
extern const std::unordered_map<InstrId, BinaryOp> binary_ops;
extern const std::unordered_map<InstrId, UnaryOp> unary_ops;
extern const std::unordered_map<InstrId, ConditionalBranchOp> conditional_branch_ops;
extern const std::unordered_map<InstrId, StoreOp> store_ops;

}  // namespace Mipsweave
