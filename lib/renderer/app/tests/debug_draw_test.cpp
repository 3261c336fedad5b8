// The debug-draw context: frames without primitives, the mode keys' press edges, the culling
// planes, back-to-front sorting and the growth of its arrays.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "lumora/app/debug_draw.hpp"

namespace Lumora {
namespace {

// Sets only the position; every other field keeps the default of DebugDrawVertex, and the sorting
// tests below read back only position[0].
DebugDrawVertex at(float x, float y, float z) {
    DebugDrawVertex vertex;
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    return vertex;
}

// One frame with the keys down.
void frameWithKeys(DebugDrawContext& context, std::initializer_list<std::uint32_t> keys) {
    // The whole key array is cleared first, so any key not listed reads as released in this frame;
    // this is what lets the press-edge test release keys between frames.
    context.inputs.keys = {};
    for (std::uint32_t key : keys) context.inputs.keys[key] = 1;
    // The two calls make one whole frame, so mode() and flag() already reflect these keys once the
    // helper returns.
    context.beginFrame();
    context.endFrame();
}

TEST(DebugDrawContextTest, StartsWithOneEntryPerStackAndLayerZero) {
    const DebugDrawContext context;
    EXPECT_EQ(context.colorStack, std::vector<std::uint32_t>{0xFFFFFFFF});
    EXPECT_EQ(context.sizeStack, std::vector<float>{1.0f});
    EXPECT_EQ(context.alphaStack, std::vector<float>{1.0f});
    EXPECT_EQ(context.magnifyStack, std::vector<bool>{false});
    ASSERT_EQ(context.matrixStack.size(), 1u);
    EXPECT_EQ(context.matrixStack[0][2][2], 1.0f);
    EXPECT_EQ(context.matrixStack[0][2][3], 0.0f);
    EXPECT_EQ(context.idStack, std::vector<std::uint32_t>{0x811C9DC5});
    // The initial entry, then layer 0 pushed by construction.
    EXPECT_EQ(context.layerStack, (std::vector<std::uint32_t>{0, 0}));
    ASSERT_EQ(context.layers().size(), 1u);
    EXPECT_EQ(context.layers()[0].id, 0u);
    EXPECT_EQ(context.mode(), 0u);
    EXPECT_FALSE(context.flag());
    // No interaction has been recorded yet, so the depth starts at the largest finite float; any
    // finite depth compares less than or equal to it.
    EXPECT_EQ(context.interaction().depth, std::numeric_limits<float>::max());
    // currentDebugDrawContext is a process-wide pointer that is already set when the tests run,
    // with its own layer 0.
    EXPECT_EQ(currentDebugDrawContext->layers().size(), 1u) << "the process-wide context exists before main";
}

TEST(DebugDrawContextTest, FrameWithoutPrimitivesProducesNoDrawLists) {
    DebugDrawContext context;
    // The layer is pushed but nothing is drawn on it, so endFrame has nothing to sort and must
    // still end the frame and report it sorted.
    context.pushLayer(7);
    context.beginFrame();
    context.endFrame();
    EXPECT_TRUE(context.frameEnded());
    EXPECT_TRUE(context.sorted());
    EXPECT_TRUE(context.drawLists().empty());
    EXPECT_TRUE(context.textDrawLists().empty());
}

TEST(DebugDrawContextTest, BeginFrameEmptiesTheListsOfTheFrameBefore) {
    DebugDrawContext context;
    const DebugDrawVertex point = at(1, 2, 3);
    // The point and the text belong to the frame before beginFrame; beginFrame drops them, so the
    // endFrame that follows emits no list of either kind.
    context.addPrimitive(2, &point, false);
    context.addText(DebugDrawText{{0, 0, 0}, 0xFF, "label"});
    context.beginFrame();
    context.endFrame();
    // Mode 0 and noPrimitiveType are the reset state, with no primitive open.
    EXPECT_EQ(context.primitiveMode(), 0u);
    EXPECT_EQ(context.primitiveType(), DebugDrawContext::noPrimitiveType);
    EXPECT_TRUE(context.drawLists().empty());
    EXPECT_TRUE(context.textDrawLists().empty());
}

TEST(DebugDrawContextTest, ModeKeysActOnlyOnTheirPressEdge) {
    DebugDrawContext context;
    // Key 2 selects mode 1, key 3 mode 2 and key 4 mode 0, while key 1 toggles the flag; each acts
    // only in the frame in which it goes from up to down.
    frameWithKeys(context, {2});
    EXPECT_EQ(context.mode(), 1u);
    frameWithKeys(context, {3});
    EXPECT_EQ(context.mode(), 2u);
    // Key 3 is held from the frame before, so only key 2 is a new press and the mode goes back to
    // 1.
    frameWithKeys(context, {2, 3});
    EXPECT_EQ(context.mode(), 1u);
    frameWithKeys(context, {2, 3});
    EXPECT_EQ(context.mode(), 1u) << "keys held over two frames act only in the first";
    frameWithKeys(context, {3});
    EXPECT_EQ(context.mode(), 1u) << "key 3 is still held from before";
    // Releasing every key here makes both 4 and 2 new presses in the next frame.
    frameWithKeys(context, {});
    frameWithKeys(context, {4, 2});
    EXPECT_EQ(context.mode(), 0u) << "key 4 wins over key 2 in one frame";

    frameWithKeys(context, {1});
    EXPECT_TRUE(context.flag());
    frameWithKeys(context, {1});
    EXPECT_TRUE(context.flag()) << "a held key toggles once";
    // After this release key 1 is a new press again and turns the flag back off, while key 0
    // beside it leaves the mode at 0.
    frameWithKeys(context, {});
    frameWithKeys(context, {1, 0});
    EXPECT_FALSE(context.flag());
    EXPECT_EQ(context.mode(), 0u) << "key 0 is not used";
}

TEST(DebugDrawContextTest, CullingKeepsPlanesWithFiniteOrNaNFourthComponents) {
    DebugDrawContext context;
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    context.inputs.planes[0] = {1, 0, 0, 5};
    context.inputs.planes[1] = {0, 1, 0, infinity};
    context.inputs.planes[2] = {0, 0, 1, -infinity};
    context.inputs.planes[3] = {1, 1, 0, nan};
    context.inputs.planes[4] = {0, 1, 1, -2};
    // Planes 1 and 2, with +infinity and -infinity, are left out; planes 0, 3 (NaN) and 4 are kept
    // in their input order, so the fourth components read 5, NaN and -2.
    context.beginFrame();
    ASSERT_EQ(context.cullingPlanes().size(), 3u);
    EXPECT_EQ(context.cullingPlanes()[0][3], 5.0f);
    EXPECT_TRUE(std::isnan(context.cullingPlanes()[1][3]));
    EXPECT_EQ(context.cullingPlanes()[2][3], -2.0f);

    // With the first input plane excluded, only the NaN plane and the -2 plane remain, and the NaN
    // one now comes first.
    context.inputs.excludeFirstPlane = true;
    context.beginFrame();
    ASSERT_EQ(context.cullingPlanes().size(), 2u);
    EXPECT_TRUE(std::isnan(context.cullingPlanes()[0][3]));
}

TEST(DebugDrawContextTest, ViewDirectionIsNormalisedAndZeroStaysZero) {
    DebugDrawContext context;
    // (0, 3, 4) has length 5, so it normalises to (0, 0.6, 0.8).
    context.inputs.viewDirection = {0, 3, 4};
    context.beginFrame();
    EXPECT_FLOAT_EQ(context.viewDirection()[1], 0.6f);
    EXPECT_FLOAT_EQ(context.viewDirection()[2], 0.8f);
    // A zero vector has no length to divide by; the result stays zero instead of turning into NaN.
    context.inputs.viewDirection = {0, 0, 0};
    context.beginFrame();
    EXPECT_EQ(context.viewDirection()[0], 0.0f);
    EXPECT_FALSE(std::isnan(context.viewDirection()[2]));
}

TEST(DebugDrawContextTest, SortedPrimitivesAreDrawnFarthestFirstAcrossTypes) {
    DebugDrawContext context;
    context.beginFrame();
    // Points at distances 10 and 4; a line at 6 (both ends); a triangle at 8.
    const DebugDrawVertex nearPoint = at(4, 0, 0);
    const DebugDrawVertex farPoint = at(10, 0, 0);
    const DebugDrawVertex line[] = {at(6, 0, 0), at(0, 6, 0)};
    const DebugDrawVertex triangle[] = {at(8, 0, 0), at(0, 8, 0), at(0, 0, 8)};
    const DebugDrawVertex unsortedLine[] = {at(1, 0, 0), at(2, 0, 0)};
    // The last argument selects the sorted path; the line added with false goes to a list of its
    // own, which comes before every sorted list.
    context.addPrimitive(2, &nearPoint, true);
    context.addPrimitive(2, &farPoint, true);
    context.addPrimitive(1, line, true);
    context.addPrimitive(0, triangle, true);
    context.addPrimitive(1, unsortedLine, false);
    context.endFrame();

    const auto& lists = context.drawLists();
    ASSERT_EQ(lists.size(), 5u);
    EXPECT_EQ(lists[0].primitiveType, 1u) << "unsorted lists come first";
    EXPECT_EQ(lists[0].vertexCount, 2u);
    // Farthest first gives the point at 10, the triangle at 8, the line at 6 and the point at 4;
    // since the type changes at every step, each sorted primitive becomes a list of its own.
    const std::uint32_t types[] = {2, 0, 1, 2};
    const float firstX[] = {10, 8, 6, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lists[1 + i].primitiveType, types[i]) << i;
        EXPECT_EQ(lists[1 + i].first->position[0], firstX[i]) << i;
        EXPECT_EQ(lists[1 + i].vertexCount, DebugDrawContext::verticesPerPrimitive(types[i])) << i;
    }
}

TEST(DebugDrawContextTest, EqualDistancesContinueTheCurrentTypeAndExtendItsDrawList) {
    DebugDrawContext context;
    // The layer pushed before beginFrame is still current through the frame, so the draw lists and
    // the text list all carry its id 3.
    context.pushLayer(3);
    context.beginFrame();
    // Two points at distance 5 and a line at distance 5: the first non-empty type (the line)
    // starts, and the tie keeps it going; the points then form one list of two.
    const DebugDrawVertex points[] = {at(5, 0, 0), at(0, 5, 0)};
    const DebugDrawVertex line[] = {at(0, 0, 5), at(0, -5, 0)};
    context.addPrimitive(2, &points[0], true);
    context.addPrimitive(2, &points[1], true);
    context.addPrimitive(1, line, true);
    // Text goes to a separate text list on the current layer, and that list counts entries rather
    // than vertices.
    context.addText(DebugDrawText{{0, 0, 0}, 0xFFFFFFFF, "tie"});
    context.endFrame();
    ASSERT_EQ(context.drawLists().size(), 2u);
    EXPECT_EQ(context.drawLists()[0].primitiveType, 1u);
    EXPECT_EQ(context.drawLists()[0].layerId, 3u);
    EXPECT_EQ(context.drawLists()[1].primitiveType, 2u);
    EXPECT_EQ(context.drawLists()[1].vertexCount, 2u);
    ASSERT_EQ(context.textDrawLists().size(), 1u);
    EXPECT_EQ(context.textDrawLists()[0].layerId, 3u);
    EXPECT_EQ(context.textDrawLists()[0].count, 1u);
}

TEST(DebugDrawContextTest, ArraysGrowToEightThenByHalf) {
    // Below eight the result is eight; from eight on it is n plus n / 2 rounded down, so 8 gives
    // 12, 12 gives 18 and 27 gives 27 + 13 = 40.
    EXPECT_EQ(debugDrawGrowth(0), 8u);
    EXPECT_EQ(debugDrawGrowth(4), 8u);
    EXPECT_EQ(debugDrawGrowth(8), 12u);
    EXPECT_EQ(debugDrawGrowth(12), 18u);
    EXPECT_EQ(debugDrawGrowth(27), 40u);

    std::vector<std::uint32_t> array;
    std::vector<std::size_t> capacities;
    // Each append that finds the array full grows it to debugDrawGrowth of its size, so twenty
    // appends pass through capacities 8, 12, 18 and 27 and stop there, since 27 holds 20.
    for (std::uint32_t i = 0; i < 20; ++i) {
        debugDrawAppend(array, i);
        if (capacities.empty() || capacities.back() != array.capacity()) capacities.push_back(array.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::size_t>{8, 12, 18, 27}));

    DebugDrawContext context;
    // Ids 1 to 9 are new, so the layers grow from layer 0 to ten, while the layer stack, which
    // started with two entries, grows to a capacity of 12.
    for (std::uint32_t id = 1; id <= 9; ++id) context.pushLayer(id);
    EXPECT_EQ(context.layers().size(), 10u);
    EXPECT_EQ(context.layerStack.capacity(), 12u) << "two entries, then nine pushes";
    // Id 4 is already known and sits at index 4, since the ids were added in order after layer 0.
    context.pushLayer(4);
    EXPECT_EQ(context.layers().size(), 10u) << "a known layer is made current, not added";
    EXPECT_EQ(context.currentLayerIndex(), 4u);
}

}  // namespace
}  // namespace Lumora
