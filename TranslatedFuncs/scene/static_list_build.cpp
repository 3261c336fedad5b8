// Building the prebuilt static list: the static cell models of the whole level are drawn
// once into one block that every camera then calls, with the handles that geometry keeps
// and the models that could not be baked. The lowest point of the level's switchable
// geometry is taken on the way.

#include <algorithm>

#include "../core/heap_records.hpp"
#include "../gfx/chunk_calls.hpp"
#include "../gfx/dl_words.hpp"
#include "../gfx/model_block_records.hpp"
#include "../support/abi.hpp"
#include "cell_block_records.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_pass.hpp"
#include "world_pass_records.hpp"

namespace game {

namespace {

namespace wp = world_pass;
namespace cm = cells::model;
namespace sl = wp::static_list;
using abi::call;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t cell_request_flags = 7;
constexpr std::uint32_t cell_loader = 0x00278B98;
constexpr std::uint32_t cell_tag = 0x800FAE24;
constexpr std::uint32_t static_list_tag = 0x800FAE48;
constexpr std::uint32_t static_list_kind = 3;
constexpr std::uint32_t load_now = 1;  // the request completes before res_get returns
constexpr std::uint32_t fade_switch = 0x80103A50;

// Frame of the build on the game stack: the two working lists, the entry-switch results,
// the placement matrix and a point in and out.
namespace frame {
constexpr std::uint32_t handles = 0;
constexpr std::uint32_t deferred = handles + 4 * sl::handle_capacity;
constexpr std::uint32_t switched_first = deferred + 4 * sl::deferred_capacity;
constexpr std::uint32_t switched_second = switched_first + 4;
constexpr std::uint32_t matrix = switched_second + 4;
constexpr std::uint32_t point_in = matrix + 64;
constexpr std::uint32_t point_out = point_in + 12;
constexpr std::uint32_t size = point_out + 12;
}  // namespace frame

std::uint32_t round8(std::uint32_t bytes) { return (bytes + 7) & ~7u; }

void hold(std::uint8_t* rdram, std::uint32_t handle) {
    const std::uint32_t flags = handle + heap::block::flags;
    store_u32(rdram, flags, load_u32(rdram, flags) | heap::flag::placed_block);
}

// A word list in the frame, full one word short of its capacity so that the closing 0 fits,
// or once an entry found no room in it.
struct WordList {
    std::uint32_t start;
    std::uint32_t capacity;
    std::uint32_t end;  // the next free word
    bool ended = false;
    bool full() const { return ended || end + 4 >= start + 4 * capacity; }
    // Words that may still be added ahead of the closing 0.
    std::uint32_t room() const { return full() ? 0 : capacity - 1 - (end - start) / 4; }
    void push(std::uint8_t* rdram, std::uint32_t word) {
        if (full()) return;
        store_u32(rdram, end, word);
        end += 4;
    }
    void close(std::uint8_t* rdram) const { store_u32(rdram, end, 0); }
    std::uint32_t bytes() const { return end + 4 - start; }
};

struct Build {
    std::uint32_t world;
    std::uint32_t first_mask;
    abi::StackFrame& frame;
    WordList handles;
    WordList deferred;
};

bool bakes(const std::uint8_t* rdram, const Build& build, std::uint32_t model) {
    if ((vexo::load_u16(rdram, model + cm::flags) & cm::flag_no_model) != 0) return false;
    const std::uint32_t type = load_u32(rdram, model + cm::type_record);
    if (type == 0) return true;
    const std::uint32_t bits = wp::kind_bits(rdram, type);
    return (bits & build.first_mask) != 0 && (bits & wp::element_type::switchable) == 0;
}

// The two handles of the model's entry: its switchable points and its model data, 0 when
// not there.
struct EntryHandles {
    std::uint32_t points;
    std::uint32_t model;
};

EntryHandles switch_entry(std::uint8_t* rdram, MipsContext* ctx, const Build& build, std::uint32_t model) {
    const std::uint32_t first = build.frame.at(frame::switched_first);
    const std::uint32_t second = build.frame.at(frame::switched_second);
    store_u32(rdram, first, 0);
    store_u32(rdram, second, 0);
    const std::uint32_t entry = call(rdram, ctx, obj_model_base_slot, {model});
    call(rdram, ctx, res_switch_entry, {model, entry, first, second});
    return {load_u32(rdram, first), load_u32(rdram, second)};
}

// Words the preload of an entry adds to the handle list: the entry's header, one handle per
// textured part of its model, and the handle of the model's data.
std::uint32_t preload_words(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t model_handle) {
    const std::uint32_t block = load_u32(rdram, model_handle);
    const std::uint32_t parts = load_u32(rdram, block + model_block::counted::count);
    std::uint32_t words = 2;
    for (std::uint32_t i = 0; i < parts && words <= sl::handle_capacity; ++i) {  // past the capacity no count matters
        const std::uint32_t part = chunks::entry(rdram, ctx, block, i);
        const std::uint32_t m = chunks::entry(rdram, ctx, part, model_block::part::material_chunk);
        if (load_u32(rdram, m + material::texture) != 0) ++words;
    }
    return words;
}

// The switchable points of the model's entry, placed by the model's matrix, lower the
// world's lowest switch height.
void lower_switch_height(std::uint8_t* rdram, MipsContext* ctx, const Build& build, std::uint32_t model,
                         std::uint32_t handle) {
    if (handle == 0) return;
    const std::uint32_t table = chunks::entry(rdram, ctx, load_u32(rdram, handle), 0);
    const std::uint32_t stride = load_u32(rdram, table);
    const auto count = vexo::load_s32(rdram, table + 4);
    const std::uint32_t matrix = build.frame.at(frame::matrix);
    const std::uint32_t in = build.frame.at(frame::point_in);
    const std::uint32_t out = build.frame.at(frame::point_out);
    call(rdram, ctx, math_mtx_build_d, {matrix, model + cm::placement});
    const std::uint32_t lowest = build.world + wp::world::lowest_switch_height;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t point = table + 8 + stride * static_cast<std::uint32_t>(i);
        for (std::uint32_t axis = 0; axis < 3; ++axis)
            vexo::store_f32(rdram, in + 4 * axis, static_cast<float>(vexo::load_s16(rdram, point + 2 * axis)));
        call(rdram, ctx, math_mtx_xform_point, {matrix, in, out});
        vexo::store_f32(rdram, lowest, std::min(vexo::load_f32(rdram, lowest), vexo::load_f32(rdram, out + 4)));
    }
}

// The model is drawn into the list with its entry's handles kept, or deferred. A model
// without a type record has no entry to draw or to keep. The entry is switched to before
// the preload so that the room its handles need is known before any is written; an entry
// whose handles do not all fit ends the handle list, as a full list does, and an entry
// without model data has nothing to preload.
void bake_model(std::uint8_t* rdram, MipsContext* ctx, Build& build, std::uint32_t model, std::uint32_t handle) {
    store_u32(rdram, model + cm::cell_handle, handle);
    if (load_u32(rdram, model + cm::type_record) == 0) return;
    const auto material = static_cast<std::int32_t>(call(rdram, ctx, obj_model_aux_slot, {model}));
    const EntryHandles entry_handles = switch_entry(rdram, ctx, build, model);
    bool baked = false;
    if ((vexo::load_u16(rdram, model + cm::flags) & cm::flag_sorted) == 0 && material >= 0 && !build.handles.full()) {
        const std::uint32_t words = entry_handles.model != 0 ? preload_words(rdram, ctx, entry_handles.model) : 0;
        if (words > build.handles.room()) {
            build.handles.ended = true;
        } else {
            if (words != 0) {
                const std::uint32_t entry = call(rdram, ctx, obj_model_base_slot, {model});
                build.handles.end = call(rdram, ctx, obj_model_preload,
                                         {model, static_cast<std::uint32_t>(material), entry, build.handles.end});
            }
            call(rdram, ctx, obj_model_draw_type, {model, 0});
            baked = true;
        }
    }
    if (!baked) build.deferred.push(rdram, model);
    lower_switch_height(rdram, ctx, build, model, entry_handles.points);
}

void bake_cell(std::uint8_t* rdram, MipsContext* ctx, Build& build, std::uint32_t index) {
    abi::StackFrame size_word(ctx, 4);
    const std::uint32_t address = call(rdram, ctx, chunk_ptr_size_rebased,
                                       {load_u32(rdram, build.world + wp::world::cell_data_table),
                                        load_u32(rdram, build.world + wp::world::cell_data_base), index,
                                        size_word.at(0)});
    const std::uint32_t handle = call(rdram, ctx, res_get,
                                      {address, address, load_u32(rdram, size_word.at(0)), cell_request_flags, index,
                                       cell_loader, cell_tag, load_now});
    if (handle == 0) return;
    hold(rdram, handle);
    const std::uint32_t data = load_u32(rdram, handle);
    if (load_u32(rdram, data) == 0) return;
    call(rdram, ctx, mem_block_mark_100, {handle});
    build.handles.push(rdram, handle);
    const wp::Elements models = wp::cell_elements(rdram, ctx, data, cells::block::models);
    for (std::uint32_t k = 0; k < models.count; ++k) {
        const std::uint32_t model = models.first + cm::size * k;
        if (bakes(rdram, build, model)) bake_model(rdram, ctx, build, model, handle);
    }
}

void bake_level(std::uint8_t* rdram, MipsContext* ctx, Build& build) {
    const std::uint32_t grid = load_u32(rdram, build.world + wp::world::grid_block);
    const auto columns = vexo::load_s32(rdram, chunks::entry(rdram, ctx, grid, wp::grid::columns_chunk) + wp::grid::count);
    const auto rows = vexo::load_s32(rdram, chunks::entry(rdram, ctx, grid, wp::grid::rows_chunk) + wp::grid::count);
    const std::uint32_t entries = chunks::entry(rdram, ctx, grid, wp::grid::entries_chunk) + wp::grid::first_entry;
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t q = 0; q < columns; ++q) {
            const std::uint32_t j = static_cast<std::uint32_t>(r) * static_cast<std::uint32_t>(columns) +
                                    static_cast<std::uint32_t>(q);
            if (load_u32(rdram, entries + cells::grid_cell::size * j + cells::grid_cell::never_loaded) != 0) continue;
            bake_cell(rdram, ctx, build, j);
        }
    }
}

// The block {3, offsets of chunks 0-2, ...} with the two lists and the commands; false when
// the memory manager has no block for it.
bool keep_list(std::uint8_t* rdram, MipsContext* ctx, const Build& build, std::uint32_t commands, std::uint32_t end) {
    const std::uint32_t deferred_at = sl::header_size + round8(build.handles.bytes());
    const std::uint32_t commands_at = deferred_at + round8(build.deferred.bytes());
    const std::uint32_t size = commands_at + round8(end - commands);
    const std::uint32_t block = call(rdram, ctx, mem_alloc_block, {size, static_list_kind, static_list_tag});
    if (block == 0) return false;
    const std::uint32_t data = load_u32(rdram, block);
    store_u32(rdram, build.world + wp::world::static_list_handle, block);
    store_u32(rdram, build.world + wp::world::static_list_data, data);
    store_u32(rdram, data, sl::chunk_count);
    store_u32(rdram, data + 4, sl::header_size);
    store_u32(rdram, data + 8, deferred_at);
    store_u32(rdram, data + 12, commands_at);
    call(rdram, ctx, memcpy, {data + sl::header_size, build.handles.start, build.handles.bytes()});
    call(rdram, ctx, memcpy, {data + deferred_at, build.deferred.start, build.deferred.bytes()});
    call(rdram, ctx, memcpy, {data + commands_at, commands, end - commands});
    return true;
}

}  // namespace

// a0 world record. The commands are drawn at the frame's list pointer and then moved into
// the kept block; when no block can be had, they are dropped, world +0xF8 stays 0 and the
// next frame tries again.
GAME_FUNCTION(scene_static_dl_build) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    abi::StackFrame frame(ctx, frame::size);
    Build build{world, wp::kind_masks(rdram).first, frame,
                {frame.at(frame::handles), sl::handle_capacity, frame.at(frame::handles)},
                {frame.at(frame::deferred), sl::deferred_capacity, frame.at(frame::deferred)}};
    const std::uint32_t start = load_u32(rdram, variables::display_list_pointer);
    wp::write_pass_start(rdram);
    wp::write_clip_ratio(rdram, false);
    store_u32(rdram, fade_switch, 0);
    call(rdram, ctx, gfx_state_clear, {});

    bake_level(rdram, ctx, build);
    build.handles.close(rdram);
    build.deferred.close(rdram);
    call(rdram, ctx, gfx_draw_model_pair, {});
    gbi::append(rdram, gbi::end_dl, 0);

    const bool kept = keep_list(rdram, ctx, build, start, load_u32(rdram, variables::display_list_pointer));
    store_u32(rdram, variables::display_list_pointer, start);
    if (!kept) return;
    const std::uint32_t kept_handles = load_u32(rdram, world + wp::world::static_list_data) + sl::header_size;
    for (std::uint32_t at = kept_handles; load_u32(rdram, at) != 0; at += 4) hold(rdram, load_u32(rdram, at));
}

}  // namespace game
