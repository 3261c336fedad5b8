// The front end's flows over the real routine lists, with the screen openers and steps they
// program replaced by recorders: boot, intro, after-game, demo, next stage with its step back
// to the menu and the match start's stage request; and a one-player session from the choice
// back to the front end, with its own steps real.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "flow_fixture.hpp"
#include "game/functions.hpp"
#include "vexo/native_args.hpp"

namespace front_flows_test {
namespace {

using Log = std::vector<std::uint32_t>;

// Routines by game address.
constexpr std::uint32_t flow_intro = 0x0041828C;
// Each name is the game address of a routine that the flows push, list or open; the tests hand
// these to steps() and openers() and compare the logged and stacked addresses against them.
constexpr std::uint32_t flow_menu = 0x00418868;
constexpr std::uint32_t flow_match_go = 0x00418FC4;
constexpr std::uint32_t open_43c748 = 0x004188EC;
constexpr std::uint32_t open_pair_0 = 0x00418944;
constexpr std::uint32_t open_eight = 0x00418970;
constexpr std::uint32_t open_435fc8 = 0x004189C8;
constexpr std::uint32_t open_110 = 0x004189F4;
constexpr std::uint32_t open_214 = 0x00418A3C;
constexpr std::uint32_t open_template3 = 0x00418A68;
constexpr std::uint32_t open_441050 = 0x00419120;
constexpr std::uint32_t open_437018 = 0x00419178;
constexpr std::uint32_t open_42bb60 = 0x004191D8;
constexpr std::uint32_t open_438d3c = 0x00419808;
constexpr std::uint32_t open_43bf2c = 0x00419834;
constexpr std::uint32_t fade_box_in = 0x00419990;
constexpr std::uint32_t fade_box_out = 0x00419A24;
constexpr std::uint32_t show_model = 0x00419AC0;
constexpr std::uint32_t hide_model = 0x00419B2C;
constexpr std::uint32_t fade_preset = 0x004199F4;
constexpr std::uint32_t set_c4 = 0x00419B58;
constexpr std::uint32_t clear_c4 = 0x00419B80;
constexpr std::uint32_t pause_game = 0x00419BA4;
constexpr std::uint32_t stage_setup = 0x00419C3C;
constexpr std::uint32_t music_none = 0x00419CEC;
constexpr std::uint32_t music_1 = 0x00419D10;
constexpr std::uint32_t music_7 = 0x00419D3C;
constexpr std::uint32_t rumble_off = 0x00418E78;
constexpr std::uint32_t screen_322 = 0x0021EBF4;
constexpr std::uint32_t stop_sounds = 0x0021EF8C;
constexpr std::uint32_t music_save = 0x00419C84;
constexpr std::uint32_t music_restore = 0x00419CB0;
constexpr std::uint32_t resume_game = 0x00419BF0;
constexpr std::uint32_t open_confirm = 0x00419784;
constexpr std::uint32_t session_begin = 0x004195F4;
constexpr std::uint32_t session_end = 0x00419728;

// Game words.
constexpr std::uint32_t game_mode = 0x801659C0;
// These are game-memory words the flows read or write; player is an address the tests pick for the
// player object that player_table points at, with its mark byte at player + 0x6E1.
constexpr std::uint32_t path_skipped = 0x80102780;
constexpr std::uint32_t play_mode = 0x801660F4;
constexpr std::uint32_t chosen_port = 0x801027B4;
constexpr std::uint32_t stage_params = 0x80166100;
constexpr std::uint32_t player_table = 0x80164778;
constexpr std::uint32_t player = 0x80300000;
constexpr std::uint32_t roster_byte = 0x80165B60;
constexpr std::uint32_t counter_advanced = 0x801659D3;
constexpr std::uint32_t match_byte_31 = 0x80124ED1;
constexpr std::uint32_t state_bits = 0x801659C4;
constexpr std::uint32_t current_stage = 0x801659F0;
constexpr std::uint32_t score_limit = 0x801659DC;

class FrontFlowsTest : public flow_fixture::FlowTest {
protected:
    // Every flow here can reach these five game routines, so they are quieted once for all tests;
    // the logs then compare only the recorders named by steps(), openers() and service().
    void SetUp() override {
        FlowTest::SetUp();
        quiet({game::game_reset_pools, game::scene_setup, game::viewset_init, game::tex_set_palette_mode,
               game::match_stop});
    }
};

// Boot runs clear_c4 and show_model and opens open_441050. Closing that screen runs music_none and
// opens open_435fc8, the same two entries the intro test logs first, so the intro list has begun.
TEST_F(FrontFlowsTest, BootShowsTheModelViewThenTheSaveScreenThenTheIntro) {
    steps({clear_c4, show_model, music_none});
    openers({open_441050, open_435fc8});
    // Set to 1 so that the last check can show the boot path puts it back to 0.
    put_u32(path_skipped, 1);
    call(game::ui_flow_boot);
    EXPECT_EQ(take_log(), (Log{clear_c4, show_model, open_441050}));
    // The boot call is expected to set this byte to 1 before any screen is closed.
    EXPECT_EQ(u8_at(0x80165B5D), 1u);
    close_screen();
    EXPECT_EQ(take_log(), (Log{music_none, open_435fc8})) << "the intro starts its list";
    EXPECT_EQ(u32_at(path_skipped), 0u);
}

// The intro's call logs music_none and opens open_435fc8. Each close then runs the steps queued
// before the next opener and stops at that screen, so six openers take five closes.
TEST_F(FrontFlowsTest, IntroWalksItsListIntoTheMenu) {
    steps({music_none, hide_model, fade_box_out, show_model, music_1, clear_c4});
    openers({open_435fc8, open_43c748, fade_box_in, open_110, open_template3, open_437018});
    call(game::ui_flow_intro);
    // Traced: close 1 opens open_43c748 and close 2 the fade_box_in screen. Close 3 runs
    // hide_model, fade_box_out and music_none before open_110, close 4 runs three steps before
    // open_template3, and close 5 enters the menu flow.
    for (int screen = 0; screen < 5; ++screen) close_screen();
    EXPECT_EQ(take_log(), (Log{music_none, open_435fc8, open_43c748, fade_box_in, hide_model, fade_box_out, music_none,
                               open_110, fade_box_out, show_model, music_1, open_template3,
                               // the menu flow: its pushed steps, then its one screen
                               music_1, clear_c4, open_437018}));
    // After the walk, the current list is expected to hold nothing but the menu's screen.
    EXPECT_EQ(list(), (Log{open_437018}));
}

// progress_sync_word and progress_rec_store are services that log their given values, 2 and 1, so
// the order of those numbers in the log shows which of them ran first.
TEST_F(FrontFlowsTest, AfterGamePushesNineteenRoutinesAndCountsTheGame) {
    steps({pause_game});
    openers({fade_box_in});
    service(game::progress_rec_store, 1);
    service(game::progress_sync_word, 2);
    // player_table points at a player object whose byte at player + 0x6E1 stays zero: an unmarked
    // player.
    put_u32(player_table, player);
    put_u8(roster_byte, 3);
    // roster_byte 3 selects the counter at 0x801659CF + 3; it starts at 6 and is expected at 7
    // after one counted game.
    put_u8(0x801659CF + 3, 6);
    put_u8(0x801659D0, 1);
    put_u8(0x801659D1, 1);
    // Starts at 1 and is expected back at 0 after the flow.
    put_u32(0x80102AC0, 1);
    call(game::ui_flow_after_game);
    // The sync word (2) logs before the record store (1). Then the two routines at the top of the
    // nineteen pushed run, pause_game and the fade_box_in opener, which leaves seventeen on the
    // stack.
    EXPECT_EQ(take_log(), (Log{2, 1, pause_game, fade_box_in}));
    EXPECT_EQ(stack(), (Log{open_eight, fade_preset, show_model, fade_box_in, pause_game, screen_322, hide_model,
                            music_none, fade_box_in, open_pair_0, fade_preset, show_model, music_7, pause_game,
                            fade_box_in, open_214, clear_c4}))
        << "nineteen pushed, the last two already run";
    EXPECT_EQ(u8_at(0x801659CF + 3), 7u);
    EXPECT_EQ(u8_at(counter_advanced), 1u);
    EXPECT_EQ(u8_at(match_byte_31), 0u);
    EXPECT_EQ(u32_at(0x80102AC0), 0u);
    // All three bits of the mask, 0x20, 0x400000 and 0x800000, are expected set after a counted
    // game; the marked-player test shows that 0x20 stays clear when nothing is counted.
    EXPECT_EQ(u32_at(state_bits) & 0xC00020u, 0xC00020u);

    // Once counted, a second end of game does not count again.
    call(game::ui_flow_after_game);
    // counter_advanced was left at 1 by the first call, and the counter stays at 7.
    EXPECT_EQ(u8_at(0x801659CF + 3), 7u);
}

// A player whose byte at player + 0x6E1 is 1 keeps its counter and leaves counter_advanced at 0.
// The flow sets match_byte_31 and leaves bit 0x20 of state_bits clear.
TEST_F(FrontFlowsTest, AfterGameOfAMarkedPlayerLeavesTheCounterAlone) {
    steps({pause_game});
    openers({fade_box_in});
    quiet({game::progress_rec_store, game::progress_sync_word});
    put_u32(player_table, player);
    put_u8(player + 0x6E1, 1);
    put_u8(roster_byte, 2);
    // 255 is the counter's top; the second half of the test shows that an unmarked game does not
    // wrap it to 0.
    put_u8(0x801659CF + 2, 255);
    call(game::ui_flow_after_game);
    EXPECT_EQ(u8_at(0x801659CF + 2), 255u);
    EXPECT_EQ(u8_at(counter_advanced), 0u);
    EXPECT_EQ(u8_at(match_byte_31), 1u);
    EXPECT_EQ(u32_at(state_bits) & 0x20u, 0u);

    // With the mark cleared, the counter at 255 stays there, yet counter_advanced still becomes 1,
    // so the flag shows a counted game even when the counter cannot grow.
    put_u8(player + 0x6E1, 0);
    call(game::ui_flow_after_game);
    EXPECT_EQ(u8_at(0x801659CF + 2), 255u) << "the counter stops at 255";
    EXPECT_EQ(u8_at(counter_advanced), 1u);
}

// player_table is left at 0, so there is no object to read a mark from. roster_byte 1 selects the
// counter at 0x801659CF + 1, which is expected to go from 0 to 1.
TEST_F(FrontFlowsTest, AfterGameWithoutAPlayerObjectCountsTheGame) {
    steps({pause_game});
    openers({fade_box_in});
    quiet({game::progress_rec_store, game::progress_sync_word});
    put_u8(roster_byte, 1);
    call(game::ui_flow_after_game);
    EXPECT_EQ(u8_at(0x801659CF + 1), 1u) << "no object to read the mark from: an ordinary game";
    EXPECT_EQ(u8_at(counter_advanced), 1u);
    // With both progress routines quiet, only pause_game and the fade_box_in opener reach the log.
    EXPECT_EQ(take_log(), (Log{pause_game, fade_box_in}));
}

// Fakes fix the demo's choice. A stage has world entries only if it is in with_world, each random
// draw returns the top of its range, and each record init is logged and answered with an address
// spaced 264 bytes apart.
class DemoTest : public FrontFlowsTest {
protected:
    void SetUp() override {
        FrontFlowsTest::SetUp();
        fake(game::table24_has_world_entries, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, with_world.count(vexo::arg_u32(c, 0)) ? 1 : 0);
        });
        fake(game::rand_range, [this](std::uint8_t*, MipsContext* c) {
            ranges.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));  // the top of each range
        });
        fake(game::rec264_init, [this](std::uint8_t*, MipsContext* c) {
            inits.push_back(vexo::arg_u32(c, 0));
            // Record i is returned at 0x80165B58 + 264 × i; for example, index 2 gives 0x80165B58
            // + 528 = 0x80165D68, and the test checks byte 0x21 of each such record.
            vexo::return_s32(c, static_cast<std::int32_t>(0x80165B58 + 264 * vexo::arg_u32(c, 0)));
        });
        // Keeps the last argument given to s1_select_record48, which the test reads back as rules.
        fake(game::s1_select_record48, [this](std::uint8_t*, MipsContext* c) { rules = vexo::arg_u32(c, 0); });
        quiet({game::state_snapshot_take, game::state_new_setup, game::state_snapshot_restore});
        // flow_intro is an opener here, so the fallback when no stage qualifies shows as one
        // logged entry.
        openers({flow_intro, fade_box_in});
    }
    // These are the stage numbers the fake lookup answers 1 for; the set is empty unless a test
    // fills it, and the fallback test relies on that.
    std::set<std::uint32_t> with_world;
    // Holds the two bounds of each random draw, in call order.
    std::vector<std::vector<std::uint32_t>> ranges;
    std::vector<std::uint32_t> inits;
    std::uint32_t rules = 0;
};

// The first draw spans 0 to 2 over the three qualifying stages and the fake answers 2. The stage
// set is 25, the last of {3, 9, 25}; the second draw spans 2 to 4.
TEST_F(DemoTest, PicksAStageWithWorldEntriesAndStartsTheMatch) {
    with_world = {3, 9, 25};
    call(game::ui_flow_demo_start);
    EXPECT_EQ(u32_at(current_stage), 25u);
    EXPECT_EQ(ranges[0], (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(ranges[1], (std::vector<std::uint32_t>{2, 4}));
    // Four records, numbered 1 to 4, are set up, and each is expected to have byte 0x21 set to 1.
    EXPECT_EQ(inits, (Log{1, 2, 3, 4}));
    for (std::uint32_t i = 1; i <= 4; ++i) EXPECT_EQ(u8_at(0x80165B58 + 264 * i + 0x21), 1u);
    EXPECT_EQ(rules, 1u);
    EXPECT_EQ(u32_at(score_limit), 10000000u);
    EXPECT_EQ(u32_at(play_mode), 2u);
    EXPECT_EQ(take_log(), (Log{fade_box_in})) << "the match-begin programme is under way";
    EXPECT_EQ(stack(), (Log{fade_preset, set_c4, flow_match_go, hide_model}));
}

// with_world is empty, so no stage qualifies: the flow opens flow_intro, makes no random draw and
// leaves play_mode at 0.
TEST_F(DemoTest, WithoutWorldEntriesGoesBackToTheIntro) {
    call(game::ui_flow_demo_start);
    EXPECT_EQ(take_log(), (Log{flow_intro}));
    EXPECT_TRUE(ranges.empty());
    EXPECT_EQ(u32_at(play_mode), 0u);
}

// With the playlist and sound-stop routines quiet, the first call logs only the fade_box_in
// opener.
TEST_F(FrontFlowsTest, NextStageStepsBackFromItsFirstListScreenToTheMenu) {
    steps({fade_preset, music_1, show_model, stage_setup, clear_c4});
    openers({fade_box_in, open_43bf2c, open_438d3c, flow_menu});
    quiet({game::state_playlist_next, game::snd_list_stop_all, game::snd_req_stop_all_except});
    call(game::ui_flow_next_stage);
    EXPECT_EQ(take_log(), (Log{fade_box_in})) << "the sound stop ran first and handed over";
    close_screen();
    // Closing the fade runs the five steps in this order before open_43bf2c opens.
    EXPECT_EQ(take_log(), (Log{clear_c4, stage_setup, show_model, music_1, fade_preset, open_43bf2c}));
    close_screen();
    EXPECT_EQ(take_log(), (Log{open_438d3c}));
    // step_back from open_438d3c, which list() shows right after flow_menu, opens flow_menu.
    step_back();
    EXPECT_EQ(take_log(), (Log{flow_menu}));
    // The current list holds the menu, the screen just left, and two routines not opened in this
    // test, one of them known only by its address.
    EXPECT_EQ(list(), (Log{flow_menu, open_438d3c, open_42bb60, 0x00419034}));
}

// Records the four register arguments and the first stack argument of each start request, so each
// request's five values compare as one vector.
TEST_F(FrontFlowsTest, MatchStartRequestsTheStageByPlayMode) {
    std::vector<std::vector<std::uint32_t>> requests;
    fake(game::game_start_request, [&requests](std::uint8_t* rdram, MipsContext* c) {
        requests.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                            vexo::stack_arg_u32(rdram, c, 0)});
    });
    service(game::game_start_request_default, 0xDEF);
    quiet({game::match_setup, game::match_clear_flag_2d});
    // Stage parameter words 11, 12, 13 and 14; chosen_port 2 and game_mode 5 are checked after the
    // calls.
    for (std::uint32_t i = 0; i < 4; ++i) put_u32(stage_params + 4 * i, 11 + i);
    put_u32(chosen_port, 2);
    put_u32(game_mode, 5);

    // With play_mode 1 only the first parameter is passed, followed by zeros; with play_mode 0 all
    // four are passed. Both requests carry 0x8013D8C0 first.
    put_u32(play_mode, 1);
    call(game::ui_flow_match_start);
    put_u32(play_mode, 0);
    call(game::ui_flow_match_start);
    EXPECT_EQ(requests, (std::vector<std::vector<std::uint32_t>>{{0x8013D8C0, 11, 0, 0, 0}, {0x8013D8C0, 11, 12, 13, 14}}));
    // game_mode is expected cleared, chosen_port copied into byte 0x20 past 0x80165B58, and byte
    // 0x21 set to 1.
    EXPECT_EQ(u32_at(game_mode), 0u);
    EXPECT_EQ(u8_at(0x80165B58 + 0x20), 2u);
    EXPECT_EQ(u8_at(0x80165B58 + 0x21), 1u);
    // Each call pushes rumble_off once and runs nothing, so two are left on the stack.
    EXPECT_EQ(stack(), (Log{rumble_off, rumble_off})) << "no run: the game comes back through the stack";

    // With parameters 1 to 3 zero and chosen_port all ones, the flow takes the default request,
    // logged as 0xDEF, and byte 0x20 ends at 0.
    for (std::uint32_t i = 1; i < 4; ++i) put_u32(stage_params + 4 * i, 0);
    put_u32(chosen_port, 0xFFFFFFFFu);
    call(game::ui_flow_match_start);
    EXPECT_EQ(take_log(), (Log{0xDEF}));
    EXPECT_EQ(u8_at(0x80165B58 + 0x20), 0u);
}

// A one-player game as the entry grid's choose-and-start programs it, on the real deferred stack
// and function lookup: the screens and the steps that only show or sound are recorders; the
// session's start and end, the step after the game and the match-word steps are real.
TEST_F(FrontFlowsTest, OnePlayerSessionRunsOnTheRealStackBackToTheFrontEnd) {
    // restart_word is expected set during the game and cleared at its end; entry_confirmed is set
    // by the test and is expected to survive the restore.
    constexpr std::uint32_t restart_word = 0x801660C4;
    constexpr std::uint32_t entry_confirmed = 0x801659F8;
    steps({music_save, hide_model, resume_game, show_model, fade_preset, music_restore});
    openers({fade_box_in, open_confirm, open_437018});
    service(game::game_start_request_default, 0xDEF);
    quiet({game::state_snapshot_take, game::state_new_setup, game::s1_select_record48, game::state_enter_mode,
           game::input_rumble_stop_ports, game::input_rumble_req_a, game::state_snapshot_restore});
    // Every rec264_init call returns 0 in this test.
    fake(game::rec264_init, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });

    // Under the choice: the screen it was made on, then the session's steps, the last to run first.
    const Log programmed{open_437018,   music_restore, fade_preset, show_model, session_end, fade_box_in,
                         open_confirm, session_begin, hide_model,  fade_box_in, music_save};
    // deferred and deferred_count are the fixture's stack words; index 0 takes open_437018 and
    // index 10 takes music_save.
    for (std::uint32_t i = 0; i < programmed.size(); ++i) put_u32(deferred + 4 * i, programmed[i]);
    put_u32(deferred_count, static_cast<std::uint32_t>(programmed.size()));

    // Close 1 runs music_save and stops at the fade_box_in opener. Close 2 runs hide_model and the
    // real session_begin, which makes the default start request (0xDEF) and sets play_mode to 3.
    close_screen();
    EXPECT_EQ(take_log(), (Log{music_save, fade_box_in}));
    close_screen();
    EXPECT_EQ(take_log(), (Log{hide_model, 0xDEF})) << "the session starts the stage and hands over";
    EXPECT_EQ(u32_at(play_mode), 3u);

    put_u32(entry_confirmed, 1);
    // resume_game is never in the programmed list, so the real steps put it ahead of open_confirm;
    // restart_word is expected at 1 by then.
    call(game::ui_run_deferred);  // the game is over and comes back through the stack
    EXPECT_EQ(take_log(), (Log{resume_game, open_confirm}));
    EXPECT_EQ(u32_at(restart_word), 1u);

    close_screen();  // the player closes the confirmation
    EXPECT_EQ(take_log(), (Log{fade_box_in}));
    // Closing the fade runs the real session_end, then the three programmed steps and the front
    // end's screen. The stack is left empty, with restart_word and play_mode back at 0.
    close_screen();
    EXPECT_EQ(take_log(), (Log{show_model, fade_preset, music_restore, open_437018})) << "back at the front end";
    EXPECT_TRUE(stack().empty());
    EXPECT_EQ(u32_at(restart_word), 0u);
    EXPECT_EQ(u32_at(play_mode), 0u);
    EXPECT_EQ(u32_at(entry_confirmed), 1u) << "the confirmation outlives the restored state";
}

}  // namespace
}  // namespace front_flows_test
