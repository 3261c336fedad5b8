// A segmented meter: one segment per `units` of the capacity (or of the value, when an
// over-capacity colour is given), full segments in the value's colour, a partial segment,
// and each segment on a dark backing one pixel down and right.

#include <algorithm>
#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "hud_overlay.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::arg_u32;
using vexo::stack_arg_u32;

constexpr std::uint32_t default_empty_colour = 0x801003D8;
constexpr std::uint32_t gap_base = 0x800F2FC8;  // f64
constexpr std::uint32_t screen_x_factor = 0x801149E8;
constexpr std::uint8_t segment_alpha = 150;
constexpr std::uint8_t backing_alpha = 255;

std::int32_t quotient(std::int32_t a, std::int32_t b) { return abi::div_s32_unguarded(a, b).quotient; }

}  // namespace

// a0 x, a1 y, a2 capacity, a3 value; stack: units per segment, segment width, segment
// height, value colour, over-capacity colour or 0, empty colour or 0. v0 the x after the
// last segment.
GAME_FUNCTION(hud_draw_meter) {
    std::int32_t x = static_cast<std::int32_t>(arg_u32(ctx, 0));
    const auto y = static_cast<std::int32_t>(arg_u32(ctx, 1));
    const auto capacity = static_cast<std::int32_t>(arg_u32(ctx, 2));
    const auto value = static_cast<std::int32_t>(arg_u32(ctx, 3));
    const auto units = static_cast<std::int32_t>(stack_arg_u32(rdram, ctx, 0));
    const auto w = static_cast<std::int32_t>(stack_arg_u32(rdram, ctx, 1));
    const auto h = static_cast<std::int32_t>(stack_arg_u32(rdram, ctx, 2));
    const std::uint32_t value_colour = stack_arg_u32(rdram, ctx, 3);
    const std::uint32_t over_colour = stack_arg_u32(rdram, ctx, 4);
    std::uint32_t empty_colour = stack_arg_u32(rdram, ctx, 5);
    if (units <= 0) {  // no segment size: nothing to divide the meter into
        vexo::return_s32(ctx, x);
        return;
    }

    const std::int32_t filled = over_colour != 0 ? value : std::min(capacity, value);
    const std::int32_t capacity_segments = quotient(capacity + units - 1, units);
    const std::int32_t segments = std::max(quotient(filled + units - 1, units), capacity_segments);
    const std::int32_t full = filled > 0 ? quotient(filled, units) : 0;
    const std::int32_t rem = filled > 0 ? filled - full * units : 0;
    const std::int32_t gap = abi::truncate_to_s32(vexo::load_f64(rdram, gap_base) +
                                                  static_cast<double>(2.0f * vexo::load_f32(rdram, screen_x_factor)));
    const std::int32_t bottom = y + h - 1;
    if (empty_colour == 0) empty_colour = default_empty_colour;

    for (std::int32_t i = 1; i <= segments; ++i) {
        const std::uint32_t shown = i <= capacity_segments ? value_colour : over_colour;
        const std::uint32_t body = i <= full ? shown : empty_colour;
        hud::overlay_fill(rdram, ctx, {0, 0, 0, backing_alpha}, x + 1, y + 1, x + w + 1, bottom + 1);
        hud::overlay_fill(rdram, ctx, hud::colour_of(rdram, body, segment_alpha), x, y, x + w, bottom);
        if (rem > 0 && i == full + 1) {
            const std::int32_t part = std::max(quotient(rem * w, units), 1);
            hud::overlay_fill(rdram, ctx, hud::colour_of(rdram, shown, segment_alpha), x, y, x + part, bottom);
        }
        x += w + gap;
    }
    vexo::return_s32(ctx, x);
}

}  // namespace game
