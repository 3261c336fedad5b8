/*
 * Runs the F3D-family command tables one command at a time and checks what each handler leaves in
 * the RSP, the RDP and the workload. F3D is installed by default. Cases install other tables where
 * they decode the same bytes differently: vertex numbers in tens or fives, four-triangle packing,
 * the places of the half words and move words, and lines.
 */
#include "command_set_fixture.hpp"
#include "lumora/interpreter/gbi_f3d.hpp"

namespace {

namespace f3d = testkit::f3d;
namespace f3dex = testkit::f3dex;
using testkit::DisplayListCommand;
using Slots = std::vector<std::uint32_t>;

class F3DCommandTest : public lumora_interpreter_testing::CommandSetFixture {
protected:
    void SetUp() override {
        CommandSetFixture::SetUp();
        install(Lumora::GBIHandlers::setupF3D);
    }
};

// F3D stores vertex numbers times ten, so bytes 15, 20 and 30 give 1, 2 and 3 after truncation;
// setupF3DWaveRace's table divides by five, so 35 gives 7. A quadrangle a, b, c, d draws a, b, c
// and a, c, d. GE007's four-triangle form draws nothing when w1 is 0, yet zero bytes below a
// nonzero one still draw triangles on slot 0.
TEST_F(F3DCommandTest, TriangleFormsDecodeTheirFamilysVertexNumbers) {
    const struct {
        const char* name;
        void (*setup)(Lumora::GBI&);
        DisplayListCommand command;
        Slots slots;
    } cases[] = {
        {"F3D numbers in tens, truncated", Lumora::GBIHandlers::setupF3D, testkit::command(0xBF, 0, 0x0F141E), {1, 2, 3}},
        {"F3D quadrangle", Lumora::GBIHandlers::setupF3D, f3d::quadrangle(4, 5, 6, 7), {4, 5, 6, 4, 6, 7}},
        {"F3DEX triangle", Lumora::GBIHandlers::setupF3DEX, f3dex::triangle(9, 1, 2), {9, 1, 2}},
        {"F3DEX two triangles", Lumora::GBIHandlers::setupF3DEX, f3dex::two_triangles(0, 1, 2, 3, 4, 5), {0, 1, 2, 3, 4, 5}},
        {"F3DEX quadrangle", Lumora::GBIHandlers::setupF3DEX, f3dex::quadrangle(8, 9, 10, 11), {8, 9, 10, 8, 10, 11}},
        {"GE007 one of four", Lumora::GBIHandlers::setupF3DGE007, f3d::four_triangles(0x000003, 0x21), {1, 2, 3}},
        {"GE007 zero bytes below a set one",
         Lumora::GBIHandlers::setupF3DGE007,
         f3d::four_triangles(0x000321, 0x210000),
         {0, 0, 1, 0, 0, 2, 1, 2, 3}},
        {"GE007 nothing for w1 = 0", Lumora::GBIHandlers::setupF3DGE007, f3d::four_triangles(0x4321, 0), {}},
        {"PD four triangles", Lumora::GBIHandlers::setupF3DPD, f3d::four_triangles(0x004321, 0x54433221), {1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5, 4}},
        {"Wave Race numbers in fives", Lumora::GBIHandlers::setupF3DWaveRace, testkit::command(0xBF, 0, 0x050A0F), {1, 2, 3}},
        {"Wave Race two triangles", Lumora::GBIHandlers::setupF3DWaveRace, testkit::command(0xB1, 0x050A0F, 0x141923), {1, 2, 3, 4, 5, 7}},
        {"Wave Race quadrangle", Lumora::GBIHandlers::setupF3DWaveRace, testkit::command(0xB5, 0, 0x050A0F14), {1, 2, 3, 1, 3, 4}},
    };
    for (const auto& c : cases) {
        // Each case installs its table afresh and reloads the vertices, which also clears the face
        // indices, so drawnSlots sees only this command.
        install(c.setup);
        loadVertices(12);
        run(c.command);
        EXPECT_EQ(drawnSlots(), c.slots) << c.name;
    }
}

TEST_F(F3DCommandTest, VertexCommandsFillTheirSlots) {
    const struct {
        const char* name;
        void (*setup)(Lumora::GBI&);
        DisplayListCommand command;
        std::uint32_t first, count;
    } cases[] = {
        {"F3D", Lumora::GBIHandlers::setupF3D, f3d::vertex(vertexAddress, 3, 4), 4, 3},
        {"F3DEX", Lumora::GBIHandlers::setupF3DEX, f3dex::vertex(vertexAddress, 5, 40), 40, 5},
        {"Wave Race, first slot in fives", Lumora::GBIHandlers::setupF3DWaveRace, testkit::command(0x04, (20 << 16) | (2 << 9), vertexAddress), 4, 2},
    };
    // setupF3DWaveRace's first slot is 20 / 5 = 4. Element 1 of a loaded slot holds the vertex's
    // x, which is 7 plus the vertex's place in the source.
    for (const auto& c : cases) {
        install(c.setup);
        // Cleared slots read 0, so a slot outside the expected range that a command touched makes
        // the check fail.
        state.rsp.vertexSlots = {};
        for (std::uint32_t i = 0; i < 8; ++i) {
            testkit::ConsoleVertex v;
            v.x = static_cast<std::int16_t>(7 + i);
            testkit::write_vertex(sandbox.data(), vertexAddress + 16 * i, v);
        }
        run(c.command);
        for (std::uint32_t slot = 0; slot < 64; ++slot) {
            const bool loaded = slot >= c.first && slot < c.first + c.count;
            EXPECT_EQ(state.rsp.vertexSlots[slot][1], loaded ? 7 + slot - c.first : 0) << c.name << " slot " << slot;
        }
    }
}

TEST_F(F3DCommandTest, MoveMemoryOfTheMatrixConsumesFourCommands) {
    const float doubled[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    testkit::write_fixed_matrix(sandbox.data(), 0x2000, doubled);
    // The matrix move reads three more 8-byte units, so the address ends 24 bytes on, at the
    // fourth command.
    EXPECT_EQ(run(f3d::move_memory(0x9E, 0x2000)), commandAddress + 24);
    EXPECT_EQ(state.rsp.modelViewProjectionForced, 1);
    EXPECT_EQ(state.rsp.modelViewProjection[1][1], 2.0f);

    EXPECT_EQ(run(f3d::move_memory(0x9C, 0x2000)), commandAddress) << "an unknown index does nothing";
}

TEST_F(F3DCommandTest, MoveMemorySetsViewportLookAtAndLights) {
    testkit::ConsoleLight light;
    light.color[0] = 0x40;
    light.direction[1] = 127;
    testkit::write_light(sandbox.data(), 0x3000, light);
    // Index 0x86 plus 2 per light selects light 3 here; only that slot changes.
    run(f3d::move_memory(0x86 + 2 * 3, 0x3000));
    EXPECT_EQ(state.rsp.lights[3][0], 0x40);
    EXPECT_EQ(state.rsp.lights[2][0], 0);
    // The direction's 127 on Y becomes the look-at component 1.0.
    run(f3d::move_memory(0x82, 0x3000));
    EXPECT_EQ(state.rsp.lookAt.y[1], 1.0f) << "0x82 is look-at Y";
    run(f3d::move_memory(0x84, 0x3000));
    EXPECT_EQ(state.rsp.lookAt.x[1], 1.0f) << "0x84 is look-at X";

    testkit::ConsoleViewport viewport;
    viewport.scale[0] = 640;
    viewport.translation[0] = 644;
    testkit::write_viewport(sandbox.data(), 0x3100, viewport);
    run(f3d::move_memory(0x80, 0x3100));
    // The viewport's fixed-point values are divided by 4, so 640 becomes 160 and 644 becomes 161.
    EXPECT_EQ(state.rsp.viewportStack[0].scale[0], 160.0f);
    EXPECT_EQ(state.rsp.viewportStack[0].translate[0], 161.0f);
}

TEST_F(F3DCommandTest, MoveWordIndices) {
    // Offset 5 × 4 is segment 5, and the light-count value (3 + 1) × 32 gives 3 lights.
    run(f3d::move_word(6, 5 * 4, 0x00123450));
    EXPECT_EQ(state.rsp.segments[5], 0x00123450u);
    run(f3d::move_word(2, 0, (3 + 1) * 32));
    EXPECT_EQ(state.rsp.lightCount, 3);
    // The high half 0x01F4 is the multiplier 500, and the low half 0xFF00 is the signed offset
    // -256.
    run(f3d::move_word(8, 0, 0x01F4FF00));
    EXPECT_EQ(state.rsp.fog.mul, 500.0f);
    EXPECT_EQ(state.rsp.fog.offset, -256.0f);
    // Ratios start at offset 4 and lie 8 bytes apart, so 4 + 16 is ratio 2; 0xFFFE reads as -2.
    run(f3d::move_word(4, 4 + 8 * 2, 0x0000FFFE));
    EXPECT_EQ(state.rsp.clipRatios[2], -2);
    // Offset 2 << 5 is light 2; the test reads 0x11 back from element 0 and 0x33 from element 6.
    run(f3d::move_word(10, 2 << 5, 0x11223344));
    EXPECT_EQ(state.rsp.lights[2][0], 0x11);
    EXPECT_EQ(state.rsp.lights[2][6], 0x33);

    const auto ratios = state.rsp.clipRatios;
    run(f3d::move_word(4, 0, 5));
    EXPECT_EQ(state.rsp.clipRatios, ratios) << "an offset below the first ratio names none";
}

TEST_F(F3DCommandTest, PopMatrixPopsOnlyTheModelViewStack) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    testkit::write_fixed_matrix(sandbox.data(), 0x2000, identity);
    run(f3d::matrix(0x2000, 0x4));  // model view, multiply, push
    ASSERT_EQ(state.rsp.modelViewStackSize, 2);
    // Pop parameter 1 names the projection stack, which this table leaves alone.
    run(f3d::pop_matrix(1));
    EXPECT_EQ(state.rsp.modelViewStackSize, 2) << "a projection pop changes nothing";
    run(f3d::pop_matrix(0));
    EXPECT_EQ(state.rsp.modelViewStackSize, 1);

    // GE007 puts a move word on 0xBD, the byte F3D uses to pop; index 6 with offset 0 sets segment
    // 0.
    install(Lumora::GBIHandlers::setupF3DGE007);
    run(f3d::matrix(0x2000, 0x4));
    run(testkit::command(0xBD, 6, 0x00200000));
    EXPECT_EQ(state.rsp.modelViewStackSize, 2) << "GE007's 0xBD is a move word";
    EXPECT_EQ(state.rsp.segments[0], 0x00200000u);
}

TEST_F(F3DCommandTest, ModesAndTextureSettings) {
    // Shift 3 and length 2 cover bits 3 and 4; the second write replaces them instead of OR-ing
    // into them.
    run(f3d::set_other_mode_low(3, 2, 0x10));
    EXPECT_EQ(state.rsp.otherModeStack[0].low, 0x10u);
    run(f3d::set_other_mode_low(3, 2, 0x08));
    EXPECT_EQ(state.rsp.otherModeStack[0].low, 0x08u) << "the field's old bits are replaced";
    // Bits 20 to 23 take the value, and the bits outside keep the prior high word; the RDP's copy
    // follows the RSP's.
    run(f3d::set_other_mode_high(20, 4, 0x00300000));
    EXPECT_EQ(state.rsp.otherModeStack[0].high, 0x00380CFFu);
    EXPECT_EQ(state.rdp.otherModeHigh, 0x00380CFFu);

    run(f3d::set_geometry_mode(0x3004));
    // Bit 12 of 0x3004 is cleared; bit 23 was never set, so 0x2004 remains.
    run(f3d::clear_geometry_mode(0x00800000 | 0x1000));
    EXPECT_EQ(state.rsp.geometryModeStack[0], 0x2004u);

    run(f3d::texture(3, 2, 1, 0x8000, 0x4000));
    EXPECT_EQ(state.rsp.textureTile, 3);
    EXPECT_EQ(state.rsp.textureLevels, 3) << "the RSP keeps levels + 1";
    EXPECT_EQ(state.rsp.textureOn, 1);
    EXPECT_EQ(state.rsp.textureScaleS, 0x8000);
    EXPECT_EQ(state.rsp.textureScaleT, 0x4000);
}

TEST_F(F3DCommandTest, ImageCommandsResolveSegments) {
    state.rsp.setSegment(1, 0x00100000);
    // Segment 1 at 0x100000 plus each image's offset gives the physical address.
    run(testkit::rdp::set_color_image(0, 2, 320, 0x01000400));
    EXPECT_EQ(state.rdp.colorImage.address, 0x00100400u);
    EXPECT_EQ(state.rdp.colorImage.width, 320);
    EXPECT_EQ(state.rdp.colorImage.siz, 2);
    run(testkit::rdp::set_depth_image(0x01002000));
    EXPECT_EQ(state.rdp.depthImageAddress, 0x00102000u);
    run(testkit::rdp::set_texture_image(2, 1, 64, 0x01003000));
    EXPECT_EQ(state.rdp.textureImage.address, 0x00103000u);
    EXPECT_EQ(state.rdp.textureImage.fmt, 2);
    EXPECT_EQ(state.rdp.textureImage.width, 64);
}

TEST_F(F3DCommandTest, CallsBranchesAndReturns) {
    state.rsp.setSegment(2, 0x00010000);
    // The handler leaves the address 8 below the target, so the walk's step lands on it; a call
    // pushes a return address and a branch does not.
    EXPECT_EQ(run(f3d::display_list(0x02000800)), 0x00010800u - 8);
    ASSERT_EQ(state.returnDepth(), 1u);
    EXPECT_EQ(run(f3d::display_list(0x02000900, true)), 0x00010900u - 8);
    EXPECT_EQ(state.returnDepth(), 1u) << "a branch pushes nothing";
    // The end pops back to the calling command's address; with nothing left to return to, it ends
    // the walk.
    EXPECT_EQ(run(f3d::end_display_list()), commandAddress) << "the end returns to the caller";
    EXPECT_EQ(run(f3d::end_display_list()), Lumora::endOfWalk);
}

TEST_F(F3DCommandTest, HalfWordsAndTheirPlacesInWaveRace) {
    run(f3d::rdp_half1(0x11));
    run(f3d::rdp_half2(0x22));
    EXPECT_EQ(state.rdpHalf1, 0x11u);
    EXPECT_EQ(state.rdpHalf2, 0x22u);

    install(Lumora::GBIHandlers::setupF3DWaveRace);
    // setupF3DWaveRace's table moves the half words to 0xB3 and 0xB2; 0xB4 has no handler, so run
    // leaves everything alone.
    run(testkit::command(0xB4, 0, 0x33));
    EXPECT_EQ(state.rdpHalf1, 0x11u) << "0xB4 is no command in Wave Race";
    run(testkit::command(0xB3, 0, 0x44));
    run(testkit::command(0xB2, 0, 0x55));
    EXPECT_EQ(state.rdpHalf1, 0x44u);
    EXPECT_EQ(state.rdpHalf2, 0x55u);
}

TEST_F(F3DCommandTest, ResetSetsLookAtAndFog) {
    for (auto setup : {Lumora::GBIHandlers::setupF3D, Lumora::GBIHandlers::setupF3DEX}) {
        install(setup);
        state.rsp.setFog(1, 1);
        // setFog(1, 1) makes a change that the reset must undo, back to multiplier 256 and offset
        // 0.
        gbi.resetFunction(state);
        EXPECT_EQ(state.rsp.lookAt.x[1], 1.0f);
        EXPECT_EQ(state.rsp.lookAt.y[0], 1.0f);
        EXPECT_EQ(state.rsp.fog.mul, 256.0f);
        EXPECT_EQ(state.rsp.fog.offset, 0.0f);
    }
    EXPECT_EQ(gbi.loadFunction, gbi.resetFunction) << "F3DEX runs it on loads too";
}

TEST_F(F3DCommandTest, F3DEXVertexEditsAndLines) {
    install(Lumora::GBIHandlers::setupF3DEX);
    loadVertices(4);
    run(f3dex::modify_vertex(2, 0x14, 0x00400080));  // texture coordinate of slot 2
    const std::uint32_t index = state.rsp.vertexIndices[2];
    // The halves 0x0040 and 0x0080 are divided by 32, giving 2.0 and 4.0; vertexIndices maps slot
    // 2 to its place in tcFloats.
    EXPECT_EQ(workload().drawData.tcFloats[2 * index], 2.0f);
    EXPECT_EQ(workload().drawData.tcFloats[2 * index + 1], 4.0f);

    install(Lumora::GBIHandlers::setupL3DEX);
    const std::size_t before = workload().drawData.faceIndices.size();
    run(f3dex::line(0, 3, 2));
    EXPECT_GT(workload().drawData.faceIndices.size(), before) << "L3DEX's 0xB5 draws a line";
}

}  // namespace
