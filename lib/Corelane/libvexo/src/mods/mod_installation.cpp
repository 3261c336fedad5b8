#include "vexo/mods/mod_installation.hpp"

#include <system_error>

namespace vexo::mods {

namespace {

bool rename_or_report(const std::filesystem::path& from, const std::filesystem::path& to, std::vector<std::string>& errors) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (!error) return true;
    errors.push_back("Unable to rename " + from.string() + " to " + to.string() + ": " + error.message());
    return false;
}

std::filesystem::path old_name(const std::filesystem::path& path) { return path.string() + ".old"; }

}  // namespace

void finish_mod_installation(const PendingModInstallation& installation, std::vector<std::string>& errors) {
    for (const ModInstallEntry& entry : installation.entries) {
        std::error_code error;
        const bool had_file = std::filesystem::exists(entry.final_path, error);
        if (had_file && !rename_or_report(entry.final_path, old_name(entry.final_path), errors)) continue;
        if (!rename_or_report(entry.staged_path, entry.final_path, errors) && had_file) {
            rename_or_report(old_name(entry.final_path), entry.final_path, errors);
        }
    }
}

void cancel_mod_installation(const PendingModInstallation& installation, std::vector<std::string>& errors) {
    for (const ModInstallEntry& entry : installation.entries) {
        std::error_code error;
        std::filesystem::remove(entry.staged_path, error);
        if (error) errors.push_back("Unable to remove " + entry.staged_path.string() + ": " + error.message());
    }
}

}  // namespace vexo::mods
