// The match sequence screens: how each one opens with and without bouts, where it goes when it
// closes, the clock it draws, when buttons may end it, and the HUD lines it shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/tests/text_tree_fixture.hpp"
#include "state/game_state_records.hpp"
#include "state/match_calls.hpp"
#include "state/match_records.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world/player_slot_records.hpp"

namespace match_sequence_screens_test {
namespace {

namespace ob = game::uiobj;
namespace mr = game::match_rec;
namespace ps = game::player_slot;
namespace gs = game::game_state;

// Tests the four match sequence screen handlers and their creators by calling each handler at its
// address with the screen object and a message. SetUp replaces the state, sound, deferral, close
// and HUD calls with recorders that collect into vectors. The stub that returns whether the match
// has bouts follows the bouts field, and the bout-over and leader stubs follow their own fields,
// so each test only sets those and a few memory words. Deferred calls are logged in order, and a
// run of the deferred queue appends run_mark, so a test can check both which steps were queued and
// when they were run.
constexpr std::uint32_t intro = 0x004346D0;
constexpr std::uint32_t winner = 0x00434884;
constexpr std::uint32_t ready = 0x00434A28;
constexpr std::uint32_t results = 0x00434C88;
// Tests set this word to 2 for the demo, where buttons end the intro and ready screens and the
// results and winner screens leave for demo_end.
constexpr std::uint32_t world_state = 0x801660F4;
// Set to 1, this word stops the per-player badges from being drawn with the clock.
constexpr std::uint32_t camera_mode = 0x801647F0;
constexpr std::uint32_t demo_end = 0x00418A94;

struct HudLine {
    std::uint32_t hud;
    std::string text;
    float seconds;
    bool operator==(const HudLine&) const = default;
};

class MatchSequenceTest : public text_tree_fixture::TextTreeTest {
protected:
    void SetUp() override {
        TextTreeTest::SetUp();
        fake(game::rec48_flag14, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, bouts ? 1 : 0); });
        for (MipsFunction f :
             {game::state_enter_mode, game::match_clear_flag_2d, game::match_set_flag_2d, game::snd_req_music_set,
              game::snd_req_stream_start, game::ui_show_winner_text, game::ui_obj_mark_removed})
            fake(f, [this, f](std::uint8_t*, MipsContext*) { called.push_back(f); });
        fake(game::match_restart, [this](std::uint8_t*, MipsContext*) { called.push_back(game::match_restart); });
        fake(game::ui_defer_call, [this](std::uint8_t*, MipsContext* c) { deferred.push_back(vexo::arg_u32(c, 0)); });
        fake(game::ui_run_deferred, [this](std::uint8_t*, MipsContext*) { deferred.push_back(run_mark); });
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) { closes.push_back(vexo::arg_u32(c, 0)); });
        fake(game::table_word_at, [](std::uint8_t*, MipsContext* c) {
            // Each HUD slot id comes back as hud_base plus the slot index, so the logged hud field
            // shows which player a line belongs to.
            vexo::return_s32(c, static_cast<std::int32_t>(hud_base + vexo::arg_u32(c, 0)));
        });
        fake(game::hud_show_message, [this](std::uint8_t*, MipsContext* c) {
            hud.push_back(
                {vexo::arg_u32(c, 0), text_at(vexo::arg_u32(c, 1)), std::bit_cast<float>(vexo::arg_u32(c, 2))});
        });
        fake(game::text_compose,
             [this](std::uint8_t*, MipsContext* c) { fill_tab(vexo::arg_u32(c, 0), text_at(vexo::arg_u32(c, 1))); });
        fake(game::text_compose_fmt, [this](std::uint8_t*, MipsContext* c) {
            fill_tab(vexo::arg_u32(c, 0), std::to_string(static_cast<std::int32_t>(vexo::arg_u32(c, 1))));
        });
        fake(game::text_format_value, [this](std::uint8_t*, MipsContext* c) {
            // Formatted values come back as "v" followed by the number, as in "SCORE v40".
            put_text(value_text, "v" + std::to_string(vexo::arg_u32(c, 1)));
            vexo::return_s32(c, static_cast<std::int32_t>(value_text));
        });
        fake(game::video_mode_word, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        fake(game::hud_draw_formatted, [this](std::uint8_t*, MipsContext* c) {
            clock.push_back(static_cast<std::int32_t>(vexo::arg_u32(c, 0)));
        });
        fake(game::hud_draw_slot_badges, [this](std::uint8_t*, MipsContext*) { ++badges; });
        fake(game::state_check_and_reset, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, bout_over); });
        fake(game::state_reset_get_slot, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, leader); });
        fake(game::hud_draw_icon_box, [this](std::uint8_t*, MipsContext* c) { marked.push_back(vexo::arg_u32(c, 0)); });

        put_text(0x800F6FC8, "P\t ");
        put_text(0x800F35B4, "CPU");
        put_text(0x800F3BD0, "GET READY");
        put_text(0x800F3BE4, "BOUT \t");
        put_text(0x800F3BFC, "SCORE \t");
        put_text(0x800F3BBC, "NO WINNER");
        put_text(0x800F3B14, "\t WINS");
        put_f32(0x800F7020, 3.0f);
        put_f32(0x800F70D8, 2.0f);
        put_f32(0x800F7150, 5.0f);
        put_f32(0x800F7080, 6.0f);
        put_f64(0x800F7088, 1.5);
        put_f64(0x800F7158, 2.5);
        screen = make(0);
    }

    // Marks slot k active and controllable and sets its control port, where -1 makes it a CPU
    // player labelled "PCPU".
    void contestant(std::uint32_t k, const std::string& name, bool controlled, std::int8_t port) {
        const std::uint32_t r = ps::record(k);
        put_u8(r + ps::active, 1);
        put_u8(r + ps::may_be_controlled, 1);
        put_u8(r + ps::controlled, controlled ? 1 : 0);
        put_u8(r + ps::control_entry, static_cast<std::uint8_t>(port));
        put_text(r + ps::name, name);
    }
    void handle(std::uint32_t handler, std::uint32_t msg, std::uint32_t a2 = 0) {
        call_at(handler, {screen, msg, a2, 0});
        // Every handler message in these tests must return 0.
        EXPECT_EQ(v0(), 0u);
    }
    bool ran(MipsFunction f) const { return std::find(called.begin(), called.end(), f) != called.end(); }

    static constexpr std::uint32_t hud_base = 0x80400000;
    static constexpr std::uint32_t value_text = 0x80300000;
    static constexpr std::uint32_t run_mark = 0xFFFFFFFF;
    bool bouts = true;
    std::int32_t bout_over = 0;
    std::int32_t leader = 0;
    int badges = 0;
    std::uint32_t screen = 0;
    std::vector<MipsFunction> called;
    std::vector<std::uint32_t> deferred, closes, marked;
    std::vector<std::int32_t> clock;
    std::vector<HudLine> hud;
};

TEST_F(MatchSequenceTest, TheIntroWithBoutsGoesOnToTheReadyScreenAtOnce) {
    // With bouts the intro opens, enters the mode, queues the ready step and closes itself in the
    // same call, leaving the timer at 0 and showing nothing.
    handle(intro, 2);
    EXPECT_TRUE(ran(game::state_enter_mode));
    EXPECT_EQ(deferred, (std::vector<std::uint32_t>{0x00418CC0}));
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{screen}));
    EXPECT_EQ(f32_at(screen + ob::timer), 0.0f);
    EXPECT_TRUE(hud.empty());
}

TEST_F(MatchSequenceTest, TheIntroWithoutBoutsCountsDownAndLabelsThePlayers) {
    bouts = false;
    contestant(1, "ANNA", true, 1);
    contestant(3, "BOT", false, -1);
    put_u8(mr::at(mr::flag_2e), 1);
    handle(intro, 2);
    EXPECT_TRUE(closes.empty());
    // Without bouts the countdown starts at the 3.0 read from memory, the restart word is set to 1
    // and flag 0x2e is cleared.
    EXPECT_EQ(f32_at(screen + ob::timer), 3.0f);
    EXPECT_EQ(u32_at(mr::restart_word), 1u);
    EXPECT_EQ(u8_at(mr::at(mr::flag_2e)), 0u);
    const std::vector<HudLine> expected{
        {0, "GET READY", 3.0f}, {hud_base + 1, "P2 ANNA", 0.0f}, {hud_base + 3, "PCPU BOT", 0.0f}};
    EXPECT_EQ(hud, expected);
    // Message 12 ends the countdown with the same queued step and close that the bouts path makes
    // at once.
    handle(intro, 12);
    EXPECT_EQ(deferred, (std::vector<std::uint32_t>{0x00418CC0}));
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{screen}));
}

TEST_F(MatchSequenceTest, InTheTeamModeEachPlayerAlsoSeesItsTeam) {
    bouts = false;
    put_u32(gs::state_mode, 2);
    put_text(0x800F44F0, "RED");
    put_text(0x800F4504, "BLUE");
    contestant(2, "KIM", true, 0);
    put_u8(ps::record(2) + ps::side, 1);
    call(game::scr_show_player_labels);
    // In mode 2 the player's label is followed by a team line in the same HUD slot, and side 1
    // gives "RED" for 4 seconds.
    EXPECT_EQ(hud, (std::vector<HudLine>{{hud_base + 2, "P1 KIM", 0.0f}, {hud_base + 2, "RED", 4.0f}}));
}

TEST_F(MatchSequenceTest, TheReadyScreenRestartsTheBoutOrClosesAtOnce) {
    bouts = false;
    handle(ready, 2);
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{screen}));
    // Without bouts the ready screen closes at once and never restarts the match.
    EXPECT_FALSE(ran(game::match_restart));

    bouts = true;
    closes.clear();
    put_u32(mr::at(mr::restart_count), 3);
    put_f32(screen + ob::opacity, 0.7f);
    handle(ready, 2);
    EXPECT_TRUE(closes.empty());
    EXPECT_TRUE(ran(game::match_restart));
    EXPECT_EQ(f32_at(screen + ob::timer), 2.0f);
    EXPECT_EQ(f32_at(screen + ob::opacity), 0.0f);
    // The bout number comes from the restart count, 3, and the timer starts at 2.0.
    EXPECT_EQ(hud.back(), (HudLine{0, "BOUT 3", 0.0f}));

    handle(ready, 3);
    // Message 3 queues the next step and then runs the queue.
    EXPECT_EQ(deferred, (std::vector<std::uint32_t>{0x00418D18, run_mark}));
}

TEST_F(MatchSequenceTest, TheReadyPulseRampsThenHoldsOrDropsBack) {
    put_f64(0x800F70E0, 0.1);
    put_f64(0x800F70E8, 1.0);
    put_f32(0x800F70F0, 0.9f);
    const std::uint32_t step = 0x80300100;
    const struct {
        float before, dt, after;
    } cases[] = {{0.2f, 0.1f, 0.4f}, {0.0f, 0.04f, 0.0f}, {0.8f, 0.1f, 0.9f}, {0.5f, 0.3f, 0.9f}};
    for (const auto& c : cases) {
        put_f32(screen + ob::opacity, c.before);
        put_f32(step, c.dt);
        handle(ready, 5, step);
        EXPECT_FLOAT_EQ(f32_at(screen + ob::opacity), c.after) << c.before << " + 2 * " << c.dt;
    }
}

TEST_F(MatchSequenceTest, TheClockShowsWholeSecondsTowardZero) {
    put_f32(screen + ob::timer, 2.9f);
    handle(intro, 7);
    put_f32(screen + ob::timer, 0.4f);
    handle(ready, 7);
    // The clock passes the timer truncated to whole seconds: 2.9 gives 2 and 0.4 gives 0.
    EXPECT_EQ(clock, (std::vector<std::int32_t>{2, 0}));
    EXPECT_EQ(badges, 2);
    put_u32(camera_mode, 1);
    handle(intro, 7);
    EXPECT_EQ(badges, 2) << "no per-player drawing in that camera mode";
}

TEST_F(MatchSequenceTest, ButtonsEndTheIntroAndReadyScreensOnlyInTheDemo) {
    // Buttons 17 to 19 outside the demo neither close the screen nor queue anything.
    for (std::uint32_t handler : {intro, ready})
        for (std::uint32_t msg : {17u, 18u, 19u}) handle(handler, msg);
    EXPECT_TRUE(closes.empty());
    EXPECT_TRUE(deferred.empty());

    put_u32(world_state, 2);
    handle(intro, 18);
    EXPECT_EQ(deferred, (std::vector<std::uint32_t>{demo_end}));
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{screen}));
    deferred.clear();
    handle(ready, 19);
    // In the demo, ready also runs the queue and marks itself removed instead of sending a close.
    EXPECT_EQ(deferred, (std::vector<std::uint32_t>{demo_end, run_mark}));
    EXPECT_TRUE(ran(game::ui_obj_mark_removed));
}

TEST_F(MatchSequenceTest, InTheDemoTheResultsAndWinnerScreensLeaveForItsEnd) {
    put_u32(world_state, 2);
    for (std::uint32_t handler : {results, winner}) {
        deferred.clear();
        hud.clear();
        handle(handler, 2);
        EXPECT_EQ(deferred, (std::vector<std::uint32_t>{demo_end, run_mark})) << handler;
        EXPECT_TRUE(hud.empty()) << handler;
    }
    // The winner text is never shown in the demo, and neither screen closes through a message.
    EXPECT_FALSE(ran(game::ui_show_winner_text));
    EXPECT_TRUE(closes.empty());
}

TEST_F(MatchSequenceTest, ButtonsCloseTheWinnerAndResultsScreensOnlyAfterTheirAgeLimit) {
    const struct {
        std::uint32_t handler;
        float young, old;
    } cases[] = {{winner, 1.4f, 1.5f}, {results, 2.4f, 2.5f}};
    for (const auto& c : cases) {
        closes.clear();
        put_f32(screen + ob::age, c.young);
        handle(c.handler, 17);
        EXPECT_TRUE(closes.empty()) << c.handler;
        put_f32(screen + ob::age, c.old);
        handle(c.handler, 19);
        EXPECT_EQ(closes, (std::vector<std::uint32_t>{screen})) << c.handler;
    }
}

TEST_F(MatchSequenceTest, TheResultsScreenClosesAtOnceInTheUnmarkedModeWithNoTimeLeft) {
    put_u32(gs::state_mode, 7);
    put_f32(mr::at(mr::time_left), 0.0f);
    handle(results, 2);
    // Mode 7 with no time left closes at once, without setting flag 0x2d or showing scores.
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{screen}));
    EXPECT_FALSE(ran(game::match_set_flag_2d));

    closes.clear();
    bouts = false;
    put_u32(gs::state_mode, 3);
    handle(results, 2);
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{screen})) << "without bouts it always closes";
}

TEST_F(MatchSequenceTest, TheResultsShowEachScoreAndTheWinnerLine) {
    put_u32(gs::state_mode, 7);
    put_f32(mr::at(mr::time_left), 12.0f);
    contestant(1, "ANNA", true, 0);
    contestant(2, "OUT", true, 1);
    // Slot 2 is out of the match, so only slot 1's score line is shown.
    put_u8(ps::record(2) + ps::out_of_match, 1);
    put_u32(ps::record(1) + ps::stat_28, 40);
    put_u32(mr::at(mr::word_1fc), 1);
    handle(results, 2);
    EXPECT_TRUE(closes.empty());
    EXPECT_TRUE(ran(game::match_set_flag_2d));
    EXPECT_EQ(f32_at(screen + ob::timer), 5.0f);
    EXPECT_EQ(hud, (std::vector<HudLine>{{hud_base + 1, "SCORE v40", -1.0f}, {0, "ANNA WINS", 100.0f}}));

    hud.clear();
    put_u32(gs::state_mode, 3);
    // A word_1fc of -1 means no winner, and mode 3 shows no score lines.
    put_u32(mr::at(mr::word_1fc), 0xFFFFFFFF);
    handle(results, 2);
    EXPECT_EQ(hud, (std::vector<HudLine>{{0, "NO WINNER", 100.0f}}));
}

TEST_F(MatchSequenceTest, ClosingTheResultsChoosesTheNextSteps) {
    const struct {
        bool bouts;
        std::int32_t over;
        std::vector<std::uint32_t> steps;
    } cases[] = {
        {true, 0, {0x004190B0, 0x00419B80, 0x00419990, run_mark}},
        {true, 1, {0x00418C94, 0x00419BA4, run_mark}},
        {false, 0, {0x00418C94, 0x00419BA4, run_mark}},
    };
    for (const auto& c : cases) {
        deferred.clear();
        bouts = c.bouts;
        bout_over = c.over;
        handle(results, 3);
        EXPECT_EQ(deferred, c.steps) << c.bouts << " " << c.over;
    }
}

TEST_F(MatchSequenceTest, TheWinnerScreenMarksTheLeadingSidesPlayers) {
    handle(winner, 2);
    EXPECT_TRUE(ran(game::ui_show_winner_text));
    // Opening the winner screen shows the winner text and starts a 6.0 timer.
    EXPECT_EQ(f32_at(screen + ob::timer), 6.0f);
    for (std::uint32_t k = 1; k <= 3; ++k) {
        contestant(k, "X", true, 0);
        put_u8(ps::record(k) + ps::second_group, k == 2 ? 5 : 4);
    }
    handle(winner, 7);
    // The leader stub returns 0 here, and no slot's group is 0, so nothing is marked.
    EXPECT_TRUE(marked.empty()) << "no leader";
    leader = 4;
    handle(winner, 7);
    // With leader 4, slots 1 and 3 (group 4) are marked and slot 2 (group 5) is not.
    EXPECT_EQ(marked, (std::vector<std::uint32_t>{hud_base + 1, hud_base + 3}));
    handle(winner, 3);
    EXPECT_EQ(deferred, (std::vector<std::uint32_t>{0x004184A8, run_mark}));
}

TEST_F(MatchSequenceTest, CreatorsMakeScreensWithTheirHandlers) {
    const struct {
        MipsFunction create;
        std::uint32_t handler;
    } cases[] = {{game::scr_match_intro_create, intro},
                 {game::scr_match_winner_create, winner},
                 {game::scr_match_ready_create, ready},
                 {game::scr_match_results_create, results},
                 {game::scr_match_play_create, 0x00224AB8}};
    for (const auto& c : cases) {
        // Each creator returns a new object with its handler set and id 0.
        const std::uint32_t obj = ret(c.create, {});
        ASSERT_NE(obj, 0u);
        EXPECT_EQ(u32_at(obj + ob::handler), c.handler);
        EXPECT_EQ(u32_at(obj + ob::id), 0u);
    }
}

}  // namespace
}  // namespace match_sequence_screens_test
