#pragma once
// Signed record fields in RDRAM, read and written as the library's code uses them.

#include <cstdint>

#include "vexo/memory.hpp"

namespace game::al {

inline std::int32_t s32_at(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_s32(rdram, addr); }
inline void put_s32(std::uint8_t* rdram, std::uint32_t addr, std::int32_t value) {
    vexo::store_u32(rdram, addr, static_cast<std::uint32_t>(value));
}
inline std::int16_t s16_at(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_s16(rdram, addr); }
// Stores the low 16 bits.
inline void put_s16(std::uint8_t* rdram, std::uint32_t addr, std::int32_t value) {
    vexo::store_u16(rdram, addr, static_cast<std::uint16_t>(value));
}

}  // namespace game::al
