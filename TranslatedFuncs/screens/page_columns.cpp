// The page rows' three text columns. The rows of a page have no objects of their own: the same
// three columns are refilled and drawn once per row.

#include "page_columns.hpp"

#include <array>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "page_sequence_records.hpp"
#include "vexo/memory.hpp"

namespace game::page_sequence {
namespace {

// The character code of TAB, passed to strchr to find the column breaks.
constexpr std::uint32_t tab = 9;

// The three columns are reached from the first through each column's link_a4 word, the chain that
// create_columns sets up.
std::array<std::uint32_t, 3> columns_of(const std::uint8_t* rdram, std::uint32_t first) {
    const std::uint32_t second = vexo::load_u32(rdram, first + uiobj::link_a4);
    return {first, second, vexo::load_u32(rdram, second + uiobj::link_a4)};
}

std::uint32_t text_of(const std::uint8_t* rdram, std::uint32_t column) {
    return vexo::load_u32(rdram, column + uiobj::text);
}

// Cuts `text` at its first TAB and copies what followed into `into`; nothing without a TAB.
void carry_after_tab(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t text, std::uint32_t into) {
    // strchr returns 0 when the text has no TAB, and the text is then left whole.
    const std::uint32_t at = abi::call(rdram, ctx, strchr, {text, tab});
    if (at == 0) return;
    // The TAB is overwritten with a terminator, which ends the source column, and the text after
    // it moves to the next column.
    vexo::store_u8(rdram, at, 0);
    abi::call(rdram, ctx, strcpy, {into, at + 1});
}

}  // namespace

std::uint32_t create_columns(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner) {
    std::array<std::uint32_t, 3> cols{};
    for (std::uint32_t& col : cols) {
        col = abi::call(rdram, ctx, ui_obj_new, {});
        abi::call(rdram, ctx, ui_obj_attach, {owner, col});
        abi::call(rdram, ctx, obj_alloc_text, {col, column_text_bytes});
    }
    // Only the second and third columns get an extra style bit; the first keeps the default style.
    vexo::store_u32(rdram, cols[1] + uiobj::style, vexo::load_u32(rdram, cols[1] + uiobj::style) | second_column_style);
    vexo::store_u32(rdram, cols[2] + uiobj::style, vexo::load_u32(rdram, cols[2] + uiobj::style) | third_column_style);
    // Only two links are set; the third column's link_a4 is never followed.
    vexo::store_u32(rdram, cols[0] + uiobj::link_a4, cols[1]);
    vexo::store_u32(rdram, cols[1] + uiobj::link_a4, cols[2]);
    return cols[0];
}

void split_into_columns(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t first, std::uint32_t text) {
    const auto cols = columns_of(rdram, first);
    // The later columns are emptied first so that a text with fewer TABs leaves no text from the
    // previous row; "A\tB" ends as "A", "B" and "".
    vexo::store_u8(rdram, text_of(rdram, cols[1]), 0);
    vexo::store_u8(rdram, text_of(rdram, cols[2]), 0);
    abi::call(rdram, ctx, strcpy, {text_of(rdram, cols[0]), text});
    // The order matters: the second carry splits what the first carry put into column two, so
    // "A\tB\tC" first gives "A" and "B\tC", then "A", "B" and "C".
    carry_after_tab(rdram, ctx, text_of(rdram, cols[0]), text_of(rdram, cols[1]));
    carry_after_tab(rdram, ctx, text_of(rdram, cols[1]), text_of(rdram, cols[2]));
}

void lay_out_columns(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t first) {
    for (const std::uint32_t col : columns_of(rdram, first)) {
        // The four words from rel_x are zeroed on every column before the layout message, so each
        // layout starts from the same state.
        for (std::uint32_t off = 0; off < 16; off += 4) vexo::store_u32(rdram, col + uiobj::rel_x + off, 0);
        abi::call(rdram, ctx, obj_send_message, {col, uimsg::layout, 0, 0});
    }
}

float tallest_column(const std::uint8_t* rdram, std::uint32_t first) {
    float tallest = 0.0f;
    bool any = false;
    for (const std::uint32_t col : columns_of(rdram, first)) {
        const float h = vexo::load_f32(rdram, col + uiobj::h);
        // The any flag makes the first height count even when it is not positive.
        if (!any || h > tallest) tallest = h;
        any = true;
    }
    return tallest;
}

// The columns are visible only while their own draw messages run; the visible bit is set on all
// three beforehand and cleared on all three afterwards.
void draw_columns_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t first, float y) {
    const auto cols = columns_of(rdram, first);
    for (const std::uint32_t col : cols) {
        vexo::store_u32(rdram, col + uiobj::state, vexo::load_u32(rdram, col + uiobj::state) | uiobj::state_visible);
        vexo::store_f32(rdram, col + uiobj::y, y);
    }
    for (const std::uint32_t col : cols) abi::call(rdram, ctx, obj_send_message, {col, uimsg::draw, 0, 0});
    for (const std::uint32_t col : cols)
        vexo::store_u32(rdram, col + uiobj::state, vexo::load_u32(rdram, col + uiobj::state) & ~uiobj::state_visible);
}

}  // namespace game::page_sequence
