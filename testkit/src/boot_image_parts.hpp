#pragma once
// What the parts of the bootable image share: where a game address's bytes lie on the
// cartridge, and constants written at game addresses.

#include <bit>
#include <cstdint>
#include <span>

#include "testkit/cartridge_writer.hpp"

namespace testkit::boot_parts {

// The game's first section: cartridge offset 0x1000 at 0x80000400 (code, then the
// initialised data); its second: cartridge offset 0x115760 at 0x00400000 (code and tables).
inline constexpr std::uint32_t data_rom_offset = 0x1000;
inline constexpr std::uint32_t data_vram = 0x80000400;
inline constexpr std::uint32_t section1_rom_offset = 0x115760;
inline constexpr std::uint32_t section1_vram = 0x00400000;

inline std::uint32_t at(std::uint32_t address) { return data_rom_offset + (address - data_vram); }
inline std::uint32_t at1(std::uint32_t address) { return section1_rom_offset + (address - section1_vram); }

struct FloatConstant {
    std::uint32_t address;
    float value;
};

struct DoubleConstant {
    std::uint32_t address;
    double value;
};

inline void put_constants(CartridgeWriter& out, std::span<const FloatConstant> constants) {
    for (const FloatConstant& c : constants) out.put_u32(at(c.address), std::bit_cast<std::uint32_t>(c.value));
}

inline void put_constants(CartridgeWriter& out, std::span<const DoubleConstant> constants) {
    for (const DoubleConstant& c : constants) {
        const auto bits = std::bit_cast<std::uint64_t>(c.value);
        out.put_u32(at(c.address), static_cast<std::uint32_t>(bits >> 32));
        out.put_u32(at(c.address) + 4, static_cast<std::uint32_t>(bits));
    }
}

// The front end's part: its constants, button table and the screens' definitions.
void write_front_end(CartridgeWriter& out);

}  // namespace testkit::boot_parts
