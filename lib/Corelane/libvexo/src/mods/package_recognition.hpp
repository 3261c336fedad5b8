#pragma once
// Telling whether an archive is an installable package: a mod with a valid "mod.json", or, for
// an ".lmz" without one, a texture pack with "lumora.json" at its root.

#include <filesystem>
#include <string>

#include "vexo/mods/mod_installation.hpp"

namespace vexo::mods {

class ZipModFileHandle;

struct PackageRecognition {
    bool valid = false;
    bool incompatible = false;
    std::string reason_text;   // why it is incompatible
    std::string refusal_text;  // why opening would refuse it, in the opener's words; may be empty
};

// `archive_file` is the file `package` was opened from; `final_path` the package's place in the
// mods folder. Fills the entry's id, name, version and (when valid) mod_file.
PackageRecognition recognise_package(const std::filesystem::path& archive_file, ZipModFileHandle& package,
                                     const std::filesystem::path& final_path, const Version& texture_pack_version,
                                     ModInstallEntry& entry);

// `message` followed by the refusal text, when there is one.
std::string with_refusal(const std::string& message, const PackageRecognition& recognition);

bool has_package_extension(const std::filesystem::path& path);  // ".vxm" or ".lmz", case included
bool exists_or_false(const std::filesystem::path& path);         // a failed query counts as absent

}  // namespace vexo::mods
