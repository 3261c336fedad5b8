#include "package_recognition.hpp"

#include "install_archive.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/file_handle.hpp"
#include "vexo/mods/manifest.hpp"

namespace vexo::mods {

namespace {

bool take_manifest(const std::vector<std::uint8_t>& bytes, ModInstallEntry& entry) {
    ModManifest manifest;
    std::string error_param;
    if (parse_manifest(manifest, bytes, error_param, nullptr) != ModOpenError::Good) return false;
    entry.mod_id = manifest.mod_id;
    entry.display_name = manifest.display_name;
    entry.version = manifest.version;
    return true;
}

}  // namespace

bool has_package_extension(const std::filesystem::path& path) {
    const std::filesystem::path extension = path.extension();
    return extension == ".vxm" || extension == ".lmz";
}

bool exists_or_false(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error) && !error;
}

PackageRecognition recognise_package(const std::filesystem::path& archive_file, ZipModFileHandle& package,
                                     const std::filesystem::path& final_path, const Version& texture_pack_version,
                                     ModInstallEntry& entry) {
    PackageRecognition recognition;
    bool found = false;
    const std::vector<std::uint8_t> manifest_bytes = package.read_file("mod.json", found);
    if (found) {
        recognition.valid = take_manifest(manifest_bytes, entry);
    } else if (final_path.extension() == ".lmz" && InstallArchive(archive_file).has_entry_ignoring_case("lumora.json")) {
        recognition.valid = true;
        entry.mod_id = final_path.stem().string();
        entry.display_name = entry.mod_id;
        entry.version = texture_pack_version;
    }
    if (recognition.valid) entry.mod_file = final_path;
    recognition.incompatible = is_mod_incompatible(entry.mod_id, entry.version);
    if (recognition.incompatible) {
        recognition.reason_text = incompatibility_reason_text(get_mod_incompatibility_reason(entry.mod_id));
    }
    return recognition;
}

}  // namespace vexo::mods
