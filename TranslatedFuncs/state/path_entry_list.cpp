// Loading the level's path entry list for the selection routines and the start.

#include "path_entry_list.hpp"

#include <algorithm>

#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "camera_path_records.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::camera_path {

// Entries are packed path_entry::bytes apart, starting at first; only i below count names a loaded
// entry.
std::uint32_t EntryList::entry(std::uint32_t i) const { return first + path_entry::bytes * i; }

std::uint32_t level_path_table(const std::uint8_t* rdram) {
    return vexo::load_u32(rdram, world::record + world::level_load::entry18_table);
}

std::uint32_t level_path_base(const std::uint8_t* rdram) {
    return vexo::load_u32(rdram, world::record + world::level_load::entry18_address);
}

std::int32_t level_entry_count(const std::uint8_t* rdram) {
    const std::uint32_t table = level_path_table(rdram);
    // A level without a path table names no entries.
    if (table == 0) return 0;
    // The count word includes chunk 0, the list itself, so one is taken off. A count word of 4
    // gives 3 entries, and a count word of 0 gives −1, which load_entry_list treats as empty.
    return static_cast<std::int32_t>(vexo::load_u32(rdram, table + chunk_block::count) - 1);
}

Chunk level_path_chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t index) {
    const std::uint32_t table = level_path_table(rdram);
    if (table == 0) return {};
    // This is stack scratch where the chunk routine writes the chunk's size. It is read back
    // below, while the frame is still alive.
    const abi::StackFrame frame(ctx, 8);
    const std::uint32_t addr =
        abi::call(rdram, ctx, chunk_ptr_size_rebased, {table, level_path_base(rdram), index, frame.at(0)});
    return {addr, vexo::load_u32(rdram, frame.at(0))};
}

std::uint32_t request_path_item(std::uint8_t* rdram, MipsContext* ctx, Chunk chunk, std::uint32_t convert) {
    if (chunk.addr == 0) return 0;
    return abi::call(rdram, ctx, res_get,
                     {chunk.addr, chunk.addr, chunk.bytes, resource_kind, 0, convert, list_descriptor, 1});
}

EntryList load_entry_list(std::uint8_t* rdram, MipsContext* ctx) {
    const std::int32_t named = level_entry_count(rdram);
    const Chunk chunk = level_path_chunk(rdram, ctx, 0);
    const std::uint32_t slot = request_path_item(rdram, ctx, chunk, 0);
    if (slot == 0) return {};
    const std::uint32_t list = vexo::load_u32(rdram, slot);
    // The slot is kept even when the list is empty, so a loaded but empty item stays distinct from
    // a failed load.
    if (list == 0 || named <= 0 || chunk.bytes < path_entry::list_header_bytes) return {slot, 0, 0};
    // Only whole entries after the header count. With header H and entry size E, a chunk of H + 3E
    // + 2 bytes holds 3.
    const std::uint32_t held = (chunk.bytes - path_entry::list_header_bytes) / path_entry::bytes;
    return {slot, list + path_entry::list_header_bytes, std::min(static_cast<std::uint32_t>(named), held)};
}

}  // namespace game::camera_path
