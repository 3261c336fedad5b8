// The game editor's frame inside the State: nothing without an inspector, the hand-over of
// the changed records after the frame (validated, with or without discarding framebuffers,
// the unmarked enhancement switches waiting for a marked change), the debugger's settings
// copied for the next workload.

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
#include "lumora/textures/preset_library.hpp"
#include "state_fixture.hpp"

namespace {

using Lumora::UserConfiguration;

// An item of a tab of the editor, hashed as ImGui 1.86 hashes labels under the window, the
// tab bar and the tab.
ImGuiID editorItem(const char* tab, const char* label) {
    // The window's hash seeds the tab bar's, which seeds the tab's, which seeds the label's.
    ImGuiID seed = ImHashStr("Game editor");
    for (const char* element : {"##tabs", tab, label}) seed = ImHashStr(element, 0, seed);
    return seed;
}

// An item of the open combo's list.
ImGuiID comboItem(const char* label) { return ImHashStr(label, 0, ImHashStr("##Combo_00")); }

// The fixture is extended with the configuration records, presets, the present queue that holds
// the inspector, and the shared resources the editor hands its changes to.
class StateInspectTest : public lumora_interpreter_testing::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        // Starting from ext() keeps the fixture's queue and configurations and only adds the
        // editor's pointers.
        Lumora::StateSetup setup = state.ext();
        setup.userConfig = &userConfig;
        setup.presets = &presets;
        setup.presentQueue = &presentQueue;
        setup.sharedResources = &shared;
        setup.graphicsAPI = 1;
        state.setup(setup);
        // Both flags are reset so the expectations reflect only the editor frames run by the test.
        shared.userConfigChanged = false;
        shared.discardFramebuffers = false;
    }

    void openInspector() {
        // The inspector has no device objects, and its presence alone makes inspect() draw the
        // editor.
        presentQueue.inspector = std::make_unique<Lumora::Inspector>(nullptr, nullptr, 1, nullptr);
        presentQueue.inspector->setIniFilename({});
        ImGui::GetIO().DisplaySize = ImVec2(1600.0f, 4000.0f);
    }

    // One editor frame with the item activated as by the keyboard.
    void inspectPressing(ImGuiID id) {
        // ImGui treats this id as the item to activate in the coming frame, as keyboard navigation
        // would.
        GImGui->NavNextActivateId = id;
        state.inspect();
    }

    UserConfiguration userConfig;
    Lumora::PresetLibraries presets;
    Lumora::PresentQueue presentQueue;
    Lumora::SharedQueueResources shared;
};

// Without an inspector, the Metal choice stays unvalidated, nothing is handed over, no save is
// requested and the paused flag is not copied.
TEST_F(StateInspectTest, WithoutAnInspectorNothingIsTouched) {
    userConfig.graphicsAPI = UserConfiguration::GraphicsAPI::Metal;
    state.debuggerInspector.paused = true;
    state.inspect();
    EXPECT_EQ(userConfig.graphicsAPI, UserConfiguration::GraphicsAPI::Metal) << "not validated";
    EXPECT_FALSE(shared.userConfigChanged);
    EXPECT_FALSE(state.configurationSaveRequested);
    EXPECT_FALSE(state.debuggerPaused);
}

// The frame after pressing Graphics API shows the combo's list. Picking Metal then hands over
// Automatic in both records, with the changed flag set, the applied flag clear and a save
// requested.
TEST_F(StateInspectTest, MetalIsHandedOverAsAutomaticAndAskedToBeSaved) {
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

// The frame that receives the typed "40" commits the value clamped to 32, and because the
// resolution changed, the framebuffers are to be discarded.
TEST_F(StateInspectTest, TypedResolutionMultiplierIsClampedAndDiscardsFramebuffers) {
    userConfig.resolution = UserConfiguration::Resolution::Manual;
    openInspector();
    state.inspect();
    GImGui->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;  // text input, as the input key starts it
    inspectPressing(editorItem("Configuration", "Resolution Multiplier"));
    ImGui::GetIO().AddInputCharacter('4');
    ImGui::GetIO().AddInputCharacter('0');
    state.inspect();
    EXPECT_EQ(userConfig.resolutionMultiplier, 32.0);
    EXPECT_EQ(shared.userConfig.resolutionMultiplier, 32.0);
    EXPECT_TRUE(shared.discardFramebuffers);
}

// One press of the + button under the Downsample Multiplier item hands over 2 without discarding
// framebuffers.
TEST_F(StateInspectTest, DownsampleMultiplierAloneIsHandedOverWithoutDiscarding) {
    openInspector();
    state.inspect();
    const ImGuiID plus = ImHashStr("+", 0, editorItem("Configuration", "Downsample Multiplier"));
    inspectPressing(plus);
    EXPECT_EQ(shared.userConfig.downsampleMultiplier, 2);
    EXPECT_TRUE(shared.userConfigChanged);
    EXPECT_FALSE(shared.discardFramebuffers);
}

// The unmarked Force Branch change stays local until the marked LR-with-Scissor switch hands over
// the whole enhancement record. The user record is untouched throughout.
TEST_F(StateInspectTest, ForceBranchWaitsForTheNextMarkedEnhancementChange) {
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

// A single frame copies the inspector's paused flag, viewed call, interpolation weight and camera
// into the State's debugger copies.
TEST_F(StateInspectTest, DebuggerSettingsReachTheCopiesTheWorkloadsTake) {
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

}  // namespace
