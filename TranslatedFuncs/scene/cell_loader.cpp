// The cell loader: the resource cache's completion routine for a grid cell. The fetched
// block (byte-planar chunks of model, object and volume sources and a sub-block) becomes
// the run-time cell block with its cell models, cell objects, light volumes and a copy of
// the sub-block, and every cell object gets the light record of its position. The fetched
// block is cartridge data: a source grid or sub-block that does not lie inside its chunk of
// the block fails the load.

#include <cstdint>

#include "../core/heap_records.hpp"
#include "../core/request_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "cell_block_records.hpp"
#include "level_chunks.hpp"
#include "loaded_cells.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;
using vexo::load_u32;

constexpr std::uint32_t extra_table_tag = 0x800FADE0;
constexpr std::uint32_t cell_extra_tag = 0x800FADF8;
constexpr std::uint32_t compact_scale_pointer = 0x8015A8E0;  // address of the f32 scale
constexpr std::uint32_t light_height_factor = 0x800FAE18;    // f64

// Sources of the fetched block: chunks 0 to 3 are byte grids {stride, count, elements}.
namespace source {
constexpr std::uint32_t compact_models = 0, full_models = 1, objects = 2, volumes = 3, sub_block = 4;
constexpr std::uint32_t compact_size = 32, full_size = 56, object_size = 32, volume_size = 76;
constexpr std::uint32_t compact_entry_id = 0x08;  // u16 element data entries
constexpr std::uint32_t full_entry_id = 0x28;
constexpr std::uint32_t object_entry_id = 0x14;
}  // namespace source

constexpr std::uint32_t table_header = cells::table::first;
constexpr std::uint32_t grid_stride = 0x0;  // s32 bytes per element; then the count

std::uint64_t round_up8(std::uint64_t n) { return (n + 7) & ~std::uint64_t{7}; }

struct Counts {
    std::int32_t compact, full, objects, volumes;
};

// The chunks of the run-time block, each from the block's start.
struct Layout {
    std::uint32_t offsets[cells::block::chunks];
    std::uint32_t end;
};

// The element count of source grid c, when its stride is at most the element size the
// loader reads and that many elements lie inside the grid's chunk; else -1.
std::int32_t grid_count(const std::uint8_t* rdram, level::Extent fetched, std::uint32_t c, std::uint32_t element_size) {
    const level::Extent grid = level::chunk(rdram, fetched, c);
    if (!grid.holds(0, table_header)) return -1;
    const std::int32_t stride = vexo::load_s32(rdram, grid.at + grid_stride);
    const std::int32_t count = cells::table_count(rdram, grid.at);
    if (stride < 0 || static_cast<std::uint32_t>(stride) > element_size || count < 0) return -1;
    return grid.holds(table_header, std::uint64_t{element_size} * static_cast<std::uint32_t>(count)) ? count : -1;
}

// The sources of the fetched block: their counts and the sub-block's end offset, when all
// of them lie inside their chunks.
bool read_sources(const std::uint8_t* rdram, level::Extent fetched, Counts& n, std::uint32_t& sub_block_end) {
    n = {grid_count(rdram, fetched, source::compact_models, source::compact_size),
         grid_count(rdram, fetched, source::full_models, source::full_size),
         grid_count(rdram, fetched, source::objects, source::object_size),
         grid_count(rdram, fetched, source::volumes, source::volume_size)};
    const level::Extent sub_block = level::whole(rdram, level::chunk(rdram, fetched, source::sub_block));
    sub_block_end = sub_block.size;
    return n.compact >= 0 && n.full >= 0 && n.objects >= 0 && n.volumes >= 0 && sub_block.present();
}

// Chunk 3 takes the whole sub-block: its end offset, rounded up to 8. The sizes are summed
// in 64 bits; a block that cannot be addressed fails the load as a failed allocation does.
bool plan_layout(const Counts& n, std::uint32_t sub_block_end, Layout& out) {
    if (n.compact < 0 || n.full < 0 || n.objects < 0 || n.volumes < 0) return false;
    const std::uint64_t sizes[cells::block::chunks] = {
        (std::uint64_t{static_cast<std::uint32_t>(n.compact)} + static_cast<std::uint32_t>(n.full)) *
                cells::model::size + table_header,
        std::uint64_t{static_cast<std::uint32_t>(n.objects)} * cells::object::size + table_header,
        std::uint64_t{static_cast<std::uint32_t>(n.volumes)} * cells::light_volume::size + table_header,
        round_up8(sub_block_end),
    };
    std::uint64_t at = cells::block::header_size;
    for (std::uint32_t c = 0; c < cells::block::chunks; ++c) {
        out.offsets[c] = static_cast<std::uint32_t>(at);
        at += sizes[c];
        if (at > UINT32_MAX) return false;
    }
    out.end = static_cast<std::uint32_t>(at);
    return true;
}

class CellLoad {
public:
    CellLoad(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t fetched)
        : rdram_(rdram), ctx_(ctx), fetched_(fetched), world_(world::record) {}

    std::uint32_t source_chunk(std::uint32_t c) { return cells::block_chunk(rdram_, ctx_, fetched_, c); }

    void build(std::uint32_t block, const Layout& layout, std::uint32_t extra, const Counts& n) {
        block_ = block;
        layout_ = layout;
        build_models(extra, n);
        build_objects(n.objects);
        build_volumes(n.volumes);
        copy_sub_block();
        light_objects(n.objects, n.volumes);
    }

private:
    std::uint32_t chunk(std::uint32_t c) const { return block_ + layout_.offsets[c]; }

    // Opens chunk c: records the chunk count so far and its offset, writes its table header.
    void open_chunk(std::uint32_t c, std::uint32_t element_size, std::int32_t count) {
        vexo::store_u32(rdram_, block_ + cells::block::chunk_count, c);
        vexo::store_u32(rdram_, block_ + cells::block::chunk_offsets + 4 * c, layout_.offsets[c]);
        vexo::store_u32(rdram_, chunk(c) + cells::table::element_size, element_size);
        vexo::store_u32(rdram_, chunk(c) + cells::table::count, static_cast<std::uint32_t>(count));
    }

    // Restores a byte-planar source chunk in place; the chunk about to be built, at least as
    // large, serves as scratch.
    void restore(std::uint32_t source_chunk_index, std::uint32_t scratch) {
        call(rdram_, ctx_, bytegrid_transpose, {source_chunk(source_chunk_index), scratch, 1});
    }

    std::uint32_t element_entry(std::uint32_t source, std::uint32_t id_field) {
        return call(rdram_, ctx_, chunk_ptr_rebased,
                    {load_u32(rdram_, world_ + cells::world::element_entries),
                     load_u32(rdram_, world_ + cells::world::element_entries_base), vexo::load_u16(rdram_, source + id_field)});
    }

    std::uint32_t scene_records() {
        return cells::block_chunk(rdram_, ctx_, load_u32(rdram_, world_ + cells::world::scene_records_block), 2) +
               table_header;
    }

    void build_models(std::uint32_t extra, const Counts& n) {
        const std::uint32_t models = chunk(cells::block::models);
        restore(source::compact_models, models);
        restore(source::full_models, models);
        open_chunk(cells::block::models, cells::model::size, n.compact + n.full);
        const std::uint32_t records = scene_records();
        const std::uint32_t scale = load_u32(rdram_, load_u32(rdram_, compact_scale_pointer));
        const std::uint32_t compact = source_chunk(source::compact_models);
        for (std::int32_t k = 0; k < n.compact; ++k) {
            const std::uint32_t src = cells::table_element(compact, source::compact_size, k);
            call(rdram_, ctx_, lvlobj_init_compact,
                 {cells::table_element(models, cells::model::size, k), src,
                  element_entry(src, source::compact_entry_id), extra_entry(extra, k), extra_size(extra, k), records,
                  scale});
        }
        const std::uint32_t full = source_chunk(source::full_models);
        for (std::int32_t k = 0; k < n.full; ++k) {
            const std::uint32_t src = cells::table_element(full, source::full_size, k);
            call(rdram_, ctx_, lvlobj_init_full,
                 {cells::table_element(models, cells::model::size, n.compact + k), src,
                  element_entry(src, source::full_entry_id), extra_entry(extra, n.compact + k),
                  extra_size(extra, n.compact + k), records});
        }
    }

    // Entry k of the cell's extra table; an empty table (0) has no entries.
    std::uint32_t extra_entry(std::uint32_t extra, std::int32_t k) {
        return extra != 0 ? call(rdram_, ctx_, chunk_ptr, {extra, static_cast<std::uint32_t>(k)}) : 0;
    }
    std::uint32_t extra_size(std::uint32_t extra, std::int32_t k) {
        return extra != 0 ? call(rdram_, ctx_, chunk_size, {extra, static_cast<std::uint32_t>(k)}) : 0;
    }

    // The pick-up bits of the current set: chunk 1 of chunk 1 of its entry in chunk 0 of the
    // pick-up block.
    std::uint32_t pickup_bits() {
        const std::uint32_t sets =
            cells::block_chunk(rdram_, ctx_, load_u32(rdram_, world_ + cells::world::pickup_block), 0);
        const std::uint32_t set = cells::block_chunk(rdram_, ctx_, sets, load_u32(rdram_, world_ + world::current_area));
        return cells::block_chunk(rdram_, ctx_, cells::block_chunk(rdram_, ctx_, set, 1), 1);
    }

    void build_objects(std::int32_t count) {
        const std::uint32_t objects = chunk(cells::block::objects);
        restore(source::objects, objects);
        open_chunk(cells::block::objects, cells::object::size, count);
        const std::uint32_t records = scene_records();
        const std::uint32_t sources = source_chunk(source::objects);
        for (std::int32_t k = 0; k < count; ++k) {
            const std::uint32_t src = cells::table_element(sources, source::object_size, k);
            const std::uint32_t obj = cells::table_element(objects, cells::object::size, k);
            call(rdram_, ctx_, obj_model_init, {obj, src, element_entry(src, source::object_entry_id), records});
            const std::uint16_t bit = vexo::load_u16(rdram_, obj + cells::object::pickup_bit);
            const std::uint8_t byte = vexo::load_u8(rdram_, pickup_bits() + bit / 8u);
            if ((byte >> (bit % 8u) & 1) != 0) {
                const std::uint16_t flags = vexo::load_u16(rdram_, obj + cells::object::flags);
                vexo::store_u16(rdram_, obj + cells::object::flags, flags | cells::object::flag_hidden);
            }
        }
    }

    void build_volumes(std::int32_t count) {
        const std::uint32_t volumes = chunk(cells::block::volumes);
        restore(source::volumes, volumes);
        open_chunk(cells::block::volumes, cells::light_volume::size, count);
        const std::uint32_t sources = source_chunk(source::volumes);
        for (std::int32_t k = 0; k < count; ++k) {
            call(rdram_, ctx_, coll_mtx_chain,
                 {cells::table_element(volumes, cells::light_volume::size, k),
                  cells::table_element(sources, source::volume_size, k)});
        }
    }

    void copy_sub_block() {
        const std::uint32_t sub = source_chunk(source::sub_block);
        vexo::store_u32(rdram_, block_ + cells::block::chunk_count, cells::block::sub_block);
        vexo::store_u32(rdram_, block_ + cells::block::chunk_offsets + 4 * cells::block::sub_block,
                        layout_.offsets[cells::block::sub_block]);
        call(rdram_, ctx_, memcpy, {chunk(cells::block::sub_block), sub, call(rdram_, ctx_, offtab_end_word, {sub})});
        vexo::store_u32(rdram_, block_ + cells::block::chunk_count, cells::block::chunks);
        vexo::store_u32(rdram_, block_ + cells::block::end_offset, layout_.end);
    }

    // Each object's light is taken at its position raised by its height.
    void light_objects(std::int32_t objects, std::int32_t volumes) {
        const auto n = static_cast<std::uint32_t>(volumes);
        abi::StackFrame frame(ctx_, math::vec3_bytes + 4 * n);
        const std::uint32_t point = frame.at(0);
        const std::uint32_t list = frame.at(math::vec3_bytes);
        for (std::uint32_t k = 0; k < n; ++k) {
            vexo::store_u32(rdram_, list + 4 * k,
                            cells::table_element(chunk(cells::block::volumes), cells::light_volume::size,
                                                 static_cast<std::int32_t>(k)));
        }
        const double factor = vexo::load_f64(rdram_, light_height_factor);
        for (std::int32_t k = 0; k < objects; ++k) {
            const std::uint32_t obj = cells::table_element(chunk(cells::block::objects), cells::object::size, k);
            math::Vec3 p = math::load_vec3(rdram_, obj + cells::object::position);
            call(rdram_, ctx_, util_1361, {obj});
            p.y = static_cast<float>(static_cast<double>(p.y) + static_cast<double>(vexo::fpr_f32(ctx_, 0)) * factor);
            math::store_vec3(rdram_, point, p);
            call(rdram_, ctx_, scene_light_blend, {list, n, point, obj + cells::object::light});
        }
    }

    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t fetched_;
    std::uint32_t world_;
    std::uint32_t block_ = 0;
    Layout layout_{};
};

// The cell's extra table: entry j of the offset table in scene data entry 13, loaded for
// the level; the outer table is freed again. v0 = the cell table's header; a failed load
// leaves the table empty (0, and v0 0).
std::uint32_t load_extra_table(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cell, std::uint32_t& table) {
    const std::uint32_t w = world::record;
    table = 0;
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t tables_at =
        call(rdram, ctx, chunk_ptr_rebased,
             {load_u32(rdram, w + cells::world::scene_entries), load_u32(rdram, w + cells::world::scene_entries_base),
              cells::extra_tables_entry});
    const std::uint32_t outer = call(rdram, ctx, res_load_counted, {frame.at(0), tables_at, extra_table_tag});
    if (outer == 0) return 0;
    const std::uint32_t cell_at = call(rdram, ctx, chunk_ptr_rebased, {load_u32(rdram, frame.at(0)), tables_at, cell});
    const std::uint32_t inner = call(rdram, ctx, res_load_counted, {frame.at(4), cell_at, cell_extra_tag});
    call(rdram, ctx, mem_free_block, {outer});
    if (inner != 0) table = load_u32(rdram, frame.at(4));
    return inner;
}

}  // namespace

// a0 cell index, a1 the cache's request. A failed fetch or allocation leaves the request
// with the block it had.
GAME_FUNCTION(scene_cell_load_cb) {
    const std::uint32_t cell = vexo::arg_u32(ctx, 0);
    const std::uint32_t request = vexo::arg_u32(ctx, 1);
    if (call(rdram, ctx, res_fetch, {request, 1}) == 0) return;

    const std::uint32_t header = load_u32(rdram, request + res_request::header);
    const level::Extent fetched{load_u32(rdram, header + heap::block::mem), load_u32(rdram, header + heap::block::size)};
    CellLoad load(rdram, ctx, fetched.at);
    Counts n{};
    std::uint32_t sub_block_end = 0;
    Layout layout{};
    const bool fits = read_sources(rdram, fetched, n, sub_block_end) && plan_layout(n, sub_block_end, layout);

    std::uint32_t extra = 0;
    const std::uint32_t extra_handle = load_extra_table(rdram, ctx, cell, extra);
    const std::uint32_t block = fits ? call(rdram, ctx, mem_block_alloc_flags, {request, layout.end}) : 0;
    if (block != 0) {
        load.build(load_u32(rdram, block + heap::block::mem), layout, extra, n);
        call(rdram, ctx, mem_slot_replace, {request + res_request::header, block});
    }
    if (extra_handle != 0) call(rdram, ctx, mem_free_block, {extra_handle});
}

}  // namespace game
