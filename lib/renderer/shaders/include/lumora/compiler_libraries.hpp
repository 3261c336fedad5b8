#pragma once
// The shader compiler's libraries that live beside the program and are loaded from its
// folder, by full path, before anything of the renderer is created.

#include <filesystem>
#include <span>

namespace Lumora {

struct CompilerLibrary {
    const char* fileName;
    bool required;  // a library that is not required may be missing
};

// Empty on this platform: shaderc is linked into the program.
extern const std::span<const CompilerLibrary> compilerLibraries;

// Loads compilerLibraries from the folder of the running program. True when every
// required library was loaded; loaded libraries stay loaded for the life of the process.
bool loadDXCompilerLibraries();

// The same steps for the program at `programPath` and the given list.
bool loadCompilerLibraries(const std::filesystem::path& programPath, std::span<const CompilerLibrary> libraries);

}  // namespace Lumora
