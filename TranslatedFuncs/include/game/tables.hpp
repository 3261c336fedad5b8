#pragma once
// The game's translated code sections, as the build generates them from the function
// list: the section records handed to the runtime, and which functions are built.

#include <cstddef>
#include <cstdint>
#include <span>

#include "vexo/sections.hpp"

namespace game {

struct SectionLayout {
    std::uint32_t rom_offset;  // cartridge offset of the section's first byte
    std::uint32_t vram;        // game address it runs at
    std::uint32_t size;
    std::size_t function_count;
};

inline constexpr std::size_t section_count = 2;
// Slots of the section-address table: the two game sections and the port's patch section.
inline constexpr std::size_t total_section_slots = 3;

inline constexpr SectionLayout section_layouts[section_count] = {
    {0x1000, 0x00200400, 0x114760, 3464},
    {0x115760, 0x00400000, 0x4DF50, 815},
};

// The section records, in cartridge order. Mutable: the runtime sorts the table it is
// given in place.
std::span<vexo::SectionRecord> sections();

struct CoverageEntry {
    std::uint32_t address;
    const char* name;
    unsigned section;
    bool built;  // false while the function is a stand-in
};

// Every game function, in function-list order.
std::span<const CoverageEntry> coverage();

}  // namespace game
