// The sample loader: its creation, its parameters (the wave table chooses the pull
// function) and the decode step the ADPCM pull writes for each run of frames.

#include "calls.hpp"
#include "commands.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

namespace lf = load_filter;

// Writes start, end and count together; (0, 0, 0) is the no-loop form, and a zero loop_count is
// what keeps alRaw16Pull on its unlooped path.
void set_loop(std::uint8_t* rdram, std::uint32_t loader, std::uint32_t start, std::uint32_t end, std::uint32_t count) {
    vexo::store_u32(rdram, loader + lf::loop_start, start);
    vexo::store_u32(rdram, loader + lf::loop_end, end);
    vexo::store_u32(rdram, loader + lf::loop_count, count);
}

// The loop fields from the wave's loop record, or no loop.
void take_loop(std::uint8_t* rdram, std::uint32_t loader, std::uint32_t loop) {
    // A null loop record clears all three fields rather than leaving the previous wave's loop in
    // place.
    if (loop == 0) {
        set_loop(rdram, loader, 0, 0, 0);
        return;
    }
    set_loop(rdram, loader, vexo::load_u32(rdram, loop + wave_loop::start), vexo::load_u32(rdram, loop + wave_loop::end),
             vexo::load_u32(rdram, loop + wave_loop::count));
}

// Points the loader at a new table: memin restarts at the table's base and sample at 0, and the
// table's type picks the pull the filter head calls as its handler; for any other type, handler
// and loop fields keep their old values.
void set_wave_table(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t loader, std::uint32_t table) {
    vexo::store_u32(rdram, loader + lf::table, table);
    vexo::store_u32(rdram, loader + lf::memin, vexo::load_u32(rdram, table + wave_table::base));
    vexo::store_u32(rdram, loader + lf::sample, 0);
    const std::uint32_t loop = vexo::load_u32(rdram, table + wave_table::loop);
    switch (vexo::load_u8(rdram, table + wave_table::type)) {
    case wave_table::adpcm: {
        vexo::store_u32(rdram, loader + filter::handler, fn::alAdpcmPull);
        const std::uint32_t book = vexo::load_u32(rdram, table + wave_table::book);
        // Codebook size in bytes, 16 per order per predictor: order 2 with 4 predictors gives 16 ×
        // 2 × 4 = 128.
        vexo::store_u32(rdram, loader + lf::bookSize,
                        16 * vexo::load_u32(rdram, book + adpcm_book::order) *
                            vexo::load_u32(rdram, book + adpcm_book::npredictors));
        take_loop(rdram, loader, loop);
        // Only a looped ADPCM wave copies its saved decoder state into lstate, which _decodeChunk
        // hands to the loop command; lstate must already hold the heap block from alLoadNew.
        if (loop != 0) {
            call(rdram, ctx, alCopy, {loop + wave_loop::state, vexo::load_u32(rdram, loader + lf::lstate), decoder_state_size});
        }
        break;
    }
    case wave_table::raw16:
        vexo::store_u32(rdram, loader + filter::handler, fn::alRaw16Pull);
        take_loop(rdram, loader, loop);
        break;
    case wave_table::transform:
        vexo::store_u32(rdram, loader + filter::handler, fn::acodec_pull);
        // Transform waves get no loop here, whatever loop record the table names.
        set_loop(rdram, loader, 0, 0, 0);
        break;
    default: break;
    }
}

// Rewinds to the wave's start: lastsam cleared, first set until the next _decodeChunk clears it,
// sample 0, memin back to the base. With no table only the first three change, and only loop_count
// is refreshed, so start and end stay as set_wave_table left them.
void reset(std::uint8_t* rdram, std::uint32_t loader) {
    vexo::store_u32(rdram, loader + lf::lastsam, 0);
    vexo::store_u32(rdram, loader + lf::first, 1);
    vexo::store_u32(rdram, loader + lf::sample, 0);
    const std::uint32_t table = vexo::load_u32(rdram, loader + lf::table);
    if (table == 0) return;
    vexo::store_u32(rdram, loader + lf::memin, vexo::load_u32(rdram, table + wave_table::base));
    const std::uint8_t type = vexo::load_u8(rdram, table + wave_table::type);
    const std::uint32_t loop = vexo::load_u32(rdram, table + wave_table::loop);
    if ((type == wave_table::adpcm || type == wave_table::raw16) && loop != 0) {
        vexo::store_u32(rdram, loader + lf::loop_count, vexo::load_u32(rdram, loop + wave_loop::count));
    }
}

}  // namespace

// a0 loader, a1 DMA set-up function, a2 heap.
GAME_FUNCTION(alLoadNew) {
    const std::uint32_t loader = vexo::arg_u32(ctx, 0);
    const std::uint32_t dma_new = vexo::arg_u32(ctx, 1);
    const std::uint32_t heap = vexo::arg_u32(ctx, 2);
    // The head starts with the ADPCM pull as handler until AL_FILTER_SET_WAVETABLE chooses one;
    // alLoadParam becomes its setParam.
    call(rdram, ctx, alFilterNew, {loader, fn::alAdpcmPull, fn::alLoadParam, loader_type});
    // state and lstate are separate decoder_state_size blocks from the given heap.
    vexo::store_u32(rdram, loader + lf::state, heap_alloc(rdram, ctx, heap, 1, decoder_state_size));
    vexo::store_u32(rdram, loader + lf::lstate, heap_alloc(rdram, ctx, heap, 1, decoder_state_size));
    // dma_new gets the address of the loader's own dmaState word; its result is stored as the
    // fetch function that _decodeChunk and alRaw16Pull call with memin, a byte count and that
    // dmaState.
    vexo::store_u32(rdram, loader + lf::dma, call_at(rdram, ctx, dma_new, {loader + lf::dmaState}));
    vexo::store_u32(rdram, loader + lf::lastsam, 0);
    vexo::store_u32(rdram, loader + lf::first, 1);
    vexo::store_u32(rdram, loader + lf::memin, 0);
}

// a0 loader, a1 message id, a2 word.
GAME_FUNCTION(alLoadParam) {
    const std::uint32_t loader = vexo::arg_u32(ctx, 0);
    // Only reset and wave-table messages act; any other id is ignored, and the result is 0 either
    // way.
    switch (vexo::arg_u32(ctx, 1)) {
    case AL_FILTER_RESET: reset(rdram, loader); break;
    case AL_FILTER_SET_WAVETABLE: set_wave_table(rdram, ctx, loader, vexo::arg_u32(ctx, 2)); break;
    default: break;
    }
    vexo::return_s32(ctx, 0);
}

// a0 command pointer, a1 loader, a2 samples, a3 bytes, stack words: output offset,
// input offset (s16 each), flags. Loads the compressed bytes (when there are any) and
// decodes them; v0 = the advanced command pointer.
GAME_FUNCTION(_decodeChunk) {
    const std::uint32_t command = vexo::arg_u32(ctx, 0);
    const std::uint32_t loader = vexo::arg_u32(ctx, 1);
    const std::uint32_t samples = vexo::arg_u32(ctx, 2);
    auto bytes = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    // Both offsets are the low halves of their stack words, sign-extended.
    const auto output = static_cast<std::uint32_t>(static_cast<std::int16_t>(vexo::stack_arg_u32(rdram, ctx, 0)));
    const auto input = static_cast<std::uint32_t>(static_cast<std::int16_t>(vexo::stack_arg_u32(rdram, ctx, 1)));
    const std::uint32_t flags = vexo::stack_arg_u32(rdram, ctx, 2);

    CommandWriter out(rdram, command);
    std::uint32_t align = 0;
    // With zero or negative bytes nothing is fetched or loaded and align stays 0, so the decode
    // reads input as it already stands.
    if (bytes > 0) {
        const std::uint32_t addr =
            call_at(rdram, ctx, vexo::load_u32(rdram, loader + lf::dma),
                    {vexo::load_u32(rdram, loader + lf::memin), static_cast<std::uint32_t>(bytes),
                     vexo::load_u32(rdram, loader + lf::dmaState)});
        // The fetched address may be unaligned, so the load starts at the 8-byte boundary below it
        // and the data lands align bytes into input. Example: addr 0x1003 and 9 bytes give align
        // 3, length 12, a 16-byte buffer loaded from 0x1000.
        align = addr & 7;
        const std::uint32_t length = static_cast<std::uint32_t>(bytes) + align;
        out.put(cmd::set_buffer(input, 0, length + 8 - (length & 7)));
        out.put(cmd::load_buffer(addr - align));
    }
    if (flags & cmd::adpcm_loop) out.put(cmd::set_loop(vexo::load_u32(rdram, loader + lf::lstate) & physical_mask));
    // The decode reads from input + align, past the slack, and writes 2 bytes per sample at
    // output.
    out.put(cmd::set_buffer(input + align, output, 2 * samples));
    out.put(cmd::adpcm(flags, vexo::load_u32(rdram, loader + lf::state) & physical_mask));
    vexo::store_u32(rdram, loader + lf::first, 0);
    vexo::return_s32(ctx, static_cast<std::int32_t>(out.end()));
}

}  // namespace game
