// The kind masks, overlap tests, cell element arrays, capped lists and opening commands
// that the world drawing passes share.

#include "../gfx/chunk_calls.hpp"
#include "../gfx/dl_words.hpp"
#include "../support/abi.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"
#include "world_pass.hpp"
#include "cell_block_records.hpp"
#include "world_pass_records.hpp"

namespace game::world_pass {

namespace {

using vexo::load_f32;
using vexo::load_u32;

// Kind-mask tables of 32-bit words: mode 0 takes one mask from each of the first two by
// its index word; the other modes take both from the third by the mode.
constexpr std::uint32_t mode0_first_masks = 0x800FAC90;
// Indexed by the byte at mode0_second_index, while the first table is indexed by the word at
// mode0_first_index; the index values are used as they are.
constexpr std::uint32_t mode0_second_masks = 0x800FACBC;
// Indexed by the mode word itself, so mode 2 reads the word at 0x800FAC9C + 8 = 0x800FACA4;
// kind_masks never reads entry 0 of this table, because mode 0 takes the two other tables.
constexpr std::uint32_t mode_masks = 0x800FAC9C;
constexpr std::uint32_t mode0_first_index = 0x801659CC;   // s32
constexpr std::uint32_t mode0_second_index = 0x80165B60;  // u8

// Sent by write_pass_start right after the pipe sync, as the second command of each pass's
// opening.
constexpr std::uint32_t two_cycle = 0xE3000A01;
constexpr std::uint32_t two_cycle_mode = 0x00100000;
// G_MOVEWORD into the clip-ratio words: negative x, negative y, positive x, positive y.
constexpr std::uint32_t clip_ratio_words[] = {0xDB040004, 0xDB04000C, 0xDB040014, 0xDB04001C};

}  // namespace

// In any nonzero mode both masks are the same word, so admit reduces to one nonzero AND with that
// mask. Mode 0 pairs two masks that are chosen independently.
KindMasks kind_masks(const std::uint8_t* rdram) {
    const std::uint32_t mode = load_u32(rdram, mode_word);
    if (mode != 0) {
        const std::uint32_t mask = load_u32(rdram, mode_masks + 4 * mode);
        return {mask, mask};
    }
    return {load_u32(rdram, mode0_first_masks + 4 * load_u32(rdram, mode0_first_index)),
            load_u32(rdram, mode0_second_masks + 4 * std::uint32_t{vexo::load_u8(rdram, mode0_second_index)})};
}

// The six f32 words are read in the struct's field order: min x, y, z at +0, +4, +8, then max x,
// y, z at +12, +16, +20.
FrustumBox frustum_box(const std::uint8_t* rdram, std::uint32_t camera) {
    const std::uint32_t box = camera + camera::frustum_box;
    return {load_f32(rdram, box),      load_f32(rdram, box + 4),  load_f32(rdram, box + 8),
            load_f32(rdram, box + 12), load_f32(rdram, box + 16), load_f32(rdram, box + 20)};
}

bool cell_overlaps(const std::uint8_t* rdram, std::uint32_t entry, const FrustumBox& view) {
    return load_f32(rdram, entry + cells::grid_cell::max_x) > view.min_x &&
           load_f32(rdram, entry + cells::grid_cell::min_x) < view.max_x &&
           load_f32(rdram, entry + cells::grid_cell::max_z) > view.min_z &&
           load_f32(rdram, entry + cells::grid_cell::min_z) < view.max_z;
}

// Box layout: min x, y, z at +0, +4, +8, then max x, y, z at +12, +16, +20. The && chain stops at
// the first failing axis, so the later words are not read.
bool box_overlaps(const std::uint8_t* rdram, std::uint32_t box, const FrustumBox& view) {
    return load_f32(rdram, box + 12) > view.min_x && load_f32(rdram, box) < view.max_x &&
           load_f32(rdram, box + 20) > view.min_z && load_f32(rdram, box + 8) < view.max_z &&
           load_f32(rdram, box + 4) < view.max_y && load_f32(rdram, box + 16) > view.min_y;
}

// Only computes the address of entry i and reads nothing; i is not checked against
// loaded_cell_count.
std::uint32_t loaded_cell_at(std::uint32_t world, std::uint32_t i) {
    return world + cells::world::loaded_cells + cells::loaded::size * i;
}

// A zero or negative stored count gives 0, so a caller's unsigned loop over the cells does not
// run; for example, -1 gives 0 rather than 0xFFFFFFFF.
std::uint32_t loaded_cell_count(const std::uint8_t* rdram, std::uint32_t world) {
    const auto count = vexo::load_s32(rdram, world + cells::world::loaded_cell_count);
    return count > 0 ? static_cast<std::uint32_t>(count) : 0;
}

// chunks::entry resolves the chunk to its array record. The elements start at cells::table::first,
// and a negative count is clamped to 0 in the same way as in loaded_cell_count.
Elements cell_elements(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cell_block, std::uint32_t chunk) {
    const std::uint32_t array = chunks::entry(rdram, ctx, cell_block, chunk);
    const auto count = vexo::load_s32(rdram, array + cells::table::count);
    return {array + cells::table::first, count > 0 ? static_cast<std::uint32_t>(count) : 0};
}

std::uint32_t kind_bits(const std::uint8_t* rdram, std::uint32_t element_type) {
    return load_u32(rdram, element_type + element_type::kind_bits);
}

void set_kind_bits(std::uint8_t* rdram, std::uint32_t element_type, std::uint32_t bits) {
    vexo::store_u32(rdram, element_type + element_type::kind_bits, bits);
}

// With list_capacity 64, a count of 63 stores at list + 252 and raises the count to 64. Every
// later call returns without storing, so extra elements are dropped and the count stays at 64.
void append_capped(std::uint8_t* rdram, std::uint32_t list, std::uint32_t count_word, std::uint32_t element) {
    const std::uint32_t count = load_u32(rdram, count_word);
    if (count >= list_capacity) return;
    vexo::store_u32(rdram, list + 4 * count, element);
    vexo::store_u32(rdram, count_word, count + 1);
}

void write_pass_start(std::uint8_t* rdram) {
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, two_cycle, two_cycle_mode);
}

// The negative sides get the ratio and the positive sides get 0x10000 minus it, so a ratio of 2
// writes 2, 2, 0xFFFE, 0xFFFE.
void write_clip_ratio(std::uint8_t* rdram, bool ratio_one) {
    const std::uint32_t ratio = ratio_one ? 1 : 2;
    gbi::append(rdram, clip_ratio_words[0], ratio);
    gbi::append(rdram, clip_ratio_words[1], ratio);
    gbi::append(rdram, clip_ratio_words[2], 0x10000 - ratio);
    gbi::append(rdram, clip_ratio_words[3], 0x10000 - ratio);
}

// The handle word of the loaded-cell entry has two uses: it is dereferenced to reach the cell
// block, and it is written into every object.
void draw_cell_objects(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world, std::uint32_t camera,
                       std::uint32_t cell, const KindMasks& masks, const FrustumBox& view) {
    const std::uint32_t handle = load_u32(rdram, cell + cells::loaded::handle);
    const Elements objects = cell_elements(rdram, ctx, load_u32(rdram, handle), cells::block::objects);
    for (std::uint32_t k = 0; k < objects.count; ++k) {
        const std::uint32_t object = objects.first + cells::object::size * k;
        // Written before any filtering, so objects that are rejected below still get the handle.
        vexo::store_u32(rdram, object + cells::object::cell_handle, handle);
        // Filters run in this order: kind masks, then the hidden and drawable flags, then the box
        // overlap, then view_helper_a against the frustum planes. Any failure skips the object.
        if (!masks.admit(kind_bits(rdram, load_u32(rdram, object + cells::object::type_record)))) continue;
        const std::uint16_t flags = vexo::load_u16(rdram, object + cells::object::flags);
        if ((flags & cells::object::flag_hidden) != 0 || (flags & cells::object::flag_drawable) == 0) continue;
        if (!box_overlaps(rdram, object + cells::object::box_min, view)) continue;
        if (abi::call(rdram, ctx, view_helper_a, {camera + camera::frustum_planes, object + cells::object::box_min}) == 0)
            continue;
        // Objects without the sorted flag are drawn now. Sorted ones are appended to the world's
        // model list, and once that list holds 64 they are dropped.
        if ((flags & cells::object::flag_sorted) == 0)
            abi::call(rdram, ctx, gfx_draw_obj_model, {object});
        else
            append_capped(rdram, world + cells::world::model_list, world + cells::world::model_list_count, object);
    }
}

}  // namespace game::world_pass
