/*
 * Tests the extended command set. A magic no-op on the load-microcode byte binds the set to an
 * opcode byte until the next full sync, and the no-op's other modes write markers or move the
 * walk. The dispatcher is also run directly on commands built from extendedByte and an index.
 * Those tests check how many 8-byte units each command consumes and what the alignment,
 * matrix-group, colour-stack and aligned-rectangle commands store.
 */
#include "lumora/interpreter/extended_commands.hpp"
#include "walk_fixture.hpp"

namespace {

namespace Ext = Lumora::ExtendedCommands;

constexpr std::uint32_t extendedByte = 0x64;
constexpr std::uint32_t extendedBase = 0x100000;

class ExtendedCommandTest : public lumora_interpreter_testing::WalkFixture {
protected:
    // The walks rely on the flow set's 0x01 commands, whose w1 ran() collects, and on 0xDF, which
    // ends a list.
    void SetUp() override {
        WalkFixture::SetUp();
        loadFlowCommandSet();
    }
    // Runs the words as one extended command through the dispatcher; returns where it left
    // the command address.
    std::uint32_t run(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> words) {
        writeList(extendedBase, words);
        std::uint32_t address = extendedBase;
        Lumora::GBIExtended::dispatch(state, address);
        return address;
    }
    // Runs the no-op handler alone; the magic in w0 is what lets it read an extended mode from w1.
    std::uint32_t noOp(std::uint32_t w0, std::uint32_t w1) {
        write(extendedBase, w0, w1);
        std::uint32_t address = extendedBase;
        Lumora::GBIHandlers::noOp(state, address);
        return address;
    }
    // The opcode byte goes in the top 8 bits and the index in the low 24, so 0xFFFFFF is the
    // largest index.
    static constexpr std::uint32_t command(std::uint32_t index) { return extendedByte << 24 | index; }
};

TEST_F(ExtendedCommandTest, TheMagicNoOpEnablesTheSetUntilTheNextFullSync) {
    // The F3DEX2 load-microcode byte runs the extended commands instead.
    writeList(extendedBase, {{0xE0000000 | Ext::magic, Ext::enableWord(0xDD)},
                             {0xDD000000 | Ext::SetRefreshRate, 20},
                             {0xDF000000, 0}});
    walk(extendedBase);
    // Enabling bound the set to 0xDD, so the next command ran as SetRefreshRate; fullSync then
    // drops both the binding and the override, which returns to -1.
    EXPECT_EQ(interpreter->extendedOpcode, 0xDD);
    EXPECT_EQ(state.extended.frameRateOverride, 20);
    state.fullSync();
    EXPECT_EQ(interpreter->extendedOpcode, 0);
    EXPECT_EQ(state.extended.frameRateOverride, -1);

    // Enabling and then disabling through the no-op handler leaves no binding.
    noOp(Ext::magic, Ext::enableWord(0x64));
    noOp(Ext::magic, Ext::Disable << Ext::modeShift);
    EXPECT_EQ(interpreter->extendedOpcode, 0);
}

TEST_F(ExtendedCommandTest, ANoOpWithoutTheMagicDoesNothing) {
    for (std::uint32_t w1 : {Ext::enableWord(0x64), 0x00100000u, 0x40100000u}) {
        // With w0 not the magic, even a w1 that would enable the set is ignored, and the command
        // stays as written.
        const std::uint32_t address = noOp(0xE04C554D, w1);
        EXPECT_EQ(address, extendedBase);
        EXPECT_EQ(interpreter->extendedOpcode, 0);
        EXPECT_EQ(state.rdram().readU32(0x100000), 0xE04C554Du);
    }
}

TEST_F(ExtendedCommandTest, TheMarkerWritesOneThroughTheViewOnly) {
    state.rsp.setSegment(6, 0x200000);
    // Segment 6 at 0x200000 plus 0x10 puts the 1 at 0x200010, and the words on either side stay 0.
    noOp(Ext::magic, Ext::Marker << Ext::modeShift | 0x06000010);
    EXPECT_EQ(state.rdram().readU32(0x200010), 1u);
    EXPECT_EQ(state.rdram().readU32(0x20000C), 0u);
    EXPECT_EQ(state.rdram().readU32(0x200014), 0u);

    // Under extended addressing a segment base with bit 31 resolves near 0x7FFFFFFF, far
    // outside RDRAM: nothing is written.
    state.setExtendedAddressing(true);
    state.rsp.setSegment(0xF, 0xFFFFFFF0);
    write(extendedBase, Ext::magic, Ext::Marker << Ext::modeShift | 0x0F000008);
    // Hashing the whole sandbox before and after shows that no byte anywhere changed.
    const std::uint64_t before = XXH3_64bits(sandbox.data(), sandbox.size());
    std::uint32_t address = extendedBase;
    Lumora::GBIHandlers::noOp(state, address);
    EXPECT_EQ(XXH3_64bits(sandbox.data(), sandbox.size()), before);
}

TEST_F(ExtendedCommandTest, CallAndBranchModesMoveTheWalk) {
    writeList(0x180000, {{0x01000000, 2}, {0xDF000000, 0}});
    writeList(0x190000, {{0x01000000, 4}, {0xDF000000, 0}});
    writeList(extendedBase, {{0xE0000000 | Ext::magic, Ext::Call << Ext::modeShift | 0x180000},
                             {0x01000000, 3},
                             {0xE0000000 | Ext::magic, Ext::Branch << Ext::modeShift | 0x190000},
                             {0x01000000, 99}});
    walk(extendedBase);
    // Call runs 2 at 0x180000 and returns to run 3. Branch runs 4, and its end finishes the walk,
    // so 99 never runs.
    EXPECT_EQ(ran(), (std::vector<std::uint32_t>{2, 3, 4}));
}

TEST_F(ExtendedCommandTest, IndicesFrom53OnDoNothingAndTakeOneUnit) {
    const Lumora::RectAlign before = state.rdp.rectAlign;
    // Index 53 and the top index both leave the address on the first unit and the alignment
    // untouched, though a second unit follows.
    EXPECT_EQ(run({{command(53), 0x00100010}, {0x00100010, 0x00100010}}), extendedBase);
    EXPECT_EQ(run({{command(0xFFFFFF), 0x00100010}}), extendedBase);
    EXPECT_EQ(state.rdp.rectAlign, before);
}

TEST_F(ExtendedCommandTest, LongerCommandsEndOnTheirLastUnit) {
    struct Case {
        std::uint32_t index;
        std::uint32_t units;
    };
    for (const Case& c : {Case{Ext::TexRectAligned, 3}, Case{Ext::FillRectAligned, 2}, Case{Ext::SetScissorAligned, 2},
                          Case{Ext::SetRectAlign, 2}, Case{Ext::SetScissorAlign, 3}, Case{Ext::SetMatrixGroup, 2},
                          Case{Ext::ExtendedVertex, 2}, Case{Ext::MatrixFloat, 2}, Case{Ext::SetVertexOverride, 2},
                          Case{Ext::PushScissor, 1}, Case{Ext::RectAutoAlign, 1}}) {
        // The address ends on the last unit, 8 × (units - 1) past the start, so the walk's own
        // step moves past the whole command.
        EXPECT_EQ(run({{command(c.index), 0}, {0, 0}, {0, 0}}), extendedBase + 8 * (c.units - 1)) << c.index;
    }
}

TEST_F(ExtendedCommandTest, AlignmentRecordsTakeTheirOriginsOffsetsAndBounds) {
    // w1 holds the right origin from bit 12 up and the left one in the low 12 bits. The second
    // unit's halves are signed offsets (0xFFFC is -4 and 0xFFF8 is -8), and the third unit holds
    // the bounds as 16-bit halves.
    run({{command(Ext::SetScissorAlign), 0x100u << 12 | 0x80}, {0xFFFC0008, 0x0004FFF8}, {0x00000010, 0x05000400}});
    const Lumora::RectAlign& align = state.rdp.scissorAlign;
    EXPECT_EQ(align.leftOrigin, 0x80);
    EXPECT_EQ(align.rightOrigin, 0x100);
    EXPECT_EQ(std::vector<int>({align.ulxOffset, align.ulyOffset, align.lrxOffset, align.lryOffset}),
              std::vector<int>({-4, 8, 4, -8}));
    EXPECT_EQ(std::vector<int>({align.minX, align.minY, align.maxX, align.maxY}),
              std::vector<int>({0, 0x10, 0x500, 0x400}));
}

TEST_F(ExtendedCommandTest, TheMatrixGroupWordFillsEveryComponent) {
    // push, model-view, decompose; each 2-bit component a different value.
    const std::uint32_t components = 1u | 1u << 2 | 1u << 3 | 2u << 5 | 3u << 7 | 1u << 9 | 2u << 11 | 3u << 13 |
                                     1u << 15 | 2u << 17 | 1u << 19 | 3u << 20 | 2u << 22 | 1u << 24;
    const std::int32_t depth = state.rsp.worldGroups.size;
    // The group is pushed at the old depth with the id 0xCAFE taken from w1; the second unit's
    // word carries the flags and components.
    run({{command(Ext::SetMatrixGroup), 0xCAFE}, {components, 0}});
    EXPECT_EQ(state.rsp.worldGroups.size, depth + 1);
    const Lumora::MatrixGroup& g = state.rsp.worldGroups.entries[static_cast<std::size_t>(depth)];
    EXPECT_EQ(g.id, 0xCAFEu);
    EXPECT_EQ(std::vector<int>({g.decompose, g.position, g.rotation, g.scale, g.skew, g.perspective, g.vertex, g.tile,
                                g.order, g.editable, g.aspect, g.texcoord, g.lookAt}),
              std::vector<int>({1, 1, 2, 3, 1, 2, 3, 1, 2, 1, 3, 2, 1}));
}

TEST_F(ExtendedCommandTest, PopsAtDepthOneKeepTheValue) {
    state.rdp.setEnvColor(0x11223344);
    const Lumora::Color env = state.rdp.envStack.current();
    // A pop with only one entry keeps the current colour; after a push, setting 0 and popping
    // restores the pushed colour.
    run({{command(Ext::PopEnvColor), 0}});
    EXPECT_EQ(state.rdp.envStack.current(), env);
    run({{command(Ext::PushEnvColor), 0}});
    state.rdp.setEnvColor(0);
    run({{command(Ext::PopEnvColor), 0}});
    EXPECT_EQ(state.rdp.envStack.current(), env);
}

TEST_F(ExtendedCommandTest, TheAlignedRectangleFlipsOnlyByItsOwnBit) {
    state.rdp.setColorImage(0, 2, 320, 0x300000);
    state.rdp.setScissor(0, 0, 0, 1280, 960);
    const auto texcoordOfVertex1 = [&] {
        const std::vector<float>& tc = workload().drawData.triTcFloats;
        // Reads the coordinates the lambda names vertex 1, counted back from the end of the
        // triangle coordinates the last rectangle added.
        return std::make_pair(tc[tc.size() - 10], tc[tc.size() - 9]);
    };
    // Left origin 0x7FF has bit 7 of w1 set; the rectangle must not flip for it.
    const std::uint32_t noOrigins = 0x7FFu << 3 | 0x7FFu << 15;
    run({{command(Ext::TexRectAligned), noOrigins}, {0, 40u << 16 | 80}, {0, 0x04000400}});
    const auto plain = texcoordOfVertex1();
    // Bit 27 of w1 is the flip; it swaps that vertex's two coordinates, so (10, 0) becomes (0,
    // 10).
    run({{command(Ext::TexRectAligned), noOrigins | 1u << 27}, {0, 40u << 16 | 80}, {0, 0x04000400}});
    const auto flipped = texcoordOfVertex1();
    EXPECT_EQ(plain, std::make_pair(10.0f, 0.0f));
    EXPECT_EQ(flipped, std::make_pair(0.0f, 10.0f));
}

}  // namespace
