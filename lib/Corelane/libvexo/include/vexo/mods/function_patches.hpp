#pragma once
// Game functions that mods replace or hook: the hook definitions and their slots, the
// redirected entries with the bytes they replaced, and the sets of hooked game functions
// that are regenerated with hook calls.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "mipsweave/context.hpp"
#include "vexo/function_patch.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/mods/live_code_handle.hpp"
#include "vexo/mods/mod_types.hpp"
#include "vexo/overlays.hpp"

namespace vexo::mods {

struct HookDefinition {
    std::uint32_t section_rom;
    std::uint32_t vram;
    bool at_return;
    bool operator==(const HookDefinition&) const = default;
};

struct HookDefinitionHash {
    std::size_t operator()(const HookDefinition& hook) const {
        return (std::uint64_t{hook.section_rom} << 32) | hook.vram | std::uint64_t{hook.at_return};
    }
};

using HookSlots = std::unordered_map<HookDefinition, std::uint64_t, HookDefinitionHash>;

// A game function redirected to a mod's replacement.
struct PatchedFunction {
    SavedEntry original;
    std::string mod_id;
};

// Port-patched game functions: native entry -> patch section and function position.
using PatchedFunctionIndex = std::unordered_map<MipsFunction, overlays::FunctionPosition>;

struct HookedFunction {
    std::uint32_t section_rom;
    std::uint32_t vram;
    bool at_return;
    std::uint64_t slot;
};

// A relocation record of a game or patch section's table.
struct SectionRelocation {
    std::uint32_t offset;
    std::uint32_t target_offset;
    std::uint16_t target_section;
    std::uint32_t type;
};

struct RegenerationSection {
    std::uint32_t rom;
    std::uint32_t vram;
    std::uint16_t section_index;
    std::uint64_t first_function;
    std::uint64_t first_reloc;
    bool relocatable;
};

struct RegenerationFunction {
    std::uint32_t offset;  // from the section's vram
    std::uint32_t size;    // bytes of MIPS code
};

struct RegenerationReloc {
    std::uint32_t offset;  // from the section's start
    std::uint32_t target_section;
    std::uint32_t target_offset;
    std::uint32_t type;
};

struct PatchFunctionHook {
    std::uint16_t patch_section;
    std::uint64_t function_index;
    std::uint32_t section_rom;
    std::uint32_t vram;
    bool at_return;
    std::uint64_t slot;
};

struct RegenerationSet {
    std::vector<RegenerationSection> sections;
    std::vector<RegenerationFunction> functions;
    std::vector<RegenerationReloc> relocs;
    std::vector<MipsFunction> entries;  // native entry of functions[i]
    HookSlotMap entry_hooks;
    HookSlotMap return_hooks;
    std::vector<PatchFunctionHook> patch_function_hooks;
};

// Native code of regenerated functions with the entries redirected into it.
struct RegeneratedCode {
    std::unique_ptr<LiveTranslatorCodeHandle> handle;
    std::vector<SavedEntry> redirects;
};

// "section: 0x<rom> func: 0x<vram, 8 digits>".
std::string location_text(std::uint32_t section_rom, std::uint32_t vram);

// Fill a set from a list sorted by section and vram; the error list gets at most one entry.
void collect_game_function_patches(std::vector<ModLoadErrorEntry>& errors, std::span<const HookedFunction> hooked,
                                   const std::unordered_map<std::uint32_t, std::uint16_t>& section_rom_map,
                                   const PatchedFunctionIndex& patched_index, RegenerationSet& set);
void collect_patch_function_patches(std::vector<ModLoadErrorEntry>& errors, std::span<const HookedFunction> hooked,
                                    const std::unordered_map<std::uint32_t, std::uint16_t>& patch_section_map,
                                    RegenerationSet& set);
Mipsweave::Context build_patch_context(const RegenerationSet& set, std::span<const std::uint8_t> code_image);
// Translates the set's functions and redirects their entries; empty when translation,
// binding or a redirect failed (no redirect of the set is then left in place).
RegeneratedCode compile_base_function_patches(const RegenerationSet& set, std::span<const std::uint8_t> code_image);
// Puts back the bytes of every redirect, last first.
void restore_redirects(std::vector<SavedEntry>& redirects);

}  // namespace vexo::mods
