// The data of one output frame on the CPU: the aspect correction of wide perspective
// projections, projections without a scissor, the free camera of one projection group, world
// transforms, tiles and lookAts at a weight, workloads without a valid match, and a world pass
// without new vertices.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lumora/frame/game_frame.hpp"
#include "lumora/frame/interpolated_frame.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/fixed_rect.hpp"
#include "lumora/interpreter/renderer_math.hpp"

namespace Lumora::interpolated_frame_test {
namespace {

// Workload slot that every FrameFixture builds its current game frame from; matchWorkloads pairs
// it with the workload in slot 0.
constexpr std::uint32_t slot = 2;

// Identity with a diagonal of x, y, z, so the tests can read the aspect correction straight from
// element [0][0].
Matrix4 scaling(float x, float y, float z) {
    Matrix4 m = Math::identityMatrix();
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
    return m;
}

// A camera of the workload with its viewport (in pixels: left, top, right, bottom) and group.
std::uint32_t addCamera(Workload& workload, const Matrix4& view, const Matrix4& projection, const float viewport[4],
                        std::uint8_t aspect) {
    // Every per-camera vector gets exactly one entry here, so the returned index v addresses the
    // same camera in all of them.
    DrawData& d = workload.drawData;
    const auto v = static_cast<std::uint32_t>(d.viewTransforms.size());
    d.viewTransforms.push_back(view);
    d.projTransforms.push_back(projection);
    d.viewProjTransforms.push_back(Math::multiply(view, projection));
    RSPViewport port;
    // Scale is half the viewport's extent and translate its centre: {0, 0, 320, 240} gives scale
    // 160, 120 and translate 160, 120.
    port.scale[0] = (viewport[2] - viewport[0]) / 2.0f;
    port.scale[1] = (viewport[3] - viewport[1]) / 2.0f;
    port.translate[0] = (viewport[2] + viewport[0]) / 2.0f;
    port.translate[1] = (viewport[3] + viewport[1]) / 2.0f;
    d.rspViewportVector.push_back(port);
    d.viewportClipRatios.push_back({1, 1, -1, -1});
    d.viewportOrigins.push_back(2048);
    MatrixGroup group = MatrixGroup::defaults();
    group.aspect = aspect;
    d.matrixGroups.push_back(group);
    // Each camera gets a group of its own, whose index is that of the group just pushed; the first
    // camera added sits in group 0.
    d.viewProjGroupIndices.push_back(static_cast<std::uint32_t>(d.matrixGroups.size() - 1));
    return v;
}

// One pair drawing `drawn` (pixels) with one projection of `type` over `scissor` (pixels).
void addProjection(Workload& workload, std::uint32_t v, std::uint32_t type, const FixedRect& scissor,
                   const FixedRect& drawn) {
    // Each pair gets an address 0x10000 above the previous one (the second is 0x110000), so the
    // pairs stay distinct.
    workload.addFramebufferPair(0x100000 + 0x10000 * workload.framebufferPairCount, 0, 2, 320, 0);
    // The pair just added is the last one in use, at framebufferPairCount - 1.
    FramebufferPair& pair = workload.framebufferPairs[workload.framebufferPairCount - 1];
    pair.addProjection(v, type);
    pair.addGroupToLastProjection(DrawCall{});
    pair.projections.back().scissorRect = scissor;
    pair.drawnRect = drawn;
}

// FixedRect holds quarter pixels: pixels(0, 0, 320, 240) is (0, 0, 1280, 960).
FixedRect pixels(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return FixedRect(left * 4, top * 4, right * 4, bottom * 4);
}

struct FrameFixture {
    // Each call rebuilds current from the queue for slot alone, with no previous-frame weight and
    // an aspect scale of 2.
    InterpolationContext context(float weight) {
        const std::uint32_t slots[] = {slot};
        current.build(queue, slots, 1);
        InterpolationContext c;
        c.queue = &queue;
        c.current = &current;
        c.previous = &previous;
        c.weight = weight;
        c.previousWeight = 0.0f;
        c.aspectScale = 2.0f;
        return c;
    }

    WorkloadQueue queue;
    // This member is initialised after queue because it is declared after it, which is what makes
    // the reference valid.
    Workload& workload = queue.workload(slot);
    GameFrame current;
    GameFrame previous;
};

TEST(InterpolatedViewProjections, AspectCorrectionOfWideProjections) {
    struct Case {
        const char* name;
        std::uint8_t aspect;
        FixedRect scissor;
        float viewport[4];
        bool corrected;
    };
    // A corrected [0][0] is 3 / aspectScale 2 = 1.5. With aspect 0 only the full-width scissor
    // whose viewport matches it is corrected; aspect 2 corrects even half the width, and aspect 1
    // never corrects.
    const Case cases[] = {
        {"full width, automatic", 0, pixels(0, 0, 320, 240), {0, 0, 320, 240}, true},
        {"part of the width", 0, pixels(0, 0, 160, 240), {0, 0, 160, 240}, false},
        {"taller than wide", 0, pixels(0, 0, 320, 400), {0, 0, 320, 400}, false},
        {"viewport narrower than the scissor", 0, pixels(0, 0, 320, 240), {0, 0, 200, 240}, false},
        {"always", 2, pixels(0, 0, 160, 240), {0, 0, 160, 240}, true},
        {"never", 1, pixels(0, 0, 320, 240), {0, 0, 320, 240}, false},
    };
    for (const Case& c : cases) {
        FrameFixture f;
        const Matrix4 projection = scaling(3.0f, 4.0f, 1.0f);
        const Matrix4 view = Math::translationMatrix({0.0f, 0.0f, -5.0f, 1.0f});
        const std::uint32_t v = addCamera(f.workload, view, projection, c.viewport, c.aspect);
        // Every case here has a scissor, so drawn is the scissor itself.
        const FixedRect drawn = c.scissor.isNull() ? pixels(0, 0, 320, 240) : c.scissor;
        addProjection(f.workload, v, Projection::Perspective, c.scissor, drawn);
        FrameInterpolation::interpolateViewProjections(f.context(1.0f));

        const DrawData& d = f.workload.drawData;
        // The previous projection must carry the same correction as the interpolated one.
        const float expected = c.corrected ? 1.5f : 3.0f;
        EXPECT_FLOAT_EQ(d.interpProjTransforms[v][0][0], expected) << c.name;
        EXPECT_FLOAT_EQ(d.prevProjTransforms[v][0][0], expected) << c.name;
        EXPECT_FLOAT_EQ(d.interpProjTransforms[v][1][1], 4.0f) << c.name;
        const Matrix4 viewProjection = d.interpViewProjTransforms[v];
        EXPECT_FLOAT_EQ(viewProjection[0][0], expected) << c.name;
        // The view's z translation of -5 passes through the projection's z scale of 1 unchanged by
        // the correction.
        EXPECT_FLOAT_EQ(viewProjection[3][2], -5.0f) << c.name;
    }
}

// Even with aspect 2, which always corrects, a null scissor leaves [0][0] at 3 and the
// view-projection equal to the game's.
TEST(InterpolatedViewProjections, NullScissorKeepsTheCopies) {
    FrameFixture f;
    const float viewport[4] = {0, 0, 320, 240};
    const std::uint32_t v = addCamera(f.workload, Math::identityMatrix(), scaling(3, 4, 1), viewport, 2);
    addProjection(f.workload, v, Projection::Perspective, FixedRect(), pixels(0, 0, 320, 240));
    FrameInterpolation::interpolateViewProjections(f.context(1.0f));
    EXPECT_FLOAT_EQ(f.workload.drawData.interpProjTransforms[v][0][0], 3.0f);
    EXPECT_EQ(f.workload.drawData.interpViewProjTransforms[v], f.workload.drawData.viewProjTransforms[v]);
}

// groupIndex 0 is the first camera's group, so its projection and view come from the free camera.
// The second camera, in group 1, keeps its scale of 5.
TEST(InterpolatedViewProjections, FreeCameraReplacesPerspectiveProjectionsOfItsGroup) {
    FrameFixture f;
    const float viewport[4] = {0, 0, 320, 240};
    const std::uint32_t perspective = addCamera(f.workload, Math::identityMatrix(), scaling(3, 4, 1), viewport, 1);
    const std::uint32_t orthographic = addCamera(f.workload, Math::identityMatrix(), scaling(5, 6, 1), viewport, 1);
    addProjection(f.workload, perspective, Projection::Perspective, pixels(0, 0, 320, 240), pixels(0, 0, 320, 240));
    addProjection(f.workload, orthographic, Projection::Orthographic, pixels(0, 0, 320, 240), pixels(0, 0, 320, 240));
    f.workload.freeCamera.enabled = 1;
    f.workload.freeCamera.groupIndex = 0;
    f.workload.freeCamera.view = Math::translationMatrix({1.0f, 2.0f, 3.0f, 1.0f});
    f.workload.freeCamera.projection = scaling(7, 8, 1);
    FrameInterpolation::interpolateViewProjections(f.context(0.5f));

    const DrawData& d = f.workload.drawData;
    EXPECT_FLOAT_EQ(d.interpProjTransforms[perspective][0][0], 7.0f);
    EXPECT_FLOAT_EQ(d.interpViewTransforms[perspective][3][1], 2.0f);
    // At weight 0.5 the previous view equals the interpolated one: the free camera's view does not
    // move between the two.
    EXPECT_EQ(d.prevViewTransforms[perspective], d.interpViewTransforms[perspective]);
    EXPECT_FLOAT_EQ(d.interpProjTransforms[orthographic][0][0], 5.0f) << "type 2 keeps its own camera";
}

// A previous workload in slot 0 matched with the current one in `slot`.
void matchWorkloads(FrameFixture& f) {
    // Match for slot points at previous workload 0, and the previous frame is marked valid.
    f.current.workloadMatches[slot].valid = 1;
    f.current.workloadMatches[slot].previousWorkload = 0;
    f.previous.valid = 1;
}

TEST(InterpolatedWorldTransforms, MatchedOnesMoveUnmatchedOnesStay) {
    FrameFixture f;
    Workload& before = f.queue.workload(0);
    before.drawData.worldTransforms.push_back(Math::translationMatrix({0, 0, 0, 1}));
    f.workload.drawData.worldTransforms.push_back(Math::translationMatrix({20, 0, 0, 1}));
    // matchWorkloads runs after f.context(), which rebuilds current from the queue.
    InterpolationContext context = f.context(0.5f);
    matchWorkloads(f);
    WorkloadMatch& match = f.current.workloadMatches[slot];
    // Only entry 1 is matched; entry 0 stays unmatched and must come out as the game's own
    // transform.
    match.worldInterpolations.resize(2);
    match.worldInterpolations[1].matched = 1;
    match.worldInterpolations[1].matchedIndex = 1;
    match.worldInterpolations[1].position = 1;

    // Translations 0 and 20 give 10 at weight 0.5 and 5 at previousWeight 0.25.
    context.previousWeight = 0.25f;
    FrameInterpolation::interpolateWorldTransforms(context);
    const DrawData& d = f.workload.drawData;
    ASSERT_EQ(d.interpWorldTransforms.size(), 2u);
    EXPECT_FLOAT_EQ(d.interpWorldTransforms[1][3][0], 10.0f);
    EXPECT_FLOAT_EQ(d.prevWorldTransforms[1][3][0], 5.0f);
    // The inverse of a translation by 10 moves by -10, and the transpose puts it at [0][3].
    EXPECT_FLOAT_EQ(d.invTWorldTransforms[1][0][3], -10.0f) << "the inverse's translation, transposed";
    EXPECT_EQ(d.interpWorldTransforms[0], d.worldTransforms[0]);

    // At weight 1 every world transform equals the game frame's.
    context.weight = 1.0f;
    FrameInterpolation::interpolateWorldTransforms(context);
    EXPECT_EQ(d.interpWorldTransforms, d.worldTransforms) << "weight 1 shows the game frame itself";
}

TEST(InterpolatedTilesAndLookAts, MoveByWeightOnlyInMatchedWorkloads) {
    FrameFixture f;
    DrawData& d = f.workload.drawData;
    d.rdpTiles.resize(2);
    d.rdpTiles[1].uls = 8.0f;
    d.rspLookAtVector.resize(1);
    d.rspLookAtVector[0].x[0] = 1.0f;
    d.rspLookAtVector[0].y[1] = 1.0f;
    // context() runs before any match exists, so the first calls see no valid match.
    InterpolationContext context = f.context(0.5f);

    // Without a valid match nothing is written, and nothing would be uploaded.
    FrameInterpolation::interpolateTiles(context);
    FrameInterpolation::interpolateLookAts(context);
    EXPECT_TRUE(d.interpRdpTiles.empty());
    EXPECT_TRUE(d.interpLookAtVector.empty());
    UploadChannel channel;
    channel.uploadTiles(context);
    channel.uploadLookAts(context);
    EXPECT_TRUE(channel.uploads.empty());

    matchWorkloads(f);
    WorkloadMatch& match = f.current.workloadMatches[slot];
    match.tileInterpolations.resize(2);
    TileInterpolation& tile = match.tileInterpolations[1];
    tile.valid = 1;
    // The comma sets both start and end for each of the four coordinates.
    for (int k = 0; k < 4; ++k) tile.start[k] = 4.0f, tile.end[k] = 8.0f;
    match.lookAtInterpolations.resize(1);
    match.lookAtInterpolations[0].valid = 1;
    match.lookAtInterpolations[0].xDelta[0] = 0.5f;
    FrameInterpolation::interpolateTiles(context);
    FrameInterpolation::interpolateLookAts(context);
    // Start 4 and end 8 at weight 0.5 give 6 for uls and lrt alike; the unmatched tile 0 keeps its
    // default 0.
    EXPECT_FLOAT_EQ(d.interpRdpTiles[1].uls, 6.0f);
    EXPECT_FLOAT_EQ(d.interpRdpTiles[1].lrt, 6.0f);
    EXPECT_FLOAT_EQ(d.interpRdpTiles[0].uls, 0.0f);
    // 1 - 0.5 * (1 - 0.5) = 0.75: the delta applies with weight 1 - weight, so weight 1 gives back
    // 1. y[1] has no delta and stays 1.
    EXPECT_FLOAT_EQ(d.interpLookAtVector[0].x[0], 0.75f);
    EXPECT_FLOAT_EQ(d.interpLookAtVector[0].y[1], 1.0f);

    context.weight = 1.0f;
    FrameInterpolation::interpolateTiles(context);
    FrameInterpolation::interpolateLookAts(context);
    EXPECT_FLOAT_EQ(d.interpRdpTiles[1].uls, 8.0f);
    EXPECT_FLOAT_EQ(d.interpLookAtVector[0].x[0], 1.0f);
}

TEST(WorldPassPreparation, NoNewVerticesNoDispatch) {
    FrameFixture f;
    DrawData& d = f.workload.drawData;
    d.worldIndices.resize(10);
    DrawBuffers& buffers = f.workload.drawBuffers;
    // 16 bytes per vertex: a fill mark of 64 means 4 world vertices are already written.
    buffers.outputs[DrawBuffers::WorldPos].fillMark = 16 * 4;
    WorldPass pass;
    // Arguments: no queue, the draw data, its buffers, current weight 0.75, previous weight 0.5.
    FrameInterpolation::prepareWorldPass(pass, {nullptr, &d, &buffers, 0.75f, 0.5f});
    // The pass starts at the 4 written vertices and covers the remaining 10 - 4 = 6.
    EXPECT_EQ(pass.constants.vertexStart, 4u);
    EXPECT_EQ(pass.constants.vertexCount, 6u);
    EXPECT_FLOAT_EQ(pass.constants.prevFrameWeight, 0.5f);
    EXPECT_FLOAT_EQ(pass.constants.curFrameWeight, 0.75f);
    // The velocity output is marked filled for the 6 new vertices, 16 bytes each.
    EXPECT_EQ(buffers.outputs[DrawBuffers::WorldVelocity].fillMark, 16u * 6);

    // A second call, at weight 1 and after the first, yields no vertices to process.
    FrameInterpolation::prepareWorldPass(pass, {nullptr, &d, &buffers, 1.0f, 0.5f});
    EXPECT_EQ(pass.constants.vertexCount, 0u);
    // No worker is needed: nothing is recorded.
    const ShaderLibrary library(0, false);
    // With a vertex count of 0 the call is given no worker.
    FrameInterpolation::recordWorldPass(pass, nullptr, library, buffers);
}

}  // namespace
}  // namespace Lumora::interpolated_frame_test
