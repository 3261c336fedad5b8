// Unpacking method 2: bit-coded LZ77 over a byte stream. Control bits are read most
// significant first from bytes that are fetched only when their first bit is needed; raw
// bytes come from the same input position in between.
//
// The block's lengths bound the decoder: input past the packed data, output past the
// unpacked length or a match reaching before the output's start end it as corrupt data.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "rnc_format.hpp"
#include "saved_registers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game {

namespace {

constexpr std::uint32_t decomp_lz_address = 0x002DD3C8;
constexpr std::uint32_t literal_run_unit = 4;
constexpr std::uint32_t literal_run_base = 3;

// Unpacking stops at the first fault: every read after it gives 0 and every write is
// dropped.
class LzStream {
public:
    LzStream(std::uint8_t* rdram, std::uint32_t in, std::uint32_t in_end, std::uint32_t out, std::uint32_t out_end)
        : rdram_(rdram), p_(in), in_end_(in_end), out_start_(out), out_(out), out_end_(out_end) {
        control_ = byte();
        bits_left_ = 8;
        bit();
        bit();
    }

    bool ok() const { return ok_; }

    std::uint32_t bit() {
        if (bits_left_ == 0) {
            control_ = byte();
            bits_left_ = 8;
        }
        --bits_left_;
        return (control_ >> bits_left_) & 1;
    }

    std::uint32_t bits(std::uint32_t count) {
        std::uint32_t value = 0;
        for (std::uint32_t i = 0; i < count; ++i) value = (value << 1) | bit();
        return value;
    }

    std::uint32_t byte() {
        if (!ok_ || p_ == in_end_) return fail();
        return vexo::load_u8(rdram_, p_++);
    }

    void copy_literals(std::uint32_t count) {
        if (!room(count)) return;
        for (std::uint32_t i = 0; i < count && ok_; ++i)
            vexo::store_u8(rdram_, out_++, static_cast<std::uint8_t>(byte()));
    }

    void copy_match(std::uint32_t distance, std::uint32_t length) {
        if (!room(length)) return;
        if (distance > out_ - out_start_) {
            fail();
            return;
        }
        for (std::uint32_t i = 0; i < length; ++i, ++out_) {
            vexo::store_u8(rdram_, out_, vexo::load_u8(rdram_, out_ - distance));
        }
    }

private:
    std::uint32_t fail() {
        ok_ = false;
        return 0;
    }

    bool room(std::uint32_t count) {
        if (ok_ && std::uint64_t{out_} + count <= out_end_) return true;
        fail();
        return false;
    }

    std::uint8_t* rdram_;
    std::uint32_t p_;
    std::uint32_t in_end_;
    std::uint32_t out_start_;
    std::uint32_t out_;
    std::uint32_t out_end_;
    std::uint32_t control_ = 0;
    std::uint32_t bits_left_ = 0;
    bool ok_ = true;
};

// The high part of a distance, then its low byte: 1 to 4096.
std::uint32_t read_distance(LzStream& s) {
    std::uint32_t high = 0;
    if (s.bit() != 0) {
        const std::uint32_t d = s.bit();
        if (s.bit() == 0) {
            high = d != 0 ? 1 : 2 + s.bit();
        } else {
            const std::uint32_t pair = 4 + 2 * d + s.bit();
            high = s.bit() != 0 ? pair : 2 * pair + s.bit();
        }
    }
    return high * 256 + s.byte() + 1;
}

// One token; false at the end token or a fault.
bool unpack_token(LzStream& s) {
    if (s.bit() == 0) {
        s.copy_literals(1);
        return s.ok();
    }
    if (s.bit() != 0) {
        if (s.bit() == 0) {
            s.copy_match(s.byte() + 1, 2);
        } else if (s.bit() == 0) {
            s.copy_match(read_distance(s), 3);
        } else if (const std::uint32_t n = s.byte(); n != 0) {
            s.copy_match(read_distance(s), n + 8);
        } else {
            return s.bit() != 0 && s.ok();
        }
        return s.ok();
    }
    const std::uint32_t x = s.bit();
    if (s.bit() == 0) {
        s.copy_match(read_distance(s), 4 + x);
        return s.ok();
    }
    const std::uint32_t length = 6 + 2 * x + s.bit();
    if (length == 9) {
        s.copy_literals((s.bits(4) + literal_run_base) * literal_run_unit);
    } else {
        s.copy_match(read_distance(s), length);
    }
    return s.ok();
}

}  // namespace

// a0 block (header included), a1 output, a2 packed length, a3 unpacked length: the decoder
// through the function lookup, with a0-a3, t0-t7, s0-s3 and ra kept, except t6, which is
// left holding a0. v0 = 0, or -1 for corrupt data.
GAME_FUNCTION(decomp_lz_call) {
    {
        using namespace vexo::reg;
        const SavedRegisters kept(ctx, {a0, a1, a2, a3, t0, t1, t2, t3, t4, t5, t6, t7, s0, s1, s2, s3, ra});
        vexo::lookup_function(decomp_lz_address)(rdram, ctx);
    }
    ctx->gpr[vexo::reg::t6] = ctx->gpr[vexo::reg::a0];
}

// a0 block (header included), a1 output, a2 packed length, a3 unpacked length: unpacks
// until the end token. v0 = 0, or -1 for corrupt data.
GAME_FUNCTION(decomp_lz) {
    const std::uint32_t in = vexo::arg_u32(ctx, 0) + rnc::header_size;
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    LzStream stream(rdram, in, in + vexo::arg_u32(ctx, 2), out, out + vexo::arg_u32(ctx, 3));
    while (unpack_token(stream)) {
    }
    vexo::return_s32(ctx, stream.ok() ? rnc::decoded : rnc::corrupt);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(decomp_stub) {}

}  // namespace game
