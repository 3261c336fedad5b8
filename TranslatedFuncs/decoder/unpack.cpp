// Unpacking one block: the band scale indices (raw on a stream's first block, coded
// differences to the previous block's after it), then the 256 coded coefficients.

#include "../audio/acodec_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace acodec;

// Bits per raw scale index on a stream's first block.
constexpr std::uint32_t scale_index_width = 6;

// Runs acodec_huff_decode on one region and returns how many values it decoded, as a signed count.
std::int32_t huff_decode(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t first_region, std::uint32_t destination,
                         std::uint32_t count, std::uint32_t changes, std::uint32_t record) {
    return static_cast<std::int32_t>(
        abi::call(rdram, ctx, acodec_huff_decode, {first_region, destination, count, changes, record}));
}

// The first region record whose scale-stream word is 0.
std::uint32_t first_coefficient_region(const std::uint8_t* rdram) {
    // The scan has no bound, so the region table must contain a record whose scale-stream word is
    // 0.
    std::uint32_t record = regions;
    while (vexo::load_u32(rdram, record + region::scaleStream) != 0) record += region::size;
    return record;
}

}  // namespace

// a0 decoder record; v0 = 1, or -1 when a decode gave the wrong count.
GAME_FUNCTION(acodec_unpack) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t scale = record + state::scale;
    abi::StackFrame frame(ctx, 8);
    // A stack slot passed to each decode. Its first halfword, read after the scale decode, picks
    // the coefficient region.
    const std::uint32_t changes = frame.at(0);

    std::uint32_t coefficient_region;
    // firstBlockDone is 0 only before a stream's first block, since acodec_open clears it. It is
    // set before reading so that any later block takes the difference path.
    if (vexo::load_u16(rdram, vars::firstBlockDone) == 0) {
        vexo::store_u16(rdram, vars::firstBlockDone, 1);
        const auto read = static_cast<std::int32_t>(
            abi::call(rdram, ctx, acodec_read_bits, {scale, scale_index_width, bands, 0, record}));
        // A read count of 0 or less counts as failure.
        if (read <= 0) {
            vexo::return_s32(ctx, -1);
            return;
        }
        const std::uint32_t counter = regions + region::streamCounter;
        vexo::store_u32(rdram, counter, vexo::load_u32(rdram, counter) + region::first_block_step);
        // The raw indices become the base that the next block's differences add to.
        for (std::uint32_t b = 0; b < bands; ++b) {
            vexo::store_u16(rdram, vars::prevScale + 2 * b, vexo::load_u16(rdram, scale + 2 * b));
        }
        coefficient_region = first_coefficient_region(rdram);
    } else {
        if (huff_decode(rdram, ctx, regions, scale, bands, changes, record) != static_cast<std::int32_t>(bands)) {
            vexo::return_s32(ctx, -1);
            return;
        }
        for (std::uint32_t b = 0; b < bands; ++b) {
            // The sum wraps to 16 bits. For example, 5 + 0xFFFE stores 3.
            const auto sum = static_cast<std::uint16_t>(vexo::load_u16(rdram, vars::prevScale + 2 * b) +
                                                        vexo::load_u16(rdram, scale + 2 * b));
            vexo::store_u16(rdram, scale + 2 * b, sum);
            vexo::store_u16(rdram, vars::prevScale + 2 * b, sum);
        }
        coefficient_region = regions + region::size * vexo::load_u16(rdram, changes);
    }
    // The coefficients are decoded into the record's coef array, after the scales, which come from
    // whichever region was chosen above.
    const std::int32_t decoded =
        huff_decode(rdram, ctx, coefficient_region, record + state::coef, coefficients, changes, record);
    // Returns 1 only when exactly `coefficients` values were decoded. Any other count gives -1.
    vexo::return_s32(ctx, decoded == static_cast<std::int32_t>(coefficients) ? 1 : -1);
}

// a0 decoder record; v0 = 1 when the unpack succeeded, else 0.
GAME_FUNCTION(acodec_unpack_ok) {
    const auto result = static_cast<std::int32_t>(abi::call(rdram, ctx, acodec_unpack, {vexo::arg_u32(ctx, 0)}));
    // Maps -1 to 0 and any result of 0 or more to 1.
    vexo::return_s32(ctx, result >= 0 ? 1 : 0);
}

}  // namespace game
