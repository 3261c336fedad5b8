// One locked call into the mod context per query or change.
#include "vexo/config/config.hpp"
#include "vexo/config/schema.hpp"
#include "vexo/config/value.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/mod_context.hpp"
#include "vexo/version.hpp"

namespace vexo::mods {

namespace {
using Lock = std::lock_guard<std::mutex>;
}

// Each function here takes mods_mutex only for the one forwarded call, so a scan_mods or
// close_mods on another thread cannot change the opened mods during the lookup. The mutex is a
// plain std::mutex, so none of these may be called by code that already holds it.
std::string get_mod_display_name(std::size_t mod_index) {
    Lock lock(mods_mutex());
    return mod_context().get_mod_display_name(mod_index);
}

std::filesystem::path get_mod_path(std::size_t mod_index) {
    Lock lock(mods_mutex());
    return mod_context().get_mod_path(mod_index);
}

// Returns the import's dependency id first and its function name second, and
// unmet_dependency_handler unpacks the pair in that order.
std::pair<std::string, std::string> get_mod_import_info(std::size_t mod_index, std::size_t import_index) {
    Lock lock(mods_mutex());
    return mod_context().get_mod_import_info(mod_index, import_index);
}

DependencyStatus is_dependency_met(std::size_t mod_index, const std::string& dependency_id) {
    Lock lock(mods_mutex());
    return mod_context().is_dependency_met(mod_index, dependency_id);
}

// Always forwards true as the context's third argument, so callers of this wrapper cannot pass
// false for it.
void enable_mod(const std::string& mod_id, bool enabled) {
    Lock lock(mods_mutex());
    mod_context().enable_mod(mod_id, enabled, true);
}

bool is_mod_enabled(const std::string& mod_id) {
    Lock lock(mods_mutex());
    return mod_context().is_mod_enabled(mod_id);
}

bool is_mod_auto_enabled(const std::string& mod_id) {
    Lock lock(mods_mutex());
    return mod_context().is_mod_auto_enabled(mod_id);
}

// The version is passed along with the id, so the answer can differ between versions of the same
// mod. get_mod_incompatibility_reason, by contrast, takes only the id.
bool is_mod_incompatible(const std::string& mod_id, const Version& version) {
    Lock lock(mods_mutex());
    return mod_context().is_mod_incompatible(mod_id, version);
}

IncompatibilityReason get_mod_incompatibility_reason(const std::string& mod_id) {
    Lock lock(mods_mutex());
    return mod_context().get_mod_incompatibility_reason(mod_id);
}

const config::Schema& get_mod_config_schema(const std::string& mod_id) {
    Lock lock(mods_mutex());
    return mod_context().get_mod_config_schema(mod_id);
}

config::Config* get_mod_config(const std::string& mod_id) {
    Lock lock(mods_mutex());
    return mod_context().get_mod_config(mod_id);
}

const std::vector<std::uint8_t>& get_mod_thumbnail(const std::string& mod_id) {
    Lock lock(mods_mutex());
    return mod_context().get_mod_thumbnail(mod_id);
}

// Finds the option by the mod's position among the opened mods. get_mod_config_value_by_id below
// does the same lookup by mod id.
config::Value get_mod_config_value(std::size_t mod_index, const std::string& option_id) {
    Lock lock(mods_mutex());
    return mod_context().get_mod_config_value(mod_index, option_id);
}

config::Value get_mod_config_value_by_id(const std::string& mod_id, const std::string& option_id) {
    Lock lock(mods_mutex());
    return mod_context().get_mod_config_value_by_id(mod_id, option_id);
}

std::string get_latest_game_mode() {
    Lock lock(mods_mutex());
    return mod_context().get_latest_game_mode();
}

std::string get_mod_id_from_filename(const std::filesystem::path& filename) {
    Lock lock(mods_mutex());
    return mod_context().get_mod_id_from_filename(filename);
}

std::filesystem::path get_mod_path_by_id(const std::string& mod_id) {
    Lock lock(mods_mutex());
    return mod_context().get_mod_path_by_id(mod_id);
}

// Reads the position that set_mod_index below writes. set_mod_index also takes a game id, so
// positions are set per game id.
std::uint64_t get_mod_order_index(const std::string& mod_id) {
    Lock lock(mods_mutex());
    return mod_context().get_mod_order_index(mod_id);
}

std::optional<ModDetails> get_details_for_mod(const std::string& mod_id) {
    Lock lock(mods_mutex());
    return mod_context().get_details_for_mod(mod_id);
}

std::vector<ModDetails> get_mod_details(const std::string& mod_game_id) {
    Lock lock(mods_mutex());
    return mod_context().get_mod_details(mod_game_id);
}

// Counts through the context's num_game_mode_mods and passes the `all` flag through unchanged.
std::uint64_t num_game_modes(const std::string& mod_game_id, bool all) {
    Lock lock(mods_mutex());
    return mod_context().num_game_mode_mods(mod_game_id, all);
}

Version get_mod_version(std::size_t mod_index) {
    Lock lock(mods_mutex());
    return mod_context().get_mod_version(mod_index);
}

std::string get_mod_id(std::size_t mod_index) {
    Lock lock(mods_mutex());
    return mod_context().get_mod_id(mod_index);
}

// Moves a mod within the ordering kept for mod_game_id. The lock keeps this from interleaving with
// get_mod_order_index or with a scan on another thread.
void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, std::size_t index) {
    Lock lock(mods_mutex());
    mod_context().set_mod_index(mod_game_id, mod_id, index);
}

}  // namespace vexo::mods
