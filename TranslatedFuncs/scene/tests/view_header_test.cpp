// The view header of a camera against the captured display list: set-up lists, projection,
// viewport and scissor (clamped on screen while the viewport record keeps the camera's
// rectangle), LookAt, the depth clear, fog and fill, and what the main camera over split
// views leaves out.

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

constexpr std::uint32_t view_camera = 0x80400000;
constexpr std::uint32_t main_view_camera = 0x80164800;
// Found through the word at 0x8013DC68; its +0x110 word, view_frame_buffer, comes back as the
// operand of 0xFF10013F, whose 0x13F is 319, one less than the 320 width below.
constexpr std::uint32_t view_frame_record = 0x80300000;
constexpr std::uint32_t view_frame_buffer = 0x80380000;

// Stand-ins of the routines that append commands of their own write one marker each.
constexpr std::uint32_t marker_rendermode = 0xC0DE0001;
constexpr std::uint32_t marker_depth_fill = 0xC0DE0002;
constexpr std::uint32_t marker_dither = 0xC0DE0003;
constexpr std::uint32_t marker_lights = 0xC0DE0004;

class ViewHeaderTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        list.emplace(capture_display_list());
        // A 320 × 240 screen; the scissor and depth fill clamp to 319 and 239 from these, as the
        // right-and-bottom test shows.
        put_u32(0x801149E0, 320);
        put_u32(0x801149E4, 240);
        // Half 1 picks the second copy of each per-half record: the matrix at +0x380 + 64, the
        // viewport at +0x2B0 + 16 and the two records at +0x400 + 32 and + 48 that head() expects.
        put_u32(0x80104E6C, 1);  // frame-buffer half
        put_u32(0x8013DC68, view_frame_record);
        put_u32(view_frame_record + 0x110, view_frame_buffer);
        put_f32(0x800FB598, 4.0f);
        put_f64(0x800FB588, 0.25);
        put_f64(0x800FB590, 4.0);
        // Both cameras get identical data, so the expected lists differ only by the camera
        // address: rectangle left −8, top 10, 160 × 120, the u16 at +0x68 that becomes
        // 0xDB0E0000's operand, and fog near 200.
        for (std::uint32_t c : {view_camera, main_view_camera}) {
            put_rect(c, -8.0f, 10.0f, 160.0f, 120.0f);
            put_f32(c + 0x110, 1.0f);
            put_f32(c + 0x114, 1.0f);
            put_u16(c + 0x68, 0x1234);
            // The fog colour clears the low three bits of these bytes (0x47 → 0x40, 0x8A → 0x88,
            // 0xFF → 0xF8), and the fill 0x447F packs 0x47 >> 3 = 8 at bit 11, 0x8A >> 3 = 17 at
            // bit 6, 0xFF >> 3 = 31 at bit 1 and sets bit 0.
            put_u8(c + 0x520, 0x47);
            put_u8(c + 0x521, 0x8A);
            put_u8(c + 0x522, 0xFF);
            put_u32(c + 0x53C, 200);
        }
        fake(game::gfx_set_rendermode, scene_test::marker_fake(marker_rendermode));
        fake(game::gfx_set_rgb_dither, scene_test::marker_fake(marker_dither));
        fake(game::gfx_light_setup, scene_test::marker_fake(marker_lights));
        // Captures the rectangle from a1 to a3 and the first stack word, with the second stack
        // word as interleave, then appends one marker carrying a0 so the clear's place in the list
        // can be checked.
        fake(game::frame_fill_dl, [this](std::uint8_t* ram, MipsContext* c) {
            depth_fill = {vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::stack_arg_u32(ram, c, 0),
                          vexo::stack_arg_u32(ram, c, 1)};
            scene_test::append_command(ram, marker_depth_fill, vexo::arg_u32(c, 0));
        });
        // These fakes return window_open and override_colour; the fog cases show the override
        // colour reaches the list only while the window is open.
        fake(game::float_helper_1257,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, window_open ? 1 : 0); });
        fake(game::current_rec_b0,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(override_colour)); });
    }

    // Width and height sit at +0x29C and +0x2A0, before left and top at +0x2A4 and +0x2A8.
    void put_rect(std::uint32_t c, float left, float top, float width, float height) {
        put_f32(c + 0x2A4, left);
        put_f32(c + 0x2A8, top);
        put_f32(c + 0x29C, width);
        put_f32(c + 0x2A0, height);
    }


    // The commands up to the LookAt, the same for every camera (half 1, rectangle clamped on the left).
    static std::vector<Cmd> head(std::uint32_t c) {
        // With SetUp's rectangle the scissor runs from max(−8, 0) = 0 and 10 to −8 + 160 = 152 and
        // 10 + 120 = 130, each times four: 0, 40, 608 and 520.
        return {{0xE7000000, 0},
                {0xDE000000, 0x80103340},
                {0xDE000000, 0x80103370},
                {0xDA380007, c + 0x380 + 64},
                {0xDB0E0000, 0x1234},
                {0xDC080008, c + 0x2B0 + 16},
                {0xED000000 | 0 << 12 | 40, 608 << 12 | 520},
                {0xDC08000A, c + 0x400 + 32},
                {0xDC08030A, c + 0x400 + 48},
                {0xE3001201, 0x00002000}};
    }

    // The fog colour, fog position and fill colour commands, in list order.
    std::vector<Cmd> fog_commands() const {
        // Matches by top byte 0xF8 or 0xF7 or by upper half 0xDB08, so a list with repeats returns
        // all of them.
        std::vector<Cmd> out;
        for (const Cmd& cmd : list->commands())
            if ((cmd.w0 >> 24) == 0xF8 || (cmd.w0 & 0xFFFF0000) == 0xDB080000 || (cmd.w0 >> 24) == 0xF7) out.push_back(cmd);
        return out;
    }

    struct DepthFill {
        std::uint32_t x0, x1, y0, y1, interleave;
        bool operator==(const DepthFill&) const = default;
    };

    std::optional<testkit::DisplayListCapture> list;
    DepthFill depth_fill{};
    bool window_open = false;
    std::uint32_t override_colour = 0xFF00;
};

TEST_F(ViewHeaderTest, CameraGetsClampedScissorAndFillWhileItsViewportKeepsTheRectangle) {
    call(game::view_setup_dl, {view_camera, 1});

    std::vector<Cmd> expected = head(view_camera);
    const std::vector<Cmd> rest = {{marker_rendermode, 0x14},
                                   {0xE7000000, 0},
                                   {marker_depth_fill, 0x8013D8C0},
                                   {0xE3000A01, 0x00300000},
                                   {0xD9FFFFFF, 0x00010000},
                                   {0xF8000000, 0x4088F8FF},
                                   {0xDB080000, 0x00A00060},  // fog near 200
                                   {0xFF10013F, view_frame_buffer},
                                   {0xF7000000, 0x447F447F},
                                   {0xF6000000 | 152 << 14 | 130 << 2, 0 << 14 | 10 << 2},
                                   {0xE7000000, 0},
                                   {marker_dither, 0x40},
                                   {0xE3001A01, 0},
                                   {0xE3000A01, 0x00100000},
                                   {marker_lights, view_camera},
                                   {0xE7000000, 0}};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(list->commands(), expected);
    // The fill takes the clamped left 0 with right 152 and rows 10 to 130; interleave is 0 because
    // +0x120 is left 0.
    EXPECT_EQ(depth_fill, (DepthFill{0, 152, 10, 130, 0}));

    // Viewport of half 1: scale 2 x width and height, centre in quarter pixels from the unclamped left.
    const std::uint32_t vp = view_camera + 0x2B0 + 16;
    EXPECT_EQ(u16_at(vp + 0), 320);
    EXPECT_EQ(u16_at(vp + 2), 240);
    // Centre x 288 is 4 × (−8 + 160 / 2) and centre y 280 is 4 × (10 + 120 / 2).
    EXPECT_EQ(u16_at(vp + 8), 288);
    EXPECT_EQ(u16_at(vp + 0xA), 280);
    EXPECT_EQ(u16_at(view_camera + 0x2B0), 0) << "the other half is left alone";
    EXPECT_EQ(f32_at(view_camera + 0x0C), 1.0f);
    EXPECT_EQ(u32_at(0x80104F14), 0u) << "the camera's static flag goes to the texture state";
}

// The rectangle reaches 400 and 300, so the scissor is 800, 600 to 319 × 4 = 1276 and 239 × 4 =
// 956, while the viewport centre stays 4 × (200 + 100) = 1200.
TEST_F(ViewHeaderTest, RightAndBottomAreClampedToTheLastPixel) {
    put_rect(view_camera, 200.0f, 150.0f, 200.0f, 150.0f);
    call(game::view_setup_dl, {view_camera, 1});

    const auto cmds = list->commands();
    ASSERT_GE(cmds.size(), 7u);
    EXPECT_EQ(cmds[6], (Cmd{0xED000000 | 800 << 12 | 600, 1276 << 12 | 956}));
    EXPECT_EQ(depth_fill, (DepthFill{200, 319, 150, 239, 0}));
    EXPECT_EQ(u16_at(view_camera + 0x2B0 + 16 + 8), 4 * 300) << "the viewport keeps the camera's centre";
}

TEST_F(ViewHeaderTest, MainCameraOverSplitViewsGetsNoDepthClearFogOrFill) {
    // With two active cameras the main camera keeps only head() and the tail: no rendermode
    // marker, depth clear, fog, fill or lights.
    put_u32(0x801647F0, 2);  // active cameras
    put_u32(0x80104F14, 0x77);
    call(game::view_setup_dl, {main_view_camera, 1});

    std::vector<Cmd> expected = head(main_view_camera);
    const std::vector<Cmd> rest = {
        {0xE7000000, 0}, {marker_dither, 0x40}, {0xE3001A01, 0}, {0xE3000A01, 0x00100000}, {0xE7000000, 0}};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(list->commands(), expected);
    EXPECT_EQ(u32_at(0x80104F14), 0x77u) << "the main camera leaves the texture state word alone";
}

TEST_F(ViewHeaderTest, MainCameraAloneClearsWithoutFillWhenNotAsked) {
    call(game::view_setup_dl, {main_view_camera, 0});

    const auto cmds = list->commands();
    // Fourteen after head(): the first test's sixteen less the fill rectangle and lights marker,
    // so index 12 is the depth clear, 18 the fill colour and 19 the closing 0xE7.
    ASSERT_EQ(cmds.size(), head(main_view_camera).size() + 14);
    EXPECT_EQ(cmds[12], (Cmd{marker_depth_fill, 0x8013D8C0}));
    EXPECT_EQ(cmds[18], (Cmd{0xF7000000, 0x447F447F}));
    EXPECT_EQ(cmds[19], (Cmd{0xE7000000, 0})) << "no fill rectangle and no lights for the main camera";
}

TEST_F(ViewHeaderTest, StaticEffectGivesBlackFogFixedPositionAndBlackFill) {
    put_u32(view_camera + 0x120, 1);
    call(game::view_setup_dl, {view_camera, 0});

    EXPECT_EQ(fog_commands(),
              (std::vector<Cmd>{{0xF8000000, 0x000000FF}, {0xDB080000, 0x64009D00}, {0xF7000000, 0x00010001}}));
    EXPECT_EQ(depth_fill.interleave, 1u);
    EXPECT_EQ(u32_at(0x80104F14), 1u);
}

struct FogCase {
    std::uint32_t fog_near;
    bool window_open;
    std::uint32_t override_colour;
    std::uint32_t fog_colour, fog_position, fill;
};

class ViewHeaderFogTest : public ViewHeaderTest, public ::testing::WithParamInterface<FogCase> {};

TEST_P(ViewHeaderFogTest, FogColourPositionAndFill) {
    const FogCase& f = GetParam();
    put_u32(view_camera + 0x53C, f.fog_near);
    window_open = f.window_open;
    override_colour = f.override_colour;
    call(game::view_setup_dl, {view_camera, 0});

    EXPECT_EQ(fog_commands(),
              (std::vector<Cmd>{{0xF8000000, f.fog_colour}, {0xDB080000, f.fog_position}, {0xF7000000, f.fill}}));
}

// Fog near 200 gives 0x00A00060 and 0 gives 0x00800080; 0xFF00 leaves the colour even with the
// window open, and with 0x00FF0010 and an open window fog becomes 0x1000FFFF and fill 0x103F (0x10
// >> 3 = 2 at bit 11, 31 at bit 1, bit 0).
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewHeaderFogTest,
    ::testing::Values(FogCase{0, false, 0xFF00, 0x4088F8FF, 0x00800080, 0x447F447F},    // fm = fo = 128
                      FogCase{995, false, 0xFF00, 0x4088F8FF, 0x64009D00, 0x447F447F},  // fo negative
                      FogCase{200, false, 0x00FF0000, 0x4088F8FF, 0x00A00060, 0x447F447F},  // window closed: no override
                      FogCase{200, true, 0xFF00, 0x4088F8FF, 0x00A00060, 0x447F447F},  // open, but no override
                      FogCase{200, true, 0x00FF0010, 0x1000FFFF, 0x00A00060, 0x103F103F}));  // open: r 10, g 0, b FF

}  // namespace
