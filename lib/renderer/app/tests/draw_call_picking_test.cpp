/*
 * Exercises the debugger inspector's draw call picking. pickDrawCalls gathers every call under a
 * point into callCandidates as {pair, projection, call} indices, nearest or last drawn first, and
 * opens the call popup. drawCallPopup then lists those candidates, tints the hovered call and
 * selects a clicked one. Each fixture helper runs one frame of the ImGui harness. The inspector
 * and ImGui's popup stack carry over between frames, so tests pick first and draw the popup in
 * later frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <imgui_internal.h>

#include "debugger_workload.hpp"
#include "imgui_harness.hpp"
#include "lumora/app/debugger_selection.hpp"

namespace {

using Lumora::CallIndices;
using Lumora::DebuggerInspector;
using Lumora::Projection;
using Lumora::Workload;
using lumora_test::addCall;
using lumora_test::addPair;
using lumora_test::addProjection;
using lumora_test::hasLine;

class DrawCallPickingTest : public ::testing::Test {
protected:
    // Picks at the point in one frame, with the cursor where the popup is to open.
    void pick(const Workload& workload, float x, float y) {
        // The cursor only places the popup; the picked point comes from x and y, so the two are
        // set separately.
        ImGui::GetIO().MousePos = ImVec2(200, 200);
        // Picking runs inside a frame because opening the popup needs one.
        ui.frame([&] { inspector.pickDrawCalls(workload, x, y); });
    }

    bool popupOpen() {
        bool open = false;
        // Queried in a frame of its own, so it reports the state that earlier frames left.
        ui.frame([&] { open = ImGui::IsPopupOpen(DebuggerInspector::callPopupId); });
        return open;
    }

    // When selection is given, it receives drawCallPopup's result, which is true on the frame an
    // entry is clicked.
    std::vector<std::string> popupFrame(Workload& workload, bool* selection = nullptr) {
        return ui.frame([&] {
            const bool result = inspector.drawCallPopup(workload);
            if (selection != nullptr) *selection = result;
        });
    }

    lumora_test::ImGuiHarness ui;
    DebuggerInspector inspector;
};

// Two overlapping rectangles and one beside them, in one rectangle projection.
Workload rectangles() {
    Workload workload;
    const std::uint32_t pair = addPair(workload);
    addProjection(workload, pair, Projection::Rectangle);
    // Rectangle coordinates are in quarter pixels: this one covers pixels 0 to 20, the next 10 to
    // 30, and the third 100 to 120.
    addCall(workload, pair).rect = {0, 0, 80, 80};
    addCall(workload, pair).rect = {40, 40, 120, 120};
    addCall(workload, pair).rect = {400, 400, 480, 480};
    return workload;
}

// Pixel (15, 15) lies in the first two rectangles, so call 1, drawn later, comes before call 0,
// and the third rectangle is left out.
TEST_F(DrawCallPickingTest, OverlappingRectanglesAreListedLastDrawnFirst) {
    const Workload workload = rectangles();
    pick(workload, 15.0f, 15.0f);
    EXPECT_EQ(inspector.callCandidates, (std::vector<CallIndices>{{0, 0, 1}, {0, 0, 0}}));
    EXPECT_TRUE(popupOpen());
}

TEST_F(DrawCallPickingTest, RectangleEdgesAreInclusiveAndThePointRoundsHalvesAway) {
    const Workload workload = rectangles();
    struct Case {
        float x, y;
        bool hit;
    };
    // The third rectangle spans 100 to 120 in whole pixels.
    const Case cases[] = {{100.0f, 100.0f, true},  {120.0f, 120.0f, true},    {99.875f, 110.0f, true},
                          {99.85f, 110.0f, false}, {120.125f, 110.0f, false}, {110.0f, 120.2f, false}};
    // Traced in quarter pixels: 99.875 becomes 399.5 and rounds to 400, on the edge, so it hits.
    // 99.85 becomes 399.4, rounds to 399 and misses. 120.125 becomes 480.5, rounds to 481 and
    // misses, as does 120.2 at 480.8.
    for (const Case& c : cases) {
        // Cleared each round because a miss leaves earlier candidates in place, so a miss would
        // otherwise look like a stale hit.
        inspector.callCandidates.clear();
        pick(workload, c.x, c.y);
        EXPECT_EQ((inspector.callCandidates == std::vector<CallIndices>{{0, 0, 2}}), c.hit) << c.x << ", " << c.y;
    }
}

TEST_F(DrawCallPickingTest, InvertedRectanglesAreNeverHit) {
    Workload workload;
    const std::uint32_t pair = addPair(workload);
    addProjection(workload, pair, Projection::Rectangle);
    // Left lies past right, so a point between the two still misses.
    addCall(workload, pair).rect = {80, 0, 0, 80};
    pick(workload, 10.0f, 10.0f);
    EXPECT_TRUE(inspector.callCandidates.empty());
}

TEST_F(DrawCallPickingTest, TrianglesAreHitInsideTheDepthRangeAndSortedByDepth) {
    Workload workload;
    const std::uint32_t pair = addPair(workload);
    addProjection(workload, pair, Projection::Perspective);
    // Calls 0 to 4 get these depths. 1.5 and -0.25 fall outside 0 to 1 and are left out, while 1.0
    // on the edge is kept.
    const float depths[] = {0.7f, 1.5f, -0.25f, 0.3f, 1.0f};
    for (float z : depths) {
        Lumora::DrawCall& call = addCall(workload, pair);
        // A miss first, then the triangle over the point: the second triangle is looked at.
        call.faceIndicesStart = lumora_test::addScreenTriangle(workload, {{500, 500, z}, {600, 500, z}, {500, 600, z}});
        // Its start is not stored: it follows the first triangle's face indices, and triangleCount
        // 2 makes the pick test both.
        lumora_test::addScreenTriangle(workload, {{0, 0, z}, {100, 0, z}, {0, 100, z}});
        call.triangleCount = 2;
    }
    // A Triangle projection's call reads its triangle through rawIndexStart rather than
    // faceIndicesStart.
    addProjection(workload, pair, Projection::Triangle);
    Lumora::DrawCall& raw = addCall(workload, pair);
    raw.rawIndexStart = lumora_test::addRawTriangle(workload, {{0, 0, 0.5f}, {100, 0, 0.5f}, {0, 100, 0.5f}});
    raw.triangleCount = 1;

    pick(workload, 20.0f, 20.0f);
    // Ascending depth across both projections: 0.3 (call 3), 0.5 (the raw call), 0.7 (call 0),
    // then 1.0 (call 4).
    EXPECT_EQ(inspector.callCandidates, (std::vector<CallIndices>{{0, 0, 3}, {0, 1, 0}, {0, 0, 0}, {0, 0, 4}}));
}

TEST_F(DrawCallPickingTest, DepthIsInterpolatedAcrossTheTriangle) {
    Workload workload;
    const std::uint32_t pair = addPair(workload);
    addProjection(workload, pair, Projection::Orthographic);
    // Depth grows with x from -1 to 3: only 25 < x < 50 lies within 0 ... 1.
    Lumora::DrawCall& call = addCall(workload, pair);
    call.faceIndicesStart = lumora_test::addScreenTriangle(workload, {{0, 0, -1}, {100, 0, 3}, {0, 100, -1}});
    call.triangleCount = 1;
    // Traced at y 5, where depth is -1 + 4x/100: x 10 gives -0.6, 30 gives 0.2, 45 gives 0.8 and
    // 60 gives 1.4, so only 30 and 45 hit.
    for (const auto& [x, hit] : std::vector<std::pair<float, bool>>{{10, false}, {30, true}, {45, true}, {60, false}}) {
        inspector.callCandidates.clear();
        pick(workload, x, 5.0f);
        EXPECT_EQ(inspector.callCandidates.size(), hit ? 1u : 0u) << x;
    }
}

TEST_F(DrawCallPickingTest, FaceIndicesOutsideTheWorkloadAreNotRead) {
    Workload workload;
    const std::uint32_t pair = addPair(workload);
    addProjection(workload, pair, Projection::Perspective);
    Lumora::DrawCall& call = addCall(workload, pair);
    call.faceIndicesStart = lumora_test::addScreenTriangle(workload, {{0, 0, 0.5f}, {100, 0, 0.5f}, {0, 100, 0.5f}});
    // The triangle's second index now points far past the vertices the helper added, so the
    // triangle must be skipped rather than read.
    workload.drawData.faceIndices[1] = 1000;
    call.triangleCount = 1;
    Lumora::DrawCall& past = addCall(workload, pair);
    // Starts past the first call's triangle and claims five triangles that the face index list
    // does not hold.
    past.faceIndicesStart = 3;
    past.triangleCount = 5;
    pick(workload, 10.0f, 10.0f);
    EXPECT_TRUE(inspector.callCandidates.empty());
}

TEST_F(DrawCallPickingTest, AMissOrAnEmptyWorkloadLeavesCandidatesAndPopupAsTheyWere) {
    const Workload empty;
    ASSERT_EQ(empty.drawCallCount, 0u);
    // An empty workload yields nothing and opens no popup.
    pick(empty, 10.0f, 10.0f);
    EXPECT_TRUE(inspector.callCandidates.empty());
    EXPECT_FALSE(popupOpen());

    const Workload workload = rectangles();
    pick(workload, 15.0f, 15.0f);
    // 300 becomes 1200 quarter pixels, beyond every rectangle; the miss keeps both candidates and
    // the popup from the first pick.
    pick(workload, 300.0f, 300.0f);
    EXPECT_EQ(inspector.callCandidates.size(), 2u);
    EXPECT_TRUE(popupOpen());
}

TEST_F(DrawCallPickingTest, PopupListsOnlyCandidatesTheCurrentWorkloadHas) {
    Workload workload = rectangles();
    const std::uint32_t second = addPair(workload);
    addProjection(workload, second, Projection::Perspective);
    addProjection(workload, second, Projection::Rectangle);
    // Same rectangle as the first pair's call 0, but under the second pair's second projection.
    // Its indices are therefore {1, 1, 0}, and as the later drawn call it is listed first.
    addCall(workload, second).rect = {0, 0, 80, 80};
    pick(workload, 5.0f, 5.0f);
    ASSERT_EQ(inspector.callCandidates, (std::vector<CallIndices>{{1, 1, 0}, {0, 0, 0}}));

    // The first frame shows the newly opened popup; its lines are read from the second.
    popupFrame(workload);
    std::vector<std::string> lines = popupFrame(workload);
    EXPECT_TRUE(hasLine(lines, "Framebuffers #1 - Rectangle #1 - Call #0"));
    EXPECT_TRUE(hasLine(lines, "Framebuffers #0 - Rectangle #0 - Call #0"));

    // The next workload lost the second pair, then the first pair's calls.
    Workload next = rectangles();
    // The candidates still name pair 1, but the popup lists only entries the given workload has,
    // so that line goes while the first pair's stays.
    lines = popupFrame(next);
    EXPECT_FALSE(lumora_test::hasLineWith(lines, "Framebuffers #1"));
    EXPECT_TRUE(hasLine(lines, "Framebuffers #0 - Rectangle #0 - Call #0"));
    // With the first projection's call count at zero, no candidate remains listable.
    next.framebufferPairs[0].projections[0].drawCallCount = 0;
    lines = popupFrame(next);
    EXPECT_FALSE(lumora_test::hasLineWith(lines, "Framebuffers #"));
}

TEST_F(DrawCallPickingTest, HoveringAnEntryTintsItsCallAndClickingOneSelectsIt) {
    Workload workload = rectangles();
    pick(workload, 15.0f, 15.0f);
    popupFrame(workload);
    // The popup's window is the bottom entry of ImGui's open popup stack.
    ImGuiWindow* popup = GImGui->OpenPopupStack.empty() ? nullptr : GImGui->OpenPopupStack[0].Window;
    ASSERT_NE(popup, nullptr);

    // The cursor over the first entry (call 1); the pick only tints through the popup.
    ImGui::GetIO().MousePos =
        ImVec2(popup->Pos.x + popup->WindowPadding.x + 4, popup->Pos.y + popup->WindowPadding.y + 4);
    // Two frames, so ImGui sees the entry under the moved cursor as hovered before the checks.
    popupFrame(workload);
    popupFrame(workload);
    const std::uint32_t hover = Lumora::DebuggerHighlight::hover();
    EXPECT_TRUE(inspector.callHovered);
    EXPECT_EQ(inspector.hoveredCall, 1u);
    // Hovering sets only that call's highlightColor to the hover colour; call 0 keeps 0.
    EXPECT_EQ(workload.framebufferPairs[0].projections[0].drawCalls[1].highlightColor, hover);
    EXPECT_EQ(workload.framebufferPairs[0].projections[0].drawCalls[0].highlightColor, 0u);

    // Set away from -1 so the check can see that a selection resets them.
    inspector.selectedLoadOperation = 4;
    inspector.selectedTextureTile = 5;
    // The entry's id is its label hashed with the popup window's id as seed, which is how ImGui
    // derives ids of items inside that window.
    lumora_test::ImGuiHarness::activateNext(ImHashStr("Framebuffers #0 - Rectangle #0 - Call #0", 0, popup->ID));
    bool selection = false;
    popupFrame(workload, &selection);
    EXPECT_TRUE(selection);
    EXPECT_TRUE(inspector.openSelection);
    EXPECT_EQ(inspector.selectedCall, 0u);
    EXPECT_EQ(inspector.selectedLoadOperation, -1);
    EXPECT_EQ(inspector.selectedTextureTile, -1);

    // Closed: the candidates go and no call counts as hovered.
    ImGui::GetIO().MousePos = ImVec2(1000, 1000);
    popupFrame(workload);
    EXPECT_FALSE(popupOpen());
    // The frame after closing drops the candidates and the hover.
    popupFrame(workload);
    EXPECT_TRUE(inspector.callCandidates.empty());
    EXPECT_FALSE(inspector.callHovered);
}

}  // namespace
