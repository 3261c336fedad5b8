// Formatted print: sprintf over the print engine _Printf, which hands each conversion to
// _Putfld; integers are turned into digits by _Litob. Variable arguments are read from
// the caller's argument area in RDRAM, laid out as the MIPS o32 convention does (4-byte
// slots, 8-byte values aligned to 8).

#include <algorithm>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "print_record.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using vexo::arg_u32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;
using vexo::store_u8;
namespace pft = print::pft;
namespace flag = print::flag;

namespace {

// Shifting a 64-bit record value right by this many bits leaves only its sign bit; it is used for
// integers and doubles alike.
constexpr std::uint32_t sign_bit_64 = 63;

// Rounds up to the next multiple of 8, e.g. 0x7FFFF01C becomes 0x7FFFF020; an address already
// aligned is unchanged.
std::uint32_t align8(std::uint32_t addr) { return (addr + 7) & ~7u; }

// The next argument of the variable-argument pointer stored at `ap_addr`.
std::uint32_t take_word(std::uint8_t* rdram, std::uint32_t ap_addr) {
    // The variable-argument pointer lives in RDRAM at ap_addr, so each take advances the stored
    // pointer, which is how _Printf and _Putfld share the argument position across calls.
    const std::uint32_t ap = load_u32(rdram, ap_addr);
    store_u32(rdram, ap_addr, ap + 4);
    return load_u32(rdram, ap);
}

std::uint64_t take_doubleword(std::uint8_t* rdram, std::uint32_t ap_addr) {
    // A 64-bit value skips a padding slot when the pointer is not 8-aligned: an ap of 0x...0C
    // reads at 0x...10 and leaves 0x...18 behind.
    const std::uint32_t ap = align8(load_u32(rdram, ap_addr));
    store_u32(rdram, ap_addr, ap + 8);
    return vexo::load_u64(rdram, ap);
}

// Widens through int32, so 0xFFFFFFFF becomes all ones; the unsigned conversions mask this back
// down according to the qualifier.
std::uint64_t sign_extend_64(std::uint32_t word) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(word)));
}

// Appends one character to the prefix in the conversion buffer.
void put_prefix(std::uint8_t* rdram, std::uint32_t x, std::uint32_t buffer, std::uint8_t c) {
    // n0 is both the prefix length and the next free index in the 32-byte conversion buffer, so
    // prefix characters accumulate in call order.
    const std::uint32_t n0 = load_u32(rdram, x + pft::n0);
    store_u8(rdram, buffer + n0, c);
    store_u32(rdram, x + pft::n0, n0 + 1);
}

void put_sign(std::uint8_t* rdram, std::uint32_t x, std::uint32_t buffer, bool negative) {
    // A negative value always gets '-'; otherwise '+' outranks ' ' when both flags are set.
    const std::uint32_t flags = load_u32(rdram, x + pft::flags);
    if (negative) {
        put_prefix(rdram, x, buffer, '-');
    } else if (flags & flag::plus) {
        put_prefix(rdram, x, buffer, '+');
    } else if (flags & flag::space) {
        put_prefix(rdram, x, buffer, ' ');
    }
}

void body_after_prefix(std::uint8_t* rdram, std::uint32_t x, std::uint32_t buffer) {
    // The body starts right after the prefix in the same buffer, so _Litob's digit copy lands
    // behind the sign or "0x" without overwriting it.
    store_u32(rdram, x + pft::s, buffer + load_u32(rdram, x + pft::n0));
}

void litob(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t x, std::uint8_t code) {
    // _Litob gets the record address and the conversion character; the digits, n1 and zero padding
    // come back through the record, not the return value.
    abi::call(rdram, ctx, game::_Litob, {x, code});
}

// _Printf's state while it walks a format: the output routine, its current argument and
// the characters delivered so far (kept in the conversion record for %n).
class Output {
public:
    Output(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t routine, std::uint32_t arg, std::uint32_t x)
        : rdram_(rdram), ctx_(ctx), routine_(routine), arg_(arg), x_(x) {
        // Zeroing here is what makes %n count from the start of this _Printf call.
        store_u32(rdram_, x_ + pft::nchar, 0);
    }

    // False once the routine asked to stop.
    bool deliver(std::uint32_t text, std::int32_t count) {
        // Zero and negative counts are treated as nothing to send, so empty parts and a width
        // already used up by the field skip the routine call.
        if (count <= 0) return true;
        // The routine is called as (arg, text, count) and its result becomes the next arg; for
        // sprintf that is the advancing destination pointer, and a result of 0 ends printing.
        arg_ = abi::call_at(rdram_, ctx_, routine_, {arg_, text, static_cast<std::uint32_t>(count)});
        if (arg_ == 0) return false;
        store_u32(rdram_, x_ + pft::nchar, static_cast<std::uint32_t>(nchar() + count));
        return true;
    }

    // Fill goes out in pieces of at most 32 characters from a 32-character string.
    bool fill(std::uint32_t source, std::int32_t count) {
        while (count > 0) {
            // A width of 70 goes out as 32, 32 and 6 characters from the same 32-character string.
            const std::int32_t piece = std::min<std::int32_t>(count, print::fill_piece);
            if (!deliver(source, piece)) return false;
            count -= piece;
        }
        return true;
    }

    std::int32_t nchar() const { return load_s32(rdram_, x_ + pft::nchar); }

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t routine_;
    std::uint32_t arg_;
    std::uint32_t x_;
};

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Decimal digits; the value stops growing once it reached 999, the digits are consumed.
std::int32_t read_number(const std::uint8_t* rdram, std::uint32_t& s) {
    std::int32_t value = 0;
    // Digits past the cap are still consumed, so "%12345d" leaves s after the 5 and gives a width
    // of 1234.
    for (std::uint8_t c; is_digit(c = load_u8(rdram, s)); ++s) {
        if (value < 999) value = value * 10 + (c - '0');
    }
    return value;
}

// Delivers one formatted field: left fill, prefix, zeros, body parts, right fill.
bool deliver_field(std::uint8_t* rdram, Output& out, std::uint32_t x, std::uint32_t buffer) {
    auto field = [&](std::uint32_t offset) { return load_s32(rdram, x + offset); };
    // What remains of the width after all six parts is the padding; it is written back so that
    // both fill positions use the same amount. For "%6d" of -42: 6 - (1 + 2) = 3 spaces.
    const std::int32_t width = field(pft::width) - (field(pft::n0) + field(pft::nz0) + field(pft::n1) +
                                                    field(pft::nz1) + field(pft::n2) + field(pft::nz2));
    store_u32(rdram, x + pft::width, static_cast<std::uint32_t>(width));
    const bool left_justified = (load_u32(rdram, x + pft::flags) & flag::minus) != 0;
    const std::uint32_t s = load_u32(rdram, x + pft::s);
    // Left fill happens only without the minus flag and right fill only with it; the && chain
    // stops at the first refused delivery and reports false to _Printf.
    return (left_justified || out.fill(print::spaces, width)) && out.deliver(buffer, field(pft::n0)) &&
           out.fill(print::zeros, field(pft::nz0)) && out.deliver(s, field(pft::n1)) &&
           out.fill(print::zeros, field(pft::nz1)) &&
           out.deliver(s + static_cast<std::uint32_t>(field(pft::n1)), field(pft::n2)) &&
           out.fill(print::zeros, field(pft::nz2)) && (!left_justified || out.fill(print::spaces, width));
}

}  // namespace

GAME_FUNCTION(sprintf) {
    // The values after the format lie in the caller's argument area, after a0 and a1.
    const std::uint32_t sp = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::sp]);
    const std::uint32_t buffer = arg_u32(ctx, 0);
    const std::uint32_t format = arg_u32(ctx, 1);
    // Storing a1 to a3 into their home slots makes every variable argument contiguous with the
    // stack arguments that start at sp + 0x10, so one pointer at sp + 8 walks them all.
    store_u32(rdram, sp + 0x4, format);
    store_u32(rdram, sp + 0x8, arg_u32(ctx, 2));
    store_u32(rdram, sp + 0xC, arg_u32(ctx, 3));
    const auto result = static_cast<std::int32_t>(
        abi::call(rdram, ctx, game::_Printf, {print::sprintf_output_routine, buffer, format, sp + 0x8}));
    if (result >= 0) store_u8(rdram, buffer + static_cast<std::uint32_t>(result), 0);
    vexo::return_s32(ctx, result);
}

GAME_FUNCTION(proutSprintf) {
    // As sprintf's output routine: copies count characters to the destination and returns the
    // address past them, which Output keeps as the next destination.
    const std::uint32_t dst = arg_u32(ctx, 0);
    const std::uint32_t count = arg_u32(ctx, 2);
    abi::call(rdram, ctx, game::memcpy, {dst, arg_u32(ctx, 1), count});
    vexo::return_s32(ctx, static_cast<std::int32_t>(dst + count));
}

GAME_FUNCTION(_Printf) {
    // Frame layout: ap slot at 0x10, the 56-byte record at 0x18, and the 32-byte conversion buffer
    // right after it at 0x50.
    constexpr std::uint32_t ap_slot = 0x10;
    constexpr std::uint32_t record = 0x18;
    constexpr std::uint32_t buffer_offset = record + pft::size;
    abi::StackFrame frame(ctx, buffer_offset + print::conversion_buffer_size);
    const std::uint32_t ap_addr = frame.at(ap_slot);
    const std::uint32_t x = frame.at(record);
    const std::uint32_t buffer = frame.at(buffer_offset);
    store_u32(rdram, ap_addr, arg_u32(ctx, 3));
    Output out(rdram, ctx, arg_u32(ctx, 0), arg_u32(ctx, 1), x);

    for (std::uint32_t s = arg_u32(ctx, 2);;) {
        // Literal text up to the next '%' or the end is delivered in one call.
        std::uint32_t t = s;
        while (load_u8(rdram, t) != 0 && load_u8(rdram, t) != '%') ++t;
        if (!out.deliver(s, static_cast<std::int32_t>(t - s)) || load_u8(rdram, t) == 0) break;
        s = t + 1;

        // A terminating 0 here matches the flag string's own 0 (bit 0) and is stepped over.
        std::uint32_t flags = 0;
        for (std::uint32_t found; (found = abi::call(rdram, ctx, game::strchr, {print::flag_characters,
                                                                                 load_u8(rdram, s)})) != 0;
             ++s) {
            // The table holds one u32 per flag character, indexed by the character's position in "
            // +-#0".
            flags |= load_u32(rdram, print::flag_bits + 4 * (found - print::flag_characters));
        }
        store_u32(rdram, x + pft::flags, flags);

        std::int32_t width = 0;
        if (load_u8(rdram, s) == '*') {
            width = static_cast<std::int32_t>(take_word(rdram, ap_addr));
            // A negative '*' width means left justification; negating through unsigned avoids
            // signed overflow on the most negative value.
            if (width < 0) {
                width = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(width));
                store_u32(rdram, x + pft::flags, flags | flag::minus);
            }
            ++s;
        } else {
            width = read_number(rdram, s);
        }
        store_u32(rdram, x + pft::width, static_cast<std::uint32_t>(width));

        // A negative '*' precision is kept as is; the users of prec test prec < 0 or prec >= 0, so
        // it acts like no precision.
        std::int32_t prec = -1;
        if (load_u8(rdram, s) == '.') {
            ++s;
            if (load_u8(rdram, s) == '*') {
                prec = static_cast<std::int32_t>(take_word(rdram, ap_addr));
                ++s;
            } else {
                prec = read_number(rdram, s);
            }
        }
        store_u32(rdram, x + pft::prec, static_cast<std::uint32_t>(prec));

        std::uint8_t qual = 0;
        const std::uint8_t q = load_u8(rdram, s);
        // Without the q != 0 test, strchr would match the qualifier string's terminator and a
        // format ending here would take 0 as a qualifier.
        if (q != 0 && abi::call(rdram, ctx, game::strchr, {print::qualifier_characters, q}) != 0) {
            qual = q;
            ++s;
            // "ll" is folded into 'L', the only qualifier that reads a 64-bit argument.
            if (qual == 'l' && load_u8(rdram, s) == 'l') {
                qual = 'L';
                ++s;
            }
        }
        store_u8(rdram, x + pft::qual, qual);

        // _Putfld only fills the record and conversion buffer; nothing is output until
        // deliver_field.
        abi::call(rdram, ctx, game::_Putfld, {x, ap_addr, load_u8(rdram, s), buffer});
        if (!deliver_field(rdram, out, x, buffer)) break;
        ++s;
    }
    vexo::return_s32(ctx, out.nchar());
}

GAME_FUNCTION(_Putfld) {
    const std::uint32_t x = arg_u32(ctx, 0);
    const std::uint32_t ap_addr = arg_u32(ctx, 1);
    const auto code = static_cast<std::uint8_t>(arg_u32(ctx, 2));
    const std::uint32_t buffer = arg_u32(ctx, 3);
    // Each conversion starts with no parts, so a case that sets none of them (such as 'n')
    // delivers only padding.
    for (std::uint32_t count : {pft::n0, pft::nz0, pft::n1, pft::nz1, pft::n2, pft::nz2}) store_u32(rdram, x + count, 0);
    const std::uint8_t qual = load_u8(rdram, x + pft::qual);

    switch (code) {
        case 'c':
            // The character goes out as a one-character prefix with an empty body.
            put_prefix(rdram, x, buffer, static_cast<std::uint8_t>(take_word(rdram, ap_addr)));
            break;
        case 'd':
        case 'i': {
            // Without 'L', 'l' and no qualifier both read one 32-bit word.
            std::uint64_t v = qual == 'L' ? take_doubleword(rdram, ap_addr) : sign_extend_64(take_word(rdram, ap_addr));
            // With 'h' only the low 16 bits count, sign-extended: a word of 0x18000 becomes
            // -32768.
            if (qual == 'h') v = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(v)));
            vexo::store_u64(rdram, x + pft::v, v);
            put_sign(rdram, x, buffer, (v >> sign_bit_64) != 0);
            body_after_prefix(rdram, x, buffer);
            litob(rdram, ctx, x, code);
            break;
        }
        case 'o':
        case 'u':
        case 'x':
        case 'X': {
            std::uint64_t v = qual == 'L' ? take_doubleword(rdram, ap_addr) : sign_extend_64(take_word(rdram, ap_addr));
            // Masking keeps the sign extension from adding high bits: %x of -1 prints ffffffff and
            // %hx prints ffff.
            if (qual == 'h') {
                v &= 0xFFFF;
            } else if (qual == 0) {
                v &= 0xFFFFFFFF;
            }
            vexo::store_u64(rdram, x + pft::v, v);
            // With '#' octal gets a "0" prefix and hex a "0x" or "0X" prefix, whatever the value.
            if (load_u32(rdram, x + pft::flags) & flag::hash) {
                put_prefix(rdram, x, buffer, '0');
                if (code == 'x' || code == 'X') put_prefix(rdram, x, buffer, code);
            }
            body_after_prefix(rdram, x, buffer);
            litob(rdram, ctx, x, code);
            break;
        }
        case 'p':
            // A pointer prints as lower-case hex digits with no prefix.
            vexo::store_u64(rdram, x + pft::v, sign_extend_64(take_word(rdram, ap_addr)));
            body_after_prefix(rdram, x, buffer);
            litob(rdram, ctx, x, 'x');
            break;
        case 's': {
            // The body points straight at the argument string, not into the conversion buffer.
            const std::uint32_t s = take_word(rdram, ap_addr);
            store_u32(rdram, x + pft::s, s);
            auto n1 = static_cast<std::int32_t>(abi::call(rdram, ctx, game::strlen, {s}));
            const std::int32_t prec = load_s32(rdram, x + pft::prec);
            // A precision shorter than the string truncates it: "%.3s" of "hello" delivers "hel".
            if (prec >= 0 && prec < n1) n1 = prec;
            store_u32(rdram, x + pft::n1, static_cast<std::uint32_t>(n1));
            break;
        }
        case 'n': {
            const std::uint32_t target = take_word(rdram, ap_addr);
            const std::uint32_t nchar = load_u32(rdram, x + pft::nchar);
            // The count is stored at the size the qualifier names; 'l' and no qualifier both store
            // 32 bits.
            if (qual == 'h') {
                vexo::store_u16(rdram, target, static_cast<std::uint16_t>(nchar));
            } else if (qual == 'L') {
                vexo::store_u64(rdram, target, nchar);
            } else {
                store_u32(rdram, target, nchar);
            }
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'E':
        case 'G': {
            // Floating conversions always take an 8-aligned double, give it a sign prefix from its
            // top bit, and leave the digits to func_002EE970.
            const std::uint64_t v = take_doubleword(rdram, ap_addr);
            vexo::store_u64(rdram, x + pft::v, v);
            put_sign(rdram, x, buffer, (v >> sign_bit_64) != 0);
            body_after_prefix(rdram, x, buffer);
            abi::call(rdram, ctx, game::func_002EE970, {x, code});
            break;
        }
        default:  // '%' and any character without a conversion print themselves
            put_prefix(rdram, x, buffer, code);
            break;
    }
}

// Digits of the record's value into its body: at most 24, the precision's zeros in nz0,
// and the zero flag's padding to the width when no precision was given.
GAME_FUNCTION(_Litob) {
    const std::uint32_t x = arg_u32(ctx, 0);
    const auto code = static_cast<std::uint8_t>(arg_u32(ctx, 1));
    // The 24-byte digit work area sits at frame offset 0x10 and is filled from its end backwards.
    abi::StackFrame frame(ctx, 0x10 + print::digit_buffer_size);
    const std::uint32_t work = frame.at(0x10);
    const std::uint32_t digits = code == 'X' ? print::upper_digits : print::lower_digits;
    const std::uint64_t base = code == 'o' ? 8 : (code == 'x' || code == 'X') ? 16 : 10;
    const std::int32_t prec = load_s32(rdram, x + pft::prec);

    std::uint64_t u = vexo::load_u64(rdram, x + pft::v);
    // Negating the magnitude after the sign went into the prefix means only digits remain to be
    // produced.
    if ((code == 'd' || code == 'i') && static_cast<std::int64_t>(u) < 0) u = 0 - u;
    std::uint32_t i = print::digit_buffer_size;
    // Skipping this digit is what makes "%.0d" of 0 print no digits; any other value or precision
    // gives at least one.
    if (u != 0 || prec != 0) {
        const std::uint64_t digit = abi::call_u64(rdram, ctx, game::__umoddi3, u, base);
        store_u8(rdram, work + --i, load_u8(rdram, digits + static_cast<std::uint32_t>(digit)));
    }
    // After one unsigned division the quotient is below 2^63, so the signed routines in the loop
    // give the same results.
    std::uint64_t v = abi::call_u64(rdram, ctx, game::__udivdi3, u, base);
    vexo::store_u64(rdram, x + pft::v, v);
    // Trace for 255 in hex: the first digit is 'f' and v = 15; the loop adds 'f' and reaches 0,
    // giving "ff".
    while (static_cast<std::int64_t>(v) > 0 && i > 0) {
        const std::uint64_t quotient = abi::call_u64(rdram, ctx, game::__divdi3, v, base);
        const std::uint64_t remainder = abi::call_u64(rdram, ctx, game::__moddi3, v, base);
        store_u8(rdram, work + --i, load_u8(rdram, digits + static_cast<std::uint32_t>(remainder)));
        v = quotient;
        vexo::store_u64(rdram, x + pft::v, v);
    }

    // i counts down from 24, so the difference is the number of digits made.
    const std::int32_t n1 = static_cast<std::int32_t>(print::digit_buffer_size - i);
    store_u32(rdram, x + pft::n1, static_cast<std::uint32_t>(n1));
    // The digits are copied to the body address that body_after_prefix set, directly after the
    // prefix.
    abi::call(rdram, ctx, game::memcpy, {load_u32(rdram, x + pft::s), work + i, static_cast<std::uint32_t>(n1)});
    // "%.5d" of 42 has n1 = 2, so nz0 = 3 and the field prints 00042.
    if (n1 < prec) store_u32(rdram, x + pft::nz0, static_cast<std::uint32_t>(prec - n1));

    const std::uint32_t flags = load_u32(rdram, x + pft::flags);
    // The zero flag pads only without a precision and without the minus flag.
    if (prec < 0 && (flags & (flag::zero | flag::minus)) == flag::zero) {
        const std::int32_t nz0 = load_s32(rdram, x + pft::nz0);
        // For "%08d" of -42: 8 - 1 - 0 - 2 = 5 zeros, giving -0000042.
        const std::int32_t pad = load_s32(rdram, x + pft::width) - load_s32(rdram, x + pft::n0) - nz0 - n1;
        if (pad > 0) store_u32(rdram, x + pft::nz0, static_cast<std::uint32_t>(nz0 + pad));
    }
}

// The floating-point digit conversion: empty in this game.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002EE970) {}

}  // namespace game
