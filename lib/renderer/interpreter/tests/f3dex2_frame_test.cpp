/*
 * Drives the interpreter through display lists written into the fixture's sandbox memory, after a
 * microcode has been chosen by its text and data addresses. The fixture builds a GBI database from
 * three synthetic microcodes. Each one's text and data prefixes are filled with a seeded byte
 * pattern in the sandbox, and each row pairs the byte count with the XXH3 hash of those bytes and
 * a descriptor made from the microcode's name. SetUp links the state and the interpreter to each
 * other before any walk. The tests then check the workload a full sync hands on, the RSP matrices
 * and clip ratios, the application's task timer, and a microcode switch in the middle of a list.
 */
#include <chrono>
#include <thread>

#include <xxhash.h>

#include "command_set_fixture.hpp"
#include "lumora/app/profiling_timer.hpp"
#include "lumora/interpreter/gbi_manager.hpp"
#include "lumora/interpreter/interpreter.hpp"

namespace {

namespace f3dex2 = testkit::f3dex2;
namespace rdp = testkit::rdp;

// The frame test's first command points segment 1 here, so a segmented address such as 0x01000040
// resolves to segmentBase + 0x40.
constexpr std::uint32_t segmentBase = 0x100000;
constexpr std::uint32_t colorImage = 0x200000;
constexpr std::uint32_t depthImage = 0x280000;
constexpr std::uint32_t listAddress = 0x10000;
// Length of each synthetic text or data prefix that is filled and hashed. The microcode addresses
// below are 0x1000 apart, so no two prefixes overlap.
constexpr std::uint32_t microcodeBytes = 0x100;

// A microcode the database knows: text and data segments whose prefixes carry a name's rows.
struct SyntheticMicrocode {
    // Turned into the row's descriptor by GBIDatabase::descriptor. The special-one test also
    // compares it by pointer to tell the H variant apart.
    const char* name;
    // Sandbox address of the text prefix. load_microcode carries it, and use passes it as the
    // first argument of loadUCodeGBI.
    std::uint32_t text;
    // Sandbox address of the data prefix. rdp_half1 carries it ahead of load_microcode.
    std::uint32_t data;
};

constexpr SyntheticMicrocode plainMicrocode{"F3DEX2.fifo 2.08", 0x8000, 0x9000};
// The only H variant, which the special-one test expects to compute the model-view-projection
// product.
constexpr SyntheticMicrocode hMicrocode{"F3DEX2.fifo 2.04H", 0xA000, 0xB000};
// The 2D microcode, loaded from inside a list to switch the command decoding partway through.
constexpr SyntheticMicrocode spriteMicrocode{"S2DEX2.fifo 2.08", 0xC000, 0xD000};

// F3DEX2 display lists walked by the interpreter after detection of synthetic microcodes.
class F3DEX2FrameTest : public lumora_interpreter_testing::CommandSetFixture {
protected:
    // The base setup runs first. The state's current setup is then copied, given the interpreter
    // and reapplied, and only after that is the interpreter pointed at the state.
    void SetUp() override {
        CommandSetFixture::SetUp();
        Lumora::StateSetup setup = state.ext();
        setup.interpreter = &interpreter;
        state.setup(setup);
        interpreter.setup(&state);
    }
    // Writes the six prefixes into memory as a side effect and returns their rows. The seed is
    // shared by the lambda and rises once per row, so the rows get seeds 1 to 6 in the order plain
    // text, plain data, H text, and so on. Byte i of a row is seed * 31 + i truncated to 8 bits:
    // the seed-1 row starts 31, 32, 33 and the seed-2 row starts 62, 63.
    static Lumora::GBIDatabase database(std::vector<std::uint8_t>& memory) {
        Lumora::GBIDatabase rows;
        std::uint8_t seed = 1;
        for (const SyntheticMicrocode& m : {plainMicrocode, hMicrocode, spriteMicrocode}) {
            const auto row = [&](std::uint32_t address) {
                for (std::uint32_t i = 0; i < microcodeBytes; ++i) memory[address + i] = static_cast<std::uint8_t>(seed * 31 + i);
                ++seed;
                return Lumora::GBISegmentEntry{microcodeBytes, XXH3_64bits(memory.data() + address, microcodeBytes),
                                               {Lumora::GBIDatabase::descriptor(m.name)}};
            };
            // Text and data are built in separate statements, so the text row always takes the odd
            // seed before the data row takes the next one.
            rows.text.push_back(row(m.text));
            rows.data.push_back(row(m.data));
        }
        return rows;
    }
    // Every test passes true as the third argument.
    void use(const SyntheticMicrocode& microcode) { interpreter.loadUCodeGBI(microcode.text, microcode.data, true); }
    // Walks the list from its first command over the whole sandbox.
    void walk(const testkit::DisplayListWriter& list) { interpreter.processDisplayLists(sandbox.data(), list.start()); }
    void writeMatrix(std::uint32_t address, const float (&m)[16]) { testkit::write_fixed_matrix(sandbox.data(), address, m); }

    // Built from the database, which fills the microcode prefixes in the sandbox while the
    // interpreter is being constructed.
    Lumora::Interpreter interpreter{database(sandbox)};
};

// Builds one complete frame and checks what the full sync at its end hands on: the framebuffer
// pair, a perspective projection holding the lit, textured square, and a rectangle projection
// holding the two rectangles.
TEST_F(F3DEX2FrameTest, AFrameFillsTheWorkloadItHandsOn) {
    use(plainMicrocode);
    // Segment 1 holds the records: viewport, projection, model view, lights, vertices, texels.
    testkit::ConsoleViewport viewport;
    viewport.scale[0] = 640;
    viewport.scale[1] = 480;
    viewport.scale[2] = 511;
    viewport.translation[0] = 640;
    viewport.translation[1] = 480;
    viewport.translation[2] = 511;
    // The viewport record is read through memoryViewport at segment offset 0.
    testkit::write_viewport(sandbox.data(), segmentBase, viewport);
    writeMatrix(segmentBase + 0x40, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0});  // w from z
    writeMatrix(segmentBase + 0x80, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    testkit::ConsoleLight sun;
    sun.color[0] = 0xFF;
    sun.direction[2] = 127;
    testkit::write_light(sandbox.data(), segmentBase + 0x100, sun);
    testkit::ConsoleLight ambient;
    ambient.color[2] = 0x20;
    testkit::write_light(sandbox.data(), segmentBase + 0x118, ambient);
    // Four vertices at offset 0x200, loaded later by f3dex2::vertex(0x01000200, 4, 0).
    testkit::write_lit_square(sandbox.data(), segmentBase + 0x200);

    // The commands are written into the sandbox at listAddress, which is where walk starts.
    testkit::DisplayListWriter list(sandbox.data(), listAddress);
    list.add({f3dex2::move_word(f3dex2::wordSegment, 1 * 4, segmentBase),
              rdp::set_color_image(0, 2, 320, colorImage),
              rdp::set_depth_image(depthImage),
              rdp::set_scissor(0, 0, 1280, 960),
              f3dex2::move_memory(f3dex2::memoryViewport, 0, 0x01000000),
              f3dex2::matrix(0x01000040, f3dex2::matrixProjection | f3dex2::matrixLoad | f3dex2::matrixPush),
              f3dex2::matrix(0x01000080, f3dex2::matrixLoad | f3dex2::matrixPush),
              f3dex2::geometry_mode(0, 0x00020004),  // lighting, shading
              f3dex2::move_word(f3dex2::wordLightCount, 0, 1 * 24),
              f3dex2::move_memory(f3dex2::memoryLight, 6, 0x01000100),
              f3dex2::move_memory(f3dex2::memoryLight, 9, 0x01000118),
              f3dex2::texture(0, 0, 1, 0xFFFF, 0xFFFF),
              rdp::set_combine(0xFFFFFF, 0xFFFCFE7F),  // both cycles: texel 0 alone
              rdp::set_texture_image(0, 2, 1, 0x01000400),
              rdp::set_tile(7, 0, 2, 0, 0),
              rdp::load_block(7, 32 * 32 - 1, 0x80),
              rdp::set_tile(0, 0, 2, 8, 0),
              rdp::set_tile_size(0, 0, 0, 31 << 2, 31 << 2),
              f3dex2::vertex(0x01000200, 4, 0),
              f3dex2::two_triangles(0, 1, 2, 0, 2, 3)});
    // Written through the list itself, not added as a single word pair.
    rdp::texture_rectangle(list, 40, 40, 168, 168, 0, 0, 0, 1 << 10, 1 << 10, 0xE1, 0xF1);
    list.add({f3dex2::set_other_modes(3 << 20, 0),  // fill mode
              rdp::set_fill_color(0xFFFFFFFF),
              rdp::fill_rectangle(200, 200, 300, 300),
              rdp::full_sync(),
              f3dex2::end_display_list()});

    // The reference is taken before the walk, because the full sync replaces workload() with a
    // fresh one and frame must still name the filled one.
    Lumora::Workload& frame = workload();
    walk(list);
    ASSERT_NE(&workload(), &frame) << "the full sync handed the workload on";

    ASSERT_EQ(frame.framebufferPairCount, 1u);
    const Lumora::FramebufferPair& pair = frame.framebufferPairs[0];
    EXPECT_EQ(pair.colorAddress, colorImage);
    EXPECT_EQ(pair.colorWidth, 320);
    EXPECT_EQ(pair.depthAddress, depthImage);
    // The triangles open the perspective projection, and the rectangles that follow open a second,
    // rectangle projection.
    ASSERT_EQ(pair.projectionCount, 2u);
    const Lumora::Projection& scene = pair.projections[0];
    const Lumora::Projection& screen = pair.projections[1];
    EXPECT_EQ(scene.type, Lumora::Projection::Perspective);
    EXPECT_EQ(screen.type, Lumora::Projection::Rectangle);

    ASSERT_EQ(scene.drawCallCount, 1u);
    const Lumora::DrawCall& lit = scene.drawCalls[0];
    EXPECT_EQ(lit.triangleCount, 2);
    EXPECT_EQ(lit.textureEnabled, 1);
    EXPECT_EQ(lit.loadCount, 1u);
    EXPECT_GE(lit.tileCount, 1u);
    ASSERT_EQ(frame.drawData.loadOperations.size(), 1u);
    const Lumora::LoadOperation& load = frame.drawData.loadOperations[0];
    EXPECT_EQ(load.kind, Lumora::LoadOperation::Block);
    // The texture image was given as 0x01000400, and segment 1 resolves it to segmentBase + 0x400.
    EXPECT_EQ(load.image.address, segmentBase + 0x400) << "the texture image's segment was resolved";
    // Matches the texel count minus one passed to load_block: 32 * 32 - 1 = 1023.
    EXPECT_EQ(load.lrs, 32 * 32 - 1);
    const Lumora::DrawTile& tile = frame.drawData.callTiles[lit.tileIndex];
    // The line of 8 and the lower s of 31 << 2 = 124 come from the set_tile and set_tile_size of
    // tile 0.
    EXPECT_EQ(tile.tile.line, 8);
    EXPECT_EQ(tile.tile.lrs, 31 << 2);

    EXPECT_EQ(screen.drawCallCount, 2u) << "each rectangle is a draw call";

    // Four vertices with their lights, two triangles of indices into them.
    EXPECT_EQ(frame.drawData.posFloats.size(), 4u * 3);
    // Positions hold three floats per vertex, so indices 3 and 4 are the x and y of the second
    // vertex.
    EXPECT_EQ(frame.drawData.posFloats[3], 1.0f);
    EXPECT_EQ(frame.drawData.posFloats[4], -1.0f);
    // 32 * 0xFFFF / 0x10000 is about 31.9995, so the texture command's scale of 0xFFFF shrinks s
    // slightly below 32.
    EXPECT_FLOAT_EQ(frame.drawData.tcFloats[2], 32.0f * 0xFFFF / 0x10000) << "s at the texture scale";
    EXPECT_EQ(frame.drawData.faceIndices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(frame.drawData.lightCounts.size(), 4u);
    EXPECT_EQ(frame.drawData.lightCounts[0], 2) << "the sun and the ambient light";
    // 24 floats per rectangle, two rectangles, giving 48.
    EXPECT_EQ(frame.drawData.triPosFloats.size(), 2u * 24) << "two rectangles of two triangles";
}

// The plain microcode runs again after the H one, so switching back must also switch the behaviour
// back. Each pass resets the matrices: model view is identity with 3 in the first element,
// projection is identity and the product is zeroed, so only a computed product leaves 3 there.
TEST_F(F3DEX2FrameTest, SpecialOneComputesTheProductOnlyForTheHVariants) {
    for (const SyntheticMicrocode& m : {plainMicrocode, hMicrocode, plainMicrocode}) {
        use(m);
        state.rsp.modelViewStack[0] = Lumora::Math::identityMatrix();
        state.rsp.mergedProjectionStack[0] = Lumora::Math::identityMatrix();
        state.rsp.modelViewStack[0][0][0] = 3.0f;
        state.rsp.modelViewProjection = {};
        testkit::DisplayListWriter list(sandbox.data(), listAddress);
        list.add({f3dex2::special1(2), f3dex2::special1(1), f3dex2::end_display_list()});
        walk(list);
        const bool hVariant = m.name == hMicrocode.name;
        EXPECT_EQ(state.rsp.modelViewProjection[0][0], hVariant ? 3.0f : 0.0f) << m.name;
    }
}

// The clip ratios are set to 5 first, so finding 2 afterwards shows that reloading the current
// microcode ran its load function.
TEST_F(F3DEX2FrameTest, LoadingTheSameMicrocodeRunsOnlyItsLoadFunction) {
    use(plainMicrocode);
    state.rsp.setClipRatios(5);
    testkit::DisplayListWriter list(sandbox.data(), listAddress);
    list.add({f3dex2::rdp_half1(plainMicrocode.data), f3dex2::load_microcode(plainMicrocode.text),
              f3dex2::triangle(0, 1, 2), f3dex2::end_display_list()});
    // The triangle after the load uses vertices 0 to 2, so three are loaded before the walk.
    loadVertices(3);
    walk(list);
    EXPECT_EQ(state.rsp.clipRatios[0], 2) << "the load function ran";
    EXPECT_EQ(workload().drawData.faceIndices.size(), 3u) << "the list goes on after the load";
}

TEST_F(F3DEX2FrameTest, AWalkLeavesTheApplicationsTaskTimerToMeasureFromMarkToMark) {
    // The application marks its timer once per task, just before the walk: the next mark
    // logs the whole interval, walk included.
    Lumora::ProfilingTimer taskTimer(4);
    Lumora::StateSetup setup = state.ext();
    setup.displayListTimer = &taskTimer;
    state.setup(setup);
    use(plainMicrocode);
    testkit::DisplayListWriter list(sandbox.data(), listAddress);
    list.add({f3dex2::end_display_list()});
    // The application marks the timer just before the walk, as the comment above describes.
    taskTimer.markFrame();
    walk(list);
    // The sleep lies between the two marks, so the logged interval must be at least 20 ms whatever
    // the walk did to the timer.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    taskTimer.markFrame();
    const std::vector<double>& logged = taskTimer.values();
    // Reads the slot just before historyIndex, wrapping around: with historyIndex 0 and four
    // slots, that is slot 3.
    EXPECT_GE(logged[(taskTimer.historyIndex() + logged.size() - 1) % logged.size()], 20.0);
}

// The list starts under the plain microcode and loads the 2D one partway through, so the command
// after the load must be decoded by the 2D microcode.
TEST_F(F3DEX2FrameTest, AMicrocodeLoadedInsideAListDecodesTheRestOfIt) {
    use(plainMicrocode);
    testkit::DisplayListWriter list(sandbox.data(), listAddress);
    list.add({f3dex2::rdp_half1(spriteMicrocode.data), f3dex2::load_microcode(spriteMicrocode.text),
              testkit::s2dex2::object_render_mode(8), f3dex2::end_display_list()});
    walk(list);
    ASSERT_NE(interpreter.currentGBI(), nullptr);
    EXPECT_EQ(interpreter.currentGBI()->family, Lumora::GBIFamily::S2DEX2);
    EXPECT_EQ(state.rsp.objRenderMode, 8u) << "0x0B is a command of the 2D microcode only";
}

}  // namespace
