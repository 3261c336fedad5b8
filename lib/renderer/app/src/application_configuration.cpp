/*
 * Loads and saves the user configuration as a file under the application paths. Loading tries the
 * main file first. If it opens but does not parse, it is renamed aside with a ".bad" suffix and
 * the backup copy is tried instead. Saving writes a temporary file and hands it to
 * vexo::finalize_temp_file with a check that parses the written file again. Both directions return
 * false at once when the configuration file is switched off or the paths are empty.
 */
#include <cstdio>
#include <fstream>
#include <system_error>

#include "lumora/app/application.hpp"
#include "vexo/safe_file.hpp"

namespace Lumora {
namespace {

// Parses into a throwaway UserConfiguration so the live settings are not touched; false when the
// file cannot be opened or does not parse.
bool readsAsConfiguration(const std::filesystem::path& path) {
    std::ifstream stream(path);
    UserConfiguration configuration;
    return stream.is_open() && configuration.read(stream);
}

}  // namespace

bool Application::loadConfiguration() {
    if (!appConfig.useConfigurationFile || paths.isEmpty()) return false;
    bool read = false;
    if (std::ifstream stream(paths.userConfigPath); stream.is_open()) {
        read = userConfig.read(stream);
        if (!read) {
            // The stream is closed first so the file is not held open while
            // keepDamagedConfigurationAside renames it.
            stream.close();
            keepDamagedConfigurationAside();
        }
    }
    // The settings of the save before the last one, as every configuration falls back to them.
    if (!read) {
        if (std::ifstream backup = vexo::open_backup_for_reading(paths.userConfigPath); backup.is_open()) {
            read = userConfig.read(backup);
            if (read) {
                std::fprintf(stderr, "Read the settings from %s.\n",
                             vexo::backup_path_of(paths.userConfigPath).string().c_str());
            }
        }
    }
    // Runs whether or not any read succeeded, so whatever userConfig holds after failed reads is
    // validated too.
    userConfig.validate();
    return read;
}

void Application::keepDamagedConfigurationAside() {
    std::filesystem::path aside = paths.userConfigPath;
    aside += ".bad";
    std::error_code error;
    // For example, lumora.json becomes lumora.json.bad. The error_code overload reports a failure
    // instead of throwing it.
    std::filesystem::rename(paths.userConfigPath, aside, error);
    if (error) {
        std::fprintf(stderr, "Could not keep the damaged %s aside: %s\n", paths.userConfigPath.string().c_str(),
                     error.message().c_str());
    } else {
        std::fprintf(stderr, "The damaged %s was kept as %s.\n", paths.userConfigPath.string().c_str(),
                     aside.string().c_str());
    }
}

bool Application::saveConfiguration() {
    if (!appConfig.useConfigurationFile || paths.isEmpty()) return false;
    std::error_code error;
    // An already existing folder is not an error here; the temporary file needs the folder to
    // exist.
    std::filesystem::create_directories(paths.dataPath, error);
    if (error) return false;
    std::ofstream stream = vexo::open_temp_for_writing(paths.userConfigPath);
    if (!stream.is_open() || !userConfig.write(stream)) return false;
    // readsAsConfiguration is passed as the check, so the written file is judged by parsing it
    // again.
    return vexo::finalize_temp_file(paths.userConfigPath, stream, &readsAsConfiguration);
}

}  // namespace Lumora
