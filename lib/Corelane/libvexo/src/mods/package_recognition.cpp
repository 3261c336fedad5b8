/*
 * Decides at install time whether an archive is a mod, a texture pack or neither, fills the
 * install entry, and records refusal and incompatibility text for the user. `recognise_package`
 * first reads every entry whole, then the manifest, and falls back to the texture-pack rule for
 * ".lmz" files. Refusals reuse the opener's error strings, so the installer and the scan word them
 * alike. The small path helpers serve the installer around it.
 */
#include "package_recognition.hpp"

#include "install_archive.hpp"
#include "mod_id.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/file_handle.hpp"
#include "vexo/mods/manifest.hpp"

namespace vexo::mods {

namespace {

// Parses without a config target and copies only the id, name and version; on a parse failure
// `entry` is left as it was.
bool take_manifest(const std::vector<std::uint8_t>& bytes, ModInstallEntry& entry) {
    ModManifest manifest;
    std::string error_param;
    if (parse_manifest(manifest, bytes, error_param, nullptr) != ModOpenError::Good) return false;
    entry.mod_id = manifest.mod_id;
    entry.display_name = manifest.display_name;
    entry.version = manifest.version;
    return true;
}

// As the mod scan reports a package it cannot open.
std::string refusal_text(ModOpenError error, const std::string& error_param) {
    const std::string text = error_to_string(error);
    // E.g. the error text followed by " (param)"; no parentheses when the parameter is empty.
    return error_param.empty() ? text : text + " (" + error_param + ")";
}

}  // namespace

bool has_package_extension(const std::filesystem::path& path) {
    const std::filesystem::path extension = path.extension();
    // The comparison is exact, so ".VXM" is not a package extension.
    return extension == ".vxm" || extension == ".lmz";
}

bool exists_or_false(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error) && !error;
}

std::string with_refusal(const std::string& message, const PackageRecognition& recognition) {
    return recognition.refusal_text.empty() ? message : message + " " + recognition.refusal_text;
}

// An unreadable archive is refused with FileReadError. A manifest that fails to parse gives an
// invalid result with no refusal text. An ".lmz" without "mod.json" but with "lumora.json" becomes
// a texture pack named after its file, with `texture_pack_version`. Anything else is simply not
// valid.
PackageRecognition recognise_package(const std::filesystem::path& archive_file, ZipModFileHandle& package,
                                     const std::filesystem::path& final_path, const Version& texture_pack_version,
                                     ModInstallEntry& entry) {
    PackageRecognition recognition;
    ModOpenError refusal = ModOpenError::Good;
    std::string error_param;
    // Every file is read once here, so that damage where opening does not look (the code, the
    // textures) is found before anything is installed.
    std::vector<std::uint8_t> manifest_bytes;
    const FileRead manifest_read =
        package.all_entries_whole() ? package.read_whole_file("mod.json", manifest_bytes) : FileRead::Unreadable;
    if (manifest_read == FileRead::Unreadable) {
        refusal = ModOpenError::FileReadError;
    } else if (manifest_read == FileRead::Read) {
        recognition.valid = take_manifest(manifest_bytes, entry);
        if (recognition.valid) refusal = check_mod_id(entry.mod_id, ModIdOrigin::Manifest, error_param);
    } else if (final_path.extension() == ".lmz" && InstallArchive(archive_file).has_entry_ignoring_case("lumora.json")) {
        recognition.valid = true;
        entry.mod_id = final_path.stem().string();
        entry.display_name = entry.mod_id;
        entry.version = texture_pack_version;
        refusal = check_mod_id(entry.mod_id, ModIdOrigin::FileStem, error_param);
    }
    if (refusal != ModOpenError::Good) {
        recognition.valid = false;
        recognition.refusal_text = refusal_text(refusal, error_param);
        // A refusal clears every field already filled, so the caller sees no partial identity.
        entry = ModInstallEntry{};
    }
    if (recognition.valid) entry.mod_file = final_path;
    // Checked whether or not the package is valid.
    recognition.incompatible = is_mod_incompatible(entry.mod_id, entry.version);
    if (recognition.incompatible) {
        recognition.reason_text = incompatibility_reason_text(get_mod_incompatibility_reason(entry.mod_id));
    }
    return recognition;
}

}  // namespace vexo::mods
