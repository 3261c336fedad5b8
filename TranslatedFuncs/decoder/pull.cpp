// The sample loader's pull for transform-coded wave tables: decoded blocks are handed to
// the synthesizer by loading them into DMEM from 8-byte aligned addresses and moving the
// samples into place; the loader's `sample` counts the samples left in the current block.

#include <algorithm>

#include "../audio/acodec_records.hpp"
#include "../audio/commands.hpp"
#include "../audio/records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using al::CommandWriter;
namespace cmd = al::cmd;

std::uint32_t u32(std::int32_t value) { return static_cast<std::uint32_t>(value); }

}  // namespace

// a0 loader, a1 address of the s16 DMEM output offset, a2 samples wanted, stack word 0
// the command pointer; v0 = the pointer past the commands written.
GAME_FUNCTION(acodec_pull) {
    const std::uint32_t loader = vexo::arg_u32(ctx, 0);
    std::int32_t outp = vexo::load_s16(rdram, vexo::arg_u32(ctx, 1));
    auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    CommandWriter out(rdram, vexo::stack_arg_u32(rdram, ctx, 0));
    auto finish = [&] { vexo::return_s32(ctx, static_cast<std::int32_t>(out.end())); };

    const std::uint32_t table = vexo::load_u32(rdram, loader + al::load_filter::table);
    if (vexo::load_u32(rdram, table + al::wave_table::base) == 0) {
        out.put(cmd::clear_buffer(u32(outp), u32(count * 2)));
        return finish();
    }

    const std::uint32_t left_address = loader + al::load_filter::sample;
    while (count != 0) {
        std::int32_t left = vexo::load_s32(rdram, left_address);
        if (left == 0) {
            const std::uint32_t block = abi::call(rdram, ctx, acodec_decode_block, {});
            vexo::store_u32(rdram, acodec::vars::pullPos, block);
            if (block == 0) {
                out.put(cmd::clear_buffer(u32(outp), u32(count * 2)));
                return finish();
            }
            abi::call(rdram, ctx, osWritebackDCache, {block, acodec::block_bytes});
            left = static_cast<std::int32_t>(acodec::coefficients);
        }
        const std::int32_t n = std::min(count, left);
        const std::uint32_t position = vexo::load_u32(rdram, acodec::vars::pullPos);
        const std::int32_t misalignment = static_cast<std::int32_t>(position & 7);
        const std::int32_t pad = (outp & 7) == 0 ? 0 : 8 - (outp & 7);
        const std::int32_t bytes = misalignment + 2 * n;

        out.put(cmd::set_buffer(u32(outp + pad), 0, u32((bytes & ~7) + 8)));
        out.put(cmd::load_buffer((position & al::physical_mask) - u32(misalignment)));
        if (misalignment != 0 || pad != 0) {
            out.put(cmd::dmem_move(u32(outp + pad + misalignment), u32(outp), u32(2 * n)));
        }
        count -= n;
        outp += 2 * n;
        vexo::store_u32(rdram, acodec::vars::pullPos, position + u32(2 * n));
        vexo::store_u32(rdram, left_address, u32(left - n));
    }
    finish();
}

}  // namespace game
