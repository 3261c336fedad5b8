// The view pass: the order of each view's drawing, the main camera's texts, the stop at an
// active sequence, and the full-screen clear while the screen-clear timer runs.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/display_list.hpp"
#include "view_pass_fixture.hpp"

namespace {

using testkit::DisplayListCommand;

// Checks view_draw_all through the shared view fixture. SetUp logs the setup, scene, sprite, hook,
// message, border, countdown and cache-reset calls by camera name and captures the display list,
// so each test reads both the drawing order and the commands written. It also sets the clear time,
// timer floor, scissor scale and per-pass decrement, plus a frame record whose colour image
// address the clear carries; draw() passes the camera set and the world.
class ViewDrawPassTest : public scene_test::ViewPassFixture {
protected:
    void SetUp() override {
        ViewPassFixture::SetUp();
        record(game::view_setup_dl, "setup");
        record(game::view_draw_scene, "scene");
        record(game::hud_draw_sprites, "static");
        record(game::view_hud_hooks, "hooks");
        record(game::hud_draw_messages, "messages", 1);
        record(game::hud_draw_rects, "border");
        record(game::view_draw_timer_text, "countdown", 1);
        // Logged so the clear's place among the views can be checked.
        fake(game::gfx_cache_reset, [this](std::uint8_t*, MipsContext*) { calls.push_back("cache reset"); });
        put_f32(0x800FB5FC, 30.0f);   // clear time
        put_f64(0x800FB600, 0.001);  // the timer's floor
        put_f32(0x800FB608, 4.0f);    // scissor scale
        // Subtracted from the screen-clear timer each pass: 30 becomes 29 and 1.5 becomes 0.5.
        put_f32(0x80104E78, 1.0f);
        put_u32(0x8013DC68, 0x80470000);  // the frame record and its colour image
        put_u32(0x80470000 + 0x110, 0x80300000);
        capture_display_list();
    }

    void draw() { call(game::view_draw_all, {set, world}); }
};

TEST_F(ViewDrawPassTest, WithNoActiveCameraTheMainCameraClearsToBlackAndDrawsItsTexts) {
    // The main camera's fog colour bytes, preset so their zeroing shows.
    for (std::uint32_t i = 0; i < 4; ++i) put_u8(main_camera + 0x520 + i, 0x55);
    activate(0);
    draw();
    // The main camera runs its hooks here, with no view active, but not after active views.
    EXPECT_EQ(calls, (std::vector<std::string>{"setup(main)", "hooks(main)", "messages(main)"}));
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(u8_at(main_camera + 0x520 + i), 0u) << "fog channel " << i;
    EXPECT_EQ(u8_at(main_camera + 0x523), 0x55u) << "the fourth byte is left";
}

TEST_F(ViewDrawPassTest, EachViewIsDrawnWithItsOverlaysThenTheMainCamerasTexts) {
    activate(2);
    // Camera 1's flag at +0x120 and the value 40 at +0x126 make it draw static sprites, with 40 as
    // their second argument.
    put_u32(camera(1) + 0x120, 1);
    put_u16(camera(1) + 0x126, 40);
    std::uint32_t percentage = 0;
    fake(game::hud_draw_sprites, [&](std::uint8_t*, MipsContext* c) {
        calls.push_back("static(" + camera_name(vexo::arg_u32(c, 0)) + ")");
        percentage = vexo::arg_u32(c, 1);
    });
    // With these two values set, the main camera's texts end with the countdown.
    put_u32(0x801659C0, 2);
    put_f32(world + 0x1D408, 12.0f);
    draw();
    EXPECT_EQ(calls, (std::vector<std::string>{"setup(cam0)", "scene(cam0)", "hooks(cam0)", "messages(cam0)",
                                               "border(cam0)", "setup(cam1)", "scene(cam1)", "static(cam1)",
                                               "hooks(cam1)", "messages(cam1)", "border(cam1)", "setup(main)",
                                               "messages(main)", "countdown(main)"}));
    EXPECT_EQ(percentage, 40u);
}

TEST_F(ViewDrawPassTest, AnActiveSequenceLimitsThePassToTheFirstCamera) {
    activate(2);
    set_sequence_active(true);
    draw();
    // Only camera 0 draws, without its border; the main camera still draws its messages.
    EXPECT_EQ(calls, (std::vector<std::string>{"setup(cam0)", "scene(cam0)", "hooks(cam0)", "messages(cam0)",
                                               "setup(main)", "messages(main)"}));
}

TEST_F(ViewDrawPassTest, ThreeViewsClearTheWholeScreenBeforeTheViewsEveryPass) {
    activate(3);
    put_u32(0x80104E6C, 1);
    for (int pass = 0; pass < 2; ++pass) {
        calls.clear();
        const testkit::DisplayListCapture capture = capture_display_list();
        draw();
        EXPECT_EQ(f32_at(0x8016A510), 29.0f) << "set again, then run down by the frame time";
        // The viewport the clear writes, 16 bytes into camera 0's block at +0x2B0; the fourth
        // command points at it.
        const std::uint32_t slot = camera(0) + 0x2B0 + 16;
        // Eleven commands; the scissor word packs 319 * 4 and 239 * 4, matching the scissor scale
        // of 4, and the colour image command carries 0x80300000 from the frame record.
        EXPECT_EQ(capture.commands(), (std::vector<DisplayListCommand>{
                                          {0xE7000000, 0},
                                          {0xDE000000, 0x80103340},
                                          {0xDE000000, 0x80103370},
                                          {0xDC080008, slot},
                                          {0xED000000, (319 * 4) << 12 | (239 * 4)},
                                          {0xFF10013F, 0x80300000},
                                          {0xE3000A01, 0x00300000},
                                          {0xFCFFFFFF, 0xFFFE793C},
                                          {0xE200001C, 0},
                                          {0xF7000000, 0x00010001},
                                          {0xF6000000 | 320 << 14 | 240 << 2, 0},
                                      }))
            << "pass " << pass;
        // Width and height at +0 and +2, repeated at +8 and +10.
        EXPECT_EQ(u16_at(slot), 320u);
        EXPECT_EQ(u16_at(slot + 2), 240u);
        EXPECT_EQ(u16_at(slot + 8), 320u);
        EXPECT_EQ(u16_at(slot + 10), 240u);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "cache reset") << "the clear comes before the views";
    }
}

TEST_F(ViewDrawPassTest, TheScreenClearTimerRunsOutAndStopsClearing) {
    activate(1);
    // With one view the pass only runs the timer down, 1.5 to 0.5, without setting it again.
    put_f32(0x8016A510, 1.5f);
    const testkit::DisplayListCapture capture = capture_display_list();
    draw();
    EXPECT_EQ(f32_at(0x8016A510), 0.5f);
    EXPECT_EQ(capture.commands().size(), 11u) << "still clearing";

    put_f32(0x800FB5FC, 0.0f);
    const testkit::DisplayListCapture second = capture_display_list();
    // 1.0005 - 1 = 0.0005 is under the floor of 0.001, so the timer is set to 0 and this pass
    // writes no clear.
    put_f32(0x8016A510, 1.0005f);
    draw();
    EXPECT_EQ(f32_at(0x8016A510), 0.0f) << "below its floor the timer stops";
    EXPECT_TRUE(second.commands().empty());
}

}  // namespace
