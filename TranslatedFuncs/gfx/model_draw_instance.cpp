/*
 * Implements the model_draw functions on top of the model_instance appends and the model_parts
 * lookups. draw first checks that the frame list has room, then appends the placement (the matrix,
 * then segment 2), then walks the parts in index order. For each part, the caller's set_up decides
 * whether that part's list is called.
 */
#include <initializer_list>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "model_draw.hpp"
#include "model_instance.hpp"

namespace game::model_draw {

void append_segment2(std::uint8_t* rdram, MipsContext* ctx, const Instance& instance) {
    // A segment-2 base of 0 falls back to chunk 0 of the source block.
    model_instance::append_segment2(rdram, instance.segment2_base != 0
                                               ? instance.segment2_base
                                               : model_parts::default_segment2_base(rdram, ctx, instance.source_handle));
}

void append_placement(std::uint8_t* rdram, MipsContext* ctx, const Instance& instance) {
    model_instance::append_matrix(rdram, instance.matrix, instance.segment1_flag);
    append_segment2(rdram, ctx, instance);
}

void draw_parts(std::uint8_t* rdram, MipsContext* ctx, const Instance& instance, const PartSetUp& set_up) {
    const std::uint32_t block = model_parts::block_of(rdram, instance.model_handle);
    const std::int32_t parts = model_parts::part_count(rdram, block);
    for (std::int32_t i = 0; i < parts; ++i) {
        const model_parts::Part part = model_parts::part(rdram, ctx, block, i);
        // The lights go out once, using part 0's material, before set_up runs, so they are sent
        // even when part 0 is skipped. A count of 0 or below sends no lights.
        if (i == 0) abi::call(rdram, ctx, game::gfx_lights, {instance.matrix, instance.lights, part.material});
        if (set_up(i, part)) model_instance::append_part_list(rdram, ctx, part.display_list);
    }
}

void draw(std::uint8_t* rdram, MipsContext* ctx, const Instance& instance, const PartSetUp& set_up) {
    // Without room, nothing at all is appended, not even the placement.
    if (!model_instance::list_has_room(rdram)) return;
    append_placement(rdram, ctx, instance);
    draw_parts(rdram, ctx, instance, set_up);
}

bool set_up_material(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t material_record, std::int32_t selector) {
    // The selector's bit pattern is passed unchanged, so -1 arrives as 0xFFFFFFFF.
    return abi::call(rdram, ctx, game::gfx_material, {material_record, static_cast<std::uint32_t>(selector)}) != 0;
}

}  // namespace game::model_draw
