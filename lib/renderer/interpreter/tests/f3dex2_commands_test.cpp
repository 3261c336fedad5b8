/*
 * Runs the F3DEX2 table, plus the L3DEX2 and F3DZEX2 tables where they differ, one command at a
 * time. F3DEX2 counts vertex slots back from an end index, inverts the matrix push bit and counts
 * other-mode shifts from the top bit. It also spaces move-word and move-memory entries differently
 * from F3D, and each test pins these rules with concrete words.
 */
#include "command_set_fixture.hpp"
#include "lumora/interpreter/gbi_f3dex2.hpp"

namespace {

namespace f3dex2 = testkit::f3dex2;

class F3DEX2CommandTest : public lumora_interpreter_testing::CommandSetFixture {
protected:
    void SetUp() override {
        CommandSetFixture::SetUp();
        install(Lumora::GBIHandlers::setupF3DEX2);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // The identity matrix at matrixAddress serves every matrix command in these tests.
        testkit::write_fixed_matrix(sandbox.data(), matrixAddress, identity);
    }
    static constexpr std::uint32_t matrixAddress = 0x2000;
};

TEST_F(F3DEX2CommandTest, VertexCountAndEndIndexPlaceTheSlots) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        testkit::ConsoleVertex v;
        v.x = static_cast<std::int16_t>(0x10 + i);
        testkit::write_vertex(sandbox.data(), vertexAddress + 16 * i, v);
    }
    // Count 4 in bits 12 up and end index 10 in bits 1 up load slots 10 - 4 = 6 to 9, leaving
    // slots 5 and 10 at 0.
    run(testkit::command(0x01, (4 << 12) | (10 << 1), vertexAddress));
    for (std::uint32_t slot = 5; slot <= 10; ++slot) {
        const bool loaded = slot >= 6 && slot <= 9;
        EXPECT_EQ(state.rsp.vertexSlots[slot][1], loaded ? 0x10 + slot - 6 : 0) << "slot " << slot;
    }
    const auto slots = state.rsp.vertexSlots;
    // With count 4 and end 2 the first slot would fall below 0, so nothing loads.
    run(testkit::command(0x01, (4 << 12) | (2 << 1), vertexAddress));
    EXPECT_EQ(state.rsp.vertexSlots, slots) << "a count above the end index loads nothing";
}

TEST_F(F3DEX2CommandTest, TriangleForms) {
    loadVertices(12);
    run(f3dex2::triangle(9, 1, 2));
    run(f3dex2::two_triangles(0, 1, 2, 3, 4, 5));
    run(f3dex2::quadrangle(8, 9, 10, 11));
    EXPECT_EQ(drawnSlots(), (std::vector<std::uint32_t>{9, 1, 2, 0, 1, 2, 3, 4, 5, 8, 9, 10, 8, 10, 11}));
    const std::size_t faces = workload().drawData.faceIndices.size();
    run(f3dex2::line(0, 1, 4));
    EXPECT_EQ(workload().drawData.faceIndices.size(), faces) << "F3DEX2's line command does nothing";

    install(Lumora::GBIHandlers::setupL3DEX2);
    run(f3dex2::line(0, 1, 4));
    EXPECT_GT(workload().drawData.faceIndices.size(), faces) << "L3DEX2 draws it";
}

TEST_F(F3DEX2CommandTest, MatrixPushBitReadsInverted) {
    run(f3dex2::matrix(matrixAddress, 0));
    EXPECT_EQ(state.rsp.modelViewStackSize, 2) << "parameter byte 0 pushes";
    run(f3dex2::matrix(matrixAddress, f3dex2::matrixPush));
    EXPECT_EQ(state.rsp.modelViewStackSize, 2) << "the push bit set does not";
    // With push set, the projection load replaces instead of pushing, leaving one entry that
    // records the physical address.
    run(f3dex2::matrix(matrixAddress, f3dex2::matrixPush | f3dex2::matrixLoad | f3dex2::matrixProjection));
    EXPECT_EQ(state.rsp.projectionStackSize, 1);
    EXPECT_EQ(state.rsp.projectionPhysicalAddresses[0], matrixAddress);

    run(f3dex2::matrix(matrixAddress, 0));
    run(f3dex2::matrix(matrixAddress, 0));
    ASSERT_EQ(state.rsp.modelViewStackSize, 4);
    // The pop size is in bytes; at 64 bytes a matrix, 128 pops two, taking the stack from 4 to 2.
    run(f3dex2::pop_matrix(128));
    EXPECT_EQ(state.rsp.modelViewStackSize, 2) << "128 bytes are two matrices";
}

TEST_F(F3DEX2CommandTest, OtherModeFieldsCountFromTheTop) {
    run(f3dex2::set_other_modes(0x00ABCDEF, 0xFFFFFFFF));
    EXPECT_EQ(state.rsp.otherModeStack[0].high, 0x00ABCDEFu);
    EXPECT_EQ(state.rdp.otherModeLow, 0xFFFFFFFFu);
    run(testkit::command(0xE2, 31, 0x12345678));  // s = 0, length - 1 = 31
    EXPECT_EQ(state.rsp.otherModeStack[0].low, 0x12345678u) << "length 32 replaces the whole word";
    // The shift is 32 minus the shift byte minus the length, so 0xE2 with byte 0 and length 32
    // gives 0. Here bits 4 and 5 of 0x78 are cleared and 0x10 is set, giving 0x58.
    run(f3dex2::set_other_mode_low(4, 2, 0x10));
    EXPECT_EQ(state.rsp.otherModeStack[0].low, 0x12345658u);
    run(f3dex2::set_other_mode_high(20, 4, 0x00300000));
    // Bits 20 to 23 of 0x00ABCDEF, which hold 0xA, become 3.
    EXPECT_EQ(state.rdp.otherModeHigh, 0x003BCDEFu);
    // Shift byte 40 and length 4 give 32 - 40 - 4 = -12, so bits 0 to 3 take the 5.
    run(testkit::command(0xE3, (40 << 8) | 3, 0x5));
    EXPECT_EQ(state.rdp.otherModeHigh, 0x003BCDE5u) << "a shift below 0 counts as 0";
}

TEST_F(F3DEX2CommandTest, MoveWordIndices) {
    // Lights lie 24 bytes apart: the value 2 × 24 means 2 lights, and offset 3 × 24 is light 3,
    // whose element 1 gets 0xBB.
    run(f3dex2::move_word(f3dex2::wordSegment, 3 * 4, 0x00400000));
    EXPECT_EQ(state.rsp.segments[3], 0x00400000u);
    run(f3dex2::move_word(f3dex2::wordLightCount, 0, 2 * 24));
    EXPECT_EQ(state.rsp.lightCount, 2);
    run(f3dex2::move_word(10, 3 * 24, 0xAABBCC00));
    EXPECT_EQ(state.rsp.lights[3][1], 0xBB);
    run(f3dex2::move_word(f3dex2::wordFog, 0, 0x00800010));
    EXPECT_EQ(state.rsp.fog.mul, 128.0f);
    EXPECT_EQ(state.rsp.fog.offset, 16.0f);
    // Offset 4 + 8 is clip ratio 1.
    run(f3dex2::move_word(4, 4 + 8, 0x00000003));
    EXPECT_EQ(state.rsp.clipRatios[1], 3);
    run(f3dex2::move_word(12, 0, 0));
    EXPECT_EQ(state.rsp.modelViewProjectionChanged, 1) << "a zero value asks for the product again";
    run(f3dex2::move_word(0, 10, 0x00070000));  // integer halves of row 1, columns 1 and 2
    EXPECT_EQ(state.rsp.modelViewProjection[1][1], 7.0f);
    EXPECT_EQ(state.rsp.modelViewProjectionForced, 1);
}

TEST_F(F3DEX2CommandTest, MoveMemoryLightsLookAtAndMatrices) {
    testkit::ConsoleLight light;
    light.color[0] = 0x60;
    light.direction[0] = 127;
    testkit::write_light(sandbox.data(), 0x3000, light);
    const struct {
        std::uint8_t offsetUnits;
        const char* target;
    } cases[] = {{0, "look-at X"}, {3, "look-at Y"}, {6, "light 0"}, {9, "light 1"}, {21, "light 5"}};
    for (const auto& c : cases) {
        state.rsp.lights = {};
        state.rsp.lookAt = {};
        // Offsets count in units of three: 0 is look-at X, 3 is look-at Y, and from 6 on each
        // light takes three units, so 21 is light (21 - 6) / 3 = 5.
        run(f3dex2::move_memory(f3dex2::memoryLight, c.offsetUnits, 0x3000));
        const std::string target = c.target;
        EXPECT_EQ(state.rsp.lookAt.x[0], target == "look-at X" ? 1.0f : 0.0f) << target;
        EXPECT_EQ(state.rsp.lookAt.y[0], target == "look-at Y" ? 1.0f : 0.0f) << target;
        for (std::uint32_t slot = 0; slot < 8; ++slot) {
            const bool lit = target == "light " + std::to_string(slot);
            EXPECT_EQ(state.rsp.lights[slot][0], lit ? 0x60 : 0) << target << " slot " << slot;
        }
    }
    run(f3dex2::move_memory(f3dex2::memoryMatrix, 0, matrixAddress));
    EXPECT_EQ(state.rsp.modelViewProjectionForced, 1);
}

TEST_F(F3DEX2CommandTest, GeometryTextureAndReset) {
    state.rsp.geometryModeStack[0] = 0x00FF00FF;
    // The first argument keeps bits and the second sets them: 0x00FF00FF & 0x00F0F0F0 is
    // 0x00F000F0, and then 0x600 is added.
    run(f3dex2::geometry_mode(0x00F0F0F0, 0x00000600));
    EXPECT_EQ(state.rsp.geometryModeStack[0], 0x00F000F0u | 0x600u);

    run(f3dex2::texture(2, 1, 1, 0xFFFF, 0x8000));
    EXPECT_EQ(state.rsp.textureOn, 1);
    EXPECT_EQ(state.rsp.textureTile, 2);
    // Levels 1 is stored as 2.
    EXPECT_EQ(state.rsp.textureLevels, 2);

    // The load function sets the clip ratios to 2, 2, -2, -2.
    gbi.loadFunction(state);
    EXPECT_EQ(state.rsp.clipRatios, (std::array<std::int16_t, 4>{2, 2, -2, -2}));
}

TEST_F(F3DEX2CommandTest, BranchCommandsTakeTheirTargetFromTheHalfWord) {
    install(Lumora::GBIHandlers::setupF3DZEX2);
    loadVertices(2);
    // The branch target comes from the half word 0x4000, and run returns 8 below it for the walk's
    // step.
    run(f3dex2::rdp_half1(0x00004000));
    // forceBranch takes the branch whatever the depth; once it is cleared, vertex 1's W of 0 keeps
    // the walk where it is.
    state.rsp.forceBranch = 1;
    EXPECT_EQ(run(f3dex2::branch_on_depth(1, 0)), 0x4000u - 8);
    state.rsp.forceBranch = 0;
    EXPECT_EQ(run(f3dex2::branch_on_depth(1, 0)), commandAddress) << "a W of 0 is never beyond the vertex";
}

}  // namespace
