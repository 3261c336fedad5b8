// The controller-pak screen's creators, one per operation, and the grid of its sixteen file
// slots: two rows of eight, each slot with its number and page texts.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "pak_screen_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace tp = uitemplate;
using vexo::load_u32;
using vexo::store_u32;

// Cartridge data: the screen's object definitions and the slot's.
constexpr std::uint32_t screen_definitions = 0x00440A68;
// The number of definitions passed to ui_obj_create, along with the screen's mode.
constexpr std::uint32_t screen_definition_count = 18;
constexpr std::uint32_t slot_definition = 0x800F7F54;
// f32 game data of the grid: a slot's offset from its left neighbour, a new row's offset, and
// every slot's width and height.
constexpr std::uint32_t column_step = 0x800F7FAC;
constexpr std::uint32_t row_step = 0x800F7FA8;
constexpr std::uint32_t slot_width = 0x800F7FB0;
constexpr std::uint32_t slot_height = 0x800F7FB4;

// These ids are looked up in the created screen. The port panel gets the port selector, whose
// items start at id 6, and the list object gets the slot grid.
constexpr std::uint32_t port_panel_id = 3;
constexpr std::uint32_t list_id = 26;
constexpr std::uint32_t first_port_item_id = 6;
// Slot i gets the id 10 + i, so the sixteen slots take ids 10 to 25. The page builder focuses a
// slot by the same sum of entry index and this base.
constexpr std::uint32_t first_slot_id = 10;
constexpr std::uint32_t pages_text_id = 27;
constexpr std::uint32_t number_text_id = 28;
constexpr std::uint32_t slot_columns = 8;
constexpr std::uint32_t slot_count = 16;
// One of these is ORed into each slot's copied style. Column 0 gets style_starts_row and every
// other column gets style_continues_row.
constexpr std::uint32_t style_continues_row = 0xA0;
constexpr std::uint32_t style_starts_row = 0x10;
constexpr std::uint32_t slot_text_style = 6;
constexpr std::uint32_t slot_text_style_bits = 0x2;
constexpr float number_text_y = 0.2f;
constexpr float pages_text_y = 0.6f;
constexpr std::uint32_t handler_of_slot_number = 0x00441F70;
constexpr std::uint32_t handler_of_slot_pages = 0x00442040;

// Builds the screen from its definitions in the given mode, fills the port panel and the list,
// then creates a cursor box for the screen and cursor brackets for the list. A cursor word is
// stored only when its owner was created or found, so a zero screen or list skips that store. The
// screen address, which may be zero, is what every creator returns.
std::uint32_t create_screen(std::uint8_t* rdram, MipsContext* ctx, std::int32_t mode) {
    const std::uint32_t screen = abi::call(
        rdram, ctx, ui_obj_create, {screen_definitions, screen_definition_count, static_cast<std::uint32_t>(mode)});
    const std::uint32_t ports = abi::call(rdram, ctx, obj_find_by_id, {screen, port_panel_id});
    const std::uint32_t list = abi::call(rdram, ctx, obj_find_by_id, {screen, list_id});
    abi::call(rdram, ctx, ui_add_port_selector, {ports, first_port_item_id});
    abi::call(rdram, ctx, pak_build_slot_grid, {list});
    const std::uint32_t box = abi::call(rdram, ctx, ui_cursor_box_create, {});
    abi::call(rdram, ctx, ui_obj_attach, {screen, box});
    if (screen != 0) store_u32(rdram, screen + uiobj::cursor, box);
    const std::uint32_t brackets = abi::call(rdram, ctx, ui_cursor_brackets_create, {});
    abi::call(rdram, ctx, ui_obj_attach, {list, brackets});
    if (list != 0) store_u32(rdram, list + uiobj::cursor, brackets);
    return screen;
}

// Creates a text object with the given id and handler and attaches it to the slot. It then sets
// the text's style, places it at x 0 and the given y through ui_obj_set_words_28, and adds
// slot_text_style_bits to its style. The number text sits at y 0.2, above the pages text at 0.6.
void add_slot_text(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t slot, std::uint32_t id, std::uint32_t handler,
                   float y) {
    const std::uint32_t text = abi::call(rdram, ctx, ui_obj_create_handler0, {id, handler});
    abi::call(rdram, ctx, ui_obj_attach, {slot, text});
    store_u32(rdram, text + uiobj::text_style, slot_text_style);
    abi::call(rdram, ctx, ui_obj_set_words_28,
              {text, std::bit_cast<std::uint32_t>(0.0f), std::bit_cast<std::uint32_t>(y)});
    store_u32(rdram, text + uiobj::style, load_u32(rdram, text + uiobj::style) | slot_text_style_bits);
}

}  // namespace

GAME_FUNCTION(pak_screen_create_check) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(create_screen(rdram, ctx, pakscreen::mode::startup_check)));
}

GAME_FUNCTION(pak_screen_create_manage) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(create_screen(rdram, ctx, pakscreen::mode::startup_manage)));
}

GAME_FUNCTION(pak_screen_create_load) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(create_screen(rdram, ctx, pakscreen::mode::load)));
}

GAME_FUNCTION(pak_screen_create_delete) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(create_screen(rdram, ctx, pakscreen::mode::manage)));
}

// a0 is the list; nothing is built when it is zero. A single stack definition is reused, and each
// pass first copies the whole slot definition into it word by word, so no edit from the previous
// slot carries over.
GAME_FUNCTION(pak_build_slot_grid) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    if (list == 0) return;
    abi::StackFrame frame(ctx, tp::size);
    const std::uint32_t def = frame.at(0);
    for (std::uint32_t i = 0; i < slot_count; ++i) {
        // For i = 11 this gives column 3, row 1 and id 21; because the column is nonzero, it is
        // offset by column_step from its left neighbour. For i = 8 it is column 0, row 1, so it
        // starts a row and takes row_step. Slot 0 keeps the definition's own offsets.
        const std::uint32_t column = i % slot_columns;
        const std::uint32_t row = i / slot_columns;
        for (std::uint32_t w = 0; w < tp::size; w += 4) store_u32(rdram, def + w, load_u32(rdram, slot_definition + w));
        store_u32(rdram, def + tp::id, first_slot_id + i);
        const std::uint32_t style = load_u32(rdram, def + tp::style);
        store_u32(rdram, def + tp::style, style | (column != 0 ? style_continues_row : style_starts_row));
        if (column != 0)
            store_u32(rdram, def + tp::rel_x, load_u32(rdram, column_step));
        else if (row > 0)
            store_u32(rdram, def + tp::rel_y, load_u32(rdram, row_step));
        // Every slot gets the same width and height, wherever it sits.
        store_u32(rdram, def + tp::rel_w, load_u32(rdram, slot_width));
        store_u32(rdram, def + tp::rel_h, load_u32(rdram, slot_height));
        // The slot index i goes in the third argument. Each slot is attached to the list before
        // its number and pages texts are added to it.
        const std::uint32_t slot = abi::call(rdram, ctx, ui_obj_create_full, {0, 0, i, def});
        abi::call(rdram, ctx, ui_obj_attach, {list, slot});
        add_slot_text(rdram, ctx, slot, number_text_id, handler_of_slot_number, number_text_y);
        add_slot_text(rdram, ctx, slot, pages_text_id, handler_of_slot_pages, pages_text_y);
    }
}

}  // namespace game
