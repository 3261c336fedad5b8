// Numbers and times of the overlay in the digit font: formatted, turned into glyph
// frames (characters without a glyph are skipped) and drawn as one row.

#include <bit>
#include <cstdint>
#include <initializer_list>

#include "../support/abi.hpp"
#include "digit_font.hpp"
#include "game/functions.hpp"
#include "hud_overlay.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t number_format = 0x800F2BD0;
constexpr std::uint32_t padded_number_format = 0x800F2BC8;
constexpr std::uint32_t time_format = 0x800F2BBC;
constexpr std::uint32_t right_alpha = 0x800F2F4C;
constexpr std::uint32_t left_alpha = 0x800F2EDC;
constexpr std::uint32_t time_alpha = 0x800F2E6C;
constexpr std::uint32_t digit_colour = 0x801029E4;
constexpr std::uint32_t low_mode_font = 0xC;
constexpr std::uint32_t high_mode_font = 0xB;
constexpr std::uint32_t text_bytes = 32;
constexpr std::uint32_t glyph_slots = 12;

enum class Row { rightwards, leftwards };

// a1 x, a2 y, a3 x scale; stack: y scale, alpha factor (floats as bits).
struct Placement {
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t x_scale;
    std::uint32_t y_scale;
    float alpha_factor;
};

Placement placement(std::uint8_t* rdram, MipsContext* ctx) {
    return {vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0),
            std::bit_cast<float>(vexo::stack_arg_u32(rdram, ctx, 1))};
}

// Formats with `format` and its values, then draws the glyphs; f0 is left as the row
// routine gives it.
void draw_digits(std::uint8_t* rdram, MipsContext* ctx, const Placement& at, std::uint32_t alpha_constant, Row row,
                 std::uint32_t format, std::initializer_list<std::int32_t> values) {
    const std::uint32_t font = abi::call(rdram, ctx, video_mode_word, {}) == 0 ? low_mode_font : high_mode_font;
    abi::StackFrame frame(ctx, text_bytes + 4 * glyph_slots);
    const std::uint32_t text = frame.at(0);
    const std::uint32_t glyphs = frame.at(text_bytes);
    const auto word = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    const auto* v = values.begin();
    if (values.size() == 1) {
        abi::call(rdram, ctx, sprintf, {text, format, word(v[0])});
    } else {
        abi::call(rdram, ctx, sprintf, {text, format, word(v[0]), word(v[1])});
    }
    std::uint32_t count = 0;
    for (std::uint32_t c = text; count < glyph_slots && vexo::load_u8(rdram, c) != 0; ++c) {
        const std::int32_t glyph = digit_font::frame_of(vexo::load_u8(rdram, c));
        if (glyph != digit_font::no_frame)
            vexo::store_u32(rdram, glyphs + 4 * count++, static_cast<std::uint32_t>(glyph));
    }
    const std::int32_t alpha = abi::truncate_to_s32(at.alpha_factor * vexo::load_f32(rdram, alpha_constant));
    abi::call(rdram, ctx, gfx2d_set_combine, {digit_colour, digit_colour, static_cast<std::uint32_t>(alpha)});
    const std::uint32_t spacing = hud::bits(hud::screen_x_factor(rdram));
    abi::call(rdram, ctx, row == Row::leftwards ? gfx2d_draw_frames_rtl : gfx2d_draw_frames_ltr,
              {font, glyphs, count, at.x, at.y, at.x_scale, at.y_scale, spacing});
}

}  // namespace

// a0 value; the rest as Placement. The last digit ends at x; f0 the row's left end.
GAME_FUNCTION(hud_draw_number_right) {
    draw_digits(rdram, ctx, placement(rdram, ctx), right_alpha, Row::leftwards, number_format,
                {static_cast<std::int32_t>(vexo::arg_u32(ctx, 0))});
}

// As hud_draw_number_right, drawn from x on; stack +0x18 a leading argument that, when
// positive, goes to the padded format before the value.
GAME_FUNCTION(hud_draw_number_left) {
    const auto value = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const auto leading = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 2));
    const Placement at = placement(rdram, ctx);
    if (leading > 0) {
        draw_digits(rdram, ctx, at, left_alpha, Row::rightwards, padded_number_format, {leading, value});
    } else {
        draw_digits(rdram, ctx, at, left_alpha, Row::rightwards, number_format, {value});
    }
}

// a0 a count of units shown as quotient and remainder by 60, right-aligned at x.
GAME_FUNCTION(hud_draw_time) {
    const auto units = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const abi::DivResult32 split = abi::div_s32_unguarded(units, 60);
    draw_digits(rdram, ctx, placement(rdram, ctx), time_alpha, Row::leftwards, time_format,
                {split.quotient, split.remainder});
}

}  // namespace game
