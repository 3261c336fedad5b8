// The debugger panel over hand-built workloads: its sliders' ranges and clamps, the tint pass
// by native samplers and transform groups, the statistics, the pause switch, the free camera,
// the warnings, the S2D commands and the tree's framebuffer operations and projections.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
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

using Lumora::DebuggerHighlight::allNative;
using Lumora::DebuggerHighlight::neutral;
using Lumora::DebuggerHighlight::noNative;
using Lumora::DebuggerHighlight::someNative;
using lumora_test::hasLine;
using lumora_test::hasLineWith;

// RGBA in 0..1 to 0xRRGGBBAA, each channel to the nearest of 255 steps, halves down.
std::uint32_t packed(float r, float g, float b, float a) {
    // For example 0.25 gives ceil(63.75 - 0.5) = 64 = 0x40, and 0.5 gives ceil(127.5 - 0.5) = 127
    // = 0x7F, which shows a half rounding down.
    const auto channel = [](float v) { return static_cast<std::uint32_t>(std::ceil(v * 255.0f - 0.5f)); };
    return channel(r) << 24 | channel(g) << 16 | channel(b) << 8 | channel(a);
}

// The generator the tints draw from: a 32-bit linear congruential step, then the low 24 bits
// as a fraction.
float nextRandom(std::uint32_t& seed) {
    // Unsigned arithmetic wraps modulo 2^32; dividing the low 24 bits by 2^24 yields a fraction in
    // [0, 1).
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed & 0xFFFFFFu) / 16777216.0f;
}

class DebuggerWindowTest : public lumora_test::SharedCacheSuite {
protected:
    std::vector<std::string> frame(bool openAll = false) {
        // Runs one harness frame that draws the inspector over the fixture's workload, VI,
        // framebuffer manager and cache, and returns the text lines that the harness collected.
        return ui->frame([&] { inspector.draw(vi, workload, framebufferManager, *cache, key, createMod); }, openAll);
    }

    static ImGuiID panelItem(const std::vector<lumora_test::IdElement>& path) {
        // Hashes the path inside the panel's child window, giving the same ID that the panel's
        // item gets, so tests can open or activate it.
        return lumora_test::windowItemId(
            lumora_test::childWindowName(lumora_test::ImGuiHarness::windowName, "##debugger").c_str(), path);
    }

    // A pair with one projection of the type and `calls` calls.
    std::uint32_t addPairWithCalls(std::uint32_t type, std::uint32_t calls) {
        const std::uint32_t pair = lumora_test::addPair(workload);
        lumora_test::addProjection(workload, pair, type);
        // Two triangles per call make the triangle statistic exactly twice the call count.
        for (std::uint32_t c = 0; c < calls; ++c) lumora_test::addCall(workload, pair).triangleCount = 2;
        return pair;
    }

    // Opens the panel's nodes of these paths for the following frames (the panel's child
    // window exists after a first frame).
    void openInPanel(const std::vector<std::vector<lumora_test::IdElement>>& paths) {
        // The panel's child window exists only after one frame; its tree nodes' open state lives
        // in the window's StateStorage, keyed by item ID, so setting 1 opens them from the next
        // frame on.
        frame();
        ImGuiWindow* panel = ImGui::FindWindowByName(
            lumora_test::childWindowName(lumora_test::ImGuiHarness::windowName, "##debugger").c_str());
        ASSERT_NE(panel, nullptr);
        for (const auto& path : paths) panel->StateStorage.SetInt(panelItem(path), 1);
    }

    Lumora::DrawCall& call(std::uint32_t pair, std::uint32_t index) {
        // Calls are taken from the pair's last projection, which is the only one that
        // addPairWithCalls creates.
        return workload.framebufferPairs[pair].projections.back().drawCalls[index];
    }

    // Gives the call tiles whose native-sampler flags are `native`.
    void setTiles(Lumora::DrawCall& target, const std::vector<bool>& native) {
        // The tiles are appended to the end of the workload's shared tile array, and tileIndex
        // marks where this call's run of tiles begins.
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
    // With no pairs the viewed pair can only be -1, so the 3 is clamped down during the frame.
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

    // With two pairs left, the viewed pair 2 is clamped to 1, and because the depth switch is on,
    // the address becomes pair 1's depth address, 0x200000 + 0x1000.
    workload.framebufferPairCount = 2;
    inspector.viewDepthBuffer = true;
    frame();
    EXPECT_EQ(inspector.viewFramebuffer, 1) << "clamped at the next frame";
    EXPECT_EQ(inspector.viewedFramebufferAddress, 0x201000u);
}

TEST_F(DebuggerWindowTest, ViewDrawCallAcceptsTheTotalCountAndNothingAbove) {
    addPairWithCalls(Lumora::Projection::Rectangle, 3);
    // With three calls in total, 3 is accepted as it is, while 4 is clamped back down to 3.
    inspector.viewDrawCall = 3;
    frame();
    EXPECT_EQ(inspector.viewDrawCall, 3);
    inspector.viewDrawCall = 4;
    frame();
    EXPECT_EQ(inspector.viewDrawCall, 3);
}

TEST_F(DebuggerWindowTest, NativeSamplerTintsCountTheCallsTiles) {
    addPairWithCalls(Lumora::Projection::Rectangle, 4);
    // Call 0 has no tiles, call 1 only native ones, call 2 a mix and call 3 none native: one tint
    // for each case.
    setTiles(call(0, 1), {true, true});
    setTiles(call(0, 2), {true, false});
    setTiles(call(0, 3), {false, false});
    inspector.viewNativeSamplers = true;
    frame();
    EXPECT_EQ(call(0, 0).highlightColor, neutral()) << "no texture tiles";
    EXPECT_EQ(call(0, 1).highlightColor, allNative());
    EXPECT_EQ(call(0, 2).highlightColor, someNative());
    EXPECT_EQ(call(0, 3).highlightColor, noNative());
    // 0.25 gives 0x40, 0.5 gives 0x7F and 0.75 gives 0xBF, so neutral is 0x4040407F and allNative
    // is 0x40BF407F.
    EXPECT_EQ(neutral(), packed(0.25f, 0.25f, 0.25f, 0.5f));
    EXPECT_EQ(allNative(), packed(0.25f, 0.75f, 0.25f, 0.5f));

    inspector.viewNativeSamplers = false;
    // With the option off, every call's tint is reset to 0.
    frame();
    for (std::uint32_t c = 0; c < 4; ++c) EXPECT_EQ(call(0, c).highlightColor, 0u) << c;
}

TEST_F(DebuggerWindowTest, WithoutAHoveredPopupEntryTheFirstCallIsTintedLikeTheOthers) {
    addPairWithCalls(Lumora::Projection::Rectangle, 2);
    inspector.viewNativeSamplers = true;
    // A stale tint left on call 0 is overwritten, because no popup entry is hovered.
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
    // A call finds its group through minWorldMatrix used as an index into worldGroupIndices: calls
    // 0 and 3 reach the defaults at index 0, call 1 the group with id 0, and call 2 the group with
    // id 77.
    data.worldGroupIndices = {0, 1, 2, 0};
    addPairWithCalls(Lumora::Projection::Perspective, 4);
    for (std::uint16_t c = 0; c < 4; ++c) call(0, c).minWorldMatrix = c;
    addPairWithCalls(Lumora::Projection::Rectangle, 1);
    inspector.viewTransformGroups = true;
    frame();

    // The default group's tint draws two numbers from a seed that starts at 0 each frame and
    // advances with every call that uses that group, so call 3 gets the second pair of draws.
    std::uint32_t running = 0;
    const auto defaultGroup = [&] {
        const float r1 = nextRandom(running);
        const float r2 = nextRandom(running);
        return packed(0.0f, 0.25f * r2, 0.25f + 0.75f * r1, 0.5f);
    };
    const std::uint32_t first = defaultGroup();
    const std::uint32_t second = defaultGroup();
    // A group with a non-zero id seeds its own generator with that id, so its tint does not depend
    // on the order of calls; its first draw goes to green and its second to red, the reverse of
    // the default group's order.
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
    // Marking the first pair adds one synchronization to the one that the last pair always counts.
    workload.framebufferPairs[0].needsRAMCopy = 1;
    lines = frame();
    EXPECT_TRUE(hasLine(lines, "RDRAM Synchronizations: 2"));
}

TEST_F(DebuggerWindowTest, PauseTogglesByButtonAndByF4) {
    frame();
    // activateNext makes the button act as pressed in the next frame; the label reads Resume only
    // in the frame after paused was set.
    lumora_test::ImGuiHarness::activateNext(panelItem({"Pause (F4)"}));
    auto lines = frame();
    EXPECT_TRUE(inspector.paused);
    lines = frame();
    EXPECT_TRUE(hasLineWith(lines, "Resume (F4)"));

    ImGuiIO& io = ImGui::GetIO();
    // The key is indexed by its SDL scancode and released after the frame, so it is not still held
    // down in later frames.
    io.KeysDown[SDL_SCANCODE_F4] = true;
    frame();
    io.KeysDown[SDL_SCANCODE_F4] = false;
    EXPECT_FALSE(inspector.paused);
}

TEST_F(DebuggerWindowTest, FreeCameraStaysAsItWasWithoutAPerspectiveProjection) {
    addPairWithCalls(Lumora::Projection::Orthographic, 1);
    inspector.camera.view[3][0] = 5.0f;
    frame();
    // With only an orthographic projection there is nothing to load a camera from, so the checkbox
    // does not enable it and the earlier view is kept.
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
    // Call 0 holds tiles 0 and 1, and call 1 holds tile 2 and loads 4 and 5; tile 3 and load 6 lie
    // in no call's range, while tile 2 and load 5 lie in call 1's.
    workload.addTileMessage("tile outside", 3);
    workload.addMessage(Lumora::WorkloadMessage::Load, "load outside", 6);
    workload.addTileMessage("tile inside", 2);
    workload.addMessage(Lumora::WorkloadMessage::Load, "load inside", 5);
    inspector.selectedCall = 9;
    frame();
    ImGuiWindow* panel = ImGui::FindWindowByName(
        lumora_test::childWindowName(lumora_test::ImGuiHarness::windowName, "##debugger").c_str());
    ASSERT_NE(panel, nullptr);
    // The Warnings node is opened through the panel's state storage, which the first frame
    // created.
    panel->StateStorage.SetInt(panelItem({"Warnings"}), 1);
    const auto click = [&](int message) {
        // Each warning's item is under its message index and then its text, so two warnings with
        // the same text still have distinct IDs.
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
    // The selection is reset to 9, so the call selected next can only come from the load warning.
    inspector.selectedCall = 9;
    click(3);
    EXPECT_EQ(inspector.selectedCall, 1u);
    EXPECT_EQ(inspector.selectedLoadOperation, 5);
}

TEST_F(DebuggerWindowTest, FramebufferOperationsListEachOperationUnderItsKind) {
    const std::uint32_t pair = addPairWithCalls(Lumora::Projection::Rectangle, 1);
    Lumora::TileCopyKey key;
    key.address = 0x80200;
    key.siz = 2;
    key.fmt = 0;
    key.left = 1;
    key.top = 2;
    key.right = 30;
    key.bottom = 40;
    Lumora::FramebufferPair& target = workload.framebufferPairs[pair];
    target.startOperations.push_back(Lumora::FramebufferOperation::createTileCopy(7, key));
    // The operation's own address is set apart from the tile key's 0x80200, so the two Address
    // lines can be told apart.
    target.startOperations.back().createTileCopyFields.address = 0x80000;
    target.startOperations.push_back(Lumora::FramebufferOperation::writeChanges(0x1234, 9));
    Lumora::FramebufferOperation::ReinterpretTileFields reinterpret;
    reinterpret.srcTileCopyId = 7;
    reinterpret.srcSiz = 2;
    reinterpret.dstTileCopyId = 8;
    reinterpret.dstSiz = 1;
    reinterpret.dstFmt = 2;
    reinterpret.ulScaleS = 1;
    reinterpret.texelShift[0] = 3;
    reinterpret.texelShift[1] = 4;
    reinterpret.texelMask[0] = 0x1F;
    reinterpret.tlutHash = 0xABC;
    target.endOperations.push_back(Lumora::FramebufferOperation::reinterpretTile(reinterpret));
    // Kind 9 matches no known operation and is listed as Unknown; fields that were left unset,
    // such as UL Scale T and the second texel mask, print as 0.
    target.endOperations.emplace_back().kind = 9;

    // Each path opens one level: the pair, each operations list under its index (0 for start, 1
    // for end), then every operation shown.
    openInPanel({{0, "Framebuffers #0"},
                 {0, 0, "Framebuffer Operations(Start)"},
                 {0, 0, "Framebuffer Operations(Start)", "Operation #0"},
                 {0, 0, "Framebuffer Operations(Start)", "Operation #1"},
                 {0, 1, "Framebuffer Operations(End)"},
                 {0, 1, "Framebuffer Operations(End)", "Operation #0"}});
    const auto lines = frame();
    for (const char* line : {"Framebuffer Operations(Start)",
                             "Operation #0 CreateTileCopy",
                             "Address (Operation): 0x00080000",
                             "Tile ID: 7",
                             "Address (Tile): 0x00080200",
                             "Left: 1",
                             "Top: 2",
                             "Right: 30",
                             "Bottom: 40",
                             "Pixel Size: G_IM_SIZ_16b",
                             "Pixel Format: G_IM_FMT_RGBA",
                             "Operation #1 WriteChanges",
                             "Address: 0x00001234",
                             "Tile ID: 9",
                             "Framebuffer Operations(End)",
                             "Operation #0 ReinterpretTile",
                             "Source Tile ID: 7",
                             "Source Pixel Size: G_IM_SIZ_16b",
                             "Destination Tile ID: 8",
                             "Destination Pixel Size: G_IM_SIZ_8b",
                             "Destination Pixel Format: G_IM_FMT_CI",
                             "UL Scale S: 1",
                             "UL Scale T: 0",
                             "Texel Shift: 3 4",
                             "Texel Mask: 0x1F 0x0",
                             "TLUT Hash: 0x0000000000000abc",
                             "Operation #1 Unknown"}) {
        EXPECT_TRUE(hasLineWith(lines, line)) << line;
    }

    // A pair without operations shows no operation nodes.
    target.startOperations.clear();
    target.endOperations.clear();
    EXPECT_FALSE(hasLineWith(frame(), "Framebuffer Operations"));
}

TEST_F(DebuggerWindowTest, A3DProjectionShowsItsViewportGroupAndMatricesAndA2DOneDoesNot) {
    Lumora::DrawData& data = workload.drawData;
    // The corners fall on halves: 48.5, -2.5, 32.5 and 1.5 round away from zero, and the
    // clip ratios put the first corner right of and above the second.
    data.rspViewportVector.push_back({{2.0f, 0.5f, 1.0f}, 0.0f, {10.125f, -0.125f, 0.0f}, 0.0f});
    data.viewportClipRatios.push_back({-1, 1, 1, -1});
    Lumora::MatrixGroup group;
    group.id = 0x42;
    group.position = 1;
    group.editable = 2;
    data.matrixGroups.push_back(group);
    data.viewProjGroupIndices.push_back(1);
    Lumora::Matrix4 view = Lumora::Math::identityMatrix();
    view[3][0] = 5.0f;
    data.viewTransforms.push_back(view);
    data.projTransforms.push_back(Lumora::Math::identityMatrix());
    data.viewProjTransforms.push_back(Lumora::Math::identityMatrix());
    addPairWithCalls(Lumora::Projection::Perspective, 1);
    workload.framebufferPairs[0].projections[0].transformIndex = 1;
    // The rectangle shares transform 1 with the perspective and shows none of the 3D lines; the
    // orthographic projection's index 99 is past every record, so it adds headings without values,
    // which is why the headings count 2 and the values count 1.
    lumora_test::addProjection(workload, 0, Lumora::Projection::Rectangle).transformIndex = 1;
    // A transform index past the workload's records shows the headings only.
    lumora_test::addProjection(workload, 0, Lumora::Projection::Orthographic).transformIndex = 99;

    openInPanel({{0, "Framebuffers #0"}, {0, 0, "Perspective #0"}, {0, 1, "Rectangle #1"}, {0, 2, "Orthographic #2"}});
    const auto lines = frame();
    const auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line == text; });
    };
    EXPECT_EQ(count("Viewport Scale: 2.000000 0.500000 1.000000"), 1);
    EXPECT_TRUE(hasLine(lines, "Viewport Translate: 10.125000 -0.125000 0.000000"));
    EXPECT_TRUE(hasLine(lines, "Viewport Clip Ratios: -1 1 1 -1"));
    EXPECT_TRUE(hasLine(lines, "Viewport Rect: 33 -3 49 2"));
    EXPECT_EQ(count("Matrix group:"), 2) << "the two 3D projections";
    EXPECT_EQ(
        count("0x00000042 (POS 1 ROT 0 SCA 0 SKEW 0 PERSP 0 VERT 0 TC 0 TILE 0 LOOKAT 0 ORDER 0 ASPECT 0 EDIT 2)"), 1);
    EXPECT_EQ(count("View (estimate):"), 2);
    EXPECT_EQ(count("Merged projection (RSP):"), 2);
    EXPECT_EQ(count("5.000000 0.000000 0.000000 1.000000"), 1) << "the view matrix's last row";
}

TEST_F(DebuggerWindowTest, S2DCommandsTintTheirCallsWhileHoveredAndShowTheirReplacementPanel) {
    addPairWithCalls(Lumora::Projection::Rectangle, 4);
    workload.hashGroups = {
        {0, 0, 1, 2, 0xAB},
        {5, 0, -1, 1, 0xCD},   // a pair the workload does not hold
        {0, 0, 3, 100, 0xEF},  // a run past the projection's end
    };
    // Opens the commands' list and commands 0 and 2; command 1 names pair 5, which the workload
    // does not hold.
    openInPanel({{"S2D Commands"}, {0, "Command #0"}, {2, "Command #2"}});
    auto lines = frame();
    EXPECT_TRUE(hasLineWith(lines, "S2D Commands"));
    EXPECT_TRUE(hasLineWith(lines, "Command #2"));
    EXPECT_TRUE(hasLineWith(lines, "Hash: 0x00000000000000ab"));
    EXPECT_TRUE(hasLineWith(lines, "Hash: 0x00000000000000ef"));

    // The cursor runs down the panel with the commands' list open: the tints seen on the
    // four calls, one pattern per row.
    const std::uint32_t h = Lumora::DebuggerHighlight::hover();
    std::set<std::vector<std::uint32_t>> seen;
    // The cursor steps 4 pixels at a time down the panel, and the tints of all four calls in each
    // frame are kept as one pattern, so each hovered row adds the pattern it produces.
    for (float y = 0.0f; y < 800.0f; y += 4.0f) {
        ImGui::GetIO().MousePos = ImVec2(100.0f, y);
        frame();
        seen.insert({call(0, 0).highlightColor, call(0, 1).highlightColor, call(0, 2).highlightColor,
                     call(0, 3).highlightColor});
    }
    EXPECT_TRUE(seen.count({0, h, h, h})) << "the list's header tints every command's calls";
    EXPECT_TRUE(seen.count({0, h, h, 0})) << "command 0";
    EXPECT_TRUE(seen.count({0, 0, 0, h})) << "command 2, cut at the projection's end";

    // Without hash groups the whole section is left out.
    workload.hashGroups.clear();
    EXPECT_FALSE(hasLineWith(frame(), "S2D Commands"));
}

TEST_F(DebuggerWindowTest, AClickOnViewDepthBufferChangesNothingWhileNoPairIsViewed) {
    addPairWithCalls(Lumora::Projection::Rectangle, 1);
    inspector.viewFramebuffer = 0;
    ImGuiIO& io = ImGui::GetIO();
    // Where the cursor hovers the slider's row and then the switch beside it.
    const auto hoverScan = [&](ImGuiID item, bool alongRow, float from, float fixed) -> float {
        // Steps 4 pixels at a time up to 1600, one frame per step, and returns the first
        // coordinate at which the item is hovered, or -1 if none is.
        for (float at = from; at < 1600.0f; at += 4.0f) {
            io.MousePos = alongRow ? ImVec2(at, fixed) : ImVec2(fixed, at);
            frame();
            if (GImGui->HoveredId == item) return at;
        }
        return -1.0f;
    };
    // A vertical scan at x = 20 finds the row of the View Framebuffer slider; a scan along that
    // row then finds the depth switch beside it.
    const float row = hoverScan(panelItem({"View Framebuffer"}), false, 0.0f, 20.0f);
    ASSERT_GE(row, 0.0f);
    const float column = hoverScan(panelItem({"View Depth Buffer"}), true, 20.0f, row);
    ASSERT_GE(column, 0.0f);
    // The press and the release go into separate frames, which together make one click.
    const auto click = [&] {
        io.MousePos = ImVec2(column, row);
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
    };

    // Both scans ran with pair 0 viewed; the view is set to -1 only now, after the switch has been
    // located.
    inspector.viewFramebuffer = -1;
    click();
    EXPECT_FALSE(inspector.viewDepthBuffer) << "disabled while no pair is viewed";
    EXPECT_EQ(inspector.viewFramebuffer, -1);
    inspector.viewFramebuffer = 0;
    click();
    EXPECT_TRUE(inspector.viewDepthBuffer) << "the same click switches it once a pair is viewed";
}

}  // namespace
