// Screen openers and flow steps: each opener's builder, push flags and ports, the openers that
// hand over instead of opening (pak rule, skipped path, saved game, the limited opener), the
// port rule, the single model view; and each step's calls before it hands over.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace screen_openers_test {
namespace {

// The address every logging builder returns, so each expected push starts with it; words() prints
// it as a signed 32-bit value, so it appears as a negative number.
constexpr std::uint32_t root = 0x80400000;
// SetUp stores 0xFFFFFFFF here, and with that value the openers push with ports 15. The port-rule
// test stores 2, which gives "ports 4" and a push mask of 4.
constexpr std::uint32_t chosen_port = 0x801027B4;
// The builder logs this word at build time, so a test can see whether an opener changed it before
// or after building. When it is 1, opener 110 only hands over, and opener 437018 leaves it 0 after
// its push.
constexpr std::uint32_t path_skipped = 0x80102780;
// When this word is 1, the eight-screen opener calls ui_defer_call and hands over without
// building.
constexpr std::uint32_t saved_flag = 0x80102AC0;
// The builder logs this word too; opener 42bb60_b sets it to 1 only after its builder has seen 0.
constexpr std::uint32_t gate_flag = 0x801027B0;
// After five calls, the limited opener leaves this counter at 3.
constexpr std::uint32_t limited_count = 0x801027B8;
// ui_step_music_save stores the current music key here, and ui_step_music_restore compares against
// it.
constexpr std::uint32_t saved_music = 0x801027BC;
// The set step writes 1 here and the clear step writes 0.
constexpr std::uint32_t state_word = 0x801660C4;

// Formats the first n argument words, each after a space and read as signed. So 0xFFFFFFFF prints
// as "-1", which is where "stop all -1" and "music -1" come from.
std::string words(MipsContext* c, unsigned n) {
    std::string s;
    for (unsigned i = 0; i < n; ++i) s += " " + std::to_string(static_cast<std::int32_t>(vexo::arg_u32(c, i)));
    return s;
}

class ScreenOpenersTest : public testkit::GameTest {
protected:
    // The push fake logs its three words: object, flags and ports. ui_run_deferred is logged with
    // no arguments, because every handover in these tests ends with that one entry.
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(chosen_port, 0xFFFFFFFFu);
        fake(game::ui_push_screen, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("push" + words(c, 3));
        });
        log(game::ui_run_deferred, "deferred");
    }
    // Logs the name followed by the first `args` argument words; with the default of 0, only the
    // bare name is logged.
    void log(MipsFunction f, std::string what, unsigned args = 0) {
        fake(f, [this, what, args](std::uint8_t*, MipsContext* c) { calls.push_back(what + words(c, args)); });
    }
    // A builder that logs its argument (when it takes one) and the words the openers set around
    // it.
    static constexpr std::int32_t no_arg = -99;
    // The logged text reads path_skipped and gate_flag from RAM at the moment of the call, so an
    // expected entry also shows the order of those writes relative to building. The builder then
    // returns root so the push that follows has an object to log.
    void builder(MipsFunction f, std::string name, bool takes_arg = false) {
        fake(f, [this, name, takes_arg](std::uint8_t* ram, MipsContext* c) {
            calls.push_back(name + (takes_arg ? words(c, 1) : "") + " skipped " +
                            std::to_string(vexo::load_u32(ram, path_skipped)) + " gate " +
                            std::to_string(vexo::load_u32(ram, gate_flag)));
            vexo::return_s32(c, static_cast<std::int32_t>(root));
        });
    }
    // Builds the text the builder logs, for comparison. skipped and gate default to 0, the values
    // expected when nothing set them before building.
    std::string built(std::string name, std::int32_t arg = no_arg, std::uint32_t skipped = 0, std::uint32_t gate = 0) {
        return name + (arg == no_arg ? "" : " " + std::to_string(arg)) + " skipped " + std::to_string(skipped) +
               " gate " + std::to_string(gate);
    }
    // The entry the push fake logs, with root printed signed just as words() prints it.
    std::string pushed(std::uint32_t flags, std::uint32_t ports) {
        return "push " + std::to_string(static_cast<std::int32_t>(root)) + " " + std::to_string(flags) + " " +
               std::to_string(ports);
    }

    // The fakes append to this single ordered log. Tests compare whole sequences, so a missing
    // call, an extra call or a different order all fail.
    std::vector<std::string> calls;
};

TEST_F(ScreenOpenersTest, EachOpenerBuildsItsScreenAndPushesItWithItsFlags) {
    // An arg of no_arg means the builder takes no argument; any other value is the argument the
    // opener must pass.
    struct Case {
        MipsFunction opener;
        MipsFunction builder;
        std::uint32_t flags;
        std::int32_t arg;
    };
    // The match screens push with flags 4 and every other screen here with 12; all use ports 15
    // because chosen_port is still unset.
    const Case cases[] = {
        {game::ui_open_screen_43c748, game::scr_memory_notice_create, 12, no_arg},
        {game::ui_open_screen_pair_1, game::ui_screen_pair_build, 12, 1},
        {game::ui_open_screen_pair_0, game::ui_screen_pair_build, 12, 0},
        {game::ui_open_screen_eight, game::ui_screen_eight_build, 12, no_arg},
        {game::ui_open_screen_435fc8, game::scr_notice_create, 12, no_arg},
        {game::ui_open_screen_110, game::ui_path_scene_screen_create, 12, 110},
        {game::ui_open_screen_214, game::ui_path_screen_create, 12, 214},
        {game::ui_open_template3_102, game::ui_template3_create, 12, 102},
        {game::ui_open_screen_434f68, game::scr_match_intro_create, 4, no_arg},
        {game::ui_open_screen_434f8c, game::scr_match_winner_create, 4, no_arg},
        {game::ui_open_screen_434fb0, game::scr_match_ready_create, 4, no_arg},
        {game::ui_open_screen_434fd4, game::scr_match_results_create, 4, no_arg},
        {game::ui_open_match_timer, game::scr_match_play_create, 4, no_arg},
        {game::ui_open_screen_441050, game::pak_screen_create_check, 12, no_arg},
        {game::ui_open_screen_4410f0, game::pak_screen_create_manage, 12, no_arg},
        {game::ui_open_screen_437040, game::scr_choice4_create, 12, no_arg},
        {game::ui_open_screen_42bb60, game::scr_four_a_create, 12, no_arg},
        {game::ui_open_screen_437068, game::scr_roster_create_a, 12, no_arg},
        {game::ui_open_screen_441190, game::pak_screen_create_load, 12, no_arg},
        {game::ui_open_screen_cursor, game::ui_screen_cursor_build, 12, no_arg},
        {game::ui_open_screen_43cb88, game::scr_choice6_create, 12, no_arg},
        {game::ui_open_screen_433cac, game::scr_tree_create_c, 12, no_arg},
        {game::ui_open_screen_444668, game::ui_sound_screen_create, 12, no_arg},
        {game::ui_open_screen_42db80, game::scr_portset_create, 12, no_arg},
        {game::ui_open_screen_42a660, game::scr_itemlist_create, 12, no_arg},
        {game::ui_open_screen_42b49c, game::scr_code_create, 12, no_arg},
        {game::ui_open_screen_432fac, game::scr_tree_create_b, 12, no_arg},
        {game::ui_open_screen_435bc0, game::scr_mode_select_create, 12, no_arg},
        {game::ui_open_screen_428f64, game::scr_setup_create, 12, no_arg},
        {game::ui_open_screen_422cb4, game::scr_entry_select_create_a, 12, no_arg},
        {game::ui_open_screen_422cdc, game::scr_entry_select_create_b, 12, no_arg},
        {game::ui_open_screen_447ccc, game::ui_item_screen_create, 12, no_arg},
        {game::ui_open_screen_446bf8, game::ui_preset_screen_create, 12, no_arg},
        {game::ui_open_screen_438d3c, game::scr_setup_options_create, 12, no_arg},
        {game::ui_open_screen_43bf2c, game::scr_ready_create, 12, no_arg},
        {game::ui_open_notice_b, game::ui_notice_b_create, 12, no_arg},
        {game::ui_open_notice_a, game::ui_notice_a_create, 12, no_arg},
    };
    // Each case clears the log and re-fakes its own builder under the shared name "build", so only
    // that opener's builder and push can match.
    for (const Case& k : cases) {
        calls.clear();
        builder(k.builder, "build", k.arg != no_arg);
        call(k.opener);
        // The failure message prints the opener's pointer, since the table carries no names.
        EXPECT_EQ(calls, (std::vector<std::string>{built("build", k.arg), pushed(k.flags, 15)}))
            << "opener " << reinterpret_cast<const void*>(k.opener);
    }
}

TEST_F(ScreenOpenersTest, ThePageOpenerHandsItsBuilderTheChosenPage) {
    // The page opener reads this word and hands it to its builder, so storing 4 must produce "page
    // 4".
    put_u32(0x80102A30, 4);
    builder(game::scr_itempage_create, "page", true);
    call(game::ui_open_screen_42a700);
    EXPECT_EQ(calls, (std::vector<std::string>{built("page", 4), pushed(12, 15)}));
}

TEST_F(ScreenOpenersTest, TwoOpenersSetTheirWordAfterBuildingAndBeforePushing) {
    // Starting at 1, the builder logs "skipped 1", and the word reads 0 afterwards; so the opener
    // clears it between the build and the push.
    put_u32(path_skipped, 1);
    builder(game::scr_roster_create_b, "roster");
    call(game::ui_open_screen_437018);
    EXPECT_EQ(calls, (std::vector<std::string>{built("roster", no_arg, 1), pushed(12, 15)}));
    EXPECT_EQ(u32_at(path_skipped), 0u);

    calls.clear();
    builder(game::scr_four_a_create, "four");
    // Here the builder logs "gate 0" and the word reads 1 afterwards, so the gate is set after
    // building.
    call(game::ui_open_screen_42bb60_b);
    EXPECT_EQ(calls, (std::vector<std::string>{built("four"), pushed(12, 15)}));
    EXPECT_EQ(u32_at(gate_flag), 1u);
}

TEST_F(ScreenOpenersTest, ASavedGameOrASkippedPathHandsOverInsteadOfOpening) {
    builder(game::ui_screen_eight_build, "eight");
    builder(game::ui_path_scene_screen_create, "path", true);
    // The defer log keeps one argument so the address handed over, 0x0041828C, is checked.
    log(game::ui_defer_call, "defer", 1);
    put_u32(saved_flag, 1);
    call(game::ui_open_screen_eight);
    EXPECT_EQ(calls, (std::vector<std::string>{"defer " + std::to_string(0x0041828C), "deferred"}));
    calls.clear();
    // saved_flag is still 1 from above; with path_skipped also 1, opener 110 neither builds nor
    // defers and only logs the handover.
    put_u32(path_skipped, 1);
    call(game::ui_open_screen_110);
    EXPECT_EQ(calls, std::vector<std::string>{"deferred"});
}

TEST_F(ScreenOpenersTest, ThePakScreensOpenOnlyWhereNoPakAnswers) {
    builder(game::scr_four_b_create, "b");
    builder(game::scr_four_c_create, "c");
    std::int32_t connected = -1;
    std::int32_t status = 0;
    // The fake asserts the search starts from -1 each time, and returns `connected`; a value of -1
    // means no controller was found.
    fake(game::input_next_connected_port, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(static_cast<std::int32_t>(vexo::arg_u32(c, 0)), -1);
        vexo::return_s32(c, connected);
    });
    log(game::pak_check_port, "check", 1);
    // The status the pak opener branches on: 0 hands over, -2 opens the screen, -4 hands over.
    fake(game::pak_port_status, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, status); });

    // With no connected controller, nothing is checked and screen b opens directly.
    call(game::ui_open_screen_42bb88);
    EXPECT_EQ(calls, (std::vector<std::string>{built("b"), pushed(12, 15)})) << "no controller at all";

    calls.clear();
    connected = 1;
    call(game::ui_open_screen_42bb88);
    EXPECT_EQ(calls, (std::vector<std::string>{"check 1", "deferred"})) << "a ready pak";

    calls.clear();
    status = -2;
    // With a chosen port of 3, that port is the one checked, shown by "check 3".
    put_u32(chosen_port, 3);
    call(game::ui_open_screen_42bbb0);
    EXPECT_EQ(calls, (std::vector<std::string>{"check 3", built("c"), pushed(12, 15)})) << "the chosen port has no pak";

    calls.clear();
    status = -4;
    call(game::ui_open_screen_42bbb0);
    EXPECT_EQ(calls, (std::vector<std::string>{"check 3", "deferred"})) << "a damaged pak needs no screen here";
}

TEST_F(ScreenOpenersTest, ThePortRuleServesOnlyTheChosenPort) {
    // Both openers build first, then call ui_set_enabled_ports, then push with the same mask they
    // passed there.
    builder(game::scr_tree_create_a, "tree");
    builder(game::ui_screen_a_create, "a");
    log(game::ui_set_enabled_ports, "ports", 1);
    put_u32(chosen_port, 2);
    call(game::ui_open_screen_430c18);
    EXPECT_EQ(calls, (std::vector<std::string>{built("tree"), "ports 4", pushed(12, 4)}));
    calls.clear();
    put_u32(chosen_port, 0xFFFFFFFFu);
    call(game::ui_open_screen_443024);
    EXPECT_EQ(calls, (std::vector<std::string>{built("a"), "ports 15", pushed(12, 15)}));
}

TEST_F(ScreenOpenersTest, TheFadeBoxesClearTheSlotsAndOnlyTheFadeOutContinuesAtOnce) {
    // Both fade builders take an argument: 1 for the fade in and 0 for the fade out.
    builder(game::ui_fade_box_in_create, "in", true);
    builder(game::ui_fade_box_out_create, "out", true);
    log(game::ui_slots_clear, "slots");
    call(game::ui_open_fade_box_in);
    // The fade in pushes with flags 12 and clears the slots after the push, without a handover.
    EXPECT_EQ(calls, (std::vector<std::string>{built("in", 1), pushed(12, 15), "slots"}));
    calls.clear();
    call(game::ui_open_fade_box_out);
    // The fade out pushes with flags 0, clears the slots and then hands over at once.
    EXPECT_EQ(calls, (std::vector<std::string>{built("out", 0), pushed(0, 15), "slots", "deferred"}));
}

TEST_F(ScreenOpenersTest, TheLimitedOpenerOpensThreeTimesAndThenHandsOver) {
    builder(game::ui_screen_b_create, "b");
    // Five calls give three build-and-push pairs and then two handovers, and the counter stops at
    // 3.
    for (int i = 0; i < 5; ++i) call(game::ui_open_screen_446c20_limited);
    EXPECT_EQ(calls, (std::vector<std::string>{built("b"), pushed(12, 15), built("b"), pushed(12, 15), built("b"),
                                               pushed(12, 15), "deferred", "deferred"}));
    EXPECT_EQ(u32_at(limited_count), 3u);
}

TEST_F(ScreenOpenersTest, TheModelViewIsShownOnceAndHiddenByItsTag) {
    // Starts at 0, so the first lookup finds no tagged view. The tag fake stores the tagged
    // object, so the second lookup returns root.
    std::uint32_t tagged = 0;
    fake(game::ui_screen_object_by_tag, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x00419AC0u);
        vexo::return_s32(c, static_cast<std::int32_t>(tagged));
    });
    fake(game::ui_set_screen_tag, [&](std::uint8_t*, MipsContext* c) {
        calls.push_back("tag" + words(c, 2));
        tagged = vexo::arg_u32(c, 0);
    });
    builder(game::ui_model_view_create, "view");
    call(game::ui_show_model_view);
    call(game::ui_show_model_view);
    // The first show builds the view, pushes it with flags 3 and ports 0, tags it with 0x00419AC0,
    // then hands over. The second show finds the tag and only hands over.
    EXPECT_EQ(calls, (std::vector<std::string>{built("view"), pushed(3, 0),
                                               "tag " + std::to_string(static_cast<std::int32_t>(root)) + " " +
                                                   std::to_string(0x00419AC0),
                                               "deferred", "deferred"}));
    calls.clear();
    log(game::ui_drop_screen_by_tag, "drop", 1);
    call(game::ui_hide_model_view);
    // Hiding drops the screen by the same tag value and then hands over.
    EXPECT_EQ(calls, (std::vector<std::string>{"drop " + std::to_string(0x00419AC0), "deferred"}));
}

class FlowStepsTest : public ScreenOpenersTest {
protected:
    void SetUp() override {
        ScreenOpenersTest::SetUp();
        log(game::match_set_flag_2d, "paused");
        log(game::match_clear_flag_2d, "unpaused");
        log(game::input_rumble_pause, "input reset");
        log(game::input_rumble_resume, "input restored");
        // The list pause and resume steps must pass this returned address on, and the test checks
        // that through the "list pause" and "list resume" entries.
        fake(game::snd_state_addr, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x80138A80); });
        log(game::snd_list_pause_all, "list pause", 1);
        log(game::snd_list_resume_all, "list resume", 1);
        log(game::snd_req_stop_all_except, "stop all", 1);
        log(game::snd_req_ambient_off, "ambient off");
        log(game::snd_req_ambient_on, "ambient on");
        log(game::snd_req_music_unduck, "volume reset");
        log(game::snd_req_music_set, "music", 1);
        // The music key reported to the steps is whatever current_music holds when they run.
        fake(game::snd_req_music_key, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, current_music); });
        log(game::input_rumble_stop_ports, "rumble off");
        log(game::input_rumble_req_a, "rumble request", 1);
        log(game::ui_defer_call, "defer", 1);
        log(game::game_reset_pools, "pools", 2);
        log(game::scene_setup, "scene", 3);
        log(game::ui_slots_clear, "slots");
        // Logs FPR 12 and FPR 14. The cases seed both with 9.0, so "0.000000 0.000000" shows the
        // step wrote zeros there itself.
        fake(game::ui_fade_start_zero, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("fade zero " + std::to_string(vexo::fpr_f32(c, 12)) + " " + std::to_string(vexo::fpr_f32(c, 14)));
        });
        log(game::ui_fade_start_preset, "fade preset");
    }
    // The music key is 5 by default; the restore test changes it to 9 to force a request.
    std::int32_t current_music = 5;
};

TEST_F(FlowStepsTest, EachStepDoesItsWorkAndHandsOver) {
    const std::string sound_list = std::to_string(static_cast<std::int32_t>(0x80138A80));
    struct Case {
        MipsFunction step;
        std::vector<std::string> expected;
    };
    // The fade steps hand over before clearing the slots, unlike the fade boxes above. The stage
    // setup step passes 0x8013D8C0 to the pools call and 0x8013DC70 to the scene call.
    const Case cases[] = {
        {game::ui_step_pause_game, {"paused", "input reset", "list pause " + sound_list, "stop all -1", "ambient off", "deferred"}},
        {game::ui_step_resume_game, {"unpaused", "list resume " + sound_list, "volume reset", "ambient on", "input restored", "deferred"}},
        {game::ui_step_stage_setup, {"pools " + std::to_string(static_cast<std::int32_t>(0x8013D8C0)) + " 0",
          "scene " + std::to_string(static_cast<std::int32_t>(0x8013DC70)) + " 0 0", "deferred"}},
        {game::ui_step_music_none, {"music -1", "deferred"}},
        {game::ui_step_music_1, {"music 1", "volume reset", "deferred"}},
        {game::ui_step_music_7, {"music 7", "volume reset", "deferred"}},
        {game::ui_step_rumble_off, {"rumble off", "rumble request 0", "deferred"}},
        {game::ui_step_after_mode3,
         {"rumble off", "rumble request 0", "defer " + std::to_string(0x00419BF0), "defer " + std::to_string(0x00419B58), "deferred"}},
        {game::ui_step_fade_zero, {"fade zero 0.000000 0.000000", "deferred", "slots"}},
        {game::ui_step_fade_preset, {"fade preset", "deferred", "slots"}},
    };
    for (const Case& k : cases) {
        calls.clear();
        // Reseeding these before each step keeps one case's float registers from leaking into the
        // next.
        vexo::set_fpr_f32(&ctx, 12, 9.0f);
        vexo::set_fpr_f32(&ctx, 14, 9.0f);
        call(k.step);
        EXPECT_EQ(calls, k.expected) << k.expected.front();
    }
}

TEST_F(FlowStepsTest, TheStateWordStepsAndTheMusicKeptAcrossAFlow) {
    put_u32(state_word, 0);
    call(game::ui_step_set_state_c4);
    EXPECT_EQ(u32_at(state_word), 1u);
    call(game::ui_step_clear_state_c4);
    EXPECT_EQ(u32_at(state_word), 0u);

    calls.clear();
    // Saving stores key 5. The first restore sees the same key and adds only its own "deferred"
    // after the save's.
    call(game::ui_step_music_save);
    EXPECT_EQ(u32_at(saved_music), 5u);
    call(game::ui_step_music_restore);
    EXPECT_EQ(calls, (std::vector<std::string>{"deferred", "deferred"})) << "the same music requests nothing";
    calls.clear();
    // With the key now 9, restore requests the saved 5.
    current_music = 9;
    call(game::ui_step_music_restore);
    EXPECT_EQ(calls, (std::vector<std::string>{"music 5", "deferred"}));
}

TEST_F(FlowStepsTest, TheRumbleStepBeforeTheMatchOpensTheIntroScreenItself) {
    builder(game::scr_match_intro_create, "intro");
    call(game::ui_step_rumble_off_timer);
    // This step builds and pushes the intro screen with flags 4 after stopping rumble, and logs no
    // handover.
    EXPECT_EQ(calls, (std::vector<std::string>{"rumble off", "rumble request 0", built("intro"), pushed(4, 15)}));
}

}  // namespace
}  // namespace screen_openers_test
