#pragma once
// Pieces shared by the world drawing passes: the kind masks, the frustum-box overlap tests,
// the loaded cells and their element arrays, the capped lists and the pass's opening
// commands.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::world_pass {

// An element takes part when its kind bits share a bit with both masks.
struct KindMasks {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    bool admit(std::uint32_t kind_bits) const { return (kind_bits & first) != 0 && (kind_bits & second) != 0; }
};
KindMasks kind_masks(const std::uint8_t* rdram);

// The camera's frustum box; the overlaps are strict, so touching at an edge is outside.
struct FrustumBox {
    float min_x, min_y, min_z, max_x, max_y, max_z;
};
FrustumBox frustum_box(const std::uint8_t* rdram, std::uint32_t camera);
bool cell_overlaps(const std::uint8_t* rdram, std::uint32_t cell_entry, const FrustumBox& view);
// A box of f32 min x, y, z, max x, y, z, tested in x, z, then y.
bool box_overlaps(const std::uint8_t* rdram, std::uint32_t box, const FrustumBox& view);

// Entry i of the loaded-cell table.
std::uint32_t loaded_cell_at(std::uint32_t world, std::uint32_t i);
std::uint32_t loaded_cell_count(const std::uint8_t* rdram, std::uint32_t world);

struct Elements {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};
// Chunk `chunk` of a run-time cell block.
Elements cell_elements(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cell_block, std::uint32_t chunk);

std::uint32_t kind_bits(const std::uint8_t* rdram, std::uint32_t element_type);
void set_kind_bits(std::uint8_t* rdram, std::uint32_t element_type, std::uint32_t bits);

// Switch ids 5001-5449 have a bit in a large record's switch bit set: the first 32 ids of
// each hundred in words 0-4, the rest of the hundred folded onto words 5-9.
inline constexpr std::uint32_t first_bit_switch = 5001;
inline constexpr std::uint32_t last_bit_switch = 5449;
struct SwitchBit {
    std::uint32_t word;  // address in the large record
    std::uint32_t mask;
};
SwitchBit switch_bit(std::uint32_t large_record, std::uint32_t id);

// Appends at index count unless the list holds 64 already.
void append_capped(std::uint8_t* rdram, std::uint32_t list, std::uint32_t count_word, std::uint32_t element);

// Pipe sync and the two-cycle mode, then the four clip-ratio words.
void write_pass_start(std::uint8_t* rdram);
void write_clip_ratio(std::uint8_t* rdram, bool ratio_one);

// The cell objects of a loaded cell (table entry `cell`) that the masks admit, not hidden,
// in the frustum box and planes: drawn, or deferred to the model list.
void draw_cell_objects(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world, std::uint32_t camera,
                       std::uint32_t cell, const KindMasks& masks, const FrustumBox& view);

}  // namespace game::world_pass
