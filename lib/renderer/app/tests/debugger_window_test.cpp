// The debugger panel over hand-built workloads: its sliders' ranges and clamps, the tint pass
// by native samplers and transform groups, the statistics, the pause switch, the free camera
// and the warnings.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "debugger_workload.hpp"
#include "lumora/app/debugger_selection.hpp"
#include "lumora/frame/framebuffer_manager.hpp"
#include "lumora/frame/workload.hpp"
#include "lumora/interpreter/vi.hpp"
#include "lumora/textures/presets.hpp"
#include "panel_suite_fixture.hpp"

namespace {

using lumora_test::hasLine;
using lumora_test::hasLineWith;
using Lumora::DebuggerHighlight::allNative;
using Lumora::DebuggerHighlight::neutral;
using Lumora::DebuggerHighlight::noNative;
using Lumora::DebuggerHighlight::someNative;

// RGBA in 0..1 to 0xRRGGBBAA, each channel to the nearest of 255 steps, halves down.
std::uint32_t packed(float r, float g, float b, float a) {
    const auto channel = [](float v) { return static_cast<std::uint32_t>(std::ceil(v * 255.0f - 0.5f)); };
    return channel(r) << 24 | channel(g) << 16 | channel(b) << 8 | channel(a);
}

// The generator the tints draw from: a 32-bit linear congruential step, then the low 24 bits
// as a fraction.
float nextRandom(std::uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed & 0xFFFFFFu) / 16777216.0f;
}

class DebuggerWindowTest : public lumora_test::SharedCacheSuite {
protected:
    std::vector<std::string> frame(bool openAll = false) {
        return ui->frame([&] { inspector.draw(vi, workload, framebufferManager, *cache, key, createMod); }, openAll);
    }

    static ImGuiID panelItem(const std::vector<lumora_test::IdElement>& path) {
        return lumora_test::windowItemId(
            lumora_test::childWindowName(lumora_test::ImGuiHarness::windowName, "##debugger").c_str(), path);
    }

    // A pair with one projection of the type and `calls` calls.
    std::uint32_t addPairWithCalls(std::uint32_t type, std::uint32_t calls) {
        const std::uint32_t pair = lumora_test::addPair(workload);
        lumora_test::addProjection(workload, pair, type);
        for (std::uint32_t c = 0; c < calls; ++c) lumora_test::addCall(workload, pair).triangleCount = 2;
        return pair;
    }

    Lumora::DrawCall& call(std::uint32_t pair, std::uint32_t index) {
        return workload.framebufferPairs[pair].projections.back().drawCalls[index];
    }

    // Gives the call tiles whose native-sampler flags are `native`.
    void setTiles(Lumora::DrawCall& target, const std::vector<bool>& native) {
        target.tileIndex = static_cast<std::uint32_t>(workload.drawData.rdpTiles.size());
        target.tileCount = static_cast<std::uint32_t>(native.size());
        for (bool flag : native) {
            Lumora::RDPTile tile;
            tile.nativeSampler = flag ? 1 : 0;
            workload.drawData.rdpTiles.push_back(tile);
        }
    }

    Lumora::DebuggerInspector inspector;
    Lumora::Workload workload;
    Lumora::VI vi;
    Lumora::FramebufferManager framebufferManager;
    Lumora::DrawCallKey key;
    bool createMod = false;
};

TEST_F(DebuggerWindowTest, AWorkloadWithoutPairsOffersOnlyMinusOneAndZeroStatistics) {
    inspector.viewFramebuffer = 3;
    const auto lines = frame(true);
    EXPECT_EQ(inspector.viewFramebuffer, -1);
    for (const char* line : {"Draw calls: 0", "Triangles: 0", "Framebuffer Pairs: 0", "RDRAM Synchronizations: 0"}) {
        EXPECT_TRUE(hasLine(lines, line)) << line;
    }
    EXPECT_FALSE(hasLineWith(lines, "Framebuffers #")) << "the tree is empty";
    EXPECT_FALSE(hasLineWith(lines, "Warnings"));
}

TEST_F(DebuggerWindowTest, FewerPairsClampTheViewedPairAndItsAddressFollowsTheDepthSwitch) {
    for (std::uint32_t p = 0; p < 3; ++p) {
        addPairWithCalls(Lumora::Projection::Rectangle, 1);
        workload.framebufferPairs[p].colorAddress = 0x100000 + p * 0x1000;
        workload.framebufferPairs[p].depthAddress = 0x200000 + p * 0x1000;
    }
    inspector.viewFramebuffer = 2;
    frame();
    EXPECT_EQ(inspector.viewFramebuffer, 2);
    EXPECT_EQ(inspector.viewedFramebufferAddress, 0x102000u);

    workload.framebufferPairCount = 2;
    inspector.viewDepthBuffer = true;
    frame();
    EXPECT_EQ(inspector.viewFramebuffer, 1) << "clamped at the next frame";
    EXPECT_EQ(inspector.viewedFramebufferAddress, 0x201000u);
}

TEST_F(DebuggerWindowTest, ViewDrawCallAcceptsTheTotalCountAndNothingAbove) {
    addPairWithCalls(Lumora::Projection::Rectangle, 3);
    inspector.viewDrawCall = 3;
    frame();
    EXPECT_EQ(inspector.viewDrawCall, 3);
    inspector.viewDrawCall = 4;
    frame();
    EXPECT_EQ(inspector.viewDrawCall, 3);
}

TEST_F(DebuggerWindowTest, NativeSamplerTintsCountTheCallsTiles) {
    addPairWithCalls(Lumora::Projection::Rectangle, 4);
    setTiles(call(0, 1), {true, true});
    setTiles(call(0, 2), {true, false});
    setTiles(call(0, 3), {false, false});
    inspector.viewNativeSamplers = true;
    frame();
    EXPECT_EQ(call(0, 0).highlightColor, neutral()) << "no texture tiles";
    EXPECT_EQ(call(0, 1).highlightColor, allNative());
    EXPECT_EQ(call(0, 2).highlightColor, someNative());
    EXPECT_EQ(call(0, 3).highlightColor, noNative());
    EXPECT_EQ(neutral(), packed(0.25f, 0.25f, 0.25f, 0.5f));
    EXPECT_EQ(allNative(), packed(0.25f, 0.75f, 0.25f, 0.5f));

    inspector.viewNativeSamplers = false;
    frame();
    for (std::uint32_t c = 0; c < 4; ++c) EXPECT_EQ(call(0, c).highlightColor, 0u) << c;
}

TEST_F(DebuggerWindowTest, WithoutAHoveredPopupEntryTheFirstCallIsTintedLikeTheOthers) {
    addPairWithCalls(Lumora::Projection::Rectangle, 2);
    inspector.viewNativeSamplers = true;
    call(0, 0).highlightColor = 0x12345678;
    frame();
    EXPECT_EQ(call(0, 0).highlightColor, neutral());

    // A hovered entry keeps the tint the popup gave it.
    inspector.callHovered = true;
    inspector.hoveredCall = 1;
    call(0, 1).highlightColor = 0x12345678;
    frame();
    EXPECT_EQ(call(0, 1).highlightColor, 0x12345678u);
    EXPECT_EQ(call(0, 0).highlightColor, neutral());
}

TEST_F(DebuggerWindowTest, TransformGroupTintsAreSeededByTheGroupOrByARunningSeed) {
    Lumora::DrawData& data = workload.drawData;
    data.matrixGroups = {Lumora::MatrixGroup::defaults(), {}, {}};
    data.matrixGroups[1].id = 0;
    data.matrixGroups[2].id = 77;
    data.worldGroupIndices = {0, 1, 2, 0};
    addPairWithCalls(Lumora::Projection::Perspective, 4);
    for (std::uint16_t c = 0; c < 4; ++c) call(0, c).minWorldMatrix = c;
    addPairWithCalls(Lumora::Projection::Rectangle, 1);
    inspector.viewTransformGroups = true;
    frame();

    std::uint32_t running = 0;
    const auto defaultGroup = [&] {
        const float r1 = nextRandom(running);
        const float r2 = nextRandom(running);
        return packed(0.0f, 0.25f * r2, 0.25f + 0.75f * r1, 0.5f);
    };
    const std::uint32_t first = defaultGroup();
    const std::uint32_t second = defaultGroup();
    std::uint32_t seed = 77;
    const float r1 = nextRandom(seed);
    const float r2 = nextRandom(seed);
    EXPECT_EQ(call(0, 0).highlightColor, first);
    EXPECT_EQ(call(0, 1).highlightColor, neutral()) << "group 0";
    EXPECT_EQ(call(0, 2).highlightColor, packed(0.25f + 0.75f * r2, 0.25f * r1, 0.0f, 0.5f));
    EXPECT_EQ(call(0, 3).highlightColor, second) << "the seed runs on over the default group's calls";
    EXPECT_EQ(call(1, 0).highlightColor, 0u) << "2D calls are not tinted by group";

    frame();
    EXPECT_EQ(call(0, 0).highlightColor, first) << "the running seed starts again every frame";
}

TEST_F(DebuggerWindowTest, StatisticsCountCallsTrianglesPairsAndSynchronizations) {
    addPairWithCalls(Lumora::Projection::Rectangle, 2);
    addPairWithCalls(Lumora::Projection::Rectangle, 3);
    addPairWithCalls(Lumora::Projection::Rectangle, 1);
    auto lines = frame();
    EXPECT_TRUE(hasLine(lines, "Draw calls: 6"));
    EXPECT_TRUE(hasLine(lines, "Triangles: 12"));
    EXPECT_TRUE(hasLine(lines, "Framebuffer Pairs: 3"));
    EXPECT_TRUE(hasLine(lines, "RDRAM Synchronizations: 1")) << "only the last pair";
    workload.framebufferPairs[0].needsRAMCopy = 1;
    lines = frame();
    EXPECT_TRUE(hasLine(lines, "RDRAM Synchronizations: 2"));
}

TEST_F(DebuggerWindowTest, PauseTogglesByButtonAndByF4) {
    frame();
    lumora_test::ImGuiHarness::activateNext(panelItem({"Pause (F4)"}));
    auto lines = frame();
    EXPECT_TRUE(inspector.paused);
    lines = frame();
    EXPECT_TRUE(hasLineWith(lines, "Resume (F4)"));

    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[SDL_SCANCODE_F4] = true;
    frame();
    io.KeysDown[SDL_SCANCODE_F4] = false;
    EXPECT_FALSE(inspector.paused);
}

TEST_F(DebuggerWindowTest, FreeCameraStaysAsItWasWithoutAPerspectiveProjection) {
    addPairWithCalls(Lumora::Projection::Orthographic, 1);
    inspector.camera.view[3][0] = 5.0f;
    frame();
    lumora_test::ImGuiHarness::activateNext(panelItem({"Free Camera Enabled"}));
    frame();
    EXPECT_FALSE(inspector.camera.enabled);
    EXPECT_EQ(inspector.camera.view[3][0], 5.0f);
}

TEST_F(DebuggerWindowTest, WarningsSelectTheCallHoldingTheirIndexAndIndicesInNoRangeChangeNothing) {
    addPairWithCalls(Lumora::Projection::Rectangle, 2);
    call(0, 0).tileIndex = 0;
    call(0, 0).tileCount = 2;
    call(0, 1).tileIndex = 2;
    call(0, 1).tileCount = 1;
    call(0, 1).loadIndex = 4;
    call(0, 1).loadCount = 2;
    workload.addTileMessage("tile outside", 3);
    workload.addMessage(Lumora::WorkloadMessage::Load, "load outside", 6);
    workload.addTileMessage("tile inside", 2);
    workload.addMessage(Lumora::WorkloadMessage::Load, "load inside", 5);
    inspector.selectedCall = 9;
    frame();
    ImGuiWindow* panel = ImGui::FindWindowByName(
        lumora_test::childWindowName(lumora_test::ImGuiHarness::windowName, "##debugger").c_str());
    ASSERT_NE(panel, nullptr);
    panel->StateStorage.SetInt(panelItem({"Warnings"}), 1);
    const auto click = [&](int message) {
        lumora_test::ImGuiHarness::activateNext(panelItem({message, workload.messages[message].text.c_str()}));
        frame();
    };

    click(0);
    click(1);
    EXPECT_EQ(inspector.selectedCall, 9u);
    EXPECT_EQ(inspector.selectedTextureTile, -1);
    EXPECT_EQ(inspector.selectedLoadOperation, -1);

    click(2);
    EXPECT_EQ(inspector.selectedCall, 1u);
    EXPECT_EQ(inspector.selectedTextureTile, 2);
    inspector.selectedCall = 9;
    click(3);
    EXPECT_EQ(inspector.selectedCall, 1u);
    EXPECT_EQ(inspector.selectedLoadOperation, 5);
}

}  // namespace
