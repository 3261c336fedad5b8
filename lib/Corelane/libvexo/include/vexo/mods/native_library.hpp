#pragma once
// Native libraries of mods: opening one with its API version, and binding the exports a
// mod lists for it.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/library.hpp"
#include "vexo/mods/mod_types.hpp"

namespace vexo::mods {

struct NativeLibraryManifest;

inline constexpr std::uint32_t no_api_version = 0xFFFFFFFF;

class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::filesystem::path& path);
    bool loaded() const { return library_.is_open(); }
    // The exported "vexo_api_version", or no_api_version without one.
    std::uint32_t api_version() const { return api_version_; }
    void* symbol(const std::string& name) const { return library_.symbol(name.c_str()); }

private:
    platform::DynamicLibrary library_;
    std::uint32_t api_version_ = no_api_version;
};

// Version 1 is good; otherwise 22 (none) or 23 with the version in `version_text`.
CodeModLoadError validate_api_version(std::uint32_t version, std::string& version_text);

// Loads one listed library from the package's folder into the mod's native libraries and
// exports.
CodeModLoadError load_native_library(OpenedMod& mod, const NativeLibraryManifest& library, std::string& error_param);

}  // namespace vexo::mods
