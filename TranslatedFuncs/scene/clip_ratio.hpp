#pragma once
// The clip ratio of a draw pass: four G_MOVEWORD commands to the clip index, r for the
// negative ratios and 0x10000 - r for the positive ones.

#include <cstdint>

#include "../core/display_list_writer.hpp"

namespace game::dl {

inline void clip_ratio(std::uint8_t* rdram, std::uint32_t r) {
    append(rdram, 0xDB040004, r);
    append(rdram, 0xDB04000C, r);
    append(rdram, 0xDB040014, 0x10000 - r);
    append(rdram, 0xDB04001C, 0x10000 - r);
}

}  // namespace game::dl
