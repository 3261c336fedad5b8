/*
 * Builds one editor row out of three UI objects: a row that carries the row handler, a plain label
 * with no handler, and a value object that carries the value handler. The label and value are
 * attached to the row before the row is sized, placed and styled. The row goes onto the parent
 * last, so the parent receives it already complete.
 */
#include "record_editor_rows.hpp"

#include <bit>

#include "../frontend/frontend_records.hpp"
#include "../frontend/popup_records.hpp"
#include "game/functions.hpp"
#include "menu_screen_steps.hpp"
#include "screen_helpers.hpp"
#include "vexo/memory.hpp"

namespace game::editor_rows {
namespace {

using menu_screen::call;

// Rows take the whole width and an eleventh of the height, a little in from the left.
constexpr float row_width = 0.95f;
constexpr float row_height = 0.09090909f;
constexpr float row_left = 0.025f;
constexpr std::uint32_t row_style = 0x11;
constexpr std::uint32_t label_style = 0x4;
constexpr std::uint32_t value_style = 0xC;

using screen_helpers::bits;

// ORs the new bits into the object's style word, so any bits already set stay on.
void add_style(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t bits_to_set) {
    vexo::store_u32(rdram, obj + uiobj::style, vexo::load_u32(rdram, obj + uiobj::style) | bits_to_set);
}

}  // namespace

std::uint32_t build(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t parent, const Row& r) {
    const std::uint32_t row = call(rdram, ctx, ui_obj_create_handler0, {0, r.handler});
    const std::uint32_t label = call(rdram, ctx, ui_obj_create_handler0, {0, 0});
    const std::uint32_t value = call(rdram, ctx, ui_obj_create_handler0, {0, r.value_handler});
    call(rdram, ctx, ui_obj_attach, {row, label});
    call(rdram, ctx, ui_obj_attach, {row, value});
    call(rdram, ctx, ui_obj_set_words_30, {row, bits(row_width), bits(row_height)});
    call(rdram, ctx, ui_obj_set_words_28, {row, bits(row_left), bits(0.0f)});
    add_style(rdram, row, row_style);
    vexo::store_u32(rdram, label + uiobj::text, r.label);
    add_style(rdram, label, label_style);
    add_style(rdram, value, value_style);
    // Copies three bytes of the popup's choice colour into the value's colour field; any later
    // byte of that field keeps its value.
    for (std::uint32_t i = 0; i < 3; ++i)
        vexo::store_u8(rdram, value + uiobj::colour + i, vexo::load_u8(rdram, popup::choice_colour + i));
    call(rdram, ctx, ui_obj_attach, {parent, row});
    return row;
}

}  // namespace game::editor_rows
