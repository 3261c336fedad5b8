// The level's named-entry table: loaded from its resource list and searched by name.

#include <cstdint>

#include "../core/heap_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "named_entry_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"

namespace game {
namespace {

namespace ne = named_entries;

void forget_table(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table) {
    vexo::store_u32(rdram, table + ne::handle, 0);
    vexo::return_s32(ctx, 0);
}

}  // namespace

// a0 table record: v0 1 when the table was loaded. A resource list that does not load, has
// no table entry, or a table the cache cannot hold leaves the record without a handle.
GAME_FUNCTION(nametab_load) {
    const std::uint32_t table = vexo::arg_u32(ctx, 0);
    const std::uint32_t list_rom = vexo::load_u32(rdram, world::level_resource_list);
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t list_out = frame.at(0);
    const std::uint32_t size_out = frame.at(4);
    vexo::store_u32(rdram, list_out, 0);
    if (abi::call(rdram, ctx, res_load_counted, {list_out, list_rom, ne::list_tag}) == 0) {
        forget_table(rdram, ctx, table);
        return;
    }
    const std::uint32_t list = vexo::load_u32(rdram, list_out);
    if (vexo::load_s32(rdram, list) <= static_cast<std::int32_t>(ne::resource_index)) {
        forget_table(rdram, ctx, table);
        return;
    }
    const std::uint32_t rom = abi::call(rdram, ctx, chunk_ptr_size_rebased, {list, list_rom, ne::resource_index, size_out});
    const std::uint32_t handle = abi::call(rdram, ctx, res_get,
                                           {rom, rom, vexo::load_u32(rdram, size_out), ne::resource_index, table,
                                            ne::load_completion, ne::table_tag, 1});
    if (handle == 0) {
        forget_table(rdram, ctx, table);
        return;
    }
    vexo::store_u32(rdram, table + ne::handle, handle);
    const std::uint32_t data = vexo::load_u32(rdram, handle + heap::block::mem);
    vexo::store_u32(rdram, table + ne::count, vexo::load_u32(rdram, data + ne::entry_count));
    vexo::return_s32(ctx, 1);
}

// a0 table record, a1 16-byte output, a2 name: v0 1 when an entry has the name (its first
// 16 bytes copied to the output), else 0.
GAME_FUNCTION(nametab_find) {
    const std::uint32_t table = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    const std::uint32_t name = vexo::arg_u32(ctx, 2);
    const std::uint32_t handle = vexo::load_u32(rdram, table + ne::handle);
    if (handle == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::call(rdram, ctx, mem_block_mark_100, {handle});
    const std::uint32_t data = vexo::load_u32(rdram, handle + heap::block::mem);
    const std::uint32_t entry_size = vexo::load_u32(rdram, data + ne::entry_size);
    const std::int32_t count = vexo::load_s32(rdram, table + ne::count);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t entry = data + ne::entries + static_cast<std::uint32_t>(i) * entry_size;
        if (abi::call(rdram, ctx, strcmp, {name, entry}) != 0) continue;
        for (std::uint32_t b = 0; b < ne::copied_bytes; ++b) vexo::store_u8(rdram, out + b, vexo::load_u8(rdram, entry + b));
        vexo::return_s32(ctx, 1);
        return;
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(util_ret0) { vexo::return_s32(ctx, 0); }

}  // namespace game
