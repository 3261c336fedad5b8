// The level index (level entry 8): codes in ascending order with one 20-byte entry each
// (a point with a heading, an id and a scene-record index). Random picks among the entries
// of a code, the game-start request that names the code the next game starts at, and the
// preloading of every cell block of the selected sub-level. The index and the cell grid are
// cartridge data: counts are cut to what their blocks hold.

#include <algorithm>
#include <cstdint>

#include "../core/game_records.hpp"
#include "../core/list_records.hpp"
#include "../frontend/section0_table_records.hpp"
#include "../scene/scene_setup_records.hpp"
#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "level_blocks.hpp"
#include "level_index.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace gr = game_record;
namespace gs = game_state;
namespace lb = level_blocks;
namespace li = level_index;
namespace sw = scene_setup_words;
using abi::call;

using screen_helpers::put;
using screen_helpers::u32;

// Candidate node on the stack: {entry index, prev link, next link}.
constexpr std::uint32_t candidate_size = 12;
constexpr std::uint32_t candidate_index = 0;
constexpr std::uint32_t candidate_prev = 4;
constexpr std::uint32_t candidate_next = 8;
constexpr std::uint32_t candidate_room = 64;

constexpr std::int32_t any_id = -1;

// Start request.
constexpr std::uint32_t play_flag = 0x80125224;
constexpr std::uint32_t progress_low_byte = gs::state_progress_word + 3;
constexpr std::uint32_t request_code = gr::params;
constexpr std::uint32_t request_word_a = gr::params + 4;
constexpr std::uint32_t request_word_b = gr::params + 8;
constexpr std::uint32_t request_word_c = gr::params + 12;
constexpr std::uint32_t request_apply_progress = gr::cleared_b;
constexpr std::uint8_t request_fade = 2;
constexpr std::uint32_t table24_code = 0x10;

// Cell grid of the selected sub-level and its cell blocks.
constexpr std::uint32_t grid_columns = 0, grid_rows = 2, grid_cells = 4;
constexpr std::uint32_t cell_size = 20;
constexpr std::uint32_t cell_no_block = 0x10;
constexpr std::uint32_t cell_kind = 4;
constexpr std::uint32_t cell_loaded_routine = 0x00278B98;  // scene_cell_load_cb
constexpr std::uint32_t tag_cell = 0x800FAE24;
constexpr std::uint32_t model_record_size = 312;
constexpr std::uint32_t full_model_record_size = 464;
constexpr std::uint32_t record_entry = 1;  // byte: the record's data entry

}  // namespace

namespace level_index {

Index::Index(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner) : rdram_(rdram), ctx_(ctx) {
    const std::uint32_t key = u32(rdram, world::level_resource_list);
    abi::StackFrame frame(ctx, 8);
    put(rdram, frame.at(0), 0);
    if (call(rdram, ctx, res_load_counted, {frame.at(0), key, tag_level_table}) == 0) return;
    const std::uint32_t table = u32(rdram, frame.at(0));
    if (table == 0 || vexo::load_s32(rdram, table) <= static_cast<std::int32_t>(level_entry)) return;
    handle_ = call(rdram, ctx, res_load_table_entry, {table, level_entry, key, owner, 0, tag_index});
    if (handle_ == 0) return;
    const level::Extent block{u32(rdram, handle_ + heap::block::mem), u32(rdram, handle_ + heap::block::size)};
    const level::Extent codes = level::chunk(rdram, block, 0);
    const level::Extent entries = level::chunk(rdram, block, 1);
    codes_ = codes.at + lb::records_first;
    entries_ = entries.at + lb::records_first;
    count_ = std::min(lb::record_count(rdram, codes, 4),
                      entries.holds(0, lb::records_first) ? (entries.size - lb::records_first) / entry_size : 0u);
}

std::uint32_t Index::code(const std::uint8_t* rdram, std::uint32_t i) const { return u32(rdram, codes_ + 4 * i); }

Index::~Index() {
    if (handle_ != 0) call(rdram_, ctx_, mem_free_block, {handle_});
}

}  // namespace level_index

// a0 owner, a1 id (-1 any), a2 code, a3 output of 20-byte entries; stack: the most to
// write. v0 = the number written, distinct entries in random order. The candidates are
// kept in 64 nodes: the first 64 entries of the code are the ones drawn from.
GAME_FUNCTION(world_index_entries) {
    const std::uint32_t owner = vexo::arg_u32(ctx, 0);
    const auto id = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t code = vexo::arg_u32(ctx, 2);
    const std::uint32_t out = vexo::arg_u32(ctx, 3);
    const auto most = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 0));

    const li::Index index(rdram, ctx, owner);
    if (index.count() == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::StackFrame frame(ctx, 8 + intrusive_list::size + candidate_room * candidate_size);
    const std::uint32_t first_out = frame.at(0), last_out = frame.at(4);
    const std::uint32_t list = frame.at(8);
    const std::uint32_t nodes = list + intrusive_list::size;
    if (call(rdram, ctx, util_bsearch_int, {index.codes(), index.count(), code, first_out, last_out}) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    call(rdram, ctx, list_init, {list, candidate_prev, candidate_next});
    const std::uint32_t first = u32(rdram, first_out), last = u32(rdram, last_out);
    std::uint32_t taken = 0;
    for (std::uint32_t j = first; j <= last && j < index.count() && taken < candidate_room; ++j) {
        if (id != any_id && vexo::load_s16(rdram, index.entry(j) + li::entry_id) != id) continue;
        const std::uint32_t node = nodes + candidate_size * taken++;
        put(rdram, node + candidate_index, j);
        call(rdram, ctx, list_push_front, {list, node});
    }
    std::int32_t n = 0;
    while (n < most && vexo::load_s32(rdram, list + intrusive_list::count) > 0) {
        const std::uint32_t node = call(rdram, ctx, list_random_node, {list});
        const std::uint32_t from = index.entry(u32(rdram, node + candidate_index));
        call(rdram, ctx, memcpy, {out + li::entry_size * static_cast<std::uint32_t>(n), from, li::entry_size});
        ++n;
        call(rdram, ctx, list_remove, {list, node});
    }
    vexo::return_s32(ctx, n);
}

// a0 main game record, a1 code, a2, a3, stack: a fourth word. The next game starts at the
// code when the index holds it, else at code 0.
GAME_FUNCTION(game_start_request) {
    const std::uint32_t main = vexo::arg_u32(ctx, 0);
    const std::uint32_t code = vexo::arg_u32(ctx, 1);
    const std::uint32_t a = vexo::arg_u32(ctx, 2);
    const std::uint32_t b = vexo::arg_u32(ctx, 3);
    const std::uint32_t c = vexo::stack_arg_u32(rdram, ctx, 0);
    std::uint32_t found = 0;
    {
        abi::StackFrame frame(ctx, li::entry_size);
        found = call(rdram, ctx, world_index_entries,
                     {world::record, static_cast<std::uint32_t>(any_id), code, frame.at(0), 1});
    }
    put(rdram, play_flag, 0);
    put(rdram, main + request_code, found != 0 ? code : 0);
    put(rdram, main + request_word_a, a);
    put(rdram, main + request_word_b, b);
    put(rdram, main + request_word_c, c);
    if (a == 0 && b == 0) vexo::store_u8(rdram, progress_low_byte, 0);
    vexo::store_u8(rdram, main + gr::fade_state, request_fade);
    put(rdram, main + request_apply_progress, a);
    put(rdram, main + gr::next_mode, 1);
}

// a0 main game record: a start request at the current entry's code, in play; code 0
// outside it.
GAME_FUNCTION(game_start_request_default) {
    const std::uint32_t main = vexo::arg_u32(ctx, 0);
    std::uint32_t code = 0;
    if (u32(rdram, gs::state_mode) != 0) {
        const std::uint32_t entry = call(rdram, ctx, table24_entry, {u32(rdram, gs::state_entry_current)});
        code = u32(rdram, entry + table24_code);
    }
    call(rdram, ctx, game_start_request, {main, code, 0, 0, 0});
}

// a0 world record: every cell block of the selected sub-level loaded, its models and their
// textures refreshed. The cell handles stay with the cache.
GAME_FUNCTION(world_preload_cells) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const level::Extent grid = level::loaded_block(u32(rdram, w + sw::cell_grid));
    const auto count_of = [&](std::uint32_t chunk) {
        const level::Extent c = level::chunk(rdram, grid, chunk);
        return c.holds(0, lb::records_first) ? std::max(vexo::load_s32(rdram, c.at + lb::records_count), 0) : 0;
    };
    const std::uint64_t columns = static_cast<std::uint32_t>(count_of(grid_columns));
    const std::uint64_t rows = static_cast<std::uint32_t>(count_of(grid_rows));
    const level::Extent cells = level::chunk(rdram, grid, grid_cells);
    if (!cells.holds(lb::records_first, columns * rows * cell_size)) return;
    const std::uint32_t table = u32(rdram, w + sw::entry5_data);
    const std::uint32_t base = u32(rdram, w + sw::entry5_address);
    const std::uint32_t blocks = table != 0 ? std::max(vexo::load_s32(rdram, table), 0) : 0;

    abi::StackFrame frame(ctx, 16);
    const std::uint32_t x_out = frame.at(0), table_out = frame.at(4), size_out = frame.at(8);
    for (std::uint64_t k = 0; k < columns * rows; ++k) {
        const auto cell = static_cast<std::uint32_t>(k);
        if (u32(rdram, lb::record_at(cells, cell_size, cell) + cell_no_block) != 0 || cell >= blocks) continue;
        const std::uint32_t address = call(rdram, ctx, chunk_ptr_size_rebased, {table, base, cell, size_out});
        const std::uint32_t h =
            call(rdram, ctx, res_get,
                 {address, address, u32(rdram, size_out), cell_kind, cell, cell_loaded_routine, tag_cell, 1});
        if (h == 0 || u32(rdram, h + heap::block::mem) == 0) continue;
        const level::Extent block{u32(rdram, h + heap::block::mem), u32(rdram, h + heap::block::size)};
        const auto refresh = [&](std::uint32_t chunk, std::uint32_t size, bool full_model) {
            const level::Extent records = level::chunk(rdram, block, chunk);
            const std::uint32_t n = lb::record_count(rdram, records, size);
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t e = lb::record_at(records, size, i);
                const std::uint32_t entry = vexo::load_u8(rdram, e + record_entry);
                std::uint32_t changed = 0;
                if (full_model) {
                    changed = call(rdram, ctx, obj_model_load, {e, entry, x_out, table_out});
                } else {
                    call(rdram, ctx, obj_reload_model, {e, 0});
                    changed = call(rdram, ctx, res_switch_entry, {e, entry, x_out, table_out});
                }
                if (changed != 0) call(rdram, ctx, tex_setup_table, {u32(rdram, table_out)});
            }
        };
        refresh(0, model_record_size, false);
        refresh(1, full_model_record_size, true);
    }
}

}  // namespace game
