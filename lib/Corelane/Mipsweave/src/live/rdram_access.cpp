/*
 * Emits loads and stores between rax or r8 and the RDRAM image at rbx for each access width,
 * including the left and right unaligned forms. Every path first turns rax into an aligned,
 * sign-extended offset from rbx. Word data sits in host order, so halfwords and bytes flip their
 * low address bits and doublewords swap their two words. The unaligned forms compute a bit shift
 * in cl and a mask in rdx, then merge the shifted bytes with the bytes that are kept.
 */
#include "rdram_access.hpp"

namespace Mipsweave {

using namespace asmjit;
using x86::rax;
using x86::rcx;
using x86::rdx;

namespace {

// rax = the sign-extended address rounded down to a multiple of `size`.
void effective_address(x86::Assembler& as, int size) {
    // Only the low 32 bits count: 0x80001003 becomes 0xFFFFFFFF80001003.
    as.movsxd(rax, x86::eax);
    // -size has all bits set above the alignment bits; for size 4 the example becomes
    // 0xFFFFFFFF80001000, which rbx turns into rdram + 0x1000.
    if (size > 1) as.and_(rax, -size);
}

x86::Mem rdram_at(int size) { return x86::ptr(live_regs::memory_base, rax, 0, 0, static_cast<std::uint32_t>(size)); }

// rcx = the byte offset inside the aligned word (W = 3) or doubleword (W = 7), in bits,
// counted from the most significant end for left forms and from the least significant
// end for right forms; rax = the aligned address.
void unaligned_shift(x86::Assembler& as, int width_mask, bool right) {
    as.movsxd(rax, x86::eax);
    // For a word at an address ending in 1, ecx becomes 1 for left forms and 3 - 1 = 2 for right
    // forms, then 8 or 16 bits after the shift.
    as.mov(x86::ecx, x86::eax);
    as.and_(x86::ecx, width_mask);
    as.and_(rax, ~static_cast<std::int64_t>(width_mask));
    if (right) {
        as.neg(x86::ecx);
        as.add(x86::ecx, width_mask);
    }
    as.shl(x86::ecx, 3);
}

// dst = the aligned word sign-extended, or the aligned doubleword in register order.
void load_aligned(x86::Assembler& as, const x86::Gp& dst, bool doubleword) {
    if (doubleword) {
        as.mov(dst, rdram_at(8));
        // A doubleword lies as two words in host order with its high word first, so rotating by 32
        // swaps the halves into register order.
        as.rol(dst, 32);
    } else {
        as.movsxd(dst, rdram_at(4));
    }
}

// rdx = all-ones shifted by cl: a 32-bit value sign-extended for words, 64 bits otherwise.
void shifted_mask(x86::Assembler& as, bool doubleword, bool shift_left) {
    if (doubleword) {
        as.mov(rdx, -1);
        if (shift_left) as.shl(rdx, x86::cl); else as.shr(rdx, x86::cl);
    } else {
        // The 32-bit shift keeps the mask inside one word before it is sign-extended like the word
        // value.
        as.mov(x86::edx, 0xFFFFFFFF);
        if (shift_left) as.shl(x86::edx, x86::cl); else as.shr(x86::edx, x86::cl);
        as.movsxd(rdx, x86::edx);
    }
}

void emit_unaligned_load(x86::Assembler& as, bool doubleword, bool right, const Value& out) {
    unaligned_shift(as, doubleword ? 7 : 3, right);
    load_aligned(as, rax, doubleword);
    // The mask covers the bits taken from memory: a left load shifts it left with the data, a
    // right load shifts it right.
    shifted_mask(as, doubleword, !right);
    if (right) {
        as.shr(rax, x86::cl);
    } else {
        as.shl(rax, x86::cl);
        // A word left load sign-extends again after shifting, so bits moved above bit 31 do not
        // stay.
        if (!doubleword) as.movsxd(rax, x86::eax);
    }
    as.and_(rax, rdx);
    as.not_(rdx);
    // rcx is free once the shifts are done and receives the register's old value, whose bits
    // outside the mask are kept; a word left load at offset 1 takes the upper 24 bits from memory
    // and keeps the register's low byte.
    load(as, rcx, out);
    as.and_(rdx, rcx);
    as.or_(rdx, rax);
    store(as, out, rdx);
}

void emit_unaligned_store(x86::Assembler& as, bool doubleword, bool right) {
    unaligned_shift(as, doubleword ? 7 : 3, right);
    // r9 holds the bytes already in memory and r11 the value shifted into place; the mask then
    // picks from each.
    load_aligned(as, x86::r9, doubleword);
    as.mov(x86::r11, x86::r8);
    if (right) as.shl(x86::r11, x86::cl); else as.shr(x86::r11, x86::cl);
    shifted_mask(as, doubleword, right);
    as.and_(x86::r11, rdx);
    as.not_(rdx);
    as.and_(x86::r9, rdx);
    as.or_(x86::r11, x86::r9);
    if (doubleword) {
        // The merged doubleword is swapped back into memory order before the write.
        as.rol(x86::r11, 32);
        as.mov(rdram_at(8), x86::r11);
    } else {
        as.mov(rdram_at(4), x86::r11d);
    }
}

}  // namespace

void emit_load(x86::Assembler& as, BinaryOpType type, const Value& out) {
    switch (type) {
        case BinaryOpType::LoadDouble:
            effective_address(as, 8);
            as.mov(rax, rdram_at(8));
            as.rol(rax, 32);
            break;
        case BinaryOpType::LoadWord:
            effective_address(as, 4);
            // A word-view destination gets the 32 bits zero-extended; others get them
            // sign-extended.
            if (out.word_view) {
                as.mov(x86::eax, rdram_at(4));
            } else {
                as.movsxd(rax, rdram_at(4));
            }
            break;
        case BinaryOpType::LoadWordUnsigned: effective_address(as, 4); as.mov(x86::eax, rdram_at(4)); break;
        case BinaryOpType::LoadHalf: case BinaryOpType::LoadHalfUnsigned:
            effective_address(as, 2);
            // Words lie in host order, so the halfword at big-endian offset 0 of a word sits at
            // byte 2; flipping bit 1 finds it.
            as.xor_(rax, 2);
            if (type == BinaryOpType::LoadHalf) as.movsx(rax, rdram_at(2)); else as.movzx(x86::eax, rdram_at(2));
            break;
        case BinaryOpType::LoadByte: case BinaryOpType::LoadByteUnsigned:
            effective_address(as, 1);
            // Flipping the low two bits maps big-endian byte order within the word the same way.
            as.xor_(rax, 3);
            if (type == BinaryOpType::LoadByte) as.movsx(rax, rdram_at(1)); else as.movzx(x86::eax, rdram_at(1));
            break;
        case BinaryOpType::LoadWordLeft: emit_unaligned_load(as, false, false, out); return;
        case BinaryOpType::LoadWordRight: emit_unaligned_load(as, false, true, out); return;
        case BinaryOpType::LoadDoubleLeft: emit_unaligned_load(as, true, false, out); return;
        // Also catches any type not listed above, which is treated as the doubleword right form.
        default: emit_unaligned_load(as, true, true, out); return;
    }
    // The unaligned forms return earlier because they store their own merged result.
    store(as, out, rax);
}

void emit_store(x86::Assembler& as, StoreOpType type) {
    switch (type) {
        case StoreOpType::StoreDouble: case StoreOpType::StoreDoubleFloat:
            effective_address(as, 8);
            // r8 itself is rotated, so after this store it no longer holds the value in register
            // order.
            as.rol(x86::r8, 32);
            as.mov(rdram_at(8), x86::r8);
            break;
        case StoreOpType::StoreWord: case StoreOpType::StoreWordFloat:
            effective_address(as, 4);
            as.mov(rdram_at(4), x86::r8d);
            break;
        case StoreOpType::StoreHalf:
            effective_address(as, 2);
            as.xor_(rax, 2);
            as.mov(rdram_at(2), x86::r8w);
            break;
        case StoreOpType::StoreByte:
            effective_address(as, 1);
            as.xor_(rax, 3);
            as.mov(rdram_at(1), x86::r8b);
            break;
        case StoreOpType::StoreWordLeft: emit_unaligned_store(as, false, false); break;
        case StoreOpType::StoreWordRight: emit_unaligned_store(as, false, true); break;
        case StoreOpType::StoreDoubleLeft: emit_unaligned_store(as, true, false); break;
        case StoreOpType::StoreDoubleRight: emit_unaligned_store(as, true, true); break;
    }
}

}  // namespace Mipsweave
