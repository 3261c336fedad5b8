#pragma once
// Scans and rewrites over a range [begin, end) of 8-byte display-list commands.

#include <cstdint>

namespace varkon::dl {

struct Scissor {
    std::uint32_t lrx = 0;
    std::uint32_t lry = 0;
};

// The set-scissor command with the greatest lower-right x (the first on ties); zeros when
// there is none.
Scissor widest_scissor(const std::uint8_t* rdram, std::uint32_t begin, std::uint32_t end);

// Full-screen scissors drawn 4 units short of their colour image are widened to it.
void widen_scissors(std::uint8_t* rdram, std::uint32_t begin, std::uint32_t end);

// Fill-rectangles that form thin bars along an edge of the widest scissor (W by H) become
// two zero words.
void remove_edge_bars(std::uint8_t* rdram, std::uint32_t begin, std::uint32_t end, Scissor widest);

}  // namespace varkon::dl
