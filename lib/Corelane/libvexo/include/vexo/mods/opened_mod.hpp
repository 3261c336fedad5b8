#pragma once
// One mod package that opened: what opening found (manifest with the package's files,
// configuration, content kinds, thumbnail, games) and what loading adds to it. Its
// position among the context's opened mods is its mod index.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "vexo/config/config.hpp"
#include "vexo/mods/manifest.hpp"
#include "vexo/mods/mod_types.hpp"

namespace vexo::mods {

struct OpenedMod {
    ModManifest manifest;
    config::Config config;
    std::vector<std::uint32_t> placed_section_addresses;  // per code section, where loading put it
    std::vector<std::uint64_t> content_type_indices;
    std::vector<std::uint8_t> thumbnail_image;  // "thumb.dds", else "thumb.png"; empty with neither
    std::unordered_map<std::string, std::uint64_t> export_index;  // exported function -> function index
    std::unordered_map<std::string, std::uint64_t> event_index;   // event name -> the mod's own event number
    std::vector<std::uint64_t> game_indices;
    // False when any of the mod's content kinds may not change while a game runs.
    bool toggle_while_running = true;

    OpenedMod(const std::vector<ModContentType>& content_types, ModManifest manifest, config::Config config,
              std::vector<std::uint64_t> game_indices, std::vector<std::uint64_t> content_type_indices,
              std::vector<std::uint8_t> thumbnail);
};

}  // namespace vexo::mods
