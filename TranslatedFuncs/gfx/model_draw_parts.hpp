#pragma once
// The parts of a model: the model handle holds the address of a chunked block whose
// chunk i is part i; chunk 0 of a part is its material record, chunk 1 its display list.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::model_parts {

struct Part {
    std::uint32_t material;
    std::uint32_t display_list;
};

// The model block behind a handle and its part count (word 0; a count of 0 or below has
// no parts).
std::uint32_t block_of(const std::uint8_t* rdram, std::uint32_t handle);
std::int32_t part_count(const std::uint8_t* rdram, std::uint32_t block);
Part part(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t block, std::int32_t index);

// Chunk 0 of the block behind a model-source handle: the default segment-2 base.
std::uint32_t default_segment2_base(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t source_handle);

}  // namespace game::model_parts
