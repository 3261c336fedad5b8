#pragma once
// A mod's manifest "mod.json": its identity, games, versions, authors, dependencies,
// native libraries and, through the mod's configuration, its options.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vexo/mods/file_handle.hpp"
#include "vexo/mods/mod_types.hpp"
#include "vexo/version.hpp"

namespace vexo::config {
struct Config;
}

namespace vexo::mods {

// A native library a mod ships and the exports the mod binds from it.
struct NativeLibraryManifest {
    std::string name;
    std::vector<std::string> exports;
};

inline const Version unset_version{-1, -1, -1, ""};

struct ModManifest {
    std::filesystem::path mod_root_path;  // the package; empty for one held in memory
    std::vector<std::string> mod_game_ids;
    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    std::vector<std::string> authors;
    std::vector<Dependency> dependencies;  // required ones first, then optional ones
    std::unordered_map<std::string, std::size_t> dependencies_by_id;  // first entry of each id
    Version minimum_vexo_version = unset_version;
    Version version = unset_version;
    bool enabled_by_default = false;
    bool custom_gamemode = false;  // loaded only when the game starts in the mode named by the id
    std::vector<NativeLibraryManifest> native_libraries;
    std::unique_ptr<ModFileHandle> file_handle;
};

// Fills the manifest from the bytes of "mod.json". With a config the declared options are
// added to it; without one they are only checked. On failure `error_param` names what
// failed, and the manifest holds what was read before.
ModOpenError parse_manifest(ModManifest& manifest, const std::vector<std::uint8_t>& bytes, std::string& error_param,
                            config::Config* config);

// "id" or "id:version" (the version 0.0.0 when absent); the id "*", "." or an identifier.
bool parse_dependency(std::string_view text, Dependency& dependency);

}  // namespace vexo::mods
