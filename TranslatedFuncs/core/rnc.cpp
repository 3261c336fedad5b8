// Unpacking of resource blocks: a packed block is replaced by a new block holding its
// unpacked data, a plain block by a fresh copy under the request's own flags.
//
// Packed blocks come from the cartridge, which a mod can patch, so they are checked: an
// unknown method, a header longer than the block, an unpacked length the heap cannot
// describe, or data that runs past either block leave the request without a block and
// give 0, as a failed allocation does.

#include <algorithm>
#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "heap_records.hpp"
#include "request_records.hpp"
#include "rnc_format.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;
namespace block = heap::block;
namespace flag = heap::flag;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

std::int32_t decode(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t method, std::uint32_t data, std::uint32_t out,
                    std::uint32_t packed, std::uint32_t unpacked) {
    if (method == rnc::lz_method) {
        return static_cast<std::int32_t>(call(rdram, ctx, decomp_lz_call, {data, out, packed, unpacked}));
    }
    return static_cast<std::int32_t>(
        call(rdram, ctx, decomp_bits_call, {data + rnc::header_size, out, packed, unpacked}));
}

// The header of a block with the unpacked data, or 0.
std::uint32_t unpack(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t request, std::uint32_t flag,
                     std::uint32_t data, std::uint32_t data_size) {
    const std::uint32_t method = vexo::load_u8(rdram, data + rnc::method);
    if (data_size < rnc::header_size || (method != rnc::huffman_method && method != rnc::lz_method)) return 0;
    const std::uint32_t unpacked = word(rdram, data + rnc::unpacked_length);
    if (!heap::region_block::fits(unpacked)) return 0;
    const std::uint32_t packed = std::min(word(rdram, data + rnc::packed_length), data_size - rnc::header_size);
    const std::uint32_t n =
        call(rdram, ctx, flag != 0 ? mem_block_alloc_top : mem_block_alloc_flags, {request, unpacked});
    if (n == 0) return 0;
    if (decode(rdram, ctx, method, data, word(rdram, n + block::mem), packed, unpacked) != rnc::decoded) {
        call(rdram, ctx, mem_free_block, {n});
        return 0;
    }
    return n;
}

}  // namespace

// a0 request, a1 allocation flag (1: the new block comes from the top with the fixed
// flags; a plain block is then left as it is). v0 = 1 done, 0 when the request is left
// without a block.
GAME_FUNCTION(res_fetch) {
    const std::uint32_t request = vexo::arg_u32(ctx, 0);
    const std::uint32_t flag = vexo::arg_u32(ctx, 1);
    const std::uint32_t header = word(rdram, request + res_request::header);
    const std::uint32_t data = word(rdram, header + block::mem);
    const std::uint32_t data_size = word(rdram, header + block::size);

    std::uint32_t n = 0;
    if ((word(rdram, data) & rnc::tag_mask) == rnc::tag) {
        n = unpack(rdram, ctx, request, flag, data, data_size);
    } else {
        if (flag != 0) {
            vexo::return_s32(ctx, 1);
            return;
        }
        n = call(rdram, ctx, mem_block_alloc_flags, {request, data_size});
        if (n != 0) {
            const std::uint32_t current = word(rdram, request + res_request::header);
            call(rdram, ctx, memcpy,
                 {word(rdram, n + block::mem), word(rdram, current + block::mem), word(rdram, current + block::size)});
        }
    }
    call(rdram, ctx, mem_slot_replace, {request + res_request::header, n});
    vexo::return_s32(ctx, n != 0 ? 1 : 0);
}

// The job function of loads that may be packed: a0 ignored, a1 request.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(res_callback) {
    abi::call(rdram, ctx, res_fetch, {vexo::arg_u32(ctx, 1), 0});
}

}  // namespace game
