// embed_shaders <header> <source> [fixed:]<name>=<module.spv>...
// Parses every module the renderer specialises with its own SPIR-V parser, so that a module
// it could not load fails the build, and writes the modules as word arrays. Modules marked
// fixed only go to the graphics API (spirv-val has checked them) and are not parsed.

#include "module_file.hpp"
#include "word_array_writer.hpp"

#include "lumora/spirv_program.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool isIdentifier(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) {
        return false;
    }
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_') {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: embed_shaders <header> <source> [fixed:]<name>=<module.spv>...\n", stderr);
        return 2;
    }
    std::vector<EmbeddedModule> modules;
    for (int i = 3; i < argc; ++i) {
        std::string argument = argv[i];
        const std::string fixedMark = "fixed:";
        const bool fixed = argument.rfind(fixedMark, 0) == 0;
        if (fixed) argument.erase(0, fixedMark.size());
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (equals == std::string::npos || !isIdentifier(name)) {
            std::fprintf(stderr, "embed_shaders: expected <name>=<module.spv>, got %s\n", argv[i]);
            return 2;
        }
        const std::string path = argument.substr(equals + 1);
        auto words = readModuleWords(path);
        if (!words) {
            std::fprintf(stderr, "embed_shaders: cannot read whole words from %s\n", path.c_str());
            return 1;
        }
        Lumora::SpirvProgram program;
        if (!fixed && !program.parse(words->data(), words->size() * 4)) {
            std::fprintf(stderr, "embed_shaders: %s does not parse\n", path.c_str());
            return 1;
        }
        modules.push_back({name, std::move(*words), !fixed});
    }
    const std::filesystem::path header = argv[1];
    std::ofstream headerFile(header, std::ios::binary | std::ios::trunc);
    writeHeader(headerFile, modules);
    std::ofstream sourceFile(argv[2], std::ios::binary | std::ios::trunc);
    writeSource(sourceFile, header.filename().string(), modules);
    headerFile.close();
    sourceFile.close();
    if (!headerFile || !sourceFile) {
        std::fputs("embed_shaders: cannot write the output files\n", stderr);
        return 1;
    }
    return 0;
}
