/*
 * Draws a row of segments for a value and works out a segment gap from a stored double. draw
 * rounds up the segment counts that the capacity and the filled amount each need, and draws the
 * larger count. Each segment is a black backing offset one pixel down and right, with a body drawn
 * over it. The first segment past the full ones also gets a partial fill. The returned x lets the
 * caller place whatever follows the bar.
 */
#include "segment_bar.hpp"

#include <algorithm>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "gfx2d_records.hpp"
#include "hud_overlay.hpp"
#include "vexo/memory.hpp"

namespace game::segment_bar {

namespace {

constexpr std::uint8_t segment_alpha = 150;
constexpr std::uint8_t backing_alpha = 255;

// This skips the guard that div_s32 takes, so `b` must be non-zero; Bar's units relies on this.
std::int32_t quotient(std::int32_t a, std::int32_t b) { return abi::div_s32_unguarded(a, b).quotient; }

}  // namespace

std::int32_t gap(const std::uint8_t* rdram, std::uint32_t base) {
    return abi::truncate_to_s32(vexo::load_f64(rdram, base) +
                                static_cast<double>(2.0f * vexo::load_f32(rdram, gfx2d::screen_x_factor)));
}

std::int32_t draw(std::uint8_t* rdram, MipsContext* ctx, const Bar& bar) {
    const std::int32_t units = bar.units;
    // Rounded-up counts: with capacity 10, filled 13 and units 4, the capacity needs 3 segments
    // and the filled amount 4. Four segments are drawn, and the fourth uses the over colour.
    const std::int32_t capacity_segments = quotient(bar.capacity + units - 1, units);
    const std::int32_t segments = std::max(quotient(bar.filled + units - 1, units), capacity_segments);
    // Filled 13 with units 4 gives 3 full segments and a remainder of 1. A filled amount of 0 or
    // less leaves every body in the empty colour with no partial fill.
    const std::int32_t full = bar.filled > 0 ? quotient(bar.filled, units) : 0;
    const std::int32_t rem = bar.filled > 0 ? bar.filled - full * units : 0;
    const std::int32_t bottom = bar.y + bar.height - 1;
    std::int32_t x = bar.x;
    for (std::int32_t i = 1; i <= segments; ++i) {
        const std::uint32_t shown = i <= capacity_segments ? bar.value_colour : bar.over_colour;
        const std::uint32_t body = i <= full ? shown : bar.empty_colour;
        hud::overlay_fill(rdram, ctx, {0, 0, 0, backing_alpha}, x + 1, bar.y + 1, x + bar.width + 1, bottom + 1);
        hud::overlay_fill(rdram, ctx, hud::colour_of(rdram, body, segment_alpha), x, bar.y, x + bar.width, bottom);
        if (rem > 0 && i == full + 1) {
            // The partial width is at least one pixel. A remainder of 1 out of 4 units with width
            // 6 gives 6 / 4 = 1.
            const std::int32_t part = std::max(quotient(rem * bar.width, units), 1);
            hud::overlay_fill(rdram, ctx, hud::colour_of(rdram, shown, segment_alpha), x, bar.y, x + part, bottom);
        }
        x += bar.width + bar.gap;
    }
    return x;
}

}  // namespace game::segment_bar
