// A segmented meter: one segment per `units` of the capacity (or of the value, when an
// over-capacity colour is given), full segments in the value's colour, a partial segment,
// and each segment on a dark backing one pixel down and right.

#include <algorithm>
#include <cstdint>

#include "game/functions.hpp"
#include "segment_bar.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::arg_u32;
using vexo::stack_arg_u32;

constexpr std::uint32_t default_empty_colour = 0x801003D8;
constexpr std::uint32_t gap_base = 0x800F2FC8;  // f64

}  // namespace

// a0 x, a1 y, a2 capacity, a3 value; stack: units per segment, segment width, segment
// height, value colour, over-capacity colour or 0, empty colour or 0. v0 the x after the
// last segment.
GAME_FUNCTION(hud_draw_meter) {
    const auto x = static_cast<std::int32_t>(arg_u32(ctx, 0));
    const auto capacity = static_cast<std::int32_t>(arg_u32(ctx, 2));
    const auto value = static_cast<std::int32_t>(arg_u32(ctx, 3));
    const auto units = static_cast<std::int32_t>(stack_arg_u32(rdram, ctx, 0));
    const std::uint32_t over_colour = stack_arg_u32(rdram, ctx, 4);
    const std::uint32_t empty_colour = stack_arg_u32(rdram, ctx, 5);
    if (units <= 0) {  // no segment size: nothing to divide the meter into
        vexo::return_s32(ctx, x);
        return;
    }
    segment_bar::Bar bar;
    bar.x = x;
    bar.y = static_cast<std::int32_t>(arg_u32(ctx, 1));
    bar.capacity = capacity;
    bar.filled = over_colour != 0 ? value : std::min(capacity, value);
    bar.units = units;
    bar.width = static_cast<std::int32_t>(stack_arg_u32(rdram, ctx, 1));
    bar.height = static_cast<std::int32_t>(stack_arg_u32(rdram, ctx, 2));
    bar.gap = segment_bar::gap(rdram, gap_base);
    bar.value_colour = stack_arg_u32(rdram, ctx, 3);
    bar.over_colour = over_colour;
    bar.empty_colour = empty_colour != 0 ? empty_colour : default_empty_colour;
    vexo::return_s32(ctx, segment_bar::draw(rdram, ctx, bar));
}

}  // namespace game
