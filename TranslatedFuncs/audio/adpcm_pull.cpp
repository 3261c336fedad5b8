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

std::uint32_t decode(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t command, std::uint32_t loader,
                     std::int32_t samples, std::int32_t bytes, std::int32_t output, std::uint32_t flags) {
    return call(rdram, ctx, _decodeChunk,
                {command, loader, static_cast<std::uint32_t>(samples), static_cast<std::uint32_t>(bytes),
                 static_cast<std::uint32_t>(output), 0, flags});
}

}  // namespace

// Pull signature: n samples into the DMEM offset at a1.
GAME_FUNCTION(alAdpcmPull) {
    const std::uint32_t loader = vexo::arg_u32(ctx, 0);
    const std::uint32_t out_addr = vexo::arg_u32(ctx, 1);
    auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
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

    const std::int32_t loop_start = s32_at(rdram, loader + lf::loop_start);
    const std::int32_t loop_end = s32_at(rdram, loader + lf::loop_end);
    const std::int32_t sample = s32_at(rdram, loader + lf::sample);
    std::int32_t lastsam = s32_at(rdram, loader + lf::lastsam);
    const bool looped = static_cast<std::uint32_t>(n + sample) > static_cast<std::uint32_t>(loop_end) &&
                        s32_at(rdram, loader + lf::loop_count) != 0;

    std::int32_t n_sam = looped ? loop_end - sample : n;
    const std::int32_t n_left = lastsam != 0 ? frame_samples - lastsam : 0;
    std::int32_t tsam = std::max(n_sam - n_left, 0);
    std::int32_t nframes = frames_for(tsam);
    std::int32_t nbytes = frame_bytes * nframes;
    std::int32_t dmem_out = vexo::load_s16(rdram, out_addr);
    auto set_out = [&](std::int32_t value) {
        dmem_out = static_cast<std::int16_t>(value);
        vexo::store_u16(rdram, out_addr, static_cast<std::uint16_t>(value));
    };
    auto first = [&] { return vexo::load_u32(rdram, loader + lf::first); };

    if (looped) {
        command = decode(rdram, ctx, command, loader, tsam, nbytes, dmem_out, first());
        set_out(dmem_out + skip_bytes(lastsam));
        lastsam = loop_start & 15;
        const std::uint32_t base = vexo::load_u32(rdram, table + wave_table::base);
        vexo::store_u32(rdram, loader + lf::memin,
                        base + static_cast<std::uint32_t>(frame_bytes * ((loop_start >> 4) + 1)));
        put_s32(rdram, loader + lf::sample, loop_start);
        std::int32_t b_end = dmem_out;

        while (n > n_sam) {
            n -= n_sam;
            const std::int32_t op = (b_end + ((nframes + 1) << 5)) & ~31;
            b_end += 2 * n_sam;
            const std::int32_t count = s32_at(rdram, loader + lf::loop_count);
            if (count != -1 && count != 0) put_s32(rdram, loader + lf::loop_count, count - 1);
            n_sam = std::min(n, loop_end - loop_start);
            tsam = std::max(n_sam - frame_samples + lastsam, 0);
            nframes = frames_for(tsam);
            nbytes = frame_bytes * nframes;
            command = decode(rdram, ctx, command, loader, tsam, nbytes, op, first() | cmd::adpcm_loop);
            out.move_to(command);
            out.put(cmd::dmem_move(static_cast<std::uint32_t>(op + 2 * lastsam), static_cast<std::uint32_t>(b_end),
                                   static_cast<std::uint32_t>(2 * n_sam)));
            command = out.end();
        }
        put_s32(rdram, loader + lf::lastsam, (n + lastsam) & 15);
        put_s32(rdram, loader + lf::sample, s32_at(rdram, loader + lf::sample) + n);
        vexo::store_u32(rdram, loader + lf::memin,
                        vexo::load_u32(rdram, loader + lf::memin) + static_cast<std::uint32_t>(frame_bytes * nframes));
        vexo::return_s32(ctx, static_cast<std::int32_t>(command));
        return;
    }

    n_sam = nframes * frame_samples;
    const std::uint32_t memin = vexo::load_u32(rdram, loader + lf::memin);
    const std::uint32_t wave_end =
        vexo::load_u32(rdram, table + wave_table::base) + vexo::load_u32(rdram, table + wave_table::len);
    const std::int32_t overflow =
        std::max(static_cast<std::int32_t>(memin + static_cast<std::uint32_t>(nbytes) - wave_end), 0);
    const std::int32_t n_over = std::min((overflow / frame_bytes) * frame_samples, n_sam + n_left);
    nbytes -= overflow;

    const bool decoded = (n_over & ~15) < n;
    if (decoded) {
        command = decode(rdram, ctx, command, loader, n_sam - n_over, nbytes, dmem_out, first());
        set_out(dmem_out + skip_bytes(lastsam));
        put_s32(rdram, loader + lf::lastsam, (n + lastsam) & 15);
        put_s32(rdram, loader + lf::sample, sample + n);
    } else {
        put_s32(rdram, loader + lf::lastsam, 0);
    }
    vexo::store_u32(rdram, loader + lf::memin, memin + static_cast<std::uint32_t>(frame_bytes * nframes));

    if (n_over != 0) {
        put_s32(rdram, loader + lf::lastsam, 0);
        const std::int32_t start = decoded ? 2 * (n_left + n_sam - n_over) : 0;
        out.move_to(command);
        out.put(cmd::clear_buffer(static_cast<std::uint32_t>(dmem_out + start), static_cast<std::uint32_t>(2 * n_over)));
        command = out.end();
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(command));
}

}  // namespace game
