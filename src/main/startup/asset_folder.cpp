#include "asset_folder.hpp"

#include <system_error>

#include "platform/paths.hpp"
#include "program_identity.hpp"

namespace varkon {

namespace {

bool has_asset_folder(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::is_directory(folder / asset_folder_name, error);
}

}  // namespace

std::optional<std::filesystem::path> asset_folder_to_enter(const std::filesystem::path& current,
                                                           const std::filesystem::path& executable) {
    if (has_asset_folder(current) || executable.empty()) return std::nullopt;
    const std::filesystem::path folder = executable.parent_path();
    if (!has_asset_folder(folder)) return std::nullopt;
    return folder;
}

void enter_asset_folder() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error) return;
    if (const auto folder = asset_folder_to_enter(current, platform::executable_path())) {
        std::filesystem::current_path(*folder, error);
    }
}

}  // namespace varkon
