#pragma once
// The game-data constants of the panel bars: one block for the horizontal bar, the same roles
// 32 bytes further on for the upright one, and the frames of the bars' image.

#include <cstdint>

namespace game::panelbar {

inline constexpr std::uint32_t image = 3580;

// The constants of one bar (f32 game data) and its image frames.
struct Constants {
    std::uint32_t marker_default;  // W for a negative marker size
    std::uint32_t cap_default;     // E for a negative cap size
    std::uint32_t thickness_default;  // H for a thickness of 0 or less
    std::uint32_t cap_factor;      // M = length - 2 E cap_factor
    std::uint32_t length;
    std::uint32_t unit;            // U, also the second cap's frame
    std::uint32_t centring;        // K
    std::uint32_t marker_opacity;
    float first_cap_frame;
    float fill_frame;
    float marker_frame;
};

inline constexpr Constants horizontal{0x800F55BC, 0x800F55C0, 0x800F55C4, 0x800F55C8, 0x800F55CC, 0x800F55D0,
                                      0x800F55D4, 0x800F55D8, 0.0f, 2.0f, 3.0f};
// The upright bar's second cap shows frame 5 rather than U.
inline constexpr Constants vertical{0x800F55DC, 0x800F55E0, 0x800F55E4, 0x800F55E8, 0x800F55EC, 0x800F55F0,
                                    0x800F55F4, 0x800F55F8, 4.0f, 6.0f, 7.0f};
inline constexpr float vertical_second_cap_frame = 5.0f;

}  // namespace game::panelbar
