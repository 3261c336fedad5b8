/*
 * Implements the InstallTest fixture: it points the data folder at a scratch folder and creates
 * the mods folder there, writes zipped packages into the drop folder, and runs
 * start_mod_installation on given paths.
 */
#include "install_fixture.hpp"

#include <algorithm>

#include "vexo/data_folder.hpp"

InstallTest::InstallTest() {
    // set_data_folder runs first so mods() and the installer both use the scratch folder.
    vexo::set_data_folder(data.path());
    std::filesystem::create_directory(mods());
}

std::filesystem::path InstallTest::drop_mod(const std::string& file_name, const std::string& id,
                                            const nlohmann::json& changes) const {
    return drop_zip(file_name, {{"mod.json", manifest_text(id, changes)}});
}

std::filesystem::path InstallTest::drop_zip(const std::string& file_name, const PackageFiles& files) const {
    write_zip(drop / file_name, files);
    return drop / file_name;
}

vexo::mods::ModInstallation InstallTest::install(const std::vector<std::filesystem::path>& paths) const {
    vexo::mods::ModInstallation installation;
    // The stale error in the list lets a test check what start_mod_installation does with errors
    // left from before.
    installation.errors.emplace_back("left from an earlier installation");
    vexo::mods::start_mod_installation(paths, installation);
    return installation;
}

std::vector<std::string> InstallTest::mods_folder_names() const {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(mods())) names.push_back(item.path().filename());
    // Sorted so tests compare against a fixed list whatever order the directory gives.
    std::sort(names.begin(), names.end());
    return names;
}

std::string package_bytes(const std::string& id, const nlohmann::json& changes) {
    const std::vector<std::uint8_t> bytes = zip_bytes({{"mod.json", manifest_text(id, changes)}});
    return {bytes.begin(), bytes.end()};
}
