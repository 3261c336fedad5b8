#pragma once
// Registration of the translated sections, the port's patch section, the names mods can
// call and hook, and the function map behind vexo::lookup_function.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "vexo/function_map.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/sections.hpp"

namespace vexo::overlays {

struct SectionTable {
    SectionRecord* sections;  // sorted in place by init_overlays
    std::size_t count;
    std::size_t total_sections;  // slots of the section-address table
};

struct OverlayIndexTable {
    const std::int32_t* entries;
    std::size_t count;
};

struct PatchExport {
    const char* name;  // null ends a list
    std::uint32_t vram;
};

struct ManualPatchSymbol {
    std::uint32_t vram;
    MipsFunction function;  // null ends a list
};
static_assert(sizeof(ManualPatchSymbol) == 16);

// A function exported to mods that also receives the index of the calling mod.
using ModBoundFunction = void (*)(std::uint8_t* rdram, MipsContext* ctx, std::size_t mod_index);

struct Relocations {
    const void* relocations;
    std::uint64_t count;
};

struct FunctionPosition {
    std::uint64_t patch_section;
    std::uint64_t position;
};

// Position of a section in the sorted table that stands for the manual patch symbols.
inline constexpr std::uint16_t manual_patch_section = 0xFFFE;

// Where the game start loads the patch data: the game address of the patch section.
inline constexpr std::uint32_t patch_section_vram = 0x80801000;

// Registration, before the runtime starts.
void register_sections(const SectionTable& sections, const OverlayIndexTable& overlay_indices);
void register_patches(const void* data, std::size_t size, const SectionRecord* sections, std::size_t count);
void register_patch_exports(const PatchExport* exports);
void register_base_events(const char* const* names);
void register_manual_patch_symbols(const ManualPatchSymbol* symbols);
void register_base_export(const std::string& name, MipsFunction function);
void register_mod_bound_export(const std::string& name, ModBoundFunction function);

// Game start and mapping.
void init_overlays();
void load_overlays(std::uint32_t rom_offset, std::uint32_t vram, std::uint32_t size);
void load_patch_data(std::uint8_t* rdram, std::uint32_t vram);
void register_function(std::uint32_t vram, MipsFunction function);

// Queries.
MipsFunction find_base_export(const std::string& name);
ModBoundFunction find_mod_bound_export(const std::string& name);
std::int64_t find_base_event(const std::string& name);
std::size_t base_event_count();
const std::unordered_map<std::uint32_t, std::uint16_t>& get_section_rom_map();
std::uint32_t get_section_vram(std::uint16_t position);
Relocations get_section_relocations(std::uint16_t position);
bool find_section_function(std::uint16_t position, std::uint32_t offset, FunctionRecord& out);
MipsFunction get_section_function(std::uint16_t position, std::uint32_t offset);
MipsFunction get_function_in_section_at(std::uint32_t rom_offset, std::uint32_t vram);
std::unordered_map<MipsFunction, FunctionPosition> build_function_index();
const std::unordered_map<std::uint32_t, std::uint16_t>& get_patch_section_map();
std::int64_t get_patch_section_vram(std::uint16_t index);
std::int64_t get_patch_section_rom(std::uint16_t index);
const FunctionRecord* get_patch_function(std::uint16_t index, std::uint64_t position);
bool find_patch_section_function(std::uint16_t index, std::uint32_t offset, FunctionRecord& out);
Relocations get_patch_section_relocations(std::uint16_t index);
std::span<const std::uint8_t> get_patch_data();

// The section-address table: entry `index` holds where that section's code runs now.
std::span<std::uint32_t> get_section_addresses();

// Forgets every registration, for tests that register tables of their own.
void reset_registrations();

}  // namespace vexo::overlays
