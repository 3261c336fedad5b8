// The picture of a list of rectangles: what the screenshot checks of frames built that way
// compare with.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/rectangle_picture.hpp"

namespace {

constexpr std::uint32_t frame = 0x80554880;
constexpr std::uint32_t depth = 0x80600000;
constexpr int w = 8;
constexpr int h = 6;

std::uint32_t corner(std::uint32_t x, std::uint32_t y) { return x << 14 | y << 2; }

constexpr std::uint32_t fill_cycle[] = {0xE3000A01, 0x00300000};
constexpr std::uint32_t one_cycle[] = {0xE3000A01, 0x00000000};

TEST(RectanglePicture, RectanglesOfTheFillCycleFillTheShownImageInsideTheScissor) {
    const std::vector<std::uint32_t> list = {
        fill_cycle[0], fill_cycle[1],
        // The scissor from (0.25, 1) to (5, 5), its lower right edges out: pixels 1 to 4.
        0xED000000 | 1 << 12 | 4, (5 * 4) << 12 | (5 * 4),
        0xFF100007, depth, 0xF7000000, 0xFFFFFFFF, 0xF6000000 | corner(7, 5), corner(0, 0),  // not pictured
        0xFF100007, frame, 0xF7000000, 0xF8010001,  // red on even columns, black on odd ones
        0xF6000000 | corner(7, 5), corner(0, 0),
        one_cycle[0], one_cycle[1], 0xE7000000, 0,  // state that draws nothing
    };
    const testkit::RectanglePicture picture = testkit::rectangle_picture(list, frame, w, h);
    ASSERT_EQ(picture.refused, "");
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 4;
            EXPECT_EQ(picture.pixels[y * w + x], inside && x % 2 == 0 ? 0xFF0000u : 0u) << x << "," << y;
        }
    }
}

// A rectangle of the one cycle shows the primitive colour mixed with what the image held by
// the colour's alpha (the fades' overlay), its lower right edges left out.
TEST(RectanglePicture, RectanglesOfTheOneCycleGoThroughTheCombinerAndBlender) {
    const std::vector<std::uint32_t> list = {
        0xFF100007, frame, 0xED000000, (8 * 4) << 12 | (6 * 4),
        fill_cycle[0], fill_cycle[1], 0xF7000000, 0xFFFFFFFF, 0xF6000000 | corner(7, 5), corner(0, 0),  // white
        one_cycle[0], one_cycle[1],
        0xE200001C, 0x00504240,  // the blender: the pixel's colour and memory by the pixel's alpha
        0xFCFFFFFF, 0xFFFDF6FB,  // the combiner: the primitive colour and alpha
        0xFA00FFFF, 0x00FF0080,  // green, half covering
        0xF6000000 | corner(4, 2), corner(0, 0),
    };
    const testkit::RectanglePicture picture = testkit::rectangle_picture(list, frame, w, h);
    ASSERT_EQ(picture.refused, "");
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t got = picture.pixels[y * w + x];
            if (x < 4 && y < 2) {
                // 0x80 / 255 of green over white.
                EXPECT_NEAR(static_cast<int>(got >> 16 & 0xFF), 127, 2) << x << "," << y;
                EXPECT_EQ(got >> 8 & 0xFF, 0xFFu) << x << "," << y;
                EXPECT_NEAR(static_cast<int>(got & 0xFF), 127, 2) << x << "," << y;
            } else {
                EXPECT_EQ(got, 0xFFFFFFu) << x << "," << y;
            }
        }
    }
}

// The primitive level-of-detail fraction of a set primitive colour counts in 256ths: with the
// combiner's colour the white primitive colour scaled by it, 255 of 256 and 192 of 256 show one
// step below 255 and 192.
TEST(RectanglePicture, ThePrimitiveLevelOfDetailFractionCountsIn256ths) {
    const struct {
        std::uint32_t fraction, channel;
    } cases[] = {{0xFF, 254}, {0xC0, 191}, {0x00, 0}};
    for (const auto& c : cases) {
        const std::vector<std::uint32_t> list = {
            0xFF100007, frame, 0xED000000, (8 * 4) << 12 | (6 * 4),
            one_cycle[0], one_cycle[1],
            0xE200001C, 0x00504240,  // the blender: the pixel's colour and memory by the pixel's alpha
            0xFC377E6E, 0xFFFFFDFE,  // the combiner: the primitive colour by the fraction, alpha 1
            0xFA000000 | c.fraction, 0xFFFFFFFF,
            0xF6000000 | corner(8, 6), corner(0, 0),
        };
        const testkit::RectanglePicture picture = testkit::rectangle_picture(list, frame, w, h);
        ASSERT_EQ(picture.refused, "");
        EXPECT_EQ(picture.pixels[0], c.channel * 0x010101u) << c.fraction;
        EXPECT_EQ(picture.pixels[w * h - 1], c.channel * 0x010101u) << c.fraction;
    }
}

TEST(RectanglePicture, CommandsThatDrawOtherwiseAreRefused) {
    const struct {
        std::uint32_t w0, w1;
        const char* refused;
    } cases[] = {
        {0x05000204, 0x00000006, "05000204 00000006"},  // a triangle
        {0xE4000000, 0x00000000, "E4000000 00000000"},  // a texture rectangle
        {0xEF000000, 0x00000000, "EF000000 00000000"},  // all the other modes at once
    };
    for (const auto& c : cases) {
        const std::vector<std::uint32_t> list = {0xFF100007, frame, one_cycle[0], one_cycle[1], c.w0, c.w1};
        EXPECT_EQ(testkit::rectangle_picture(list, frame, w, h).refused, c.refused);
    }
    // A rectangle of the copy cycle, and one into a 32-bit image.
    const std::vector<std::uint32_t> copy = {0xFF100007, frame, 0xE3000A01, 0x00200000, 0xF6000000 | corner(1, 1), 0};
    EXPECT_EQ(testkit::rectangle_picture(copy, frame, w, h).refused, "F6004004 00000000");
    const std::vector<std::uint32_t> wide = {0xFF180007, frame, fill_cycle[0], fill_cycle[1], 0xF6000000 | corner(1, 1), 0};
    EXPECT_EQ(testkit::rectangle_picture(wide, frame, w, h).refused, "F6004004 00000000");
}

// The renderer's own commands, on under the command byte 0x64: the scissor pushed, set with
// its right edge counted from the middle of the image (origin 0x200), and popped again; the
// rectangles' automatic alignment leaves them where they are in the picture.
constexpr std::uint32_t extended_on[] = {0xE04C4D52, 0x10000064};
constexpr std::uint32_t extended_off[] = {0xE04C4D52, 0x20000000};

TEST(RectanglePicture, TheRenderersScissorCommandsSetAndRestoreTheScissor) {
    const std::vector<std::uint32_t> list = {
        0xFF100007, frame, fill_cycle[0], fill_cycle[1], 0xED000000, (8 * 4) << 12 | (6 * 4),
        0xE04C4D52, 0x00001000,  // a marker, which draws nothing
        extended_on[0], extended_on[1],
        0x64000017, 0,  // pushed
        // From (1, 1) to 0 right of the middle and row 5, its lower right edges out.
        0x64000005, 0x200u << 14 | 0u << 2, 4u << 16 | 4u, 0u << 16 | 20u,
        0x64000034, 1,
        0xF7000000, 0xF800F800, 0xF6000000 | corner(7, 5), corner(0, 0),  // red
        0x64000034, 0,
        0x64000018, 0,  // popped: the whole image again
        extended_off[0], extended_off[1],
        0xF7000000, 0x07C107C1, 0xF6000000 | corner(7, 0), corner(6, 0),  // green
    };
    const testkit::RectanglePicture picture = testkit::rectangle_picture(list, frame, w, h);
    ASSERT_EQ(picture.refused, "");
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t want = x >= 1 && x < 4 && y >= 1 && y < 5 ? 0xFF0000u : y == 0 && x >= 6 ? 0x00FF00u : 0u;
            EXPECT_EQ(picture.pixels[y * w + x], want) << x << "," << y;
        }
    }

    // What the picture does not follow: a pop with nothing pushed, the renderer's other
    // commands, its call of another list, and its command byte once a full sync or the off
    // switch ended them.
    const struct {
        std::vector<std::uint32_t> tail;
        const char* refused;
    } cases[] = {
        {{extended_on[0], extended_on[1], 0x64000018, 0}, "64000018 00000000"},
        {{extended_on[0], extended_on[1], 0x64000003, 0, 0, 0}, "64000003 00000000"},
        {{0xE04C4D52, 0x30001000}, "E04C4D52 30001000"},
        {{extended_on[0], extended_on[1], 0xE9000000, 0, 0x64000017, 0}, "64000017 00000000"},
        {{extended_on[0], extended_on[1], extended_off[0], extended_off[1], 0x64000017, 0}, "64000017 00000000"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> refused = {0xFF100007, frame};
        refused.insert(refused.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(testkit::rectangle_picture(refused, frame, w, h).refused, c.refused);
    }
}

TEST(RectanglePicture, FiveBitChannelsWidenByTheirHighBits) {
    EXPECT_EQ(testkit::rgba5551_to_rgb(0x0001), 0x000000u);
    EXPECT_EQ(testkit::rgba5551_to_rgb(0xFFFF), 0xFFFFFFu);
    // 5, 11 and 25 of 31: 41, 90 and 206 of 255.
    EXPECT_EQ(testkit::rgba5551_to_rgb(static_cast<std::uint16_t>(5 << 11 | 11 << 6 | 25 << 1 | 1)), 0x295ACEu);
}

}  // namespace
