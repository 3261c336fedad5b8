// One row of the three-column score table: the header with the column labels, or a contestant's
// score in the selected mode's own formatting beside its second and third ranking keys. The
// rows have no handlers; the default object behaviour lays them out and draws them.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/popup_records.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ps = player_slot;

constexpr std::uint32_t second_label = 0x800F36A0;
constexpr std::uint32_t third_label = 0x800F36C0;
constexpr std::uint32_t number_format = 0x800F78AC;
// Each column's height is the size argument times this factor.
constexpr std::uint32_t row_height_factor = 0x800F78B0;
// Column 0 is moved down by (this base minus size) times the next factor; the other columns stay
// at zero.
constexpr std::uint32_t first_offset_base = 0x800F78B4;
constexpr std::uint32_t first_offset_factor = 0x800F78B8;
constexpr std::uint32_t value_colour = popup::choice_colour;  // red, green, blue bytes

constexpr std::uint32_t mode_label = 0x0C;  // in the mode's 28-byte entry
constexpr std::uint32_t column_style = 0x12;
constexpr std::uint32_t label_style = 0x4;
constexpr std::uint32_t value_style = 0xC;
// Bytes reserved for each value's text buffer.
constexpr std::uint32_t value_length = 20;
constexpr std::uint32_t columns = 3;

using screen_helpers::call;

// ORs bits into the style word, leaving any bits already set.
void add_style(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t bits) {
    vexo::store_u32(rdram, obj + uiobj::style, vexo::load_u32(rdram, obj + uiobj::style) | bits);
}

// Creates an object and attaches it under parent before returning it.
std::uint32_t new_child(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t parent) {
    const std::uint32_t obj = call(rdram, ctx, ui_obj_new, {});
    call(rdram, ctx, ui_obj_attach, {parent, obj});
    return obj;
}

}  // namespace

// Arguments: contestant number (0 or out of range gives a header-only row), labels flag, values
// flag, column width, and the text size as a float in the first stack slot.
GAME_FUNCTION(score_row_build) {
    const auto contestant = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const bool labels = vexo::arg_u32(ctx, 1) != 0;
    const bool values = vexo::arg_u32(ctx, 2) != 0;
    const std::uint32_t width = vexo::arg_u32(ctx, 3);
    const float size = std::bit_cast<float>(vexo::stack_arg_u32(rdram, ctx, 0));
    // The selected mode is read once and chooses both the first label and the first value's
    // formatting.
    const std::int32_t mode = vexo::load_s32(rdram, game_state::state_selected_mode);

    // The row root is created unattached; the caller receives it and must place it.
    const std::uint32_t row = call(rdram, ctx, ui_obj_new, {});
    std::uint32_t column[columns];
    // All three columns start at relative (0,0) with the same width and height, and each gets the
    // column style bits.
    for (std::uint32_t& c : column) {
        c = new_child(rdram, ctx, row);
        vexo::store_f32(rdram, c + uiobj::rel_x, 0.0f);
        vexo::store_f32(rdram, c + uiobj::rel_y, 0.0f);
        vexo::store_u32(rdram, c + uiobj::rel_w, width);
        vexo::store_f32(rdram, c + uiobj::rel_h, size * vexo::load_f32(rdram, row_height_factor));
        add_style(rdram, c, column_style);
    }
    vexo::store_f32(rdram, column[0] + uiobj::rel_y,
                    (vexo::load_f32(rdram, first_offset_base) - size) * vexo::load_f32(rdram, first_offset_factor));

    // The values flag goes with a contestant's row only: the header row reads no record.
    const bool has_record = contestant >= 1 && contestant <= static_cast<std::int32_t>(ps::count);
    const std::uint32_t rec = has_record ? ps::record(static_cast<std::uint32_t>(contestant)) : 0;
    // The mode entry is looked up only when labels are wanted; if the lookup gives 0, the first
    // label word is 0.
    const std::uint32_t mode_entry = labels ? call(rdram, ctx, id_table28_slot, {static_cast<std::uint32_t>(mode)}) : 0;
    const std::uint32_t label_words[columns] = {mode_entry != 0 ? vexo::load_u32(rdram, mode_entry + mode_label) : 0,
                                                second_label, third_label};
    const std::uint32_t keys[columns] = {ps::key1, ps::key2, ps::key3};
    for (std::uint32_t i = 0; i < columns; ++i) {
        // Within a column the label child is attached before the value child.
        if (labels) {
            const std::uint32_t label = new_child(rdram, ctx, column[i]);
            vexo::store_u32(rdram, label + uiobj::text2, label_words[i]);
            add_style(rdram, label, label_style);
        }
        if (values && has_record) {
            const std::uint32_t value = new_child(rdram, ctx, column[i]);
            const std::uint32_t text = call(rdram, ctx, obj_alloc_text, {value, value_length});
            add_style(rdram, value, value_style);
            const std::uint32_t key = vexo::load_u32(rdram, rec + keys[i]);
            // Column 0 shows key1 through text_format_value for the mode; columns 1 and 2 print
            // key2 and key3 with number_format and then measure the text.
            if (i == 0) {
                call(rdram, ctx, strcpy,
                     {text, call(rdram, ctx, text_format_value, {static_cast<std::uint32_t>(mode), key})});
            } else {
                call(rdram, ctx, sprintf, {text, number_format, key});
                call(rdram, ctx, text_measure_pass, {text});
            }
            // Copies the three colour bytes into the value object; any byte after them is left as
            // it was.
            for (std::uint32_t c = 0; c < 3; ++c)
                vexo::store_u8(rdram, value + uiobj::colour + c, vexo::load_u8(rdram, value_colour + c));
        }
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(row));
}

}  // namespace game
