// The split-screen frame: the fill-mode set-up and four one-pixel lines around the camera's
// rectangle, each end inset by its own game-data value.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "display_list_markers.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

using Cmd = testkit::DisplayListCommand;

// Camera record holding the rectangle that put_rect fills.
constexpr std::uint32_t frame_lines_camera = 0x80400000;
// Written by the faked gfx_cache_reset, so its place in the list shows when the reset runs.
constexpr std::uint32_t frame_lines_cache_marker = 0xC0DE0C00;

// Fill-rectangle command: lower-right in the first word, upper-left in the second, each coordinate
// cut to ten bits and shifted left by 2.
Cmd frame_line(std::uint32_t ulx, std::uint32_t uly, std::uint32_t lrx, std::uint32_t lry) {
    return {0xF6000000 | (lrx & 0x3FF) << 14 | (lry & 0x3FF) << 2, (ulx & 0x3FF) << 14 | (uly & 0x3FF) << 2};
}

class FrameLinesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        list.emplace(capture_display_list());
        // The eight game-data insets get distinct values 1 to 8, so each line end shows which
        // inset it used.
        const std::uint32_t insets[] = {0x800FB60C, 0x800FB620, 0x800FB628, 0x800FB634,
                                        0x800FB640, 0x800FB650, 0x800FB654, 0x800FB65C};
        for (std::uint32_t i = 0; i < 8; ++i) put_f32(insets[i], static_cast<float>(i + 1));
        fake(game::gfx_cache_reset,
             [](std::uint8_t* ram, MipsContext*) { scene_test::append_command(ram, frame_lines_cache_marker, 0); });
    }

    // The rectangle lies at +0x2A4 (left), +0x2A8 (top), +0x29C (width) and +0x2A0 (height).
    void put_rect(float left, float top, float width, float height) {
        put_f32(frame_lines_camera + 0x2A4, left);
        put_f32(frame_lines_camera + 0x2A8, top);
        put_f32(frame_lines_camera + 0x29C, width);
        put_f32(frame_lines_camera + 0x2A0, height);
    }

    std::optional<testkit::DisplayListCapture> list;
};

// The rectangle runs from 10, 20 with size 100 by 50. The expected line ends follow from it and
// the insets 1 to 8, for example the top line from x 10 to 109 on row 20. The cache reset comes
// before every other command.
TEST_F(FrameLinesTest, FourLinesAroundTheCameraRectangle) {
    put_rect(10.0f, 20.0f, 100.0f, 50.0f);
    call(game::hud_draw_rects, {frame_lines_camera});

    EXPECT_EQ(list->commands(), (std::vector<Cmd>{{frame_lines_cache_marker, 0},
                                                  {0xE7000000, 0},
                                                  {0xE3000A01, 0x00300000},
                                                  {0xFCFFFFFF, 0xFFFE793C},
                                                  {0xE200001C, 0},
                                                  {0xF7000000, 0x00010001},
                                                  frame_line(10, 20, 109, 20),    // top
                                                  frame_line(10, 66, 108, 67),    // bottom
                                                  frame_line(10, 20, 10, 65),     // left
                                                  frame_line(102, 20, 104, 63)}));  // right
}

// Left 1024.75 truncates to 1024 and top 0.5 to 0, so the top line starts at 0, 0 after the
// ten-bit mask.
TEST_F(FrameLinesTest, CoordinatesAreTruncatedAndKeepTheirLowTenBits) {
    put_rect(1024.75f, 0.5f, 20.0f, 10.0f);
    call(game::hud_draw_rects, {frame_lines_camera});

    const auto cmds = list->commands();
    ASSERT_EQ(cmds.size(), 10u);
    EXPECT_EQ(cmds[6], frame_line(0, 0, 19, 0));  // 1024 -> 0, 1043.75 -> 1043 -> 19
}

}  // namespace
