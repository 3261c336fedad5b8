// Object model resources: switching an object to an entry of its model file and loading the
// entry's two cartridge ranges, the model data and its after-load jobs.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "heap_records.hpp"
#include "model_records.hpp"
#include "request_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace o = model::object;
using abi::call;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t file_head_size = 32;
constexpr std::uint32_t entry_table_index = 1;
// A zero entry count reaches the division trap; it is reported at the switch's entry.
constexpr std::uint32_t zero_count_break = 0x0023E18C;

std::uint32_t load(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t key, std::uint32_t size, std::uint32_t flags,
                   std::uint32_t job_argument, std::uint32_t job, std::uint32_t synchronous) {
    return call(rdram, ctx, res_get, {key, key, size, flags, job_argument, job, 0, synchronous});
}

void free_block(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t header) {
    call(rdram, ctx, mem_free_block, {header});
}

std::uint32_t data_of(const std::uint8_t* rdram, std::uint32_t header) { return load_u32(rdram, header + heap::block::mem); }

// Range `index` of the entry table into the object's words at `field` and `field` + 4.
void store_range(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t field, std::uint32_t table,
                 std::uint32_t base, std::uint32_t index) {
    abi::StackFrame frame(ctx, 4);
    store_u32(rdram, obj + field, call(rdram, ctx, chunk_ptr_size_rebased, {table, base, index, frame.at(0)}));
    store_u32(rdram, obj + field + 4, load_u32(rdram, frame.at(0)));
}

// Reads the entry table of the model file and remembers the entry's two ranges, once per
// change of the wanted entry.
void switch_ranges(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::int32_t entry) {
    if (vexo::load_s32(rdram, obj + o::entry) == entry) return;
    const std::uint32_t file = load_u32(rdram, obj + o::file);
    const std::uint32_t head = load(rdram, ctx, file, file_head_size, 0, 0, 0, 1);
    if (head == 0) return;
    const std::uint32_t table_address = call(rdram, ctx, chunk_ptr_rebased, {data_of(rdram, head), file, entry_table_index});
    free_block(rdram, ctx, head);

    abi::StackFrame frame(ctx, 4);
    const std::uint32_t table_header = call(rdram, ctx, res_load_counted_b, {frame.at(0), table_address, 0, 1});
    if (table_header == 0) return;
    const std::uint32_t table = load_u32(rdram, frame.at(0));
    const auto count = vexo::load_s32(rdram, table);
    const auto first = static_cast<std::uint32_t>(abi::div_s32(2 * entry, count, zero_count_break).remainder);
    store_range(rdram, ctx, obj, o::first_range, table, table_address, first);
    const auto second = static_cast<std::uint32_t>(abi::div_s32(2 * entry + 1, count, zero_count_break).remainder);
    store_range(rdram, ctx, obj, o::second_range, table, table_address, second);
    store_u32(rdram, obj + o::entry, static_cast<std::uint32_t>(entry));
    free_block(rdram, ctx, table_header);
}

bool ranges_known(const std::uint8_t* rdram, std::uint32_t obj) {
    return load_u32(rdram, obj + o::first_range) != 0 && load_u32(rdram, obj + o::second_range) != 0;
}

std::uint32_t load_range(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t field, std::uint32_t job) {
    return load(rdram, ctx, load_u32(rdram, obj + field), load_u32(rdram, obj + field + 4), 0, 0, job, 0);
}

// Both ranges into *out_first and *out_second: 1 when both are resident.
std::int32_t switch_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::int32_t entry,
                          std::uint32_t out_first, std::uint32_t out_second) {
    switch_ranges(rdram, ctx, obj, entry);
    if (!ranges_known(rdram, obj)) return 0;
    const std::uint32_t first = load_range(rdram, ctx, obj, o::first_range, model::job_first_range);
    if (first == 0) {
        store_u32(rdram, out_first, 0);
        store_u32(rdram, out_second, 0);
        return 0;
    }
    store_u32(rdram, out_first, first);
    const std::uint32_t second = load_range(rdram, ctx, obj, o::second_range, model::job_second_range);
    if (second == 0) {
        store_u32(rdram, out_second, 0);
        free_block(rdram, ctx, first);
        store_u32(rdram, out_first, 0);
        return 0;
    }
    store_u32(rdram, out_second, second);
    return 1;
}

std::uint32_t load_model_data(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t flags) {
    const std::uint32_t data = load_u32(rdram, obj + o::data);
    return call(rdram, ctx, res_get,
                {data, data, load_u32(rdram, obj + o::data_size), flags, obj, model::job_model, 0, 0});
}

void set_block_flags(std::uint8_t* rdram, std::uint32_t header, std::uint32_t bits) {
    store_u32(rdram, header + heap::block::flags, load_u32(rdram, header + heap::block::flags) | bits);
}

std::int32_t wanted_entry(const std::uint8_t* rdram, std::uint32_t obj) { return vexo::load_s8(rdram, obj + o::wanted_entry); }

// A copy of `size` bytes at `source` becomes the request's block.
void replace_with_copy(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t request, std::uint32_t source,
                       std::uint32_t size) {
    const std::uint32_t copy = call(rdram, ctx, mem_alloc_block, {size, 0, 0});
    if (copy != 0) call(rdram, ctx, memcpy, {data_of(rdram, copy), source, size});
    call(rdram, ctx, mem_pair_release, {request, copy});
}

}  // namespace

// a0 object, a1 entry, a2/a3 out headers of the entry's first and second range: v0 1 when
// both are loaded.
GAME_FUNCTION(res_switch_entry) {
    const std::int32_t result = switch_entry(rdram, ctx, vexo::arg_u32(ctx, 0), static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)),
                                             vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3));
    vexo::return_s32(ctx, result);
}

// a0 object, a1 entry, a2 out header of the second range alone: v0 1 when it is loaded.
GAME_FUNCTION(res_switch_entry_b) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t out_second = vexo::arg_u32(ctx, 2);
    switch_ranges(rdram, ctx, obj, static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)));
    std::int32_t result = 0;
    if (ranges_known(rdram, obj)) {
        const std::uint32_t second = load_range(rdram, ctx, obj, o::second_range, model::job_second_range);
        store_u32(rdram, out_second, second);
        result = second != 0 ? 1 : 0;
    }
    vexo::return_s32(ctx, result);
}

// a0 object: switches to the wanted entry and asks for the model data.
GAME_FUNCTION(obj_reload_model) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (!model::has_model(rdram, obj)) return;
    abi::StackFrame frame(ctx, 8);
    if (switch_entry(rdram, ctx, obj, wanted_entry(rdram, obj), frame.at(0), frame.at(4)) != 1) return;
    call(rdram, ctx, tex_setup_table, {load_u32(rdram, frame.at(4))});
    load_model_data(rdram, ctx, obj, model::evictable);
}

// Job: a0 object, a1 request. The loaded data, unpacked, becomes a drawable instance built
// on the entry's first range.
GAME_FUNCTION(obj_model_job) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t request = vexo::arg_u32(ctx, 1);
    if (call(rdram, ctx, res_fetch, {request, 1}) == 0) return;
    const std::uint32_t loaded = load_u32(rdram, request + res_request::header);
    std::uint32_t instance = 0;
    {
        abi::StackFrame frame(ctx, 8);
        if (switch_entry(rdram, ctx, obj, wanted_entry(rdram, obj), frame.at(0), frame.at(4)) == 1)
            instance = call(rdram, ctx, block_make_variant, {load_u32(rdram, frame.at(0)), loaded});
    }
    call(rdram, ctx, mem_pair_release, {request, instance});
    free_block(rdram, ctx, loaded);
}

// Job: a1 request. Entry 0 of the loaded offset table in a block of its own.
GAME_FUNCTION(res_job_copy_entry0) {
    const std::uint32_t request = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, 4);
    const std::uint32_t table = data_of(rdram, load_u32(rdram, request + res_request::header));
    const std::uint32_t entry = call(rdram, ctx, chunk_ptr_size, {table, 0, frame.at(0)});
    replace_with_copy(rdram, ctx, request, entry, load_u32(rdram, frame.at(0)));
}

// Job: a1 request. The selected byte grid {width, height, cells} in a block of its own.
GAME_FUNCTION(res_job_copy_grid) {
    constexpr std::uint32_t grid_header = 8;
    const std::uint32_t request = vexo::arg_u32(ctx, 1);
    const std::uint32_t grid = call(rdram, ctx, block_select_variant, {load_u32(rdram, request + res_request::header), 0});
    const std::uint32_t size = load_u32(rdram, grid + 4) * load_u32(rdram, grid) + grid_header;
    replace_with_copy(rdram, ctx, request, grid, size);
}

// a0 object, a1 out variant, a2 in/out data address, a3 source block, sp+0x10 out header:
// the object's private grid, built once.
GAME_FUNCTION(obj_grid_get) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t out_variant = vexo::arg_u32(ctx, 1);
    const std::uint32_t data = vexo::arg_u32(ctx, 2);
    const std::uint32_t source = vexo::arg_u32(ctx, 3);
    const std::uint32_t out_header = vexo::stack_arg_u32(rdram, ctx, 0);
    if (load_u32(rdram, data) != 0) return;
    const std::uint32_t key =
        load_u32(rdram, obj + o::grid_key) | load_u32(rdram, model::derived_key_bits) | model::derived_key_bit;
    const std::uint32_t header = call(rdram, ctx, res_get_derived,
                                      {key, source, load_u32(rdram, obj + o::grid_second_input), model::evictable, obj,
                                       model::job_copy_grid, 0, 1});
    store_u32(rdram, out_header, header);
    if (header == 0) return;
    store_u32(rdram, out_variant, call(rdram, ctx, block_select_variant, {source, 0}));
    store_u32(rdram, data, data_of(rdram, header));
}

// a0 object, a1 texture argument, a2 entry, a3 out array: loads the entry, its textures
// and the model data, all kept; v0 = the position after the headers stored.
GAME_FUNCTION(obj_model_preload) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t textures = vexo::arg_u32(ctx, 1);
    const std::uint32_t out = vexo::arg_u32(ctx, 3);
    std::uint32_t first = 0, second = 0;
    {
        abi::StackFrame frame(ctx, 8);
        switch_entry(rdram, ctx, obj, static_cast<std::int32_t>(vexo::arg_u32(ctx, 2)), frame.at(0), frame.at(4));
        first = load_u32(rdram, frame.at(0));
        second = load_u32(rdram, frame.at(4));
    }
    if (first == 0 || second == 0) {
        vexo::return_s32(ctx, static_cast<std::int32_t>(out));
        return;
    }
    store_u32(rdram, obj + o::preloaded_first, first);
    store_u32(rdram, out, second);
    set_block_flags(rdram, second, heap::flag::placed_block);
    const std::uint32_t next = call(rdram, ctx, tex_setup_table_collect, {second, textures, out + 4});
    const std::uint32_t data = load_model_data(rdram, ctx, obj, model::preloaded);
    if (data == 0) {
        vexo::return_s32(ctx, static_cast<std::int32_t>(next));
        return;
    }
    set_block_flags(rdram, data, heap::flag::placed_block);
    store_u32(rdram, next, data);
    vexo::return_s32(ctx, static_cast<std::int32_t>(next + 4));
}

// a0 entry address, a1 block: the entry's index among the 312-byte entries of the block's
// entry 0, or -1.
GAME_FUNCTION(table_entry_index) {
    constexpr std::uint32_t entry_size = 312;
    const std::uint32_t entry = vexo::arg_u32(ctx, 0);
    const std::uint32_t table = call(rdram, ctx, chunk_ptr, {vexo::arg_u32(ctx, 1), 0});
    const std::uint32_t base = table + 8;
    const auto count = vexo::load_s32(rdram, table + 4);
    for (std::int32_t i = 0; i < count; ++i) {
        if (base + entry_size * static_cast<std::uint32_t>(i) == entry) {
            vexo::return_s32(ctx, i);
            return;
        }
    }
    vexo::return_s32(ctx, -1);
}

// v0 = the next temporary cache key, 0x380000 to 0x3FFFFE, never a data address.
GAME_FUNCTION(res_next_temp_key) {
    constexpr std::uint32_t counter = 0x80102E40;
    constexpr std::uint32_t first_key = 0x380000;
    constexpr std::uint32_t end_key = 0x3FFFFF;
    std::uint32_t key = load_u32(rdram, counter) + 1;
    if (key == end_key) key = first_key;
    store_u32(rdram, counter, key);
    vexo::return_s32(ctx, static_cast<std::int32_t>(key));
}

}  // namespace game
