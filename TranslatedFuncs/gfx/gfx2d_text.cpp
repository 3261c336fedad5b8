// Text strings drawn glyph by glyph from a font's glyph image, with an optional shade pass
// and centring that shrinks a text too wide for the screen.

#include <bit>
#include <cstdint>

#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "gfx2d_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::arg_u32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::stack_arg_u32;

// Passed as the flags argument of scene_image_get when the glyph image is fetched;
// gfx2d_load_pattern passes 0 there instead.
constexpr std::uint32_t glyph_image_flags = 0x10;
constexpr std::uint32_t synchronous = 1;
constexpr std::uint8_t newline = 10;
// Font id whose '$', '^' and '~' glyphs are drawn with the screen factors instead of the pass
// scales.
constexpr std::uint32_t symbol_font = 2;
constexpr std::uint32_t full_alpha = 0xFF;
// Subtracted from the screen width to get the widest a centred text may be before it is shrunk.
// For example, a screen width of 320 gives a limit of 276.
constexpr std::int32_t centring_margin = 44;
// Address of a double; the measured width times this value is how far a centred text's x moves
// left.
constexpr std::uint32_t centring_factor = 0x800F2580;  // f64

// Width factors of a proportional font by character; the drawing pass and the measure of
// the centred text read their own copies.
struct WidthFactors {
    // Each field is the address of an f32 factor, not the factor itself; width_factor loads the
    // chosen one.
    std::uint32_t narrow_punctuation;  // '!' '.'
    // Used only when 'a' or 'A' is followed by 't' or 'T'; l_before_t follows the same rule for
    // 'l' and 'L'.
    std::uint32_t a_before_t;
    std::uint32_t i;
    std::uint32_t l_before_t;
    std::uint32_t m;
    std::uint32_t other;
};
// Read by character_width while drawing; measured_width uses measure_factors, so the two tables
// can give different widths.
constexpr WidthFactors pass_factors{0x800F23E8, 0x800F23E0, 0x800F23D8, 0x800F23DC, 0x800F23E4, 0x800F225C};
constexpr WidthFactors measure_factors{0x800F2578, 0x800F2570, 0x800F2568, 0x800F256C, 0x800F2574, 0x800F23EC};

// These characters take the font's full width with no factor, both in the drawing pass and in the
// measure.
bool is_full_width_symbol(std::uint8_t c) { return c == '$' || c == '&' || c == '~'; }
bool is_t(std::uint8_t c) { return c == 't' || c == 'T'; }
// Both loops stop here, so only the text up to the first newline is drawn or measured.
bool ends_text(std::uint8_t c) { return c == 0 || c == newline; }

// The factor of a character other than the full-width symbols.
float width_factor(const std::uint8_t* rdram, const WidthFactors& k, std::uint8_t c, std::uint8_t next) {
    // The tests run in order and the first match wins. For example, "At" takes a_before_t, "Ab"
    // falls through to other, and 'I' takes k.i whatever follows it.
    std::uint32_t addr = k.other;
    if (c == '!' || c == '.') addr = k.narrow_punctuation;
    else if ((c == 'A' || c == 'a') && is_t(next)) addr = k.a_before_t;
    else if (c == 'I' || c == 'i') addr = k.i;
    else if ((c == 'L' || c == 'l') && is_t(next)) addr = k.l_before_t;
    else if (c == 'M' || c == 'm') addr = k.m;
    return vexo::load_f32(rdram, addr);
}

// Packs the three bytes at rgb_offset in the state record into the top 24 bits, with alpha in the
// low byte. For example, 200, 200, 138 with alpha 0x80 gives 0xC8C88A80.
std::uint32_t rgba(const std::uint8_t* rdram, std::uint32_t rgb_offset, std::uint32_t alpha) {
    const std::uint32_t at = gfx2d::state::record + rgb_offset;
    return static_cast<std::uint32_t>(load_u8(rdram, at)) << 24 | static_cast<std::uint32_t>(load_u8(rdram, at + 1)) << 16 |
           static_cast<std::uint32_t>(load_u8(rdram, at + 2)) << 8 | (alpha & 0xFF);
}

// The pipe sync comes before the colour changes. The environment colour carries the caller's
// alpha, while the primitive colour always uses full alpha.
void append_colours(std::uint8_t* rdram, std::uint32_t env_rgb, std::uint32_t prim_rgb, std::uint32_t alpha) {
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, gbi::set_env_color, rgba(rdram, env_rgb, alpha));
    gbi::append(rdram, gbi::set_prim_color, rgba(rdram, prim_rgb, full_alpha));
}

float state_f32(const std::uint8_t* rdram, std::uint32_t offset) {
    return vexo::load_f32(rdram, gfx2d::state::record + offset);
}

// Float arguments travel as raw 32-bit words in registers and stack slots, so they are
// reinterpreted bit for bit, not converted.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
float f32_of(std::uint32_t v) { return std::bit_cast<float>(v); }

// The fields follow the argument order of gfx2d_draw_string_pass; pass_args reads them and
// call_pass writes them back in that same order.
struct Pass {
    std::uint32_t text;
    float x, y, sx, sy;
    bool shade;
    std::uint32_t alpha;
    std::uint32_t font;
};

// Three cases, in priority order. A nonzero fixed_width flag gives the font width. Otherwise a
// width table gives a per-character byte, used as is. Otherwise the font width is used, multiplied
// by the character's factor except for the full-width symbols. The result is unscaled; the caller
// multiplies it by the pass scale.
float character_width(const std::uint8_t* rdram, std::uint32_t font, std::uint8_t c, std::uint8_t next) {
    const float fixed = vexo::load_f32(rdram, font + gfx2d::font::width);
    if (load_u32(rdram, font + gfx2d::font::fixed_width) != 0) return fixed;
    if (const std::uint32_t table = load_u32(rdram, font + gfx2d::font::width_table); table != 0) {
        return static_cast<float>(load_u8(rdram, table + c));
    }
    return is_full_width_symbol(c) ? fixed : fixed * width_factor(rdram, pass_factors, c, next);
}

float draw_pass(std::uint8_t* rdram, MipsContext* ctx, Pass p) {
    // p is a copy, so the shade offset moves only this pass; the caller's text pass starts from
    // the original x and y.
    if (p.shade) {
        // The shade pass uses the shade colour for both the environment and the primitive colour.
        append_colours(rdram, gfx2d::state::shade_colour, gfx2d::state::shade_colour, p.alpha);
        // The shade offset is scaled by the screen factors, not by the pass's sx and sy.
        p.x += state_f32(rdram, gfx2d::state::shade_x) * vexo::load_f32(rdram, gfx2d::screen_x_factor);
        p.y += state_f32(rdram, gfx2d::state::shade_y) * vexo::load_f32(rdram, gfx2d::screen_y_factor);
    } else {
        append_colours(rdram, gfx2d::state::text_colour, gfx2d::state::second_colour, p.alpha);
    }
    const std::uint32_t image_id = abi::call(rdram, ctx, gfx2d_font_image, {p.font});
    const std::uint32_t handle =
        abi::call(rdram, ctx, scene_image_get, {world::record, image_id, glyph_image_flags, synchronous});
    // With no glyph image nothing is drawn, and the start x is returned, which includes the shade
    // offset on a shade pass.
    if (handle == 0) return p.x;
    const std::uint32_t font = abi::call(rdram, ctx, gfx2d_font_record, {p.font});
    // Spacing scales with sx only, even for the screen-scaled symbols whose glyph width uses cx.
    const float spacing = vexo::load_f32(rdram, font + gfx2d::font::spacing) * p.sx;
    // Computed once for every glyph: truncated to s32, narrowed to s16, then sign-extended. For
    // example, y = -3.7 gives -3, passed as 0xFFFFFFFD.
    const auto y = static_cast<std::uint32_t>(static_cast<std::int16_t>(abi::truncate_to_s32(p.y)));
    const std::uint32_t glyphs = load_u32(rdram, font + gfx2d::font::glyph_table);
    float x = p.x;
    for (std::uint32_t at = p.text; !ends_text(load_u8(rdram, at)); ++at) {
        const std::uint8_t c = load_u8(rdram, at);
        const bool screen_scaled = p.font == symbol_font && (c == '$' || c == '^' || c == '~');
        const float cx = screen_scaled ? vexo::load_f32(rdram, gfx2d::screen_x_factor) : p.sx;
        const float cy = screen_scaled ? vexo::load_f32(rdram, gfx2d::screen_y_factor) : p.sy;
        const float width = character_width(rdram, font, c, load_u8(rdram, at + 1));
        // The glyph table maps each character code to a frame. A character with no_glyph draws
        // nothing, but the pen still advances by its width and the spacing.
        if (const std::uint8_t frame = load_u8(rdram, glyphs + c); frame != gfx2d::font::no_glyph) {
            const auto gx = static_cast<std::uint32_t>(static_cast<std::int16_t>(abi::truncate_to_s32(x)));
            abi::call(rdram, ctx, gfx2d_draw_image, {handle, frame, gx, y, bits(cx), bits(cy), 1});
        }
        // For example, width 8, cx 1.5 and spacing 1 move the pen 13 to the right.
        x += cx * width + spacing;
    }
    // The pen x after the last character, trailing spacing included.
    return x;
}

// The width of a centred text in the current font, ignoring fixed widths, width tables
// and spacing.
float measured_width(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t text, float sx) {
    // The metric comes back in f0, not v0, so it is read from the context after the call.
    abi::call(rdram, ctx, gfx2d_font_metric_a, {load_u32(rdram, gfx2d::current_font)});
    const float f = vexo::fpr_f32(ctx, 0);
    // Characters with factors add factor × sx × state x scale × metric, while full-width symbols
    // add the bare metric, with no scale applied.
    const float s = sx * state_f32(rdram, gfx2d::state::x_scale) * f;
    float w = 0.0f;
    for (std::uint32_t at = text; !ends_text(load_u8(rdram, at)); ++at) {
        const std::uint8_t c = load_u8(rdram, at);
        w += is_full_width_symbol(c) ? f : width_factor(rdram, measure_factors, c, load_u8(rdram, at + 1)) * s;
    }
    return w;
}

Pass pass_args(const std::uint8_t* rdram, const MipsContext* ctx) {
    return {arg_u32(ctx, 0),
            f32_of(arg_u32(ctx, 1)),
            f32_of(arg_u32(ctx, 2)),
            f32_of(arg_u32(ctx, 3)),
            f32_of(stack_arg_u32(rdram, ctx, 0)),
            stack_arg_u32(rdram, ctx, 1) != 0,
            stack_arg_u32(rdram, ctx, 2),
            stack_arg_u32(rdram, ctx, 3)};
}

// The pass is run through the ABI call of gfx2d_draw_string_pass, and its pen x is read back from
// f0.
float call_pass(std::uint8_t* rdram, MipsContext* ctx, const Pass& p, bool shade) {
    abi::call(rdram, ctx, gfx2d_draw_string_pass,
              {p.text, bits(p.x), bits(p.y), bits(p.sx), bits(p.sy), shade ? 1u : 0u, p.alpha, p.font});
    return vexo::fpr_f32(ctx, 0);
}

float shade_then_text(std::uint8_t* rdram, MipsContext* ctx, const Pass& p) {
    // The shade pass runs first so the text is drawn over it; its pen x is thrown away, and the
    // text pass's pen x is returned.
    if (p.shade) call_pass(rdram, ctx, p, true);
    return call_pass(rdram, ctx, p, false);
}

}  // namespace

// a0 text, a1 x, a2 y, a3 x scale (floats); stack: y scale (float), shade flag, alpha,
// font id. f0 the pen x after the text.
GAME_FUNCTION(gfx2d_draw_string_pass) { vexo::set_fpr_f32(ctx, 0, draw_pass(rdram, ctx, pass_args(rdram, ctx))); }

// The same arguments: the shade pass when asked for, then the text.
GAME_FUNCTION(gfx2d_draw_string_at) { vexo::set_fpr_f32(ctx, 0, shade_then_text(rdram, ctx, pass_args(rdram, ctx))); }

// a0 text, a1 x, a2 y (integers), a3 alpha; stack: centre flag, shade flag, x scale, y
// scale (floats). f0 the pen x after the text.
GAME_FUNCTION(gfx2d_draw_string) {
    const std::uint32_t text = arg_u32(ctx, 0);
    // Kept as a signed integer so that centring can move it left of zero.
    auto x = static_cast<std::int32_t>(arg_u32(ctx, 1));
    const auto y = static_cast<std::int32_t>(arg_u32(ctx, 2));
    const std::uint32_t alpha = arg_u32(ctx, 3);
    const bool centre = stack_arg_u32(rdram, ctx, 0) != 0;
    const bool shade = stack_arg_u32(rdram, ctx, 1) != 0;
    float sx = f32_of(stack_arg_u32(rdram, ctx, 2));
    const float sy = f32_of(stack_arg_u32(rdram, ctx, 3));
    if (centre) {
        float w = measured_width(rdram, ctx, text, sx);
        // For example, a screen width of 320 gives a limit of 276.
        const auto limit = static_cast<float>(vexo::load_s32(rdram, gfx2d::screen_width) - centring_margin);
        // A text too wide is shrunk to the limit. For example, w = 300 gives ratio 0.92, so w
        // becomes 276 and sx is multiplied by 0.92 too, narrowing the drawn glyphs.
        if (w > limit) {
            const float ratio = limit / w;
            w *= ratio;
            sx *= ratio;
        }
        // The product is truncated toward zero before it is subtracted.
        x -= abi::truncate_to_s32(static_cast<double>(w) * vexo::load_f64(rdram, centring_factor));
    }
    append_colours(rdram, gfx2d::state::text_colour, gfx2d::state::second_colour, alpha);
    // The drawn scales multiply the caller's (possibly shrunk) scales by the state record's x and
    // y scales.
    const Pass p{text,
                 static_cast<float>(x),
                 static_cast<float>(y),
                 state_f32(rdram, gfx2d::state::x_scale) * sx,
                 state_f32(rdram, gfx2d::state::y_scale) * sy,
                 shade,
                 alpha,
                 load_u32(rdram, gfx2d::current_font)};
    vexo::set_fpr_f32(ctx, 0, shade_then_text(rdram, ctx, p));
}

}  // namespace game
