#pragma once
// What a mod's id must be before anything is named after it. Opening and installing apply the
// same rule, so nothing is installed that could not open.

#include <string>
#include <string_view>

#include "vexo/mods/mod_types.hpp"

namespace vexo::mods {

enum class ModIdOrigin {
    Manifest,  // names the mod's configuration file: one plain file-name component
    FileStem,  // made up from a package's file name: goes only into the mod list file, UTF-8 text
};

// Good, or ManifestFieldTypeIncorrect with `error_param` "id".
ModOpenError check_mod_id(std::string_view id, ModIdOrigin origin, std::string& error_param);

}  // namespace vexo::mods
