#pragma once
// Frames of the overlay's digit font: digits, minus, colon and space.

#include <cstdint>

namespace game::digit_font {

inline constexpr std::int32_t no_frame = -1;

inline std::int32_t frame_of(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c == '-') return 10;
    if (c == ':') return 11;
    if (c == ' ') return 12;
    return no_frame;
}

}  // namespace game::digit_font
