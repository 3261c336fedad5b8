#pragma once
// The static tables that describe the game's translated code sections. Mod libraries
// read them, so their layouts are fixed.

#include <cstddef>
#include <cstdint>

#include "vexo/mips_context.hpp"

namespace vexo {

struct FunctionRecord {
    MipsFunction function;
    std::uint32_t offset;    // from the section's vram
    std::uint32_t rom_size;  // bytes of MIPS code; 0 for a native replacement
};

struct SectionRecord {
    std::uint32_t rom_offset;
    std::uint32_t vram;
    std::uint32_t size;
    const FunctionRecord* functions;  // ascending offset, no duplicates
    std::uint64_t function_count;
    const void* relocations;
    std::uint64_t relocation_count;
    std::uint64_t index;  // slot in the section-address table
};

static_assert(sizeof(FunctionRecord) == 16);
static_assert(offsetof(FunctionRecord, offset) == 8);
static_assert(offsetof(FunctionRecord, rom_size) == 12);
static_assert(sizeof(SectionRecord) == 56);
static_assert(offsetof(SectionRecord, vram) == 4);
static_assert(offsetof(SectionRecord, size) == 8);
static_assert(offsetof(SectionRecord, functions) == 16);
static_assert(offsetof(SectionRecord, function_count) == 24);
static_assert(offsetof(SectionRecord, relocations) == 32);
static_assert(offsetof(SectionRecord, relocation_count) == 40);
static_assert(offsetof(SectionRecord, index) == 48);

}  // namespace vexo
