/*
 * Loads one native library that a mod's manifest lists and resolves its exports into the mod. The
 * name is checked and given the platform suffix, and the file is opened from the folder that holds
 * the mod package. Its exported API version must be 1, and then every listed export is looked up
 * and stored in `mod.native_export_map`. The library handle goes into `mod.native_library_handles`
 * before any check runs, so the mod owns even a library that failed. Each failure puts its detail
 * into `error_param`.
 */
#include "vexo/mods/native_library.hpp"

#include <cstring>
#include <system_error>

#include "vexo/mods/manifest.hpp"
#include "vexo/mods/opened_mod.hpp"

namespace vexo::mods {

namespace {

// A listed name comes from the manifest: it must name one file of the package's folder.
bool is_plain_file_name(const std::string& name) {
    // Rejects an empty name, "." and "..", either path separator and an embedded NUL, so the
    // joined path always ends in a single name inside the package's folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

// When the path can't be made absolute or the open fails, the library stays unopened and
// `api_version_` keeps its initial value. The same happens to `api_version_` when the library has
// no "vexo_api_version" symbol.
LoadedLibrary::LoadedLibrary(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error || !library_.open(absolute)) return;
    if (const void* version = library_.symbol("vexo_api_version")) {
        // The symbol is the address of the version variable, so its bytes are copied to read the
        // value.
        std::memcpy(&api_version_, version, sizeof(api_version_));
    }
}

// Only version 1 passes. For `no_api_version`, `version_text` stays untouched; any other value
// becomes its decimal text, e.g. 2 gives "2" and DllApiVersionUnsupported.
CodeModLoadError validate_api_version(std::uint32_t version, std::string& version_text) {
    if (version == 1) return CodeModLoadError::Good;
    if (version == no_api_version) return CodeModLoadError::DllApiVersionMissing;
    version_text = std::to_string(version);
    return CodeModLoadError::DllApiVersionUnsupported;
}

CodeModLoadError load_native_library(OpenedMod& mod, const NativeLibraryManifest& library, std::string& error_param) {
    if (!is_plain_file_name(library.name)) {
        error_param = library.name;
        return CodeModLoadError::ModLibraryLoadFailed;
    }
    const std::string file_name = library.name + platform::library_suffix;
    // `parent_path()` of the mod root is the folder holding the package, so the library sits
    // beside the package and not inside it.
    const std::filesystem::path path = mod.manifest.mod_root_path.parent_path() / file_name;
    // The handle is stored before it is checked, so a library that failed to open or validate
    // stays owned by the mod.
    const LoadedLibrary& loaded =
        *mod.native_library_handles.emplace_back(std::make_unique<LoadedLibrary>(path));
    if (!loaded.loaded()) {
        error_param = file_name;
        return CodeModLoadError::ModLibraryLoadFailed;
    }
    std::string version_text;
    if (const CodeModLoadError result = validate_api_version(loaded.api_version(), version_text);
        result != CodeModLoadError::Good) {
        // A missing version yields just the file name; an unsupported one appends it, e.g. the
        // file name followed by ":2".
        error_param = version_text.empty() ? file_name : file_name + ":" + version_text;
        return result;
    }
    for (const std::string& name : library.exports) {
        // A name counts as duplicate whether it came from an earlier library of this mod or
        // appears twice in this library's list. Exports resolved before a failure stay in the map.
        if (mod.native_export_map.contains(name)) {
            error_param = name;
            return CodeModLoadError::DuplicateExports;
        }
        void* function = loaded.symbol(name);
        if (function == nullptr) {
            error_param = library.name + ":" + name;
            return CodeModLoadError::NativeExportNotFound;
        }
        mod.native_export_map.emplace(name, reinterpret_cast<MipsFunction>(function));
    }
    return CodeModLoadError::Good;
}

}  // namespace vexo::mods
