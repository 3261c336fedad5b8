#pragma once
// "controls.json": every input profile with its bindings and the profile chosen for each
// known controller. Rewritten through a ".temp" file, with the previous good file kept as ".bak".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "vexoinput/default_mappings.hpp"

namespace vexoinput {

// Once at start-up, while no profile exists: makes the two single-player profiles (player
// 1's), then fills them and the file's other profiles and controllers. A file that is
// missing or unusable falls back to its ".bak"; with neither, both single-player profiles
// get their defaults and the result is false. Profiles past max_input_profiles are left
// out, said in one line on stderr; those read before stay.
bool load_input_profiles(const std::filesystem::path& path);
// True when the new file is in place.
bool save_input_profiles(const std::filesystem::path& path);

using JsonCheck = std::function<bool(const nlohmann::json&)>;

// The first JSON value of the file, or failing that of its ".bak", that parses and that
// `usable` accepts.
bool read_json_file(const std::filesystem::path& path, nlohmann::json& document, const JsonCheck& usable);
// Indented by 4. A previous file that `usable` refuses is moved aside instead of becoming the ".bak".
bool write_json_file(const std::filesystem::path& path, const nlohmann::json& document, const JsonCheck& usable);

// Fills the profile's bindings from the mappings object `member` of `parent`; inputs it
// does not give take their defaults of `kind`. False, with nothing changed, when there is
// no such member.
bool read_profile_mappings(const nlohmann::json& parent, std::int32_t profile, DeviceKind kind, const std::string& member);

}  // namespace vexoinput
