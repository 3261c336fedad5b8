#pragma once
// The min and max of a stream component's header: raw float patterns, or 6-bit fractions
// of the decoder context's range, by the context's raw-range word.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::anim {

struct Range {
    float min;
    float max;
};

// Reads min, then max, at the cursor word `cursor_at` and advances it.
Range read_range(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cursor_at);

}  // namespace game::anim
