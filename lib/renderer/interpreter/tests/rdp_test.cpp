/*
 * Unit-tests the RDP's register setters on a bare State built over a zeroed RDRAM sandbox. The
 * tests check which setters raise change flags and attribute bits, and when, and how image
 * addresses are masked. They also check how attribute stacks bound their depth, how scissor
 * origins and limits move edges, and how command fields convert to floats. The last tests check
 * what the two resets clear and how long raw commands are. raised reads one bit of
 * changedAttributes, which SetUp and some tests clear before the calls under check.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "lumora/interpreter/draw_attribute.hpp"
#include "lumora/interpreter/state.hpp"

namespace {

using Lumora::RDP;
using Lumora::RectAlign;

class RDPTest : public ::testing::Test {
protected:
    void SetUp() override { state.changedAttributes = 0; }
    // attribute is a bit index into changedAttributes.
    bool raised(std::uint32_t attribute) const { return (state.changedAttributes >> attribute & 1u) != 0; }

    std::vector<std::uint8_t> sandbox = std::vector<std::uint8_t>(Lumora::State::rdramSize, 0);
    std::uint32_t miIntr = 0;
    Lumora::State state{sandbox.data(), &miIntr, nullptr};
    RDP& rdp = state.rdp;
};

TEST_F(RDPTest, AnUnchangedColourImageKeepsItsFlag) {
    rdp.setColorImage(0, 2, 320, 0x100000);
    EXPECT_TRUE(rdp.colorImageChanged);
    // Cleared by hand to see whether an identical call sets it again.
    rdp.colorImageChanged = false;
    rdp.setColorImage(0, 2, 320, 0x100000);
    EXPECT_FALSE(rdp.colorImageChanged);
    // A change of width alone counts as a change.
    rdp.setColorImage(0, 2, 640, 0x100000);
    EXPECT_TRUE(rdp.colorImageChanged);

    rdp.setDepthImage(0x200000);
    rdp.depthImageChanged = false;
    rdp.setDepthImage(0x200000);
    EXPECT_FALSE(rdp.depthImageChanged);
}

struct MaskCase {
    bool extended;
    std::uint32_t address;
    std::uint32_t masked;
};

TEST_F(RDPTest, ImageAddressesKeepTwentyFourBitsOrThirtyOneWithExtendedAddressing) {
    // Without extended addressing, 24 bits are kept. With it, an address with bit 31 set keeps 31
    // bits, so 0x81123456 becomes 0x01123456.
    const MaskCase cases[] = {
        {false, 0x80123456, 0x00123456},
        {true, 0x80123456, 0x00123456},
        {false, 0x81123456, 0x00123456},
        {true, 0x81123456, 0x01123456},
        {true, 0x41123456, 0x00123456},  // without bit 31 the 24-bit mask holds
    };
    for (const MaskCase& c : cases) {
        state.setExtendedAddressing(c.extended);
        rdp.setColorImage(0, 2, 320, c.address);
        rdp.setDepthImage(c.address);
        rdp.setTextureImage(0, 2, 32, c.address);
        EXPECT_EQ(rdp.colorImage.address, c.masked) << std::hex << c.address << " extended " << c.extended;
        EXPECT_EQ(rdp.depthImageAddress, c.masked);
        EXPECT_EQ(rdp.textureImage.address, c.masked);
    }
}

TEST_F(RDPTest, StacksStopAtSixteenAndPopDownToOne) {
    rdp.setEnvColor(0xFF000000);
    // Sixteen pushes from depth 1 stop at 16, so the last push is ignored.
    for (int i = 0; i < 16; ++i) rdp.pushEnvColor();
    EXPECT_EQ(rdp.envStack.depth, 16);
    rdp.setEnvColor(0x00FF0000);  // writes entry 16
    state.changedAttributes = 0;
    for (int i = 0; i < 17; ++i) rdp.popEnvColor();
    EXPECT_EQ(rdp.envStack.depth, 1);
    // The colour set before the pushes is back: 0xFF000000 reads as red 1.
    EXPECT_EQ(rdp.envStack.current(), (Lumora::Color{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(raised(Lumora::DrawAttribute::EnvColor));

    state.changedAttributes = 0;
    rdp.popEnvColor();
    rdp.pushEnvColor();
    EXPECT_EQ(state.changedAttributes, 0u) << "a push or a pop at the bottom changes nothing";
}

TEST_F(RDPTest, ScissorOriginsMoveEdgesByTheImageWidth) {
    rdp.setColorImage(0, 2, 320, 0);
    RectAlign align;
    align.leftOrigin = 0x400;
    align.rightOrigin = 0x400;
    // Origin 0x400 adds the image width in quarter pixels, 320 × 4 = 1280, to both x edges: 0
    // becomes 1280 and 100 becomes 1380.
    rdp.setScissorAligned(1, 0, 0, 100, 200, align);
    const Lumora::ScissorEntry& scissor = rdp.scissorStack.current();
    EXPECT_EQ(scissor.rect.ulx, 1280);
    EXPECT_EQ(scissor.rect.lrx, 1380);
    EXPECT_EQ(scissor.rect.lry, 200);
    EXPECT_EQ(scissor.mode, 1);
    EXPECT_EQ(scissor.leftOrigin, 0x400);
    EXPECT_TRUE(raised(Lumora::DrawAttribute::Scissor));

    align = {};
    align.minX = 40;
    align.maxX = 20;  // crossing limits: the maximum wins
    align.lryOffset = -8;
    // minX 40 and maxX 20 clamp both x edges to 20; lryOffset −8 moves 200 to 192.
    rdp.setScissorAligned(0, 0, 0, 100, 200, align);
    EXPECT_EQ(rdp.scissorStack.current().rect.ulx, 20);
    EXPECT_EQ(rdp.scissorStack.current().rect.lrx, 20);
    EXPECT_EQ(rdp.scissorStack.current().rect.lry, 192);
}

TEST_F(RDPTest, ColourAndDepthRegistersConvertTheirCommandFields) {
    rdp.setPrimDepth(0xFFFF, 0xFFFF);
    // 0xFFFF reads as 32767 / 32768.
    EXPECT_EQ(rdp.primDepthStack.current()[0], 32767.0f / 32768.0f);
    EXPECT_EQ(rdp.primDepthStack.current()[1], 65535.0f * 1.5259022e-05f);
    rdp.setPrimColor(128, 16, 0x336699FF);
    EXPECT_EQ(rdp.primStack.current().color, (Lumora::Color{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1.0f}));
    // Both LOD values read 0.5 for the 128 and 16 passed.
    EXPECT_EQ(rdp.primStack.current().lod[0], 0.5f);
    EXPECT_EQ(rdp.primStack.current().lod[1], 0.5f);
    rdp.setKeyR(255, 51, 7);
    rdp.setKeyGB(0, 255, 7, 51, 0);
    // Each 8-bit field is divided by 255: red centre 255 gives 1, blue centre 51 gives 0.2, red
    // scale 51 gives 0.2 and green scale 255 gives 1.
    EXPECT_EQ(rdp.keyCenter, (Lumora::Color{1.0f, 0.0f, 0.2f, 0.0f}));
    EXPECT_EQ(rdp.keyScale, (Lumora::Color{0.2f, 1.0f, 0.0f, 0.0f}));
    for (std::uint32_t bit : {Lumora::DrawAttribute::PrimDepth, Lumora::DrawAttribute::PrimColor, Lumora::DrawAttribute::Key}) {
        EXPECT_TRUE(raised(bit)) << bit;
    }
}

TEST_F(RDPTest, OtherModeAndCombinerRaiseTheirBitsOnlyWhenTheyChange) {
    rdp.setOtherMode(0x00080CFF, 0);
    rdp.setCombine(0x1234);
    EXPECT_TRUE(raised(Lumora::DrawAttribute::OtherMode));
    EXPECT_TRUE(raised(Lumora::DrawAttribute::Combine));
    state.changedAttributes = 0;
    // Values equal to the current ones raise nothing.
    rdp.setOtherMode(0x00080CFF, 0);
    rdp.setCombine(0x1234);
    EXPECT_EQ(state.changedAttributes, 0u);
}

TEST_F(RDPTest, FullSyncResetRestoresTheExtendedSettings) {
    RectAlign moved;
    moved.leftOrigin = 0x200;
    moved.ulxOffset = 12;
    rdp.setRectAlign(moved);
    rdp.setScissorAlign(moved);
    rdp.setRectMode(2);
    rdp.setAutoAlign(1);
    rdp.setExtendedFlag0(true);
    rdp.setExtendedFlag1(3);
    rdp.setExtendedFlag3(true);
    // Flag 0 sits at bit 0, flag 1 in bits 1 and 2, and flag 3 at bit 3: 1 + 6 + 8 = 0xF.
    EXPECT_EQ(rdp.extendedFlags, 0xFu);
    rdp.setExtendedFlag1(1);
    // Setting flag 1 to 1 clears bit 2, so 0xF becomes 0xB.
    EXPECT_EQ(rdp.extendedFlags, 0xBu);
    rdp.resetExtended();
    EXPECT_EQ(rdp.rectAlign, RectAlign{});
    EXPECT_EQ(rdp.scissorAlign, RectAlign{});
    EXPECT_EQ(rdp.rectMode, 0);
    EXPECT_EQ(rdp.autoAlign, 0);
    EXPECT_EQ(rdp.extendedFlags, 0u);
}

TEST_F(RDPTest, ANewRunScissorsTheWholeCanvas) {
    const Lumora::ScissorEntry& scissor = rdp.scissorStack.current();
    EXPECT_EQ(scissor.rect.ulx, 0);
    // The scissor spans 8192 quarter pixels on each side, which is 2048 pixels.
    EXPECT_EQ(scissor.rect.lrx, 8192);
    EXPECT_EQ(scissor.rect.lry, 8192);
    EXPECT_EQ(scissor.leftOrigin, 0x800);
    EXPECT_TRUE(rdp.scissorStack.entries[1].rect.isNull());
    // Origin 0x800, the initial one, leaves a coordinate where it is.
    EXPECT_EQ(rdp.applyOrigin(100, 0x800), 100);
}

TEST_F(RDPTest, RawCommandLengthsCountTheCoefficientBlocks) {
    const struct {
        std::uint8_t command;
        std::uint8_t words;
    } cases[] = {
        {0x08, 4},  {0x09, 6},  {0x0A, 12}, {0x0C, 12}, {0x0E, 20}, {0x0F, 22}, {0x24, 2}, {0x25, 2},
        {0x26, 1},  {0x27, 1},  {0x36, 1},  {0x07, 1},  {0x10, 1},
        // The two high bits of the command byte are not part of the lookup.
        {0xE4, 2},  {0xCF, 22}, {0x88, 4},
    };
    // Only the low six bits of the byte index the lengths: 0xE4 reads 0x24, 0xCF reads 0x0F and
    // 0x88 reads 0x08.
    for (const auto& c : cases) EXPECT_EQ(rdp.commandLength(c.command), c.words) << std::hex << int{c.command};
    EXPECT_EQ(rdp.cmdLengths[0xE4], 1) << "the table itself is indexed by the full byte";
    // The capacity holds the longest command, at 8 bytes per unit.
    EXPECT_EQ(*std::max_element(rdp.cmdLengths.begin(), rdp.cmdLengths.end()) * 8u, Lumora::PartialRawCommand::capacity);
}

TEST_F(RDPTest, AResetDropsAPartlyReadRawCommand) {
    rdp.partialCommand.heldBytes = 40;
    rdp.partialCommand.missingBytes = 136;
    rdp.resetExtended();
    EXPECT_EQ(rdp.partialCommand.heldBytes, 40) << "the full-sync reset keeps it";
    // reset clears both the held and the missing byte counts.
    rdp.reset();
    EXPECT_EQ(rdp.partialCommand.heldBytes, 0);
    EXPECT_EQ(rdp.partialCommand.missingBytes, 0);
}

}  // namespace
