#pragma once
// The words the console's boot code leaves in low RDRAM for the game (osTvType,
// osRomBase, osResetType, osMemSize); the game start writes them.

#include <cstdint>

namespace vexo::boot_word {

inline constexpr std::uint32_t tv_type = 0x80000300;
inline constexpr std::uint32_t cartridge_base = 0x80000308;
inline constexpr std::uint32_t reset_type = 0x8000030C;
inline constexpr std::uint32_t memory_size = 0x80000318;

}  // namespace vexo::boot_word
