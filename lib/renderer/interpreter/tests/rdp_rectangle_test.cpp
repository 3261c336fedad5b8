/*
 * Checks how the RDP turns rectangles and raw triangles into draw data. The tests cover the extra
 * coverage of fill and copy modes, texture coordinates under flips and quarter-pixel tops, and
 * automatic alignment. They also cover framebuffer pairs, snapping to the scissor, clamping of far
 * vertices, and texel bounds. The fixture sets a 320-pixel colour image and a 1280 × 960
 * quarter-pixel scissor, and texcoord reads the coordinates of the last six vertices the workload
 * holds.
 */
#include <limits>

#include "lumora/interpreter/draw_attribute.hpp"
#include "state_fixture.hpp"

namespace {

using Lumora::FixedRect;
using Lumora::RectAlign;

constexpr std::uint32_t copyMode = 2u << 20;
// Cycle-type values in bits 20 and 21 of the other-mode high word.
constexpr std::uint32_t fillMode = 3u << 20;
// 1 << 10 gives the rectangles here one texel per pixel, as the rectDsdx of 1024 below shows.
constexpr std::int16_t oneTexelPerPixel = 1 << 10;

class RectangleTest : public lumora_interpreter_testing::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        state.rdp.setColorImage(0, 2, 320, 0x100000);
        state.rdp.setScissor(0, 0, 0, 1280, 960);
    }
    // The texture coordinates of vertex v of the last rectangle.
    std::pair<float, float> texcoord(std::size_t v) {
        const std::vector<float>& tc = workload().drawData.triTcFloats;
        // Each rectangle adds six vertices of two floats, 12 in all, so vertex v of the last
        // rectangle starts 2 × v into its block.
        const std::size_t at = tc.size() - 12 + 2 * v;
        return {tc[at], tc[at + 1]};
    }
    std::uint32_t storedCalls() { return workload().drawCallCount; }
};

TEST_F(RectangleTest, FillAndCopyModesCoverTheLastPixelAndStepByPixel) {
    // Snapping to the scissor is off, so the expected edges show only the fill-mode extension.
    enhancementConfig.fixRectLR = false;
    state.rdp.setOtherMode(fillMode, 0);
    state.rdp.fillRect(0, 0, 1276, 956);
    // Fill mode adds three quarter pixels to cover the last pixel: 1276 becomes 1279 and 956
    // becomes 959.
    EXPECT_EQ(state.drawCall.rect, FixedRect(0, 0, 1279, 959));
    EXPECT_EQ(state.drawCall.triangleCount, 2);
    // Two triangles of three vertices each, with four floats per vertex.
    EXPECT_EQ(workload().drawData.triPosFloats.size(), 24u);

    state.rdp.setOtherMode(copyMode, 0);
    state.rdp.texRect(0, 0, 124, 124, 0, 0, 0, 4096, oneTexelPerPixel, false);
    // Copy mode steps one texel per pixel, so the 4096 passed in is stored as 1024.
    EXPECT_EQ(state.drawCall.rectDsdx, 1024);
    EXPECT_EQ(state.drawCall.rect, FixedRect(0, 0, 127, 127));

    const auto triangles = state.drawCall.triangleCount;
    // The lower-right corner lies above and to the left of the upper-left corner.
    state.rdp.fillRect(8, 8, 4, 4);
    EXPECT_EQ(state.drawCall.triangleCount, triangles) << "an inverted fill rectangle draws nothing";
}

TEST_F(RectangleTest, FlipSwapsTheSpansAndTheCornerRoles) {
    state.rdp.texRect(0, 0, 40, 80, 0, 0, 0, oneTexelPerPixel, oneTexelPerPixel, false);
    // Without a flip, 40 × 80 quarter pixels are 10 × 20 texels at vertex 3, and vertex 1 takes
    // the full s span.
    EXPECT_EQ(texcoord(3), std::make_pair(10.0f, 20.0f));
    EXPECT_EQ(texcoord(1), std::make_pair(10.0f, 0.0f));
    state.rdp.texRect(0, 0, 40, 80, 0, 0, 0, oneTexelPerPixel, oneTexelPerPixel, true);
    // With the flip, the s and t spans trade places, so vertex 3 reads (20, 10).
    EXPECT_EQ(texcoord(3), std::make_pair(20.0f, 10.0f));
    EXPECT_EQ(texcoord(1), std::make_pair(0.0f, 10.0f)) << "the upper-right vertex takes (s0, t1)";
    EXPECT_EQ(texcoord(2), std::make_pair(20.0f, 0.0f));
}

TEST_F(RectangleTest, AQuarterPixelTopShiftsT) {
    state.rdp.texRect(0, 1, 40, 81, 0, 0, 0, oneTexelPerPixel, oneTexelPerPixel, false);
    // A top of one quarter pixel gives t = 1 at vertex 0, while a top on a whole pixel (4) gives t
    // = 0.
    EXPECT_EQ(texcoord(0), std::make_pair(0.0f, 1.0f));
    state.rdp.texRect(0, 4, 40, 84, 0, 0, 0, oneTexelPerPixel, oneTexelPerPixel, false);
    EXPECT_EQ(texcoord(0), std::make_pair(0.0f, 0.0f));
}

TEST_F(RectangleTest, AutomaticAlignmentAnchorsByScreenPosition) {
    state.rdp.setAutoAlign(1);
    const RectAlign none;
    // 40 pixels wide around (300, 20): near the top right, so it follows the right edge.
    const RectAlign right = state.rdp.resolveRectAlign(280 * 4, 10 * 4, 320 * 4, 30 * 4, none);
    EXPECT_EQ(right.leftOrigin, 0x400);
    EXPECT_EQ(right.rightOrigin, 0x400);
    EXPECT_EQ(right.ulxOffset, -1280);
    EXPECT_EQ(right.lrxOffset, -1280);
    // Around (160, 120): the middle of the screen keeps no origin.
    const RectAlign middle = state.rdp.resolveRectAlign(140 * 4, 110 * 4, 180 * 4, 130 * 4, none);
    EXPECT_EQ(middle, none);
    // At least half the width: stretches with the screen.
    const RectAlign wide = state.rdp.resolveRectAlign(0, 0, 200 * 4, 40 * 4, none);
    EXPECT_EQ(wide.leftOrigin, 0);
    EXPECT_EQ(wide.rightOrigin, 0x400);
    EXPECT_EQ(wide.lrxOffset, -1280);
    state.rdp.setAutoAlign(0);
    EXPECT_EQ(state.rdp.resolveRectAlign(280 * 4, 10 * 4, 320 * 4, 30 * 4, none), none);

    state.rdp.setAutoAlign(1);
    state.rdp.fillRect(280 * 4, 10 * 4, 320 * 4, 30 * 4);
    // The drawn rectangle keeps its coordinates, while rectLeftOrigin records the origin.
    EXPECT_EQ(state.drawCall.rect, FixedRect(280 * 4, 10 * 4, 320 * 4, 30 * 4)) << "the origin puts it back in place";
    EXPECT_EQ(state.drawCall.rectLeftOrigin, 0x400);
}

TEST_F(RectangleTest, TheFirstRectangleAfterAColourImageChangeOpensAPair) {
    state.rdp.fillRect(0, 0, 40, 40);
    ASSERT_EQ(workload().framebufferPairCount, 1u);
    state.rdp.setColorImage(0, 2, 320, 0x180000);
    EXPECT_EQ(workload().framebufferPairCount, 1u) << "the image command alone opens nothing";
    // Cleared so that any bit seen afterwards comes from the rectangle.
    state.changedAttributes = 0;
    state.rdp.texRect(0, 0, 40, 40, 0, 0, 0, oneTexelPerPixel, oneTexelPerPixel, false);
    ASSERT_EQ(workload().framebufferPairCount, 2u);
    // The first pair ends with reason 3 and holds the call of the one fill rectangle.
    EXPECT_EQ(workload().framebufferPairs[0].endReason, 3u);
    EXPECT_EQ(workload().framebufferPairs[0].drawCallCount, 1u);
    EXPECT_EQ(workload().framebufferPairs[1].colorAddress, 0x180000u);
    EXPECT_EQ(state.drawCall.attributesChanged & (1u << Lumora::DrawAttribute::FramebufferPairChange), 0u);
    // Opening the pair clears colorImageChanged.
    EXPECT_FALSE(state.rdp.colorImageChanged);
}

TEST_F(RectangleTest, EdgesNearTheScissorSnapToIt) {
    state.rdp.fillRect(0, 0, 1277, 957);
    // 1277 and 957 lie three quarter pixels short of the scissor's 1280 and 960 and snap to it;
    // 1275 and 955, five short, stay where they are.
    EXPECT_EQ(state.drawCall.rect, FixedRect(0, 0, 1280, 960));
    state.rdp.fillRect(0, 0, 1275, 955);
    EXPECT_EQ(state.drawCall.rect, FixedRect(0, 0, 1275, 955));
    enhancementConfig.fixRectLR = false;
    state.rdp.fillRect(0, 0, 1277, 957);
    // With fixRectLR off, the same near edges stay as given.
    EXPECT_EQ(state.drawCall.rect, FixedRect(0, 0, 1277, 957));
}

TEST_F(RectangleTest, RawTrianglesShareACallThatRectanglesEnd) {
    // Pixel positions with four floats per vertex; the third vertex sits at y = 10.5.
    const float positions[12] = {0, 0, 0, 1, 10, 0, 0, 1, 0, 10.5f, 0, 1};
    const float texcoords[6] = {};
    const float colors[12] = {};
    state.rdp.drawRawTriangles(1, positions, texcoords, colors, 0, 0);
    state.rdp.drawRawTriangles(1, positions, texcoords, colors, 0, 0);
    EXPECT_EQ(state.drawCall.triangleCount, 2);
    // Back-to-back raw triangles join the open call, giving two triangles and no stored call yet.
    EXPECT_EQ(storedCalls(), 0u);
    // x = 10 gives 40 quarter pixels; y = 10.5 gives 44, rounded out to the next whole pixel.
    EXPECT_EQ(pair().colorArea, FixedRect(0, 0, 40, 44));

    state.rdp.fillRect(0, 0, 40, 40);
    EXPECT_EQ(storedCalls(), 1u);
    state.rdp.fillRect(0, 0, 40, 40);
    EXPECT_EQ(storedCalls(), 2u) << "a rectangle always ends the call before it";
    state.rdp.drawRawTriangles(1, positions, texcoords, colors, 0, 0);
    EXPECT_EQ(storedCalls(), 3u);
    EXPECT_EQ(state.drawCall.triangleCount, 1);
    // Each of the three stored calls counts one projection in the pair.
    EXPECT_EQ(pair().projectionCount, 3u);
}

// Under a scissor as wide as 32 bits the drawn area is the triangle's bound itself. Vertex
// positions are held to the RDP's signed 16-bit pixel range before they become quarter
// pixels, however far out they lie.
TEST_F(RectangleTest, RawTriangleBoundsHoldFarVerticesAtTheEdgeOfTheRDPRange) {
    // The signed 16-bit pixel range, 32768 pixels, in quarter pixels.
    constexpr std::int32_t limit = 32768 * 4;
    state.rdp.setScissor(0, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
                         std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max());
    const struct {
        const char* name;
        float x, y;
        FixedRect area;
    } cases[] = {
        {"inside the range", 32767.5f, -32767.25f, {0, -131069, 131072, 40}},
        {"past the range, inside 32 bits", 40000.0f, -40000.0f, {0, -limit, limit, 40}},
        {"the largest float whose quarters fit 32 bits", 536870880.0f, 10.0f, {0, 0, limit, 40}},
        {"quarters of exactly 2^31", 536870912.0f, 10.0f, {0, 0, limit, 40}},
        {"far right and down", 6.0e8f, 6.0e8f, {0, 0, limit, limit}},
        {"far left and up", -6.0e8f, -6.0e8f, {-limit, -limit, 40, 40}},
        {"beyond every integer", 3.0e38f, -3.0e38f, {0, -limit, limit, 40}},
    };
    const float texcoords[6] = {};
    const float colors[12] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset so that each case's area holds only its own triangle.
        pair().colorArea.reset();
        // The first two vertices fix the bound from (0, 0) to (10, 10) pixels, which is 40 in
        // quarter pixels; the third vertex comes from the case.
        const float positions[12] = {0, 0, 0, 1, 10, 10, 0, 1, c.x, c.y, 0, 1};
        state.rdp.drawRawTriangles(1, positions, texcoords, colors, 0, 0);
        EXPECT_EQ(pair().colorArea, c.area);
    }
}

TEST_F(RectangleTest, TexelBoundsCoverTheScissoredPart) {
    state.rdp.setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    state.rdp.setCombine(1u << 5);  // texel 0 in the one-cycle stage
    state.rdp.setScissor(0, 0, 0, 20 * 4, 960);
    // The rectangle is 40 pixels across, starts at s = 64, t = 32, and is clipped by the 20-pixel
    // scissor.
    state.rdp.texRect(0, 0, 40 * 4, 10 * 4, 0, 64, 32, oneTexelPerPixel, oneTexelPerPixel, false);
    ASSERT_EQ(state.drawCall.tileCount, 1u);
    const FixedRect& bounds = workload().drawData.callTiles[state.drawCall.tileIndex].texcoordBounds;
    // s = 64 and t = 32 show up as texels 2 and 1. The right bound of 22 covers only the 20 pixels
    // inside the scissor, not all 40.
    EXPECT_EQ(bounds, FixedRect(2, 1, 22, 11));
}

}  // namespace
