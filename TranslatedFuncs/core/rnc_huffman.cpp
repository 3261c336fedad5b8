// Unpacking method 1: Huffman-coded LZ77 over a stream of 16-bit little-endian words.
//
// The reader's state lives in registers shared by the decoder's helpers: the bit buffer B
// in t6, the number of valid bits below the last-loaded word (C - 16) in t7, the address
// of the last-loaded word p in s3 and the output position in s4; s6 is the end of the
// input. The decoder also keeps the output's start in s5 and its end in s7, and t8 is set
// once bits are taken from past the end of the input. Input words past the end read as
// zero (the lookahead may lie there); taking their bits, a copy that would leave either
// block, a code no table entry matches or a table of more than 16 codes ends the
// unpacking as corrupt data.
//
// A table (0x80 bytes) holds for entry k: +4k mask, +4k+2 bit-reversed code (u16),
// +0x40+4k code length, +0x41+4k symbol (bytes), +0x42+4k extra-bits mask (u16).

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "rnc_format.hpp"
#include "saved_registers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::reg::s0;
using vexo::reg::s1;
using vexo::reg::s2;
using vexo::reg::s3;
using vexo::reg::s4;
using vexo::reg::s5;
using vexo::reg::s6;
using vexo::reg::s7;
using vexo::reg::t0;
using vexo::reg::t1;
using vexo::reg::t6;
using vexo::reg::t7;
using vexo::reg::t8;

constexpr std::uint32_t table_size = 0x80;
constexpr std::uint32_t table_entries = 16;
constexpr std::uint32_t entry_mask = 0x00;
constexpr std::uint32_t entry_code = 0x02;
constexpr std::uint32_t entry_length = 0x40;
constexpr std::uint32_t entry_symbol = 0x41;
constexpr std::uint32_t entry_extra_mask = 0x42;
constexpr std::uint32_t tables_size = 3 * table_size;
constexpr std::uint32_t max_code_lengths = 31;
constexpr std::uint32_t max_symbol = 17;  // its extra bits must fit in one 16-bit read
constexpr std::uint32_t no_value = 0xFFFFFFFF;

std::uint32_t reg(const MipsContext* ctx, unsigned r) { return static_cast<std::uint32_t>(ctx->gpr[r]); }
void set_reg(MipsContext* ctx, unsigned r, std::uint32_t value) { ctx->gpr[r] = vexo::sign_extend(value); }

std::uint32_t low_mask(std::uint32_t bits) { return (1u << (bits & 31)) - 1; }

// The 16-bit little-endian word at p; bytes at or past the end of the input read 0.
std::uint32_t le16(const std::uint8_t* rdram, std::uint32_t p, std::uint32_t end) {
    const auto byte = [&](std::uint32_t at) -> std::uint32_t {
        return static_cast<std::int32_t>(at - end) < 0 ? vexo::load_u8(rdram, at) : 0;
    };
    return byte(p) | (byte(p + 1) << 8);
}

std::uint32_t read_masked(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mask, std::uint32_t count) {
    set_reg(ctx, t0, mask);
    set_reg(ctx, t1, count);
    decomp_bits_read(rdram, ctx);
    return reg(ctx, t0);
}

std::uint32_t read_bits(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t count) {
    return read_masked(rdram, ctx, low_mask(count), count);
}

std::uint32_t decode_symbol(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table) {
    set_reg(ctx, s0, table);
    decomp_bits_symbol(rdram, ctx);
    return reg(ctx, t0);
}

bool read_table(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table) {
    set_reg(ctx, s0, table);
    decomp_bits_table(rdram, ctx);
    return reg(ctx, t0) != no_value;
}

// Every entry unmatchable: a mask of 0 with a code of 1.
void clear_table(std::uint8_t* rdram, std::uint32_t table, std::uint32_t first_entry) {
    for (std::uint32_t k = first_entry; k < table_entries; ++k) {
        vexo::store_u16(rdram, table + 4 * k + entry_mask, 0);
        vexo::store_u16(rdram, table + 4 * k + entry_code, 1);
    }
}

std::uint32_t reverse_bits(std::uint32_t code, std::uint32_t length) {
    std::uint32_t reversed = 0;
    for (std::uint32_t i = 0; i < length; ++i) reversed |= ((code >> i) & 1) << (length - 1 - i);
    return reversed;
}

// Copies `count` bytes from `from` to the output position, one at a time.
bool copy_bytes(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t from, std::uint32_t count) {
    const std::uint32_t out = reg(ctx, s4);
    if (std::uint64_t{out} + count > reg(ctx, s7)) return false;
    for (std::uint32_t i = 0; i < count; ++i) vexo::store_u8(rdram, out + i, vexo::load_u8(rdram, from + i));
    set_reg(ctx, s4, out + count);
    return true;
}

// A run of `count` raw bytes at p; then the word at the new p is loaded again in place of
// the one the run overlaid.
bool copy_literals(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t count) {
    const std::uint32_t p = reg(ctx, s3);
    if (std::uint64_t{p} + count > reg(ctx, s6) || !copy_bytes(rdram, ctx, p, count)) return false;
    set_reg(ctx, s3, p + count);
    const std::uint32_t below = reg(ctx, t7);
    set_reg(ctx, t6, (reg(ctx, t6) & low_mask(below)) | (le16(rdram, p + count, reg(ctx, s6)) << below));
    return true;
}

bool copy_match(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t distance, std::uint32_t length) {
    const std::uint32_t out = reg(ctx, s4);
    if (distance > out - reg(ctx, s5)) return false;
    return copy_bytes(rdram, ctx, out - distance, length);
}

// One block: three tables, then `count` literal runs with a match between each two.
bool unpack_block(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tables) {
    const std::uint32_t runs = tables, distances = tables + table_size, lengths = tables + 2 * table_size;
    for (std::uint32_t table : {runs, distances, lengths}) {
        if (!read_table(rdram, ctx, table)) return false;
    }
    std::uint32_t count = read_bits(rdram, ctx, 16);
    if (count == 0) count = 0x10000;
    for (std::uint32_t i = 1;; ++i) {
        const std::uint32_t run = decode_symbol(rdram, ctx, runs);
        if (run == no_value || (run > 0 && !copy_literals(rdram, ctx, run))) return false;
        if (i == count) return true;
        const std::uint32_t distance = decode_symbol(rdram, ctx, distances);
        const std::uint32_t length = decode_symbol(rdram, ctx, lengths);
        if (distance == no_value || length == no_value || reg(ctx, t8) != 0 ||
            !copy_match(rdram, ctx, distance + 1, length + 2)) {
            return false;
        }
    }
}

}  // namespace

// a0 packed data (after the header), a1 output, a2 packed length, a3 unpacked length: keeps
// the caller's s0-s7 and ra around the decoder. v0 = 0, or -1 for corrupt data.
GAME_FUNCTION(decomp_bits_call) {
    const SavedRegisters kept(ctx, {s0, s1, s2, s3, s4, s5, s6, s7, vexo::reg::ra});
    for (unsigned i = 0; i < 4; ++i) ctx->gpr[s0 + i] = ctx->gpr[vexo::reg::a0 + i];
    decomp_bits(rdram, ctx);
}

// s0 input, s1 output, s2 packed length, s3 unpacked length: blocks until the input is
// used up. v0 = 0, or -1 for corrupt data.
GAME_FUNCTION(decomp_bits) {
    const std::uint32_t in = reg(ctx, s0);
    const std::uint32_t out = reg(ctx, s1);
    set_reg(ctx, s5, out);
    set_reg(ctx, s7, out + reg(ctx, s3));
    set_reg(ctx, s6, in + reg(ctx, s2));
    set_reg(ctx, s4, out);
    set_reg(ctx, s3, in);
    set_reg(ctx, t6, le16(rdram, in, reg(ctx, s6)));
    set_reg(ctx, t7, 0);
    set_reg(ctx, t8, 0);

    abi::StackFrame frame(ctx, tables_size);
    const std::uint32_t tables = frame.at(0);
    for (std::uint32_t t = 0; t < 3; ++t) clear_table(rdram, tables + t * table_size, 0);
    read_bits(rdram, ctx, 2);
    std::int32_t result = rnc::decoded;
    do {
        if (!unpack_block(rdram, ctx, tables) || reg(ctx, t8) != 0) {
            result = rnc::corrupt;
            break;
        }
    } while (static_cast<std::int32_t>(reg(ctx, s3) - reg(ctx, s6)) < 0);
    vexo::return_s32(ctx, result);
}

// t0 mask, t1 bit count (at most 16): t0 = the next bits of the stream.
GAME_FUNCTION(decomp_bits_read) {
    const std::uint32_t buffer = reg(ctx, t6);
    const std::uint32_t count = reg(ctx, t1);
    set_reg(ctx, t0, buffer & reg(ctx, t0));
    set_reg(ctx, t6, buffer >> (count & 31));
    set_reg(ctx, t7, reg(ctx, t7) - count);
    if (static_cast<std::int32_t>(reg(ctx, t7)) < 0) decomp_bits_refill(rdram, ctx);
}

// Loads the word after the last-loaded one above the valid bits; the last-loaded word's
// bits are being taken, so t8 is set when it lies past the end of the input.
GAME_FUNCTION(decomp_bits_refill) {
    if (static_cast<std::int32_t>(reg(ctx, s3) - reg(ctx, s6)) >= 0) set_reg(ctx, t8, 1);
    const std::uint32_t p = reg(ctx, s3) + 2;
    const std::uint32_t valid = reg(ctx, t7) + 16;
    set_reg(ctx, s3, p);
    set_reg(ctx, t6, reg(ctx, t6) | (le16(rdram, p, reg(ctx, s6)) << (valid & 31)));
    set_reg(ctx, t7, valid);
}

// s0 table: a count of 5 bits (0 keeps the table), then a 4-bit code length per symbol;
// canonical codes, shortest first. t0 = -1 when more than 16 symbols have codes.
GAME_FUNCTION(decomp_bits_table) {
    const std::uint32_t table = reg(ctx, s0);
    std::uint32_t status = 0;
    const std::uint32_t count = read_bits(rdram, ctx, 5);
    if (count != 0) {
        std::uint8_t lengths[max_code_lengths];
        for (std::uint32_t j = 0; j < count; ++j) lengths[j] = static_cast<std::uint8_t>(read_bits(rdram, ctx, 4));
        std::uint32_t entry = 0;
        std::uint32_t code = 0;
        for (std::uint32_t length = 1; length <= 16; ++length) {
            for (std::uint32_t symbol = 0; symbol < count; ++symbol) {
                if (lengths[symbol] != length) continue;
                if (entry == table_entries) {
                    status = no_value;
                    break;
                }
                const std::uint32_t e = table + 4 * entry++;
                vexo::store_u16(rdram, e + entry_mask, static_cast<std::uint16_t>(low_mask(length)));
                vexo::store_u16(rdram, e + entry_code, static_cast<std::uint16_t>(reverse_bits(code, length)));
                vexo::store_u8(rdram, e + entry_length, static_cast<std::uint8_t>(length));
                vexo::store_u8(rdram, e + entry_symbol, static_cast<std::uint8_t>(symbol));
                vexo::store_u16(rdram, e + entry_extra_mask, static_cast<std::uint16_t>(low_mask(symbol - 1)));
                ++code;
            }
            code <<= 1;
        }
        clear_table(rdram, table, entry);
    }
    set_reg(ctx, s0, table);
    set_reg(ctx, t0, status);
}

// s0 table: t0 = the next value, -1 when no entry matches. Symbols 0 and 1 are the value;
// symbol j >= 2 stands for 2^(j-1) plus j-1 more bits.
GAME_FUNCTION(decomp_bits_symbol) {
    const std::uint32_t table = reg(ctx, s0);
    const std::uint32_t buffer = reg(ctx, t6);
    for (std::uint32_t k = 0; k < table_entries; ++k) {
        const std::uint32_t e = table + 4 * k;
        if ((buffer & vexo::load_u16(rdram, e + entry_mask)) != vexo::load_u16(rdram, e + entry_code)) continue;
        const std::uint32_t symbol = vexo::load_u8(rdram, e + entry_symbol);
        read_bits(rdram, ctx, vexo::load_u8(rdram, e + entry_length));
        if (symbol < 2) {
            set_reg(ctx, t0, symbol);
        } else if (symbol > max_symbol) {
            set_reg(ctx, t0, no_value);
        } else {
            const std::uint32_t extra_mask = vexo::load_u16(rdram, e + entry_extra_mask);
            set_reg(ctx, t0, (1u << (symbol - 1)) | read_masked(rdram, ctx, extra_mask, symbol - 1));
        }
        set_reg(ctx, s0, table);
        return;
    }
    set_reg(ctx, t0, no_value);
}

}  // namespace game
