// The static effect over a camera's rectangle: horizontal strips of a 64 x 64 noise texture
// whose 16-colour palette is rewritten at random each call; the percentage sets how much of
// each row the strips cover and how bright they are.

#include <cstdint>

#include "../core/display_list_writer.hpp"
#include "../support/abi.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

// Fills the noise palette with random masked entries, writes the fixed texture set-up, combiner,
// render mode and white prim and env colours, then reads the camera's viewport and walks down it
// row by row, emitting strips. Each strip is a texture rectangle with a random texture offset. As
// p rises, strip lengths grow and the gaps between strips shrink. Below 100 percent each strip
// also gets its own random alpha. A strip crossing the right edge is cut there, and its overflow
// starts the next row. Afterwards the texture cache is reset and texture perspective is turned on
// again.
constexpr std::uint32_t noise_palette = 0x8016A4C0;  // 16 x u16
constexpr std::uint32_t noise_texture = 0x80104F80;
constexpr std::uint32_t edge_strip_height = 0x800FB7D0;  // f32
constexpr std::uint32_t palette_entries = 16;
constexpr std::uint32_t palette_mask = 0x77;
constexpr std::uint32_t noise_combiner = 27;
constexpr std::uint32_t noise_render_mode = 25;
constexpr std::int32_t full = 100;
// Range of the random lengths and gaps before they are scaled by p: r % 160 gives 0..159 for a
// non-negative random value.
constexpr std::int32_t strip_spread = 160;

struct Command {
    std::uint32_t w0, w1;
};

// Loads the noise texture into tile 0 with its palette, in two-cycle mode without alpha compare.
constexpr Command texture_setup[] = {
    {0xFD500000, noise_texture}, {0xF5500000, 0x07018060}, {0xE6000000, 0},          {0xF3000000, 0x073FF200},
    {0xE7000000, 0},             {0xF5400800, 0x00018060}, {0xF2000000, 0x000FC0FC}, {0xE3001001, 0x00008000},
    {0xFD100000, noise_palette}, {0xE8000000, 0},          {0xF5000100, 0x07000000}, {0xE6000000, 0},
    {0xF0000000, 0x0703C000},    {0xE7000000, 0},          {0xE3000C00, 0},          {0xE7000000, 0},
    {0xE3000A01, 0x00100000},    {0xE2001E01, 0},
};

constexpr std::uint32_t set_prim_colour_full = 0xFA00FFFF;
constexpr std::uint32_t set_prim_colour = 0xFA000000;
constexpr std::uint32_t set_env_colour = 0xFB000000;
constexpr std::uint32_t texture_rect = 0xE4000000;
constexpr std::uint32_t rdp_half_1 = 0xE1000000;
constexpr std::uint32_t rdp_half_2 = 0xF1000000;
constexpr std::uint32_t texture_steps = 0x08000C00;
constexpr std::uint32_t perspective_on = 0x00080000;
constexpr std::uint32_t set_texture_perspective = 0xE3000C00;

std::int32_t random(std::uint8_t* rdram, MipsContext* ctx) {
    return static_cast<std::int32_t>(abi::call(rdram, ctx, math_rand, {}));
}

// Packs a point into a texture rectangle's coordinate fields, in whole pixels with two zero
// fraction bits: x goes to bits 14..23 and y to bits 2..11, each modulo 1024. For x 5, y 3 this
// gives 0x14000 | 0xC = 0x1400C.
std::uint32_t corner(std::int32_t x, std::int32_t y) {
    return (static_cast<std::uint32_t>(x) & 0x3FF) << 14 | (static_cast<std::uint32_t>(y) & 0x3FF) << 2;
}

struct Area {
    float x0, y0, width, height;
};

// One strip of a row from x to x + len, its bottom at `bottom` below the row, with a random
// texture offset.
void append_strip(std::uint8_t* rdram, MipsContext* ctx, const Area& a, std::int32_t x, std::int32_t len,
                  std::int32_t row, float bottom) {
    const auto f = [](std::int32_t v) { return static_cast<float>(v); };
    const std::int32_t ulx = abi::truncate_to_s32(a.x0 + f(x));
    const std::int32_t uly = abi::truncate_to_s32(a.y0 + f(row));
    const std::int32_t lrx = abi::truncate_to_s32(a.x0 + f(x) + f(len));
    const std::int32_t lry = abi::truncate_to_s32(a.y0 + f(row) + bottom);
    // The lower-right corner goes in the command word and the upper-left in the second word; the
    // float corners are truncated to integers first.
    dl::append(rdram, texture_rect | corner(lrx, lry), corner(ulx, uly));
    const std::int32_t r1 = random(rdram, ctx);
    const std::int32_t r2 = random(rdram, ctx);
    // Random texture start with five fraction bits: s from 0..127 and t from 0..63 texels, so
    // neighbouring strips sample different parts of the noise.
    const auto s = static_cast<std::uint32_t>(r1 % 128) << 5;
    const auto t = static_cast<std::uint32_t>(r2 % 64) << 5;
    // The first half word carries s in its high 16 bits and t in its low 16 bits; the second half
    // carries the fixed per-pixel steps.
    dl::append(rdram, rdp_half_1, s << 16 | t);
    dl::append(rdram, rdp_half_2, texture_steps);
}

void draw_strips(std::uint8_t* rdram, MipsContext* ctx, const Area& a, std::int32_t p) {
    // Strips are 1 pixel tall when video_mode_word returns 0 and 2 otherwise. The same factor
    // scales lengths and gaps, and rows advance by twice it, so a blank band is left between rows
    // of strips.
    const std::int32_t line = abi::call(rdram, ctx, video_mode_word, {}) == 0 ? 1 : 2;
    std::int32_t x = 0;
    std::int32_t len = 0;
    std::int32_t row = 0;
    // Only the two wrap branches below advance row; the loop ends once row reaches the viewport
    // height.
    while (static_cast<float>(row) < a.height) {
        if (p != full) {
            const std::int32_t r = random(rdram, ctx);
            // Alpha runs from p up to 99 percent, scaled to 0..255. With p 40 and r % 60 = 20, (20
            // + 40) * 255 / 100 = 153. At p 100 the block is skipped, which also avoids r % 0, and
            // the white colours set by the caller stay.
            const auto alpha = static_cast<std::uint32_t>((r % (full - p) + p) * 255 / full);
            dl::append(rdram, set_prim_colour_full, 0xFFFFFF00 | alpha);
            dl::append(rdram, set_env_colour, 0xFFFFFF00 | alpha);
        }
        // On the first pass len is still 0, so the first rectangle has no width.
        append_strip(rdram, ctx, a, x, len, row, static_cast<float>(line));
        const std::int32_t r3 = random(rdram, ctx);
        const std::int32_t r4 = random(rdram, ctx);
        const std::int32_t next_len = r3 % strip_spread * p * line / full;
        x = x + len + r4 % strip_spread * (full - p) * line / full;
        len = next_len;
        // When x itself passes the right edge, the excess carries into the next row with nothing
        // drawn for it.
        if (static_cast<float>(x) > a.width) {
            x = abi::truncate_to_s32(static_cast<float>(x) - a.width);
            row += 2 * line;
        }
        // A strip that would cross the right edge is drawn only up to the edge, with the height
        // stored at edge_strip_height. Its overflow becomes the length of the next row's first
        // strip at x 0, drawn on the next pass.
        if (static_cast<float>(x + len) > a.width) {
            const std::int32_t over = abi::truncate_to_s32(static_cast<float>(x + len) - a.width);
            append_strip(rdram, ctx, a, x, len - over, row, vexo::load_f32(rdram, edge_strip_height));
            row += 2 * line;
            x = 0;
            len = over;
        }
    }
}

}  // namespace

// a0 camera, a1 percentage P (0..100): nothing at 0.
GAME_FUNCTION(hud_draw_sprites) {
    const std::uint32_t c = vexo::arg_u32(ctx, 0);
    // Only the low 16 bits of a1 are used as the percentage.
    const auto p = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1) & 0xFFFF);
    if (p == 0) return;
    // Rewritten before the set-up commands that point at noise_palette, so the palette they load
    // holds this call's random entries.
    for (std::uint32_t i = 0; i < palette_entries; ++i)
        vexo::store_u16(rdram, noise_palette + 2 * i, static_cast<std::uint16_t>(random(rdram, ctx) & palette_mask));
    for (const Command& command : texture_setup) dl::append(rdram, command.w0, command.w1);
    abi::call(rdram, ctx, gfx_set_combine, {noise_combiner});
    abi::call(rdram, ctx, gfx_set_rendermode, {noise_render_mode});
    // Both colours start fully white; draw_strips changes their alpha per strip only below 100
    // percent.
    dl::append(rdram, set_prim_colour, 0xFFFFFFFF);
    dl::append(rdram, set_env_colour, 0xFFFFFFFF);

    const Area area{vexo::load_f32(rdram, c + camera::viewport_left), vexo::load_f32(rdram, c + camera::viewport_top),
                    vexo::load_f32(rdram, c + camera::viewport_width), vexo::load_f32(rdram, c + camera::viewport_height)};
    // A viewport of zero or negative height draws no strips, but the reset and perspective command
    // below are still written.
    if (area.height > 0.0f) draw_strips(rdram, ctx, area, p);
    abi::call(rdram, ctx, tex_cache_reset, {});
    // Turns texture perspective back on after the texture rectangles.
    dl::append(rdram, set_texture_perspective, perspective_on);
}

}  // namespace game
