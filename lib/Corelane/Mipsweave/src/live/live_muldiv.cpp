// Multiply and divide into HI (r13) and LO (r14). Division never traps: a zero divisor
// gives the console's results, and the one overflowing quotient of each signed form is
// computed without the host's division fault.

#include "live_state.hpp"

namespace Mipsweave {

using namespace asmjit;
using x86::rax;
using x86::rcx;
using x86::rdx;

namespace {

enum class Width { Word, Doubleword };

void load_operands(x86::Assembler& as, int rs, int rt, bool sign_extend_words, Width width) {
    load_gpr(as, rax, rs);
    load_gpr(as, rcx, rt);
    if (width == Width::Doubleword) return;
    if (sign_extend_words) {
        as.movsxd(rax, x86::eax);
        as.movsxd(rcx, x86::ecx);
    } else {
        as.mov(x86::eax, x86::eax);
        as.mov(x86::ecx, x86::ecx);
    }
}

void split_word_product(x86::Assembler& as) {
    as.movsxd(live_regs::lo, x86::eax);
    as.sar(rax, 32);
    as.mov(live_regs::hi, rax);
}

// Division of rax by rcx; `divide` emits the division itself. The zero path leaves
// HI = the dividend and LO = -1 for unsigned forms, -1 or +1 by the dividend's sign for
// signed forms.
template <typename Divide>
void emit_division(x86::Assembler& as, bool is_signed, Width width, Divide divide) {
    Label by_zero = as.newLabel();
    Label done = as.newLabel();
    as.test(rcx, rcx);
    as.jz(by_zero);
    divide();
    if (width == Width::Word) {
        as.movsxd(live_regs::lo, x86::eax);
        as.movsxd(live_regs::hi, x86::edx);
    } else {
        as.mov(live_regs::lo, rax);
        as.mov(live_regs::hi, rdx);
    }
    as.jmp(done);
    as.bind(by_zero);
    if (width == Width::Word) as.movsxd(rax, x86::eax);
    as.mov(live_regs::hi, rax);
    if (is_signed) {
        as.not_(rax);
        as.sar(rax, 63);
        as.or_(rax, 1);
        as.mov(live_regs::lo, rax);
    } else {
        as.mov(live_regs::lo, -1);
    }
    as.bind(done);
}

}  // namespace

void LiveGenerator::emit_muldiv(InstrId id, int rs, int rt) {
    auto& as = state_->as;
    switch (id) {
        case InstrId::cpu_mult: case InstrId::cpu_multu:
            load_operands(as, rs, rt, id == InstrId::cpu_mult, Width::Word);
            as.imul(rax, rcx);
            split_word_product(as);
            break;
        case InstrId::cpu_dmult: case InstrId::cpu_dmultu:
            load_operands(as, rs, rt, false, Width::Doubleword);
            if (id == InstrId::cpu_dmult) as.imul(rcx); else as.mul(rcx);
            as.mov(live_regs::lo, rax);
            as.mov(live_regs::hi, rdx);
            break;
        case InstrId::cpu_div:
            // In 64 bits, -2147483648 / -1 does not overflow; its low word is the console's result.
            load_operands(as, rs, rt, true, Width::Word);
            emit_division(as, true, Width::Word, [&] {
                as.cqo();
                as.idiv(rcx);
            });
            break;
        case InstrId::cpu_divu:
            load_operands(as, rs, rt, false, Width::Word);
            emit_division(as, false, Width::Word, [&] {
                as.xor_(x86::edx, x86::edx);
                as.div(x86::ecx);
            });
            break;
        case InstrId::cpu_ddiv:
            load_operands(as, rs, rt, true, Width::Doubleword);
            emit_division(as, true, Width::Doubleword, [&] {
                // A divisor of -1 negates (INT64_MIN stays INT64_MIN) with remainder 0.
                Label divide = as.newLabel();
                Label divided = as.newLabel();
                as.cmp(rcx, -1);
                as.jne(divide);
                as.neg(rax);
                as.xor_(x86::edx, x86::edx);
                as.jmp(divided);
                as.bind(divide);
                as.cqo();
                as.idiv(rcx);
                as.bind(divided);
            });
            break;
        case InstrId::cpu_ddivu:
            load_operands(as, rs, rt, false, Width::Doubleword);
            emit_division(as, false, Width::Doubleword, [&] {
                as.xor_(x86::edx, x86::edx);
                as.div(rcx);
            });
            break;
        default: break;
    }
}

}  // namespace Mipsweave
