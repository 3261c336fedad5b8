// The three-bit differential sample decoder: one shared selector stream (shift and
// predictor pair per four samples) and, per channel, an 8-bit initial value followed by
// 3-bit codes, all packed least significant bit first.

#include <algorithm>

#include "../support/abi.hpp"
#include "dpcm_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace dpcm;

// The reader keeps at least 17 valid bits before a take: below 25 it takes one more byte.
constexpr std::int32_t refill_below = 25;

// Assembles four bytes as a little-endian word, matching the least-significant-bit-first packing.
std::uint32_t load_u32_le(const std::uint8_t* rdram, std::uint32_t addr) {
    return static_cast<std::uint32_t>(vexo::load_u8(rdram, addr)) |
           static_cast<std::uint32_t>(vexo::load_u8(rdram, addr + 1)) << 8 |
           static_cast<std::uint32_t>(vexo::load_u8(rdram, addr + 2)) << 16 |
           static_cast<std::uint32_t>(vexo::load_u8(rdram, addr + 3)) << 24;
}

// Caches one reader record's buffer, count and next address; the record in memory changes only
// through save, so an unsaved reader leaves its stream where it was.
class BitReader {
public:
    BitReader(std::uint8_t* rdram, std::uint32_t variables)
        : rdram_(rdram),
          variables_(variables),
          buffer_(vexo::load_u32(rdram, variables + reader::buffer)),
          count_(vexo::load_s32(rdram, variables + reader::count)),
          next_(vexo::load_u32(rdram, variables + reader::next)) {}

    std::uint32_t take(std::int32_t bits) {
        // Returns the low bits and shifts them out; e.g. take(3) on a buffer ending in binary 1101
        // returns 5.
        const std::uint32_t value = buffer_ & ((1u << bits) - 1);
        buffer_ >>= bits;
        count_ -= bits;
        if (count_ < refill_below) {
            // The new byte lands directly above the remaining valid bits, at bit position count.
            buffer_ |= static_cast<std::uint32_t>(vexo::load_u8(rdram_, next_++)) << (count_ & 31);  // as sllv
            count_ += 8;
        }
        return value;
    }

    void save() const { store(rdram_, variables_, buffer_, count_, next_); }

    // Writes a reader record directly; util_dpcm_decode sets up both readers this way.
    static void store(std::uint8_t* rdram, std::uint32_t variables, std::uint32_t buffer, std::int32_t count,
                      std::uint32_t next) {
        vexo::store_u32(rdram, variables + reader::buffer, buffer);
        vexo::store_u32(rdram, variables + reader::count, static_cast<std::uint32_t>(count));
        vexo::store_u32(rdram, variables + reader::next, next);
    }

private:
    std::uint8_t* rdram_;
    std::uint32_t variables_;
    std::uint32_t buffer_;
    std::int32_t count_;
    std::uint32_t next_;
};

// The 3-bit code as -4..3.
std::int32_t signed_code(std::uint32_t code) { return (code & 4) != 0 ? static_cast<std::int32_t>(code) - 8 : static_cast<std::int32_t>(code); }

std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapping_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace

// a0 output address (N s16 samples), a1 N.
GAME_FUNCTION(util_dpcm_decode_channel) {
    std::uint32_t out = vexo::arg_u32(ctx, 0);
    const auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    BitReader selectors(rdram, selector_reader);
    BitReader samples(rdram, sample_reader);

    // The first 8 sample bits are a signed start value scaled by 256; e.g. 0xFE gives -512.
    std::int32_t acc = static_cast<std::int8_t>(samples.take(8)) * 256;
    std::int32_t p1 = 0;
    std::int32_t p2 = 0;
    std::int32_t shift = 0;
    std::int32_t c1 = 0;
    std::int32_t c2 = 0;
    std::int32_t group_position = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        // Each group of four samples takes a 6-bit selector: its low four bits are the shift, its
        // top two bits pick the coefficient pair.
        if (group_position == 0) {
            const std::uint32_t selector = selectors.take(selector_bits);
            shift = static_cast<std::int32_t>(selector & 15);
            const std::uint32_t pair = selector >> 4;
            c1 = vexo::load_s32(rdram, first_coefficients + 4 * pair);
            c2 = vexo::load_s32(rdram, second_coefficients + 4 * pair);
            group_position = samples_per_selector - 1;
        } else {
            --group_position;
        }
        // The code as -4..3 (e.g. 6 gives -2), shifted left by the group's shift, is the residual.
        const auto r = static_cast<std::int32_t>(static_cast<std::uint32_t>(signed_code(samples.take(3))) << shift);
        // Adds to the residual a prediction from the two previous differences, with the
        // coefficient sum shifted right by 16; the accumulator then sums the differences.
        const std::int32_t d = wrapping_add(r, wrapping_add(wrapping_mul(c1, p1), wrapping_mul(c2, p2)) >> 16);
        p2 = p1;
        p1 = d;
        acc = wrapping_add(acc, d);
        // Only the stored sample is clamped to 16 bits; acc keeps its unclamped value.
        vexo::store_u16(rdram, out, static_cast<std::uint16_t>(std::clamp(acc, -32768, 32767)));
        out += 2;
    }
    // The saved sample reader is where the next channel's start value begins; the selector reader
    // is reset by util_dpcm_decode before each channel.
    selectors.save();
    samples.save();
}

// a0 array of channel output addresses, a1 packed data, a2 channel count; v0 = N.
GAME_FUNCTION(util_dpcm_decode) {
    const std::uint32_t outputs = vexo::arg_u32(ctx, 0);
    const std::uint32_t packed = vexo::arg_u32(ctx, 1);
    const auto channels = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    // N is a big-endian u16 at the start of the packed data.
    const std::uint32_t n = static_cast<std::uint32_t>(vexo::load_u8(rdram, packed)) << 8 | vexo::load_u8(rdram, packed + 1);
    // One 6-bit selector per started group of four; e.g. N = 10 gives 3 selectors, 18 bits.
    const std::uint32_t selector_field_bits = selector_bits * ((n + 3) / samples_per_selector);

    // The sample stream follows the selector field, which need not end on a byte: with 18 bits it
    // starts 2 bytes in, 2 bits are skipped and 30 remain valid.
    const std::uint32_t stream = packed + selectors_offset + selector_field_bits / 8;
    const std::uint32_t skip = selector_field_bits % 8;
    BitReader::store(rdram, sample_reader, load_u32_le(rdram, stream) >> skip, static_cast<std::int32_t>(32 - skip),
                     stream + 4);
    const std::uint32_t selectors = packed + selectors_offset;
    for (std::int32_t c = 0; c < channels; ++c) {
        // Every channel rereads the same selectors from their start, while the sample reader
        // carries on from the previous channel.
        BitReader::store(rdram, selector_reader, load_u32_le(rdram, selectors), 32, selectors + 4);
        abi::call(rdram, ctx, util_dpcm_decode_channel,
                  {vexo::load_u32(rdram, outputs + 4 * static_cast<std::uint32_t>(c)), n});
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(n));
}

}  // namespace game
