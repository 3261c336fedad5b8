// The colour flash a game event starts and the red damage flash: their fields, their steps
// and the overlay they draw over the camera's rectangle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"

namespace {

constexpr std::uint32_t flash_camera = 0x80400000;
constexpr std::uint32_t flash_fade_value = 0x0028D1A4;

struct FlashRect {
    std::uint32_t prim_colour;
    std::uint32_t x0, y0, x1, y1;
};

class CameraFlashTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_f32(0x80104E78, 1.0f);
        put_f32(flash_camera + 0x2A4, 10.7f);   // x
        put_f32(flash_camera + 0x2A8, 20.2f);   // y
        put_f32(flash_camera + 0x29C, 100.6f);  // width
        put_f32(flash_camera + 0x2A0, 60.9f);   // height
    }

    // The overlay rectangle drawn, if any: its primitive colour and fill-rectangle corners.
    std::optional<FlashRect> drawn(const std::vector<testkit::DisplayListCommand>& commands) const {
        auto prim = std::find_if(commands.begin(), commands.end(), [](auto c) { return c.w0 >> 24 == 0xFA; });
        auto rect = std::find_if(commands.begin(), commands.end(), [](auto c) { return c.w0 >> 24 == 0xF6; });
        if (prim == commands.end() || rect == commands.end()) return std::nullopt;
        return FlashRect{prim->w1, (rect->w1 >> 14) & 0x3FF, (rect->w1 >> 2) & 0x3FF, (rect->w0 >> 14) & 0x3FF,
                         (rect->w0 >> 2) & 0x3FF};
    }
};

TEST_F(CameraFlashTest, StartingAFlashTakesTheLowBytesAndRestartsARunningOne) {
    put_u32(flash_camera + 0x544, 3);
    put_f32(flash_camera + 0x538, 2.5f);
    put_u8(flash_camera + 0x551, 77);
    call(game::hud_helper_a, {flash_camera, 0x1FF, 0x110, 0x220, 0x330, 0x101, 0x202, 0x303});
    EXPECT_EQ(u8_at(flash_camera + 0x54A), 0xFF);
    EXPECT_EQ(u8_at(flash_camera + 0x54E), 0x10);
    EXPECT_EQ(u8_at(flash_camera + 0x54F), 0x20);
    EXPECT_EQ(u8_at(flash_camera + 0x550), 0x30);
    EXPECT_EQ(u8_at(flash_camera + 0x551), 0);
    EXPECT_EQ(u8_at(flash_camera + 0x54B), 1);
    EXPECT_EQ(u8_at(flash_camera + 0x54C), 2);
    EXPECT_EQ(u8_at(flash_camera + 0x54D), 3);
    EXPECT_EQ(f32_at(flash_camera + 0x538), 0.0f);
    EXPECT_EQ(u32_at(flash_camera + 0x544), 1u);

    call(game::hud_helper_a, {0, 0xFF, 1, 2, 3, 4, 5, 6});  // no camera: a write near address 0 would fault
}

TEST_F(CameraFlashTest, TheColourFlashIsSteppedOnceAndDrawnOverTheCameraWhileItRuns) {
    int steps = 0;
    std::int32_t state_after_step = 2;
    fake_at(flash_fade_value, [&](std::uint8_t* r, MipsContext* c) {
        ++steps;
        EXPECT_EQ(static_cast<std::uint32_t>(c->gpr[4]), flash_camera);
        vexo::store_u32(r, flash_camera + 0x544, static_cast<std::uint32_t>(state_after_step));
        vexo::store_u8(r, flash_camera + 0x551, 0x80);
    });
    put_u8(flash_camera + 0x54E, 0x11);
    put_u8(flash_camera + 0x54F, 0x22);
    put_u8(flash_camera + 0x550, 0x33);

    auto capture = capture_display_list();
    call(game::view_flash_draw, {flash_camera});
    EXPECT_EQ(steps, 1);
    const auto rect = drawn(capture.commands());
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(rect->prim_colour, 0x11223380u);
    // Each corner truncated on its own: trunc(x + width), not trunc(x) + trunc(width).
    EXPECT_EQ(rect->x0, 10u);
    EXPECT_EQ(rect->y0, 20u);
    EXPECT_EQ(rect->x1, 111u);
    EXPECT_EQ(rect->y1, 81u);

    state_after_step = 0;  // the step that ends the flash draws nothing
    auto idle = capture_display_list();
    call(game::view_flash_draw, {flash_camera});
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(idle.commands().empty());
}

TEST_F(CameraFlashTest, AFlashWithoutFadeInOrHoldPassesEveryStateInItsFirstCallAtFullAlpha) {
    put_f32(0x800FB330, 2147483648.0f);
    put_f32(0x800FB334, 2147483648.0f);
    call(game::hud_helper_a, {flash_camera, 200, 0x11, 0x22, 0x33, 0, 0, 3});
    // Fade-in 0 and hold 0 are over at once; the fade-out takes three frame-time units.
    const std::uint32_t alphas[] = {200, 150, 100};
    for (std::uint32_t alpha : alphas) {
        auto capture = capture_display_list();
        call(game::view_flash_draw, {flash_camera});
        EXPECT_EQ(u32_at(flash_camera + 0x544), 3u);
        const auto rect = drawn(capture.commands());
        ASSERT_TRUE(rect.has_value()) << alpha;
        EXPECT_EQ(rect->prim_colour, 0x11223300u | alpha);
    }
    auto capture = capture_display_list();
    call(game::view_flash_draw, {flash_camera});  // the timer has reached 3: the flash is over
    EXPECT_EQ(u32_at(flash_camera + 0x544), 0u);
    EXPECT_TRUE(capture.commands().empty());
}

struct FlashDamageCase {
    std::uint8_t alpha;
    std::uint8_t rate;
    float frame_time;
    std::uint8_t alpha_after;
};

TEST_F(CameraFlashTest, TheDamageFlashDecaysByItsRateAndDrawsRedUntilItsAlphaIsGone) {
    const FlashDamageCase cases[] = {
        {200, 0, 1.0f, 200},  // rate 0: never decays
        {5, 10, 1.0f, 0},     // rate above the alpha: ends at once
        {10, 10, 1.0f, 0},    // rate equal to the alpha: ends
        {100, 10, 1.5f, 85},  // the decay is truncated after the frame-time factor
        {15, 10, 2.0f, 0},    // a decay beyond the alpha left ends the flash, no wrap to 251
    };
    for (const FlashDamageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << int(c.alpha) << " rate " << int(c.rate) << " factor "
                                        << c.frame_time);
        put_f32(0x80104E78, c.frame_time);
        call(game::view_damage_flash_set, {flash_camera, 0x100 | c.alpha, 0x100 | c.rate});
        EXPECT_EQ(u8_at(flash_camera + 0x548), c.alpha);
        EXPECT_EQ(u8_at(flash_camera + 0x549), c.rate);
        auto capture = capture_display_list();
        call(game::view_damage_flash_draw, {flash_camera});
        EXPECT_EQ(u8_at(flash_camera + 0x548), c.alpha_after);
        const auto rect = drawn(capture.commands());
        if (c.alpha_after == 0) {
            EXPECT_TRUE(capture.commands().empty());
        } else {
            ASSERT_TRUE(rect.has_value());
            EXPECT_EQ(rect->prim_colour, 0xFF000000u | c.alpha_after);
            EXPECT_EQ(rect->x1, 111u);
        }
    }
    call(game::view_damage_flash_set, {0, 9, 9});  // no camera: a write near address 0 would fault
}

}  // namespace
