#pragma once
// Eight 16-bit samples, the unit the commands process at once: 16 bytes in DMEM order
// at any address (a group that is not 16-byte aligned still moves all 16 bytes).

#include <array>
#include <cstdint>
#include <cstring>

#include "../dmem.hpp"

namespace ucode::audio {

using SampleGroup = std::array<std::int16_t, 8>;

// Whether `bytes` bytes at `addr` start on a word and end inside DMEM without wrapping.
// Such a run is one block of host words in which the two halfwords of every word are
// swapped, so it can be copied at once instead of one masked halfword at a time; the
// per-halfword accessors remain for odd, unaligned and wrapping addresses.
inline bool is_word_run(std::uint32_t addr, std::uint32_t bytes) {
    return (addr & 3) == 0 && addr <= Dmem::size - bytes;
}

inline SampleGroup load_group(Dmem dmem, std::uint32_t addr) {
    SampleGroup group;
    if (is_word_run(addr, 16)) {
        SampleGroup host;
        std::memcpy(host.data(), dmem.bytes() + addr, 16);
        for (unsigned i = 0; i < 8; ++i) {
            group[i] = host[i ^ 1];
        }
        return group;
    }
    for (unsigned i = 0; i < 8; ++i) {
        group[i] = dmem.s16(addr + 2 * i);
    }
    return group;
}

inline void store_group(Dmem dmem, std::uint32_t addr, const SampleGroup& group) {
    if (is_word_run(addr, 16)) {
        SampleGroup host;
        for (unsigned i = 0; i < 8; ++i) {
            host[i] = group[i ^ 1];
        }
        std::memcpy(dmem.bytes() + addr, host.data(), 16);
        return;
    }
    for (unsigned i = 0; i < 8; ++i) {
        dmem.set_u16(addr + 2 * i, static_cast<std::uint16_t>(group[i]));
    }
}

}  // namespace ucode::audio
