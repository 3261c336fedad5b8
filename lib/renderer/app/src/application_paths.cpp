/*
 * Places the data folder under the platform's local app-data folder and derives the games,
 * configuration, imgui ini and log paths from it.
 */
#include "lumora/app/application_paths.hpp"

#include "platform/paths.hpp"

namespace Lumora {

std::filesystem::path localAppDataFolder(const std::string& appId) {
    const std::filesystem::path folder = platform::local_app_data_folder();
    // With no platform folder the result is empty, not a bare appId.
    if (folder.empty()) return {};
    return folder / appId;
}

void ApplicationPaths::set(const std::filesystem::path& folder) {
    dataPath = folder;
    // An empty folder sets only dataPath; the derived paths keep their previous values.
    if (folder.empty()) return;
    gamesPath = folder / "games";
    userConfigPath = folder / "lumora.json";
    imguiIniPath = folder / "lumora-imgui.ini";
    logPath = folder / "lumora.log";
}

}  // namespace Lumora
