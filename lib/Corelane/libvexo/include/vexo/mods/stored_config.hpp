#pragma once
// Reading a mod's stored option values ("mod_config/<id>.json").

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vexo::config {
struct Config;
}

namespace vexo::mods {

// Whether a stored document belongs to the mod: an object whose "mod_id" is exactly the
// id and whose "storage" is an object.
bool is_stored_config_of(const nlohmann::json& document, const std::string& mod_id);

// Loads the stored values into the mod's configuration; a missing file keeps the
// defaults, a file of another mod is refused whole (false).
bool parse_mod_config_storage(const std::string& mod_id, config::Config& config);

}  // namespace vexo::mods
