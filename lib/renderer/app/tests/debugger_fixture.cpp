/*
 * Sets up and tears down the debugger panels' fixture on a lavapipe device, and gives it helpers
 * that fill the texture cache's replacement packs and write a small PNG. SetUp builds a scratch
 * folder for the test, a shader library with its common shaders, a direct and a copy render
 * worker, the texture cache over those, and a UI harness. TearDown releases them in the reverse
 * order before the base class tears down the device. setPacks rewrites the cache's replacement map
 * under the cache's mutex, one folder and one resolved map per list of records, and record makes
 * the entries those lists hold.
 */
#include "debugger_fixture.hpp"

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace lumora_test {

void DebuggerOnLavapipe::SetUp() {
    LavapipeTest::SetUp();
    // If the base setup failed, the device and the render interface are not usable, so nothing
    // below is built.
    if (HasFatalFailure()) return;
    // The process id and the test's name keep concurrent test processes and separate cases out of
    // each other's folders; remove_all clears whatever an earlier run with the same name left
    // behind.
    scratch =
        std::filesystem::temp_directory_path() / ("lumora_panel_" + std::to_string(getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    library = std::make_unique<Lumora::ShaderLibrary>(0, false);
    library->setupCommonShaders(renderInterface.get(), device.get());
    directWorker =
        std::make_unique<Lumora::RenderWorker>(device.get(), "Texture Direct", tessel::RenderCommandListType::DIRECT);
    copyWorker =
        std::make_unique<Lumora::RenderWorker>(device.get(), "Texture Copy", tessel::RenderCommandListType::COPY);
    // The cache is given raw pointers to the two workers and the library, which is why TearDown
    // resets it before them.
    cache = std::make_unique<Lumora::TextureCache>(directWorker.get(), copyWorker.get(), 1, library.get());
    ui = std::make_unique<ImGuiHarness>();
}

void DebuggerOnLavapipe::TearDown() {
    // Torn down in the reverse order of construction, so nothing outlives what it points into.
    ui.reset();
    cache.reset();
    copyWorker.reset();
    directWorker.reset();
    library.reset();
    // scratch is still empty when SetUp returned early, so nothing is removed in that case.
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
    LavapipeTest::TearDown();
}

void DebuggerOnLavapipe::setPacks(const std::vector<std::vector<Lumora::ReplacementResolvedPath>>& records,
                                  bool singleDirectory, std::uint32_t hashVersion) {
    // The cache's mutex is held for the whole rewrite, so the map is never seen half filled.
    const std::lock_guard lock(cache->textureMapMutex);
    Lumora::ReplacementMap& packs = cache->textureMap.replacementMap;
    packs.replacementDirectories.clear();
    packs.resolvedPathMaps.clear();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::filesystem::path folder = scratch / ("pack" + std::to_string(i));
        std::filesystem::create_directories(folder);
        packs.replacementDirectories.push_back({folder, ""});
        Lumora::ReplacementResolvedMap map;
        for (Lumora::ReplacementResolvedPath entry : records[i]) {
            // Each entry's directoryIndex is overwritten with the index of its list, so it always
            // names the folder made for it; when two records share a hash, the later one wins.
            entry.directoryIndex = static_cast<std::uint32_t>(i);
            map[entry.hash] = entry;
        }
        packs.resolvedPathMaps.push_back(std::move(map));
    }
    packs.databaseEditable = singleDirectory;
    packs.replacementDatabase.configuration.hashVersion = hashVersion;
}

Lumora::ReplacementResolvedPath DebuggerOnLavapipe::record(std::uint64_t hash, const std::string& path) {
    Lumora::ReplacementResolvedPath entry;
    entry.hash = hash;
    entry.relativePath = path;
    // Current and original values are set equal, so a new record starts with nothing changed.
    entry.operation = entry.originalOperation = Lumora::ReplacementOperation::Stream;
    entry.shift = entry.originalShift = Lumora::ReplacementShift::Half;
    return entry;
}

void writePng(const std::filesystem::path& path) {
    static constexpr unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
        0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
        0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // Parent folders are created first, so the image can go into a pack's subfolder that does not
    // exist yet; the bytes are written exactly as they stand.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png), sizeof(png));
}

}  // namespace lumora_test
