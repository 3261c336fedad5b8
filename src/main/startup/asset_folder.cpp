/*
 * Chooses whether to make the executable's folder current so that the UI finds its assets folder,
 * and words the note for a portable marker that this change leaves unused. enter_asset_folder
 * captures the starting folder before it switches. Callers later pass that folder back to
 * ignored_portable_note together with the folder that is now current.
 */
#include "asset_folder.hpp"

#include <system_error>

#include "platform/paths.hpp"
#include "program_identity.hpp"

namespace varkon {

namespace {

bool has_asset_folder(const std::filesystem::path& folder) {
    std::error_code error;
    // The error_code overload makes an unreadable or missing path count as having no assets folder
    // instead of throwing.
    return std::filesystem::is_directory(folder / asset_folder_name, error);
}

}  // namespace

std::optional<std::filesystem::path> asset_folder_to_enter(const std::filesystem::path& current,
                                                           const std::filesystem::path& executable) {
    // An empty executable path means its folder cannot be told, so the current folder is kept.
    if (has_asset_folder(current) || executable.empty()) return std::nullopt;
    const std::filesystem::path folder = executable.parent_path();
    if (!has_asset_folder(folder)) return std::nullopt;
    return folder;
}

std::filesystem::path enter_asset_folder() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // When the starting folder cannot be read, nothing is changed and an empty path is returned.
    if (error) return {};
    if (const auto folder = asset_folder_to_enter(current, platform::executable_path())) {
        std::filesystem::current_path(*folder, error);
    }
    return current;
}

std::string ignored_portable_note(const std::filesystem::path& started_in, const std::filesystem::path& current,
                                  const std::filesystem::path& data_folder) {
    std::error_code error;
    if (started_in.empty() || !std::filesystem::exists(started_in / portable_file_name, error)) return {};
    // An error while comparing the two folders also yields no note, so the note appears only when
    // both are known to differ.
    if (std::filesystem::equivalent(started_in, current, error) || error) return {};
    return std::string(portable_file_name) + " in " + started_in.string() +
           " is ignored: that folder has no assets folder, so the program's own folder " + current.string() +
           " is current; data folder: " + data_folder.string();
}

}  // namespace varkon
