// The loader's pull for raw 16-bit waves: bytes are loaded from 8-byte aligned addresses
// and the slack is skipped by moving the DMEM offset; each pass of a loop inside the chunk
// is loaded behind the previous one; the part past the end of an unlooped wave is cleared.

#include <algorithm>

#include "calls.hpp"
#include "commands.hpp"
#include "fields.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

namespace lf = load_filter;

// The fetch function's address for `bytes` bytes at `memin`.
std::uint32_t fetch(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t loader, std::uint32_t memin, std::int32_t bytes) {
    // The loader's dma word is the function alLoadNew stored; it gets memin, the byte count and
    // the loader's dmaState, and its result is where the bytes are loaded from.
    return call_at(rdram, ctx, vexo::load_u32(rdram, loader + lf::dma),
                   {memin, static_cast<std::uint32_t>(bytes), vexo::load_u32(rdram, loader + lf::dmaState)});
}

// Load length for `bytes` bytes: rounded past the next multiple of 8.
std::uint32_t load_length(std::int32_t bytes) { return static_cast<std::uint32_t>(bytes + 8 - (bytes & 7)); }

}  // namespace

// Pull signature: n samples into the DMEM offset at a1.
GAME_FUNCTION(alRaw16Pull) {
    const std::uint32_t loader = vexo::arg_u32(ctx, 0);
    const std::uint32_t out_addr = vexo::arg_u32(ctx, 1);
    auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    CommandWriter out(rdram, vexo::stack_arg_u32(rdram, ctx, 0));
    // A zero-sample pull writes no commands and returns the pointer it was given.
    if (n == 0) {
        vexo::return_s32(ctx, static_cast<std::int32_t>(out.end()));
        return;
    }

    const std::uint32_t table = vexo::load_u32(rdram, loader + lf::table);
    const std::uint32_t base = vexo::load_u32(rdram, table + wave_table::base);
    const std::int32_t loop_start = s32_at(rdram, loader + lf::loop_start);
    const std::int32_t loop_end = s32_at(rdram, loader + lf::loop_end);
    const std::int32_t sample = s32_at(rdram, loader + lf::sample);
    const std::uint32_t memin = vexo::load_u32(rdram, loader + lf::memin);
    // set_out writes the offset back through a1, so the caller sees it moved past the alignment
    // slack.
    std::int32_t dmem_out = vexo::load_s16(rdram, out_addr);
    auto set_out = [&](std::int32_t value) {
        dmem_out = static_cast<std::int16_t>(value);
        vexo::store_u16(rdram, out_addr, static_cast<std::uint16_t>(value));
    };

    // Loops only while loop_count is nonzero and this chunk crosses loop_end, compared unsigned:
    // sample 90, n 20, loop_end 100 gives 110 > 100.
    const bool looped = s32_at(rdram, loader + lf::loop_count) != 0 &&
                        static_cast<std::uint32_t>(sample + n) > static_cast<std::uint32_t>(loop_end);
    if (looped) {
        // n_sam is what remains before loop_end, 10 in that example; if sample is already at or
        // past it, nothing is loaded before the loop.
        std::int32_t n_sam = loop_end - sample;
        std::uint32_t align = 0;
        if (n_sam > 0) {
            const std::uint32_t addr = fetch(rdram, ctx, loader, memin, 2 * n_sam);
            align = addr & 7;
            out.put(cmd::set_buffer(static_cast<std::uint32_t>(dmem_out), 0,
                                    load_length(2 * n_sam + static_cast<std::int32_t>(align))));
            out.put(cmd::load_buffer(addr - align));
        }
        set_out(dmem_out + static_cast<std::int32_t>(align));
        // memin and sample jump to the loop start, 2 bytes per sample.
        const std::uint32_t loop_memin = base + 2 * static_cast<std::uint32_t>(loop_start);
        vexo::store_u32(rdram, loader + lf::memin, loop_memin);
        put_s32(rdram, loader + lf::sample, loop_start);
        std::int32_t op = dmem_out;

        // Each pass moves op past the bytes already placed and loads up to one loop length;
        // loop_count counts down, but -1 never changes and 0 stays 0.
        while (n > n_sam) {
            op += 2 * n_sam;
            n -= n_sam;
            const std::int32_t count = s32_at(rdram, loader + lf::loop_count);
            if (count != -1 && count != 0) put_s32(rdram, loader + lf::loop_count, count - 1);
            n_sam = std::min(n, loop_end - loop_start);
            const std::uint32_t addr = fetch(rdram, ctx, loader, loop_memin, 2 * n_sam);
            const std::int32_t pass_align = static_cast<std::int32_t>(addr & 7);
            // Loads start at an 8-byte DMEM offset, so the data is loaded at op rounded up and
            // moved back down. Example: op 0x14, addr & 7 = 2: loaded at 0x18, data starts at
            // 0x1A, and 2·n_sam bytes are moved to 0x14.
            const std::int32_t dmem_align = (op & 7) != 0 ? 8 - (op & 7) : 0;
            out.put(cmd::set_buffer(static_cast<std::uint32_t>(op + dmem_align), 0, load_length(2 * n_sam + pass_align)));
            out.put(cmd::load_buffer(addr - static_cast<std::uint32_t>(pass_align)));
            if (pass_align != 0 || dmem_align != 0) {
                out.put(cmd::dmem_move(static_cast<std::uint32_t>(op + pass_align + dmem_align),
                                       static_cast<std::uint32_t>(op), static_cast<std::uint32_t>(2 * n_sam)));
            }
        }
        // n now holds the last pass's samples, so sample ends at loop_start + n and memin 2n bytes
        // past the loop start.
        put_s32(rdram, loader + lf::sample, s32_at(rdram, loader + lf::sample) + n);
        vexo::store_u32(rdram, loader + lf::memin, loop_memin + 2 * static_cast<std::uint32_t>(n));
        vexo::return_s32(ctx, static_cast<std::int32_t>(out.end()));
        return;
    }

    const std::int32_t wanted = 2 * n;
    const std::uint32_t end = memin + static_cast<std::uint32_t>(wanted);
    const std::uint32_t wave_end = base + vexo::load_u32(rdram, table + wave_table::len);
    // overflow is the bytes requested past the wave's end, clamped to 0..wanted. Example: memin 6
    // bytes before the end and n 5: wanted 10, overflow 4, so 6 bytes are loaded and 4 cleared.
    const std::int32_t overflow = std::min(std::max(static_cast<std::int32_t>(end - wave_end), 0), wanted);
    if (overflow < wanted) {
        const std::int32_t bytes = wanted - overflow;
        const std::uint32_t addr = fetch(rdram, ctx, loader, memin, bytes);
        const std::uint32_t align = addr & 7;
        out.put(cmd::set_buffer(static_cast<std::uint32_t>(dmem_out), 0, load_length(bytes + static_cast<std::int32_t>(align))));
        out.put(cmd::load_buffer(addr - align));
        set_out(dmem_out + static_cast<std::int32_t>(align));
        put_s32(rdram, loader + lf::sample, sample + n);
    }
    // memin advances by the full request even when part of it lay past the end.
    vexo::store_u32(rdram, loader + lf::memin, end);
    if (overflow != 0) {
        // The clear starts right behind the loaded bytes, at the already shifted offset.
        out.put(cmd::clear_buffer(static_cast<std::uint32_t>(dmem_out + std::max(wanted - overflow, 0)),
                                  static_cast<std::uint32_t>(overflow)));
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(out.end()));
}

}  // namespace game
