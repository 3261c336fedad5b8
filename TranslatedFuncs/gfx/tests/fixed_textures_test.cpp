// Fixed-texture draws: their command sequences, the counting of the drawn list and the
// caches they leave behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

using testkit::DisplayListCommand;
using Commands = std::vector<DisplayListCommand>;

constexpr std::uint32_t fixed_textures_matrix = 0x80420000;
constexpr std::uint32_t fixed_textures_nested = 0x80430000;

class FixedTexturesTest : public testkit::GameTest {
protected:
    void put_list(std::uint32_t at, const Commands& commands) {
        for (const auto& c : commands) {
            put_u32(at, c.w0);
            put_u32(at + 4, c.w1);
            at += 8;
        }
    }
};

// The selector 1 list (at 0x80103720) loads 4 vertices, draws 1 + 2 triangles and calls a list
// with 3 more vertices and 1 triangle, for 7 vertices and 4 triangles in all.
TEST_F(FixedTexturesTest, ShapeDrawAppendsItsTenCommandsCountsTheListAndForgetsTheCaches) {
    put_list(fixed_textures_nested, {{0x01003006, 0}, {0x05000204, 0}, {0xDF000000, 0}});
    put_list(0x80103720, {{0x01004008, 0}, {0x05000204, 0}, {0x06000204, 0x00020406}, {0xDE000000, fixed_textures_nested},
                          {0xDF000000, 0}});
    // Running totals and two more words that the texture draw updates or clears, checked after the
    // draw.
    put_u32(0x801381E0, 100);
    put_u32(0x801381F0, 200);
    put_u32(0x8013820C, 5);
    put_u32(0x80104F10, 0x80440000);
    call(game::gfx_cache_reset);
    // Select combiner 3 and render mode 2 into a separate buffer so both are cached before the
    // draw.
    auto before = capture_display_list(0x80D00000);
    call(game::gfx_set_combine, {3});
    call(game::gfx_set_rendermode, {2});
    ASSERT_EQ(before.commands().size(), 2u);

    auto dl = capture_display_list();
    call(game::gfx_load_texture, {fixed_textures_matrix, 1, 0x1234});
    const Commands expected = {
        {0xFD900000, 0x80103920}, {0xF5900000, 0x07080200}, {0xE6000000, 0}, {0xF3000000, 0x0707F400},
        {0xE7000000, 0},          {0xF5880400, 0x00080200}, {0xF2000000, 0x0003C03C}, {0xFA000000, 0xFFFFFF34},
        {0xDA380003, fixed_textures_matrix},     {0xDE000000, 0x80103720},
    };
    EXPECT_EQ(dl.commands(), expected);
    // 0x80138200 and 0x80138204 receive the list's 7 vertices and 4 triangles. The running totals
    // grow by the triangles (100 to 104) and the vertices (200 to 207), and the other two words
    // are cleared to 0.
    EXPECT_EQ(u32_at(0x80138200), 7u);
    EXPECT_EQ(u32_at(0x80138204), 4u);
    EXPECT_EQ(u32_at(0x8013820C), 0u);
    EXPECT_EQ(u32_at(0x801381E0), 104u);
    EXPECT_EQ(u32_at(0x801381F0), 207u);
    EXPECT_EQ(u32_at(0x80104F10), 0u);

    // Selecting the same combiner and render mode again appends both commands, so the draw forgot
    // the cached indices.
    auto after = capture_display_list();
    call(game::gfx_set_combine, {3});
    call(game::gfx_set_rendermode, {2});
    EXPECT_EQ(after.commands().size(), 2u);
}

TEST_F(FixedTexturesTest, FirstListIsChosenByAZeroSelector) {
    // Selector 0 calls the list at 0x80103698, and selector 1 calls the one at 0x80103720.
    put_list(0x80103698, {{0xDF000000, 0}});
    auto dl = capture_display_list();
    call(game::gfx_load_texture, {fixed_textures_matrix, 0, 0});
    EXPECT_EQ(dl.commands().back(), (DisplayListCommand{0xDE000000, 0x80103698}));
}

TEST_F(FixedTexturesTest, ReflectionSetUpAddsTheFogBitAndSelectsRenderModeTwentyNine) {
    // The fog word at 0x80103A4C ends up at the top of the final render-mode word, and the word at
    // 0x80103A44 feeds into the geometry-mode command.
    put_u32(0x80103A44, 0x00010000);
    put_u32(0x80103A4C, 0xC8000000);
    put_u32(0x80104F10, 0x80440000);
    call(game::gfx_cache_reset);
    auto dl = capture_display_list();
    // Unlike the shape draw, this routine appends no matrix or list call; its sequence ends with
    // the render-mode command.
    call(game::gfx_load_texture_b);
    const Commands expected = {
        {0xFD900000, 0x00448AC0}, {0xF5900000, 0x07014050}, {0xE6000000, 0},          {0xF3000000, 0x070FF400},
        {0xE7000000, 0},          {0xF5800400, 0x00014050}, {0xF2000000, 0x0007C07C}, {0xD7000002, 0x08000800},
        {0xE3001001, 0},          {0xD9FFFFFF, 0x00270404}, {0xE200001C, 0xC8104F50},
    };
    EXPECT_EQ(dl.commands(), expected);
    // The word at 0x80104F10 is cleared by this draw as well.
    EXPECT_EQ(u32_at(0x80104F10), 0u);
}

}  // namespace
