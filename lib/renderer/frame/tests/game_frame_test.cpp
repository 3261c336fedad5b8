// Building a game frame from its workloads: perspective and orthographic projections grouped by
// image and camera across pairs and workloads, other projections left out, scene lights handed
// to every perspective projection, and four empty matching records.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "lumora/frame/game_frame.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/renderer_math.hpp"

namespace Lumora::game_frame_test {
namespace {

// Appends a camera (view and projection matrices) to the workload; its transform index.
std::uint32_t addCamera(Workload& workload, float eyeX) {
    // Only the eye's x in row 3 differs between cameras; the projection is always the identity.
    Matrix4 view = Math::identityMatrix();
    view[3][0] = eyeX;
    workload.drawData.viewTransforms.push_back(view);
    workload.drawData.projTransforms.push_back(Math::identityMatrix());
    // View and projection are pushed together, so one index names both.
    return static_cast<std::uint32_t>(workload.drawData.viewTransforms.size() - 1);
}

void addPair(Workload& workload, std::uint32_t address, std::uint16_t width,
             std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> projections) {
    // A 16-bit pair; each projection gets one empty draw-call group.
    workload.addFramebufferPair(address, 0, 2, width, 0);
    FramebufferPair& pair = workload.framebufferPairs[workload.framebufferPairCount - 1];
    for (const auto& [transform, type] : projections) {
        pair.addProjection(transform, type);
        pair.addGroupToLastProjection(DrawCall{});
    }
}

TEST(GameFrameBuild, GroupsProjectionsByImageAndCameraAndLightsPerspectiveOnes) {
    WorkloadQueue queue;
    Workload& first = queue.workload(1);
    const std::uint32_t near = addCamera(first, 0.0f);
    const std::uint32_t far = addCamera(first, 5.0f);
    // Pair 0 holds projections 0 to 3: perspective near, perspective far, a rectangle (left out of
    // every group), and orthographic near.
    addPair(first, 0x100000, 320, {{near, Projection::Perspective}, {far, Projection::Perspective},
                                   {near, Projection::Rectangle}, {near, Projection::Orthographic}});
    // The same image and camera in a later pair joins the first group; a narrower image does not.
    addPair(first, 0x100000, 320, {{near, Projection::Perspective}});
    addPair(first, 0x100000, 160, {{near, Projection::Perspective}});
    first.sceneLights.resize(2);
    Workload& second = queue.workload(3);
    // An eye 1e-7 to the side still groups with the first workload's near camera.
    const std::uint32_t same = addCamera(second, 1e-7f);
    addPair(second, 0x100000, 320, {{same, Projection::Perspective}});

    GameFrame frame;
    // Set so the test can show that build clears it.
    frame.valid = 1;
    const std::uint32_t slots[] = {1, 3};
    frame.build(queue, slots, 2);

    EXPECT_EQ(frame.valid, 0);
    EXPECT_EQ(frame.workloadIndices, (std::vector<std::uint32_t>{1, 3}));
    // Three perspective groups: near at width 320 across both workloads, far, and near at width
    // 160. The only orthographic projection makes the single group of the second kind.
    ASSERT_EQ(frame.groupsType1.size(), 3u);
    const auto references = [](const ProjectionGroup& group) {
        std::vector<std::array<std::uint32_t, 3>> out;
        for (const ProjectionReference& r : group) out.push_back({r.workload, r.pair, r.projection});
        return out;
    };
    using Refs = std::vector<std::array<std::uint32_t, 3>>;
    EXPECT_EQ(references(frame.groupsType1[0]), (Refs{{1, 0, 0}, {1, 1, 0}, {3, 0, 0}}));
    EXPECT_EQ(references(frame.groupsType1[1]), (Refs{{1, 0, 1}}));
    EXPECT_EQ(references(frame.groupsType1[2]), (Refs{{1, 2, 0}}));
    ASSERT_EQ(frame.groupsType2.size(), 1u);
    EXPECT_EQ(references(frame.groupsType2[0]), (Refs{{1, 0, 3}}));

    // Only perspective projections take the workload's two scene lights.
    EXPECT_EQ(first.framebufferPairs[0].projections[0].lightCount, 2u);
    EXPECT_EQ(first.framebufferPairs[0].projections[3].lightCount, 0u) << "orthographic";
    EXPECT_EQ(second.framebufferPairs[0].projections[0].lightCount, 0u) << "its workload has no scene lights";
    // Build leaves four match records, none of them valid yet.
    ASSERT_EQ(frame.workloadMatches.size(), 4u);
    for (const WorkloadMatch& match : frame.workloadMatches) EXPECT_EQ(match.valid, 0);
}

TEST(GameFrameBuild, ARepeatedWorkloadKeepsTheSceneLightsItWasGivenOnce) {
    WorkloadQueue queue;
    Workload& workload = queue.workload(2);
    addPair(workload, 0x100000, 320, {{addCamera(workload, 0.0f), Projection::Perspective}});
    workload.sceneLights.resize(2);
    GameFrame frame;
    const std::uint32_t slot = 2;
    frame.build(queue, &slot, 1);
    // The paused debugger hands the same workload over again.
    workload.repeat = 1;
    frame.build(queue, &slot, 1);
    frame.build(queue, &slot, 1);
    EXPECT_EQ(workload.framebufferPairs[0].projections[0].lightCount, 2u);
}

TEST(GameFrameBuild, ATransformIndexOutsideTheDrawDataGroupsWithNothing) {
    WorkloadQueue queue;
    Workload& workload = queue.workload(0);
    const std::uint32_t camera = addCamera(workload, 0.0f);
    // Only one camera exists, so index 40 is out of range; each such projection forms its own
    // group, even two that share the index, which gives three groups.
    addPair(workload, 0x100000, 320, {{camera, Projection::Perspective}, {40, Projection::Perspective},
                                      {40, Projection::Perspective}});
    GameFrame frame;
    const std::uint32_t slot = 0;
    frame.build(queue, &slot, 1);
    EXPECT_EQ(frame.groupsType1.size(), 3u);
}

}  // namespace
}  // namespace Lumora::game_frame_test
