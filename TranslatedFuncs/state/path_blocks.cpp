// Camera paths as the resource cache brings them in: the stored path (curve points and
// keys) is replaced by a converted block in one piece, where every curve is a ready spline
// table. The stored path is cartridge data, so every chunk, count and size is checked
// against the block it lies in before it is used; a path that fails a check, or whose
// converted block cannot be had, leaves its cache slot empty and the load fails, so no
// reader ever takes a stored path for a converted one.

#include <optional>
#include <vector>

#include "../core/heap_records.hpp"
#include "../core/request_records.hpp"
#include "../support/abi.hpp"
#include "camera_path_records.hpp"
#include "game/functions.hpp"
#include "spline_table_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace cp = camera_path;
using abi::call;

// A range of the stored block: its address and length.
struct Span {
    std::uint32_t addr = 0;
    std::uint64_t bytes = 0;
};

// An array block checked to hold `count` elements of the expected size inside its span.
struct Array {
    std::uint32_t addr = 0;
    std::uint32_t count = 0;
    std::uint64_t bytes = 0;  // header included
};

// Chunk i of a chunk block of at least `needed` chunks lying in `block`, when its offsets
// are readable and its extent lies inside the block.
std::optional<Span> chunk_of(const std::uint8_t* rdram, Span block, std::uint32_t i, std::uint32_t needed) {
    if (block.bytes < 4) return std::nullopt;
    const auto count = vexo::load_s32(rdram, block.addr + cp::chunk_block::count);
    if (count < 0 || static_cast<std::uint32_t>(count) < needed || i >= needed) return std::nullopt;
    const std::uint64_t table_end = cp::chunk_block::offsets + 4 * (std::uint64_t{i} + 2);
    if (table_end > block.bytes) return std::nullopt;
    const std::uint32_t start = vexo::load_u32(rdram, block.addr + cp::chunk_block::offsets + 4 * i);
    const std::uint32_t end = vexo::load_u32(rdram, block.addr + cp::chunk_block::offsets + 4 * (i + 1));
    if (start > end || end > block.bytes) return std::nullopt;
    return Span{block.addr + start, std::uint64_t{end} - start};
}

std::optional<Array> array_of(const std::uint8_t* rdram, std::optional<Span> chunk, std::uint32_t element_bytes) {
    if (!chunk || chunk->bytes < cp::array_block::header_bytes) return std::nullopt;
    const std::uint32_t size = vexo::load_u32(rdram, chunk->addr + cp::array_block::element_size);
    const auto count = vexo::load_s32(rdram, chunk->addr + cp::array_block::count);
    if (size != element_bytes || count < 0) return std::nullopt;
    const std::uint64_t bytes = cp::array_block::header_bytes + std::uint64_t{size} * static_cast<std::uint32_t>(count);
    if (bytes > chunk->bytes) return std::nullopt;
    return Array{chunk->addr, static_cast<std::uint32_t>(count), bytes};
}

// A stored item whose four arrays and hold words lie inside it, and whose key arrays hold
// a key for every point.
struct Item {
    Array eye_points, eye_keys, target_points, target_keys;
    std::uint32_t holds = 0;

    std::uint64_t converted_bytes() const {
        return std::uint64_t{spline_table::entry_bytes} * (std::uint64_t{eye_points.count} + target_points.count) +
               cp::item::fixed_bytes;
    }
};

std::optional<Item> item_of(const std::uint8_t* rdram, Span item) {
    namespace si = cp::stored_item;
    const auto part = [&](std::uint32_t i, std::uint32_t bytes) {
        return array_of(rdram, chunk_of(rdram, item, i, si::chunks), bytes);
    };
    const auto eye_points = part(si::eye_points, si::point_bytes);
    const auto eye_keys = part(si::eye_keys, si::key_bytes);
    const auto target_points = part(si::target_points, si::point_bytes);
    const auto target_keys = part(si::target_keys, si::key_bytes);
    const auto holds = chunk_of(rdram, item, si::holds, si::chunks);
    if (!eye_points || !eye_keys || !target_points || !target_keys || !holds) return std::nullopt;
    if (holds->bytes < cp::item::hold_bytes) return std::nullopt;
    if (eye_keys->count < eye_points->count || target_keys->count < target_points->count) return std::nullopt;
    return Item{*eye_points, *eye_keys, *target_points, *target_keys, holds->addr};
}

// The stored path checked whole, with the sizes of its converted form.
struct StoredPath {
    std::vector<Item> items;
    Array tracks[4];                // colour keys, events, track 3, track 4
    std::uint64_t items_bytes = 0;  // the converted chunk 0
    std::uint64_t total_bytes = 0;  // the converted block
};

std::optional<StoredPath> read_stored_path(const std::uint8_t* rdram, Span stored) {
    StoredPath path;
    const std::uint32_t element_bytes[4] = {cp::colour_key::bytes, cp::event::bytes, cp::track_key::bytes,
                                            cp::track_key::bytes};
    std::uint64_t tracks_bytes = 0;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const auto track =
            array_of(rdram, chunk_of(rdram, stored, cp::colour_chunk + k, cp::path_chunks), element_bytes[k]);
        if (!track) return std::nullopt;
        path.tracks[k] = *track;
        tracks_bytes += track->bytes;
    }
    const auto items = chunk_of(rdram, stored, cp::items_chunk, cp::path_chunks);
    if (!items || items->bytes < 4) return std::nullopt;
    const auto count = vexo::load_s32(rdram, items->addr + cp::chunk_block::count);
    if (count < 0 || std::uint64_t{4} * static_cast<std::uint32_t>(count) > items->bytes) return std::nullopt;
    const auto n = static_cast<std::uint32_t>(count);
    path.items_bytes = cp::chunk_block::header_bytes(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto span = chunk_of(rdram, *items, i, n);
        if (!span) return std::nullopt;
        const auto item = item_of(rdram, *span);
        if (!item) return std::nullopt;
        path.items.push_back(*item);
        path.items_bytes += item->converted_bytes();
    }
    path.total_bytes = cp::chunk_block::header_bytes(cp::path_chunks) + path.items_bytes + tracks_bytes;
    if (!heap::region_block::fits(path.total_bytes)) return std::nullopt;
    return path;
}

std::uint32_t append(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t block, std::uint32_t source,
                     std::uint64_t bytes) {
    return call(rdram, ctx, chunk_table_append, {block, source, static_cast<std::uint32_t>(bytes)});
}

void build_converted(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t block, const StoredPath& path) {
    call(rdram, ctx, chunk_table_init, {block, cp::path_chunks});
    const std::uint32_t items = append(rdram, ctx, block, 0, path.items_bytes);
    for (const Array& track : path.tracks) append(rdram, ctx, block, track.addr, track.bytes);

    call(rdram, ctx, chunk_table_init, {items, static_cast<std::uint32_t>(path.items.size())});
    for (const Item& item : path.items) {
        const std::uint32_t nE = item.eye_points.count, nT = item.target_points.count;
        const std::uint32_t converted = append(rdram, ctx, items, 0, item.converted_bytes());
        call(rdram, ctx, chunk_table_init, {converted, cp::item::chunks});
        const std::uint32_t eye = append(rdram, ctx, converted, 0, std::uint64_t{spline_table::entry_bytes} * nE + 8);
        const std::uint32_t target =
            append(rdram, ctx, converted, 0, std::uint64_t{spline_table::entry_bytes} * nT + 8);
        append(rdram, ctx, converted, item.holds, cp::item::hold_bytes);
        call(rdram, ctx, spline_table_build,
             {nE, item.eye_points.addr + cp::array_block::elements, item.eye_keys.addr + cp::array_block::elements,
              eye});
        call(rdram, ctx, spline_table_build,
             {nT, item.target_points.addr + cp::array_block::elements,
              item.target_keys.addr + cp::array_block::elements, target});
    }
}

}  // namespace

// a0 not used, a1 the cache request of a path being brought in: its stored block is
// replaced by the converted one, or the request is left without a block (a failed load).
GAME_FUNCTION(path_block_convert) {
    const std::uint32_t request = vexo::arg_u32(ctx, 1);
    if (call(rdram, ctx, res_fetch, {request, 1}) == 0) return;
    const std::uint32_t header = vexo::load_u32(rdram, request + res_request::header);
    const Span stored{vexo::load_u32(rdram, header + heap::block::mem),
                      vexo::load_u32(rdram, header + heap::block::size)};
    const auto path = read_stored_path(rdram, stored);
    const std::uint32_t converted =
        path ? call(rdram, ctx, mem_block_alloc_flags, {request, static_cast<std::uint32_t>(path->total_bytes)}) : 0;
    if (converted != 0) build_converted(rdram, ctx, vexo::load_u32(rdram, converted + heap::block::mem), *path);
    call(rdram, ctx, mem_slot_replace, {request + res_request::header, converted});
}

// a0 an array block: v0 = its first element.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(array_block_elems) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(vexo::arg_u32(ctx, 0) + cp::array_block::elements));
}

// a0 a stored item: v0 its eye point count, v1 its target point count.
GAME_FUNCTION(path_item_point_counts) {
    const std::uint32_t item = vexo::arg_u32(ctx, 0);
    const auto count_of = [&](std::uint32_t chunk) {
        return vexo::load_u32(rdram, call(rdram, ctx, chunk_ptr, {item, chunk}) + cp::array_block::count);
    };
    const std::uint32_t eye = count_of(cp::stored_item::eye_points);
    const std::uint32_t target = count_of(cp::stored_item::target_points);
    vexo::return_u64(ctx, (std::uint64_t{eye} << 32) | target);
}

}  // namespace game
