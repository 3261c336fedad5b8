/*
 * Builds an `OpenedMod` from its opened parts and looks up its exported functions and events by
 * name. Exports are searched first in the loaded code module's `export_index`, then in the native
 * exports. Events exist only through the code module. Both lookups report success through their
 * return value and write `out` only on success.
 */
#include "vexo/mods/opened_mod.hpp"

namespace vexo::mods {

OpenedMod::OpenedMod(const std::vector<ModContentType>& content_types, ModManifest manifest_in,
                     config::Config config_in, std::vector<std::uint64_t> game_indices_in,
                     std::vector<std::uint64_t> content_type_indices_in, std::vector<std::uint8_t> thumbnail)
    : manifest(std::move(manifest_in)),
      config(std::move(config_in)),
      content_type_indices(std::move(content_type_indices_in)),
      thumbnail_image(std::move(thumbnail)),
      game_indices(std::move(game_indices_in)) {
    // Any one content type that disallows runtime toggling clears `toggle_while_running`; nothing
    // here sets it back.
    for (std::uint64_t index : content_type_indices) {
        if (!content_types[index].allow_runtime_toggle) toggle_while_running = false;
    }
}

// A code export wins over a native one of the same name. A name in `export_index` while `code` is
// null falls through to the native map.
bool OpenedMod::get_export_function(const std::string& name, FunctionHandle& out) const {
    if (const auto found = export_index.find(name); found != export_index.end() && code != nullptr) {
        out = code->get_function_handle(found->second);
        return true;
    }
    if (const auto found = native_export_map.find(name); found != native_export_map.end()) {
        out = found->second;
        return true;
    }
    return false;
}

bool OpenedMod::get_global_event_index(const std::string& name, std::uint64_t& out) const {
    const auto found = event_index.find(name);
    if (found == event_index.end() || code == nullptr) return false;
    // The local index is offset by the module's base, e.g. base 40 and local 3 give 43.
    out = code->get_base_event_index() + found->second;
    return true;
}

}  // namespace vexo::mods
