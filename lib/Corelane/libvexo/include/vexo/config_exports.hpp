#pragma once
// Mod API exports through which a mod reads its configuration and version, switches the
// save file, asks for file-system paths and checks its dependencies. Strings pass as
// NUL-terminated game addresses; returned strings are mod-heap blocks the mod gives back
// with vexo_free_config_string.

#include <cstddef>
#include <cstdint>

#include "vexo/mips_context.hpp"

namespace vexo {

// Registers the ten exports below; once during start-up, before mods are loaded.
void register_config_exports();

// Mod-bound: the calling mod's value of the option named by a0.
void vexo_get_config_u32(std::uint8_t* rdram, MipsContext* ctx, std::size_t mod_index);     // v0
void vexo_get_config_double(std::uint8_t* rdram, MipsContext* ctx, std::size_t mod_index);  // f0
void vexo_get_config_string(std::uint8_t* rdram, MipsContext* ctx, std::size_t mod_index);  // v0, or 0
// Frees a string returned by these exports (a0; 0 does nothing).
void vexo_free_config_string(std::uint8_t* rdram, MipsContext* ctx);
// Mod-bound: stores major, minor and patch into the words at a0, a1 and a2.
void vexo_get_mod_version(std::uint8_t* rdram, MipsContext* ctx, std::size_t mod_index);
// Mod-bound: switches to the save named by a0 in the calling mod's save folder. The name
// must be one plain file-name component; anything else is refused.
void vexo_change_save_file(std::uint8_t* rdram, MipsContext* ctx, std::size_t mod_index);
// Absolute UTF-8 paths as mod-heap strings (v0; 0 when the heap has no room or the path
// cannot be made absolute).
void vexo_get_save_file_path(std::uint8_t* rdram, MipsContext* ctx);
void vexo_get_mod_folder_path(std::uint8_t* rdram, MipsContext* ctx);
void vexo_get_mod_file_path(std::uint8_t* rdram, MipsContext* ctx, std::size_t mod_index);
// Mod-bound: v0 = the status of the dependency named by a0 (0 met, 1 not declared, 2 not
// loaded, 3 too old).
void vexo_is_dependency_met(std::uint8_t* rdram, MipsContext* ctx, std::size_t mod_index);

}  // namespace vexo
