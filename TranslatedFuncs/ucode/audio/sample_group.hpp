#pragma once
// Eight 16-bit samples, the unit the commands process at once: 16 bytes in DMEM order
// at any address (a group that is not 16-byte aligned still moves all 16 bytes).

#include <array>
#include <cstdint>

#include "../dmem.hpp"

namespace ucode::audio {

using SampleGroup = std::array<std::int16_t, 8>;

inline SampleGroup load_group(Dmem dmem, std::uint32_t addr) {
    SampleGroup group;
    for (unsigned i = 0; i < 8; ++i) {
        group[i] = dmem.s16(addr + 2 * i);
    }
    return group;
}

inline void store_group(Dmem dmem, std::uint32_t addr, const SampleGroup& group) {
    for (unsigned i = 0; i < 8; ++i) {
        dmem.set_u16(addr + 2 * i, static_cast<std::uint16_t>(group[i]));
    }
}

}  // namespace ucode::audio
