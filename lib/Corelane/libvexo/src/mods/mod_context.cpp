#include "vexo/mods/mod_context.hpp"

#include <limits>
#include <system_error>

#include "vexo/games.hpp"
#include "vexo/version.hpp"

namespace vexo::mods {

namespace {
constexpr std::uint64_t no_position = std::numeric_limits<std::uint64_t>::max();
const std::filesystem::path manifest_name = "mod.json";
}  // namespace

ModContext::ModContext() {
    register_content_type({.content_filename = "mod_syms.bin"});
    register_content_type({.content_filename = "patch.bps"});
    register_container_type("vxm", {}, true);
}

void ModContext::register_game(const std::string& mod_game_id) {
    mod_game_ids_.try_emplace(mod_game_id, mod_game_ids_.size());
}

std::int64_t ModContext::game_index(const std::string& mod_game_id) const {
    const auto found = mod_game_ids_.find(mod_game_id);
    return found == mod_game_ids_.end() ? -1 : static_cast<std::int64_t>(found->second);
}

void ModContext::set_mod_list_path(const std::filesystem::path& path) { mod_list_path_ = path; }

void ModContext::set_mod_config_directory(const std::filesystem::path& path) { mod_config_directory_ = path; }

std::vector<ModOpenErrorDetails> ModContext::scan_mod_folder(const std::filesystem::path& folder) {
    close_mods();
    std::vector<ModOpenErrorDetails> failures;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return failures;
    for (const std::filesystem::directory_entry& entry : entries) {
        if (!entry.is_directory(error)) continue;
        if (!std::filesystem::exists(entry.path() / manifest_name, error)) {
            failures.push_back({entry.path(), ModOpenError::MissingManifest, ""});
        }
    }
    return failures;
}

// The saved list names mods to enable and their order; with no mod opened it changes
// nothing.
void ModContext::apply_mod_list_config() {}

void ModContext::close_mods() {}

std::uint64_t ModContext::register_content_type(const ModContentType& type) {
    content_types_.push_back(type);
    return content_types_.size() - 1;
}

bool ModContext::register_container_type(const std::string& extension, const std::vector<std::size_t>& content_types,
                                         bool requires_manifest) {
    for (std::size_t index : content_types) {
        if (index >= content_types_.size()) return false;
    }
    if (extension.find('.') != std::string::npos) return false;
    return container_types_.try_emplace("." + extension, ContainerType{content_types, requires_manifest}).second;
}

std::vector<ModLoadErrorEntry> ModContext::load_mods(const GameRegistration& game, const std::string&,
                                                     std::uint8_t*, std::uint32_t, std::uint32_t& used_bytes) {
    used_bytes = 0;
    if (game_index(game.mod_game_id) < 0) return {{game.mod_game_id, ModLoadError::InvalidGame, ""}};
    return {};
}

std::optional<ModDetails> ModContext::get_details_for_mod(const std::string&) const { return std::nullopt; }

std::vector<ModDetails> ModContext::get_mod_details(const std::string&) const { return {}; }

// The full mod system also has the mode written to the mod list file.
void ModContext::set_latest_game_mode(const std::string& mode) { latest_game_mode_ = mode; }

void ModContext::enable_mod(const std::string&, bool, bool) {}

bool ModContext::is_mod_enabled(const std::string&) const { return false; }

bool ModContext::is_mod_auto_enabled(const std::string&) const { return false; }

bool ModContext::is_mod_incompatible(const std::string&, const Version&) const { return false; }

IncompatibilityReason ModContext::get_mod_incompatibility_reason(const std::string&) const {
    return IncompatibilityReason::None;
}

std::uint64_t ModContext::get_mod_order_index(const std::string&) const { return no_position; }

std::uint64_t ModContext::get_mod_order_position(std::size_t) const { return no_position; }

void ModContext::set_mod_index(const std::string&, const std::string&, std::size_t) {}

std::uint64_t ModContext::num_game_modes(const std::string&, bool) const { return 0; }

std::string ModContext::get_mod_display_name(std::size_t) const { return {}; }

std::filesystem::path ModContext::get_mod_path(std::size_t) const { return {}; }

std::pair<std::string, std::string> ModContext::get_mod_import_info(std::size_t, std::size_t) const { return {}; }

DependencyStatus ModContext::is_dependency_met(std::size_t, const std::string&) const {
    return DependencyStatus::Undeclared;
}

Version ModContext::get_mod_version(std::size_t) const { return {}; }

std::string ModContext::get_mod_id(std::size_t) const { return {}; }

std::string ModContext::get_mod_id_from_filename(const std::filesystem::path&) const { return {}; }

std::filesystem::path ModContext::get_mod_path_by_id(const std::string&) const { return {}; }

}  // namespace vexo::mods
