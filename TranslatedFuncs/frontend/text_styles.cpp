// Text styles and fonts by number beyond the accessors of the 2D drawing, and the measures
// of a string's first line and of one character in a style.

#include <cstdint>

#include "../gfx/gfx2d_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint8_t end_of_text = 0;
constexpr std::uint8_t newline = 10;

std::uint32_t or_one(std::uint32_t n) { return n == 0 ? 1 : n; }

void return_float(MipsContext* ctx, float value) { vexo::set_fpr_f32(ctx, 0, value); }

// The font record of an effective style record.
std::uint32_t style_font(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t style) {
    return abi::call(rdram, ctx, gfx2d_font_record, {vexo::load_u32(rdram, style + gfx2d::style::font)});
}

}  // namespace

// a0 style number; v0 its record without the low-mode replacement.
GAME_FUNCTION(gfx2d_text_style_record) {
    (void)rdram;
    const std::uint32_t record = gfx2d::style::table + gfx2d::style::size * or_one(vexo::arg_u32(ctx, 0));
    vexo::return_s32(ctx, static_cast<std::int32_t>(record));
}

// a0 font number; f0 (and v0) its second metric.
GAME_FUNCTION(gfx2d_font_metric_b) {
    const std::uint32_t font = gfx2d::font::table + gfx2d::font::size * or_one(vexo::arg_u32(ctx, 0));
    const std::uint32_t bits = vexo::load_u32(rdram, font + gfx2d::font::metric_b);
    vexo::return_s32(ctx, static_cast<std::int32_t>(bits));
    vexo::set_fpr_u32(ctx, 0, bits);
}

// a0 string, a1 style number; f0 the width of the string's first line.
GAME_FUNCTION(gfx2d_text_width) {
    const std::uint32_t text = vexo::arg_u32(ctx, 0);
    const std::uint32_t style_number = vexo::arg_u32(ctx, 1);
    if (text == 0) {
        return_float(ctx, 0.0f);
        return;
    }
    const std::uint32_t style = abi::call(rdram, ctx, gfx2d_text_style, {style_number});
    const std::uint32_t font = style_font(rdram, ctx, style);
    const std::int32_t spacing = abi::truncate_to_s32(vexo::load_f32(rdram, font + gfx2d::font::spacing));
    const std::uint32_t widths = vexo::load_u32(rdram, font + gfx2d::font::width_table);
    if (widths != 0) {
        // Word arithmetic, wrapping as the console's does.
        std::uint32_t sum = 0;
        for (std::uint32_t at = text;; ++at) {
            const std::uint8_t c = vexo::load_u8(rdram, at);
            if (c == end_of_text || c == newline) break;
            sum += vexo::load_u8(rdram, widths + c) + static_cast<std::uint32_t>(spacing);
        }
        return_float(ctx, static_cast<float>(static_cast<std::int32_t>(sum - static_cast<std::uint32_t>(spacing))) *
                              vexo::load_f32(rdram, style + gfx2d::style::scale));
        return;
    }
    // A font without widths: every character of the whole string, newlines included.
    const auto n = static_cast<std::int32_t>(abi::call(rdram, ctx, strlen, {text}));
    const float advance = vexo::load_f32(rdram, style + gfx2d::style::advance);
    return_float(ctx, static_cast<float>(n) * advance +
                          static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(n - 1) *
                                                                       static_cast<std::uint32_t>(spacing))));
}

// a0 character (low byte), a1 style number; f0 the character's width in the style's font.
GAME_FUNCTION(gfx2d_char_width) {
    const auto c = static_cast<std::uint8_t>(vexo::arg_u32(ctx, 0));
    const std::uint32_t style_number = vexo::arg_u32(ctx, 1);
    if (c == end_of_text) {
        return_float(ctx, 0.0f);
        return;
    }
    const std::uint32_t style = abi::call(rdram, ctx, gfx2d_text_style, {style_number});
    const std::uint32_t font = style_font(rdram, ctx, style);
    const std::uint32_t widths = vexo::load_u32(rdram, font + gfx2d::font::width_table);
    return_float(ctx, widths != 0 ? static_cast<float>(vexo::load_u8(rdram, widths + c))
                                  : vexo::load_f32(rdram, style + gfx2d::style::advance));
}

// a0 n; v0 n, or 1 for 0.
GAME_FUNCTION(util_or_one) {
    const std::uint32_t n = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, static_cast<std::int32_t>(n != 0 ? n : abi::call(rdram, ctx, util_return_one, {})));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(util_return_one_b) {
    (void)rdram;
    vexo::return_s32(ctx, 1);
}

}  // namespace game
