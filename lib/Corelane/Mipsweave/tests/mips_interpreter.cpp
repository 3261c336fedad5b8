/*
 * A reference interpreter that runs one assembled MIPS function on a context and RDRAM, so
 * translated code can be compared against it. interpret walks the words from index 0. It passes
 * ordinary instructions to Machine::execute and handles branches and jumps itself, running each
 * delay slot before moving pc, and returns once jr's delay slot has run. Machine::execute handles
 * integer and HI/LO work first, then tries execute_memory and execute_fpu. HI, LO and the COP1
 * flag live in InterpreterState, not in the context. Floating-point results follow the host's
 * current rounding mode, which ctc1 sets through fesetround.
 */
#include "mips_interpreter.hpp"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "mipsweave/decoder.hpp"

namespace mipsweave_test {
namespace {

using Mipsweave::InstrId;
using Mipsweave::Instruction;

// Keeps the low 32 bits and sign-extends them, the form 32-bit results take in 64-bit registers:
// 0x7FFFFFFF + 1 becomes 0xFFFFFFFF80000000.
std::uint64_t sext32(std::uint64_t value) { return vexo::sign_extend(static_cast<std::uint32_t>(value)); }

class Machine {
public:
    Machine(std::uint8_t* rdram, MipsContext& ctx) : rdram_(rdram), ctx_(ctx) {}

    // Executes one non-branch instruction; false when it is not one this machine knows.
    bool execute(const Instruction& in);
    // HI, LO and the condition flag; interpret returns a copy when the function ends.
    InterpreterState state;

    // Register 0 reads as zero and ignores writes, whatever ctx.gpr[0] holds.
    std::uint64_t reg(int n) const { return n == 0 ? 0 : ctx_.gpr[n]; }
    void set_reg(int n, std::uint64_t value) {
        if (n != 0) ctx_.gpr[n] = value;
    }

private:
    // The host offset of a game address: the byte of 0x80000000 + x lies at rdram + x.
    std::uint8_t* at(std::uint32_t address) { return rdram_ + (address ^ 0x80000000u); }
    // Words are stored as host uint32 values. Word accesses ignore the low two address bits, so a
    // misaligned lw reads the aligned word that contains it.
    std::uint32_t word(std::uint32_t address) {
        std::uint32_t value;
        std::memcpy(&value, at(address & ~3u), 4);
        return value;
    }
    void set_word(std::uint32_t address, std::uint32_t value) { std::memcpy(at(address & ~3u), &value, 4); }
    // The word at the lower address is the high half: data words 0x11111111 and 0x22222222 read as
    // 0x1111111122222222.
    std::uint64_t dword(std::uint32_t address) {
        address &= ~7u;
        return (std::uint64_t{word(address)} << 32) | word(address + 4);
    }
    void set_dword(std::uint32_t address, std::uint64_t value) {
        address &= ~7u;
        set_word(address, static_cast<std::uint32_t>(value >> 32));
        set_word(address + 4, static_cast<std::uint32_t>(value));
    }
    // Within a stored word, the game's first half is taken from address ^ 2 and its first byte
    // from address ^ 3.
    std::uint16_t half(std::uint32_t address) {
        std::uint16_t value;
        std::memcpy(&value, at((address & ~1u) ^ 2u), 2);
        return value;
    }
    void set_half(std::uint32_t address, std::uint16_t value) { std::memcpy(at((address & ~1u) ^ 2u), &value, 2); }
    std::uint8_t& byte(std::uint32_t address) { return *at(address ^ 3u); }

    // A single occupies the first four bytes of the fpr slot; writing one leaves the slot's other
    // four bytes unchanged.
    float single(int n) const {
        float value;
        std::memcpy(&value, &ctx_.fpr[n], 4);
        return value;
    }
    void set_single(int n, float value) { std::memcpy(&ctx_.fpr[n], &value, 4); }
    // Doubles and word views go through the vexo accessors, unlike single, which reads fpr[n]
    // directly.
    double dbl(int n) const { return vexo::fpr_f64(&ctx_, n); }
    void set_dbl(int n, double value) { vexo::set_fpr_f64(&ctx_, n, value); }
    std::uint32_t word_view(int n) { return vexo::fpr_u32(&ctx_, n); }
    void set_word_view(int n, std::uint32_t value) { vexo::set_fpr_u32(&ctx_, n, value); }

    bool execute_fpu(const Instruction& in);
    bool execute_memory(const Instruction& in);

    std::uint8_t* rdram_;
    MipsContext& ctx_;
};

// Converts an already rounded value and returns Int's minimum for NaN or anything out of range.
// For int32 the limit is 2^31, so 2147483647.5 rounded up to 2147483648 gives INT32_MIN, while
// -2147483648.0 is in range and converts exactly.
template <typename Int>
Int to_integer(double rounded) {
    constexpr double limit = -static_cast<double>(std::numeric_limits<Int>::min());
    if (std::isnan(rounded) || rounded >= limit || rounded < -limit) return std::numeric_limits<Int>::min();
    return static_cast<Int>(rounded);
}

// Stores a word result as its 32-bit pattern, zero-extended: -1 becomes 0xFFFFFFFF.
std::uint64_t word_result(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// Returns false for every id when either operand is NaN. Otherwise the eq group tests a == b, the
// lt group a < b, the le group a <= b, and any other id gives false. Singles reach this function
// already widened to double.
bool compare(InstrId id, double a, double b, bool is_double) {
    if (std::isnan(a) || std::isnan(b)) return false;
    // Picks the single or double id to test against, so one check covers both widths.
    const auto is = [&](InstrId s, InstrId d) { return id == (is_double ? d : s); };
    using I = InstrId;
    if (is(I::cpu_c_eq_s, I::cpu_c_eq_d) || is(I::cpu_c_ueq_s, I::cpu_c_ueq_d) || is(I::cpu_c_seq_s, I::cpu_c_seq_d) ||
        is(I::cpu_c_ngl_s, I::cpu_c_ngl_d))
        return a == b;
    if (is(I::cpu_c_olt_s, I::cpu_c_olt_d) || is(I::cpu_c_ult_s, I::cpu_c_ult_d) || is(I::cpu_c_lt_s, I::cpu_c_lt_d) ||
        is(I::cpu_c_nge_s, I::cpu_c_nge_d))
        return a < b;
    if (is(I::cpu_c_ole_s, I::cpu_c_ole_d) || is(I::cpu_c_ule_s, I::cpu_c_ule_d) || is(I::cpu_c_le_s, I::cpu_c_le_d) ||
        is(I::cpu_c_ngt_s, I::cpu_c_ngt_d))
        return a <= b;
    return false;
}

// Arithmetic runs in host float or double at the host's current rounding mode; ids not matched
// here fall through to the compare check below.
bool Machine::execute_fpu(const Instruction& in) {
    const int fd = in.fd(), fs = in.fs(), ft = in.ft();
    using I = InstrId;
    switch (in.id()) {
        case I::cpu_add_s: set_single(fd, single(fs) + single(ft)); return true;
        case I::cpu_sub_s: set_single(fd, single(fs) - single(ft)); return true;
        case I::cpu_mul_s: set_single(fd, single(fs) * single(ft)); return true;
        case I::cpu_div_s: set_single(fd, single(fs) / single(ft)); return true;
        case I::cpu_add_d: set_dbl(fd, dbl(fs) + dbl(ft)); return true;
        case I::cpu_sub_d: set_dbl(fd, dbl(fs) - dbl(ft)); return true;
        case I::cpu_mul_d: set_dbl(fd, dbl(fs) * dbl(ft)); return true;
        case I::cpu_div_d: set_dbl(fd, dbl(fs) / dbl(ft)); return true;
        case I::cpu_sqrt_s: set_single(fd, std::sqrt(single(fs))); return true;
        case I::cpu_sqrt_d: set_dbl(fd, std::sqrt(dbl(fs))); return true;
        case I::cpu_abs_s: set_single(fd, std::fabs(single(fs))); return true;
        case I::cpu_abs_d: set_dbl(fd, std::fabs(dbl(fs))); return true;
        case I::cpu_neg_s: set_single(fd, -single(fs)); return true;
        case I::cpu_neg_d: set_dbl(fd, -dbl(fs)); return true;
        // mov copies the whole 64-bit slot for both widths.
        case I::cpu_mov_s: case I::cpu_mov_d: ctx_.fpr[fd] = ctx_.fpr[fs]; return true;
        // The word view is read as signed, so 0xFFFFFFFF converts to -1.0; the cvt.*.l forms read
        // the whole slot as int64.
        case I::cpu_cvt_s_w: set_single(fd, static_cast<float>(static_cast<std::int32_t>(word_view(fs)))); return true;
        case I::cpu_cvt_d_w: set_dbl(fd, static_cast<double>(static_cast<std::int32_t>(word_view(fs)))); return true;
        case I::cpu_cvt_s_l: set_single(fd, static_cast<float>(static_cast<std::int64_t>(ctx_.fpr[fs]))); return true;
        case I::cpu_cvt_d_l: set_dbl(fd, static_cast<double>(static_cast<std::int64_t>(ctx_.fpr[fs]))); return true;
        case I::cpu_cvt_d_s: set_dbl(fd, single(fs)); return true;
        case I::cpu_cvt_s_d: set_single(fd, static_cast<float>(dbl(fs))); return true;
        // cvt.w and cvt.l round with nearbyint, which follows the current mode, while trunc,
        // round, ceil and floor ignore it. std::round takes halves away from zero, so round.w of
        // 2.5 gives 3, but cvt.w in the nearest mode gives 2.
        case I::cpu_cvt_w_s: set_word_view(fd, word_result(to_integer<std::int32_t>(std::nearbyint(single(fs))))); return true;
        case I::cpu_cvt_w_d: set_word_view(fd, word_result(to_integer<std::int32_t>(std::nearbyint(dbl(fs))))); return true;
        case I::cpu_trunc_w_s: set_word_view(fd, word_result(to_integer<std::int32_t>(std::trunc(single(fs))))); return true;
        case I::cpu_trunc_w_d: set_word_view(fd, word_result(to_integer<std::int32_t>(std::trunc(dbl(fs))))); return true;
        case I::cpu_round_w_s: set_word_view(fd, word_result(to_integer<std::int32_t>(std::round(single(fs))))); return true;
        case I::cpu_round_w_d: set_word_view(fd, word_result(to_integer<std::int32_t>(std::round(dbl(fs))))); return true;
        case I::cpu_ceil_w_s: set_word_view(fd, word_result(to_integer<std::int32_t>(std::ceil(single(fs))))); return true;
        case I::cpu_ceil_w_d: set_word_view(fd, word_result(to_integer<std::int32_t>(std::ceil(dbl(fs))))); return true;
        case I::cpu_floor_w_s: set_word_view(fd, word_result(to_integer<std::int32_t>(std::floor(single(fs))))); return true;
        case I::cpu_floor_w_d: set_word_view(fd, word_result(to_integer<std::int32_t>(std::floor(dbl(fs))))); return true;
        // The 64-bit result is stored into the whole slot as its two's-complement bits.
        case I::cpu_cvt_l_s: ctx_.fpr[fd] = to_integer<std::int64_t>(std::nearbyint(single(fs))); return true;
        case I::cpu_cvt_l_d: ctx_.fpr[fd] = to_integer<std::int64_t>(std::nearbyint(dbl(fs))); return true;
        // mfc1 sign-extends the word view into the GPR, while dmfc1 and dmtc1 move the full slot.
        case I::cpu_mfc1: set_reg(in.rt(), sext32(word_view(fs))); return true;
        case I::cpu_mtc1: set_word_view(fs, static_cast<std::uint32_t>(reg(in.rt()))); return true;
        case I::cpu_dmfc1: set_reg(in.rt(), ctx_.fpr[fs]); return true;
        case I::cpu_dmtc1: ctx_.fpr[fs] = reg(in.rt()); return true;
        // Maps the host rounding mode back to the code 0 to 3, and the result holds only that
        // code.
        case I::cpu_cfc1: {
            int mode = 0;
            switch (std::fegetround()) {
                case FE_TOWARDZERO: mode = 1; break;
                case FE_UPWARD: mode = 2; break;
                case FE_DOWNWARD: mode = 3; break;
                default: break;
            }
            set_reg(in.rt(), static_cast<std::uint64_t>(mode));
            return true;
        }
        case I::cpu_ctc1: {
            // The index order matches cfc1 above, so a code written here reads back unchanged;
            // only the low two bits of rt count.
            static constexpr int modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
            std::fesetround(modes[reg(in.rt()) & 3]);
            return true;
        }
        default: break;
    }
    // Compare ids not matched above are recognised by their mnemonic's "c." prefix; a ".d" suffix
    // selects double operands.
    const std::string_view name = in.mnemonic();
    if (name.starts_with("c.")) {
        const bool is_double = name.ends_with(".d");
        state.cop1_condition = is_double ? compare(in.id(), dbl(fs), dbl(ft), true)
                                         : compare(in.id(), single(fs), single(ft), false);
        return true;
    }
    return false;
}

bool Machine::execute_memory(const Instruction& in) {
    // The address is the base plus the sign-extended offset, cut to 32 bits: a0 =
    // 0xFFFFFFFF80100000 with offset 8 gives 0x80100008.
    const std::uint32_t a = static_cast<std::uint32_t>(reg(in.rs()) + static_cast<std::int64_t>(in.imm16()));
    const int rt = in.rt();
    const std::uint64_t value = reg(rt);
    const std::uint32_t v32 = static_cast<std::uint32_t>(value);
    // The byte offsets within the word and the doubleword, used by the left and right forms.
    const unsigned k4 = a & 3, k8 = a & 7;
    using I = InstrId;
    // A load into $zero changes nothing, and the translated code does not read memory for it:
    // neither does the reference, whatever address the base register gives.
    if (rt == 0) {
        switch (in.id()) {
            case I::cpu_lb: case I::cpu_lbu: case I::cpu_lh: case I::cpu_lhu: case I::cpu_lw: case I::cpu_lwu:
            case I::cpu_ld: case I::cpu_lwl: case I::cpu_lwr: case I::cpu_ldl: case I::cpu_ldr: return true;
            default: break;
        }
    }
    switch (in.id()) {
        // lb and lh sign-extend through int8 and int16, while lbu and lhu zero-extend.
        case I::cpu_lb: set_reg(rt, static_cast<std::uint64_t>(static_cast<std::int8_t>(byte(a)))); return true;
        case I::cpu_lbu: set_reg(rt, byte(a)); return true;
        case I::cpu_lh: set_reg(rt, static_cast<std::uint64_t>(static_cast<std::int16_t>(half(a)))); return true;
        case I::cpu_lhu: set_reg(rt, half(a)); return true;
        case I::cpu_lw: set_reg(rt, sext32(word(a))); return true;
        case I::cpu_lwu: set_reg(rt, word(a)); return true;
        case I::cpu_ld: set_reg(rt, dword(a)); return true;
        // For lwc1, ldc1, swc1 and sdc1, rt names an FPR, not a GPR.
        case I::cpu_lwc1: set_word_view(rt, word(a)); return true;
        case I::cpu_ldc1: ctx_.fpr[rt] = dword(a); return true;
        case I::cpu_sb: byte(a) = static_cast<std::uint8_t>(value); return true;
        case I::cpu_sh: set_half(a, static_cast<std::uint16_t>(value)); return true;
        case I::cpu_sw: set_word(a, v32); return true;
        case I::cpu_sd: set_dword(a, value); return true;
        case I::cpu_swc1: set_word(a, word_view(rt)); return true;
        case I::cpu_sdc1: set_dword(a, ctx_.fpr[rt]); return true;
        // Shifts the loaded word left by s and keeps the register's low s bits. At k4 = 1, word
        // 0xAABBCCDD and register word 0x11223344 give 0xBBCCDD44, sign-extended. When s is 0 the
        // mask would need a shift by 32, so that case keeps nothing.
        case I::cpu_lwl: {
            const unsigned s = 8 * k4;
            const std::uint32_t keep = s == 0 ? 0 : v32 & ((1u << s) - 1);
            set_reg(rt, sext32((word(a) << s) | keep));
            return true;
        }
        // Shifts the word right by s and keeps the register bits above the loaded ones: at k4 = 0,
        // 0xAABBCCDD into 0x11223344 gives 0x112233AA. At k4 = 3 the full word is loaded and
        // sign-extended; otherwise bits 32 to 63 of the register stay as they were.
        case I::cpu_lwr: {
            const unsigned s = 8 * (3 - k4);
            const std::uint32_t loaded = 0xFFFFFFFFu >> s;
            const std::uint32_t merged = (word(a) >> s) | (v32 & ~loaded);
            set_reg(rt, k4 == 3 ? sext32(merged) : (value & 0xFFFFFFFF00000000ull) | merged);
            return true;
        }
        // The 64-bit form of lwl: at k8 = 0 the whole doubleword replaces the register.
        case I::cpu_ldl: {
            const unsigned s = 8 * k8;
            const std::uint64_t keep = s == 0 ? 0 : value & ((1ull << s) - 1);
            set_reg(rt, (dword(a) << s) | keep);
            return true;
        }
        // At k8 = 7, s is 0 and nothing of the old value survives.
        case I::cpu_ldr: {
            const unsigned s = 8 * (7 - k8);
            set_reg(rt, (dword(a) >> s) | (value & ~(~0ull >> s)));
            return true;
        }
        // Stores the register's high bytes from byte k4 to the end of the word: at k4 = 2, its top
        // two bytes replace the word's low two.
        case I::cpu_swl: {
            const unsigned s = 8 * k4;
            set_word(a, (word(a) & ~(0xFFFFFFFFu >> s)) | (v32 >> s));
            return true;
        }
        // At k4 = 3 the whole register word is stored; at k4 = 0 only its low byte replaces the
        // word's high byte.
        case I::cpu_swr: {
            const unsigned s = 8 * (3 - k4);
            set_word(a, (word(a) & ~(0xFFFFFFFFu << s)) | (v32 << s));
            return true;
        }
        // sdl and sdr do the same as swl and swr over the aligned doubleword, using k8.
        case I::cpu_sdl: {
            const unsigned s = 8 * k8;
            set_dword(a, (dword(a) & ~(~0ull >> s)) | (value >> s));
            return true;
        }
        case I::cpu_sdr: {
            const unsigned s = 8 * (7 - k8);
            set_dword(a, (dword(a) & ~(~0ull << s)) | (value << s));
            return true;
        }
        default: return false;
    }
}

bool Machine::execute(const Instruction& in) {
    // Sources are read before any write, so an instruction whose destination is also a source uses
    // the old value.
    const std::uint64_t rs = reg(in.rs()), rt = reg(in.rt());
    const std::uint64_t imm = static_cast<std::uint64_t>(static_cast<std::int64_t>(in.imm16()));
    const std::uint64_t uimm = static_cast<std::uint16_t>(in.imm16());
    const int sa = in.sa();
    const auto d = [&](std::uint64_t value) { set_reg(in.rd(), value); };
    const auto t = [&](std::uint64_t value) { set_reg(in.rt(), value); };
    using I = InstrId;
    switch (in.id()) {
        case I::cpu_nop: case I::cpu_sync: return true;
        // The trapping forms share the wrapping paths of their unsigned forms.
        case I::cpu_add: case I::cpu_addu: d(sext32(rs + rt)); return true;
        case I::cpu_sub: case I::cpu_subu: d(sext32(rs - rt)); return true;
        case I::cpu_negu: d(sext32(0 - rt)); return true;
        case I::cpu_dadd: case I::cpu_daddu: d(rs + rt); return true;
        case I::cpu_dsub: case I::cpu_dsubu: d(rs - rt); return true;
        case I::cpu_addi: case I::cpu_addiu: t(sext32(rs + imm)); return true;
        case I::cpu_daddi: case I::cpu_daddiu: t(rs + imm); return true;
        case I::cpu_and: d(rs & rt); return true;
        case I::cpu_or: d(rs | rt); return true;
        case I::cpu_xor: d(rs ^ rt); return true;
        case I::cpu_nor: d(~(rs | rt)); return true;
        case I::cpu_andi: t(rs & uimm); return true;
        case I::cpu_ori: t(rs | uimm); return true;
        case I::cpu_xori: t(rs ^ uimm); return true;
        // The immediate is sign-extended from bit 31: lui 0x8040 gives 0xFFFFFFFF80400000.
        case I::cpu_lui: t(sext32(uimm << 16)); return true;
        case I::cpu_slt: d(static_cast<std::int64_t>(rs) < static_cast<std::int64_t>(rt)); return true;
        case I::cpu_sltu: d(rs < rt); return true;
        case I::cpu_slti: t(static_cast<std::int64_t>(rs) < static_cast<std::int64_t>(imm)); return true;
        case I::cpu_sltiu: t(rs < imm); return true;
        case I::cpu_sll: d(sext32(static_cast<std::uint32_t>(rt) << sa)); return true;
        case I::cpu_srl: d(sext32(static_cast<std::uint32_t>(rt) >> sa)); return true;
        case I::cpu_sra: d(sext32(static_cast<std::uint64_t>(static_cast<std::int64_t>(rt) >> sa))); return true;
        // Variable shifts use only the low 5 bits of rs for 32-bit forms and 6 bits for 64-bit
        // forms.
        case I::cpu_sllv: d(sext32(static_cast<std::uint32_t>(rt) << (rs & 31))); return true;
        case I::cpu_srlv: d(sext32(static_cast<std::uint32_t>(rt) >> (rs & 31))); return true;
        case I::cpu_srav: d(sext32(static_cast<std::uint64_t>(static_cast<std::int64_t>(rt) >> (rs & 31)))); return true;
        case I::cpu_dsll: d(rt << sa); return true;
        case I::cpu_dsrl: d(rt >> sa); return true;
        case I::cpu_dsra: d(static_cast<std::uint64_t>(static_cast<std::int64_t>(rt) >> sa)); return true;
        // The 32 forms add 32 to sa, covering shift amounts 32 to 63.
        case I::cpu_dsll32: d(rt << (sa + 32)); return true;
        case I::cpu_dsrl32: d(rt >> (sa + 32)); return true;
        case I::cpu_dsra32: d(static_cast<std::uint64_t>(static_cast<std::int64_t>(rt) >> (sa + 32))); return true;
        case I::cpu_dsllv: d(rt << (rs & 63)); return true;
        case I::cpu_dsrlv: d(rt >> (rs & 63)); return true;
        case I::cpu_dsrav: d(static_cast<std::uint64_t>(static_cast<std::int64_t>(rt) >> (rs & 63))); return true;
        case I::cpu_mfhi: d(state.hi); return true;
        case I::cpu_mflo: d(state.lo); return true;
        case I::cpu_mthi: state.hi = rs; return true;
        case I::cpu_mtlo: state.lo = rs; return true;
        // The 64-bit product splits into LO (the low word) and HI (the high word), each
        // sign-extended.
        case I::cpu_mult: {
            const std::int64_t p = std::int64_t{static_cast<std::int32_t>(rs)} * static_cast<std::int32_t>(rt);
            state.lo = sext32(static_cast<std::uint64_t>(p));
            state.hi = sext32(static_cast<std::uint64_t>(p) >> 32);
            return true;
        }
        case I::cpu_multu: {
            const std::uint64_t p = std::uint64_t{static_cast<std::uint32_t>(rs)} * static_cast<std::uint32_t>(rt);
            state.lo = sext32(p);
            state.hi = sext32(p >> 32);
            return true;
        }
        case I::cpu_dmult: {
            // The __int128 compiler extension holds the full 128-bit product, whose halves go to
            // LO and HI.
            const __int128 p = static_cast<__int128>(static_cast<std::int64_t>(rs)) * static_cast<std::int64_t>(rt);
            state.lo = static_cast<std::uint64_t>(p);
            state.hi = static_cast<std::uint64_t>(p >> 64);
            return true;
        }
        case I::cpu_dmultu: {
            const unsigned __int128 p = static_cast<unsigned __int128>(rs) * rt;
            state.lo = static_cast<std::uint64_t>(p);
            state.hi = static_cast<std::uint64_t>(p >> 64);
            return true;
        }
        // Division by zero and INT32_MIN / -1 are undefined for the C++ operators, so both are
        // handled first. By zero, HI = the dividend and LO = -1 for a non-negative dividend or 1
        // for a negative one. The overflow case gives LO = INT32_MIN and HI = 0.
        case I::cpu_div: {
            const std::int32_t n = static_cast<std::int32_t>(rs), m = static_cast<std::int32_t>(rt);
            if (m == 0) {
                state.hi = sext32(static_cast<std::uint32_t>(n));
                state.lo = n >= 0 ? ~0ull : 1;
            } else if (n == INT32_MIN && m == -1) {
                state.lo = sext32(static_cast<std::uint32_t>(INT32_MIN));
                state.hi = 0;
            } else {
                state.lo = sext32(static_cast<std::uint32_t>(n / m));
                state.hi = sext32(static_cast<std::uint32_t>(n % m));
            }
            return true;
        }
        // By zero, LO is all ones and HI the dividend; otherwise both results are sign-extended
        // words.
        case I::cpu_divu: {
            const std::uint32_t n = static_cast<std::uint32_t>(rs), m = static_cast<std::uint32_t>(rt);
            state.hi = sext32(m == 0 ? n : n % m);
            state.lo = m == 0 ? ~0ull : sext32(n / m);
            return true;
        }
        // The 64-bit version of div: division by zero and INT64_MIN / -1 follow the same rules
        // with full registers.
        case I::cpu_ddiv: {
            const std::int64_t n = static_cast<std::int64_t>(rs), m = static_cast<std::int64_t>(rt);
            if (m == 0) {
                state.hi = rs;
                state.lo = n >= 0 ? ~0ull : 1;
            } else if (n == INT64_MIN && m == -1) {
                state.lo = rs;
                state.hi = 0;
            } else {
                state.lo = static_cast<std::uint64_t>(n / m);
                state.hi = static_cast<std::uint64_t>(n % m);
            }
            return true;
        }
        case I::cpu_ddivu:
            state.hi = rt == 0 ? rs : rs % rt;
            state.lo = rt == 0 ? ~0ull : rs / rt;
            return true;
        default: break;
    }
    // Memory is tried before the FPU, and each returns false for ids it does not handle, so false
    // here means neither knows the instruction.
    return execute_memory(in) || execute_fpu(in);
}

// Whether a branch is taken; the instruction must be a conditional branch or b.
bool branch_taken(const Machine& m, const Instruction& in) {
    // Compares the full 64-bit registers as signed. The likely forms share their plain form's
    // condition and differ only in how interpret treats the delay slot.
    const auto rs = static_cast<std::int64_t>(m.reg(in.rs()));
    const auto rt = static_cast<std::int64_t>(m.reg(in.rt()));
    using I = InstrId;
    switch (in.id()) {
        case I::cpu_b: return true;
        case I::cpu_beq: case I::cpu_beql: return rs == rt;
        case I::cpu_bne: case I::cpu_bnel: return rs != rt;
        case I::cpu_blez: case I::cpu_blezl: return rs <= 0;
        case I::cpu_bgtz: case I::cpu_bgtzl: return rs > 0;
        case I::cpu_bltz: case I::cpu_bltzl: return rs < 0;
        case I::cpu_bgez: case I::cpu_bgezl: return rs >= 0;
        case I::cpu_bc1t: case I::cpu_bc1tl: return m.state.cop1_condition;
        case I::cpu_bc1f: case I::cpu_bc1fl: return !m.state.cop1_condition;
        default: throw std::runtime_error("interpreter: no branch " + in.disassemble());
    }
}

// Branch-likely ids; when one is not taken, interpret skips its delay slot.
bool is_likely(InstrId id) {
    using I = InstrId;
    return id == I::cpu_beql || id == I::cpu_bnel || id == I::cpu_blezl || id == I::cpu_bgtzl || id == I::cpu_bltzl ||
           id == I::cpu_bgezl || id == I::cpu_bc1tl || id == I::cpu_bc1fl;
}

}  // namespace

InterpreterState interpret(std::span<const std::uint32_t> words, std::uint32_t vram, std::uint8_t* rdram,
                           MipsContext& ctx) {
    Machine machine(rdram, ctx);
    // pc is a word index, and words[0] is at vram. Reading past the end throws instead of reading
    // outside words.
    const auto decode = [&](std::size_t index) {
        if (index >= words.size()) throw std::runtime_error("interpreter: ran past the function");
        return Instruction(words[index], vram + 4 * static_cast<std::uint32_t>(index));
    };
    const auto run = [&](const Instruction& in) {
        if (!machine.execute(in)) throw std::runtime_error("interpreter: unknown instruction " + in.disassemble());
    };
    std::size_t pc = 0;
    // The step limit turns an endless loop into an exception after 100 million instructions.
    for (std::size_t steps = 0; steps < 100'000'000; ++steps) {
        const Instruction in = decode(pc);
        // jr ends the function whatever register it names, after its delay slot runs.
        if (in.id() == InstrId::cpu_jr) {
            run(decode(pc + 1));
            return machine.state;
        }
        if (!in.is_branch() && in.id() != InstrId::cpu_j) {
            run(in);
            ++pc;
            continue;
        }
        const bool taken = in.id() == InstrId::cpu_j || branch_taken(machine, in);
        // A taken branch or j runs its delay slot, and a not-taken likely branch skips it. A taken
        // target becomes an index: branch_vram 0x80000410 with vram 0x80000400 gives pc 4. When
        // not taken, execution resumes after the delay slot.
        if (taken || !is_likely(in.id())) run(decode(pc + 1));
        pc = taken ? (in.branch_vram() - vram) / 4 : pc + 2;
    }
    throw std::runtime_error("interpreter: the function does not end");
}

}  // namespace mipsweave_test
