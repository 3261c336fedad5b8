/*
 * Tests the VI register snapshot: where the framebuffer starts relative to origin, the visible
 * rectangle derived from the start and scale registers, colour-type queries, geometry comparison,
 * and VIHistory, which keeps the latest entry and derives a frame rate from frame intervals.
 * sixteenBitVI builds one baseline 16-bit mode that each test then adjusts.
 */
#include <gtest/gtest.h>

#include "lumora/interpreter/vi.hpp"

namespace {

using Lumora::VI;
using Lumora::VIHistory;

VI sixteenBitVI(std::uint32_t origin) {
    VI vi;
    vi.status = VI::colorType16Bit;
    vi.origin = origin;
    vi.width = 320;
    // Start is in the high halfword and end in the low, so 748 - 108 gives 640 visible pixels; an
    // xScale of 0x200 turns these into the 320 framebuffer pixels that viewRectangle reports.
    vi.hStart = (108u << 16) | 748u;
    vi.vStart = (37u << 16) | 511u;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

TEST(VI, FramebufferAddressStepsBackOneOrTwoRows) {
    struct Case {
        const char* name;
        std::uint32_t status;
        std::uint32_t origin;
        std::uint32_t currentLine;
        std::uint32_t address;
    };
    // 16-bit rows are 640 bytes (0x280) and 32-bit rows are 1280 bytes (0x500), so the address is
    // normally one row below origin. Odd interlaced lines go back two rows: 0x100280 - 0x500 is
    // 0x0FFD80. An origin smaller than a row, or the blank type, keeps origin as it is.
    const Case cases[] = {
        {"16-bit", VI::colorType16Bit, 0x100280, 0, 0x100000},
        {"interlaced odd line", VI::colorType16Bit | VI::serrateBit, 0x100280, 1, 0x0FFD80},
        {"interlaced even line", VI::colorType16Bit | VI::serrateBit, 0x100280, 2, 0x100000},
        {"32-bit", VI::colorType32Bit, 0x100500, 0, 0x100000},
        {"origin below a row", VI::colorType16Bit, 0x100, 0, 0x100},
        {"blank type", VI::colorTypeBlank, 0x100280, 0, 0x100280},
    };
    for (const Case& c : cases) {
        VI vi = sixteenBitVI(c.origin);
        vi.status = c.status;
        vi.currentLine = c.currentLine;
        EXPECT_EQ(vi.fbAddress(), c.address) << c.name;
    }
}

TEST(VI, ViewRectangle) {
    // 474 half-lines from 37 to 511 and 480 from 35 to 515 both yield a height of 240; the last
    // two entries are zero for this mode.
    EXPECT_EQ(sixteenBitVI(0).viewRectangle(), (std::array<std::uint32_t, 4>{320, 240, 0, 0}));

    VI fullHeight = sixteenBitVI(0);
    fullHeight.vStart = (35u << 16) | 515u;
    EXPECT_EQ(fullHeight.viewRectangle()[1], 240u) << "a height that is a multiple of 4 stays";

    VI halfScale = sixteenBitVI(0);
    halfScale.yScale = 0x200;
    // Halving yScale halves the height to 120.
    EXPECT_EQ(halfScale.viewRectangle()[1], 120u);

    VI interlacedWide = sixteenBitVI(0);
    interlacedWide.status |= VI::serrateBit;
    interlacedWide.width = 640;
    interlacedWide.xScale = 0x400;  // 640 visible pixels: 640 / 1.875 fits, the width stays
    EXPECT_EQ(interlacedWide.viewRectangle()[0], 640u);
    interlacedWide.xScale = 0x200;  // 320 visible pixels: the width halves
    EXPECT_EQ(interlacedWide.viewRectangle()[0], 320u);

    VI reversed = sixteenBitVI(0);
    reversed.vStart = (511u << 16) | 37u;
    // A vertical end before its start, a zero width or a zero yScale each give an all-zero
    // rectangle rather than a negative or divided-by-zero size.
    EXPECT_EQ(reversed.viewRectangle(), (std::array<std::uint32_t, 4>{}));
    VI noWidth = sixteenBitVI(0);
    noWidth.width = 0;
    EXPECT_EQ(noWidth.viewRectangle(), (std::array<std::uint32_t, 4>{}));
    VI noScale = sixteenBitVI(0);
    noScale.yScale = 0;
    EXPECT_EQ(noScale.viewRectangle(), (std::array<std::uint32_t, 4>{}));
}

TEST(VI, VisibilitySizesAndFactors) {
    VI vi = sixteenBitVI(0x100000);
    EXPECT_TRUE(vi.isVisible());
    EXPECT_EQ(vi.fbSiz(), 2u);
    // An xScale of 0x200 gives a factor of 2.0, which is 0x400 over the scale, and gamma is 1.0
    // until the enable bit is set.
    EXPECT_EQ(vi.xScaleFactor(), 2.0f);
    EXPECT_EQ(vi.gamma(), 1.0f);
    vi.status |= VI::gammaEnableBit;
    EXPECT_EQ(vi.gamma(), 1.0f / 2.2f);
    // The high halfword of xScale is an offset in the same units, so 0x200 there reads as 0.5.
    vi.xScale = (0x200u << 16) | 0x200;
    EXPECT_EQ(vi.xOffset(), 0.5f);

    VI blank = vi;
    blank.status = VI::colorTypeBlank;
    EXPECT_FALSE(blank.isVisible()) << "a blank type with a horizontal start";
    EXPECT_EQ(blank.fbSiz(), 0u);
    VI reserved = vi;
    // A status of 1 is neither the 16-bit nor the 32-bit type, so fbSiz is 0, as for blank.
    reserved.status = 1;
    EXPECT_EQ(reserved.fbSiz(), 0u);
    VI noStart = vi;
    // With the start halfword at 0, the mode is not visible.
    noStart.hStart = 748;
    EXPECT_FALSE(noStart.isVisible());
}

TEST(VI, GeometryIgnoresFieldsOutsideTheMasks) {
    const VI vi = sixteenBitVI(0x100000);
    VI other = vi;
    other.origin = 0x200000;
    // Bits outside the geometry masks and the origin are left out of sameGeometry, yet differs
    // still sees these changes; one flipped yScale bit breaks sameGeometry.
    other.hStart |= 0xFC000000;
    other.xScale |= 0xF000F000;
    EXPECT_TRUE(vi.sameGeometry(other));
    EXPECT_TRUE(vi.differs(other));
    other.yScale ^= 1;
    EXPECT_FALSE(vi.sameGeometry(other));
    EXPECT_FALSE(vi.differs(vi));
}

TEST(VIHistory, EntriesAndFrameRate) {
    VIHistory history;
    // With no intervals pushed, the rate is 0.
    EXPECT_EQ(history.frameRate(), 0u);
    history.push(sixteenBitVI(0x100000), 320);
    history.push(sixteenBitVI(0x200000), 640);
    EXPECT_EQ(history.current().vi.origin, 0x200000u);
    EXPECT_EQ(history.current().viewWidth, 640u);

    // Three equal intervals of 2 give 30. Adding a 3 leaves the last three as (2, 3, 2), which
    // disagree, so the rate falls to 0; three zero intervals also give 0.
    for (const std::uint32_t ticks : {2u, 2u, 2u}) history.pushFrameInterval(ticks);
    EXPECT_EQ(history.frameRate(), 30u);
    history.pushFrameInterval(3);
    EXPECT_EQ(history.frameRate(), 0u) << "(2, 3, 2)";
    for (const std::uint32_t ticks : {0u, 0u, 0u}) history.pushFrameInterval(ticks);
    EXPECT_EQ(history.frameRate(), 0u);
}

}  // namespace
