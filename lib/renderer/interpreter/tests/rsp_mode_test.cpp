/*
 * Exercises the RSP's mode state through the shared state fixture: geometry-mode and other-mode
 * words and their stacks, texture, segment and image settings, the near-clipping switch, and the
 * world and view-projection matrix groups. Each test calls RSP methods directly and checks the
 * RSP's own fields, what reaches the RDP, the changed-attribute bits or the current workload's
 * draw data. Matrix-group tests set modelViewProjectionChanged before each updateTransforms call
 * so that the transforms are sent again.
 */
#include "lumora/interpreter/draw_attribute.hpp"
#include "state_fixture.hpp"

namespace {

class RSPModeTest : public lumora_interpreter_testing::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        // Cleared after the base setup so raised() reports only bits set by the test's own calls.
        state.changedAttributes = 0;
    }
    // True when bit number attribute of changedAttributes is set, so attribute 3 tests the mask
    // 0x8.
    bool raised(std::uint32_t attribute) const { return (state.changedAttributes >> attribute & 1u) != 0; }
    // The default group with only position and editable replaced; the tests pass 0, 1 or 2 for
    // position and 0 or 1 for editable.
    Lumora::MatrixGroup settings(std::uint8_t position, std::uint8_t editable) {
        Lumora::MatrixGroup group = Lumora::MatrixGroup::defaults();
        group.position = position;
        group.editable = editable;
        return group;
    }

    Lumora::RSP& rsp = state.rsp;
};

TEST_F(RSPModeTest, GeometryModeBitsAndTheirStack) {
    // The word already holds 0x00800000, so OR-ing in 0xF000 gives 0x0080F000.
    rsp.setGeometryMode(0x0000F000);
    EXPECT_EQ(rsp.geometryModeStack[0], 0x0080F000u);
    EXPECT_TRUE(raised(Lumora::DrawAttribute::GeometryMode));
    rsp.pushGeometryMode();
    // This works on the pushed copy in slot 1: 0x0080F000 without the bits of 0x00803000 leaves
    // 0x0000C000.
    rsp.clearGeometryMode(0x00803000);
    EXPECT_EQ(rsp.geometryModeStack[1], 0x0000C000u);
    // The first word is ANDed and the second ORed in: 0xC000 & 0x4000 = 0x4000, and adding 0x4
    // gives 0x4004.
    rsp.modifyGeometryMode(0x00004000, 0x00000004);
    EXPECT_EQ(rsp.geometryModeStack[1], 0x00004004u);
    // Twenty pushes stop at 16 entries and twenty pops stop at one, so slot 0 keeps the value set
    // above.
    for (int i = 0; i < 20; ++i) rsp.pushGeometryMode();
    EXPECT_EQ(rsp.geometryModeStackSize, 16);
    for (int i = 0; i < 20; ++i) rsp.popGeometryMode();
    EXPECT_EQ(rsp.geometryModeStackSize, 1);
    EXPECT_EQ(rsp.geometryModeStack[0], 0x0080F000u);
}

// Field lengths and shifts come from display lists: only bits inside the word change.
TEST_F(RSPModeTest, OtherModeFieldsReplaceTheirBitsInsideTheWord) {
    // Every row starts from a low word of 0xFFFFFFFF. Length 2 at shift 4 masks 0x30, so bit 4 is
    // cleared and bit 5 set, giving 0xFFFFFFEF. Length 40 at shift 8 is cut to bits 8 to 31, which
    // leaves 0xFF | 0x100.
    const struct {
        std::uint32_t length, shift, bits, low;
    } cases[] = {
        {32, 0, 0x12345678, 0x12345678},     // the whole word
        {2, 4, 0x20, 0xFFFFFFEF},            // bits 4 and 5
        {40, 8, 0x100, 0x000001FF},          // reaches past bit 31
        {256, 0, 0xA5, 0xA5},                // a length beyond any shift width
        {255, 255, 0, 0xFFFFFFFF},           // a shift beyond the word changes nothing
        {0, 3, 0, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        // The arguments are high then low. Both are reset each round so that no case builds on the
        // one before.
        rsp.setOtherMode(0x00ABCDEF, 0xFFFFFFFF);
        rsp.setOtherModeL(c.length, c.shift, c.bits);
        EXPECT_EQ(rsp.otherModeStack[0].low, c.low) << c.length << " << " << c.shift;
        EXPECT_EQ(state.rdp.otherModeLow, c.low);
        EXPECT_EQ(state.rdp.otherModeHigh, 0x00ABCDEFu);
    }
    // Bits 20 to 23 of 0x00ABCDEF become 3: 0x00ABCDEF & ~0x00F00000 | 0x00300000 = 0x003BCDEF.
    rsp.setOtherModeH(4, 20, 0x00300000);
    EXPECT_EQ(rsp.otherModeStack[0].high, 0x003BCDEFu);
    EXPECT_EQ(state.rdp.otherModeHigh, 0x003BCDEFu);
}

TEST_F(RSPModeTest, PoppingAnOtherModeSendsTheTopToTheRDPAgain) {
    rsp.setOtherMode(0x00000010, 0x00000020);
    rsp.pushOtherMode();
    rsp.otherModeStack[1].low = 0x40;  // a change the RDP was not told about
    // The RDP gets other values, so only the pop can bring back 0x10 and 0x20.
    state.rdp.setOtherMode(0x99, 0x99);
    rsp.popOtherMode();
    EXPECT_EQ(state.rdp.otherModeHigh, 0x10u);
    EXPECT_EQ(state.rdp.otherModeLow, 0x20u);
    // A pop with one entry left keeps that entry.
    rsp.popOtherMode();
    EXPECT_EQ(rsp.otherModeStackSize, 1);
}

TEST_F(RSPModeTest, SmallSettings) {
    // The tile comes from the third argument and scale T from the fifth, and no attribute bit is
    // raised.
    rsp.setTexture(9, 2, 1, 0x8000, 0x4000);
    EXPECT_EQ(rsp.textureTile, 1);
    EXPECT_EQ(rsp.textureLevels, 3);
    EXPECT_EQ(rsp.textureScaleT, 0x4000);
    EXPECT_EQ(state.changedAttributes, 0u) << "the triangle path compares the texture settings";
    rsp.setObjRenderMode(0x11);
    EXPECT_TRUE(raised(Lumora::DrawAttribute::MicrocodeWord));

    // Each image address resolves to segment 2's base plus the low 24 bits, for example 0x00100000
    // + 0x400.
    rsp.setSegment(2, 0x00100000);
    rsp.setColorImage(0, 2, 320, 0x02000400);
    EXPECT_EQ(state.rdp.colorImage.address, 0x00100400u);
    rsp.setDepthImage(0x02000800);
    EXPECT_EQ(state.rdp.depthImageAddress, 0x00100800u);
    rsp.setTextureImage(0, 2, 32, 0x02000C04);
    EXPECT_EQ(state.rdp.textureImage.address, 0x00100C04u) << "images are not aligned to 8 bytes";
}

TEST_F(RSPModeTest, NearClippingChangesFlushOnlyWhenTheValueChanges) {
    state.drawCall.triangleCount = 2;
    // Setting false leaves the pending triangles alone and flushes nothing, so false is the
    // current value here.
    rsp.setNoNearClipping(false);
    EXPECT_EQ(state.drawCall.triangleCount, 2);
    EXPECT_EQ(workload().drawCallCount, 0u);
    // Switching to true ends the pending draw call: the workload gains one draw call and the
    // triangle count starts over.
    rsp.setNoNearClipping(true);
    EXPECT_EQ(state.drawCall.triangleCount, 0);
    EXPECT_EQ(workload().drawCallCount, 1u);
    EXPECT_EQ(rsp.noNearClipping, 1);
}

TEST_F(RSPModeTest, MatrixGroupsArePushedOnceAndPoppedToOne) {
    // The arguments are id, push, view-projection rather than world, settings and edit. Two pushes
    // on top of the default group make three entries.
    rsp.setMatrixGroup(0x10, true, false, settings(1, 0), false);
    rsp.setMatrixGroup(0x20, true, false, settings(0, 1), false);
    EXPECT_EQ(rsp.worldGroups.size, 3);
    rsp.modelViewProjectionChanged = 1;
    rsp.updateTransforms();
    const Lumora::DrawData& data = workload().drawData;
    ASSERT_EQ(data.matrixGroups.size(), 2u) << "the default group and the top one";
    EXPECT_EQ(data.matrixGroups[1].id, 0x20u);
    EXPECT_EQ(data.worldGroupIndices.back(), 1u);
    rsp.modelViewProjectionChanged = 1;
    // A second update with the same top group adds no group.
    rsp.updateTransforms();
    EXPECT_EQ(data.matrixGroups.size(), 2u);

    // Popping 5 stops at the default entry and marks the world groups changed.
    rsp.popMatrixGroup(5, false);
    EXPECT_EQ(rsp.worldGroups.size, 1);
    EXPECT_EQ(rsp.worldGroups.changed, 1);
    // Without push, the top view-projection entry is replaced rather than added.
    rsp.setMatrixGroup(0x30, false, true, settings(1, 0), false);
    EXPECT_EQ(rsp.viewProjGroups.size, 1);
    EXPECT_EQ(rsp.viewProjGroups.entries[0].id, 0x30u);
    for (int i = 0; i < 300; ++i) rsp.setMatrixGroup(0x40, true, true, settings(1, 0), false);
    EXPECT_EQ(rsp.viewProjGroups.size, 256);
}

TEST_F(RSPModeTest, EditsReachOnlyEditableGroupsOfTheTransformsAtTheAddress) {
    // Transforms take the model-view physical address in effect when updateTransforms runs, so
    // group 0x50 goes with 0x2000 and group 0x60 with 0x3000.
    rsp.modelViewPhysicalAddresses[0] = 0x2000;
    rsp.setMatrixGroup(0x50, false, false, settings(1, 1), false);
    rsp.modelViewProjectionChanged = 1;
    rsp.updateTransforms();
    rsp.modelViewPhysicalAddresses[0] = 0x3000;
    rsp.setMatrixGroup(0x60, false, false, settings(1, 0), false);
    rsp.modelViewProjectionChanged = 1;
    rsp.updateTransforms();
    const Lumora::DrawData& data = workload().drawData;
    ASSERT_EQ(data.matrixGroups.size(), 3u);

    // With the edit flag, the first argument is a transform address. The editable group at 0x2000
    // takes position 0 and editable 0, and keeps its id.
    rsp.setMatrixGroup(0x2000, false, false, settings(0, 0), true);
    EXPECT_EQ(data.matrixGroups[1].position, 0);
    EXPECT_EQ(data.matrixGroups[1].editable, 0) << "the new editable value replaces the old";
    EXPECT_EQ(data.matrixGroups[1].id, 0x50u);
    rsp.setMatrixGroup(0x2000, false, false, settings(2, 1), true);
    EXPECT_EQ(data.matrixGroups[1].position, 0) << "no longer editable";
    // Group 0x60 was never editable, so its position 1 stays.
    rsp.setMatrixGroup(0x3000, false, false, settings(0, 1), true);
    EXPECT_EQ(data.matrixGroups[2].position, 1);
    // No transform uses 0x4000, so the world groups are not marked changed.
    rsp.setMatrixGroup(0x4000, false, false, settings(0, 1), true);
    EXPECT_EQ(rsp.worldGroups.changed, 0);
}

}  // namespace
