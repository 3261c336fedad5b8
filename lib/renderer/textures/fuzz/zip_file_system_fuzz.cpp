// libFuzzer over the zip pack: the input is an archive; every entry it indexes is sized,
// checked and loaded, and resolution walks it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lumora/textures/file_system_zip.hpp"
#include "lumora/textures/replacement_database.hpp"

namespace {

// Loads above this are skipped: the harness would spend its memory on them, and the limit
// of the pack (2 GiB) is tested on its own.
constexpr std::uint64_t largestLoad = 64u << 20;

const std::filesystem::path& archivePath() {
    static const std::filesystem::path path = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "lumora-zip-fuzz-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) std::abort();
        return std::filesystem::path(folder) / "pack.lmz";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(archivePath().c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    for (const char* base : {"", "pack"}) {
        const std::unique_ptr<Lumora::FileSystemZip> pack = Lumora::FileSystemZip::create(archivePath(), base);
        if (pack == nullptr) continue;
        std::vector<std::string> paths;
        for (auto at = pack->begin(), end = pack->end(); !at->equals(*end); at->increment()) paths.push_back(at->value());
        for (const std::string& path : paths) {
            if (!pack->exists(path) || pack->makeCanonical(path) != path) std::abort();
            const std::uint64_t entrySize = pack->getSize(path);
            if (entrySize > Lumora::maxPackFileSize) std::abort();
            if (entrySize > largestLoad) continue;
            std::vector<std::uint8_t> buffer(entrySize + 1);
            pack->load(path, buffer.data(), entrySize);
            if (pack->load(path, buffer.data(), entrySize + 1)) std::abort();
        }
        Lumora::ReplacementDatabase database;
        database.textures.push_back({"a", {"1", ""}});
        Lumora::ReplacementResolvedMap resolved;
        database.resolvePaths(*pack, 0, resolved, false, nullptr, nullptr);
    }
    return 0;
}
