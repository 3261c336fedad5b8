// Staging the packages and native libraries found inside an ordinary zip archive. Entry names
// come from outside: one that is absolute, climbs out with "..", passes through a symbolic link
// leading out of the mods folder, or would leave it on the system the archive was made on is
// refused and nothing is written for it.
#include <optional>
#include <system_error>

#include "install_archive.hpp"
#include "new_file.hpp"
#include "package_recognition.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/file_handle.hpp"
#include "vexo/mods/mod_installation.hpp"

namespace vexo::mods {

namespace {

namespace fs = std::filesystem;

const Version texture_pack_entry_version{-1, -1, -1, ""};

// A name that would lead elsewhere where the archive was made: there a backslash separates
// folders, and a drive letter or a network prefix ("\\server") starts at a root.
bool leads_elsewhere_on_other_systems(const std::string& name) {
    const bool drive = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return drive || name.find('\\') != std::string::npos;
}

// The entry's file name as the user knows it, after the last separator of either kind.
std::string shown_name(const std::string& entry_name) {
    const std::size_t separator = entry_name.find_last_of("/\\");
    return separator == std::string::npos ? entry_name : entry_name.substr(separator + 1);
}

bool is_inside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// The entry's final path, or none when the name would place it outside the mods folder.
std::optional<fs::path> final_path_for(const fs::path& mods_folder, const std::string& entry_name) {
    const fs::path name(entry_name);
    if (name.has_root_path() || leads_elsewhere_on_other_systems(entry_name)) return std::nullopt;
    for (const fs::path& part : name) {
        if (part == "..") return std::nullopt;
    }
    const fs::path final_path = mods_folder / name;
    std::error_code error;
    const fs::path parent = fs::canonical(final_path.parent_path(), error);
    if (error) return final_path;  // no such folder: creating the staged file fails and says so
    const fs::path real_mods_folder = fs::canonical(mods_folder, error);
    if (error || !(parent == real_mods_folder || is_inside(parent, real_mods_folder))) return std::nullopt;
    return final_path;
}

class ZipStaging {
public:
    ZipStaging(const fs::path& source, const InstallArchive& archive, ModInstallation& installation)
        : zip_name_(source.filename().string()), archive_(archive), installation_(installation) {}

    void stage_entry(std::uint64_t index) {
        const std::optional<std::string> name = archive_.entry_name(index);
        if (!name) return;
        const fs::path named(*name);
        const bool package = has_package_extension(named);
        if (!package && !has_library_extension(named)) return;
        const std::optional<fs::path> final_path = final_path_for(mods_folder_, *name);
        if (!final_path) {
            installation_.errors.push_back(invalid_message(shown_name(*name)));
        } else if (package) {
            stage_package(index, *final_path);
        } else {
            stage_library(index, *final_path);
        }
        package_seen_ = package_seen_ || package;
    }

    void finish() {
        for (const fs::path& library : libraries_) {
            if (!first_mod_) {
                remove_quietly(staged_path(library));
                continue;
            }
            ModInstallEntry& mod = installation_.entries[*first_mod_];
            mod.additional_files.push_back(library);
            mod.replaces_existing = mod.replaces_existing || exists_or_false(library);
        }
        if (!package_seen_) installation_.errors.push_back("No mods found in " + zip_name_ + ".");
    }

private:
    std::string invalid_message(const std::string& package_name) const {
        return "Invalid mod (" + package_name + ") in " + zip_name_ + ".";
    }
    void add_invalid(const fs::path& final_path) {
        installation_.errors.push_back(invalid_message(final_path.filename().string()));
    }
    void add_install_failure() {
        installation_.errors.push_back("Failed to install " + zip_name_ + " to mod directory.");
    }

    // Streams the entry into its new staged file; false (file removed) when any step failed.
    bool extract_into(std::uint64_t index, NewFile& staged, const fs::path& staged_file) const {
        const bool extracted = archive_.extract(index, staged.stream());
        if (staged.close() && extracted) return true;
        remove_quietly(staged_file);
        return false;
    }

    void stage_package(std::uint64_t index, const fs::path& final_path) {
        const fs::path staged_file = staged_path(final_path);
        NewFile staged(staged_file);
        if (!staged.created()) {
            installation_.errors.emplace_back("Unable to write to mod directory.");
            return;
        }
        if (!extract_into(index, staged, staged_file)) {
            add_install_failure();
            return;
        }
        if (!accept_package(staged_file, final_path)) remove_quietly(staged_file);
    }

    bool accept_package(const fs::path& staged_file, const fs::path& final_path) {
        ModOpenError open_error = ModOpenError::Good;
        ZipModFileHandle nested(staged_file, open_error);
        if (open_error != ModOpenError::Good) {
            add_invalid(final_path);
            return false;
        }
        ModInstallEntry entry;
        const PackageRecognition recognition =
            recognise_package(staged_file, nested, final_path, texture_pack_entry_version, entry);
        if (recognition.incompatible) {
            installation_.errors.push_back("Ignoring " + final_path.filename().string() + " for installation. " +
                                           recognition.reason_text);
        }
        if (!recognition.valid) installation_.errors.push_back(with_refusal(invalid_message(final_path.filename().string()), recognition));
        if (recognition.incompatible || !recognition.valid) return false;
        entry.replaces_existing = exists_or_false(final_path);
        if (!first_mod_ && final_path.extension() == ".vxm") first_mod_ = installation_.entries.size();
        installation_.entries.push_back(std::move(entry));
        return true;
    }

    void stage_library(std::uint64_t index, const fs::path& final_path) {
        const fs::path staged_file = staged_path(final_path);
        NewFile staged(staged_file);
        if (!staged.created() || !extract_into(index, staged, staged_file)) {
            add_install_failure();
            return;
        }
        libraries_.push_back(final_path);
    }

    const std::string zip_name_;
    const fs::path mods_folder_ = get_mods_folder();
    const InstallArchive& archive_;
    ModInstallation& installation_;
    std::vector<fs::path> libraries_;
    std::optional<std::size_t> first_mod_;
    bool package_seen_ = false;
};

}  // namespace

void stage_packages_from_zip(const fs::path& source, ModInstallation& installation) {
    const InstallArchive archive(source);
    if (!archive.is_open()) {
        installation.errors.push_back(source.filename().string() + " is not a valid zip or mod.");
        return;
    }
    ZipStaging staging(source, archive, installation);
    for (std::uint64_t index = 0; index < archive.entry_count(); ++index) staging.stage_entry(index);
    staging.finish();
}

}  // namespace vexo::mods
