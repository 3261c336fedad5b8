#pragma once
// The level's path entry list as the selection routines and the start read it: loaded
// through the resource cache, its entry count cut to what the loaded list holds. A level
// without path data, or a list the cache cannot bring in, reads as an empty list.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::camera_path {

struct EntryList {
    std::uint32_t slot = 0;   // the cache slot, 0 when nothing was loaded
    std::uint32_t first = 0;  // the first entry
    std::uint32_t count = 0;

    std::uint32_t entry(std::uint32_t i) const;
};

// The level's offset table of path data (chunk 0 the entry list, chunk i + 1 the path of
// entry i) and the base its offsets are added to.
std::uint32_t level_path_table(const std::uint8_t* rdram);
std::uint32_t level_path_base(const std::uint8_t* rdram);

// The table's count word less the list chunk: the entries the level names, 0 without a
// table.
std::int32_t level_entry_count(const std::uint8_t* rdram);

// Address and size of chunk `index` of the level's path data.
struct Chunk {
    std::uint32_t addr = 0;
    std::uint32_t bytes = 0;
};
Chunk level_path_chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t index);

// The cache request of a kind-51 item at `chunk`, with the conversion routine or 0; the
// slot, or 0.
std::uint32_t request_path_item(std::uint8_t* rdram, MipsContext* ctx, Chunk chunk, std::uint32_t convert);

EntryList load_entry_list(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace game::camera_path
