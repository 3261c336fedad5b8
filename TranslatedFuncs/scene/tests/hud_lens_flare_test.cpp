// The lens flare: elements stepped along the line from the light through the screen centre,
// their colours, alphas and sizes, the end at the first element off screen, the edge fade of
// the variant, and no flare for a light exactly at the centre.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "display_list_markers.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

using Cmd = testkit::DisplayListCommand;

// Camera record. Its word at +0x120, when nonzero, stops the flare.
constexpr std::uint32_t flare_camera = 0x80400000;
// Appended by the faked image draw with the image id, so each drawn element shows in the list
// right after its colour command.
constexpr std::uint32_t flare_draw_marker = 0xC0DE0600;

// One drawn element: image id, the x and y from arguments 2 and 3 as signed 16-bit values, and the
// size from the first stack argument.
struct FlareImage {
    std::uint32_t image;
    std::int32_t x, y;
    float size;
    bool operator==(const FlareImage&) const = default;
};

// Prints a FlareImage in gtest failure messages.
std::ostream& operator<<(std::ostream& out, const FlareImage& d) {
    return out << "image " << d.image << " at (" << d.x << ", " << d.y << ") size " << d.size;
}

// Floats go to the routine as raw bits in integer argument slots.
std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

class LensFlareTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        list.emplace(capture_display_list());
        // Screen 320 by 240, so the centre the elements step toward is 160, 120.
        put_u32(0x801149E0, 320);
        put_u32(0x801149E4, 240);
        // Per element i: size, an alpha scale of 100 + 10 i, and three colour words whose low
        // bytes 0x10+i, 0x20+i, 0x30+i become the colour that env expects.
        const float sizes[] = {10, 20, 30, 40, 50, 2, 200};  // element 5 tiny, element 6 huge
        for (std::uint32_t i = 0; i < 7; ++i) {
            put_f32(0x800FB6EC + 4 * i, sizes[i]);
            put_u32(0x800FB708 + 4 * i, 100 + 10 * i);
            put_u32(0x800FB724 + 12 * i, 0xAB000010 + i);  // only the low byte counts
            put_u32(0x800FB724 + 12 * i + 4, 0x00CD0020 + i);
            put_u32(0x800FB724 + 12 * i + 8, 0x30 + i);
        }
        put_f64(0x800FB778, 0.25);  // half diagonal 200
        put_f32(0x800FB780, 1.0f);
        put_f64(0x800FB788, 1.0);
        put_f64(0x800FB790, 0.5);  // step: half the distance to the centre
        put_f32(0x800FB798, -1.0f);
        put_f32(0x800FB79C, 1.0f);
        put_f32(0x800FB7A0, -1.0f);
        put_f32(0x800FB7A4, 1.0f);
        put_f32(0x800FB7A8, 20.0f);
        put_f32(0x800FB7AC, 1.0f);
        put_f32(0x800FB7B4, 30.0f);
        put_f32(0x800FB7B8, 1.0f);
        put_f32(0x800FB7BC, 1.0f);
        put_f32(0x800FB7C0, 0.5f);
        put_f32(0x800FB7C4, 200.0f);
        // Every draw must pass 0 as argument 1, the same size in stack arguments 0 and 1, and 1 in
        // stack argument 2.
        fake(game::gfx2d_draw_image_id, [this](std::uint8_t* ram, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), 0u);
            EXPECT_EQ(vexo::stack_arg_u32(ram, c, 0), vexo::stack_arg_u32(ram, c, 1));
            EXPECT_EQ(vexo::stack_arg_u32(ram, c, 2), 1u);
            images.push_back({vexo::arg_u32(c, 0), static_cast<std::int16_t>(vexo::arg_u32(c, 2)),
                              static_cast<std::int16_t>(vexo::arg_u32(c, 3)),
                              std::bit_cast<float>(vexo::stack_arg_u32(ram, c, 0))});
            scene_test::append_command(ram, flare_draw_marker, vexo::arg_u32(c, 0));
        });
    }

    // Draws the flare for a light at x, y on screen; variant 1 adds the edge fade and glow.
    void flare(float x, float y, float intensity, std::uint32_t variant = 0) {
        call(game::hud_draw_lens_flare, {flare_camera, bits_of(x), bits_of(y), bits_of(intensity), variant});
    }

    // Set-env-colour command with element i's colour bytes and the given alpha.
    static Cmd env(std::uint32_t i, std::uint32_t alpha) {
        return {0xFB000000, (0x10 + i) << 24 | (0x20 + i) << 16 | (0x30 + i) << 8 | alpha};
    }

    std::optional<testkit::DisplayListCapture> list;
    std::vector<FlareImage> images;
};

// The light is 100 left of the centre, and each step adds 50. Element i is centred at 60 + 50 (i +
// 1), 120 and drawn from the centre minus half its size: element 0 at 110 - 5, 120 - 5 = 105, 115.
// Its alpha is its scale times intensity 0.5: 100 gives 50, 110 gives 55.
TEST_F(LensFlareTest, ElementsStepTowardTheCentreUntilTheFirstOneOffScreen) {
    flare(60.0f, 120.0f, 1.0f);  // half the half diagonal away: intensity 0.5

    EXPECT_EQ(list->commands(), (std::vector<Cmd>{{0xE3001201, 0x00002000},
                                                  env(0, 50), {flare_draw_marker, 601},
                                                  env(1, 55), {flare_draw_marker, 601},
                                                  env(2, 60), {flare_draw_marker, 601},
                                                  env(3, 65), {flare_draw_marker, 601},
                                                  env(4, 70), {flare_draw_marker, 601}}));
    // Element 5 at x 360 leaves the screen; element 6 would reach back onto it but is not drawn.
    EXPECT_EQ(images, (std::vector<FlareImage>{{601, 105, 115, 10.0f},
                                               {601, 150, 110, 20.0f},
                                               {601, 195, 105, 30.0f},
                                               {601, 240, 100, 40.0f},
                                               {601, 285, 95, 50.0f}}));
}

// Past the half diagonal the alpha is 0 and does not go negative.
TEST_F(LensFlareTest, LightBeyondTheHalfDiagonalDrawsAtZeroAlpha) {
    put_f64(0x800FB778, 0.0625);  // half diagonal 100
    flare(50.0f, 120.0f, 1.0f);   // 110 from the centre
    const auto cmds = list->commands();
    ASSERT_GE(cmds.size(), 3u);
    EXPECT_EQ(cmds[1], env(0, 0));
}

// The filter command is still issued before the first element is found off screen.
TEST_F(LensFlareTest, FirstElementOffScreenLeavesOnlyTheFilterCommand) {
    flare(700.0f, 120.0f, 1.0f);  // first element at x 700 - 270 = 430, beyond 320 + 5
    EXPECT_EQ(list->commands(), (std::vector<Cmd>{{0xE3001201, 0x00002000}}));
    EXPECT_TRUE(images.empty());
}

// Neither variant draws anything for a light at the centre; each call leaves only the filter
// command.
TEST_F(LensFlareTest, LightExactlyAtTheCentreDrawsNoFlare) {
    flare(160.0f, 120.0f, 1.0f);
    flare(160.0f, 120.0f, 1.0f, 1);
    EXPECT_TRUE(images.empty());
    for (const Cmd& cmd : list->commands()) EXPECT_EQ(cmd, (Cmd{0xE3001201, 0x00002000}));
}

// Zero intensity or a nonzero camera word at +0x120 returns before even the filter command.
TEST_F(LensFlareTest, NoIntensityOrStaticEffectDrawsNothing) {
    flare(60.0f, 120.0f, 0.0f);
    put_u32(flare_camera + 0x120, 1);
    flare(60.0f, 120.0f, 1.0f);
    EXPECT_TRUE(list->commands().empty());
}

// Light position and the first element expected to be drawn for it.
struct FlareDirectionCase {
    float x, y;
    FlareImage first;
};

class LensFlareDirectionTest : public LensFlareTest, public ::testing::WithParamInterface<FlareDirectionCase> {};

// The expected positions are top-left corners, the element's centre less half of its size 10.
TEST_P(LensFlareDirectionTest, MajorAxisStepsOneUnitPerStep) {
    const FlareDirectionCase& d = GetParam();
    flare(d.x, d.y, 1.0f);
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images.front(), d.first);
}

INSTANTIATE_TEST_SUITE_P(Cases, LensFlareDirectionTest,
                         ::testing::Values(FlareDirectionCase{60, 120, {601, 105, 115, 10}},    // right
                                           FlareDirectionCase{300, 120, {601, 225, 115, 10}},   // left
                                           FlareDirectionCase{160, 20, {601, 155, 65, 10}},     // down
                                           FlareDirectionCase{160, 220, {601, 155, 165, 10}},   // up
                                           FlareDirectionCase{260, 220, {601, 184, 144, 10}},   // diagonal
                                           FlareDirectionCase{200, 40, {601, 172, 79, 10}}));  // y major, x ratio

// Light x and intensity, with the expected alphas of the white glow and of element 1.
struct FlareEdgeCase {
    float x, intensity;
    std::uint32_t glow_alpha, second_alpha;
};

class LensFlareEdgeTest : public LensFlareTest, public ::testing::WithParamInterface<FlareEdgeCase> {};

// Variant 1 first sets a white colour whose alpha is the glow. Its first image is id 600 at size
// 30, and element 1's colour follows as the fourth command.
TEST_P(LensFlareEdgeTest, VariantGlowsWhiteAndFadesAtTheScreenEdge) {
    const FlareEdgeCase& e = GetParam();
    flare(e.x, 120.0f, e.intensity, 1);
    const auto cmds = list->commands();
    ASSERT_GE(cmds.size(), 5u);
    EXPECT_EQ(cmds[1], (Cmd{0xFB000000, 0xFFFFFF00 | e.glow_alpha}));
    EXPECT_EQ(cmds[3], env(1, e.second_alpha));
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images.front().image, 600u);
    EXPECT_EQ(images.front().size, 30.0f);
}

// Alphas scale with intensity, and 4.0 is cut to 1, which gives the glow 200 and element 1 110.
// With the light off screen to the left, x -10 halves the alpha and x -30 brings it to 0.
INSTANTIATE_TEST_SUITE_P(Cases, LensFlareEdgeTest,
                         ::testing::Values(FlareEdgeCase{60, 0.5f, 100, 55},    // inside: no fade
                                           FlareEdgeCase{60, 4.0f, 200, 110},   // clamped to 1
                                           FlareEdgeCase{-10, 1.0f, 100, 55},   // half the margin outside
                                           FlareEdgeCase{-30, 1.0f, 0, 0}));    // beyond the margin

}  // namespace
