#pragma once
// Installing mod packages (".vxm") and texture-pack archives (".lmz") that the user hands over,
// given directly or inside ordinary zip archives. Staging copies each accepted package into the
// mods folder under its final name plus ".new" and touches nothing else there; finishing moves
// the staged files into place, cancelling deletes them. Every problem is a message, never an
// exception.

#include <filesystem>
#include <string>
#include <vector>

#include "vexo/version.hpp"

namespace vexo::mods {

class ZipModFileHandle;

struct ModInstallEntry {
    std::string mod_id;        // a texture pack's is its file stem
    std::string display_name;  // a texture pack's is its file stem
    Version version{-1, -1, -1, ""};
    std::filesystem::path mod_file;                       // the final place in the mods folder
    std::vector<std::filesystem::path> additional_files;  // native libraries installed with it
    bool replaces_existing = false;  // a final file was already there when it was staged
};

struct ModInstallation {
    std::vector<std::string> errors;  // in the order they arose
    std::vector<ModInstallEntry> entries;
};

std::filesystem::path staged_path(const std::filesystem::path& final_path);  // + ".new"
std::filesystem::path backup_path(const std::filesystem::path& final_path);  // + ".old"

// True when the extension is exactly the platform's native-library suffix (case included).
bool has_library_extension(const std::filesystem::path& path);

// Empties the installation, then stages the given files in order. A batch holding a loose
// native library is refused as a whole: libraries come only inside a mod's zip archive.
void start_mod_installation(const std::vector<std::filesystem::path>& paths, ModInstallation& installation);
// A ".vxm" or ".lmz" file given directly, already opened as `package`.
void stage_package_file(const std::filesystem::path& source, ZipModFileHandle& package,
                        ModInstallation& installation);
// An ordinary zip archive: its package entries are staged like packages given directly, and its
// native libraries go with the first ".vxm" package accepted from it.
void stage_packages_from_zip(const std::filesystem::path& source, ModInstallation& installation);

// Puts every staged file of every entry in place; `errors` gets one message per file that failed,
// whose previous version is then back in place.
void finish_mod_installation(const ModInstallation& installation, std::vector<std::string>& errors);
// Deletes every staged file; `errors` is emptied and stays empty.
void cancel_mod_installation(const ModInstallation& installation, std::vector<std::string>& errors);
// Moves the staged copy of `final_path` into place, keeping the previous file as the backup until
// then; false (with a message) when it cannot.
bool commit_staged_file(std::vector<std::string>& errors, const std::filesystem::path& final_path);

}  // namespace vexo::mods
