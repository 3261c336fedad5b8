#pragma once
// One mod package that opened: what opening found (manifest with the package's files,
// configuration, content kinds, thumbnail, games) and what loading adds to it. Its
// position among the context's opened mods is its mod index.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "mipsweave/context.hpp"
#include "vexo/config/config.hpp"
#include "vexo/mods/code_handle.hpp"
#include "vexo/mods/manifest.hpp"
#include "vexo/mods/mod_types.hpp"
#include "vexo/mods/native_library.hpp"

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
    // Loading adds the code: its symbols and words, its native form, its libraries.
    Mipsweave::Context code_context;
    const PrecompiledCodeTable* precompiled_table = nullptr;
    std::unique_ptr<ModCodeHandle> code;
    std::vector<std::unique_ptr<LoadedLibrary>> native_library_handles;
    std::unordered_map<std::string, MipsFunction> native_export_map;

    // An exported function of the mod's code, else an export of its native libraries.
    bool get_export_function(const std::string& name, FunctionHandle& out) const;
    // The mod's base event index plus the event's position among its events.
    bool get_global_event_index(const std::string& name, std::uint64_t& out) const;

    OpenedMod(const std::vector<ModContentType>& content_types, ModManifest manifest, config::Config config,
              std::vector<std::uint64_t> game_indices, std::vector<std::uint64_t> content_type_indices,
              std::vector<std::uint8_t> thumbnail);
};

}  // namespace vexo::mods
