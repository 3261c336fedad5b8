// Keyframe stream decoding: bit fields and their values, the raw and quantised component
// decoders, the decoding of a whole track set and the completion callback that replaces a
// loaded animation block by its decoded form.

#include <bit>
#include <cstdint>
#include <limits>

#include "../core/heap_records.hpp"
#include "../support/abi.hpp"
#include "anim_records.hpp"
#include "bit_fields.hpp"
#include "chunk_layout.hpp"
#include "game_math.hpp"
#include "stream_extent.hpp"
#include "stream_range.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace anim {

Range read_range(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cursor_at) {
    if (vexo::load_u32(rdram, context::raw_range) != 0) {
        const std::uint32_t min = read_field(rdram, cursor_at, 32);
        return {std::bit_cast<float>(min), std::bit_cast<float>(read_field(rdram, cursor_at, 32))};
    }
    const std::uint32_t qmin = read_field(rdram, cursor_at, 6);
    const std::uint32_t qmax = read_field(rdram, cursor_at, 6);
    auto fraction = [&](std::uint32_t q) {
        vexo::set_fpr_f32(ctx, 12, static_cast<float>(static_cast<std::int32_t>(q)));
        abi::call(rdram, ctx, game::anim_dequant, {0, 6});
        vexo::set_fpr_f32(ctx, 12, vexo::fpr_f32(ctx, 0));
        vexo::set_fpr_f32(ctx, 14, vexo::load_f32(rdram, context::lo));
        abi::call(rdram, ctx, game::anim_lerp, {0, 0, vexo::load_u32(rdram, context::hi)});
        return vexo::fpr_f32(ctx, 0);
    };
    const float min = fraction(qmin);
    return {min, fraction(qmax)};
}

}  // namespace anim

namespace {

namespace constant {
constexpr std::uint32_t smoothing_weight = 0x800F99A8;
constexpr std::uint32_t short_rate = 0x800F99BC;
constexpr std::uint32_t translation_lo = 0x800F99C0;
constexpr std::uint32_t translation_hi = 0x800F99C4;
constexpr std::uint32_t rotation_lo = 0x800F99C8;
constexpr std::uint32_t rotation_hi = 0x800F99CC;
constexpr std::uint32_t streams_translation_lo = 0x800F9A38;
constexpr std::uint32_t streams_translation_hi = 0x800F9A3C;
constexpr std::uint32_t streams_rotation_lo = 0x800F9A40;
constexpr std::uint32_t streams_rotation_hi = 0x800F9A44;
}  // namespace constant

constexpr std::uint32_t ignored_field_bits = 31;
constexpr std::uint32_t translation_components = 3;
constexpr std::uint32_t rotation_components = 4;
// The stored track chunk's table: its count and the offsets of its three sub-chunks and end.
constexpr std::uint32_t track_table_bytes = 4 + 4 * (anim::block::track_chunk_count + 1);

void return_u32(MipsContext* ctx, std::uint32_t value) { vexo::return_s32(ctx, static_cast<std::int32_t>(value)); }

std::uint32_t chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t index) {
    return abi::call(rdram, ctx, game::chunk_ptr, {table, index});
}

// The decoder of a stream mode, 0 for a mode without one.
std::uint32_t decoder_for(std::uint32_t mode) {
    switch (mode) {
        case 0: return anim::decoder::cubic;
        case 1: return anim::decoder::quantised;
        case 2: return anim::decoder::raw;
        default: return 0;
    }
}

// Averages every component of every frame over the frames j − r .. j + r, wrapping around
// the track and reading the frames already averaged.
void smooth(std::uint8_t* rdram, std::uint32_t track, std::int32_t frames, std::int32_t radius, float weight_step) {
    for (std::uint32_t c = 0; c < rotation_components; ++c) {
        for (std::int32_t j = 0; j < frames; ++j) {
            float sum = 0.0f, weight = 0.0f;
            for (std::int64_t k = -static_cast<std::int64_t>(radius); k <= radius; ++k) {
                std::int64_t idx = (k + j) % frames;
                if (idx < 0) idx += frames;
                weight = weight + weight_step;
                sum = vexo::load_f32(rdram, track + anim::frame_bytes * static_cast<std::uint32_t>(idx) + 4 * c) + sum;
            }
            vexo::store_f32(rdram, track + anim::frame_bytes * static_cast<std::uint32_t>(j) + 4 * c, sum / weight);
        }
    }
}

struct StreamContext {
    std::uint32_t raw_range;
    std::uint32_t kind;
    std::uint32_t lo;
    std::uint32_t hi;
};

void set_context(std::uint8_t* rdram, const StreamContext& c, std::uint32_t header) {
    vexo::store_u32(rdram, anim::context::raw_range, c.raw_range);
    vexo::store_u32(rdram, anim::context::kind, c.kind);
    vexo::store_u32(rdram, anim::context::lo, vexo::load_u32(rdram, c.lo));
    vexo::store_u32(rdram, anim::context::hi, vexo::load_u32(rdram, c.hi));
    vexo::store_u32(rdram, anim::context::extra, vexo::load_u32(rdram, header + anim::header::extra));
}

struct Chunk {
    std::uint32_t at;
    std::uint32_t size;
};

Chunk sized_chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t index,
                  std::uint32_t size_word) {
    const std::uint32_t at = abi::call(rdram, ctx, game::chunk_ptr_size, {table, index, size_word});
    return {at, vexo::load_u32(rdram, size_word)};
}

// Decodes the set of `tracks` tracks of `components` components from the stream chunk
// into `out`, as the context stands; false when the set reaches past its stream chunk
// (the decoders then do not run) or the decode fails.
bool decode_set(std::uint8_t* rdram, MipsContext* ctx, const Chunk& stream, std::uint32_t out, std::uint32_t tracks,
                std::uint32_t components, std::uint32_t radius, std::uint32_t mode) {
    const anim::SetCoding coding{tracks, components, mode, vexo::load_u32(rdram, anim::context::raw_range) != 0,
                                 static_cast<std::int32_t>(vexo::load_u32(rdram, anim::context::frames))};
    return anim::set_fits_stream(rdram, stream.at, stream.size, coding) &&
           abi::call(rdram, ctx, game::anim_select_decoder, {stream.at, out, tracks, components, radius, mode}) != 0;
}

// The translation set into `translations`, then the rotation set: true when both decoded.
// Each stream is read only inside its sub-chunk of the stored track chunk.
bool decode_sets(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t header, std::uint32_t streams,
                 std::uint32_t decoded, const StreamContext& translation, const StreamContext& rotation) {
    abi::StackFrame frame(ctx, 8);
    const Chunk s1 = sized_chunk(rdram, ctx, streams, anim::block::translations, frame.at(0));
    const Chunk s2 = sized_chunk(rdram, ctx, streams, anim::block::rotations, frame.at(0));
    const std::uint32_t d1 = chunk(rdram, ctx, decoded, anim::block::translations);
    const std::uint32_t d2 = chunk(rdram, ctx, decoded, anim::block::rotations);
    const std::uint32_t radius = vexo::load_u32(rdram, header + anim::header::radius);
    const std::uint32_t mode = vexo::load_u32(rdram, header + anim::header::mode);
    set_context(rdram, translation, header);
    const std::uint32_t j = vexo::load_u32(rdram, header + anim::header::translation_tracks);
    if (!decode_set(rdram, ctx, s1, d1, j, translation_components, radius, mode)) return false;
    set_context(rdram, rotation, header);
    const std::uint32_t k = vexo::load_u32(rdram, header + anim::header::rotation_tracks);
    return decode_set(rdram, ctx, s2, d2, k, rotation_components, radius, mode);
}

// The bytes of a decoded set of `tracks` tracks of `frames` frames; negative when a count
// is, or when the set is more than a heap block can hold. Counts read from 32-bit words
// keep the table below 2^34 bytes and tracks × frames below 2^62, but the frames' 16 bytes
// each can take the product past 64 bits: it is bounded before it is multiplied.
std::int64_t set_bytes(std::int64_t tracks, std::int64_t frames) {
    if (tracks < 0 || frames < 0) return -1;
    const std::int64_t table = (4 * tracks + 15) & ~std::int64_t{7};
    const std::int64_t cells = tracks * frames;
    if (cells > (std::numeric_limits<std::int64_t>::max() - table) / anim::frame_bytes) return -1;
    const std::int64_t bytes = table + anim::frame_bytes * cells;
    return heap::region_block::fits(static_cast<std::uint64_t>(bytes)) ? bytes : -1;
}

// Whether `bytes` bytes at `at` lie inside the `size` bytes at `base`. Offsets come from
// the stored block, so a chunk may end before it starts or run past its block.
bool inside(std::uint32_t at, std::uint64_t bytes, std::uint32_t base, std::uint32_t size) {
    const std::uint32_t offset = at - base;
    return offset <= size && bytes <= size - offset;
}

}  // namespace

// a0 byte address: v0 = its bit cursor.
GAME_FUNCTION(anim_bit_cursor) { return_u32(ctx, anim::cursor_of(vexo::arg_u32(ctx, 0))); }

// a0 address of a cursor, a1 n: v0 = the n-bit field there; the cursor advances by n.
GAME_FUNCTION(anim_bits_read) { return_u32(ctx, anim::read_field(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1))); }

// a0 cursor, a1 n: v0 = the n-bit field there.
GAME_FUNCTION(anim_bits_peek) { return_u32(ctx, anim::peek_field(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1))); }

// f12 value, a1 n: f0 = value / (2^n − 1); v0 = that divisor.
GAME_FUNCTION(anim_dequant) {
    const auto divisor = static_cast<std::int32_t>(anim::field_mask(vexo::arg_u32(ctx, 1)));
    math::return_f32(ctx, vexo::fpr_f32(ctx, 12) / static_cast<float>(divisor));
    vexo::return_s32(ctx, divisor);
}

// f12 t, f14 a, a2 b: f0 = ((b − a)·t) + a.
GAME_FUNCTION(anim_lerp) {
    const float t = vexo::fpr_f32(ctx, 12);
    const float a = vexo::fpr_f32(ctx, 14);
    math::return_f32(ctx, ((math::float_arg(ctx, 2) - a) * t) + a);
}

// a0 address of a cursor, a1-a3 {n, base, range}: f0 = the field's value; the cursor
// advances by n; v0 = the new cursor, v1 = n.
GAME_FUNCTION(anim_bits_read_dequant) {
    const std::uint32_t at = vexo::arg_u32(ctx, 0);
    const std::uint32_t n = vexo::arg_u32(ctx, 1);
    const std::uint32_t v = anim::read_field(rdram, at, n);
    math::return_f32(ctx, anim::dequantise(v, n, math::float_arg(ctx, 2), math::float_arg(ctx, 3)));
    return_u32(ctx, vexo::load_u32(rdram, at));
    ctx->gpr[vexo::reg::v1] = vexo::sign_extend(n);
}

// a0 address of the stream cursor, a1 frame 0's component, a2 N: N raw float patterns.
GAME_FUNCTION(anim_decode_raw) {
    const std::uint32_t at = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    const auto frames = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    std::uint32_t c = vexo::load_u32(rdram, at);
    for (std::int32_t j = 0; j < frames; ++j, c += 32) {
        vexo::store_u32(rdram, out + anim::frame_bytes * static_cast<std::uint32_t>(j), anim::peek_field(rdram, c, 32));
    }
    vexo::store_u32(rdram, at, c);
}

// a0 address of the stream cursor, a1 frame 0's component, a2 N: min, max and width, then
// N quantised values.
GAME_FUNCTION(anim_decode_quantized) {
    const std::uint32_t at = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    const auto frames = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const anim::Range r = anim::read_range(rdram, ctx, at);
    const float range = r.max - r.min;
    const std::uint32_t n = anim::read_field(rdram, at, 6);
    std::uint32_t c = vexo::load_u32(rdram, at);
    for (std::int32_t j = 0; j < frames; ++j, c += n) {
        vexo::store_f32(rdram, out + anim::frame_bytes * static_cast<std::uint32_t>(j),
                        anim::dequantise(anim::peek_field(rdram, c, n), n, r.min, range));
    }
    vexo::store_u32(rdram, at, c);
}

// a0 stream, a1 output set, a2 track count T, a3 components m, stack words radius and
// stream mode: the set laid out and decoded (rotations smoothed and normalised); v0 = 1,
// or 0 with nothing written when the mode has no decoder or a rotation set's smoothing
// radius lies outside 0 .. its frame count.
GAME_FUNCTION(anim_select_decoder) {
    const std::uint32_t stream = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    const std::uint32_t tracks = vexo::arg_u32(ctx, 2);
    const std::uint32_t components = vexo::arg_u32(ctx, 3);
    const auto radius = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 0));
    const std::uint32_t decoder = decoder_for(vexo::stack_arg_u32(rdram, ctx, 1));
    // The smoothing window of a rotation set spans at most its frame count: a wider one
    // would take the sum around the track over and over.
    const auto track_frames = static_cast<std::int32_t>(vexo::load_u32(rdram, anim::context::frames_b));
    const bool window_fits = radius >= 0 && radius <= track_frames;
    if (decoder == 0 || (components == rotation_components && radius != 0 && !window_fits)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    anim::lay_out_table(rdram, out, tracks);
    for (std::uint32_t i = 0; i < tracks; ++i) {
        const std::uint32_t frames_b = vexo::load_u32(rdram, anim::context::frames_b);
        anim::append_chunk(rdram, ctx, out, 0, anim::frame_bytes * frames_b);
    }
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t cursor_at = frame.at(0);
    vexo::store_u32(rdram, cursor_at, anim::cursor_of(stream));
    for (std::uint32_t i = 0; i < tracks; ++i) {
        const std::uint32_t p = chunk(rdram, ctx, out, i);
        for (std::uint32_t c = 0; c < components; ++c) {
            anim::read_field(rdram, cursor_at, ignored_field_bits);
            abi::call_at(rdram, ctx, decoder, {cursor_at, p + 4 * c, vexo::load_u32(rdram, anim::context::frames)});
        }
    }
    if (components == rotation_components) {
        const auto frames = static_cast<std::int32_t>(vexo::load_u32(rdram, anim::context::frames_b));
        if (radius != 0) {
            const float weight = vexo::load_f32(rdram, constant::smoothing_weight);
            for (std::uint32_t i = 0; i < tracks; ++i) smooth(rdram, chunk(rdram, ctx, out, i), frames, radius, weight);
        }
        for (std::uint32_t i = 0; i < tracks; ++i) {
            const std::uint32_t p = chunk(rdram, ctx, out, i);
            for (std::int32_t j = 0; j < frames; ++j) {
                abi::call(rdram, ctx, game::math_quat_normalize, {p + anim::frame_bytes * static_cast<std::uint32_t>(j)});
            }
        }
    }
    vexo::return_s32(ctx, 1);
}

// a0 stored track chunk, a1 prepared decoded track chunk: v0 = 1 when both sets decoded.
GAME_FUNCTION(anim_decode_streams) {
    const std::uint32_t stored = vexo::arg_u32(ctx, 0);
    const std::uint32_t decoded = vexo::arg_u32(ctx, 1);
    const std::uint32_t header = chunk(rdram, ctx, stored, anim::block::track_header);
    const bool ok = decode_sets(rdram, ctx, header, stored, decoded,
                                {1, 0, constant::streams_translation_lo, constant::streams_translation_hi},
                                {0, 1, constant::streams_rotation_lo, constant::streams_rotation_hi});
    vexo::return_s32(ctx, ok ? 1 : 0);
}

// a0 user word, a1 request record: the request's animation block replaced by its decoded
// form, or released (slot 0) when it cannot be decoded. The sizes come from the block's
// counts, so they are worked out in 64 bits: a negative count, or a set or total no heap
// block can hold, fails the decode rather than yielding a block shorter than the decoders write.
// So does a chunk, or the track header, that does not lie inside the stored block, a track
// stream that does not lie inside the stored track chunk, or a track set that reaches past
// its stream.
GAME_FUNCTION(anim_stream_callback) {
    const std::uint32_t request = vexo::arg_u32(ctx, 1);
    if (abi::call(rdram, ctx, game::res_fetch, {request, 1}) == 0) return;
    const std::uint32_t stored_header = vexo::load_u32(rdram, request);
    const std::uint32_t stored = vexo::load_u32(rdram, stored_header);
    const std::uint32_t stored_size = vexo::load_u32(rdram, stored_header + 4);

    const auto empty_slot = [&] { abi::call(rdram, ctx, game::mem_slot_replace, {request, 0}); };

    abi::StackFrame frame(ctx, 8);
    Chunk copied[anim::block::chunk_count];
    for (std::uint32_t c = 0; c < anim::block::chunk_count; ++c) {
        copied[c] = sized_chunk(rdram, ctx, stored, c, frame.at(0));
        if (!inside(copied[c].at, copied[c].size, stored, stored_size)) {
            empty_slot();
            return;
        }
    }
    const Chunk& streams = copied[anim::block::tracks];
    if (!inside(streams.at, track_table_bytes, streams.at, streams.size)) {
        empty_slot();
        return;
    }
    const std::uint32_t header = chunk(rdram, ctx, streams.at, anim::block::track_header);
    if (!inside(header, anim::header::size, streams.at, streams.size)) {
        empty_slot();
        return;
    }
    for (const std::uint32_t set : {anim::block::translations, anim::block::rotations}) {
        const Chunk stream = sized_chunk(rdram, ctx, streams.at, set, frame.at(0));
        if (!inside(stream.at, stream.size, streams.at, streams.size)) {
            empty_slot();
            return;
        }
    }

    const std::uint32_t frames = vexo::load_u32(rdram, header + anim::header::frames);
    vexo::store_u32(rdram, anim::context::frames, frames);
    vexo::store_u32(rdram, anim::context::frames_b, frames);
    const auto n = static_cast<std::int32_t>(frames);
    vexo::store_f32(rdram, header + anim::header::frames_f, static_cast<float>(n));
    vexo::store_u32(rdram, header + anim::header::rate, vexo::load_u32(rdram, constant::short_rate));
    if (n >= 2) vexo::store_f32(rdram, header + anim::header::rate, static_cast<float>(n - 1) / static_cast<float>(n - 1));

    const std::int64_t size_j = set_bytes(vexo::load_s32(rdram, header + anim::header::translation_tracks), n);
    const std::int64_t size_k = set_bytes(vexo::load_s32(rdram, header + anim::header::rotation_tracks), n);
    const std::int64_t track_chunk = size_j + anim::table_bytes(anim::block::track_chunk_count) + anim::header::size + size_k;
    const std::int64_t total = track_chunk + (std::int64_t{stored_size} - streams.size) + copied[anim::block::info].size;
    if (size_j < 0 || size_k < 0 || total < 0 || !heap::region_block::fits(static_cast<std::uint64_t>(total))) {
        empty_slot();
        return;
    }
    const std::uint32_t decoded_header =
        abi::call(rdram, ctx, game::mem_block_alloc_flags, {request, static_cast<std::uint32_t>(total)});
    if (decoded_header == 0) {
        empty_slot();
        return;
    }

    const std::uint32_t decoded = vexo::load_u32(rdram, decoded_header);
    anim::lay_out_table(rdram, decoded, anim::block::chunk_count);
    std::uint32_t decoded_tracks = 0;
    for (std::uint32_t c = 0; c < anim::block::chunk_count; ++c) {
        if (c == anim::block::tracks) {
            decoded_tracks = anim::append_chunk(rdram, ctx, decoded, 0, static_cast<std::uint32_t>(track_chunk));
        } else {
            anim::append_chunk(rdram, ctx, decoded, copied[c].at, copied[c].size);
        }
    }
    anim::lay_out_table(rdram, decoded_tracks, anim::block::track_chunk_count);
    anim::append_chunk(rdram, ctx, decoded_tracks, header, anim::header::size);
    anim::append_chunk(rdram, ctx, decoded_tracks, 0, static_cast<std::uint32_t>(size_j));
    anim::append_chunk(rdram, ctx, decoded_tracks, 0, static_cast<std::uint32_t>(size_k));

    if (decode_sets(rdram, ctx, header, streams.at, decoded_tracks,
                    {1, 0, constant::translation_lo, constant::translation_hi},
                    {0, 1, constant::rotation_lo, constant::rotation_hi})) {
        abi::call(rdram, ctx, game::mem_slot_replace, {request, decoded_header});
    } else {
        abi::call(rdram, ctx, game::mem_free_block, {decoded_header});
        empty_slot();
    }
}

}  // namespace game
