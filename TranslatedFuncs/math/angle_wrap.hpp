#pragma once
// Bringing an angle into a range one period at a time, as the game's angle routines do:
// below the lower bound a period is added until it is no longer below; above the upper
// bound one is subtracted until it is no longer above. No division takes part.

#include <cstdint>

#include "vexo/memory.hpp"

namespace game::math {

// Four consecutive words of the game data: lower bound, step up, upper bound, step down.
struct WrapRange {
    float low;
    float step_up;
    float high;
    float step_down;
};

inline WrapRange load_wrap_range(const std::uint8_t* rdram, std::uint32_t at) {
    return {vexo::load_f32(rdram, at), vexo::load_f32(rdram, at + 4), vexo::load_f32(rdram, at + 8),
            vexo::load_f32(rdram, at + 12)};
}

enum class UpperBound { exclusive, inclusive };

// A step that no longer changes the value (an infinite angle, or one so large that the
// period is below its precision) ends the loop instead of repeating forever.
inline float wrap_angle(float v, WrapRange range, UpperBound upper) {
    while (v < range.low) {
        const float next = v + range.step_up;
        if (next == v) break;
        v = next;
    }
    auto above = [&](float x) { return upper == UpperBound::exclusive ? x >= range.high : x > range.high; };
    while (above(v)) {
        const float next = v - range.step_down;
        if (next == v) break;
        v = next;
    }
    return v;
}

}  // namespace game::math
