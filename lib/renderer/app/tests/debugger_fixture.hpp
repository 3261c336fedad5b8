#pragma once
// A texture cache on lavapipe and a UI context of its own, for the debugger's panels that
// read and change texture packs.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "imgui_harness.hpp"
#include "lavapipe_fixture.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace lumora_test {

class DebuggerOnLavapipe : public tessel::test_support::LavapipeTest {
public:
    // The cases of a suite share one device: creating it under the validation layer costs more
    // than most of the panels' cases.
    static void SetUpTestSuite() { shareDeviceInSuite(); }
    static void TearDownTestSuite() { releaseSharedDevice(); }

protected:
    void SetUp() override;
    void TearDown() override;

    // Loaded packs as the cache holds them: one per folder, resolving the records given for
    // it; `singleDirectory` makes the first pack's database editable.
    void setPacks(const std::vector<std::vector<Lumora::ReplacementResolvedPath>>& records, bool singleDirectory,
                  std::uint32_t hashVersion);
    static Lumora::ReplacementResolvedPath record(std::uint64_t hash, const std::string& path);

    // A folder of its own for the test, removed afterwards.
    std::filesystem::path scratch;
    std::unique_ptr<Lumora::ShaderLibrary> library;
    std::unique_ptr<Lumora::RenderWorker> directWorker;
    std::unique_ptr<Lumora::RenderWorker> copyWorker;
    std::unique_ptr<Lumora::TextureCache> cache;
    std::unique_ptr<ImGuiHarness> ui;
};

// A 1 × 1 PNG image.
void writePng(const std::filesystem::path& path);

}  // namespace lumora_test
