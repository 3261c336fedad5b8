// Preparing loaded model blocks: compiling each part's mesh stream into a display list
// beside its runtime material record, and trimming a block to its first chunks.

#include <cstdint>
#include <vector>

#include "../support/abi.hpp"
#include "chunk_calls.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "mesh_stream.hpp"
#include "model_block_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_u32;
using vexo::store_u32;

namespace part = model_block::part;

// A stored part, as loaded from the file, is itself a counted block: chunk 0 holds the file's
// material record and chunk 1 the byte-coded mesh stream.
constexpr std::uint32_t stored_material_chunk = 0;
constexpr std::uint32_t stored_stream_chunk = 1;
// The end-marker chunk is 8 bytes: this word, then a zero word.
constexpr std::uint32_t end_marker = 0xFFFFFFFF;
constexpr std::uint32_t end_marker_size = 8;

// A counted header needs the count word plus count + 1 offsets, so (count + 2) * 4 bytes; this
// rounds that up to a multiple of 8. For example, count 2 gives (8 + 15) & ~7 = 16, count 3 gives
// 27 & ~7 = 24 (20 needed), and count 5 gives 35 & ~7 = 32 (28 needed).
std::uint32_t header_size(std::uint32_t words) { return (words * 4 + 15) & ~7u; }

// Both entry points return at once, leaving the slot alone, when this call returns zero.
bool fetched(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t slot) {
    return abi::call(rdram, ctx, game::res_fetch, {slot, 1}) != 0;
}

// The slot holds the address of a word that in turn holds the loaded block's address.
std::uint32_t loaded_block(const std::uint8_t* rdram, std::uint32_t slot) { return load_u32(rdram, load_u32(rdram, slot)); }

// The returned value is a handle whose word 0 holds the new block's address; 0 means nothing was
// allocated.
std::uint32_t allocate(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t slot, std::uint32_t size) {
    return abi::call(rdram, ctx, game::mem_block_alloc_flags, {slot, size});
}

// Size of a compiled list: the stream's commands and G_ENDDL.
std::uint32_t list_size(const std::uint8_t* rdram, std::uint32_t stream) {
    // The vertex base is 0 because only the number of commands read is used here.
    mesh_stream::Reader reader(rdram, stream, 0);
    mesh_stream::Command command{};
    // Counting starts at 1 for the closing G_ENDDL, so a stream of 5 commands gives 6 * 8 = 48
    // bytes.
    std::uint32_t commands = 1;
    while (reader.next(command)) ++commands;
    return 8 * commands;
}

// Writes the list at `at`; returns the model's vertex count after this part.
std::uint32_t compile(std::uint8_t* rdram, std::uint32_t stream, std::uint32_t at, std::uint32_t vertices) {
    // Seeding the reader with the vertices of earlier parts makes this part's G_VTX sources
    // continue after theirs in segment 2. The walk must match list_size's walk, because the part's
    // room was sized from it.
    mesh_stream::Reader reader(rdram, stream, vertices);
    mesh_stream::Command command{};
    while (reader.next(command)) {
        store_u32(rdram, at, command.w0);
        store_u32(rdram, at + 4, command.w1);
        at += 8;
    }
    // This is the closing G_ENDDL that list_size counted.
    store_u32(rdram, at, gbi::end_dl);
    store_u32(rdram, at + 4, 0);
    // The returned total becomes the starting vertex count of the next part.
    return reader.vertices();
}

struct StoredPart {
    std::uint32_t material;
    std::uint32_t stream;
};

// The part becomes a 2-chunk counted block: a 0x10-byte header, the 32-byte runtime material at
// 0x10 and the list at 0x30. The header's third offset, 0x30 + list_bytes, marks the part's end.
void write_part(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at, StoredPart stored, std::uint32_t list_bytes,
                std::uint32_t& vertices) {
    store_u32(rdram, at, part::chunk_count);
    store_u32(rdram, at + 4, part::material);
    store_u32(rdram, at + 8, part::list);
    store_u32(rdram, at + 12, part::list + list_bytes);
    // The stored record is copied first; after that, tex_helper_a gets the texture field of the
    // copy and the texture id read from the stored record.
    abi::call(rdram, ctx, game::tex_desc_copy, {at + part::material, stored.material});
    abi::call(rdram, ctx, game::tex_helper_a,
              {at + part::material + material::texture, load_u32(rdram, stored.material + material::file::texture_id)});
    vertices = compile(rdram, stored.stream, at + part::list, vertices);
}

}  // namespace

// a1 the slot of the loaded block (a0, a2 and a3 are not read).
GAME_FUNCTION(gfx_model_finish) {
    // a1 gives the slot.
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    if (!fetched(rdram, ctx, slot)) return;
    const std::uint32_t source = loaded_block(rdram, slot);
    const std::uint32_t count = load_u32(rdram, source + model_block::counted::count);

    std::vector<StoredPart> parts;
    std::vector<std::uint32_t> list_bytes;
    // Size each part before allocating. For example, two parts with 48- and 80-byte lists need 16
    // + (0x30 + 48) + (0x30 + 80) = 240 bytes.
    const std::uint32_t header = header_size(count);
    std::uint32_t size = header;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t stored = chunks::entry(rdram, ctx, source, i);
        parts.push_back({chunks::entry(rdram, ctx, stored, stored_material_chunk),
                         chunks::entry(rdram, ctx, stored, stored_stream_chunk)});
        list_bytes.push_back(list_size(rdram, parts.back().stream));
        size += part::list + list_bytes.back();
    }

    const std::uint32_t block = allocate(rdram, ctx, slot, size);
    if (block != 0) {
        // n is the new block's address; every offset written below is relative to it.
        const std::uint32_t n = load_u32(rdram, block);
        store_u32(rdram, n + model_block::counted::count, count);
        std::uint32_t offset = header;
        // Vertices accumulate across parts in index order, so part i's G_VTX addresses depend on
        // every part before it.
        std::uint32_t vertices = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            store_u32(rdram, n + model_block::counted::offsets + 4 * i, offset);
            write_part(rdram, ctx, n + offset, parts[i], list_bytes[i], vertices);
            offset += part::list + list_bytes[i];
        }
        // The closing offset, entry count + 1, equals the block's total size.
        store_u32(rdram, n + model_block::counted::offsets + 4 * count, offset);
    }
    // This call runs even when allocation failed, and then it passes a block of 0.
    abi::call(rdram, ctx, game::mem_slot_replace, {slot, block});
}

// a1 the slot; a2 non-zero: keep five chunks; a3 non-zero: add an end-marker chunk.
GAME_FUNCTION(gfx_block_trim) {
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    const bool five = vexo::arg_u32(ctx, 2) != 0;
    const bool marker = vexo::arg_u32(ctx, 3) != 0;
    if (!fetched(rdram, ctx, slot)) return;
    const std::uint32_t source = loaded_block(rdram, slot);
    // With a2 set, five chunks are kept and a3 does not change the count; without it, two chunks
    // are kept and a3 adds a third, the marker.
    const std::uint32_t kept = five ? 5 : 2;
    const std::uint32_t count = five ? 5 : marker ? 3 : 2;
    const std::uint32_t header = header_size(count);

    std::vector<chunks::Sized> kept_chunks;
    // The 8 bytes of the marker are included in the size only when a3 is set.
    std::uint32_t size = header + (marker ? end_marker_size : 0);
    for (std::uint32_t i = 0; i < kept; ++i) {
        kept_chunks.push_back(chunks::entry_with_size(rdram, ctx, source, i));
        size += kept_chunks.back().size;
    }

    const std::uint32_t block = allocate(rdram, ctx, slot, size);
    if (block != 0) {
        const std::uint32_t n = load_u32(rdram, block);
        store_u32(rdram, n + model_block::counted::count, count);
        std::uint32_t offset = header;
        for (std::uint32_t i = 0; i < kept; ++i) {
            store_u32(rdram, n + model_block::counted::offsets + 4 * i, offset);
            // Each kept chunk is copied whole, at the size that entry_with_size reported.
            abi::call(rdram, ctx, game::memcpy, {n + offset, kept_chunks[i].addr, kept_chunks[i].size});
            offset += kept_chunks[i].size;
        }
        if (marker) {
            // The marker is chunk `kept`; with a2 clear, that is chunk 2 of 3.
            store_u32(rdram, n + model_block::counted::offsets + 4 * kept, offset);
            store_u32(rdram, n + offset, end_marker);
            store_u32(rdram, n + offset + 4, 0);
            offset += end_marker_size;
        }
        // The last offset closes the block at the end of everything written.
        store_u32(rdram, n + model_block::counted::offsets + 4 * count, offset);
    }
    abi::call(rdram, ctx, game::mem_slot_replace, {slot, block});
}

}  // namespace game
