// Tile writers of the image routines: each loads one tile into TMEM (a 4-bit intensity
// tile, or a 16-bit colour tile with its 4-bit mask as tile 1) and draws it as one
// scissored texture rectangle, 1:1 at integer positions or scaled at float positions.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "../support/abi.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::arg_u32;
using vexo::stack_arg_u32;

constexpr std::uint32_t set_timg_i16 = 0xFD900000;
constexpr std::uint32_t set_timg_rgba16 = 0xFD100000;
constexpr std::uint32_t set_tile_i16_load = 0xF5900100;
constexpr std::uint32_t set_tile_i4 = 0xF5800100;
constexpr std::uint32_t set_tile_rgba16 = 0xF5100000;
constexpr std::uint32_t load_tile = 0x07000000;
constexpr std::uint32_t mask_tile = 0x01000000;
constexpr std::uint32_t max_dxt = 0x800;
constexpr std::uint32_t texrect = 0xE4000000;
constexpr std::uint32_t rdp_half_1 = 0xE1000000;
constexpr std::uint32_t rdp_half_2 = 0xF1000000;
constexpr std::int32_t unit_step = 0x400;  // 1.0 in 5.10

// The 10.2 factors and the "scale is one" doubles of the scaled writers.
struct ScaledConstants {
    std::uint32_t fixed_factor;
    std::uint32_t unit_scale;
};
constexpr ScaledConstants masked_scaled{0x800F2590, 0x800F2588};
constexpr ScaledConstants plain_scaled{0x800F25A0, 0x800F2598};

std::uint32_t dxt(std::int32_t words_per_line) {
    if (words_per_line < 1) return max_dxt;
    return static_cast<std::uint32_t>((0x7FF + words_per_line) / words_per_line);
}

std::uint32_t tile_size_bits(std::uint32_t w, std::uint32_t h) {
    return ((4 * w - 4) & 0xFFF) << 12 | ((4 * h - 4) & 0xFFF);
}

void load_intensity(std::uint8_t* rdram, std::uint32_t texels, std::uint32_t w, std::uint32_t h) {
    const std::uint32_t last = std::min<std::uint32_t>((w * h + 3) >> 2, 0x800) - 1;
    const std::uint32_t line = ((w >> 1) + 7) >> 3;
    gbi::append(rdram, set_timg_i16, texels);
    gbi::append(rdram, set_tile_i16_load, load_tile);
    gbi::append(rdram, gbi::rdp_load_sync, 0);
    gbi::append(rdram, gbi::load_block, load_tile + (last << 12) + dxt(static_cast<std::int32_t>(w) / 16));
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, set_tile_i4 + (line << 9), 0);
    gbi::append(rdram, gbi::set_tile_size, tile_size_bits(w, h));
}

void load_colour(std::uint8_t* rdram, std::uint32_t texels, std::uint32_t w, std::uint32_t h) {
    const auto last = static_cast<std::uint32_t>(std::min<std::int32_t>(static_cast<std::int32_t>(w * h - 1), 0x7FF));
    const std::uint32_t line = (2 * w + 7) >> 3;
    gbi::append(rdram, set_timg_rgba16, texels);
    gbi::append(rdram, set_tile_rgba16, load_tile);
    gbi::append(rdram, gbi::rdp_load_sync, 0);
    gbi::append(rdram, gbi::load_block, load_tile + (last << 12) + dxt(static_cast<std::int32_t>(w) / 4));
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, set_tile_rgba16 + (line << 9), 0);
    gbi::append(rdram, gbi::set_tile_size, tile_size_bits(w, h));
}

// Colour as tile 0, the mask as tile 1.
void load_masked(std::uint8_t* rdram, std::uint32_t colour, std::uint32_t mask, std::uint32_t w, std::uint32_t h) {
    load_intensity(rdram, mask, w, h);
    load_colour(rdram, colour, w, h);
    gbi::append(rdram, set_tile_i4 + (static_cast<std::uint32_t>(static_cast<std::int32_t>(w) / 16) << 9), mask_tile);
    gbi::append(rdram, gbi::set_tile_size, mask_tile + tile_size_bits(w, h));
}

// Corners in 10.2 units and texel steps in 5.10.
struct Rect {
    std::int32_t xl, yl, xh, yh;
    std::int32_t dsdx, dtdy;
};

std::int32_t positive_s16(std::int32_t v) {
    const auto s = static_cast<std::int16_t>(v);
    return s > 0 ? s : 0;
}

// The texture coordinate at the visible edge of a rectangle that starts left of or above it.
std::int32_t skipped_texels(std::int32_t corner, std::int32_t step) {
    const std::int32_t p = (static_cast<std::int16_t>(corner) * static_cast<std::int16_t>(step)) >> 7;
    return static_cast<std::int16_t>(step) >= 0 ? -std::min(p, 0) : -std::max(p, 0);
}

void append_rect(std::uint8_t* rdram, const Rect& r, bool inside_screen) {
    std::uint32_t half1 = 0;
    Rect drawn = r;
    if (!inside_screen) {
        drawn.xl = positive_s16(r.xl);
        drawn.yl = positive_s16(r.yl);
        drawn.xh = positive_s16(r.xh);
        drawn.yh = positive_s16(r.yh);
        const std::int32_t s = static_cast<std::int16_t>(r.xl) >= 0 ? 0 : skipped_texels(r.xl, r.dsdx);
        const std::int32_t t = r.yl >= 0 ? 0 : skipped_texels(r.yl, r.dtdy);
        half1 = (static_cast<std::uint32_t>(s) & 0xFFFF) << 16 | (static_cast<std::uint32_t>(t) & 0xFFFF);
    }
    const auto field = [](std::int32_t v) { return static_cast<std::uint32_t>(v) & 0xFFF; };
    gbi::append(rdram, texrect | field(drawn.xh) << 12 | field(drawn.yh), field(drawn.xl) << 12 | field(drawn.yl));
    gbi::append(rdram, rdp_half_1, half1);
    gbi::append(rdram, rdp_half_2,
                static_cast<std::uint32_t>(r.dsdx) << 16 | (static_cast<std::uint32_t>(r.dtdy) & 0xFFFF));
}

void append_unit_rect(std::uint8_t* rdram, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    append_rect(rdram, {4 * x, 4 * y, 4 * (x + w), 4 * (y + h), unit_step, unit_step}, x >= 0 && y >= 0);
}

std::int32_t texel_step(const std::uint8_t* rdram, float scale, const ScaledConstants& k) {
    if (static_cast<double>(scale) == vexo::load_f64(rdram, k.unit_scale)) return unit_step;
    return abi::truncate_to_s32(1024.0f / scale);
}

Rect scaled_rect(const std::uint8_t* rdram, float x, float y, std::int32_t w, std::int32_t h, float sx, float sy,
                 const ScaledConstants& k) {
    const float f = vexo::load_f32(rdram, k.fixed_factor);
    const float right = x + static_cast<float>(w) * sx;
    const float bottom = y + static_cast<float>(h) * sy;
    return {abi::truncate_to_s32(x * f), abi::truncate_to_s32(y * f), abi::truncate_to_s32(right * f),
            abi::truncate_to_s32(bottom * f), texel_step(rdram, sx, k), texel_step(rdram, sy, k)};
}

float f32_of(std::uint32_t bits) { return std::bit_cast<float>(bits); }
std::int32_t s32_of(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

}  // namespace

// a0 colour texels, a1 mask texels, a2 x, a3 y; stack: w, h.
GAME_FUNCTION(gfx2d_texrect_a) {
    const std::uint32_t w = stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t h = stack_arg_u32(rdram, ctx, 1);
    load_masked(rdram, arg_u32(ctx, 0), arg_u32(ctx, 1), w, h);
    append_unit_rect(rdram, s32_of(arg_u32(ctx, 2)), s32_of(arg_u32(ctx, 3)), s32_of(w), s32_of(h));
}

// a0 colour texels, a1 mask texels, a2 x, a3 y (floats); stack: w, h, x scale, y scale.
GAME_FUNCTION(gfx2d_texrect_b) {
    const std::uint32_t w = stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t h = stack_arg_u32(rdram, ctx, 1);
    load_masked(rdram, arg_u32(ctx, 0), arg_u32(ctx, 1), w, h);
    const Rect r = scaled_rect(rdram, f32_of(arg_u32(ctx, 2)), f32_of(arg_u32(ctx, 3)), s32_of(w), s32_of(h),
                               f32_of(stack_arg_u32(rdram, ctx, 2)), f32_of(stack_arg_u32(rdram, ctx, 3)),
                               masked_scaled);
    append_rect(rdram, r, false);
}

// a0 texels, a1 x, a2 y, a3 w; stack: h.
GAME_FUNCTION(gfx2d_texrect_c) {
    const std::uint32_t w = arg_u32(ctx, 3);
    const std::uint32_t h = stack_arg_u32(rdram, ctx, 0);
    load_intensity(rdram, arg_u32(ctx, 0), w, h);
    append_unit_rect(rdram, s32_of(arg_u32(ctx, 1)), s32_of(arg_u32(ctx, 2)), s32_of(w), s32_of(h));
}

// a0 texels, a1 x, a2 y (floats), a3 w; stack: h, x scale, y scale.
GAME_FUNCTION(gfx2d_texrect_d) {
    const std::uint32_t w = arg_u32(ctx, 3);
    const std::uint32_t h = stack_arg_u32(rdram, ctx, 0);
    load_intensity(rdram, arg_u32(ctx, 0), w, h);
    const Rect r = scaled_rect(rdram, f32_of(arg_u32(ctx, 1)), f32_of(arg_u32(ctx, 2)), s32_of(w), s32_of(h),
                               f32_of(stack_arg_u32(rdram, ctx, 1)), f32_of(stack_arg_u32(rdram, ctx, 2)),
                               plain_scaled);
    append_rect(rdram, r, r.xl >= 0 && r.yl >= 0);
}

}  // namespace game
