#pragma once
// The renderer's data folder and the files inside it.

#include <filesystem>
#include <string>

namespace Lumora {

// The user's local application-data folder joined with `appId`; empty when the host has
// no such folder.
std::filesystem::path localAppDataFolder(const std::string& appId);

struct ApplicationPaths {
    std::filesystem::path dataPath;
    std::filesystem::path gamesPath;
    std::filesystem::path userConfigPath;
    std::filesystem::path imguiIniPath;
    std::filesystem::path logPath;

    // Stores the folder; the paths inside it follow only a non-empty folder.
    void set(const std::filesystem::path& folder);
    bool isEmpty() const { return dataPath.empty(); }
};

}  // namespace Lumora
