// The static effect: the random palette, the texture set-up, strips laid along the rows with
// random lengths and gaps (wrapping at the right edge), the percentage's brightness, and
// what P = 0, P = 100 and a rectangle of height 0 leave out.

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

constexpr std::uint32_t static_camera = 0x80400000;
constexpr std::uint32_t static_palette = 0x8016A4C0;
constexpr std::uint32_t static_marker_combine = 0xC0DE0027;
constexpr std::uint32_t static_marker_rendermode = 0xC0DE0025;

// Packs a rectangle corner the way the commands hold it, with x in bits 14 to 23 and y in bits 2
// to 11. For example, rect_corner(10, 20) = 10 << 14 | 20 << 2 = 0x28050.
std::uint32_t rect_corner(std::uint32_t x, std::uint32_t y) { return (x & 0x3FF) << 14 | (y & 0x3FF) << 2; }

class StaticEffectTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Captures the display list the effect writes; the camera rectangle is then set to x 10, y
        // 20, width 100 and height 4.
        list.emplace(capture_display_list());
        put_f32(0x800FB7D0, 1.5f);
        put_f32(static_camera + 0x2A4, 10.0f);
        put_f32(static_camera + 0x2A8, 20.0f);
        put_f32(static_camera + 0x29C, 100.0f);
        put_f32(static_camera + 0x2A0, 4.0f);
        // Returns the scripted values in order. If the effect draws more values than were
        // scripted, it fails the test and returns 0.
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) {
            if (next_random >= randoms.size()) {
                ADD_FAILURE() << "more random values drawn than scripted";
                return vexo::return_s32(c, 0);
            }
            vexo::return_s32(c, static_cast<std::int32_t>(randoms[next_random++]));
        });
        fake(game::video_mode_word, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, video_mode); });
        // The combine and render-mode calls appear as marker commands in the captured list, so
        // their place in the sequence is checked.
        fake(game::gfx_set_combine, scene_test::marker_fake(static_marker_combine));
        fake(game::gfx_set_rendermode, scene_test::marker_fake(static_marker_rendermode));
    }

    // Sixteen palette draws (high bits that the mask drops), then the strips' draws.
    void script(std::initializer_list<std::uint32_t> strips) {
        // Each palette value carries i x 0x11 in its low byte, e.g. 0x7FFFFFFF for i = 15; the
        // stored entry keeps only (i x 0x11) & 0x77.
        for (std::uint32_t i = 0; i < 16; ++i) randoms.push_back(0x7FFFFF00 | i * 0x11);
        randoms.insert(randoms.end(), strips);
    }

    // The fixed run of commands written before any strip, including the one that carries the
    // palette address 0x8016A4C0.
    static std::vector<Cmd> setup_commands() {
        return {{0xFD500000, 0x80104F80}, {0xF5500000, 0x07018060}, {0xE6000000, 0},
                {0xF3000000, 0x073FF200}, {0xE7000000, 0},          {0xF5400800, 0x00018060},
                {0xF2000000, 0x000FC0FC}, {0xE3001001, 0x00008000}, {0xFD100000, 0x8016A4C0},
                {0xE8000000, 0},          {0xF5000100, 0x07000000}, {0xE6000000, 0},
                {0xF0000000, 0x0703C000}, {0xE7000000, 0},          {0xE3000C00, 0},
                {0xE7000000, 0},          {0xE3000A01, 0x00100000}, {0xE2001E01, 0},
                {static_marker_combine, 27}, {static_marker_rendermode, 25}, {0xFA000000, 0xFFFFFFFF},
                {0xFB000000, 0xFFFFFFFF}};
    }

    // Checks that every scripted value was drawn, so a script that is too short fails just as one
    // that is too long does.
    void expect_all_randoms_used() const { EXPECT_EQ(next_random, randoms.size()); }

    std::optional<testkit::DisplayListCapture> list;
    std::vector<std::uint32_t> randoms;
    std::size_t next_random = 0;
    int video_mode = 1;
};

TEST_F(StaticEffectTest, StripsWrapAtTheRightEdgeWithRandomBrightness) {
    script({7, 130, 70, 30, 40,      // row 0: colour, strip [0, 0], next: length 30 after a gap of 40
            60, 5, 65, 100, 50,      // strip [40, 70]; next starts past the edge: row 4 from 20, length 100
            1, 2});                  // the part up to the edge, drawn with the edge height
    // The percentage is 50.
    call(game::hud_draw_sprites, {static_camera, 50});

    std::vector<Cmd> expected = setup_commands();
    // Each strip is written as a colour pair, a rectangle and two texture words. The wrapped piece
    // at the end has no colour pair of its own, so it keeps 0x99.
    const std::vector<Cmd> strips = {{0xFA00FFFF, 0xFFFFFF91},  // (7 % 50 + 50) * 255 / 100 = 145
                                     {0xFB000000, 0xFFFFFF91},
                                     {0xE4000000 | rect_corner(10, 22), rect_corner(10, 20)},
                                     {0xE1000000, 0x004000C0},  // s = (130 % 128) << 5, t = (70 % 64) << 5
                                     {0xF1000000, 0x08000C00},
                                     {0xFA00FFFF, 0xFFFFFF99},
                                     {0xFB000000, 0xFFFFFF99},
                                     {0xE4000000 | rect_corner(80, 22), rect_corner(50, 20)},
                                     {0xE1000000, 0x00A00020},
                                     {0xF1000000, 0x08000C00},
                                     {0xE4000000 | rect_corner(110, 25), rect_corner(30, 24)},
                                     {0xE1000000, 0x00200040},
                                     {0xF1000000, 0x08000C00},
                                     {0xE3000C00, 0x00080000}};
    // The strips follow the set-up commands, and the list ends with the closing mode command.
    expected.insert(expected.end(), strips.begin(), strips.end());
    EXPECT_EQ(list->commands(), expected);
    expect_all_randoms_used();
    // Palette entries are 16-bit values at 2-byte steps.
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(u16_at(static_palette + 2 * i), (i * 0x11) & 0x77) << i;
}

TEST_F(StaticEffectTest, FullPercentageDrawsAbuttingStripsInWhite) {
    video_mode = 0;  // strips one pixel high
    put_f32(static_camera + 0x2A4, 0.0f);
    put_f32(static_camera + 0x2A8, 0.0f);
    put_f32(static_camera + 0x29C, 50.0f);
    put_f32(static_camera + 0x2A0, 1.0f);
    script({1, 2, 40, 77, 3, 4, 30, 99, 5, 6});
    call(game::hud_draw_sprites, {static_camera, 100});

    std::vector<Cmd> rects;
    for (const Cmd& cmd : list->commands()) {
        // At 100, no per-strip colour is sent, so strips keep the white set by the set-up
        // commands.
        EXPECT_NE(cmd.w0, 0xFA00FFFFu) << "no per-strip colour at 100";
        if ((cmd.w0 >> 24) == 0xE4) rects.push_back(cmd);
    }
    // The strips abut: 0 to 40, then 40 to 50 (the camera width), each one pixel high.
    EXPECT_EQ(rects, (std::vector<Cmd>{{0xE4000000 | rect_corner(0, 1), rect_corner(0, 0)},
                                       {0xE4000000 | rect_corner(40, 1), rect_corner(0, 0)},
                                       {0xE4000000 | rect_corner(50, 1), rect_corner(40, 0)}}));
    expect_all_randoms_used();
}

TEST_F(StaticEffectTest, RectangleOfHeightZeroGetsOnlyTheSetUpAndTheClosingMode) {
    put_f32(static_camera + 0x2A0, 0.0f);
    // With height 0 no row is laid, so only the sixteen palette values are scripted, and the
    // palette is still filled.
    script({});
    call(game::hud_draw_sprites, {static_camera, 50});

    std::vector<Cmd> expected = setup_commands();
    expected.push_back({0xE3000C00, 0x00080000});
    EXPECT_EQ(list->commands(), expected);
    expect_all_randoms_used();
}

TEST_F(StaticEffectTest, ZeroPercentDoesNothingAndKeepsThePalette) {
    put_u16(static_palette + 6, 0x1234);
    // 0x10000 has 0 in its low 16 bits, so it acts as P = 0: no command is written, no palette
    // entry changes, and no random value is drawn.
    call(game::hud_draw_sprites, {static_camera, 0x10000});  // only the low 16 bits count
    EXPECT_TRUE(list->commands().empty());
    EXPECT_EQ(u16_at(static_palette + 6), 0x1234);
    EXPECT_EQ(next_random, 0u);
}

}  // namespace
