// The game editor's frame inside the State: nothing without an inspector, the hand-over of
// the changed records after the frame (validated, with or without discarding framebuffers,
// the unmarked enhancement switches waiting for a marked change), the debugger's settings
// copied for the next workload, and a right click on the game image picking the calls under
// it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "lumora/app/developer_panel.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/frame/workload.hpp"
#include "lumora/interpreter/fixed_rect.hpp"
#include "lumora/interpreter/vi.hpp"
#include "lumora/textures/preset_library.hpp"
#include "state_fixture.hpp"

namespace {

using Lumora::UserConfiguration;

// An item of a tab of the editor, hashed as ImGui 1.86 hashes labels under the window, the
// tab bar and the tab.
ImGuiID editorItem(const char* tab, const char* label) {
    // Each label's hash is seeded with the previous one, in the order window, tab bar, tab and
    // then item label.
    ImGuiID seed = ImHashStr("Game editor");
    for (const char* element : {"##tabs", tab, label}) seed = ImHashStr(element, 0, seed);
    return seed;
}

// An item of the open combo's list.
ImGuiID comboItem(const char* label) { return ImHashStr(label, 0, ImHashStr("##Combo_00")); }

// The fixture is extended with a user configuration, preset libraries, a present queue that can
// hold the inspector, and the shared resources the editor hands its records to.
class StateEditorFrameTest : public lumora_interpreter_testing::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        // ext() returns the State's current setup, so these pointers are added alongside the
        // fixture's queue and configurations instead of replacing them.
        Lumora::StateSetup setup = state.ext();
        setup.userConfig = &userConfig;
        setup.presets = &presets;
        setup.presentQueue = &presentQueue;
        setup.sharedResources = &shared;
        setup.graphicsAPI = 1;
        state.setup(setup);
        // Both flags are cleared after setup so each test observes only what its own editor frames
        // hand over.
        shared.userConfigChanged = false;
        shared.discardFramebuffers = false;
    }

    void openInspector() {
        // The inspector is built with no device objects. inspect() draws the editor only while the
        // present queue holds an inspector.
        presentQueue.inspector = std::make_unique<Lumora::Inspector>(nullptr, nullptr, 1, nullptr);
        presentQueue.inspector->setIniFilename({});
        // The tall display also fixes the image geometry that the right-click test relies on: an
        // image fitted to the 1600 width is 1200 high and is centred from y = (4000 − 1200) / 2 =
        // 1400.
        ImGui::GetIO().DisplaySize = ImVec2(1600.0f, 4000.0f);
    }

    // One editor frame with the item activated as by the keyboard.
    void inspectPressing(ImGuiID id) {
        // ImGui activates the item with this id during the next frame, as keyboard navigation
        // would, and that frame is run at once.
        GImGui->NavNextActivateId = id;
        state.inspect();
    }

    UserConfiguration userConfig;
    Lumora::PresetLibraries presets;
    Lumora::PresentQueue presentQueue;
    Lumora::SharedQueueResources shared;
};

// With no inspector, inspect() does not validate the graphics API choice, hand anything over, ask
// for a save or copy the paused flag.
TEST_F(StateEditorFrameTest, WithoutAnInspectorNothingIsTouched) {
    userConfig.graphicsAPI = UserConfiguration::GraphicsAPI::Metal;
    state.debuggerInspector.paused = true;
    state.inspect();
    EXPECT_EQ(userConfig.graphicsAPI, UserConfiguration::GraphicsAPI::Metal) << "not validated";
    EXPECT_FALSE(shared.userConfigChanged);
    EXPECT_FALSE(state.configurationSaveRequested);
    EXPECT_FALSE(state.debuggerPaused);
}

// The first frame builds the editor so its items exist. Pressing Graphics API opens the combo, and
// a further frame shows its list. Choosing Metal is handed over already replaced by Automatic in
// both records, marked as changed but not yet applied, and a save is requested.
TEST_F(StateEditorFrameTest, MetalIsHandedOverAsAutomaticAndAskedToBeSaved) {
    openInspector();
    state.inspect();
    inspectPressing(editorItem("Configuration", "Graphics API"));
    state.inspect();  // the list appears
    inspectPressing(comboItem("Metal"));
    EXPECT_EQ(userConfig.graphicsAPI, UserConfiguration::GraphicsAPI::Automatic);
    EXPECT_EQ(shared.userConfig.graphicsAPI, UserConfiguration::GraphicsAPI::Automatic);
    EXPECT_TRUE(shared.userConfigChanged);
    EXPECT_FALSE(shared.userConfigApplied);
    EXPECT_TRUE(state.configurationSaveRequested);
}

// The typed 40 is clamped to 32, and the multiplier change asks for the framebuffers to be
// discarded.
TEST_F(StateEditorFrameTest, TypedResolutionMultiplierIsClampedAndDiscardsFramebuffers) {
    userConfig.resolution = UserConfiguration::Resolution::Manual;
    openInspector();
    state.inspect();
    GImGui->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;  // text input, as the input key starts it
    inspectPressing(editorItem("Configuration", "Resolution Multiplier"));
    ImGui::GetIO().AddInputCharacter('4');
    ImGui::GetIO().AddInputCharacter('0');
    // This frame receives the typed characters, and its value is handed over when the frame ends.
    state.inspect();
    EXPECT_EQ(userConfig.resolutionMultiplier, 32.0);
    EXPECT_EQ(shared.userConfig.resolutionMultiplier, 32.0);
    EXPECT_TRUE(shared.discardFramebuffers);
}

// The id of the + button is hashed under the item id. One press hands over a multiplier of 2,
// which counts as a user-record change but keeps the existing framebuffers.
TEST_F(StateEditorFrameTest, DownsampleMultiplierAloneIsHandedOverWithoutDiscarding) {
    openInspector();
    state.inspect();
    const ImGuiID plus = ImHashStr("+", 0, editorItem("Configuration", "Downsample Multiplier"));
    inspectPressing(plus);
    EXPECT_EQ(shared.userConfig.downsampleMultiplier, 2);
    EXPECT_TRUE(shared.userConfigChanged);
    EXPECT_FALSE(shared.discardFramebuffers);
}

// Force Branch is unmarked, so it changes the local record at once, but the shared copy gets it
// only when a marked switch hands over the whole record. The LR-with-Scissor switch is such a
// marked switch.
TEST_F(StateEditorFrameTest, ForceBranchWaitsForTheNextMarkedEnhancementChange) {
    openInspector();
    state.inspect();
    inspectPressing(editorItem("Configuration", "Force Branch"));
    EXPECT_TRUE(enhancementConfig.forceBranch);
    EXPECT_FALSE(shared.enhancementConfig.forceBranch);
    inspectPressing(editorItem("Configuration", "Fix LR with Scissor"));
    EXPECT_TRUE(shared.enhancementConfig.forceBranch);
    EXPECT_EQ(shared.enhancementConfig.fixRectLR, enhancementConfig.fixRectLR);
    EXPECT_FALSE(shared.userConfigChanged) << "the user record did not change";
}

// The debugger fields set on the inspector side are copied during the frame into debuggerPaused
// and state.debugger, where workloads read them.
TEST_F(StateEditorFrameTest, DebuggerSettingsReachTheCopiesTheWorkloadsTake) {
    openInspector();
    state.debuggerInspector.paused = true;
    state.debuggerInspector.viewDrawCall = 0;
    state.debuggerInspector.interpolationWeight = 0.25f;
    state.debuggerInspector.camera.enabled = true;
    state.inspect();
    EXPECT_TRUE(state.debuggerPaused);
    EXPECT_EQ(state.debugger.view.viewDrawCallIndex, 0);
    EXPECT_EQ(state.debugger.interpolationWeight, 0.25f);
    EXPECT_TRUE(state.debugger.camera.enabled);
}

TEST_F(StateEditorFrameTest, ARightClickOnTheImagePicksItsCallAndAChosenEntryOpensTheDebugger) {
    // A VI of 320 x 240; the 1600 x 4000 display fits the image to its width, 1600 x 1200 from
    // y = 1400, so that (1500, 2500) is the native point (300, 220).
    state.currentVI.status = Lumora::VI::colorType16Bit;
    state.currentVI.width = 320;
    state.currentVI.hStart = (108u << 16) | 748u;
    state.currentVI.vStart = (35u << 16) | 515u;
    state.currentVI.xScale = 0x200;
    state.currentVI.yScale = 0x400;
    // The workload in the write slot gets one pair holding one rectangle projection with two
    // calls. Each vector's size is set together with its count so the two agree.
    Lumora::Workload& built = workload();
    built.framebufferPairs.resize(1);
    built.framebufferPairCount = 1;
    Lumora::FramebufferPair& pair = built.framebufferPairs[0];
    pair.projections.resize(1);
    pair.projectionCount = 1;
    Lumora::Projection& projection = pair.projections[0];
    projection.type = Lumora::Projection::Rectangle;
    projection.drawCalls.resize(2);
    projection.drawCallCount = 2;
    built.drawCallCount = 2;
    // At four units to a pixel, call 0 covers native (0, 0) to (160, 120) and call 1 covers (160,
    // 120) to (320, 240). Only call 1 contains the point (300, 220).
    projection.drawCalls[0].rect = Lumora::FixedRect(0, 0, 640, 480);
    projection.drawCalls[1].rect = Lumora::FixedRect(640, 480, 1280, 960);

    openInspector();
    state.inspect();
    ImGuiIO& io = ImGui::GetIO();
    // The right button is held down for one frame over the point and then released, and the pick
    // is made in that frame.
    io.MousePos = ImVec2(1500.0f, 2500.0f);
    io.MouseDown[1] = true;
    state.inspect();
    io.MouseDown[1] = false;
    ASSERT_EQ(state.debuggerInspector.callCandidates.size(), 1u);
    EXPECT_EQ(state.debuggerInspector.callCandidates[0].call, 1u);
    state.inspect();  // the popup appears
    ASSERT_FALSE(GImGui->OpenPopupStack.empty());
    // The popup window's id seeds the hash of the entry label for the chosen call.
    const ImGuiWindow* popup = GImGui->OpenPopupStack[0].Window;
    ASSERT_NE(popup, nullptr);

    const ImGuiID tabBar = ImHashStr("##tabs", 0, ImHashStr("Game editor"));
    const ImGuiID debuggerTab = ImHashStr("Debugger", 0, tabBar);
    ASSERT_NE(GImGui->TabBars.GetByKey(tabBar), nullptr);
    // Before an entry is chosen, the Debugger tab is not the selected tab.
    EXPECT_NE(GImGui->TabBars.GetByKey(tabBar)->SelectedTabId, debuggerTab);
    inspectPressing(ImHashStr("Framebuffers #0 - Rectangle #0 - Call #1", 0, popup->ID));
    EXPECT_EQ(state.debuggerInspector.selectedCall, 1u);
    // Choosing the entry selects call 1. The frame after that makes Debugger both the selected and
    // the visible tab.
    state.inspect();
    EXPECT_EQ(GImGui->TabBars.GetByKey(tabBar)->SelectedTabId, debuggerTab);
    EXPECT_EQ(GImGui->TabBars.GetByKey(tabBar)->VisibleTabId, debuggerTab);
}

// Each full sync logs the display-list time into the timer's history, which advances its index by
// one, and then restarts the timer.
TEST_F(StateEditorFrameTest, EveryFullSyncLogsTheDisplayListTimeSinceThePreviousOne) {
    state.fullSync();
    EXPECT_TRUE(state.displayListTimer.running()) << "restarted for the next workload";
    const std::uint32_t logged = state.displayListTimer.historyIndex();
    state.fullSync();
    EXPECT_EQ(state.displayListTimer.historyIndex(), logged + 1);
    EXPECT_TRUE(state.displayListTimer.running());
}

}  // namespace
