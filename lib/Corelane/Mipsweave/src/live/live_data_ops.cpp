// Table-driven binary, unary and store operations.

#include "live_state.hpp"
#include "mipsweave/runtime_helpers.hpp"
#include "rdram_access.hpp"

namespace Mipsweave {

using namespace asmjit;
using x86::rax;
using x86::rcx;
using x86::rdx;
using x86::xmm0;
using x86::xmm1;

namespace {

// This depends on the enum order: every load type lies between LoadDouble and LoadWordRight.
bool is_load(BinaryOpType type) {
    return type >= BinaryOpType::LoadDouble && type <= BinaryOpType::LoadWordRight;
}

// ToU32 is applied only to operand 1 (see process_binary_op). ToS64 changes only whether
// comparisons are signed, and ToU64 emits no code.
bool operand1_conversion_supported(OperandConversion c) {
    return c == OperandConversion::None || c == OperandConversion::ToU32 || c == OperandConversion::ToS64 ||
           c == OperandConversion::ToU64;
}

// Mask5 and Mask6 need no code, because x86 shifts already mask the count in cl to 5 bits for
// 32-bit operands and to 6 bits for 64-bit ones.
bool operand2_conversion_supported(OperandConversion c) {
    return c == OperandConversion::None || c == OperandConversion::ToS64 || c == OperandConversion::ToU64 ||
           c == OperandConversion::Mask5 || c == OperandConversion::Mask6;
}

// Both inputs must be in memory. The double forms choose 8-byte loads and the sd instructions;
// every other type uses 4 bytes and the ss instructions.
bool emit_float_binary(x86::Assembler& as, BinaryOpType type, const Value& out, const Value& a, const Value& b) {
    if (a.kind != Value::Kind::Memory || b.kind != Value::Kind::Memory) return false;
    const bool is_double = type == BinaryOpType::AddDouble || type == BinaryOpType::SubDouble ||
                           type == BinaryOpType::MulDouble || type == BinaryOpType::DivDouble;
    const std::uint32_t size = is_double ? 8 : 4;
    if (is_double) {
        as.movsd(xmm0, memory_of(as, a, size));
    } else {
        as.movss(xmm0, memory_of(as, a, size));
    }
    const x86::Mem rhs = memory_of(as, b, size);
    switch (type) {
        case BinaryOpType::AddFloat: as.addss(xmm0, rhs); break;
        case BinaryOpType::SubFloat: as.subss(xmm0, rhs); break;
        case BinaryOpType::MulFloat: as.mulss(xmm0, rhs); break;
        case BinaryOpType::DivFloat: as.divss(xmm0, rhs); break;
        case BinaryOpType::AddDouble: as.addsd(xmm0, rhs); break;
        case BinaryOpType::SubDouble: as.subsd(xmm0, rhs); break;
        case BinaryOpType::MulDouble: as.mulsd(xmm0, rhs); break;
        // Any type not listed above gets divsd.
        default: as.divsd(xmm0, rhs); break;
    }
    // A non-memory output is only found after the arithmetic, and returning false makes the caller
    // mark an error.
    if (out.kind != Value::Kind::Memory) return false;
    if (is_double) {
        as.movsd(memory_of(as, out, size), xmm0);
    } else {
        as.movss(memory_of(as, out, size), xmm0);
    }
    return true;
}

// ucomiss/ucomisd leave CF, ZF and PF all set for an unordered pair, so every comparison
// below is false when either input is a NaN.
bool emit_float_compare(x86::Assembler& as, BinaryOpType type, const Value& out, const Value& a, const Value& b) {
    // This depends on the enum order: every type from EqualDouble onward is treated as a double.
    if (a.kind != Value::Kind::Memory || b.kind != Value::Kind::Memory) return false;
    const bool is_double = type >= BinaryOpType::EqualDouble;
    const std::uint32_t size = is_double ? 8 : 4;
    if (is_double) {
        as.movsd(xmm0, memory_of(as, a, size));
        as.movsd(xmm1, memory_of(as, b, size));
    } else {
        as.movss(xmm0, memory_of(as, a, size));
        as.movss(xmm1, memory_of(as, b, size));
    }
    // eax is cleared first so that each setcc below, which writes only al, leaves a plain 0 or 1
    // in rax.
    as.xor_(x86::eax, x86::eax);
    switch (type) {
        case BinaryOpType::EqualFloat: case BinaryOpType::EqualDouble:
            if (is_double) as.ucomisd(xmm0, xmm1); else as.ucomiss(xmm0, xmm1);
            // mov is used rather than xor because xor would overwrite the flags set by ucomis. ZF
            // alone is also set for unordered inputs, so the result also needs PF clear.
            as.mov(x86::ecx, 0);
            as.sete(x86::al);
            as.setnp(x86::cl);
            as.and_(x86::eax, x86::ecx);
            break;
        case BinaryOpType::LessFloat: case BinaryOpType::LessDouble:
            // The operands are swapped, so "above" means b > a, that is a < b. With a=1 and b=2
            // the result is 1, and unordered inputs set CF, so the result is 0.
            if (is_double) as.ucomisd(xmm1, xmm0); else as.ucomiss(xmm1, xmm0);
            as.seta(x86::al);
            break;
        default:
            // The remaining type tests b >= a through setae, which is false whenever CF is set,
            // including for unordered inputs.
            if (is_double) as.ucomisd(xmm1, xmm0); else as.ucomiss(xmm1, xmm0);
            as.setae(x86::al);
            break;
    }
    store(as, out, rax);
    return true;
}

// The comparison is unsigned unless operand 1 was converted with ToS64.
void emit_integer_compare(x86::Assembler& as, BinaryOpType type, bool is_signed) {
    as.cmp(rax, rcx);
    switch (type) {
        case BinaryOpType::Equal: as.sete(x86::al); break;
        case BinaryOpType::NotEqual: as.setne(x86::al); break;
        case BinaryOpType::Less: if (is_signed) as.setl(x86::al); else as.setb(x86::al); break;
        case BinaryOpType::LessEq: if (is_signed) as.setle(x86::al); else as.setbe(x86::al); break;
        case BinaryOpType::Greater: if (is_signed) as.setg(x86::al); else as.seta(x86::al); break;
        default: if (is_signed) as.setge(x86::al); else as.setae(x86::al); break;
    }
    // Zero-extension turns the flag byte into a 0 or 1 result in rax.
    as.movzx(x86::eax, x86::al);
}

// Integer operations on rax (operand 1) and rcx (operand 2); false for a type they do not cover.
bool emit_integer_binary(x86::Assembler& as, const BinaryOp& d, const Value& out) {
    switch (d.type) {
        // The add is done in 32 bits and then sign-extended: 0x7FFFFFFF + 1 gives
        // 0xFFFFFFFF80000000.
        case BinaryOpType::Add32: as.add(x86::eax, x86::ecx); as.movsxd(rax, x86::eax); break;
        case BinaryOpType::Sub32: as.sub(x86::eax, x86::ecx); as.movsxd(rax, x86::eax); break;
        case BinaryOpType::Add64: as.add(rax, rcx); break;
        case BinaryOpType::Sub64: as.sub(rax, rcx); break;
        case BinaryOpType::And: as.and_(rax, rcx); break;
        case BinaryOpType::Or: as.or_(rax, rcx); break;
        case BinaryOpType::Xor: as.xor_(rax, rcx); break;
        // nor is computed as the complement of or.
        case BinaryOpType::Nor: as.or_(rax, rcx); as.not_(rax); break;
        // The 32-bit shift counts modulo 32 in hardware, and the result is then sign-extended to
        // 64 bits.
        case BinaryOpType::Sll32: as.shl(x86::eax, x86::cl); as.movsxd(rax, x86::eax); break;
        case BinaryOpType::Srl32: as.shr(x86::eax, x86::cl); as.movsxd(rax, x86::eax); break;
        case BinaryOpType::Sra32:
            // sar on rax would count modulo 64, so the count is cut to 5 bits by hand. rax already
            // holds the value sign-extended, so the bits shifted in match a 32-bit arithmetic
            // shift.
            as.and_(x86::ecx, 31);
            as.sar(rax, x86::cl);
            as.movsxd(rax, x86::eax);
            break;
        case BinaryOpType::Sll64: as.shl(rax, x86::cl); break;
        case BinaryOpType::Srl64: as.shr(rax, x86::cl); break;
        case BinaryOpType::Sra64: as.sar(rax, x86::cl); break;
        case BinaryOpType::Equal: case BinaryOpType::NotEqual: case BinaryOpType::Less: case BinaryOpType::LessEq:
        case BinaryOpType::Greater: case BinaryOpType::GreaterEq:
            emit_integer_compare(as, d.type, d.operand1_conversion == OperandConversion::ToS64);
            break;
        // False always yields 0.
        case BinaryOpType::False: as.xor_(x86::eax, x86::eax); break;
        // Any other type makes the caller mark an error.
        default: return false;
    }
    store(as, out, rax);
    return true;
}

}  // namespace

void LiveGenerator::process_binary_op(const BinaryOp& d, const InstructionContext& c) {
    // Writes to register 0 are dropped entirely.
    if (names_register_zero(d.output, c)) return;
    auto& as = state_->as;
    // Word views are rejected, except as the output of LoadWord.
    if (is_word_view(d.operand1) || is_word_view(d.operand2) ||
        (is_word_view(d.output) && d.type != BinaryOpType::LoadWord)) {
        errored_ = true;
        return;
    }
    const auto out = resolve(d.output, c);
    const auto a = resolve(d.operand1, c);
    auto b = resolve(d.operand2, c);
    if (!out || !a || !b) {
        errored_ = true;
        return;
    }
    // A relocation is accepted only as lo16 on an immediate operand 2 of Add32, Add64 or a load.
    if (c.reloc_type != 0) {
        const bool relocatable_type =
            d.type == BinaryOpType::Add32 || d.type == BinaryOpType::Add64 || is_load(d.type);
        if (c.reloc_type != reloc_mips_lo16 || b->kind != Value::Kind::Immediate || !relocatable_type) {
            errored_ = true;
            return;
        }
        // The immediate is replaced by the sign-extended low half of the relocated address. For an
        // address of 0x80018000 that is -0x8000, which the matching hi16 in process_unary_op
        // allows for.
        load_relocated_address(as, inputs_, c, x86::r9);
        as.movsx(x86::r9, x86::r9w);
        b = Value{};
        b->kind = Value::Kind::Register;
        b->reg = x86::r9;
    }
    // The conversions are checked only after the relocation step, so a bad relocation is reported
    // first.
    if (!operand1_conversion_supported(d.operand1_conversion) ||
        !operand2_conversion_supported(d.operand2_conversion)) {
        errored_ = true;
        return;
    }
    // Both float ranges depend on the enum order.
    if (d.type >= BinaryOpType::AddFloat && d.type <= BinaryOpType::DivDouble) {
        if (!emit_float_binary(as, d.type, *out, *a, *b)) errored_ = true;
        return;
    }
    if (d.type >= BinaryOpType::EqualFloat && d.type <= BinaryOpType::LessEqDouble) {
        if (!emit_float_compare(as, d.type, *out, *a, *b)) errored_ = true;
        return;
    }
    load(as, rax, *a);
    // Zero-extends operand 1, so 0xFFFFFFFF80000000 becomes 0x80000000.
    if (d.operand1_conversion == OperandConversion::ToU32) as.mov(x86::eax, x86::eax);
    load(as, rcx, *b);
    // A load's address is operand 1 plus operand 2, and emit_load does the access and writes the
    // result to the output.
    if (is_load(d.type)) {
        as.add(rax, rcx);
        emit_load(as, d.type, *out);
        return;
    }
    if (!emit_integer_binary(as, d, *out)) errored_ = true;
}

namespace {

struct ConversionHelper {
    const void* function;
    bool takes_double;
    bool gives_long;
};

template <typename Result, typename Argument>
ConversionHelper helper(Result (*function)(Argument)) {
    return {reinterpret_cast<const void*>(function), sizeof(Argument) == 8, sizeof(Result) == 8};
}

// Conversions that round in a particular way go through runtime helpers. helper() reads the
// argument and result types: an 8-byte argument is passed as a double, and an 8-byte result is
// stored as 64 bits.
std::optional<ConversionHelper> conversion_helper(UnaryOpType type) {
    switch (type) {
        case UnaryOpType::ConvertWFromS: return helper(&cvt_w_s);
        case UnaryOpType::ConvertWFromD: return helper(&cvt_w_d);
        case UnaryOpType::ConvertLFromS: return helper(&cvt_l_s);
        case UnaryOpType::ConvertLFromD: return helper(&cvt_l_d);
        case UnaryOpType::RoundWFromS: return helper(&round_w_s);
        case UnaryOpType::RoundWFromD: return helper(&round_w_d);
        case UnaryOpType::RoundLFromS: return helper(&round_l_s);
        case UnaryOpType::RoundLFromD: return helper(&round_l_d);
        case UnaryOpType::CeilWFromS: return helper(&ceil_w_s);
        case UnaryOpType::CeilWFromD: return helper(&ceil_w_d);
        case UnaryOpType::CeilLFromS: return helper(&ceil_l_s);
        case UnaryOpType::CeilLFromD: return helper(&ceil_l_d);
        case UnaryOpType::FloorWFromS: return helper(&floor_w_s);
        case UnaryOpType::FloorWFromD: return helper(&floor_w_d);
        case UnaryOpType::FloorLFromS: return helper(&floor_l_s);
        case UnaryOpType::FloorLFromD: return helper(&floor_l_d);
        default: return std::nullopt;
    }
}

// Floating-point operations memory to memory; false for a type they do not cover.
bool emit_float_unary(x86::Assembler& as, UnaryOpType type, const Value& out, const Value& in) {
    // Both sides must be in memory; any other case returns false.
    if (out.kind != Value::Kind::Memory || in.kind != Value::Kind::Memory) return false;
    switch (type) {
        case UnaryOpType::NegFloat: case UnaryOpType::AbsFloat:
            as.mov(x86::eax, memory_of(as, in, 4));
            // The sign bit is flipped or cleared with integer operations, so nothing else in the
            // value changes, NaN payloads included.
            if (type == UnaryOpType::NegFloat) as.xor_(x86::eax, 0x80000000); else as.and_(x86::eax, 0x7FFFFFFF);
            as.mov(memory_of(as, out, 4), x86::eax);
            return true;
        case UnaryOpType::NegDouble: case UnaryOpType::AbsDouble:
            as.mov(rax, memory_of(as, in, 8));
            // Bit 63 is the double's sign bit: btc flips it and btr clears it.
            if (type == UnaryOpType::NegDouble) as.btc(rax, 63); else as.btr(rax, 63);
            as.mov(memory_of(as, out, 8), rax);
            return true;
        case UnaryOpType::SqrtFloat: as.sqrtss(xmm0, memory_of(as, in, 4)); as.movss(memory_of(as, out, 4), xmm0); return true;
        case UnaryOpType::SqrtDouble: as.sqrtsd(xmm0, memory_of(as, in, 8)); as.movsd(memory_of(as, out, 8), xmm0); return true;
        case UnaryOpType::ConvertSFromW: case UnaryOpType::ConvertSFromL:
            // Clearing xmm0 removes the dependency on its old contents; only the low lane is
            // stored.
            as.xorps(xmm0, xmm0);
            // The W forms read a 32-bit integer and the L forms read a 64-bit one.
            as.cvtsi2ss(xmm0, memory_of(as, in, type == UnaryOpType::ConvertSFromW ? 4 : 8));
            as.movss(memory_of(as, out, 4), xmm0);
            return true;
        case UnaryOpType::ConvertDFromW: case UnaryOpType::ConvertDFromL:
            as.xorps(xmm0, xmm0);
            as.cvtsi2sd(xmm0, memory_of(as, in, type == UnaryOpType::ConvertDFromW ? 4 : 8));
            as.movsd(memory_of(as, out, 8), xmm0);
            return true;
        case UnaryOpType::ConvertDFromS: as.cvtss2sd(xmm0, memory_of(as, in, 4)); as.movsd(memory_of(as, out, 8), xmm0); return true;
        case UnaryOpType::ConvertSFromD: as.cvtsd2ss(xmm0, memory_of(as, in, 8)); as.movss(memory_of(as, out, 4), xmm0); return true;
        // The cvtt forms always truncate toward zero, whatever the current rounding mode.
        case UnaryOpType::TruncateWFromS: as.cvttss2si(x86::eax, memory_of(as, in, 4)); as.mov(memory_of(as, out, 4), x86::eax); return true;
        case UnaryOpType::TruncateWFromD: as.cvttsd2si(x86::eax, memory_of(as, in, 8)); as.mov(memory_of(as, out, 4), x86::eax); return true;
        case UnaryOpType::TruncateLFromS: as.cvttss2si(rax, memory_of(as, in, 4)); as.mov(memory_of(as, out, 8), rax); return true;
        case UnaryOpType::TruncateLFromD: as.cvttsd2si(rax, memory_of(as, in, 8)); as.mov(memory_of(as, out, 8), rax); return true;
        default: break;
    }
    const auto conversion = conversion_helper(type);
    if (!conversion) return false;
    // The helper takes its argument in xmm0 and returns its result in rax or eax.
    if (conversion->takes_double) as.movsd(xmm0, memory_of(as, in, 8)); else as.movss(xmm0, memory_of(as, in, 4));
    call_native(as, conversion->function);
    // The output's odd-register base is loaded only now: the call may change r10.
    if (conversion->gives_long) as.mov(memory_of(as, out, 8), rax); else as.mov(memory_of(as, out, 4), x86::eax);
    return true;
}

}  // namespace

void LiveGenerator::process_unary_op(const UnaryOp& d, const InstructionContext& c) {
    // Writes to register 0 are dropped.
    if (names_register_zero(d.output, c)) return;
    auto& as = state_->as;
    const auto out = resolve(d.output, c);
    const auto in = resolve(d.input, c);
    // A word view is allowed on the output or on the input, but not on both.
    if ((is_word_view(d.output) && is_word_view(d.input)) || !out || !in) {
        errored_ = true;
        return;
    }
    // A relocation is accepted only as hi16 on a Lui of ImmU16. The high part subtracts the
    // sign-extended low half: 0x80018000 gives 0x80018000 + 0x8000 = 0x80020000, and adding
    // -0x8000 later gives 0x80018000 back.
    if (c.reloc_type != 0) {
        if (c.reloc_type != reloc_mips_hi16 || d.type != UnaryOpType::Lui || d.input != Operand::ImmU16) {
            errored_ = true;
            return;
        }
        load_relocated_address(as, inputs_, c, rax);
        as.movsx(rcx, x86::ax);
        as.sub(rax, rcx);
        store(as, *out, rax);
        return;
    }
    switch (d.type) {
        case UnaryOpType::Move:
            load(as, rax, *in);
            store(as, *out, rax);
            return;
        case UnaryOpType::Mfc1:
            // The 32-bit FPR word is sign-extended into the 64-bit register.
            if (in->kind != Value::Kind::Memory) break;
            as.movsxd(rax, memory_of(as, *in, 4));
            store(as, *out, rax);
            return;
        case UnaryOpType::Lui:
            if (in->kind != Value::Kind::Immediate) break;
            // The immediate is shifted in 32 bits and then sign-extended: 0x8001 gives
            // 0xFFFFFFFF80010000.
            as.mov(rax, static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(in->immediate) << 16)));
            store(as, *out, rax);
            return;
        default:
            if (emit_float_unary(as, d.type, *out, *in)) return;
            break;
    }
    // Every unhandled type or operand kind ends here.
    errored_ = true;
}

// emit_store receives no operands, so the value is left in r8 and the address in rax. The address
// is the offset plus the base register rs.
void LiveGenerator::process_store_op(const StoreOp& d, const InstructionContext& c) {
    auto& as = state_->as;
    const auto value = resolve(d.value_input, c);
    // Only a lo16 relocation is accepted for a store.
    if (!value || (c.reloc_type != 0 && c.reloc_type != reloc_mips_lo16)) {
        errored_ = true;
        return;
    }
    load(as, x86::r8, *value);
    if (c.reloc_type == reloc_mips_lo16) {
        load_relocated_address(as, inputs_, c, rax);
        // The relocated low half is sign-extended, which matches the hi16 part that was built in
        // process_unary_op.
        as.movsx(rax, x86::ax);
    } else {
        as.mov(rax, c.imm16);
    }
    as.add(rax, gpr(c.rs));
    emit_store(as, d.type);
}

}  // namespace Mipsweave
