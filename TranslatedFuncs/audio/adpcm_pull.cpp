// The loader's pull for ADPCM waves: whole 16-sample frames of 9 bytes are decoded, the
// part of a frame already delivered is carried in `lastsam`, a loop inside the chunk is
// decoded once per pass and joined behind the previous pass, and the part past the end of
// an unlooped wave is cleared.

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

constexpr std::int32_t frame_samples = 16;
constexpr std::int32_t frame_bytes = 9;

std::int32_t frames_for(std::int32_t samples) { return (samples + 15) >> 4; }

// Bytes of the frame already delivered are skipped; a fresh frame skips the 16 samples
// the decoder writes ahead of it.
std::int32_t skip_bytes(std::int32_t lastsam) { return lastsam != 0 ? 2 * lastsam : 32; }

// One pull: the loader's fields as the pull found them and the caller's DMEM output.
struct Pull {
    std::uint8_t* rdram;
    MipsContext* ctx;
    std::uint32_t loader;
    std::uint32_t table;
    std::uint32_t out_addr;  // the caller's halfword holding the DMEM output offset
    std::int32_t n;          // samples asked for
    std::int32_t sample = 0;
    std::int32_t lastsam = 0;
    std::int32_t n_left = 0;  // samples of the carried frame not yet delivered
    std::int32_t dmem_out = 0;

    std::uint32_t first_flags() const { return vexo::load_u32(rdram, loader + lf::first); }

    std::uint32_t decode(std::uint32_t command, std::int32_t samples, std::int32_t bytes, std::int32_t output,
                         std::uint32_t flags) const {
        return call(rdram, ctx, _decodeChunk,
                    {command, loader, static_cast<std::uint32_t>(samples), static_cast<std::uint32_t>(bytes),
                     static_cast<std::uint32_t>(output), 0, flags});
    }

    // The first decode lands at the caller's output, which then moves past what the
    // decoder wrote ahead of the samples asked for.
    std::uint32_t decode_first(std::uint32_t command, std::int32_t samples, std::int32_t bytes) {
        command = decode(command, samples, bytes, dmem_out, first_flags());
        const std::int32_t moved = dmem_out + skip_bytes(lastsam);
        dmem_out = static_cast<std::int16_t>(moved);
        vexo::store_u16(rdram, out_addr, static_cast<std::uint16_t>(moved));
        return command;
    }

    std::uint32_t wave_base() const { return vexo::load_u32(rdram, table + wave_table::base); }
};

// One more pass of the loop: a count of -1 loops for ever, 0 no more.
void count_loop_pass(std::uint8_t* rdram, std::uint32_t loader) {
    const std::int32_t count = s32_at(rdram, loader + lf::loop_count);
    if (count != -1 && count != 0) put_s32(rdram, loader + lf::loop_count, count - 1);
}

// The chunk reaches the loop end: decode up to it, then decode the loop once per pass
// from its start behind the DMEM output and move each pass behind the one before.
std::uint32_t pull_looped(Pull& pull, std::uint32_t command) {
    std::uint8_t* rdram = pull.rdram;
    const std::uint32_t loader = pull.loader;
    const std::int32_t loop_start = s32_at(rdram, loader + lf::loop_start);
    const std::int32_t loop_end = s32_at(rdram, loader + lf::loop_end);
    std::int32_t n = pull.n;
    std::int32_t n_sam = loop_end - pull.sample;
    std::int32_t tsam = std::max(n_sam - pull.n_left, 0);
    std::int32_t nframes = frames_for(tsam);
    command = pull.decode_first(command, tsam, frame_bytes * nframes);

    const std::int32_t lastsam = loop_start & 15;
    vexo::store_u32(rdram, loader + lf::memin,
                    pull.wave_base() + static_cast<std::uint32_t>(frame_bytes * ((loop_start >> 4) + 1)));
    put_s32(rdram, loader + lf::sample, loop_start);

    CommandWriter out(rdram, command);
    std::int32_t b_end = pull.dmem_out;
    while (n > n_sam) {
        n -= n_sam;
        const std::int32_t op = (b_end + ((nframes + 1) << 5)) & ~31;
        b_end += 2 * n_sam;
        count_loop_pass(rdram, loader);
        n_sam = std::min(n, loop_end - loop_start);
        tsam = std::max(n_sam - frame_samples + lastsam, 0);
        nframes = frames_for(tsam);
        command = pull.decode(command, tsam, frame_bytes * nframes, op, pull.first_flags() | cmd::adpcm_loop);
        out.move_to(command);
        out.put(cmd::dmem_move(static_cast<std::uint32_t>(op + 2 * lastsam), static_cast<std::uint32_t>(b_end),
                               static_cast<std::uint32_t>(2 * n_sam)));
        command = out.end();
    }
    put_s32(rdram, loader + lf::lastsam, (n + lastsam) & 15);
    put_s32(rdram, loader + lf::sample, s32_at(rdram, loader + lf::sample) + n);
    vexo::store_u32(rdram, loader + lf::memin,
                    vexo::load_u32(rdram, loader + lf::memin) + static_cast<std::uint32_t>(frame_bytes * nframes));
    return command;
}

// The chunk stays before the loop end (or the wave does not loop): decode whole frames,
// and clear the samples that would lie past the wave's end.
std::uint32_t pull_unlooped(Pull& pull, std::uint32_t command) {
    std::uint8_t* rdram = pull.rdram;
    const std::uint32_t loader = pull.loader;
    const std::int32_t nframes = frames_for(std::max(pull.n - pull.n_left, 0));
    const std::int32_t n_sam = nframes * frame_samples;
    const std::uint32_t memin = vexo::load_u32(rdram, loader + lf::memin);
    const std::uint32_t wave_end = pull.wave_base() + vexo::load_u32(rdram, pull.table + wave_table::len);
    const std::int32_t overflow =
        std::max(static_cast<std::int32_t>(memin + static_cast<std::uint32_t>(frame_bytes * nframes) - wave_end), 0);
    const std::int32_t n_over = std::min((overflow / frame_bytes) * frame_samples, n_sam + pull.n_left);

    const bool decoded = (n_over & ~15) < pull.n;
    if (decoded) {
        command = pull.decode_first(command, n_sam - n_over, frame_bytes * nframes - overflow);
        put_s32(rdram, loader + lf::lastsam, (pull.n + pull.lastsam) & 15);
        put_s32(rdram, loader + lf::sample, pull.sample + pull.n);
    } else {
        put_s32(rdram, loader + lf::lastsam, 0);
    }
    vexo::store_u32(rdram, loader + lf::memin, memin + static_cast<std::uint32_t>(frame_bytes * nframes));

    if (n_over != 0) {
        put_s32(rdram, loader + lf::lastsam, 0);
        const std::int32_t start = decoded ? 2 * (pull.n_left + n_sam - n_over) : 0;
        CommandWriter out(rdram, command);
        out.put(cmd::clear_buffer(static_cast<std::uint32_t>(pull.dmem_out + start),
                                  static_cast<std::uint32_t>(2 * n_over)));
        command = out.end();
    }
    return command;
}

}  // namespace

// Pull signature: n samples into the DMEM offset at a1.
GAME_FUNCTION(alAdpcmPull) {
    const std::uint32_t loader = vexo::arg_u32(ctx, 0);
    const std::uint32_t out_addr = vexo::arg_u32(ctx, 1);
    const auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    std::uint32_t command = vexo::stack_arg_u32(rdram, ctx, 0);
    if (n == 0) {
        vexo::return_s32(ctx, static_cast<std::int32_t>(command));
        return;
    }

    const std::uint32_t table = vexo::load_u32(rdram, loader + lf::table);
    const std::uint32_t book_size = vexo::load_u32(rdram, loader + lf::bookSize);
    const std::uint32_t book = vexo::load_u32(rdram, table + wave_table::book) + adpcm_book::book;
    const std::uint32_t codebook = call(rdram, ctx, audio_codebook_copy, {book, book_size});
    CommandWriter out(rdram, command);
    out.put(cmd::load_adpcm(book_size, codebook));
    command = out.end();

    Pull pull{rdram, ctx, loader, table, out_addr, n};
    pull.sample = s32_at(rdram, loader + lf::sample);
    pull.lastsam = s32_at(rdram, loader + lf::lastsam);
    pull.n_left = pull.lastsam != 0 ? frame_samples - pull.lastsam : 0;
    pull.dmem_out = vexo::load_s16(rdram, out_addr);
    const std::uint32_t chunk_end = static_cast<std::uint32_t>(n) + static_cast<std::uint32_t>(pull.sample);
    const bool looped = chunk_end > static_cast<std::uint32_t>(s32_at(rdram, loader + lf::loop_end)) &&
                        s32_at(rdram, loader + lf::loop_count) != 0;
    command = looped ? pull_looped(pull, command) : pull_unlooped(pull, command);
    vexo::return_s32(ctx, static_cast<std::int32_t>(command));
}

}  // namespace game
