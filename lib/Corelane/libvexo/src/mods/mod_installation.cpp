/*
 * Installs mod packages in two phases. start_mod_installation checks the given paths and copies
 * each recognised package beside its final place in the mods folder with a ".new" suffix,
 * recording entries and error texts in a ModInstallation. finish_mod_installation then moves each
 * staged file into place, while cancel_mod_installation deletes the staged files instead. During
 * the move, an existing file is kept as ".old" until the new one is in place, so a failed rename
 * can put it back. Failures are reported as text in error lists rather than thrown.
 */
#include "vexo/mods/mod_installation.hpp"

#include <system_error>

#include "package_recognition.hpp"
#include "new_file.hpp"
#include "platform/library.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/file_handle.hpp"

namespace vexo::mods {

namespace {

const Version texture_pack_file_version{0, 0, 0, ""};

// Reports failure as false instead of throwing.
bool rename_quietly(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return !error;
}

}  // namespace

// The suffix is appended to the whole name, e.g. "mods/x" becomes "mods/x.new". backup_path works
// the same way with ".old".
std::filesystem::path staged_path(const std::filesystem::path& final_path) { return final_path.string() + ".new"; }

std::filesystem::path backup_path(const std::filesystem::path& final_path) { return final_path.string() + ".old"; }

bool has_library_extension(const std::filesystem::path& path) { return path.extension() == platform::library_suffix; }

void start_mod_installation(const std::vector<std::filesystem::path>& paths, ModInstallation& installation) {
    // Resets the result so entries and errors from an earlier call do not carry over.
    installation = {};
    for (const std::filesystem::path& path : paths) {
        // A single unpacked library among the paths rejects the whole batch, with one error and
        // nothing staged.
        if (has_library_extension(path)) {
            installation.errors.emplace_back(
                "The provided mod(s) must be installed without extracting the ZIP file(s). Please install the mod "
                "ZIP file(s) directly.");
            return;
        }
    }
    for (const std::filesystem::path& path : paths) {
        ModOpenError open_error = ModOpenError::Good;
        // Opening each path as a zip validates it. A package file is staged as it is; any other
        // zip is searched for the packages it contains.
        ZipModFileHandle archive(path, open_error);
        if (open_error != ModOpenError::Good) {
            installation.errors.push_back(path.filename().string() + " is not a valid zip or mod.");
        } else if (has_package_extension(path)) {
            stage_package_file(path, archive, installation);
        } else {
            stage_packages_from_zip(path, installation);
        }
    }
}

void stage_package_file(const std::filesystem::path& source, ZipModFileHandle& package,
                        ModInstallation& installation) {
    const std::string file_name = source.filename().string();
    const std::filesystem::path final_path = get_mods_folder() / source.filename();
    ModInstallEntry entry;
    const PackageRecognition recognition =
        recognise_package(source, package, final_path, texture_pack_file_version, entry);
    // An incompatible package is skipped without touching staged files. An invalid one also
    // removes any staged ".new" copy left at that location.
    if (recognition.incompatible) {
        installation.errors.push_back("Ignoring " + file_name + " for installation. " + recognition.reason_text);
        return;
    }
    if (!recognition.valid) {
        installation.errors.push_back(with_refusal(source.string() + " is not a mod.", recognition));
        remove_quietly(staged_path(final_path));
        return;
    }
    if (!copy_to_new_file(source, staged_path(final_path))) {
        installation.errors.push_back("Unable to install " + file_name + " to mod directory.");
        return;
    }
    // Recorded so the caller can tell whether this install will overwrite a mod already present.
    entry.replaces_existing = exists_or_false(final_path);
    installation.entries.push_back(std::move(entry));
}

bool commit_staged_file(std::vector<std::string>& errors, const std::filesystem::path& final_path) {
    const std::filesystem::path staged = staged_path(final_path);
    const std::filesystem::path backup = backup_path(final_path);
    const std::string failure = "Unable to rename " + final_path.filename().string() + ".";
    // A previous ".old" file is removed first so the rename to the backup name cannot collide with
    // it.
    if (exists_or_false(final_path)) {
        remove_quietly(backup);
        if (!rename_quietly(final_path, backup)) {
            remove_quietly(staged);
            errors.push_back(failure);
            return false;
        }
    }
    if (!rename_quietly(staged, final_path)) {
        remove_quietly(staged);
        // Puts the previous file back. If there was none, this rename fails quietly.
        rename_quietly(backup, final_path);
        errors.push_back(failure);
        return false;
    }
    remove_quietly(backup);
    return true;
}

void finish_mod_installation(const ModInstallation& installation, std::vector<std::string>& errors) {
    errors.clear();
    for (const ModInstallEntry& entry : installation.entries) {
        // Results are ignored, so one failed file does not stop the others. An entry's additional
        // files are committed even when its main file failed.
        commit_staged_file(errors, entry.mod_file);
        for (const std::filesystem::path& library : entry.additional_files) commit_staged_file(errors, library);
    }
}

void cancel_mod_installation(const ModInstallation& installation, std::vector<std::string>& errors) {
    errors.clear();
    for (const ModInstallEntry& entry : installation.entries) {
        remove_quietly(staged_path(entry.mod_file));
        for (const std::filesystem::path& library : entry.additional_files) remove_quietly(staged_path(library));
    }
}

}  // namespace vexo::mods
