/*
 * Appends the per-instance commands to the frame's display list through gbi::append. It also
 * guards model draws with a free-space check measured in 8-byte commands.
 */
#include "model_instance.hpp"

#include "dl_count.hpp"
#include "dl_words.hpp"
#include "gfx_state_records.hpp"
#include "vexo/memory.hpp"

namespace game::model_instance {

namespace {

constexpr std::uint32_t room_for_a_model = 3000;

}  // namespace

void append_matrix(std::uint8_t* rdram, std::uint32_t matrix, std::uint32_t segment1_flag) {
    // A non-zero flag sends the matrix to segment 1 instead of loading it as the model-view
    // matrix.
    gbi::append(rdram, segment1_flag != 0 ? gbi::moveword_segment1 : gbi::mtx_load_modelview, matrix);
}

void append_segment2(std::uint8_t* rdram, std::uint32_t base) { gbi::append(rdram, gbi::moveword_segment2, base); }

void append_part_list(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t list) {
    gbi::append(rdram, gbi::call_dl, list);
    // Each called list is counted right after its call is appended.
    gfx_counting::count_drawn_list(rdram, ctx, list);
}

bool list_has_room(const std::uint8_t* rdram) {
    const std::uint32_t start =
        vexo::load_u32(rdram, vexo::load_u32(rdram, gfx_state::frame_record) + gfx_state::frame_list_start);
    // The used count is the bytes between the list start and dl_ptr divided by 8. For example, a
    // capacity of 10000 with 7500 used leaves 2500, which is below 3000, so the result is false.
    const std::uint32_t used = (vexo::load_u32(rdram, gfx_state::dl_ptr) - start) >> 3;
    return vexo::load_u32(rdram, gfx_state::list_capacity) - used >= room_for_a_model;
}

}  // namespace game::model_instance
