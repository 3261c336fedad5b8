/*
 * Creates one lavapipe device, shader library, direct and copy render workers and texture cache
 * per suite, and destroys them in reverse order of creation. Each case then gets its own scratch
 * folder, a fresh ImGui harness and a baseline of the suite's validation errors, so that only
 * errors raised during the case fail it. If the interface or device cannot be made, the statics
 * stay null and every case stops in SetUp. The free helpers rebuild ImGui item ids and child
 * window names from the same hashes ImGui uses, so cases can address items without drawing them.
 */
#include "panel_suite_fixture.hpp"

#include <cstdio>
#include <string>

#include <imgui_internal.h>
#include <unistd.h>

namespace lumora_test {

// These statics stay null until SetUpTestSuite runs, and they remain null after an early return
// there.
std::unique_ptr<tessel::test_support::ValidationLog> SharedCacheSuite::validation;
std::unique_ptr<tessel::RenderInterface> SharedCacheSuite::renderInterface;
std::unique_ptr<tessel::RenderDevice> SharedCacheSuite::device;
std::unique_ptr<Lumora::ShaderLibrary> SharedCacheSuite::library;
std::unique_ptr<Lumora::RenderWorker> SharedCacheSuite::directWorker;
std::unique_ptr<Lumora::RenderWorker> SharedCacheSuite::copyWorker;
std::unique_ptr<Lumora::TextureCache> SharedCacheSuite::cache;

void SharedCacheSuite::SetUpTestSuite() {
    validation = std::make_unique<tessel::test_support::ValidationLog>();
    renderInterface = tessel::CreateVulkanInterface(tessel::test_support::lavapipeOptions(*validation));
    // Returning here leaves cache null, so SetUp fails each case with "no lavapipe device" instead
    // of dereferencing a missing device.
    if (renderInterface == nullptr) return;
    device = renderInterface->createDevice("");
    if (device == nullptr) return;
    library = std::make_unique<Lumora::ShaderLibrary>(0, false);
    library->setupCommonShaders(renderInterface.get(), device.get());
    directWorker =
        std::make_unique<Lumora::RenderWorker>(device.get(), "Texture Direct", tessel::RenderCommandListType::DIRECT);
    copyWorker =
        std::make_unique<Lumora::RenderWorker>(device.get(), "Texture Copy", tessel::RenderCommandListType::COPY);
    // The cache takes both workers and the library, so it is built last and released first.
    cache = std::make_unique<Lumora::TextureCache>(directWorker.get(), copyWorker.get(), 1, library.get());
}

void SharedCacheSuite::TearDownTestSuite() {
    // Reverse order of creation: the cache goes before the workers and library it was given, and
    // the device goes before its interface.
    cache.reset();
    copyWorker.reset();
    directWorker.reset();
    library.reset();
    device.reset();
    renderInterface.reset();
    validation.reset();
}

void SharedCacheSuite::SetUp() {
    ASSERT_NE(cache, nullptr) << "no lavapipe device";
    // The process id and the case name keep folders apart, for example
    // lumora_editor_4242_LoadsPack, across parallel processes and cases.
    scratch = std::filesystem::temp_directory_path() /
              ("lumora_editor_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run that had the same process id and case name.
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    ui = std::make_unique<ImGuiHarness>();
    // Errors already logged by earlier cases sit below this index and are ignored in TearDown.
    errorsBefore = validation->errors().size();
}

void SharedCacheSuite::TearDown() {
    // The UI harness goes first, before the cache's replacement directories are cleared and the
    // scratch folder is removed.
    ui.reset();
    // cache is null when SetUp stopped early, and then there is nothing to clear.
    if (cache != nullptr) cache->clearReplacementDirectories();
    std::filesystem::remove_all(scratch);
    if (validation != nullptr) {
        const std::vector<std::string> errors = validation->errors();
        // Only the errors appended since SetUp are reported, one failure for each.
        for (std::size_t e = errorsBefore; e < errors.size(); ++e) ADD_FAILURE() << "validation: " << errors[e];
    }
}

// The window name's hash is the first seed, and each element is hashed with the previous result as
// its seed, so {"##tabs", "Item"} gives ImHashStr("Item", 0, ImHashStr("##tabs", 0,
// ImHashStr(window))).
ImGuiID windowItemId(const char* windowName, const std::vector<IdElement>& path) {
    ImGuiID seed = ImHashStr(windowName);
    for (const IdElement& element : path) {
        // An int is hashed as its own bytes, sizeof(int) of them.
        if (const int* number = std::get_if<int>(&element)) {
            seed = ImHashData(number, sizeof(int), seed);
        } else if (const std::intptr_t* pointer = std::get_if<std::intptr_t>(&element)) {
            // A pointer-sized integer is turned back into a pointer and the pointer's bytes are
            // hashed, which matches an id pushed from a const void*.
            const void* asPointer = reinterpret_cast<const void*>(*pointer);
            seed = ImHashData(&asPointer, sizeof(void*), seed);
        } else {
            // A string is hashed up to its terminating NUL, because the length passed is 0.
            seed = ImHashStr(std::get<const char*>(element), 0, seed);
        }
    }
    return seed;
}

std::string childWindowName(const char* parentName, const char* childName) {
    // The child's id is its name hashed with the parent window's name hash as seed.
    const ImGuiID id = ImHashStr(childName, 0, ImHashStr(parentName));
    char name[256];
    // Produces "Parent/Child_" followed by the id as eight uppercase hex digits, and snprintf cuts
    // any name longer than 255 characters.
    std::snprintf(name, sizeof(name), "%s/%s_%08X", parentName, childName, id);
    return name;
}

}  // namespace lumora_test
