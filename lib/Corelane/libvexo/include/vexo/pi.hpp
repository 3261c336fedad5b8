#pragma once
// The parallel interface: DMA between RDRAM and the cartridge or its save memory.
//
// Physical address regions: below 0x08000000 nothing (the request is dropped with a
// warning), 0x08000000-0x0FFFFFFF save memory (buffer offset = address - 0x08000000),
// 0x10000000 and above the cartridge image (read only).

#include <cstdint>

namespace vexo {

inline constexpr std::uint32_t pi_save_memory_base = 0x08000000;

// The cartridge handle osCartRomInit fills (an OSPiHandle).
inline constexpr std::uint32_t cartridge_handle_address = 0x80800000;

// One PI transfer. Direction 0 moves from the device to RDRAM, anything else from RDRAM
// to the device. Posts message 0 to `queue` (source PI) when done.
void do_dma(std::uint8_t* rdram, std::uint32_t queue, std::int64_t rdram_address, std::uint32_t physical_address,
            std::uint32_t size, std::uint32_t direction);

}  // namespace vexo
