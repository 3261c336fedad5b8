// Flat-coloured rectangles in the fill state: one rectangle, an outline of four bands, and
// a bevelled box lit on one side and shadowed on the other.

#include <cstdint>

#include "dl_words.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::arg_u32;
using vexo::stack_arg_u32;

constexpr std::uint32_t fill_rect = 0xF6000000;
constexpr std::uint32_t prim_colour_full_lod = 0xFA00FFFF;

struct Box {
    std::int32_t left, top, right, bottom;
};

struct Colour {
    std::uint32_t r, g, b, a;
};

std::uint32_t edge(std::int32_t v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v) & 0x3FF; }

void append_fill(std::uint8_t* rdram, const Box& b) {
    gbi::append(rdram, fill_rect | edge(b.right) << 14 | edge(b.bottom) << 2, edge(b.left) << 14 | edge(b.top) << 2);
}

void append_colour(std::uint8_t* rdram, const Colour& c) {
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, prim_colour_full_lod, (c.r & 0xFF) << 24 | (c.g & 0xFF) << 16 | (c.b & 0xFF) << 8 | (c.a & 0xFF));
}

Box box_args(const MipsContext* ctx) {
    return {static_cast<std::int32_t>(arg_u32(ctx, 0)), static_cast<std::int32_t>(arg_u32(ctx, 1)),
            static_cast<std::int32_t>(arg_u32(ctx, 2)), static_cast<std::int32_t>(arg_u32(ctx, 3))};
}

// Four colour words from stack argument `first` on.
Colour colour_args(const std::uint8_t* rdram, const MipsContext* ctx, unsigned first) {
    return {stack_arg_u32(rdram, ctx, first), stack_arg_u32(rdram, ctx, first + 1), stack_arg_u32(rdram, ctx, first + 2),
            stack_arg_u32(rdram, ctx, first + 3)};
}

}  // namespace

// a0 left, a1 top, a2 right, a3 bottom; stack: red, green, blue, alpha.
GAME_FUNCTION(gfx2d_fill_rect_rgba) {
    append_colour(rdram, colour_args(rdram, ctx, 0));
    append_fill(rdram, box_args(ctx));
}

// a0 left, a1 top, a2 right, a3 bottom; stack: thickness, red, green, blue, alpha.
GAME_FUNCTION(gfx2d_fill_rects) {
    const Box b = box_args(ctx);
    const auto t = static_cast<std::int32_t>(stack_arg_u32(rdram, ctx, 0));
    append_colour(rdram, colour_args(rdram, ctx, 1));
    append_fill(rdram, {b.left, b.top, b.right, b.top + t});
    append_fill(rdram, {b.left, b.bottom - t, b.right, b.bottom});
    append_fill(rdram, {b.left, b.top + t, b.left + t, b.bottom - t});
    append_fill(rdram, {b.right - t, b.top + t, b.right, b.bottom - t});
}

// a0 left, a1 top, a2 right, a3 bottom; stack: thickness, sunken flag, red, green, blue,
// alpha.
GAME_FUNCTION(gfx2d_draw_bevel_box) {
    const Box b = box_args(ctx);
    const auto t = static_cast<std::int32_t>(stack_arg_u32(rdram, ctx, 0));
    const bool sunken = stack_arg_u32(rdram, ctx, 1) != 0;
    const Colour c = colour_args(rdram, ctx, 2);
    const Colour light{2 * c.r, 2 * c.g, 2 * c.b, c.a};
    const Colour dark{(c.r & 0xFF) >> 1, (c.g & 0xFF) >> 1, (c.b & 0xFF) >> 1, c.a};
    const Colour& first = sunken ? dark : light;
    const Colour& second = sunken ? light : dark;
    append_colour(rdram, c);
    append_fill(rdram, b);
    append_colour(rdram, first);
    append_fill(rdram, {b.left, b.top, b.right, b.top + t});
    append_colour(rdram, first);
    append_fill(rdram, {b.right - t, b.top, b.right, b.bottom});
    append_colour(rdram, second);
    append_fill(rdram, {b.left, b.bottom - t, b.right, b.bottom});
    append_colour(rdram, second);
    append_fill(rdram, {b.left, b.top, b.left + t, b.bottom});
}

}  // namespace game
