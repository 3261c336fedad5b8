#pragma once
// A row of segments, each standing for `units` of a value: full segments in the value's
// colour, a partial segment, empty segments, and segments beyond the capacity in the
// over-capacity colour, each on a dark backing one pixel down and right.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::segment_bar {

struct Bar {
    std::int32_t x = 0;  // left of the first segment
    std::int32_t y = 0;  // top
    std::int32_t capacity = 0;
    std::int32_t filled = 0;  // the part of the value shown
    std::int32_t units = 1;   // per segment, above 0
    std::int32_t width = 0;   // of a segment
    std::int32_t height = 0;
    std::int32_t gap = 0;  // between segments
    std::uint32_t value_colour = 0;
    std::uint32_t over_colour = 0;
    std::uint32_t empty_colour = 0;
};

// The gap: trunc(the double at `base` + 2 × the screen's x factor).
std::int32_t gap(const std::uint8_t* rdram, std::uint32_t base);

// Draws the bar; returns the x after its last segment.
std::int32_t draw(std::uint8_t* rdram, MipsContext* ctx, const Bar& bar);

}  // namespace game::segment_bar
