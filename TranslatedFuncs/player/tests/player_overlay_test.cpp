// The 2D layer over the players' views: which players of a view get it, the order of its
// parts by mode, the counter item restarted once per change, and the timer text that
// blinks in its last seconds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace player_overlay_test {
namespace {

// Calls the view's overlay, layer and timer-text routines with drawing callees replaced by fakes
// that append a name to calls, so each test compares the sequence of names. The fixture sets a 320
// by 240 screen and view and puts player(0) in the holder word at 0x34. Players 0 to 2 are linked
// through 0x15F0. Two fakes answer field38 and in_window, so a test can steer those branches.
constexpr std::uint32_t holder = 0x80164770;
constexpr std::uint32_t view = 0x80340000;
constexpr std::uint32_t other_view = 0x80344000;
constexpr std::uint32_t players = 0x80400000;  // 0x2000 apart

std::uint32_t player(unsigned n) { return players + 0x2000 * n; }

class PlayerOverlayTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        log(game::view_load_projection, "begin");
        log(game::gfx2d_item_step, "step");
        log(game::bigrec_overlay_draw, "overlay");
        log(game::player_draw_team_markers, "team");
        log(game::player_draw_target_markers, "targets");
        log(game::ring_draw, "ring");
        log(game::gfx2d_begin, "2d");
        log(game::gfx2d_draw_item_values, "line");
        log(game::hud_draw_status_bars, "single");
        log(game::hud_draw_aspect_a, "aspect_a");
        log(game::hud_draw_aspect_b, "aspect_b");
        log(game::hud_draw, "hud");
        log(game::gfx2d_draw_image_id, "image");
        log(game::gfx2d_load_texture, "texture");
        log(game::gfx2d_set_pair_b8, "pair");
        log(game::gfx2d_set_colors6, "colors");
        // Copies the zero-terminated string at the first argument out of emulated memory, so text
        // holds only the last string drawn.
        fake(game::gfx2d_draw_string, [this](std::uint8_t* ram, MipsContext* c) {
            calls.push_back("text");
            text.clear();
            for (std::uint32_t at = vexo::arg_u32(c, 0); vexo::load_u8(ram, at) != 0; ++at)
                text.push_back(static_cast<char>(vexo::load_u8(ram, at)));
        });
        fake(game::current_rec_field38, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, field38); });
        fake(game::float_helper_1257, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, in_window); });
        // With this word 0, the overlay pass loads no projection and draws no player, as the
        // second half of the first test shows.
        put_u32(0x801032EC, 1);
        put_u32(0x801149E0, 320);
        put_u32(0x801149E4, 240);
        put_f32(view + 0x29C, 320.0f);
        put_f32(view + 0x2A0, 240.0f);
        put_u32(holder + 0x34, player(0));
        // Player 2's link is 0, which ends the list reached from the holder.
        for (unsigned n = 0; n < 3; ++n) put_u32(player(n) + 0x15F0, n < 2 ? player(n + 1) : 0);
    }

    void put_text(std::uint32_t at, const std::string& s) {
        // Runs to s.size() inclusive so the terminating zero is written too.
        for (std::uint32_t i = 0; i <= s.size(); ++i)
            put_u8(at + i, i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    }
    void log(MipsFunction f, const char* name) {
        fake(f, [this, name](std::uint8_t*, MipsContext*) { calls.push_back(name); });
    }
    std::size_t count(const std::string& name) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
    }

    std::vector<std::string> calls;
    std::vector<std::uint32_t> drawn;
    std::string text;
    std::int32_t field38 = 0, in_window = 0;
};

TEST_F(PlayerOverlayTest, OnlyPlayersOfTheViewWithoutTheNoControlTimerGetTheLayer) {
    // Player 1 shares the view but its nonzero no-control timer at 0xECC skips it, and player 2
    // belongs to another view. So only player 0 is drawn, after a single projection load.
    put_u32(player(0) + 0x6DC, view);
    put_u32(player(1) + 0x6DC, view);
    put_f32(player(1) + 0xECC, 0.5f);
    put_u32(player(2) + 0x6DC, other_view);
    fake(game::player_draw_overlay, [this](std::uint8_t*, MipsContext* c) { drawn.push_back(vexo::arg_u32(c, 0)); });
    call(game::view_draw_player_overlays, {holder, view});
    EXPECT_EQ(drawn, std::vector<std::uint32_t>{player(0)});
    EXPECT_EQ(calls, std::vector<std::string>{"begin"});

    put_u32(0x801032EC, 0);
    drawn.clear();
    calls.clear();
    call(game::view_draw_player_overlays, {holder, view});
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(calls.empty());
}

TEST_F(PlayerOverlayTest, PartsOfTheLayerByMode) {
    const std::uint32_t c = player(0);
    put_u32(0x8015B0E0, 1);
    put_u32(c + 0xEBC, 1);
    put_u32(c + 0xEC8, 2);
    put_u32(c + 0x1298, 0);
    // The first call gives the single-view set: overlay, then status bars and both aspect parts.
    // Setting view+0x24 and mode 2 swaps the overlay for team markers and ends with the hud;
    // 0x801660F4 set to 3 drops the hud.
    call(game::player_draw_overlay, {c, view});
    EXPECT_EQ(calls, (std::vector<std::string>{"step", "step", "step", "overlay", "targets", "ring", "2d", "line",
                                               "single", "aspect_a", "aspect_b", "2d"}));

    calls.clear();
    put_u32(view + 0x24, 1);
    put_u32(0x801659C0, 2);
    call(game::player_draw_overlay, {c, view});
    EXPECT_EQ(calls,
              (std::vector<std::string>{"step", "step", "step", "team", "targets", "ring", "2d", "line", "2d", "hud"}));

    calls.clear();
    put_u32(0x801660F4, 3);
    call(game::player_draw_overlay, {c, view});
    EXPECT_EQ(count("hud"), 0u);
}

TEST_F(PlayerOverlayTest, CounterItemRestartsOncePerChangeAndDrawsTheCurrentValue) {
    const std::uint32_t c = player(0);
    put_u32(view + 0x24, 1);
    put_u16(c + 0x6EC, 7);
    // Writes 1 and 2 into the item's first and third words and logs each start.
    fake(game::gfx2d_item_start, [this](std::uint8_t* ram, MipsContext* ctx) {
        calls.push_back("start");
        vexo::store_u32(ram, vexo::arg_u32(ctx, 0) + 0, 1);
        vexo::store_u32(ram, vexo::arg_u32(ctx, 0) + 8, 2);
    });
    std::vector<std::uint32_t> values;
    fake(game::gfx2d_draw_number, [&](std::uint8_t*, MipsContext* ctx) { values.push_back(vexo::arg_u32(ctx, 0)); });
    call(game::player_draw_overlay, {c, view});
    call(game::player_draw_overlay, {c, view});
    put_u16(c + 0x6EC, 8);
    call(game::player_draw_overlay, {c, view});
    // The remembered value at 0x1298 begins at 0, so 7 restarts the item on the first draw, the
    // second 7 does not, and 8 restarts it again. That gives two starts in three draws, each with
    // two images and the current number.
    EXPECT_EQ(count("start"), 2u);
    EXPECT_EQ(count("image"), 6u);
    EXPECT_EQ(values, (std::vector<std::uint32_t>{7, 7, 8}));
    EXPECT_EQ(vexo::load_s32(rdram, c + 0x1298), 8);
}

TEST_F(PlayerOverlayTest, TimerTextBlinksInItsLastSeconds) {
    // The format and the print tables of the game's library.
    put_text(0x800FE0FC, "%d:%02d");
    put_text(0x800FEB10, " +-#0");
    // One bit per flag character of the table above, closed by a 0.
    const std::uint32_t flag_bits[] = {1, 2, 4, 8, 16, 0};
    for (std::uint32_t i = 0; i < 6; ++i) put_u32(0x800FEB18 + 4 * i, flag_bits[i]);
    put_text(0x800FEB30, "hlL");
    put_text(0x8010CBD0, std::string(32, ' '));
    put_text(0x8010CBF4, std::string(32, '0'));
    put_text(0x801029A0, "0123456789abcdef");
    put_f32(0x800FE104, 1.0f);
    put_f32(0x800FE108, 1.0f / 60.0f);
    put_f32(0x800FE10C, 10.0f);
    // A timer value of 7.5 prints as 0:07 and 75 as 1:15: minutes and two-digit seconds, fraction
    // dropped.
    put_f32(0x8015B078, 7.5f);
    std::vector<bool> shown;
    // In its last seconds the text shows only on some frames: of frame counts 20 to 29, the first
    // three draw nothing and the rest draw it once.
    for (std::uint32_t frame = 20; frame < 30; ++frame) {
        put_u32(0x80104E70, frame);
        calls.clear();
        call(game::view_draw_timer_text, {0, view});
        shown.push_back(count("text") == 1);
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, false, false, true, true, true, true, true, true, true}));
    EXPECT_EQ(text, "0:07");

    put_f32(0x8015B078, 75.0f);
    put_u32(0x80104E70, 10);
    calls.clear();
    call(game::view_draw_timer_text, {0, view});
    EXPECT_EQ(text, "1:15");

    // A nonzero answer from float_helper_1257 ends the routine before any call is made.
    in_window = 1;
    calls.clear();
    call(game::view_draw_timer_text, {0, view});
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace player_overlay_test
