/*
 * Loads the shader compiler's dynamic libraries from the folder holding the running program and
 * keeps them loaded for the process's lifetime.
 */
#include "lumora/compiler_libraries.hpp"

#include "platform/library.hpp"
#include "platform/paths.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace Lumora {

// An empty list, so loadDXCompilerLibraries opens nothing and returns true once the program path
// is known.
const std::span<const CompilerLibrary> compilerLibraries;

namespace {

// Keeps every loaded library loaded until the process ends.
std::vector<platform::DynamicLibrary>& loadedLibraries() {
    static std::vector<platform::DynamicLibrary> libraries;
    return libraries;
}

}  // namespace

bool loadCompilerLibraries(const std::filesystem::path& programPath, std::span<const CompilerLibrary> libraries) {
    const std::string& path = programPath.native();
    // The folder is everything up to and including the last slash, so file names can be appended
    // directly.
    const std::size_t lastSlash = path.rfind('/');
    if (lastSlash == std::string::npos) {
        // Without a folder the loader would search the system's library path instead.
        std::fprintf(stderr, "The program path %s has no folder.\n", path.c_str());
        return false;
    }
    const std::string folder = path.substr(0, lastSlash + 1);
    for (const CompilerLibrary& entry : libraries) {
        const std::string fullPath = folder + entry.fileName;
        platform::DynamicLibrary library;
        // A loaded library is moved into the process-wide list so it lives until the process ends.
        if (library.open(fullPath)) {
            loadedLibraries().push_back(std::move(library));
        } else if (entry.required) {
            std::fprintf(stderr, "dlopen with path %s failed: %s\n", fullPath.c_str(), library.error().c_str());
            return false;
        }
    }
    return true;
}

bool loadDXCompilerLibraries() {
    const std::filesystem::path programPath = platform::executable_path();
    // An empty path would give no folder to load from.
    if (programPath.empty()) {
        std::fputs("executable_path failed: the program's own path is unknown.\n", stderr);
        return false;
    }
    return loadCompilerLibraries(programPath, compilerLibraries);
}

}  // namespace Lumora
