#pragma once
// The options a mod declares under "config_schema" in its manifest, and the rules that
// disable or hide one option while another holds certain values.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "vexo/mods/mod_types.hpp"

namespace vexo::config {
struct Config;
}

namespace vexo::mods {

// Reads the "config_schema" object. With a config the options are added to it and their
// dependencies recorded; without one the options are only checked.
ModOpenError parse_config_schema(const nlohmann::json& schema, config::Config* config, std::string& error_param);

// One option object; added to the config when one is given.
ModOpenError parse_config_option(const nlohmann::json& option, config::Config* config, std::string& error_param);

// The "disabled_from" and "hidden_from" rules of an option already in the config.
ModOpenError parse_option_dependencies(const nlohmann::json& option, config::Config& config, std::string& error_param);

}  // namespace vexo::mods
