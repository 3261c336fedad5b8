/*
 * Unit tests of the frame workload's bookkeeping: framebuffer pairs, the projections inside them,
 * the summary flags that draw calls leave on a pair, the fast-path check and the light estimate.
 * Draw calls come from a helper that puts a cycle type into omH from bit 20 up and takes omL as
 * given, so each test controls only the render-mode bits it checks. The Workload test shows that
 * an empty last pair is overwritten rather than followed by a new one, and that a pair holding
 * only operations still counts as used. The LightEstimate test covers the fallback light that is
 * used when no sample has weight, and the choice between weighted samples.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "lumora/frame/workload.hpp"

namespace {

using namespace Lumora;

// The expectations below treat cycle type 0 as one cycle, 1 as two cycles and 3 as a fill draw.
constexpr std::uint32_t cycleTypeShift = 20;
constexpr std::uint32_t forceBlend = 1u << 14;
// First-cycle blender A = 3, M = 2, B = 1 (alpha 0 × blend colour + memory alpha).
constexpr std::uint32_t alphaZeroBlender = 0x0C840000;

// Builds a draw call with only the render-mode words and a count of two triangles set. All other
// fields keep their defaults, so the pair's summary depends only on these two words.
DrawCall drawCall(std::uint32_t cycleType, std::uint32_t omL) {
    DrawCall call;
    call.omH = cycleType << cycleTypeShift;
    call.omL = omL;
    call.triangleCount = 2;
    return call;
}

// addFramebufferPair returns true when it appends a pair and false when it reuses the last one.
// currentFramebufferPairIndex returns 0 both with no pairs and with one pair.
TEST(FramebufferPairs, AnEmptyLastPairIsReused) {
    Workload workload;
    workload.reset();
    EXPECT_EQ(workload.currentFramebufferPairIndex(), 0u) << "no pair";
    EXPECT_TRUE(workload.addFramebufferPair(0x100000, 0, 2, 320, 0x200000));
    EXPECT_EQ(workload.currentFramebufferPairIndex(), 0u) << "one pair";
    // The only pair has nothing drawn, so this call overwrites its colour address, siz and depth
    // address, and the count stays at 1.
    EXPECT_FALSE(workload.addFramebufferPair(0x300000, 0, 3, 640, 0x400000));
    EXPECT_EQ(workload.framebufferPairCount, 1u);
    EXPECT_EQ(workload.framebufferPairs[0].colorAddress, 0x300000u);
    EXPECT_EQ(workload.framebufferPairs[0].colorSiz, 3);
    EXPECT_EQ(workload.framebufferPairs[0].depthAddress, 0x400000u);

    // An end operation alone makes pair 0 non-empty, so the next add appends a second pair instead
    // of overwriting it.
    workload.framebufferPairs[0].endOperations.push_back(
        FramebufferOperation::createTileCopy(1, TileCopyKey{0x300000, 3, 0, {}, 0, 0, 8, 8, 8, 0}));
    EXPECT_TRUE(workload.addFramebufferPair(0x100000, 0, 2, 320, 0x200000)) << "an operation-only pair is kept";
    EXPECT_EQ(workload.framebufferPairCount, 2u);
    EXPECT_EQ(workload.currentFramebufferPairIndex(), 1u);
    // A newly appended pair starts with a null drawn rectangle and counts as fill-only until a
    // non-fill draw arrives.
    EXPECT_TRUE(workload.framebufferPairs[1].drawnRect.isNull());
    EXPECT_EQ(workload.framebufferPairs[1].fillOnly, 1);
}

TEST(FramebufferPairs, DrawCallsSummariseThePair) {
    FramebufferPair pair;
    pair.reset();
    // With no projections yet there is nothing to match. A match needs both the same first
    // argument (3 here) and the same projection type.
    EXPECT_FALSE(pair.lastProjectionMatches(0, Projection::Rectangle));
    EXPECT_EQ(pair.addProjection(3, Projection::Rectangle), 0u);
    EXPECT_TRUE(pair.lastProjectionMatches(3, Projection::Rectangle));
    EXPECT_FALSE(pair.lastProjectionMatches(3, Projection::Perspective));

    // A cycle-type-3 draw keeps fillOnly at 1 and is counted in dither slot 3.
    DrawCall fill = drawCall(3, 0);
    fill.scissor = FixedRect(0, 0, 1280, 960);
    pair.addGroupToLastProjection(fill);
    EXPECT_EQ(pair.fillOnly, 1);
    EXPECT_EQ(pair.ditherCounts[3], 1u) << "fill draws count as dither disabled";

    // omL bits 4 and 5 together set both depthRead and depthWrite. The cycle type 0 clears
    // fillOnly.
    DrawCall depthDraw = drawCall(0, (1u << 4) | (1u << 5));
    depthDraw.omH |= 1u << 6;  // Bayer dither
    depthDraw.scissor = FixedRect(-4, 8, 100, 100);
    pair.addGroupToLastProjection(depthDraw);
    EXPECT_EQ(pair.fillOnly, 0);
    EXPECT_EQ(pair.depthRead, 1);
    EXPECT_EQ(pair.depthWrite, 1);
    EXPECT_EQ(pair.ditherCounts[1], 1u);
    EXPECT_EQ(pair.drawCallCount, 2u);
    const Projection& projection = pair.projections[0];
    EXPECT_EQ(projection.drawCallCount, 2u);
    // Scissors are merged as bounds. The union of (0, 0, 1280, 960) and (-4, 8, 100, 100) takes
    // the smaller left and top and the larger right and bottom, giving (-4, 0, 1280, 960).
    EXPECT_EQ(projection.scissorRect, FixedRect(-4, 0, 1280, 960));
    EXPECT_FALSE(projection.is3D());

    // Extending a null drawn rectangle yields the added rectangle itself.
    pair.extendDrawnRect(FixedRect(4, 4, 8, 8));
    EXPECT_EQ(pair.drawnRect, FixedRect(4, 4, 8, 8));
    // reset empties the pair but keeps its projection storage. The next addProjection returns
    // index 0 again, with a zero draw count and the new type.
    pair.reset();
    EXPECT_TRUE(pair.isEmpty());
    EXPECT_EQ(pair.addProjection(1, Projection::Perspective), 0u) << "the projection storage is reused";
    EXPECT_EQ(pair.projections[0].drawCallCount, 0u);
    EXPECT_TRUE(pair.projections[0].is3D());
}

// The table shows that a pair with two draws, or with a single fill draw, passes whatever its
// blender is. Single draws fail when force blend is set, and also for the two-cycle draw whose
// first-cycle blender is the alpha-zero one.
TEST(FramebufferPairs, FastPathCompatibility) {
    struct Case {
        const char* name;
        std::vector<DrawCall> draws;
        bool compatible;
    };
    const Case cases[] = {
        {"two draws, any blender", {drawCall(0, alphaZeroBlender | forceBlend), drawCall(0, alphaZeroBlender | forceBlend)}, true},
        {"a single fill rectangle", {drawCall(3, alphaZeroBlender | forceBlend)}, true},
        {"one cycle without force blend", {drawCall(0, alphaZeroBlender)}, true},
        {"one cycle with force blend", {drawCall(0, alphaZeroBlender | forceBlend)}, false},
        {"two cycles, first-cycle blender", {drawCall(1, alphaZeroBlender)}, false},
        {"two cycles, second-cycle blender without force blend", {drawCall(1, 0x03210000)}, true},
        {"two cycles, second-cycle blender with force blend", {drawCall(1, 0x03210000 | forceBlend)}, false},
    };
    // Each case gets a fresh pair with one Rectangle projection, so earlier cases leave no counts
    // behind.
    for (const Case& c : cases) {
        FramebufferPair pair;
        pair.reset();
        pair.addProjection(0, Projection::Rectangle);
        for (const DrawCall& call : c.draws) pair.addGroupToLastProjection(call);
        EXPECT_EQ(pair.isFastPathCompatible(), c.compatible) << c.name;
    }

    // This is the same draw that fails in the one-cycle, force-blend case, but under a Perspective
    // projection it passes.
    FramebufferPair triangles;
    triangles.reset();
    triangles.addProjection(0, Projection::Perspective);
    triangles.addGroupToLastProjection(drawCall(0, alphaZeroBlender | forceBlend));
    EXPECT_TRUE(triangles.isFastPathCompatible()) << "only rectangle projections are looked at";
}

TEST(LightEstimates, DefaultsAndTheHeaviestSample) {
    LightEstimate estimate;
    // With no samples the fallback light is used. Its position[1] is expected to be 100 /
    // sqrt(1.25): the second argument divided by the length of the (0.5, 1) direction.
    const SceneLight fallback = estimate.estimate(2.0f, 100.0f);
    EXPECT_EQ(fallback.direction[0], 0.5f);
    EXPECT_EQ(fallback.direction[1], 1.0f);
    EXPECT_FLOAT_EQ(fallback.diffuseColor[0], 1.6f);
    EXPECT_FLOAT_EQ(fallback.diffuseColor[2], 1.2f);
    EXPECT_FLOAT_EQ(fallback.specularColor[1], 0.7f);
    EXPECT_FLOAT_EQ(fallback.position[1], 100.0f / std::sqrt(1.25f));
    EXPECT_EQ(fallback.pointRadius, 1.0f);
    EXPECT_EQ(fallback.attenuationRadius, 1.0e11f);
    EXPECT_EQ(fallback.groupBits, 1u);

    // A sample with weight 0 is skipped, so the result is still the fallback direction.
    estimate.samples.push_back({{0.0f, 0.0f, 1.0f, 0.0f}, {}, 0.0f});  // a black light
    EXPECT_EQ(estimate.estimate(1.0f, 10.0f).direction[0], 0.5f) << "weightless samples are ignored";

    estimate.samples.push_back({{0.0f, 2.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f, 0.0f}, 2.0f});
    estimate.samples.push_back({{1.0f, 0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f, 0.0f}, 2.0f});
    // Both samples weigh 2.0 and the first one is chosen. Its direction (0, 2) is returned as
    // stored, while position[1] is 10: the unit direction (0, 1) times the second argument.
    const SceneLight chosen = estimate.estimate(1.0f, 10.0f);
    EXPECT_EQ(chosen.direction[1], 2.0f) << "the earlier of two equal weights, not normalised";
    EXPECT_EQ(chosen.position[1], 10.0f);
    EXPECT_EQ(chosen.diffuseColor[0], 0.25f);

    // reset clears both the samples and the ambient count.
    estimate.reset();
    EXPECT_TRUE(estimate.samples.empty());
    EXPECT_EQ(estimate.ambientCount, 0u);

    Projection projection;
    // appendRecord stores lights in call order and counts them in lightCount.
    projection.appendRecord(chosen);
    projection.appendRecord(fallback);
    EXPECT_EQ(projection.lightCount, 2u);
    EXPECT_EQ(projection.lights[1].direction[0], 0.5f);
}

}  // namespace
