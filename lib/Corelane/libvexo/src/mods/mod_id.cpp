/*
 * Checks a mod id by where it came from: manifest ids must be a safe file-name component, ids
 * taken from file stems only valid UTF-8.
 */
#include "mod_id.hpp"

#include "text_checks.hpp"
#include "vexo/file_names.hpp"

namespace vexo::mods {

ModOpenError check_mod_id(std::string_view id, ModIdOrigin origin, std::string& error_param) {
    const bool acceptable = origin == ModIdOrigin::Manifest ? is_safe_file_component(id) : is_utf8(id);
    if (acceptable) return ModOpenError::Good;
    error_param = "id";
    return ModOpenError::ManifestFieldTypeIncorrect;
}

}  // namespace vexo::mods
