/*
 * Runs the RSP on its own State, built over a zeroed RDRAM buffer, without any fixture helpers.
 * The tests cover resolving segmented addresses with and without extended addressing, what reset
 * and resetExtended restore or keep, and how setGBI copies a command set's near-clipping flag and
 * family constants into the RSP's masks.
 */
#include <vector>

#include <gtest/gtest.h>

#include "lumora/interpreter/state.hpp"

namespace {

using Lumora::GBI;
using Lumora::GBIFamily;
using Lumora::RSP;

class RSPTest : public ::testing::Test {
protected:
    // Full-size zeroed RDRAM, so a resolved address below rdramSize reads zeros unless a test
    // writes there.
    std::vector<std::uint8_t> sandbox = std::vector<std::uint8_t>(Lumora::State::rdramSize, 0);
    std::uint32_t miIntr = 0;
    // Holds pointers into sandbox and miIntr, so both must be declared above it to be built first.
    Lumora::State state{sandbox.data(), &miIntr, nullptr};
    RSP& rsp = state.rsp;
};

TEST_F(RSPTest, SegmentSumsAreAlignedToEightBytesBelowSixteenMiB) {
    // 0x00123456 + 0x10 = 0x00123466. fromSegmented rounds this down to a multiple of 8, giving
    // 0x00123460, and the unmasked form does not.
    rsp.setSegment(6, 0x00123456);  // 6 above a multiple of 8
    EXPECT_EQ(rsp.fromSegmented(0x06000010), 0x00123460u);
    EXPECT_EQ(rsp.fromSegmentedUnmasked(0x06000010), 0x00123466u);
    // 0x80FFFFF8 + 0x10 = 0x81000008, and keeping the low 24 bits gives 0x000008.
    rsp.setSegment(1, 0x80FFFFF8);  // a base is stored unmasked, the sum is masked
    EXPECT_EQ(rsp.fromSegmented(0x01000010), 0x00000008u);
}

struct AddressingCase {
    bool extended;
    std::uint32_t address;
    std::uint32_t resolved;
};

TEST_F(RSPTest, ExtendedAddressingKeepsThirtyOneBitsOfAddressesWithBitThirtyOne) {
    rsp.setSegment(0, 0x1000);
    // Segment 0 has base 0x1000, so the rows that use the segment table give 0x1000 + 0x654323 =
    // 0x655323, aligned down to 0x655320.
    const AddressingCase cases[] = {
        {true, 0x80654323, 0x00654323},   // bit 31 dropped, no alignment
        {false, 0x80654323, 0x00655320},  // segment 0 plus the low 24 bits, aligned
        {true, 0x00654323, 0x00655320},   // without bit 31 the segment table applies
        {true, 0xFFFFFFFF, 0x7FFFFFFF},   // beyond RDRAM: readers get zeros from the view
    };
    for (const AddressingCase& c : cases) {
        state.setExtendedAddressing(c.extended);
        EXPECT_EQ(rsp.fromSegmented(c.address), c.resolved) << std::hex << c.address << " extended " << c.extended;
    }
}

TEST_F(RSPTest, ResetRestoresTheTaskDefaults) {
    // Every field is first moved off its default, so each expectation below shows that reset wrote
    // it.
    rsp.otherModeStack[0] = {1, 2};
    rsp.geometryModeStack[0] = 5;
    rsp.clipRatios = {2, 2, -2, -2};
    rsp.modelViewStack[0][0][0] = 3.0f;
    rsp.modelViewStackSize = 4;
    rsp.projectionIndex = 7;
    rsp.setSegment(3, 0x100);
    rsp.fogChanged = 0;
    rsp.reset();
    EXPECT_EQ(rsp.otherModeStack[0].low, 0u);
    EXPECT_EQ(rsp.otherModeStack[0].high, 0x00080CFFu);
    EXPECT_EQ(rsp.geometryModeStack[0], 0x00800000u);
    EXPECT_EQ(rsp.clipRatios, (std::array<std::int16_t, 4>{1, 1, -1, -1}));
    // Reset leaves the stack's matrices all zero, not the identity.
    EXPECT_EQ(rsp.modelViewStack[0], Lumora::Matrix4{}) << "vertices before any matrix land at the origin";
    EXPECT_EQ(rsp.mergedProjectionStack[0], Lumora::Matrix4{});
    EXPECT_EQ(rsp.modelViewStackSize, 1);
    EXPECT_EQ(rsp.projectionIndex, -1);
    EXPECT_EQ(rsp.segments[3], 0u);
    EXPECT_EQ(rsp.fogChanged, 1);
    // viewportOrigin and splitProduct are restored as well, to 2048 and to the identity.
    EXPECT_EQ(rsp.viewportOrigin, 2048);
    EXPECT_EQ(rsp.splitProduct, Lumora::Math::identityMatrix());
}

TEST_F(RSPTest, ResetExtendedLeavesTheClassicStateAlone) {
    // Classic fields get values that must survive: matrices, lights, light count, segments and
    // vertex slots.
    rsp.modelViewStack[0][1][2] = 4.0f;
    rsp.lights[2][0] = 0x80;
    rsp.lightCount = 2;
    rsp.setSegment(5, 0x2000);
    rsp.vertexSlots[9][3] = 0x11;
    // The fields set from here on are the ones resetExtended restores.
    rsp.vertexRectMode = 1;
    rsp.viewportOrigin = 0x400;
    rsp.worldGroups.size = 3;
    rsp.worldGroups.entries[0].id = 42;
    rsp.viewSplit[0][0] = 2.0f;
    rsp.forceBranch = 1;
    rsp.vertexOverrides[1].enabled = 1;
    rsp.resetExtended();
    EXPECT_EQ(rsp.modelViewStack[0][1][2], 4.0f);
    EXPECT_EQ(rsp.lights[2][0], 0x80);
    EXPECT_EQ(rsp.lightCount, 2);
    EXPECT_EQ(rsp.segments[5], 0x2000u);
    EXPECT_EQ(rsp.vertexSlots[9][3], 0x11);
    EXPECT_EQ(rsp.vertexRectMode, 0);
    EXPECT_EQ(rsp.viewportOrigin, 2048);
    EXPECT_EQ(rsp.worldGroups.size, 1);
    EXPECT_EQ(rsp.worldGroups.entries[0], Lumora::MatrixGroup::defaults());
    EXPECT_EQ(rsp.viewSplit, Lumora::Math::identityMatrix());
    EXPECT_EQ(rsp.forceBranch, 0);
    EXPECT_EQ(rsp.vertexOverrides[1].enabled, 0);
}

TEST_F(RSPTest, SetGBICopiesTheNearClippingByteAndTheFamilyConstants) {
    GBI f3dex2;
    f3dex2.family = GBIFamily::F3DEX2;
    f3dex2.constants = Lumora::gbiConstants(GBIFamily::F3DEX2);
    // The second flag byte becomes noNearClipping.
    f3dex2.flags = {0, 1, 0, 0};
    rsp.setGBI(f3dex2);
    EXPECT_EQ(rsp.noNearClipping, 1);
    EXPECT_EQ(rsp.cullBothMask, 0x600u);
    EXPECT_EQ(rsp.cullFrontValue, 0x200u);
    EXPECT_EQ(rsp.matrixProjectionBit, 0x4u);
    EXPECT_EQ(rsp.matrixLoadBit, 0x2u);
    EXPECT_EQ(rsp.matrixPushBit, 0x1u);
    EXPECT_EQ(rsp.shadingSmoothMask, 0x200000u);

    // family is left at its default here. The masks follow the F3DEX constants passed in, and the
    // default flags turn noNearClipping back to 0.
    GBI f3d;
    f3d.constants = Lumora::gbiConstants(GBIFamily::F3DEX);
    rsp.setGBI(f3d);
    EXPECT_EQ(rsp.noNearClipping, 0);
    EXPECT_EQ(rsp.cullBothMask, 0x3000u);
    EXPECT_EQ(rsp.cullFrontValue, 0x1000u);
    EXPECT_EQ(rsp.matrixProjectionBit, 0x1u);
    EXPECT_EQ(rsp.matrixPushBit, 0x4u);
    EXPECT_EQ(rsp.shadingSmoothMask, 0x200u);
}

TEST(GBIConstants, FamiliesTakeTheirStyleAndTheRDPSetHasNone) {
    // The F3DEX2-style families share CullBoth 0x600, the older families share TextureEnable 0x2,
    // and the RDP set has an empty table.
    for (GBIFamily family : {GBIFamily::F3DZEX2, GBIFamily::L3DEX2, GBIFamily::S2DEX2}) {
        EXPECT_EQ(Lumora::gbiConstants(family).at(Lumora::GBIConstant::CullBoth), 0x600u);
    }
    for (GBIFamily family : {GBIFamily::F3D, GBIFamily::F3DGE007, GBIFamily::L3DEX, GBIFamily::S2DEX}) {
        EXPECT_EQ(Lumora::gbiConstants(family).at(Lumora::GBIConstant::TextureEnable), 0x2u);
    }
    EXPECT_TRUE(Lumora::gbiConstants(GBIFamily::RDP).empty());
}

}  // namespace
