// Variant blocks: a model's vertices with their colours from a colour record, either fixed,
// animated from the wave table (base colours and amplitudes per vertex) or alternating
// between two coloured copies by the wave table's blink bit.

#include <algorithm>
#include <cstdint>

#include "../support/abi.hpp"
#include "game_math.hpp"
#include "variant_records.hpp"
#include "volume_records.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

constexpr std::uint32_t allocation_tag = 0x800FA5E0;
constexpr std::uint32_t wave_mask = 0x3F;
constexpr std::uint32_t groups = 7;
constexpr std::uint32_t still_amplitude = 64;

std::uint32_t vertex_at(std::uint32_t chunk, std::uint32_t k) {
    return chunk + variant::vertex_chunk::first + variant::vertex::size * k;
}

void copy(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t to, std::uint32_t from, std::uint32_t size) {
    abi::call(rdram, ctx, game::memcpy, {to, from, size});
}

// Sets each vertex colour of the chunk copy from the triples at `colours`.
void colour_vertices(std::uint8_t* rdram, std::uint32_t chunk, std::uint32_t colours, std::uint32_t n) {
    for (std::uint32_t k = 0; k < n; ++k) {
        for (std::uint32_t c = 0; c < 3; ++c) {
            vexo::store_u8(rdram, vertex_at(chunk, k) + variant::vertex::colour + c,
                           vexo::load_u8(rdram, colours + variant::colours::triple * k + c));
        }
    }
}

// The wave group and shift code of each vertex from its amplitudes.
void mark_animated(std::uint8_t* rdram, std::uint32_t chunk, std::uint32_t amplitudes, std::uint32_t n, bool by_position) {
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t e = amplitudes + variant::colours::triple * k;
        const std::uint32_t sum = vexo::load_u8(rdram, e) + vexo::load_u8(rdram, e + 1) + vexo::load_u8(rdram, e + 2);
        const std::uint16_t shift = sum < 256 ? 1 : (sum < 512 ? 2 : 0);
        const std::uint32_t v = vertex_at(chunk, k);
        std::uint16_t flags = vexo::load_u16(rdram, v + variant::vertex::flags);
        if (sum <= still_amplitude) {
            flags &= 0xFF83;
        } else {
            std::uint16_t group = 1;
            if (by_position) {
                std::int32_t sum_of_quarters = 0;
                for (std::uint32_t axis = 0; axis < 3; ++axis) sum_of_quarters += vexo::load_s16(rdram, v + 2 * axis) / 4;
                group = static_cast<std::uint16_t>(static_cast<std::uint32_t>(sum_of_quarters) % groups + 1);
            }
            flags = static_cast<std::uint16_t>((flags & 0xFF8F) | (group << 4));
            flags = static_cast<std::uint16_t>((flags & 0xFFF3) | (shift << 2));
        }
        vexo::store_u16(rdram, v + variant::vertex::flags, flags);
    }
}

// Builds the variant block of the model block (a handle) and the colour record; v0 = its
// handle, 0 when the vertex count does not fit its chunk or no memory is left.
void make_variant(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t model_handle, std::uint32_t colours) {
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t v = abi::call(rdram, ctx, game::chunk_ptr_size, {vexo::load_u32(rdram, model_handle), 0, frame.at(0)});
    const std::uint32_t vs = vexo::load_u32(rdram, frame.at(0));
    const std::uint32_t n = vexo::load_u32(rdram, v + variant::vertex_chunk::count);
    const std::uint32_t kind = vexo::load_u32(rdram, colours + variant::colours::kind);
    const std::uint64_t set_bytes = std::uint64_t{variant::colours::triple} * n;
    // The vertex count comes with the model's data: the copies hold only what the chunk does.
    const bool fits = std::uint64_t{variant::vertex::size} * n + variant::vertex_chunk::first <= vs;
    std::uint64_t size = std::uint64_t{vs} + variant::block::plain_copy;
    if (kind == 1 || kind == 2) size = 2 * set_bytes + variant::block::header + vs;
    if (kind == 3) size = 2 * std::uint64_t{vs} + variant::block::header;
    if (!fits || size > 0xFFFFFFFF) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t handle =
        abi::call(rdram, ctx, game::mem_alloc_block, {static_cast<std::uint32_t>(size), 0, allocation_tag});
    if (handle == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t b = vexo::load_u32(rdram, handle);
    const std::uint32_t set1 = colours + variant::colours::first;
    const auto set2 = static_cast<std::uint32_t>(set1 + set_bytes);
    const std::uint32_t copy1 = b + variant::block::header;
    const std::uint32_t after = copy1 + vs;
    if (kind == 1 || kind == 2) {
        vexo::store_u32(rdram, b + variant::block::kind, variant::block::animated);
        vexo::store_u32(rdram, b + variant::block::first, variant::block::header);
        vexo::store_u32(rdram, b + variant::block::second, vs + variant::block::header);
        vexo::store_u32(rdram, b + variant::block::third, static_cast<std::uint32_t>(vs + variant::block::header + set_bytes));
        copy(rdram, ctx, copy1, v, vs);
        copy(rdram, ctx, after, set1, static_cast<std::uint32_t>(set_bytes));
        copy(rdram, ctx, static_cast<std::uint32_t>(after + set_bytes), set2, static_cast<std::uint32_t>(set_bytes));
        colour_vertices(rdram, copy1, set1, n);
        mark_animated(rdram, copy1, set2, n, kind == 1);
    } else if (kind == 3) {
        vexo::store_u32(rdram, b + variant::block::kind, variant::block::alternating);
        vexo::store_u32(rdram, b + variant::block::first, variant::block::header);
        vexo::store_u32(rdram, b + variant::block::second, vs + variant::block::header);
        vexo::store_u32(rdram, b + variant::block::third, variant::block::unset);
        copy(rdram, ctx, copy1, v, vs);
        copy(rdram, ctx, after, v, vs);
        colour_vertices(rdram, copy1, set1, n);
        colour_vertices(rdram, after, set2, n);
    } else {
        vexo::store_u32(rdram, b + variant::block::kind, variant::block::plain);
        copy(rdram, ctx, b + variant::block::plain_copy, v, vs);
        colour_vertices(rdram, b + variant::block::plain_copy, set1, n);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(handle));
}

// Each grouped vertex's colour: base + ((wave >> shift) · amplitude) >> 5, per channel.
void animate(std::uint8_t* rdram, std::uint32_t b, std::uint32_t chunk) {
    const std::uint32_t n = vexo::load_u32(rdram, chunk + variant::vertex_chunk::count);
    if (n * variant::vertex::size == 0) return;
    const std::uint32_t base = b + vexo::load_u32(rdram, b + variant::block::second);
    const std::uint32_t amplitude = b + vexo::load_u32(rdram, b + variant::block::third);
    const std::uint32_t frame = vexo::load_u32(rdram, volume::frame_counter);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t v = vertex_at(chunk, k);
        const std::uint16_t flags = vexo::load_u16(rdram, v + variant::vertex::flags);
        if ((flags & variant::vertex::group_bits) == 0) continue;
        const std::uint32_t index = (((flags >> 4) & 7u) * 4 + frame) & wave_mask;
        const std::int32_t w = vexo::load_s8(rdram, volume::wave_table + index) >> ((flags >> 2) & 3);
        for (std::uint32_t c = 0; c < 3; ++c) {
            const std::uint32_t at = variant::colours::triple * k + c;
            const std::int32_t value = ((w * vexo::load_u8(rdram, amplitude + at)) >> 5) + vexo::load_u8(rdram, base + at);
            vexo::store_u8(rdram, v + variant::vertex::colour + c, static_cast<std::uint8_t>(std::clamp(value, 0, 255)));
        }
    }
}

}  // namespace

// a0 model block handle, a1 colour record handle: v0 = the variant block's handle or 0.
GAME_FUNCTION(block_make_variant) {
    make_variant(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::load_u32(rdram, vexo::arg_u32(ctx, 1)));
}

// a0 model block handle, a1 colour source, a2 chunk index, a3 nonzero when a1 is the colour
// record itself, 0 when the record is chunk a2 of the data block at a1.
GAME_FUNCTION(block_make_variant_b) {
    const std::uint32_t model = vexo::arg_u32(ctx, 0);
    std::uint32_t colours = vexo::arg_u32(ctx, 1);
    if (vexo::arg_u32(ctx, 3) == 0) {
        abi::StackFrame frame(ctx, 8);
        colours = abi::call(rdram, ctx, game::chunk_ptr_size, {colours, vexo::arg_u32(ctx, 2), frame.at(0)});
    }
    make_variant(rdram, ctx, model, colours);
}

// a0 variant block handle, a1 nonzero to animate: v0 = the vertex data to draw.
GAME_FUNCTION(block_select_variant) {
    const std::uint32_t b = vexo::load_u32(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t kind = vexo::load_u32(rdram, b + variant::block::kind);
    std::uint32_t result = 0;
    if (kind == variant::block::plain) {
        result = b + variant::block::plain_copy;
    } else if (kind == variant::block::alternating) {
        const std::uint32_t i = vexo::load_u32(rdram, volume::frame_counter) % volume::wave_period;
        const bool blink = (vexo::load_s8(rdram, volume::wave_table + i) & 1) != 0;
        result = b + vexo::load_u32(rdram, b + (blink ? variant::block::second : variant::block::first));
    } else {
        result = b + vexo::load_u32(rdram, b + variant::block::first);
        if (vexo::arg_u32(ctx, 1) != 0) animate(rdram, b, result);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

}  // namespace game
