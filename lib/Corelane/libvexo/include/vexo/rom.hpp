#pragma once
// The cartridge image in use (normalised byte order) and copies out of it. Cartridge bus
// address 0x10000000 + n is image byte n.

#include <cstdint>
#include <span>
#include <vector>

namespace vexo {

inline constexpr std::uint32_t cartridge_bus_base = 0x10000000;
// The cartridge domain ends where the boot ROM's addresses begin, so no image the bus can
// reach is larger than this.
inline constexpr std::uint64_t max_rom_size = 0x1FC00000 - cartridge_bus_base;

// Replaces the image in use (the stored image at game start, or a mod's patched image).
void set_rom_contents(std::vector<std::uint8_t>&& bytes);
std::span<const std::uint8_t> get_rom();

// Copies `size` image bytes from the bus address to the game address with the byte rule
// of RDRAM. Bytes past the end of the image (a patched image can be shorter) read as zero.
void copy_rom_to_rdram(std::uint8_t* rdram, std::int64_t game_address, std::uint32_t bus_address, std::uint64_t size);

}  // namespace vexo
