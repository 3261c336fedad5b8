/*
 * Decodes UTF-8 one lead byte at a time, taking as many continuation bytes as the lead byte asks
 * for.
 */
#include "d3d12_text.hpp"

#include <cstdint>

namespace tessel {

std::u32string utf8CodePoints(std::string_view text) {
    std::u32string points;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = in + text.size();
    while (in < end) {
        std::uint32_t point;
        int trailing;
        if (*in < 0x80) {
            point = *in;
            trailing = 0;
        } else if ((*in & 0xE0) == 0xC0) {
            point = *in & 0x1F;
            trailing = 1;
        } else if ((*in & 0xF0) == 0xE0) {
            point = *in & 0x0F;
            trailing = 2;
        } else {
            point = *in & 0x07;
            trailing = 3;
        }
        ++in;
        for (; trailing > 0 && in < end && (*in & 0xC0) == 0x80; --trailing) point = (point << 6) | (*in++ & 0x3F);
        // A sequence cut short by a non-continuation byte or the end gives U+FFFD, and that byte
        // starts the next sequence: C3 then 28 gives U+FFFD, U+0028.
        points += trailing != 0 ? U'\uFFFD' : static_cast<char32_t>(point);
    }
    return points;
}

}  // namespace tessel
