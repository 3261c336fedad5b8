/*
 * Drives triangles, lines, vertex edits and branches through the RSP, using vertices loaded from
 * RDRAM. It checks the face indices, the triangle count and the framebuffer pair's areas recorded
 * in the current workload. The fixture selects the F3DEX2 command set and a projection that makes
 * clip w follow z, so a vertex with negative z lies behind the eye. load writes console vertices
 * into RDRAM and calls setVertex, which must run before any command that names a slot.
 */
#include <cmath>

#include "state_fixture.hpp"
#include "testkit/console_records.hpp"

namespace {

// The same values as the F3DEX2 cull masks checked by the RSP test.
constexpr std::uint32_t cullFront = 0x200;  // the F3DEX2 culling bits
constexpr std::uint32_t cullBack = 0x400;
constexpr std::uint32_t cullBoth = 0x600;

struct Position {
    std::int16_t x, y, z;
};

// Clip w is the vertex's z, the viewport maps clip (-1, 1) to screen (0, 0) and (1, -1) to
// (320, 240), and the scissor is the whole 320 × 240 screen.
class RSPTriangleTest : public lumora_interpreter_testing::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        useCommandSet(Lumora::GBIFamily::F3DEX2);
        Lumora::Matrix4 wFromZ = Lumora::Math::identityMatrix();
        // Column 3 takes 1 from row 2 and 0 from row 3; this is what makes w follow z.
        wFromZ[2][3] = 1.0f;
        wFromZ[3][3] = 0.0f;
        rsp.modelViewStack[0] = Lumora::Math::identityMatrix();
        rsp.mergedProjectionStack[0] = wFromZ;
        rsp.projectionStack[0] = wFromZ;
        // Scale (160, 120, 1) and translation (160, 120, 0): clip x from -1 to 1 maps to 0 to 320,
        // and y is flipped onto 240 to 0.
        rsp.viewportStack[0] = {{160, 120, 1}, 0, {160, 120, 0}, 0};
        rsp.modelViewProjectionChanged = 1;
        rsp.projectionChanged = 1;
        // The scissor is in quarter pixels, so 1280 × 960 is the 320 × 240 screen.
        state.rdp.setScissor(0, 0, 0, 1280, 960);
        // No culling or other geometry bits unless a test sets them.
        rsp.geometryModeStack[0] = 0;
    }
    void load(std::initializer_list<Position> positions, std::uint32_t firstSlot = 0) {
        std::uint32_t i = 0;
        for (const Position& p : positions) {
            testkit::ConsoleVertex v;
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
            // Console vertices lie 16 bytes apart, starting at 0x1000.
            testkit::write_vertex(sandbox.data(), 0x1000 + 16 * i++, v);
        }
        rsp.setVertex(0x1000, static_cast<std::uint32_t>(positions.size()), firstSlot);
    }
    std::vector<std::uint32_t>& faces() { return workload().drawData.faceIndices; }

    Lumora::RSP& rsp = state.rsp;
};

// Screen (160, 120), (320, 120), (160, 0): front-facing in the order a, b, c.
constexpr std::initializer_list<Position> frontFacing = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};

TEST_F(RSPTriangleTest, CullingModesDropOrReorderTheIndices) {
    load(frontFacing);
    const struct {
        std::uint32_t mode;
        std::vector<std::uint32_t> appended;
        std::int32_t counted;
    } cases[] = {{0, {0, 1, 2}, 1}, {cullBack, {0, 1, 2}, 1}, {cullFront, {2, 1, 0}, 1}, {cullBoth, {}, 0}};
    for (const auto& c : cases) {
        faces().clear();
        // Counts are compared as differences because the triangle count keeps growing over the
        // loop.
        const std::int32_t before = state.drawCall.triangleCount;
        rsp.geometryModeStack[0] = c.mode;
        rsp.drawTriangle(0, 1, 2);
        EXPECT_EQ(faces(), c.appended) << std::hex << c.mode;
        EXPECT_EQ(state.drawCall.triangleCount - before, c.counted) << std::hex << c.mode;
    }
}

TEST_F(RSPTriangleTest, VisibleTrianglesWidenTheColourAreaByTheirBounds) {
    load(frontFacing);
    rsp.drawTriangle(0, 1, 2);
    // Triangle bounds in quarter pixels: x from 160 to 320 gives 640 to 1280, and y from 0 to 120
    // gives 0 to 480. The drawn and triangle areas span the whole scissor.
    EXPECT_EQ(pair().colorArea, Lumora::FixedRect(640, 0, 1280, 480));
    EXPECT_EQ(pair().drawnRect, Lumora::FixedRect(0, 0, 1280, 960));
    EXPECT_EQ(pair().triangleArea, Lumora::FixedRect(0, 0, 1280, 960));
    EXPECT_TRUE(pair().depthArea.isNull()) << "no depth update";
    EXPECT_EQ(state.drawCall.minWorldMatrix, rsp.worldIndex);
}

TEST_F(RSPTriangleTest, AVertexBehindTheEyeMarksTheScissorInsideTheGuardBand) {
    // Vertex 1 has z = -1, so its clip w is negative.
    load({{0, 0, 1}, {1, 0, -1}, {0, 1, 1}});
    rsp.clipRatios = {1, 1, -1, -1};
    // With this low-word bit set, a depth area is recorded and it matches the colour area.
    rsp.otherModeStack[0].low = 0x20;
    rsp.drawTriangle(0, 1, 2);
    EXPECT_EQ(pair().colorArea, Lumora::FixedRect(0, 0, 1280, 960));
    EXPECT_EQ(pair().depthArea, pair().colorArea);

    pair().colorArea.reset();
    // A scissor of 1000 × 1000 pixels would allow more, yet the colour area stays at the 320 × 240
    // viewport.
    state.rdp.setScissor(0, 0, 0, 4000, 4000);
    rsp.drawTriangle(0, 1, 2);
    EXPECT_EQ(pair().colorArea, Lumora::FixedRect(0, 0, 1280, 960)) << "the guard band of ratio 1 is the viewport";
}

TEST_F(RSPTriangleTest, ABackFacingTriangleWidensOnlyTheTriangleArea) {
    load(frontFacing);
    rsp.geometryModeStack[0] = cullBack;
    // The reversed order makes the triangle back-facing. Its indices and count still go in, but
    // only the triangle area grows.
    rsp.drawTriangle(0, 2, 1);
    EXPECT_EQ(faces().size(), 3u);
    EXPECT_EQ(state.drawCall.triangleCount, 1);
    EXPECT_FALSE(pair().triangleArea.isNull());
    EXPECT_TRUE(pair().colorArea.isNull());
    EXPECT_TRUE(pair().drawnRect.isNull());
}

TEST_F(RSPTriangleTest, AZeroLengthLineSpreadsItsCornersAlongY) {
    load({{0, 0, 1}, {0, 0, 1}});
    // Width 3 puts the corners h = (3 × 0.5 + 1.5) × 0.5 = 1.5 pixels above and below the shared
    // point.
    rsp.drawLine(0, 1, 3);
    const Lumora::DrawData& data = workload().drawData;
    ASSERT_EQ(data.worldIndices.size(), 6u);
    const float h = (3 * 0.5f + 1.5f) * 0.5f;
    for (std::uint32_t k = 0; k < 4; ++k) {
        // The corners sit at draw-data indices 2 to 5, after the two endpoints. Even corners take
        // +h and odd corners take -h.
        EXPECT_EQ(data.posScreen[2 + k][0], 160.0f) << k;
        EXPECT_EQ(data.posScreen[2 + k][1], 120.0f + ((k & 1) == 0 ? h : -h)) << k;
    }
    EXPECT_EQ(data.modifyPosUints[0], 2u * 4 + 2);
    EXPECT_EQ(data.modifyPosUints[1], (1u << 9) | 3u) << "corner 0 of endpoint 0 names endpoint 1";
    EXPECT_EQ(data.modifyPosUints[3], (1u << 8) | (1u << 9) | 3u);
    // Two triangles over the four corners: 2, 3, 4 and 2, 4, 5.
    EXPECT_EQ(faces(), (std::vector<std::uint32_t>{2, 3, 4, 2, 4, 5}));
    EXPECT_EQ(state.drawCall.triangleCount, 2);
}

TEST_F(RSPTriangleTest, VertexEditsCopyAVertexOnlyOnceATriangleUsesIt) {
    load(frontFacing);
    const Lumora::DrawData& data = workload().drawData;
    // Offset 0x10 edits the colour. No triangle uses vertex 0 yet, so byte 0 becomes 0x11 in
    // place.
    rsp.modifyVertex(0, 0x10, 0x11223344);
    EXPECT_EQ(data.worldIndices.size(), 3u) << "unused vertices change in place";
    EXPECT_EQ(data.normColBytes[0], 0x11);
    rsp.drawTriangle(0, 1, 2);
    // A triangle now uses slot 0, so the edit copies the vertex to index 3 and points the slot
    // there.
    rsp.modifyVertex(0, 0x10, 0x55667788);
    ASSERT_EQ(data.worldIndices.size(), 4u);
    EXPECT_EQ(rsp.vertexIndices[0], 3u);
    EXPECT_EQ(data.normColBytes[0], 0x11) << "the drawn triangle keeps its vertex";
    EXPECT_EQ(data.normColBytes[12], 0x55);
    // Offset 0x14 holds the texcoords: 0x0040 is 64 and 0xFFE0 is -32, and dividing each by 32
    // gives 2 and -1.
    rsp.modifyVertex(0, 0x14, 0x0040FFE0);
    EXPECT_EQ(data.worldIndices.size(), 4u) << "the copy is edited in place";
    EXPECT_EQ(data.tcFloats[6], 2.0f);
    EXPECT_EQ(data.tcFloats[7], -1.0f);

    // Offset 0x18 sets the screen point in quarter pixels, with x in the high half: 40 / 4 = 10
    // and 20 / 4 = 5. Slot 1 was drawn, so the edit lands on a copy at index 4.
    rsp.modifyVertex(1, 0x18, (40u << 16) | 20u);
    EXPECT_EQ(data.posScreen[4][0], 10.0f);
    EXPECT_EQ(data.posScreen[4][1], 5.0f);
    // modifyPosUints receives the copy's index times 4, then the raw value.
    EXPECT_EQ(data.modifyPosUints, (std::vector<std::uint32_t>{4 * 4, (40u << 16) | 20u}));
    // Offset 0x1C sets screen z in 16.16 form: 0x18000 / 0x10000 = 1.5.
    rsp.modifyVertex(2, 0x1C, 0x18000);
    EXPECT_EQ(data.posScreen[rsp.vertexIndices[2]][2], 1.5f);
    EXPECT_EQ(data.modifyPosUints.back(), 0x18000u);
}

TEST_F(RSPTriangleTest, BranchesCompareDepthOrWUnlessForced) {
    load({{0, 0, 1}});
    std::uint32_t command = 0x5000;
    // The vertex has w = 1. When a branch is taken, the command address becomes target - 8.
    rsp.branchW(0x00000100, 0, 1, command);
    EXPECT_EQ(command, 0x5000u) << "1 is not beyond w = 1";
    rsp.branchW(0x00000100, 0, 2, command);
    EXPECT_EQ(command, 0x100u - 8);

    command = 0x5000;
    // Screen z of 1 scaled by 1024 is 1024. A value of 1 in the high half is not beyond it, but
    // 1025 is.
    rsp.branchZ(0x00000200, 0, 0x10000, command);
    EXPECT_EQ(command, 0x5000u) << "screen z 1 × 1024";
    rsp.branchZ(0x00000200, 0, 1025u << 16, command);
    EXPECT_EQ(command, 0x200u - 8);

    // Slots from 256 up name no vertex, so even a forced branch is not taken.
    for (std::uint32_t slot : {256u, 2047u}) {
        command = 0x5000;
        rsp.setForceBranch(true);
        rsp.branchW(0x100, slot, 0xFFFFFFFF, command);
        rsp.branchZ(0x100, slot, 0xFFFFFFFF, command);
        EXPECT_EQ(command, 0x5000u) << "a branch on slot " << slot << " is never taken";
    }
    command = 0x5000;
    // With forcing on, slot 0 branches on a value of 0.
    rsp.branchZ(0x300, 0, 0, command);
    EXPECT_EQ(command, 0x300u - 8);
    rsp.setForceBranch(false);
    // The enhancement switch forces branches even after setForceBranch(false).
    enhancementConfig.forceBranch = true;
    command = 0x5000;
    rsp.branchW(0x400, 0, 0, command);
    EXPECT_EQ(command, 0x400u - 8);
}

// Slots and the vertex-rectangle index name vertices of one workload only.
TEST_F(RSPTriangleTest, CommandsOnSlotsOfNoVertexDoNothing) {
    load(frontFacing);
    // Slots 7 and 9 were never loaded. Each command that names them leaves the faces, the vertices
    // and the count unchanged.
    rsp.drawTriangle(0, 1, 7);
    rsp.drawLine(0, 9, 1);
    rsp.modifyVertex(9, 0x10, 0);
    rsp.vertexRectBegin(9);
    EXPECT_TRUE(faces().empty());
    EXPECT_EQ(workload().drawData.worldIndices.size(), 3u);
    EXPECT_EQ(state.drawCall.triangleCount, 0);

    rsp.vertexRectBegin(2);
    EXPECT_EQ(rsp.vertexRectIndex, 2u);
    // A new workload starts. vertexRectIndex is set back to 2 after resetExtended, yet ending the
    // rectangle draws nothing.
    queue.advanceToNextWorkload();
    ++state.frameCounter;
    rsp.resetExtended();
    rsp.vertexRectIndex = 2;
    rsp.vertexRectEnd();
    EXPECT_TRUE(faces().empty()) << "the index belongs to the previous workload";
}

}  // namespace
