// The status bars of a player's view in the one-player game: the value against its
// maximum and the count of the current item's kind against the kind's cap, in cells of 10
// with each bar's number to its right.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "gfx2d_records.hpp"
#include "overlay_player_records.hpp"
#include "segment_bar.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace op = overlay_player;
namespace vr = overlay_player::view_record;

// Each cell stands for 10 units of the bar's fill and capacity.
constexpr std::int32_t cell_units = 10;
// obj_type_short returns this when there is no count. The count bar and its number are then
// skipped.
constexpr std::int32_t no_count = -1;

// Colour words. The count bar passes count_colour for both its filled and beyond cells.
constexpr std::uint32_t empty_colour = 0x801003D8;
constexpr std::uint32_t value_colour = 0x801003DC;
constexpr std::uint32_t over_colour = 0x801003E0;
constexpr std::uint32_t count_colour = 0x801003E4;
constexpr std::uint32_t digit_colour = 0x801029E4;
constexpr std::uint32_t digit_alpha = 0xB2;
constexpr std::uint32_t number_format = 0x800F2BD0;
// Digit font chosen by video mode: mode 0 uses 0xC, any other mode uses 0xB.
constexpr std::uint32_t low_mode_digits = 0xC;
constexpr std::uint32_t high_mode_digits = 0xB;
// The stack frame holds a 32-byte text followed by 12 words of glyph frames for
// hud_text_to_frames.
constexpr std::uint32_t number_text_size = 32;
constexpr std::uint32_t digit_slots = 12;

// f32 layout constants, in screen factors; the gaps are f64.
constexpr std::uint32_t count_bar_rise = 0x800F2BDC;
constexpr std::uint32_t value_bar_drop = 0x800F2BE0;
constexpr std::uint32_t cell_width = 0x800F2BE4;
constexpr std::uint32_t cell_height = 0x800F2BE8;
constexpr std::uint32_t bar_left = 0x800F2BEC;
constexpr std::uint32_t value_gap = 0x800F2BF0;
constexpr std::uint32_t count_gap = 0x800F2BF8;
constexpr std::uint32_t value_digit_scale = 0x800F2C00;
constexpr std::uint32_t count_digit_scale = 0x800F2C74;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
std::uint32_t word(std::int32_t v) { return static_cast<std::uint32_t>(v); }
std::int32_t trunc(float v) { return abi::truncate_to_s32(v); }

// Computed once per call from the view record. count_row is the upper bar, and value_row lies
// value_bar_drop * yf below it.
struct Layout {
    float xf, yf;
    std::int32_t count_row, value_row;  // Y1, Y2
    std::int32_t left;
    std::int32_t cell_width, cell_height;
};

Layout layout_of(const std::uint8_t* rdram, std::uint32_t view) {
    Layout l{};
    l.xf = vexo::load_f32(rdram, gfx2d::screen_x_factor);
    l.yf = vexo::load_f32(rdram, gfx2d::screen_y_factor);
    // The view's bottom edge, truncated after adding y and height.
    const std::int32_t bottom = trunc(vexo::load_f32(rdram, view + vr::y) + vexo::load_f32(rdram, view + vr::height));
    l.count_row = trunc(static_cast<float>(bottom) - l.yf * vexo::load_f32(rdram, count_bar_rise));
    l.value_row = trunc(static_cast<float>(l.count_row) + l.yf * vexo::load_f32(rdram, value_bar_drop));
    l.cell_width = trunc(l.xf * vexo::load_f32(rdram, cell_width));
    l.cell_height = trunc(l.yf * vexo::load_f32(rdram, cell_height));
    // The view's x is truncated before the scaled bar_left offset is added, so both bars start at
    // the same integer x.
    l.left =
        trunc(l.xf * vexo::load_f32(rdram, bar_left) + static_cast<float>(trunc(vexo::load_f32(rdram, view + vr::x))));
    return l;
}

// A bar of cells at `top`; returns the x after its last cell.
std::int32_t draw_cells(std::uint8_t* rdram, MipsContext* ctx, const Layout& l, std::int32_t top, std::int32_t capacity,
                        std::int32_t filled, std::uint32_t full_colour, std::uint32_t beyond_colour,
                        std::uint32_t gap_base) {
    segment_bar::Bar bar;
    bar.x = l.left;
    bar.y = top;
    bar.capacity = capacity;
    bar.filled = filled;
    bar.units = cell_units;
    bar.width = l.cell_width;
    bar.height = l.cell_height;
    // The gap between cells comes from the f64 at gap_base, read through segment_bar::gap.
    bar.gap = segment_bar::gap(rdram, gap_base);
    bar.value_colour = full_colour;
    bar.over_colour = beyond_colour;
    bar.empty_colour = empty_colour;
    return segment_bar::draw(rdram, ctx, bar);
}

// Formats value with number_format and turns the text into glyph frames. It draws them left to
// right from (x, y) with the given spacing, tinted by digit_colour at alpha 0xB2.
void draw_number(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t font, std::int32_t value, std::int32_t x,
                 std::int32_t y, std::uint32_t scale_word, float spacing) {
    abi::StackFrame frame(ctx, number_text_size + 4 * digit_slots);
    const std::uint32_t text = frame.at(0);
    const std::uint32_t glyphs = frame.at(number_text_size);
    abi::call(rdram, ctx, sprintf, {text, number_format, word(value)});
    const std::uint32_t count = abi::call(rdram, ctx, hud_text_to_frames, {text, glyphs});
    abi::call(rdram, ctx, gfx2d_set_combine, {digit_colour, digit_colour, digit_alpha});
    const std::uint32_t scale = vexo::load_u32(rdram, scale_word);
    abi::call(
        rdram, ctx, gfx2d_draw_frames_ltr,
        {font, glyphs, count, bits(static_cast<float>(x)), bits(static_cast<float>(y)), scale, scale, bits(spacing)});
}

}  // namespace

// a0 player record.
GAME_FUNCTION(hud_draw_status_bars) {
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    const std::uint32_t video_mode = abi::call(rdram, ctx, video_mode_word, {});
    // Numbers are drawn 3 pixels below their bar's row in video mode 1, and 1 pixel below in any
    // other mode.
    const std::int32_t number_drop = video_mode == 1 ? 3 : 1;
    const Layout l = layout_of(rdram, vexo::load_u32(rdram, p + op::view));
    const std::uint32_t item = vexo::load_u32(rdram, p + bigrec::cur_kind);
    const auto count = static_cast<std::int32_t>(abi::call(rdram, ctx, obj_type_short, {p, item}));
    // Rounds value / 256 up for positive values: 1 gives 1, 256 gives 1, 257 gives 2. A value of 0
    // or below draws neither bar.
    const std::int32_t n = (vexo::load_s32(rdram, p + bigrec::value) + 0xFF) >> 8;
    if (n <= 0) return;

    const auto maximum = static_cast<std::int32_t>(abi::call(rdram, ctx, obj_scaled_value, {p}));
    const std::int32_t value_top = trunc(static_cast<float>(l.value_row) + 2.0f * l.yf);
    // maximum is the capacity and n the filled amount; any cells beyond it use over_colour.
    const std::int32_t value_end =
        draw_cells(rdram, ctx, l, value_top, maximum, n, value_colour, over_colour, value_gap);
    // The value number starts 2 * xf to the right of the value bar's last cell.
    const std::int32_t value_x = trunc(static_cast<float>(value_end) + 2.0f * l.xf);

    std::int32_t count_x = 0;
    if (count != no_count) {
        const std::uint32_t kind = abi::call(rdram, ctx, obj_type_kind_byte, {p, item});
        const auto cap = static_cast<std::int32_t>(abi::call(rdram, ctx, rec_kind_cap, {p, kind, 1}));
        const std::int32_t count_top = trunc(static_cast<float>(l.count_row) + 2.0f * l.yf);
        const std::int32_t count_end =
            draw_cells(rdram, ctx, l, count_top, cap, std::min(count, cap), count_colour, count_colour, count_gap);
        // The count number starts one xf to the right of the count bar.
        count_x = trunc(static_cast<float>(count_end) + l.xf);
    }

    const std::uint32_t font = video_mode == 0 ? low_mode_digits : high_mode_digits;
    draw_number(rdram, ctx, font, n, value_x, l.value_row + number_drop, value_digit_scale, l.xf);
    if (count != no_count) {
        draw_number(rdram, ctx, font, count, count_x, l.count_row + number_drop, count_digit_scale, l.xf);
    }
}

}  // namespace game
