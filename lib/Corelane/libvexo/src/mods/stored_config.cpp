/*
 * Loads a mod's stored configuration into its `Config`. It accepts only a document that is a JSON
 * object whose "mod_id" is a string equal to the mod's id and whose "storage" is an object.
 */
#include "vexo/mods/stored_config.hpp"

#include <nlohmann/json.hpp>

#include "vexo/config/config.hpp"

namespace vexo::mods {

// E.g. for id "a", {"mod_id":"a","storage":{}} passes, while "storage": [] or "mod_id": 1 fails.
bool is_stored_config_of(const nlohmann::json& document, const std::string& mod_id) {
    if (!document.is_object()) return false;
    const auto id = document.find("mod_id");
    if (id == document.end() || !id->is_string() || id->get_ref<const std::string&>() != mod_id) return false;
    const auto storage = document.find("storage");
    return storage != document.end() && storage->is_object();
}

bool parse_mod_config_storage(const std::string& mod_id, config::Config& config) {
    // `mod_id` is captured by copy, so the predicate does not depend on the caller's string.
    return config.load([mod_id](nlohmann::json& document) { return is_stored_config_of(document, mod_id); });
}

}  // namespace vexo::mods
