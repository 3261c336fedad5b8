// The 2D drawing routines that screens call for what is not a front-end object: a stretched
// image in a rectangle, a rectangular border, free text with alignment and colour, text with
// inline icons, the row of collected pieces and the markers beside a selection.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "../gfx/gfx2d_records.hpp"
#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "frontend_calls.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using frontend::random_between;
using frontend::shake_offset;
using frontend::image_size;
using frontend::ImageSize;

// Game data: float constants and the tables these routines read.
namespace k {
constexpr std::uint32_t image_shake_x = 0x800F5B8C;
constexpr std::uint32_t image_shake_y = 0x800F5B90;
constexpr std::uint32_t tinted_alpha_limit = 0x800F5B94;
constexpr std::uint32_t tinted_alpha_factor = 0x800F5B98;
constexpr std::uint32_t image_alpha_limit = 0x800F5B9C;
constexpr std::uint32_t image_alpha_factor = 0x800F5BA0;
constexpr std::uint32_t stretch_no_width = 0x800F5BA4;
constexpr std::uint32_t stretch_no_height = 0x800F5BA8;
constexpr std::uint32_t smallest_image_scale = 0x800F5BAC;
constexpr std::uint32_t border_shake = 0x800F5BB0;
constexpr std::uint32_t border_rounding = 0x800F5BB4;
constexpr std::uint32_t border_alpha_limit = 0x800F5BB8;
constexpr std::uint32_t border_alpha_factor = 0x800F5BBC;
constexpr std::uint32_t smallest_text_scale = 0x800F5BC4;
constexpr std::uint32_t text_centring = 0x800F5BC8;  // added to a line's width, and the centring factor
constexpr std::uint32_t text_alpha = 0x800F5BCC;
constexpr std::uint32_t icon_tags = 0x800F5BD0;  // three strings, 4 bytes apart
constexpr std::uint32_t rich_smallest_scale = 0x800F5BE4;
constexpr std::uint32_t rich_width_margin = 0x800F5BE8;
constexpr std::uint32_t rich_centring = 0x800F5BEC;
constexpr std::uint32_t rich_right_margin = 0x800F5BF0;
constexpr std::uint32_t icon_alpha = 0x800F5BF4;
constexpr std::uint32_t chunk_alpha = 0x800F5BF8;
constexpr std::uint32_t piece_table = 0x800F8094;  // 8-byte entries, 1..5
constexpr std::uint32_t background_alpha_limit = 0x800F80C4;
constexpr std::uint32_t background_alpha_factor = 0x800F80C8;
constexpr std::uint32_t piece_rounding = 0x800F80D0;  // f64
constexpr std::uint32_t piece_alpha_limit = 0x800F80D8;
constexpr std::uint32_t piece_alpha_factor = 0x800F80DC;
constexpr std::uint32_t marker_width = 0x800F5708;
constexpr std::uint32_t marker_height = 0x800F570C;
constexpr std::uint32_t pulse_frequency = 0x800F5718;
constexpr std::uint32_t pulse_amplitude = 0x800F5720;  // f64
constexpr std::uint32_t pulse_centre = 0x800F5728;     // f64
constexpr std::uint32_t marker_centring = 0x800F5730;
constexpr std::uint32_t right_marker_offset = 0x800F5734;
}  // namespace k

constexpr std::uint32_t shake_flags = 0x801659C8;  // u16, bit 0
constexpr std::uint16_t shake_bit = 0x1;
constexpr std::uint32_t frame_counter = 0x80104E70;
constexpr std::uint32_t marker_pulse_step = 10;
constexpr std::uint32_t screen_y_factor = gfx2d::screen_y_factor;
constexpr std::uint32_t screen_x_factor = gfx2d::screen_x_factor;

// Images the routines draw.
constexpr std::uint32_t icon_sheet = 3360;  // frames 0-2 inline icons, 4 and 5 side markers
constexpr std::uint32_t left_marker_frame = 5;
constexpr std::uint32_t right_marker_frame = 4;
constexpr std::uint32_t piece_background = 3603;
constexpr std::uint32_t piece_images = 3604;

// The piece table's entries and the record holding the piece mask.
constexpr std::uint32_t first_piece = 1;
constexpr std::uint32_t last_piece = 5;
constexpr std::uint32_t piece_entry_size = 8;
constexpr std::uint32_t piece_frame = 0;
constexpr std::uint32_t piece_dx = 4;  // s16, unscaled pixels
constexpr std::uint32_t piece_dy = 6;
constexpr std::uint32_t piece_mask = 0x6E4;  // byte of the first player object

constexpr std::uint32_t icon_tag_count = 3;
constexpr std::uint32_t icon_tag_stride = 4;
constexpr std::uint8_t less_than = 0x3C;
constexpr std::uint8_t newline = 10;
// The game's chunk buffer holds 200 bytes with the terminating NUL.
constexpr std::uint32_t chunk_buffer_bytes = 200;
constexpr std::uint32_t longest_chunk = chunk_buffer_bytes - 1;

using screen_helpers::bits;
using screen_helpers::f32;
using screen_helpers::put_f32;
std::uint8_t u8(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u8(rdram, addr); }
float as_float(std::uint32_t word) { return std::bit_cast<float>(word); }
float arg_f32(const MipsContext* ctx, unsigned n) { return as_float(vexo::arg_u32(ctx, n)); }
float stack_f32(const std::uint8_t* rdram, const MipsContext* ctx, unsigned n) {
    return as_float(vexo::stack_arg_u32(rdram, ctx, n));
}
std::int32_t trunc(double value) { return abi::truncate_to_s32(value); }
std::uint32_t word(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// The float's conversion to an unsigned word as the compiled code makes it.
std::uint32_t unsigned_trunc(float value) {
    constexpr float two_to_31 = 2147483648.0f;
    if (value >= two_to_31) return word(trunc(value - two_to_31)) | 0x80000000u;
    return word(trunc(value));
}

// Opacity to an alpha byte by a pair of constants: 0 up to 0, 255 from the limit on, the
// scaled opacity between.
std::uint32_t alpha_by(const std::uint8_t* rdram, float opacity, std::uint32_t limit, std::uint32_t factor) {
    if (opacity <= 0.0f) return 0;
    if (opacity >= f32(rdram, limit)) return 255;
    return word(trunc(opacity * f32(rdram, factor)));
}

std::uint32_t clamped_alpha(const std::uint8_t* rdram, float opacity, std::uint32_t factor) {
    return word(std::clamp(trunc(opacity * f32(rdram, factor)), 0, 255));
}

bool shaking(const std::uint8_t* rdram) { return (vexo::load_u16(rdram, shake_flags) & shake_bit) != 0; }

float as_size(std::uint32_t value) { return static_cast<float>(static_cast<std::int32_t>(value)); }

void draw_image_id(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t image, std::uint32_t frame, std::int32_t x,
                   std::int32_t y, float sx, float sy) {
    abi::call(rdram, ctx, gfx2d_draw_image_id, {image, frame, word(x), word(y), bits(sx), bits(sy), 1});
}

float text_width(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t text, std::uint32_t style_id) {
    abi::call(rdram, ctx, gfx2d_text_width, {text, style_id});
    return vexo::fpr_f32(ctx, 0);
}

float draw_text_line(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t text, std::int32_t x, std::int32_t y,
                     std::uint32_t alpha, bool underlaid, float sx, float sy) {
    abi::call(rdram, ctx, gfx2d_draw_string,
              {text, word(x), word(y), alpha, 0, underlaid ? 1u : 0u, bits(sx), bits(sy)});
    return vexo::fpr_f32(ctx, 0);
}

bool line_end(std::uint8_t c) { return c == 0 || c == newline; }

// The arguments both text routines share.
struct TextArgs {
    std::uint32_t text;
    std::uint32_t style_id;
    float x, y;
    float scale_x, scale_y;
    float opacity;
    float align_width;  // > 0 centred in it, < 0 right-aligned in its magnitude, 0 left
    std::uint32_t colour;
};

TextArgs text_args(const std::uint8_t* rdram, const MipsContext* ctx) {
    return {vexo::arg_u32(ctx, 0),    vexo::arg_u32(ctx, 1),    arg_f32(ctx, 2),
            arg_f32(ctx, 3),          stack_f32(rdram, ctx, 0), stack_f32(rdram, ctx, 1),
            stack_f32(rdram, ctx, 2), stack_f32(rdram, ctx, 3), vexo::stack_arg_u32(rdram, ctx, 4)};
}

bool underlaid_style(const std::uint8_t* rdram, std::uint32_t style) {
    return f32(rdram, style + gfx2d::style::shade_x) != 0.0f || f32(rdram, style + gfx2d::style::shade_y) != 0.0f;
}

void clear_underlay_colour(std::uint8_t* rdram) {
    vexo::fill_rdram(rdram, gfx2d::state::record + gfx2d::state::shade_colour, 0, 3);
}

// The index of the icon tag the text at `at` starts with, or -1. A tag matches only where
// its own first character is the less-than sign the text has there.
std::int32_t icon_tag_at(const std::uint8_t* rdram, std::uint32_t at, std::uint32_t* length) {
    for (std::uint32_t tag = 0; tag < icon_tag_count; ++tag) {
        const std::uint32_t s = k::icon_tags + icon_tag_stride * tag;
        if (u8(rdram, s) != less_than) continue;
        std::uint32_t n = 0;
        while (u8(rdram, s + n) != 0 && u8(rdram, s + n) == u8(rdram, at + n)) ++n;
        if (u8(rdram, s + n) == 0) {
            *length = n;
            return static_cast<std::int32_t>(tag);
        }
    }
    return -1;
}

void return_float(MipsContext* ctx, float value) { vexo::set_fpr_f32(ctx, 0, value); }

}  // namespace

// a0 image, a1 frame, a2 rectangle, a3 opacity (f32), stack +0x10 tint or 0.
GAME_FUNCTION(gfx2d_draw_image_at) {
    const std::uint32_t image = vexo::arg_u32(ctx, 0);
    const std::uint32_t frame = vexo::arg_u32(ctx, 1);
    const std::uint32_t rect = vexo::arg_u32(ctx, 2);
    const float opacity = arg_f32(ctx, 3);
    const std::uint32_t tint = vexo::stack_arg_u32(rdram, ctx, 0);
    float dx = 0.0f;
    float dy = 0.0f;
    if (shaking(rdram)) {
        dx = shake_offset(rdram, ctx, k::image_shake_x, screen_x_factor);
        dy = shake_offset(rdram, ctx, k::image_shake_y, screen_y_factor);
    }
    if (tint != 0) {
        abi::call(rdram, ctx, gfx2d_set_combine_forced,
                  {tint, tint, alpha_by(rdram, opacity, k::tinted_alpha_limit, k::tinted_alpha_factor)});
    } else {
        abi::call(rdram, ctx, gfx2d_begin, {alpha_by(rdram, opacity, k::image_alpha_limit, k::image_alpha_factor)});
    }
    const ImageSize s = image_size(rdram, ctx, image, frame);
    const float sx = s.width != 0 ? f32(rdram, rect + 8) / as_size(s.width) : f32(rdram, k::stretch_no_width);
    const float sy = s.height != 0 ? f32(rdram, rect + 12) / as_size(s.height) : f32(rdram, k::stretch_no_height);
    const float smallest = f32(rdram, k::smallest_image_scale);
    if (sx >= smallest && sy >= smallest)
        draw_image_id(rdram, ctx, image, frame, trunc(f32(rdram, rect) + dx), trunc(f32(rdram, rect + 4) + dy), sx, sy);
}

// a0 rectangle, a1 colour, a2 opacity (f32), a3 inner horizontal thickness, stack +0x10
// inner vertical, +0x14 outer horizontal, +0x18 outer vertical extent, +0x1C scale flag.
GAME_FUNCTION(gfx2d_draw_border) {
    const std::uint32_t rect = vexo::arg_u32(ctx, 0);
    const std::uint32_t colour = vexo::arg_u32(ctx, 1);
    const float opacity = arg_f32(ctx, 2);
    auto ix = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    auto iy = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 0));
    auto ox = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 1));
    auto oy = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 2));
    const bool scaled = vexo::stack_arg_u32(rdram, ctx, 3) != 0;
    const float x = f32(rdram, rect);
    const float y = f32(rdram, rect + 4);
    std::int32_t left = trunc(x);
    std::int32_t top = trunc(y);
    std::int32_t right = trunc(x + f32(rdram, rect + 8));
    std::int32_t bottom = trunc(y + f32(rdram, rect + 12));
    if (shaking(rdram)) {
        // One amplitude for both directions; every edge moves, so the border keeps its size.
        const float dx = shake_offset(rdram, ctx, k::border_shake, screen_x_factor);
        const float dy = shake_offset(rdram, ctx, k::border_shake, screen_y_factor);
        left = trunc(static_cast<float>(left) + dx);
        right = trunc(static_cast<float>(right) + dx);
        top = trunc(static_cast<float>(top) + dy);
        bottom = trunc(static_cast<float>(bottom) + dy);
    }
    if (scaled) {
        const float hf = f32(rdram, screen_x_factor);
        const float vf = f32(rdram, screen_y_factor);
        const float r = f32(rdram, k::border_rounding);
        ix = trunc(static_cast<float>(ix) * hf + r);
        ox = trunc(static_cast<float>(ox) * hf + r);
        iy = trunc(static_cast<float>(iy) * vf + r);
        oy = trunc(static_cast<float>(oy) * vf + r);
    }
    std::uint32_t alpha = 0;
    if (opacity >= f32(rdram, k::border_alpha_limit)) {
        alpha = 255;
    } else if (opacity > 0.0f) {
        alpha = unsigned_trunc(opacity * f32(rdram, k::border_alpha_factor)) & 0xFF;
    }
    abi::StackFrame rgba(ctx, 4);
    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u8(rdram, rgba.at(i), u8(rdram, colour + i));
    vexo::store_u8(rdram, rgba.at(3), static_cast<std::uint8_t>(alpha));
    const auto fill = [&](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        abi::call(rdram, ctx, frame_overlay_dl, {0, rgba.at(0), word(l), word(t), word(r), word(b)});
    };
    fill(left - ox, top - oy, right + ox, top + iy);
    fill(left - ox, bottom - iy, right + ox, bottom + oy);
    fill(left - ox, top + iy, left + ix, bottom - iy);
    fill(right - ix, top + iy, right + ox, bottom - iy);
}

// a0 text (may be 0), a1 style id, a2 x, a3 y, stack +0x10 x scale, +0x14 y scale, +0x18
// opacity, +0x1C alignment width (all f32), +0x20 colour or 0; f0 the rightmost x reached.
GAME_FUNCTION(gfx2d_draw_text) {
    const TextArgs a = text_args(rdram, ctx);
    if (a.text == 0) return return_float(ctx, a.x);
    const std::uint32_t style = abi::call(rdram, ctx, gfx2d_text_style, {a.style_id});
    const float vf = f32(rdram, screen_y_factor);
    const float hf = f32(rdram, screen_x_factor);
    const float line_step = f32(rdram, style + gfx2d::style::line_height) * a.scale_y * vf;
    const bool underlaid = underlaid_style(rdram, style);
    const float smallest = f32(rdram, k::smallest_text_scale);
    if (a.scale_x < smallest || a.scale_y < smallest) return return_float(ctx, a.x);
    abi::call(rdram, ctx, gfx2d_reset_select, {a.style_id});
    if (a.colour != 0) abi::call(rdram, ctx, gfx2d_set_colors_rgb, {a.colour, style + gfx2d::style::second_colour});

    float right = a.x;
    float y = a.y;
    for (std::uint32_t line = a.text;;) {
        float xoff = 0.0f;
        if (a.align_width != 0.0f) {
            const float centring = f32(rdram, k::text_centring);
            const float lw = text_width(rdram, ctx, line, a.style_id) * hf * a.scale_x + centring;
            xoff = a.align_width > 0.0f ? std::max(0.0f, a.align_width - lw) * centring
                                        : std::max(0.0f, -a.align_width - lw);
        }
        const std::uint32_t alpha = clamped_alpha(rdram, a.opacity, k::text_alpha);
        right = std::max(right, draw_text_line(rdram, ctx, line, trunc(a.x + xoff), trunc(y), alpha, underlaid,
                                               a.scale_x, a.scale_y));
        y += line_step;
        std::uint32_t end = line;
        while (!line_end(u8(rdram, end))) ++end;
        if (u8(rdram, end) == 0) break;
        line = end + 1;
    }
    clear_underlay_colour(rdram);
    return_float(ctx, right);
}

// As gfx2d_draw_text, with the icon tags drawn as frames of the icon sheet.
GAME_FUNCTION(gfx2d_draw_text_rich) {
    const TextArgs a = text_args(rdram, ctx);
    if (a.text == 0) return return_float(ctx, a.x);
    if (abi::call(rdram, ctx, strchr, {a.text, less_than}) == 0) {
        abi::call(rdram, ctx, gfx2d_draw_text,
                  {a.text, a.style_id, bits(a.x), bits(a.y), bits(a.scale_x), bits(a.scale_y), bits(a.opacity),
                   bits(a.align_width), a.colour});
        return;
    }
    const std::uint32_t style = abi::call(rdram, ctx, gfx2d_text_style, {a.style_id});
    const float vf = f32(rdram, screen_y_factor);
    const float hf = f32(rdram, screen_x_factor);
    // Unlike the plain text, the line step is taken apart from the style's own y scale.
    const float line_step =
        f32(rdram, style + gfx2d::style::line_height) / f32(rdram, style + gfx2d::style::y_scale) * a.scale_y * vf;
    const bool underlaid = underlaid_style(rdram, style);
    const float smallest = f32(rdram, k::rich_smallest_scale);
    if (a.scale_x < smallest || a.scale_y < smallest) return return_float(ctx, a.x);
    if (a.colour != 0) abi::call(rdram, ctx, gfx2d_set_colors_rgb, {a.colour, style + gfx2d::style::second_colour});

    abi::StackFrame chunk(ctx, chunk_buffer_bytes);
    float right = a.x;
    float y = a.y;
    std::uint32_t at = a.text;
    for (;;) {
        float xoff = 0.0f;
        if (a.align_width > 0.0f) {
            const float lw = text_width(rdram, ctx, at, a.style_id) * hf * a.scale_x + f32(rdram, k::rich_width_margin);
            xoff = std::max(0.0f, a.align_width - lw) * f32(rdram, k::rich_centring);
        } else if (a.align_width < 0.0f) {
            const float lw = text_width(rdram, ctx, at, a.style_id) * hf * a.scale_x + f32(rdram, k::rich_right_margin);
            xoff = std::max(0.0f, -a.align_width - lw);
        }
        float cx = a.x + xoff;
        const std::int32_t cy = trunc(y);
        while (!line_end(u8(rdram, at))) {
            if (u8(rdram, at) == less_than) {
                std::uint32_t length = 0;
                const std::int32_t tag = icon_tag_at(rdram, at, &length);
                if (tag < 0) {
                    ++at;  // not a tag: the sign is dropped, what follows is text
                    continue;
                }
                at += length;
                const auto frame = static_cast<std::uint32_t>(tag);
                abi::call(rdram, ctx, gfx2d_begin, {clamped_alpha(rdram, a.opacity, k::icon_alpha)});
                draw_image_id(rdram, ctx, icon_sheet, frame, trunc(cx), cy, hf * a.scale_x, vf * a.scale_y);
                cx += as_size(image_size(rdram, ctx, icon_sheet, frame).width) * hf * a.scale_x;
                continue;
            }
            // A chunk longer than the buffer is cut to fit; the rest of it is skipped.
            std::uint32_t n = 0;
            for (; !line_end(u8(rdram, at)) && u8(rdram, at) != less_than; ++at) {
                if (n < longest_chunk) vexo::store_u8(rdram, chunk.at(n++), u8(rdram, at));
            }
            vexo::store_u8(rdram, chunk.at(n), 0);
            abi::call(rdram, ctx, gfx2d_reset_select, {a.style_id});
            cx = draw_text_line(rdram, ctx, chunk.at(0), trunc(cx), cy, clamped_alpha(rdram, a.opacity, k::chunk_alpha),
                                underlaid, a.scale_x, a.scale_y);
        }
        right = std::max(right, cx);
        y += line_step;
        if (u8(rdram, at) == 0) break;
        ++at;
    }
    clear_underlay_colour(rdram);
    return_float(ctx, right);
}

// a0 x, a1 y (whole pixels), a2 opacity (f32), a3 highlighted piece, stack +0x10 its opacity.
GAME_FUNCTION(hud_draw_image_list) {
    const auto x = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const auto y = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const float opacity = arg_f32(ctx, 2);
    const std::uint32_t highlighted = vexo::arg_u32(ctx, 3);
    const float highlight_opacity = stack_f32(rdram, ctx, 0);
    const float hf = f32(rdram, screen_x_factor);
    const float vf = f32(rdram, screen_y_factor);
    const std::uint32_t player = abi::call(rdram, ctx, table_word_at, {0});
    abi::call(rdram, ctx, gfx2d_begin_cached,
              {alpha_by(rdram, opacity, k::background_alpha_limit, k::background_alpha_factor)});
    draw_image_id(rdram, ctx, piece_background, 0, x, y, hf, vf);
    // Without a first player there is no mask to read: the background stands alone.
    const std::uint8_t mask = player != 0 ? u8(rdram, player + piece_mask) : 0;
    const double rounding = vexo::load_f64(rdram, k::piece_rounding);
    for (std::uint32_t i = first_piece; i <= last_piece; ++i) {
        if ((mask & (1u << (i - 1))) == 0) continue;
        const std::uint32_t entry = k::piece_table + piece_entry_size * i;
        const float dx = vexo::load_s16(rdram, entry + piece_dx);
        const float dy = vexo::load_s16(rdram, entry + piece_dy);
        const std::int32_t px = trunc(static_cast<double>(static_cast<float>(x) + dx * hf) + rounding);
        const std::int32_t py = trunc(static_cast<double>(static_cast<float>(y) + dy * vf) + rounding);
        const float op = i == highlighted ? highlight_opacity : opacity;
        abi::call(rdram, ctx, gfx2d_begin_cached, {alpha_by(rdram, op, k::piece_alpha_limit, k::piece_alpha_factor)});
        draw_image_id(rdram, ctx, piece_images, vexo::load_u32(rdram, entry + piece_frame), px, py, hf, vf);
    }
}

// a0 rectangle, a1 gap (fraction of the width), a2 vertical position (fraction of the height),
// a3 opacity (f32), stack +0x10 left flag, +0x14 right flag, +0x18 swap flag, +0x1C pulse flag.
GAME_FUNCTION(ui_draw_side_markers) {
    const std::uint32_t rect = vexo::arg_u32(ctx, 0);
    const float gap = arg_f32(ctx, 1);
    const float position = arg_f32(ctx, 2);
    float opacity = arg_f32(ctx, 3);
    const bool left = vexo::stack_arg_u32(rdram, ctx, 0) != 0;
    const bool right = vexo::stack_arg_u32(rdram, ctx, 1) != 0;
    const bool swapped = vexo::stack_arg_u32(rdram, ctx, 2) != 0;
    const bool pulse = vexo::stack_arg_u32(rdram, ctx, 3) != 0;
    const float hf = f32(rdram, screen_x_factor);
    const float mw = hf * f32(rdram, k::marker_width);
    const float mh = f32(rdram, k::marker_height) * hf;
    if (pulse) {
        const double t = static_cast<double>(vexo::load_u32(rdram, frame_counter) * marker_pulse_step);
        vexo::set_fpr_f32(ctx, 12, static_cast<float>(static_cast<double>(f32(rdram, k::pulse_frequency)) * t));
        abi::call(rdram, ctx, sinf, {});
        const double sine = vexo::fpr_f32(ctx, 0);
        opacity = static_cast<float>(
            (vexo::load_f64(rdram, k::pulse_amplitude) * sine + vexo::load_f64(rdram, k::pulse_centre)) * opacity);
    }
    const float x = f32(rdram, rect);
    const float w = f32(rdram, rect + 8);
    const float my = f32(rdram, rect + 4) + f32(rdram, rect + 12) * position - mh * f32(rdram, k::marker_centring);
    abi::StackFrame marker(ctx, 16);
    const auto draw = [&](std::uint32_t frame, float mx) {
        put_f32(rdram, marker.at(0), mx);
        put_f32(rdram, marker.at(4), my);
        put_f32(rdram, marker.at(8), mw);
        put_f32(rdram, marker.at(12), mh);
        abi::call(rdram, ctx, gfx2d_draw_image_at, {icon_sheet, frame, marker.at(0), bits(opacity), 0});
    };
    if (left) draw(swapped ? right_marker_frame : left_marker_frame, x - gap * w - mw);
    if (right)
        draw(swapped ? left_marker_frame : right_marker_frame, x + w * (gap + f32(rdram, k::right_marker_offset)));
}

}  // namespace game
