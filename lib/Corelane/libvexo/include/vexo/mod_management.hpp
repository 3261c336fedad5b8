#pragma once
// The program's way into the mod system: the single mod context, the mutex that guards
// it, the mod folders, and one locked call per query or change.
//
// Lock order: the current-game mutex may be held when the mods mutex is taken, never the
// reverse; the games mutex is never held while taking it. None of the calls below may be
// made while holding the mods mutex (it is not recursive).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexo/mods/mod_types.hpp"

namespace vexo {
struct Version;
}

namespace vexo::config {
struct Config;
struct Schema;
struct Value;
}  // namespace vexo::config

namespace vexo::mods {

// The one mod context and its mutex; hold the mutex for exactly the duration of a call
// into the context.
ModContext& mod_context();
std::mutex& mods_mutex();

// Creates the "mods" and "mod_config" folders in the data folder (a failure throws
// std::filesystem::filesystem_error) and gives the context the mod list file
// "mods.json" and the configuration folder.
void init_mod_folders();
// Opens the mods in the mods folder, prints one line per mod that failed to open, then
// applies the saved mod list. Refused (with a message) while mods are loaded for a
// running game, as is closing them.
void scan_mods();
void close_mods();
std::filesystem::path get_mods_folder();

std::uint64_t register_mod_content_type(const ModContentType& type);
bool register_mod_container_type(const std::string& extension, const std::vector<std::size_t>& content_types,
                                 bool requires_manifest);

std::string incompatibility_reason_text(IncompatibilityReason reason);

// Locked forwarding to the mod context's operation of the same name.
std::string get_mod_display_name(std::size_t mod_index);
std::filesystem::path get_mod_path(std::size_t mod_index);
std::pair<std::string, std::string> get_mod_import_info(std::size_t mod_index, std::size_t import_index);
DependencyStatus is_dependency_met(std::size_t mod_index, const std::string& dependency_id);
// The change is saved to the mod list.
void enable_mod(const std::string& mod_id, bool enabled);
bool is_mod_enabled(const std::string& mod_id);
bool is_mod_auto_enabled(const std::string& mod_id);
bool is_mod_incompatible(const std::string& mod_id, const Version& version);
IncompatibilityReason get_mod_incompatibility_reason(const std::string& mod_id);
// The schema, configuration and thumbnail belong to the opened mod (or are the context's
// empty ones): valid until the next close or scan.
const config::Schema& get_mod_config_schema(const std::string& mod_id);
config::Config* get_mod_config(const std::string& mod_id);
const std::vector<std::uint8_t>& get_mod_thumbnail(const std::string& mod_id);
config::Value get_mod_config_value(std::size_t mod_index, const std::string& option_id);
config::Value get_mod_config_value_by_id(const std::string& mod_id, const std::string& option_id);
std::string get_latest_game_mode();
std::string get_mod_id_from_filename(const std::filesystem::path& filename);
std::filesystem::path get_mod_path_by_id(const std::string& mod_id);
std::uint64_t get_mod_order_index(const std::string& mod_id);
std::optional<ModDetails> get_details_for_mod(const std::string& mod_id);
std::vector<ModDetails> get_mod_details(const std::string& mod_game_id);
// Game-mode mods of the game: all of them, or only the active ones.
std::uint64_t num_game_modes(const std::string& mod_game_id, bool all);
Version get_mod_version(std::size_t mod_index);
std::string get_mod_id(std::size_t mod_index);
void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, std::size_t index);

}  // namespace vexo::mods
