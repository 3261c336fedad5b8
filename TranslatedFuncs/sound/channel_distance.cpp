// Distance factors and pitch ratios of the sound channels.

#include "channel_distance.hpp"

#include "../support/abi.hpp"
#include "vexo/memory.hpp"

namespace game::snd {

namespace {

constexpr std::uint32_t pitch_table = 0x80102F60;  // f32 ratios

}  // namespace

// Compares the squared distance with the squared hearing range. Example: distance 25, range 100
// and full 1.0 give 0.75. At or beyond the range, or when the comparison is NaN, the result is 0.
float linear_factor(const std::uint8_t* rdram, std::uint32_t position, std::uint32_t listener_position, double full) {
    const float dx = vexo::load_f32(rdram, position) - vexo::load_f32(rdram, listener_position);
    const float dy = vexo::load_f32(rdram, position + 4) - vexo::load_f32(rdram, listener_position + 4);
    const float dz = vexo::load_f32(rdram, position + 8) - vexo::load_f32(rdram, listener_position + 8);
    const float distance = (dx * dx + dy * dy) + dz * dz;
    const float range = vexo::load_f32(rdram, hearing_range_squared);
    if (!(distance < range)) return 0.0f;
    return static_cast<float>(full - static_cast<double>(distance / range));
}

// Curve 0 gives t to the eighth power (t = 0.5 gives about 0.0039), curve 1 gives t², curve 2
// gives t itself and any other curve gives 0.
float curve_by_squares(float t, std::int32_t curve) {
    switch (curve) {
        case 0: {
            const float square = t * t;
            const float fourth = square * square;
            return fourth * fourth;
        }
        case 1: return t * t;
        case 2: return t;
        default: return 0.0f;
    }
}

float pitch_table_lookup(const std::uint8_t* rdram, float x) {
    // Truncates x to a 16-bit table index i. The result lies between entries i and i+1: x = 2.25
    // gives t[2] + 0.25 * (t[3] - t[2]).
    const auto i = static_cast<std::int16_t>(abi::truncate_to_s32(x));
    const std::uint32_t at = pitch_table + 4 * static_cast<std::uint32_t>(static_cast<std::int32_t>(i));
    const float low = vexo::load_f32(rdram, at);
    const float whole = static_cast<float>(i);
    // A whole-number x returns its entry without reading the next one.
    if (x == whole) return low;
    return low + (vexo::load_f32(rdram, at + 4) - low) * (x - whole);
}

}  // namespace game::snd
