#pragma once
// One lavapipe device and texture cache shared by every case of a suite (made once, in
// SetUpTestSuite), with a fresh UI context per case, for the inspector's windows that only
// need the cache to exist or to read and change its packs. Ids of items inside windows and
// popups are computed the way ImGui 1.86 hashes them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <variant>
#include <vector>

#include <imgui.h>

#include "imgui_harness.hpp"
#include "lavapipe_fixture.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace lumora_test {

class SharedCacheSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static std::unique_ptr<tessel::test_support::ValidationLog> validation;
    static std::unique_ptr<tessel::RenderInterface> renderInterface;
    static std::unique_ptr<tessel::RenderDevice> device;
    static std::unique_ptr<Lumora::ShaderLibrary> library;
    static std::unique_ptr<Lumora::RenderWorker> directWorker;
    static std::unique_ptr<Lumora::RenderWorker> copyWorker;
    static std::unique_ptr<Lumora::TextureCache> cache;
    std::unique_ptr<ImGuiHarness> ui;
    // A folder of the case's own, removed afterwards.
    std::filesystem::path scratch;
    // The suite's validation errors before the case: each case reports only its own.
    std::size_t errorsBefore = 0;
};

// An item's id in a window: the elements are pushed strings, integers or pointer-sized
// integers (the form ImGui's item lists push), the last one the item's label.
using IdElement = std::variant<int, const char*, std::intptr_t>;
ImGuiID windowItemId(const char* windowName, const std::vector<IdElement>& path);
// The name ImGui gives a child window of `parentName`.
std::string childWindowName(const char* parentName, const char* childName);

}  // namespace lumora_test
