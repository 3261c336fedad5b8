// The film framing of a camera path: nothing without a path or the bars switch; the bars
// at the forced size, from the entry's aspect and eased around the camera part; the edge
// rectangles between them; and the colour rectangle over the view from the colour and
// fade tracks and the driver's fade-out.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "camera_path_fixture.hpp"
#include "game/functions.hpp"

namespace path_overlay_test {
namespace {

using namespace camera_path_fixture;
using testkit::DisplayListCommand;
namespace seq = game::sequence;

// Address of the view record handed to the overlay. SetUp fills the four floats at +0x29C..+0x2A8,
// and the colour rectangle's corners are taken from them.
constexpr std::uint32_t view_at = 0x80295000;
// Word read by the overlay. When it is nonzero the bars are drawn at the forced factor even with
// no path running, as the second half of the forced-bars test shows.
constexpr std::uint32_t bars_switch = 0x80114974;

// Builds the expected fill-rectangle pair: each y is shifted to bit 2 and each x to bit 14, with
// lower-right in the first word and upper-left in the second. fill_rect(0, 0, 320, 40) gives
// 0xF65000A0 and 0, since 320 << 14 is 0x500000 and 40 << 2 is 0xA0.
DisplayListCommand fill_rect(std::uint32_t ulx, std::uint32_t uly, std::uint32_t lrx, std::uint32_t lry) {
    return {0xF6000000 | lrx << 14 | lry << 2, ulx << 14 | uly << 2};
}

// One call to the frame overlay as the fake saw it: the four colour bytes read from the address in
// argument 1, and the corners from arguments 2 and 3 and the first two stack words.
struct Overlay {
    std::uint8_t r, g, b, a;
    std::uint32_t x0, y0, x1, y1;
};

class PathOverlayTest : public CameraPathTest {
protected:
    void SetUp() override {
        CameraPathTest::SetUp();
        // A 320 by 240 screen keeps every bar height easy to work out by hand; an aspect of 2
        // leaves 240 − 320 / 2 = 80 free rows.
        put_u32(seq::screen_width, 320);
        put_u32(seq::screen_height, 240);
        put_f32(0x801147E4, 1.0f);  // bar factor
        put_f32(0x801147E8, 2.0f);  // easing time
        put_f32(0x801147EC, 0.5f);  // share of the free height
        put_f32(0x801147F0, 1.0f);  // ease-in ceiling
        put_f32(0x801147F4, 1.0f);  // ease-out ceiling
        put_f32(0x801147F8, 0.5f);  // forced factor
        put_f32(0x80114824, 1.0f);  // black unit
        // With 255 as every colour scale, a unit track value becomes a byte; the colour test
        // expects 127 for 0.5, so the fraction is dropped.
        for (std::uint32_t scale : {0x80114828u, 0x80114830u, 0x80114838u, 0x80114840u}) put_f32(scale, 255.0f);
        // Every conversion bound is 2^31 and every widening 2^32, as the compiled code has them.
        for (std::uint32_t offset : {0x80114720u, 0x80114728u, 0x80114738u, 0x80114740u, 0x8011474Cu, 0x80114754u,
                                     0x8011475Cu, 0x8011476Cu, 0x80114774u, 0x8011477Cu, 0x80114788u, 0x8011479Cu,
                                     0x801147A4u, 0x801147B0u, 0x801147BCu, 0x801147D0u, 0x801147D8u}) {
            put_f32(offset, 0.0f);
            put_f32(offset + 4, 2147483648.0f);
        }
        for (std::uint32_t a : {0x801147FCu, 0x80114800u, 0x80114804u, 0x80114810u, 0x80114820u, 0x8011482Cu,
                                0x80114834u, 0x8011483Cu, 0x80114844u})
            put_f32(a, 2147483648.0f);
        put_f64(0x80114808, 4294967296.0);
        put_f64(0x80114818, 4294967296.0);
        put_f32(0x801146FC, 1.0f);
        put_f32(0x80114700, 1.0f);
        put_f32(0x80114704, 1.0f);
        // Both fakes append to the same vector, so `modes` keeps the order in which render mode
        // and combine were set across the two calls.
        fake(game::gfx_set_rendermode,
             [this](std::uint8_t*, MipsContext* ctx) { modes.push_back(vexo::arg_u32(ctx, 0)); });
        fake(game::gfx_set_combine,
             [this](std::uint8_t*, MipsContext* ctx) { modes.push_back(vexo::arg_u32(ctx, 0)); });
        // This fake emits no display-list words, so a colour rectangle adds nothing to the
        // captured commands and is checked only through `overlays`.
        fake(game::frame_overlay_dl, [this](std::uint8_t* rd, MipsContext* ctx) {
            const std::uint32_t c = vexo::arg_u32(ctx, 1);
            overlays.push_back({u8_at(c), u8_at(c + 1), u8_at(c + 2), u8_at(c + 3), vexo::arg_u32(ctx, 2),
                                vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rd, ctx, 0),
                                vexo::stack_arg_u32(rd, ctx, 1)});
        });
        // The rectangle starts at (+0x2A4, +0x2A8) and spans (+0x29C, +0x2A0): 10 + 300 = 310 and
        // 20 + 200 = 220 are the far corners the colour test expects.
        put_f32(view_at + 0x29C, 300.0f);
        put_f32(view_at + 0x2A0, 200.0f);
        put_f32(view_at + 0x2A4, 10.0f);
        put_f32(view_at + 0x2A8, 20.0f);
    }

    std::vector<DisplayListCommand> draw(MipsFunction function, std::initializer_list<std::int64_t> args = {}) {
        // The capture starts before the call, so only the words emitted by this call are returned.
        const testkit::DisplayListCapture capture = capture_display_list();
        call(function, args);
        return capture.commands();
    }

    // Installs a one-entry level whose single item is keyed from 0 to 4, so the camera part runs
    // from time 0 to 4 and the bars ease around it; the entry's aspect comes from the argument.
    void start_path(float aspect, const StoredTracks& tracks = {}) {
        install_level({{1, 0, 5, 0, "", aspect}},
                      {stored_path({{{0, 0, 0, 1, 0, 0}, {0, 4}, {0, 0, 0}, {0}}}, tracks)});
        call(game::current_rec_start_entry, {0});
        ASSERT_EQ(v0(), 1u);
    }

    std::vector<std::uint32_t> modes;
    std::vector<Overlay> overlays;
};

TEST_F(PathOverlayTest, NothingWithoutAPathOrTheBarsSwitch) {
    // With no started path and the switch at 0, the overlay emits no words and draws no colour
    // rectangle.
    EXPECT_TRUE(draw(game::current_rec_draw_overlay, {view_at}).empty());
    EXPECT_TRUE(overlays.empty());
}

TEST_F(PathOverlayTest, TheForcedBarsAndTheEdgeRectanglesBetweenThem) {
    put_u32(bars_switch, 1);
    const auto words = draw(game::current_rec_draw_overlay, {view_at});
    // (240 − 320 × 0.5) × 0.5 = 40.
    ASSERT_EQ(words.size(), 3u + 2u + 18u);
    // The three set-up words come first at 0..2, the two bars at 3 and 4, then 18 words for the
    // two edge passes.
    EXPECT_EQ(words[0], (DisplayListCommand{0xE7000000, 0}));
    EXPECT_EQ(words[1], (DisplayListCommand{0xE3000A01, 0}));
    EXPECT_EQ(words[2], (DisplayListCommand{0xFA00FFFF, 0x000000FF}));
    EXPECT_EQ(modes, (std::vector<std::uint32_t>{0x13, 0x19}));
    EXPECT_EQ(words[3], fill_rect(0, 0, 320, 40));
    EXPECT_EQ(words[4], fill_rect(0, 200, 320, 240));
    // The edges with every offset 0: the blended pass, then the filled one.
    EXPECT_EQ(words[5], (DisplayListCommand{0xE7000000, 0}));
    EXPECT_EQ(words[7], (DisplayListCommand{0xFCFFFFFF, 0xFFFDF6FB}));
    EXPECT_EQ(words[8], (DisplayListCommand{0xE200001C, 0x00504240}));
    EXPECT_EQ(words[9], (DisplayListCommand{0xFA000000, 0}));
    // With every offset 0, each edge collapses onto the inner border of the bars: the top and
    // bottom edges have zero height at rows 40 and 200, and the side edges zero width at columns 0
    // and 320.
    EXPECT_EQ(words[10], fill_rect(0, 40, 320, 40));
    EXPECT_EQ(words[11], fill_rect(0, 200, 320, 200));
    EXPECT_EQ(words[12], fill_rect(0, 40, 0, 200));
    EXPECT_EQ(words[13], fill_rect(320, 40, 320, 200));
    // The second, filled pass sets its own mode before redrawing the same four edges, ending with
    // the right edge at word 22.
    EXPECT_EQ(words[15], (DisplayListCommand{0xE3000A01, 0x00300000}));
    EXPECT_EQ(words[18], (DisplayListCommand{0xF7000000, 0x00010001}));
    EXPECT_EQ(words[22], fill_rect(320, 40, 320, 200));
    EXPECT_TRUE(overlays.empty());

    // The switch's bars do not depend on a path entry.
    start_path(0.25f);
    // Clearing the record's active flag leaves the switch as the only cause, so the bar stays at
    // 40 instead of following the entry's aspect of 0.25.
    put_u32(record + seq::active, 0);
    EXPECT_EQ(draw(game::current_rec_draw_overlay, {view_at})[3], fill_rect(0, 0, 320, 40));
}

TEST_F(PathOverlayTest, BarsFromTheAspectEaseInBeforeTheCameraStartAndOutAfterItsEnd) {
    start_path(2.0f);  // 0.5 × (240 − 160) = 40
    struct Case {
        float t;
        std::uint32_t bar;
    };
    // The camera part is 0..4 and the easing time is 2. At −1 the bar is one second into the
    // ease-in, 40 × (1 − 1 / 2) = 20; at −3 it is past the ease and 0; at 5 it is one second into
    // the ease-out, 20 again.
    const Case cases[] = {{0.0f, 40}, {4.0f, 40}, {-1.0f, 20}, {-3.0f, 0}, {5.0f, 20}, {2.0f, 40}};
    for (const Case& c : cases) {
        put_u32(record + seq::time, f(c.t));
        const auto words = draw(game::current_rec_draw_bars);
        ASSERT_GE(words.size(), 5u);
        EXPECT_EQ(words[3], fill_rect(0, 0, 320, c.bar)) << c.t;
        EXPECT_EQ(words[4], fill_rect(0, 240 - c.bar, 320, 240)) << c.t;
    }
    // An aspect of 1 needs 320 / 1 = 320 rows for the picture, more than the screen's 240.
    start_path(1.0f);  // 0.5 × (240 − 320) < 0: a top bar of height 0
    put_u32(record + seq::time, f(1.0f));
    const auto words = draw(game::current_rec_draw_bars);
    EXPECT_EQ(words[3], fill_rect(0, 0, 320, 0));
    // The bottom bar's top comes from the unclamped −40: 240 − (−40) = 280.
    EXPECT_EQ(words[4], fill_rect(0, 280, 320, 240));
}

TEST_F(PathOverlayTest, TheColourRectangleComesFromTheTracksAndTheFadeOut) {
    StoredTracks tracks;
    // One colour key of five floats (red, green, blue, alpha, time): the colour (1, 0.5, 0, 0.5)
    // at time 0.
    tracks.colour = array_block(20, 1, floats({1.0f, 0.5f, 0.0f, 0.5f, 0.0f}));
    start_path(2.0f, tracks);
    put_u32(record + seq::time, f(1.0f));
    const auto words = draw(game::current_rec_draw_overlay, {view_at});
    ASSERT_EQ(overlays.size(), 1u);
    const Overlay o = overlays[0];
    // 1 × 255 gives 255, and 0.5 × 255 = 127.5 gives 127.
    EXPECT_EQ(o.r, 255);
    EXPECT_EQ(o.g, 127);
    EXPECT_EQ(o.b, 0);
    EXPECT_EQ(o.a, 127);
    EXPECT_EQ(o.x0, 10u);
    EXPECT_EQ(o.y0, 20u);
    EXPECT_EQ(o.x1, 310u);
    EXPECT_EQ(o.y1, 220u);
    EXPECT_EQ(words.size(), 23u) << "the bars follow";

    // While the driver's fade runs at level 0.25, red is scaled by the level, 255 × 0.25 = 63.75 →
    // 63, and alpha gets 1 − level added.
    put_u32(record + seq::fade_running, 1);
    put_f32(record + seq::fade_level, 0.25f);
    draw(game::current_rec_draw_overlay, {view_at});
    ASSERT_EQ(overlays.size(), 2u);
    EXPECT_EQ(overlays[1].r, 63);
    EXPECT_EQ(overlays[1].a, 255) << "(1 − 0.25) + 0.5, clamped";

    // A level of −1 is taken as 0, so red drops to 0 and alpha is 0.5 + 1, clamped to 255.
    put_f32(record + seq::fade_level, -1.0f);
    draw(game::current_rec_draw_overlay, {view_at});
    EXPECT_EQ(overlays[2].r, 0) << "a negative level counts as 0";
    EXPECT_EQ(overlays[2].a, 255);
}

}  // namespace
}  // namespace path_overlay_test
