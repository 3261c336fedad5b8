// What the launcher, the mod menu, the renderer and the mod API ask of the opened mods.
#include "text_checks.hpp"
#include "vexo/mods/mod_context.hpp"

namespace vexo::mods {

// The pointer points into opened_mods_, so close_mods or a growth of the vector in add_opened_mod
// invalidates it.
const OpenedMod* ModContext::find_mod(const std::string& mod_id) const {
    const auto index = mod_indices_.find(mod_id);
    return index == mod_indices_.end() ? nullptr : &opened_mods_[index->second];
}

ModDetails ModContext::details_of(const OpenedMod& mod) const {
    const ModManifest& manifest = mod.manifest;
    return {
        .mod_id = manifest.mod_id,
        .display_name = manifest.display_name,
        .description = manifest.description,
        .short_description = manifest.short_description,
        .version = manifest.version,
        .authors = manifest.authors,
        .dependencies = manifest.dependencies,
        .runtime_toggleable = mod.toggle_while_running,
        .enabled_by_default = manifest.enabled_by_default,
        .custom_gamemode = manifest.custom_gamemode,
    };
}

std::optional<ModDetails> ModContext::get_details_for_mod(const std::string& mod_id) const {
    const OpenedMod* mod = find_mod(mod_id);
    if (mod == nullptr) return std::nullopt;
    return details_of(*mod);
}

// Results follow mod_order_. An empty game id lists every mod.
std::vector<ModDetails> ModContext::get_mod_details(const std::string& mod_game_id) const {
    // An unknown game id gives -1, which matches no index, so only an empty game id would return
    // anything.
    const std::int64_t game = game_index(mod_game_id);
    std::vector<ModDetails> details;
    for (std::size_t index : mod_order_) {
        const OpenedMod& mod = opened_mods_[index];
        if (mod_game_id.empty() || is_for_game(mod, game)) details.push_back(details_of(mod));
    }
    return details;
}

std::uint64_t ModContext::num_game_mode_mods(const std::string& mod_game_id, bool include_inactive) const {
    const std::int64_t game = game_index(mod_game_id);
    std::uint64_t count = 0;
    // Walks opened_mods_ in storage order. Unless include_inactive is set, a mod counts only when
    // it is enabled or auto-enabled.
    for (const OpenedMod& mod : opened_mods_) {
        if (!mod_game_id.empty() && !is_for_game(mod, game)) continue;
        if (!mod.manifest.custom_gamemode) continue;
        const std::string& id = mod.manifest.mod_id;
        if (include_inactive || enabled_mods_.contains(id) || auto_enabled_mods_.contains(id)) ++count;
    }
    return count;
}

void ModContext::add_mod_compatibility(const std::string& mod_id, IncompatibilityReason reason,
                                       const Version& bound) {
    // Replaces any earlier entry for the same id.
    mod_compatibility_[mod_id] = {reason, bound};
}

bool ModContext::is_mod_incompatible(const std::string& mod_id, const Version& version) const {
    const auto entry = mod_compatibility_.find(mod_id);
    if (entry == mod_compatibility_.end() || entry->second.reason == IncompatibilityReason::None) return false;
    const Version& bound = entry->second.version_bound;
    // A bound of -1.-1.-1 with no suffix marks every version incompatible; otherwise versions at
    // or below the bound are. With bound 1.2.0, 1.2.0 is incompatible and 1.2.1 is not.
    if (bound.major == -1 && bound.minor == -1 && bound.patch == -1 && bound.suffix.empty()) return true;
    return compare_version_numbers(version, bound) <= 0;
}

IncompatibilityReason ModContext::get_mod_incompatibility_reason(const std::string& mod_id) const {
    const auto entry = mod_compatibility_.find(mod_id);
    return entry == mod_compatibility_.end() ? IncompatibilityReason::None : entry->second.reason;
}

// The mode is stored under the lock, and the posted item makes the writer thread save the mod list
// after the quiet period.
void ModContext::set_latest_game_mode(const std::string& mode) {
    {
        std::lock_guard lock(mod_list_mutex_);
        latest_game_mode_ = mode;
    }
    post(ModConfigSetLatestGamemode{});
}

std::string ModContext::get_latest_game_mode() const {
    std::lock_guard lock(mod_list_mutex_);
    return latest_game_mode_;
}

std::string ModContext::get_mod_display_name(std::size_t mod_index) const {
    return mod_index < opened_mods_.size() ? opened_mods_[mod_index].manifest.display_name : std::string();
}

std::filesystem::path ModContext::get_mod_path(std::size_t mod_index) const {
    return mod_index < opened_mods_.size() ? opened_mods_[mod_index].manifest.mod_root_path : std::filesystem::path();
}

std::string ModContext::get_mod_id(std::size_t mod_index) const {
    return mod_index < opened_mods_.size() ? opened_mods_[mod_index].manifest.mod_id : std::string();
}

Version ModContext::get_mod_version(std::size_t mod_index) const {
    return mod_index < opened_mods_.size() ? opened_mods_[mod_index].manifest.version : Version{};
}

std::pair<std::string, std::string> ModContext::get_mod_import_info(std::size_t mod_index,
                                                                   std::size_t import_index) const {
    // Out-of-range indices give an empty pair. An import whose dependency index is out of range
    // gets an empty dependency name.
    if (mod_index >= opened_mods_.size()) return {};
    const Mipsweave::Context& context = opened_mods_[mod_index].code_context;
    if (import_index >= context.imports.size()) return {};
    const Mipsweave::Import& import = context.imports[import_index];
    const std::string dependency =
        import.dependency_index < context.dependencies.size() ? context.dependencies[import.dependency_index] : "";
    return {dependency, import.name};
}

DependencyStatus ModContext::is_dependency_met(std::size_t mod_index, const std::string& dependency_id) const {
    // The checks run in order: undeclared, not loaded, version too old, then met.
    if (mod_index >= opened_mods_.size()) return DependencyStatus::Undeclared;
    const ModManifest& manifest = opened_mods_[mod_index].manifest;
    const auto declared = manifest.dependencies_by_id.find(dependency_id);
    if (declared == manifest.dependencies_by_id.end()) return DependencyStatus::Undeclared;
    const auto loaded = loaded_mod_indices_.find(dependency_id);
    if (loaded == loaded_mod_indices_.end()) return DependencyStatus::NotLoaded;
    const Version& have = opened_mods_[loaded->second].manifest.version;
    // declared->second points at the first declaration of a repeated id. A dependency written
    // without a version carries 0.0.0.
    const Version& need = manifest.dependencies[declared->second].version;
    return compare_version_numbers(have, need) < 0 ? DependencyStatus::VersionTooOld : DependencyStatus::Met;
}

config::Value ModContext::get_mod_config_value(std::size_t mod_index, const std::string& option_id) const {
    if (mod_index >= opened_mods_.size()) return {};
    // The index is checked before the lock; only the config read is guarded by mod_config_mutex_.
    std::lock_guard lock(mod_config_mutex_);
    return opened_mods_[mod_index].config.get_option_value(option_id);
}

config::Value ModContext::get_mod_config_value_by_id(const std::string& mod_id, const std::string& option_id) const {
    const auto index = mod_indices_.find(mod_id);
    if (index == mod_indices_.end()) return {};
    return get_mod_config_value(index->second, option_id);
}

const config::Schema& ModContext::get_mod_config_schema(const std::string& mod_id) const {
    const OpenedMod* mod = find_mod(mod_id);
    // Unknown ids get a shared empty schema instead of a null result.
    return mod != nullptr ? mod->config.get_schema() : empty_config_schema_;
}

config::Config* ModContext::get_mod_config(const std::string& mod_id) {
    const auto index = mod_indices_.find(mod_id);
    return index == mod_indices_.end() ? nullptr : &opened_mods_[index->second].config;
}

const std::vector<std::uint8_t>& ModContext::get_mod_thumbnail(const std::string& mod_id) const {
    const OpenedMod* mod = find_mod(mod_id);
    return mod != nullptr ? mod->thumbnail_image : empty_thumbnail_;
}

std::string ModContext::get_mod_id_from_filename(const std::filesystem::path& filename) const {
    const auto index = mod_filenames_.find(filename.string());
    // Looks up the root path filename string stored by add_opened_mod, so the argument must be a
    // bare filename to match.
    return index == mod_filenames_.end() ? std::string() : opened_mods_[index->second].manifest.mod_id;
}

std::filesystem::path ModContext::get_mod_path_by_id(const std::string& mod_id) const {
    const OpenedMod* mod = find_mod(mod_id);
    return mod != nullptr ? mod->manifest.mod_root_path : std::filesystem::path();
}

}  // namespace vexo::mods
