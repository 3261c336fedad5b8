/*
 * Finds model parts through the game's chunk_ptr routine. A handle's word is the block, chunk i of
 * the block is part i's element, and chunks 0 and 1 of that element give its material record and
 * its display list.
 */
#include "model_draw_parts.hpp"

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "model_block_records.hpp"
#include "vexo/memory.hpp"

namespace game::model_parts {

namespace {

std::uint32_t chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t block, std::uint32_t index) {
    return abi::call(rdram, ctx, game::chunk_ptr, {block, index});
}

}  // namespace

std::uint32_t block_of(const std::uint8_t* rdram, std::uint32_t handle) { return vexo::load_u32(rdram, handle); }

// The count is read signed, so a negative word makes draw_parts loop zero times.
std::int32_t part_count(const std::uint8_t* rdram, std::uint32_t block) { return vexo::load_s32(rdram, block); }

Part part(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t block, std::int32_t index) {
    // Each part costs three chunk_ptr calls: one for the element, then one for each of its two
    // chunks.
    const std::uint32_t element = chunk(rdram, ctx, block, static_cast<std::uint32_t>(index));
    return {chunk(rdram, ctx, element, model_block::part::material_chunk),
            chunk(rdram, ctx, element, model_block::part::list_chunk)};
}

std::uint32_t default_segment2_base(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t source_handle) {
    return chunk(rdram, ctx, block_of(rdram, source_handle), 0);
}

}  // namespace game::model_parts
