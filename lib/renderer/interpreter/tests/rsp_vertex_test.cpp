/*
 * Loads vertices into the RSP from RDRAM and checks the draw data appended to the current
 * workload: positions, colours, screen points, scaled texture coordinates, and the light, look-at
 * and fog records pushed when the geometry mode asks for them. The fixture sets identity
 * transforms, so screen points follow directly from the vertex positions. It also writes console
 * vertex and light records into the sandbox. Tests call setLight, setLookAt, setFog or
 * setVertexOverride before setVertex, so the loaded vertices pick up that state. Other tests check
 * that ranges beyond the slot, light and override arrays are rejected, and that slots resolve only
 * in the workload being filled.
 */
#include <cmath>

#include "lumora/interpreter/gbi.hpp"
#include "state_fixture.hpp"
#include "testkit/console_records.hpp"

namespace {

// Geometry-mode bits that the tests write straight into slot 0 of the stack.
constexpr std::uint32_t lighting = 0x00020000;
constexpr std::uint32_t fogging = 0x00010000;
constexpr std::uint32_t textureGen = 0x00040000;
constexpr std::uint32_t linearGen = 0x00080000;
constexpr std::uint32_t pointLights = 0x00400000;

class RSPVertexTest : public lumora_interpreter_testing::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        identityTransforms();
    }
    // Identity model-view and projection, and a viewport of 160 × 120 around (160, 120).
    void identityTransforms() {
        // All three matrices are the identity, so clip coordinates equal model positions and w
        // stays 1.
        for (auto* stack : {&rsp.modelViewStack[0], &rsp.mergedProjectionStack[0], &rsp.projectionStack[0]}) {
            *stack = Lumora::Math::identityMatrix();
        }
        // x maps to 160 × x + 160 and y maps to 120 - 120 × y.
        rsp.viewportStack[0] = {{160, 120, 1}, 0, {160, 120, 0}, 0};
        rsp.modelViewProjectionChanged = 1;
        rsp.projectionChanged = 1;
    }
    void geometryMode(std::uint32_t g) { rsp.geometryModeStack[0] = g; }
    void writeVertices(std::uint32_t address, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            testkit::ConsoleVertex v;
            // Vertex i sits at (i, -2i, 3) with s = 64, t = -32, red i and full alpha, so each
            // record can be told apart.
            v.x = static_cast<std::int16_t>(i);
            v.y = static_cast<std::int16_t>(-2 * static_cast<int>(i));
            v.z = 3;
            v.s = 64;
            v.t = -32;
            v.rgba[0] = static_cast<std::uint8_t>(i);
            v.rgba[3] = 0xFF;
            testkit::write_vertex(sandbox.data(), address + 16 * i, v);
        }
    }
    // A light record with its attenuation bytes and, for point lights, its position.
    void writeLight(std::uint32_t address, std::uint8_t red, std::uint8_t kc, std::int8_t dx, std::int8_t dy, std::int8_t dz) {
        // The layout: red at bytes 0 and 4, kc at byte 3, the x, y and z bytes at 8 to 10, and 9
        // at byte 14, which is read back as kq.
        const Lumora::RDRAMView view(sandbox.data(), sandbox.size());
        view.writeU8(address, red);
        view.writeU8(address + 3, kc);
        view.writeU8(address + 4, red);
        view.writeU8(address + 8, static_cast<std::uint8_t>(dx));
        view.writeU8(address + 9, static_cast<std::uint8_t>(dy));
        view.writeU8(address + 10, static_cast<std::uint8_t>(dz));
        view.writeU8(address + 14, 9);
    }
    Lumora::DrawData& data() { return workload().drawData; }

    Lumora::RSP& rsp = state.rsp;
};

TEST_F(RSPVertexTest, SlotRangesMustStayInsideTheBuffer) {
    writeVertices(0x1000, 33);
    const struct {
        std::uint32_t count, first;
        std::size_t loaded;
    } cases[] = {{32, 224, 32}, {33, 224, 0}, {1, 256, 0}, {0xFFFFFFFF, 2, 0}, {1, 255, 1}};
    for (const auto& c : cases) {
        const std::size_t before = data().worldIndices.size();
        const std::size_t viewProjs = data().viewProjTransforms.size();
        // Set every round, so an accepted load appends one view-projection transform and a
        // rejected load shows it appends none.
        rsp.projectionChanged = 1;
        rsp.setVertex(0x1000, c.count, c.first);
        EXPECT_EQ(data().worldIndices.size() - before, c.loaded) << c.count << " at " << c.first;
        EXPECT_EQ(data().viewProjTransforms.size() - viewProjs, c.loaded == 0 ? 0u : 1u) << "a rejected load does nothing";
    }
    // Slot 224 still points at the first vertex loaded (index 0), and slot 255 at the last.
    EXPECT_EQ(rsp.vertexIndices[255], data().worldIndices.size() - 1);
    EXPECT_EQ(rsp.vertexIndices[224], 0u);
}

TEST_F(RSPVertexTest, VerticesCarryPositionsColoursScreenPointsAndScaledTexcoords) {
    writeVertices(0x1000, 3);
    // Scales apply as s × scale × 2^-21, so 64 × 0x8000 × 2^-21 = 1.0.
    rsp.textureScaleS = 0x8000;
    rsp.textureScaleT = 0xFFFF;
    rsp.setVertex(0x1000, 3, 0);
    ASSERT_EQ(data().posFloats.size(), 9u);
    // Vertex 2's position (2, -4, 3) starts at float 6. Its red and alpha are colour bytes 8 and
    // 11.
    EXPECT_EQ(data().posFloats[6], 2.0f);
    EXPECT_EQ(data().posFloats[7], -4.0f);
    EXPECT_EQ(data().normColBytes[8], 2);
    EXPECT_EQ(data().normColBytes[11], 0xFF);
    EXPECT_EQ(data().velFloats.size(), 9u);
    EXPECT_EQ(data().posTransformed[2], (Lumora::Vector4{2, -4, 3, 1}));
    // x = 2 × 160 + 160 = 480 and y = 4 × 120 + 120 = 600.
    EXPECT_EQ(data().posScreen[2][0], 2.0f * 160 + 160);
    EXPECT_EQ(data().posScreen[2][1], -4.0f / -1.0f * 120 + 120) << "screen y grows downwards";
    EXPECT_EQ(data().tcFloats[0], static_cast<float>(64.0 * 0x8000 * 0x1p-21));
    EXPECT_EQ(data().tcFloats[1], static_cast<float>(-32.0 * 0xFFFF * 0x1p-21));
    // Without lighting or fog in the geometry mode, both indices stay at 0.
    EXPECT_EQ(rsp.lightIndex, 0);
    EXPECT_EQ(rsp.fogIndex, 0);
}

TEST_F(RSPVertexTest, LightRecordsArePushedOncePerChangeWithTheAmbientLight) {
    Lumora::GBI gbi;
    gbi.pointLighting = 1;
    rsp.setGBI(gbi);
    writeLight(0x2000, 255, 0, 0, 0, 127);  // directional although point lighting is on
    writeLight(0x2010, 51, 4, 0, 100, 0);   // a point light: halves 0x0064, 0x0000, 0x0000
    writeLight(0x2020, 102, 0, 0, 0, 0);    // ambient
    rsp.setLight(0, 0x2000);
    rsp.setLight(1, 0x2010);
    rsp.setLight(2, 0x2020);
    // Two lights plus the ambient light in slot 2 make three records.
    rsp.setLightCount(2);
    geometryMode(lighting | pointLights);
    writeVertices(0x1000, 2);
    state.changedAttributes = 0;
    // Cleared just before the load, so the Lights bit checked below comes from this load.
    rsp.setVertex(0x1000, 2, 0);
    ASSERT_EQ(data().rspLightVector.size(), 3u);
    const Lumora::RSPLight& directional = data().rspLightVector[0];
    EXPECT_EQ(directional.kc, 0u);
    EXPECT_EQ(directional.posDir[2], 127.0f);
    // Colour bytes are divided by 255: 255 gives 1.0 and 102 gives 0.4.
    EXPECT_EQ(directional.col[0], 1.0f);
    const Lumora::RSPLight& point = data().rspLightVector[1];
    EXPECT_EQ(point.kc, 4u);
    EXPECT_EQ(point.kq, 9u);
    EXPECT_EQ(point.posDir[0], 100.0f) << "the position halves at bytes 8, 10 and 12";
    EXPECT_EQ(point.posDir[1], 0.0f);
    EXPECT_EQ(data().rspLightVector[2].col[0], 0.4f);
    // Both vertices share record 0 as the start of their three records.
    EXPECT_EQ(data().lightIndices, (std::vector<std::uint16_t>{0, 0}));
    EXPECT_EQ(data().lightCounts, (std::vector<std::uint8_t>{3, 3}));
    EXPECT_NE(state.changedAttributes & (1u << 18), 0u) << "the Lights attribute";

    // No light command came between the two loads, so no records are appended.
    rsp.setVertex(0x1000, 2, 2);
    EXPECT_EQ(data().rspLightVector.size(), 3u) << "no light command since";
}

// Light slots, counts and override slots come from display lists; only the arrays' own
// entries are ever touched.
TEST_F(RSPVertexTest, LightAndOverrideIndicesBeyondTheArraysDoNothing) {
    // 300 is clamped to 7.
    rsp.setLightCount(300);
    EXPECT_EQ(rsp.lightCount, 7);
    rsp.setLightCount(2);
    EXPECT_EQ(rsp.lightCount, 2);
    const auto lights = rsp.lights;
    rsp.lightsChanged = 0;
    writeLight(0x2000, 255, 0, 1, 2, 3);
    // Slot 8 and above, including 0xFFFFFFFF, change neither the lights nor lightsChanged.
    for (std::uint32_t slot : {8u, 2730u, 0xFFFFFFFFu}) {
        rsp.setLight(slot, 0x2000);
        rsp.setLightColor(slot, 0xFFFFFFFF);
    }
    EXPECT_EQ(rsp.lights, lights);
    EXPECT_EQ(rsp.lightsChanged, 0);
    // Override slot 2 is past the two entries, so nothing is enabled.
    rsp.setVertexOverride(true, 2, 0x3008, 0x1000);
    EXPECT_EQ(rsp.vertexOverrides[0].enabled, 0);
    EXPECT_EQ(rsp.vertexOverrides[1].enabled, 0);
    EXPECT_EQ(rsp.forceBranch, 0) << "the member after the two slots";
}

TEST_F(RSPVertexTest, FogAndLookAtRecordsFollowTheGeometryMode) {
    rsp.setFog(0x12340100, 0xFFFFFF00);
    // This first read happens before any record is written. The reads after the writes set the
    // values that are checked.
    rsp.setLookAt(0, 0x2000);
    writeLight(0x2000, 0, 0, 0, 0, 5);
    writeLight(0x2010, 0, 0, 0, 0, 0);
    rsp.setLookAt(0, 0x2000);
    rsp.setLookAt(1, 0x2010);
    // Record 0's z byte of 5 becomes 1.0, so the direction is normalised. Record 1's zeros stay 0.
    EXPECT_EQ(rsp.lookAt.x[2], 1.0f);
    EXPECT_EQ(rsp.lookAt.y[2], 0.0f);
    writeVertices(0x1000, 1);

    geometryMode(textureGen);  // without lighting: no generation
    rsp.textureScaleS = 0x4000;
    rsp.setVertex(0x1000, 1, 0);
    EXPECT_EQ(rsp.lookAtIndex, 0);
    // No generation takes place, so s is scaled as usual: 64 × 0x4000 × 2^-21 = 0.5.
    EXPECT_EQ(data().tcFloats[0], static_cast<float>(64.0 * 0x4000 * 0x1p-21));
    EXPECT_TRUE(data().rspLookAtVector.empty());

    geometryMode(lighting | textureGen | linearGen | fogging);
    rsp.setVertex(0x1000, 1, 0);
    ASSERT_EQ(data().rspLookAtVector.size(), 1u);
    EXPECT_EQ(data().rspLookAtVector[0].x[2], 1.0f);
    EXPECT_EQ(rsp.lookAtIndex, (0 << 2) | 3);
    // Under generation s becomes 16384, which is the 0x4000 scale itself.
    EXPECT_EQ(data().tcFloats[2], 16384.0f) << "generation keeps the scales";
    ASSERT_EQ(data().rspFogVector.size(), 1u);
    EXPECT_EQ(data().rspFogVector[0].mul, 256.0f);
    EXPECT_EQ(data().rspFogVector[0].offset, -256.0f);
    EXPECT_EQ(data().fogIndices.back(), 1);
}

TEST_F(RSPVertexTest, OverridesReplacePositionsAndAWrappedIndexReadsZero) {
    writeVertices(0x1000, 4);
    // Twelve floats, 100 to 111, form the override position table, three per vertex.
    for (int i = 0; i < 12; ++i) testkit::write_f32(sandbox.data(), 0x3000 + 4 * i, 100.0f + static_cast<float>(i));
    rsp.setVertexOverride(true, 0, 0x3000, 0x1000);
    // The override's vertex base is 0x1000, so 0x1010 is record 1 and takes floats 3 to 5 (103 to
    // 105). Record 2 takes 106 to 108.
    rsp.setVertex(0x1010, 2, 0);  // records 1 and 2 of the table's vertices
    EXPECT_EQ(data().posFloats[0], 103.0f);
    EXPECT_EQ(data().posFloats[5], 108.0f);

    // A vertex base above the vertices wraps the index to about 2^28: far outside RDRAM.
    rsp.setVertexOverride(true, 0, 0x3000, 0x1020);
    rsp.setVertex(0x1000, 1, 0);
    // The position reads as zeros rather than any table entry.
    EXPECT_EQ(data().posFloats[6], 0.0f);
    EXPECT_EQ(data().posFloats[8], 0.0f);
}

TEST_F(RSPVertexTest, SlotsAreReadOnlyFromTheWorkloadBeingFilled) {
    // Nothing has been loaded since reset, so slot 5 has no index.
    EXPECT_FALSE(rsp.vertexIndex(5).has_value()) << "not loaded since the reset";
    writeVertices(0x1000, 8);
    rsp.setVertex(0x1000, 8, 0);
    EXPECT_EQ(rsp.vertexIndex(5), std::optional<std::uint32_t>{5});
    EXPECT_FALSE(rsp.vertexIndex(256).has_value());

    // A full sync hands the workload on: slot 5 is loaded again from its raw data.
    queue.advanceToNextWorkload();
    ++state.frameCounter;
    state.rsp.projectionChanged = 1;
    state.rsp.modelViewProjectionChanged = 1;
    // The new workload's draw data starts empty.
    ASSERT_TRUE(data().worldIndices.empty());
    // Slot 5 is reloaded from its raw record into index 0, with the position (5, -10, 3) that was
    // written.
    EXPECT_EQ(rsp.vertexIndex(5), std::optional<std::uint32_t>{0});
    EXPECT_EQ(data().posFloats, (std::vector<float>{5, -10, 3}));
    EXPECT_EQ(rsp.vertexIndex(5), std::optional<std::uint32_t>{0}) << "and only once";
    EXPECT_EQ(data().worldIndices.size(), 1u);
    // reset forgets the slots, so they must be loaded again.
    rsp.reset();
    EXPECT_FALSE(rsp.vertexIndex(5).has_value());
}

}  // namespace
