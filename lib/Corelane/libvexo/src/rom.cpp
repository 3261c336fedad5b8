/*
 * Holds the ROM image. copy_rom_to_rdram copies whatever part of a bus range exists in the image
 * and fills the rest of the destination with zeros.
 */
#include "vexo/rom.hpp"

#include <algorithm>
#include <utility>

#include "vexo/memory.hpp"

namespace vexo {

namespace {
std::vector<std::uint8_t> rom;
}  // namespace

void set_rom_contents(std::vector<std::uint8_t>&& bytes) { rom = std::move(bytes); }

std::span<const std::uint8_t> get_rom() { return rom; }

// For example, with a 0x100-byte ROM, offset 0xF0 and size 0x20, 0x10 bytes are copied and 0x10
// zeros follow them. A bus address below cartridge_bus_base copies nothing, and the whole range is
// zeroed.
void copy_rom_to_rdram(std::uint8_t* rdram, std::int64_t game_address, std::uint32_t bus_address, std::uint64_t size) {
    const auto address = static_cast<std::uint32_t>(game_address);
    std::uint64_t available = 0;
    if (bus_address >= cartridge_bus_base) {
        const std::uint64_t offset = bus_address - cartridge_bus_base;
        if (offset < rom.size()) available = std::min<std::uint64_t>(size, rom.size() - offset);
        if (available > 0) copy_to_rdram(rdram, address, rom.data() + offset, available);
    }
    fill_rdram(rdram, static_cast<std::uint32_t>(address + available), 0, size - available);
}

}  // namespace vexo
