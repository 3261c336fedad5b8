// The "Game editor" window driven through ImGui's IO: the Configuration tab's notices, typed
// values, antialiasing items and change marks; the Textures tab's packs and dumps through the
// texture cache and the scripted dialog; the Render tab's timers and device facts; and the
// point a right click picks on the placed game image.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "debugger_workload.hpp"
#include "lumora/app/debugger_selection.hpp"
#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/app/file_dialog.hpp"
#include "lumora/app/game_editor.hpp"
#include "lumora/app/profiling_timer.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/frame/framebuffer_manager.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/workload.hpp"
#include "lumora/interpreter/vi.hpp"
#include "lumora/textures/preset_library.hpp"
#include "lumora/textures/replacement_map.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "panel_suite_fixture.hpp"
#include "tessel/render_interface.hpp"

namespace {

using Lumora::UserConfiguration;
using lumora_test::hasLine;
using lumora_test::hasLineWith;
using lumora_test::ImGuiHarness;
using lumora_test::windowItemId;

// The window title roots every item id path built below.
constexpr const char* editorWindow = "Game editor";
// Compared as a whole line, so the text must match exactly.
constexpr const char* restartNotice = "You must restart the application for this change to be applied.";

// A device that only answers what the editor asks: capabilities, description and sample
// counts per format.
class FactsDevice final : public tessel::RenderDevice {
public:
    // Each factory returns nullptr; only the capability, description and sample count queries
    // return data, which the tests set.
    std::unique_ptr<tessel::RenderCommandQueue> createCommandQueue(tessel::RenderCommandListType) override {
        return nullptr;
    }
    std::unique_ptr<tessel::RenderBuffer> createBuffer(const tessel::RenderBufferDesc&) override { return nullptr; }
    std::unique_ptr<tessel::RenderTexture> createTexture(const tessel::RenderTextureDesc&) override { return nullptr; }
    std::unique_ptr<tessel::RenderPool> createPool(const tessel::RenderPoolDesc&) override { return nullptr; }
    std::unique_ptr<tessel::RenderCommandFence> createCommandFence() override { return nullptr; }
    std::unique_ptr<tessel::RenderCommandSemaphore> createCommandSemaphore() override { return nullptr; }
    std::unique_ptr<tessel::RenderDescriptorSet> createDescriptorSet(const tessel::RenderDescriptorSetDesc&) override {
        return nullptr;
    }
    std::unique_ptr<tessel::RenderShader> createShader(const void*, std::uint64_t, const char*,
                                                       tessel::RenderShaderFormat) override {
        return nullptr;
    }
    std::unique_ptr<tessel::RenderSampler> createSampler(const tessel::RenderSamplerDesc&) override { return nullptr; }
    std::unique_ptr<tessel::RenderPipeline> createComputePipeline(const tessel::RenderComputePipelineDesc&) override {
        return nullptr;
    }
    std::unique_ptr<tessel::RenderPipeline> createGraphicsPipeline(const tessel::RenderGraphicsPipelineDesc&) override {
        return nullptr;
    }
    std::unique_ptr<tessel::RenderPipelineLayout> createPipelineLayout(
        const tessel::RenderPipelineLayoutDesc&) override {
        return nullptr;
    }
    std::unique_ptr<tessel::RenderFramebuffer> createFramebuffer(const tessel::RenderFramebufferDesc&) override {
        return nullptr;
    }
    std::unique_ptr<tessel::RenderQueryPool> createQueryPool(std::uint32_t) override { return nullptr; }
    const tessel::RenderDeviceCapabilities& getCapabilities() const override { return capabilities; }
    const tessel::RenderDeviceDescription& getDescription() const override { return description; }
    // A format absent from the map supports no sample counts.
    tessel::RenderSampleCounts getSampleCountsSupported(tessel::RenderFormat format) const override {
        const auto found = sampleCounts.find(format);
        return found == sampleCounts.end() ? 0 : found->second;
    }

    tessel::RenderDeviceCapabilities capabilities;
    tessel::RenderDeviceDescription description;
    std::map<tessel::RenderFormat, tessel::RenderSampleCounts> sampleCounts;
};

// An item of the editor's tab.
ImGuiID tabItem(const char* tab, const std::vector<lumora_test::IdElement>& path) {
    // Items of a tab sit under the "##tabs" tab bar and the tab's label within the editor window.
    std::vector<lumora_test::IdElement> full = {"##tabs", tab};
    full.insert(full.end(), path.begin(), path.end());
    return windowItemId(editorWindow, full);
}

// An item of the open combo's list.
ImGuiID comboItem(const char* label) { return windowItemId("##Combo_00", {label}); }

class GameEditorWindowTest : public ::testing::Test {
protected:
    // Only the three configurations and the device are connected; the texture cache, workload and
    // debugger targets stay unset.
    void SetUp() override {
        targets.userConfig = &user;
        targets.emulatorConfig = &emulator;
        targets.enhancementConfig = &enhancement;
        targets.device = &device;
    }

    std::vector<std::string> frame(bool selectDebugger = false) {
        // changes is overwritten by each frame, so checks see only what the latest frame reported.
        return ui.frame([&] { changes = Lumora::drawGameEditor(targets, selectDebugger); }, false);
    }

    // Activates the item in the next frame and draws it.
    std::vector<std::string> press(ImGuiID id) {
        ImGuiHarness::activateNext(id);
        return frame();
    }

    // Opens the combo and, once its list has appeared, chooses the item.
    void choose(const char* combo, const char* label) {
        // Three frames: one opens the combo, one lets its list appear, one presses the item.
        press(tabItem("Configuration", {combo}));
        frame();
        press(comboItem(label));
    }

    // Starts text input in the field, as keyboard navigation's input key does, and types.
    void type(ImGuiID field, const char* text) {
        GImGui->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
        press(field);
        for (const char* c = text; *c != 0; ++c) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(*c));
        // This frame feeds the queued characters into the field.
        frame();
    }

    ImGuiHarness ui;
    FactsDevice device;
    UserConfiguration user;
    Lumora::EmulatorConfiguration emulator;
    Lumora::EnhancementConfiguration enhancement;
    Lumora::GameEditorTargets targets;
    Lumora::GameEditorChanges changes;
};

TEST_F(GameEditorWindowTest, APIsNotOfferedShowTheirNoticeAndTheRestartNoticeOnlyForAnotherAPI) {
    struct Case {
        UserConfiguration::GraphicsAPI chosen;
        std::uint32_t running;
        bool restart;
    };
    // Running API 1 is Vulkan, and Automatic counts as Vulkan, so only Vulkan or Automatic chosen
    // while 0 runs needs a restart. Metal and D3D12 show the unavailable notice instead of the
    // restart one.
    const Case cases[] = {
        {UserConfiguration::GraphicsAPI::Vulkan, 1, false},   {UserConfiguration::GraphicsAPI::Automatic, 1, false},
        {UserConfiguration::GraphicsAPI::Automatic, 0, true}, {UserConfiguration::GraphicsAPI::Vulkan, 0, true},
        {UserConfiguration::GraphicsAPI::Metal, 1, false},    {UserConfiguration::GraphicsAPI::D3D12, 1, false},
    };
    for (const Case& c : cases) {
        user.graphicsAPI = c.chosen;
        targets.graphicsAPI = c.running;
        const auto lines = frame();
        EXPECT_EQ(hasLine(lines, restartNotice), c.restart) << static_cast<int>(c.chosen) << " on " << c.running;
        EXPECT_EQ(
            hasLine(lines, "This API is not available on this platform!"),
            c.chosen == UserConfiguration::GraphicsAPI::Metal || c.chosen == UserConfiguration::GraphicsAPI::D3D12);
    }

    user.graphicsAPI = UserConfiguration::GraphicsAPI::Vulkan;
    frame();
    // Picking another API changes the user configuration but does not ask for framebuffers to be
    // discarded.
    choose("Graphics API", "Metal");
    EXPECT_EQ(user.graphicsAPI, UserConfiguration::GraphicsAPI::Metal);
    EXPECT_TRUE(changes.userConfig);
    EXPECT_FALSE(changes.discardFramebuffers);
}

TEST_F(GameEditorWindowTest, TypedResolutionMultiplierIsAChangeThatDiscardsFramebuffers) {
    user.resolution = UserConfiguration::Resolution::Manual;
    frame();
    type(tabItem("Configuration", {"Resolution Multiplier"}), "40");
    // The typed "40" arrives as 40.0, and a resolution change also asks for framebuffers to be
    // discarded.
    EXPECT_EQ(user.resolutionMultiplier, 40.0);
    EXPECT_TRUE(changes.userConfig);
    EXPECT_TRUE(changes.discardFramebuffers);
}

TEST_F(GameEditorWindowTest, DownsampleMultiplierAloneDoesNotDiscardFramebuffers) {
    frame();
    // The field's "+" button; one press takes the multiplier to 2.
    press(tabItem("Configuration", {"Downsample Multiplier", "+"}));
    EXPECT_EQ(user.downsampleMultiplier, 2);
    EXPECT_TRUE(changes.userConfig);
    EXPECT_FALSE(changes.discardFramebuffers);
}

TEST_F(GameEditorWindowTest, AntialiasingListsOnlySampleCountsBothTargetFormatsSupport) {
    // Colour allows 1, 2, 4 and 8 samples and depth allows 1 and 4, so among the MSAA entries only
    // 4X suits both.
    device.sampleCounts[Lumora::RenderTarget::colorBufferFormat(0)] = 1 | 2 | 4 | 8;
    device.sampleCounts[Lumora::RenderTarget::depthBufferFormat()] = 1 | 4;
    // Without sample locations the combo is disabled, as the lavapipe test below shows.
    device.capabilities.sampleLocations = true;
    frame();
    press(tabItem("Configuration", {"Antialiasing"}));
    const auto lines = frame();
    EXPECT_TRUE(hasLine(lines, "MSAA 4X"));
    EXPECT_FALSE(hasLine(lines, "MSAA 2X"));
    EXPECT_FALSE(hasLine(lines, "MSAA 8X"));
    // The open combo's list is its own window, "##Combo_00".
    press(windowItemId("##Combo_00", {"MSAA 4X"}));
    EXPECT_EQ(user.antialiasing, UserConfiguration::Antialiasing::MSAA4X);
    EXPECT_TRUE(changes.userConfig);
}

TEST_F(GameEditorWindowTest, OnlyMarkedEnhancementsAndTheEmulatorsSwitchesReportChanges) {
    frame();
    press(tabItem("Configuration", {"Force Branch"}));
    // Force Branch flips the record, yet it is not marked to report an enhancement change.
    EXPECT_TRUE(enhancement.forceBranch) << "the record itself changes";
    EXPECT_FALSE(changes.enhancementConfig);
    press(tabItem("Configuration", {"Scale LOD"}));
    EXPECT_TRUE(changes.enhancementConfig);
    EXPECT_FALSE(changes.userConfig);
    // Copy with GPU starts on, so one press turns it off and reports an emulator change; the
    // enhancement flag from the previous frame is gone.
    press(tabItem("Configuration", {"Copy with GPU"}));
    EXPECT_FALSE(emulator.copyWithGPU);
    EXPECT_TRUE(changes.emulatorConfig);
    EXPECT_FALSE(changes.enhancementConfig);
}

TEST_F(GameEditorWindowTest, RenderTabPlotsTheTimersWithTheirAveragesAndTheDeviceFacts) {
    Lumora::ProfilingTimer displayList(4);
    // 1 + 2 + 4 + 8 over four entries averages 3.75 ms, and 1000 / 3.75 gives 266.7 FPS.
    for (double value : {1.0, 2.0, 4.0, 8.0}) displayList.logValue(value);
    targets.displayListAPITimer = &displayList;
    // Printed as eight hex digits: 0x00010005.
    device.description.vendorId = 0x10005;
    device.capabilities.sampleLocations = true;
    // API 1 is printed as Vulkan.
    targets.graphicsAPI = 1;
    frame();
    press(windowItemId(editorWindow, {"##tabs", "Render"}));
    const auto lines = frame();
    EXPECT_TRUE(hasLineWith(lines, "Average Display List (API): 3.750000ms (266.7 FPS)"));
    EXPECT_FALSE(hasLineWith(lines, "Average Present")) << "timers that do not exist are left out";
    EXPECT_TRUE(hasLine(lines, "Graphics API: Vulkan"));
    EXPECT_TRUE(hasLine(lines, "Vendor ID: 0x00010005"));
    EXPECT_TRUE(hasLine(lines, "Sample Locations: 1"));
    EXPECT_TRUE(hasLine(lines, "Raytracing: 0"));
}

TEST_F(GameEditorWindowTest, FrametimesLegendHidesUpdateScreenAPIUntilItIsSwitchedOn) {
    Lumora::ProfilingTimer timers[3] = {Lumora::ProfilingTimer(4), Lumora::ProfilingTimer(4),
                                        Lumora::ProfilingTimer(4)};
    // A single value of 8 in a four-entry ring averages 2 ms, so empty entries count as zero; 1000
    // / 2 gives 500 FPS.
    timers[0].logValue(8.0);
    targets.displayListCPUTimer = &timers[0];
    targets.screenUpdateAPITimer = &timers[1];
    targets.screenUpdateCPUTimer = &timers[2];
    frame();
    press(windowItemId(editorWindow, {"##tabs", "Render"}));
    auto lines = frame();
    EXPECT_TRUE(hasLineWith(lines, "Frametimes"));
    // Update Screen (API) starts unchecked while the other two timers start checked.
    EXPECT_TRUE(hasLine(lines, "[x] Display List (CPU) [ ] Update Screen (API) [x] Update Screen (CPU)"));
    EXPECT_TRUE(hasLineWith(lines, "Average Display List (CPU): 2.000000ms (500.0 FPS)"));
    // Pressing its legend checkbox switches it on.
    press(tabItem("Render", {"Update Screen (API)"}));
    lines = frame();
    EXPECT_TRUE(hasLine(lines, "[x] Display List (CPU) [x] Update Screen (API) [x] Update Screen (CPU)"));
}

TEST(FrametimePlotTest, TheRingIsDrawnFromItsOldestEntry) {
    Lumora::ProfilingTimer timer(4);
    // Five values in a four-entry ring overwrite the first, so the history starts at 2.
    for (double value : {1.0, 2.0, 3.0, 4.0, 5.0}) timer.logValue(value);
    EXPECT_EQ(Lumora::historyOldestFirst(timer), (std::vector<float>{2.0f, 3.0f, 4.0f, 5.0f}));
}

TEST(PickedImagePointTest, ThePointFollowsThePlacementOfTheImage) {
    Lumora::PickGeometry geometry;
    // The native image's corners map to (0, 0) and (320, 240).
    geometry.viewRectangle = {320, 240, 0, 0};
    struct Case {
        std::uint32_t width, height;
        float mouse[2];
        float expected[2];
    };
    // A wide window places the image between bars left and right, a tall one between bars
    // above and below; the image's corners are the native corners either way.
    const Case cases[] = {
        {800, 300, {200.0f, 0.0f}, {0.0f, 0.0f}},       {800, 300, {600.0f, 300.0f}, {320.0f, 240.0f}},
        {800, 300, {400.0f, 150.0f}, {160.0f, 120.0f}}, {400, 900, {0.0f, 300.0f}, {0.0f, 0.0f}},
        {400, 900, {400.0f, 600.0f}, {320.0f, 240.0f}}, {400, 900, {100.0f, 375.0f}, {80.0f, 60.0f}},
    };
    // Traced: an 800 by 300 window fits a 400 by 300 image between 200 wide bars, so mouse x 400
    // lies half way and gives 160. A 400 by 900 window fits 400 by 300 between 300 high bars, so
    // (100, 375) gives (80, 60).
    for (const Case& c : cases) {
        geometry.windowWidth = c.width;
        geometry.windowHeight = c.height;
        const auto point = Lumora::pickedImagePoint(geometry, c.mouse[0], c.mouse[1]);
        ASSERT_TRUE(point.has_value());
        EXPECT_FLOAT_EQ((*point)[0], c.expected[0]) << c.width << "x" << c.height << " " << c.mouse[0];
        EXPECT_FLOAT_EQ((*point)[1], c.expected[1]) << c.width << "x" << c.height << " " << c.mouse[1];
    }

    // A wider horizontal resolution scale widens the offset from the centre by the ratio.
    geometry.windowWidth = 640;
    geometry.windowHeight = 240;
    geometry.resolutionScale[0] = 2.0f;
    const auto stretched = Lumora::pickedImagePoint(geometry, 480.0f, 120.0f);
    ASSERT_TRUE(stretched.has_value());
    EXPECT_FLOAT_EQ((*stretched)[0], 320.0f);

    // Without black borders the image is the VI's view; a blank VI gives nothing to pick.
    geometry.removeBlackBorders = true;
    geometry.viewRectangle = {0, 0, 0, 0};
    EXPECT_FALSE(Lumora::pickedImagePoint(geometry, 10.0f, 10.0f).has_value());
}

// The textures tab on a real texture cache, with a dialog program that answers from a list.
class GameEditorTexturesTest : public lumora_test::SharedCacheSuite {
protected:
    void SetUp() override {
        SharedCacheSuite::SetUp();
        // Stops when the shared suite could not set up its cache or device.
        if (HasFatalFailure()) return;
        targets.userConfig = &user;
        targets.emulatorConfig = &emulator;
        targets.enhancementConfig = &enhancement;
        // The cache comes from the shared suite.
        targets.textureCache = cache.get();
        targets.textureDumpFolder = &dumpFolder;
    }

    void TearDown() override {
        Lumora::FileDialog::setProgram("zenity");
        SharedCacheSuite::TearDown();
    }

    // The dialog answers the paths one per run, then cancels.
    void answer(const std::vector<std::filesystem::path>& paths) {
        const std::filesystem::path script = scratch / "dialog";
        std::ofstream out(script);
        // Each run counts the lines already in "runs" before appending one, so run n (from 0)
        // prints paths[n]. Past the list it exits 1, like a cancel. The count persists across
        // presses within one test.
        out << "#!/bin/sh\nn=$(cat '" << (scratch / "runs").string() << "' 2>/dev/null | wc -l)\necho run >> '"
            << (scratch / "runs").string() << "'\n";
        for (std::size_t i = 0; i < paths.size(); ++i) {
            out << "[ \"$n\" -eq " << i << " ] && { printf '%s\\n' '" << paths[i].string() << "'; exit 0; }\n";
        }
        out << "exit 1\n";
        out.close();
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        Lumora::FileDialog::setProgram(script.string());
    }

    std::vector<std::filesystem::path> loadedPacks() {
        // textureMap is read under textureMapMutex, the lock that the cache pairs with it.
        const std::lock_guard lock(cache->textureMapMutex);
        std::vector<std::filesystem::path> paths;
        for (const auto& directory : cache->textureMap.replacementMap.replacementDirectories) {
            paths.push_back(directory.dirOrZipPath);
        }
        return paths;
    }

    std::vector<std::string> frame() {
        // drawGameEditor's change report is not needed in these tests.
        return ui->frame([&] { Lumora::drawGameEditor(targets, false); }, false);
    }

    std::vector<std::string> press(const char* button) {
        ImGuiHarness::activateNext(tabItem("Textures", {button}));
        return frame();
    }

    std::vector<std::string> openTab() {
        // One frame draws the window, the next activates the tab, and the third draws its contents
        // and is returned.
        frame();
        ImGuiHarness::activateNext(windowItemId(editorWindow, {"##tabs", "Textures"}));
        frame();
        return frame();
    }

    UserConfiguration user;
    Lumora::EmulatorConfiguration emulator;
    Lumora::EnhancementConfiguration enhancement;
    Lumora::GameEditorTargets targets;
    std::filesystem::path dumpFolder;
};

TEST_F(GameEditorTexturesTest, LoadPacksLoadsEveryChosenFileInOrderUntilACancel) {
    const std::filesystem::path first = scratch / "first";
    const std::filesystem::path second = scratch / "second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    // Answers come in the order second, first; the third run cancels, which ends the loading.
    answer({second, first});
    openTab();
    press("Load packs");
    // Packs are loaded in the order chosen.
    EXPECT_EQ(loadedPacks(), (std::vector<std::filesystem::path>{second, first}));
    const auto lines = frame();
    // The replacement path line names the first pack loaded; with two packs, properties cannot be
    // edited.
    EXPECT_TRUE(hasLine(lines, "Texture replacement path: " + second.string()));
    EXPECT_TRUE(hasLine(lines, "Properties can only be edited when loading a texture pack as a single directory."));

    press("Unload textures");
    EXPECT_TRUE(loadedPacks().empty());
}

TEST_F(GameEditorTexturesTest, AnEditableDirectoryShowsThePerformanceWarningsUnderPreload) {
    const std::filesystem::path pack = scratch / "pack";
    std::filesystem::create_directories(pack);
    answer({pack});
    openTab();
    press("Load directory");
    ASSERT_EQ(loadedPacks(), std::vector<std::filesystem::path>{pack});
    auto lines = frame();
    // With the default operation Stream, the performance warnings stay hidden.
    EXPECT_FALSE(hasLineWith(lines, "not good for performance")) << "Stream is the default";

    // Switching the default to Preload makes the warnings and the "Remove unused entries" option
    // appear.
    cache->setReplacementDefaultOperation(Lumora::ReplacementOperation::Preload);
    lines = frame();
    EXPECT_TRUE(hasLine(lines, "Operation modes other than 'Stream' are not good for performance."));
    EXPECT_TRUE(hasLine(lines, "Only set this if you know what you're doing!"));
    EXPECT_TRUE(hasLineWith(lines, "Remove unused entries"));
}

TEST_F(GameEditorTexturesTest, SaveDirectoryWritesTheDatabaseAndRemoveUnusedEntriesDropsEntriesWithoutAnImage) {
    const std::filesystem::path pack = scratch / "pack";
    std::filesystem::create_directories(pack);
    answer({pack});
    openTab();
    press("Load directory");
    ASSERT_EQ(loadedPacks(), std::vector<std::filesystem::path>{pack});
    {
        const std::lock_guard lock(cache->textureMapMutex);
        // An entry with only a hash: no image file and no path.
        Lumora::ReplacementTexture unused;
        unused.hashes.lumora = "00000000000000ab";
        cache->textureMap.replacementMap.replacementDatabase.addReplacement(unused);
    }
    const auto entries = [&] {
        const std::lock_guard lock(cache->textureMapMutex);
        return cache->textureMap.replacementMap.replacementDatabase.textures.size();
    };
    ASSERT_EQ(entries(), 1u);

    press("Save directory");
    // Saving writes lumora.json into the loaded directory.
    std::ifstream saved(pack / "lumora.json");
    ASSERT_TRUE(saved.good()) << "the database is written into the pack's folder";
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("00000000000000ab"), std::string::npos);

    press("Remove unused entries");
    // The entry has neither an image in the pack nor a path of its own, so it is removed.
    EXPECT_EQ(entries(), 0u) << "no image in the pack and no path of its own";
}

TEST_F(GameEditorTexturesTest, DumpingStartsInTheChosenFolderAndStops) {
    answer({scratch});
    openTab();
    // The first dialog run answers scratch, which becomes the dump folder.
    press("Start dumping textures");
    EXPECT_EQ(dumpFolder, scratch);
    auto lines = frame();
    EXPECT_TRUE(hasLineWith(lines, "Stop dumping textures"));
    press("Stop dumping textures");
    EXPECT_TRUE(dumpFolder.empty());

    // A cancelled dialog leaves dumping off.
    press("Start dumping textures");
    // The script's second run exits 1, so dumpFolder stays empty.
    EXPECT_TRUE(dumpFolder.empty());
}

TEST_F(GameEditorTexturesTest, OnLavapipeTheAntialiasingComboIgnoresAClick) {
    // The shared suite's device must lack sample locations for the disabled case to be tested.
    ASSERT_FALSE(device->getCapabilities().sampleLocations) << "lavapipe has no programmable sample locations";
    // A device with sample locations shows where the combo lies.
    FactsDevice facts;
    facts.capabilities.sampleLocations = true;
    targets.device = &facts;
    ImGuiIO& io = ImGui::GetIO();
    const ImGuiID combo = tabItem("Configuration", {"Antialiasing"});
    ImVec2 spot(-1.0f, -1.0f);
    // Scans down the window at x 160 in 4 pixel steps until the combo is hovered. The facts device
    // enables the combo, so it can be hovered and its position found.
    for (float y = 0.0f; y < 1000.0f && spot.x < 0.0f; y += 4.0f) {
        io.MousePos = ImVec2(160.0f, y);
        frame();
        if (GImGui->HoveredId == combo) spot = io.MousePos;
    }
    // Fails when the combo was not hovered anywhere in the scanned 1000 pixels.
    ASSERT_GE(spot.x, 0.0f);
    // Mouse down in one frame and up in the next makes a full click.
    const auto click = [&] {
        io.MousePos = spot;
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
        // Any open popup counts, so a combo list opened under any id is seen.
        return ImGui::IsPopupOpen(static_cast<ImGuiID>(0), ImGuiPopupFlags_AnyPopupId);
    };

    targets.device = device.get();
    // The same position with the lavapipe device: the disabled combo neither opens nor changes
    // antialiasing.
    EXPECT_FALSE(click()) << "disabled: the list does not open";
    EXPECT_EQ(user.antialiasing, UserConfiguration::Antialiasing::None);
    targets.device = &facts;
    EXPECT_TRUE(click()) << "the same click opens it with sample locations";
}

TEST_F(GameEditorTexturesTest, CreateDrawCallModOpensThePresetPromptWithTheCallsKey) {
    Lumora::DebuggerInspector inspector;
    Lumora::Workload workload;
    Lumora::VI vi;
    Lumora::FramebufferManager framebufferManager;
    Lumora::PresetLibraryInspector presets;
    // One pair with one Rectangle projection, holding one call whose key fields carry distinct
    // values.
    lumora_test::addPair(workload);
    lumora_test::addProjection(workload, 0, Lumora::Projection::Rectangle);
    Lumora::DrawCall& call = lumora_test::addCall(workload, 0);
    call.ccL = 0x11;
    call.ccH = 0x22;
    call.omL = 0x33;
    call.omH = 0x44;
    call.geometryMode = 0x55;
    targets.debugger = &inspector;
    targets.vi = &vi;
    targets.workload = &workload;
    targets.framebufferManager = &framebufferManager;
    targets.presetEditor = &presets;

    frame();
    // Activating the Debugger tab takes a frame, and two more let its panel appear.
    ImGuiHarness::activateNext(windowItemId(editorWindow, {"##tabs", "Debugger"}));
    frame();
    frame();
    const ImGuiID debuggerTab = windowItemId(editorWindow, {"##tabs", "Debugger"});
    // The panel's child is named after its id inside the tab, not after the window's.
    const ImGuiID childId = ImHashStr("##debugger", 0, debuggerTab);
    char name[256];
    // ImGui names a child window "parent/name_ID" with the id in eight hex digits; this finds the
    // debugger panel's child.
    std::snprintf(name, sizeof(name), "%s/%s_%08X", editorWindow, "##debugger", childId);
    ImGuiWindow* panel = ImGui::FindWindowByName(name);
    ASSERT_NE(panel, nullptr);
    // Setting each tree node's stored state to 1 opens it, as ImGui keeps tree node open flags in
    // the window's state storage. The call's node and its button are then drawn.
    for (const std::vector<lumora_test::IdElement>& path : std::vector<std::vector<lumora_test::IdElement>>{
             {0, "Framebuffers #0"}, {0, 0, "Rectangle #0"}, {0, 0, 0, "Call #0"}}) {
        panel->StateStorage.SetInt(windowItemId(name, path), 1);
    }
    // This frame draws the expanded tree.
    frame();
    EXPECT_FALSE(presets.promptCreate);
    ImGuiHarness::activateNext(windowItemId(name, {0, 0, 0, "Create draw call mod"}));
    frame();
    EXPECT_TRUE(presets.promptCreate);
    // The new preset key copies ccL, ccH, omL, omH and geometryMode from the call.
    EXPECT_EQ(presets.newPreset.key.combineL, 0x11u);
    EXPECT_EQ(presets.newPreset.key.combineH, 0x22u);
    EXPECT_EQ(presets.newPreset.key.otherModeL, 0x33u);
    EXPECT_EQ(presets.newPreset.key.otherModeH, 0x44u);
    EXPECT_EQ(presets.newPreset.key.geometryMode, 0x55u);
}

}  // namespace
