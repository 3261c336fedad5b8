// The front end's font and text style tables by number (0 taken as 1), and the video
// mode word that chooses a style's low-mode replacement.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "gfx2d_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t default_number = 1;

std::uint32_t number_arg(const MipsContext* ctx) {
    const std::uint32_t n = vexo::arg_u32(ctx, 0);
    return n == 0 ? default_number : n;
}

std::uint32_t font_record(const MipsContext* ctx) { return gfx2d::font::table + gfx2d::font::size * number_arg(ctx); }

std::uint32_t style_record(std::uint32_t n) { return gfx2d::style::table + gfx2d::style::size * n; }

void return_address(MipsContext* ctx, std::uint32_t addr) { vexo::return_s32(ctx, static_cast<std::int32_t>(addr)); }

}  // namespace

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(video_mode_word) {
    vexo::return_s32(ctx, vexo::load_s32(rdram, gfx2d::video_mode));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(util_return_one) {
    (void)rdram;
    vexo::return_s32(ctx, static_cast<std::int32_t>(default_number));
}

// a0 font; v0 and f0 its character width.
GAME_FUNCTION(gfx2d_font_metric_a) {
    const std::uint32_t bits = vexo::load_u32(rdram, font_record(ctx) + gfx2d::font::width);
    vexo::return_s32(ctx, static_cast<std::int32_t>(bits));
    vexo::set_fpr_u32(ctx, 0, bits);
}

// a0 font; v0 its glyph image id.
GAME_FUNCTION(gfx2d_font_image) {
    vexo::return_s32(ctx, vexo::load_s32(rdram, font_record(ctx) + gfx2d::font::image));
}

GAME_FUNCTION(gfx2d_font_record) {
    (void)rdram;
    return_address(ctx, font_record(ctx));
}

// a0 style; v0 its record, or the record it names for the low video mode.
GAME_FUNCTION(gfx2d_text_style) {
    const std::uint32_t record = style_record(number_arg(ctx));
    const std::uint32_t replacement = vexo::load_u32(rdram, record + gfx2d::style::low_mode_style);
    const bool low_mode = abi::call(rdram, ctx, video_mode_word, {}) == 0;
    return_address(ctx, low_mode && replacement != 0 ? style_record(replacement) : record);
}

}  // namespace game
