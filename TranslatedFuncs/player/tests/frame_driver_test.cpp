// The player frame driver: input blocks, the update and view of each player, Start presses,
// the driver_angle counter, and the mode-5 special-type timer.

#include <cstdint>
#include <string>
#include <vector>

#include "../../world/large_records.hpp"
#include "player_fixture.hpp"

namespace player_test {
namespace {

namespace big = game::bigrec;

// The holder is the driver's one argument and its angle counter sits at holder + 0x4C; the two
// bytes gate updates and Start.
constexpr std::uint32_t driver_holder = big::holder;
constexpr std::uint32_t driver_angle = driver_holder + 0x4C;
constexpr std::uint32_t driver_world_state = 0x801660F4;
constexpr std::uint32_t driver_paused = 0x80124ECD;
constexpr std::uint32_t driver_running = 0x80124ECE;

class FrameDriverTest : public PlayerTest {
protected:
    // Chains the record to second_record, whose selection block sits 264 bytes after the first,
    // and sets running so both players update. Each stub records its calls and arguments.
    void SetUp() override {
        PlayerTest::SetUp();
        put_u32(record + big::next_player, second_record);
        put_u32(second_record + big::sel, sel + 264);
        put_u8(driver_running, 1);
        stub("ctl_mask_by_type", game::ctl_mask_by_type, 2);
        stub("ctl_map_input", game::ctl_map_input, 2);
        stub("ui_defer_call", game::ui_defer_call, 1);
        stub("ui_run_deferred", game::ui_run_deferred, 0);
        stub("player_update", game::player_update, 1);
        stub("view_frame_draw", game::view_frame_draw, 2);
        stub("current_rec_field38", game::current_rec_field38, 0);
        stub("current_rec_skip", game::current_rec_skip, 0);
        stub("input_pressed_start", game::input_pressed_start, 1);
        stub("rec264_count_active", game::rec264_count_active, 0);
        stub("snd_req_ambient_off", game::snd_req_ambient_off, 0);
        stub("obj_reset_slot", game::obj_reset_slot, 1);
        stub("util_call_routine", game::util_call_routine, 1);
        stub("bigrec_list_pause_check", game::bigrec_list_pause_check, 1);
        stub("player_mode5_timer", game::player_mode5_timer, 1);
    }
    void drive() { call(game::player_frame_driver, {driver_holder}); }
};

// Each player gets map input, update and draw in turn; the Start checks then run per player, and
// the pause check and mode-5 timer run last. The frame time 0.05, which the update overwrites with
// 9, is back to 0.05 afterwards.
TEST_F(FrameDriverTest, UpdatesAndDrawsEveryPlayerThenRunsTheModeChecksAndRestoresTheFrameTime) {
    put_f32(0x80104E78, 0.05f);
    stub_with(
        "player_update", game::player_update, [this] { put_f32(0x80104E78, 9.0f); }, 1);
    drive();
    EXPECT_EQ(calls, (std::vector<std::string>{"ctl_map_input", "player_update", "view_frame_draw", "ctl_map_input",
                                               "player_update", "view_frame_draw", "current_rec_field38",
                                               "input_pressed_start", "current_rec_field38", "input_pressed_start",
                                               "bigrec_list_pause_check", "player_mode5_timer"}));
    EXPECT_EQ(args["ctl_map_input"][1], (Args{second_record + big::input, second_record}));
    EXPECT_EQ(args["view_frame_draw"][0], (Args{record, record}));
    EXPECT_EQ(last("player_mode5_timer"), (Args{driver_holder}));
    EXPECT_EQ(f32_at(0x80104E78), 0.05f);
}

// With no players only the mode checks run; the angle steps by 5 and wraps, 350 → 355 → 0.
TEST_F(FrameDriverTest, EmptyListStillCountsTheAngleAndRunsTheModeChecks) {
    put_u32(big::list_head, 0);
    put_u32(driver_angle, 350);
    drive();
    EXPECT_EQ(calls, (std::vector<std::string>{"bigrec_list_pause_check", "player_mode5_timer"}));
    EXPECT_EQ(u32_at(driver_angle), 355u);
    drive();
    EXPECT_EQ(u32_at(driver_angle), 0u);  // never 360
}

// A running no-hit timer or play state 2 or 3 sends ctl_mask_by_type first instead of
// ctl_map_input; states 0 and 4 map normally.
TEST_F(FrameDriverTest, NeutralInputWhileTheNoControlTimerRunsOrTheWorldIsNotPlaying) {
    struct Case {
        float no_control;
        std::uint32_t play_state;
        const char* expected;
    } cases[] = {{0.0f, 0, "ctl_map_input"},
                 {0.0f, 4, "ctl_map_input"},
                 {0.5f, 0, "ctl_mask_by_type"},
                 {0.0f, 2, "ctl_mask_by_type"},
                 {0.0f, 3, "ctl_mask_by_type"}};
    put_u32(record + big::next_player, 0);
    for (const Case& c : cases) {
        calls.clear();
        put_f32(record + big::no_hit_time, c.no_control);
        put_u32(0x8015AAB0, c.play_state);
        drive();
        EXPECT_EQ(calls.front(), c.expected) << c.no_control << " " << c.play_state;
    }
}

// In world state 1 a held 0x0100, inside the 0xFF1F mask, queues 0x00418BF4 and runs it right
// after that player's input, with no update, draw or mode checks. 0x00E0 lies outside the mask, so
// the frame runs in full.
TEST_F(FrameDriverTest, DemoEndingButtonEndsTheFrameAtThatPlayer) {
    put_u32(driver_world_state, 1);
    put_f32(0x80104E78, 0.05f);
    stub_with(
        "ctl_map_input", game::ctl_map_input, [this] { put_u32(record + big::buttons_held, 0x0100); }, 2);
    stub_with(
        "player_update", game::player_update, [this] { put_f32(0x80104E78, 9.0f); }, 1);
    drive();
    EXPECT_EQ(calls, (std::vector<std::string>{"ctl_map_input", "ui_defer_call", "ui_run_deferred"}));
    EXPECT_EQ(last("ui_defer_call"), (Args{0x00418BF4}));

    calls.clear();
    stub_with(
        "ctl_map_input", game::ctl_map_input, [this] { put_u32(record + big::buttons_held, 0x00E0); }, 2);
    drive();  // buttons outside 0xFF1F do not end it
    EXPECT_EQ(count("player_update"), 2u);
    EXPECT_EQ(count("player_mode5_timer"), 1u);
}

// Updates need running set, paused clear and the byte at 0x80124ECF clear; the byte at 0x80124ECC
// does not block them. Both views are drawn in every row.
TEST_F(FrameDriverTest, MatchFlagsGateTheUpdateButEveryViewIsDrawn) {
    struct Case {
        std::uint8_t c, d, e, f;
        bool updates;
    } cases[] = {{0, 0, 1, 0, true}, {0, 1, 1, 0, false}, {0, 0, 0, 0, false}, {0, 0, 1, 1, false}, {1, 0, 1, 0, true}};
    for (const Case& k : cases) {
        calls.clear();
        put_u8(0x80124ECC, k.c);
        put_u8(driver_paused, k.d);
        put_u8(driver_running, k.e);
        put_u8(0x80124ECF, k.f);
        drive();
        EXPECT_EQ(count("player_update"), k.updates ? 2u : 0u);
        EXPECT_EQ(count("view_frame_draw"), 2u);
    }
}

// The spin at 0x8010A9F4 advances by the 0.25 frame time × 2.0: 1.0 + 0.5 = 1.5. That value is
// drawn as the heading, and the stored heading is 0.75 again after the draw.
TEST_F(FrameDriverTest, SpinOfWorldState3TurnsOnlyTheDrawnView) {
    put_u32(driver_world_state, 3);
    put_u32(0x80131F80, 0x10);
    put_f32(0x8010A9F4, 1.0f);
    put_f64(0x800FE0B8, 2.0);
    put_f32(0x80104E78, 0.25f);
    put_f32(record + big::heading, 0.75f);
    put_u32(record + big::next_player, 0);
    float drawn = 0.0f;
    stub_with(
        "view_frame_draw", game::view_frame_draw, [&] { drawn = f32_at(record + big::heading); }, 2);
    drive();
    EXPECT_FLOAT_EQ(drawn, 1.5f);
    EXPECT_FLOAT_EQ(f32_at(0x8010A9F4), 1.5f);
    EXPECT_EQ(f32_at(record + big::heading), 0.75f);
}

// With sel + 2 set, the record copies position, view angles and heading from the record linked at
// 0xED8.
TEST_F(FrameDriverTest, ObservingPlayerTakesTheSourcePlaceAndViewAngles) {
    const std::uint32_t source = 0x80600000;
    put_u32(record + big::next_player, 0);
    put_u8(sel + 2, 1);
    put_u32(record + 0xED8, source);
    for (std::uint32_t i = 0; i < 3; ++i) {
        put_f32(source + big::pos + 4 * i, 10.0f + i);
        put_f32(source + big::view_pitch + 4 * i, 20.0f + i);
    }
    put_f32(source + big::heading, 3.0f);
    drive();
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f32_at(record + big::pos + 4 * i), 10.0f + i);
        EXPECT_EQ(f32_at(record + big::view_pitch + 4 * i), 20.0f + i);
    }
    EXPECT_EQ(f32_at(record + big::heading), 3.0f);
}

class StartRequestTest : public FrameDriverTest {
protected:
    // One player with the byte at 0x80124ECC set and Start reported pressed, so each test starts
    // from a Start request.
    void SetUp() override {
        FrameDriverTest::SetUp();
        put_u32(record + big::next_player, 0);
        put_u8(0x80124ECC, 1);
        answers["input_pressed_start"] = 1;
    }
};

// With two active slots the word at 0x801027B4 becomes 0xFFFFFFFE, matching the byte 0xFE at sel +
// 0x20 read as signed. The ring is reset, 0x1298 gets -1, routine 0x0041876C is called and the
// ambient sound is turned off.
TEST_F(StartRequestTest, StartOpensTheMenuForThePressingPlayer) {
    put_u32(0x801027B4, 7);
    answers["rec264_count_active"] = 2;
    put_u8(sel + 0x20, 0xFE);
    drive();
    EXPECT_EQ(last("obj_reset_slot"), (Args{record + big::ring}));
    EXPECT_EQ(u32_at(record + 0x1298), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(0x801027B4), 0xFFFFFFFEu);
    EXPECT_EQ(last("util_call_routine"), (Args{0x0041876C}));
    EXPECT_EQ(count("snd_req_ambient_off"), 1u);
    EXPECT_EQ(last("input_pressed_start"), (Args{pad}));
}

TEST_F(StartRequestTest, WithoutActiveSlotsTheMenuBelongsToNoPlayer) {
    drive();
    EXPECT_EQ(u32_at(0x801027B4), 0xFFFFFFFFu);
    EXPECT_EQ(count("util_call_routine"), 1u);
}

// A current record in use is skipped and no menu opens. With Start already in buttons_new, the
// skip happens without input_pressed_start being called at all.
TEST_F(StartRequestTest, StartWhileTheCurrentRecordIsInUseEndsItInstead) {
    answers["current_rec_field38"] = 1;
    drive();
    EXPECT_EQ(count("current_rec_skip"), 1u);
    EXPECT_EQ(count("util_call_routine"), 0u);
    EXPECT_EQ(count("obj_reset_slot"), 0u);

    calls.clear();
    stub_with(
        "ctl_map_input", game::ctl_map_input, [this] { put_u32(record + big::buttons_new, 0x1000); }, 2);
    drive();  // a pressed Start word ends it before the controller is asked
    EXPECT_EQ(count("current_rec_skip"), 1u);
    EXPECT_EQ(count("input_pressed_start"), 0u);
}

// Each gate alone suppresses the request: no-hit time 1.0, world state 2 or 3, or paused.
TEST_F(StartRequestTest, NoRequestsWhileControlIsTakenOrInWorldStates2And3OrWhilePaused) {
    const auto requests = [this] { return count("util_call_routine"); };
    put_f32(record + big::no_hit_time, 1.0f);
    drive();
    EXPECT_EQ(requests(), 0u);
    put_f32(record + big::no_hit_time, 0.0f);
    for (std::uint32_t state : {2u, 3u}) {
        put_u32(driver_world_state, state);
        drive();
        EXPECT_EQ(requests(), 0u) << state;
    }
    put_u32(driver_world_state, 0);
    put_u8(driver_paused, 1);
    drive();
    EXPECT_EQ(requests(), 0u);
}

// In mode 2 with no active slots, a player pad answering 0 makes the driver also ask 0x80132760;
// with one active slot only the pad is asked.
TEST_F(StartRequestTest, MultiplayerWithoutActiveSlotsAsksTheSharedController) {
    put_u32(0x801659C0, 2);
    answers["input_pressed_start"] = 0;
    drive();
    EXPECT_EQ(args["input_pressed_start"], (std::vector<Args>{{pad}, {0x80132760}}));
    answers["rec264_count_active"] = 1;
    args.clear();
    drive();
    EXPECT_EQ(args["input_pressed_start"], (std::vector<Args>{{pad}}));
}

class ModeFiveTimerTest : public PlayerTest {
protected:
    // Mode 5 with nobody holding the type (-1 at 0x80124EE0), the wait bounds at 3.0, the two
    // later values at 1.0 and 7.0, and frame time 0.5. The by_player table maps players 1 to 4 to
    // 0x80602000 and on, 0x2000 apart.
    void SetUp() override {
        PlayerTest::SetUp();
        put_u32(0x801659C0, 5);
        put_u8(driver_running, 1);
        put_u32(0x80124EE0, 0xFFFFFFFF);
        put_f32(0x800FE0D4, 3.0f);
        put_f32(0x800FE0D8, 3.0f);  // equal bounds: the random wait is the low bound
        put_f32(0x800FE0DC, 1.0f);
        put_f32(0x800FE0E0, 7.0f);
        put_f32(0x80104E78, 0.5f);
        stub("current_rec_field38", game::current_rec_field38, 0);
        stub("float_helper_1257", game::float_helper_1257, 0);
        stub("rec264_apply_pending", game::rec264_apply_pending, 0);
        stub("rec264_count_not_b1", game::rec264_count_not_b1, 0);
        stub("rec264_clear_b1", game::rec264_clear_b1, 0);
        stub("bigrec_retype_full", game::bigrec_retype_full, 1);
        stub("hud_show_message", game::hud_show_message, 3);
        for (std::uint32_t i = 1; i <= 4; ++i) put_u32(big::by_player + 4 * i, 0x80600000 + 0x2000 * i);
    }
    // The selection slots are 264 bytes apart; the bytes written are active at +5, typed at +1 and
    // observing at +2.
    void slot(std::uint32_t player, std::uint8_t active, std::uint8_t typed, std::uint8_t observing) {
        const std::uint32_t s = sel + 264 * (player - 1);
        put_u8(s + 5, active);
        put_u8(s + 1, typed);
        put_u8(s + 2, observing);
    }
    void run() { call(game::player_mode5_timer, {0}); }
};

// A zero countdown draws the 3.0 wait and clears with no free slot. At 0.4 − 0.5 the count is
// over: only players 1 and 3 are active and untyped, so one of their records gets the type and the
// message 0x800F45E4. The countdown ends at 0.
TEST_F(ModeFiveTimerTest, NewRoundDrawsTheWaitAndCountdownHandsTheTypeToACandidate) {
    run();
    EXPECT_EQ(f32_at(0x801251E0), 3.0f);
    EXPECT_EQ(count("rec264_apply_pending"), 1u);
    EXPECT_EQ(count("rec264_clear_b1"), 1u);  // no free slot
    slot(1, 1, 0, 0);
    slot(2, 1, 1, 0);  // already typed
    slot(3, 1, 0, 0);
    slot(4, 0, 0, 0);
    put_f32(0x801251E0, 0.4f);
    run();
    EXPECT_EQ(count("bigrec_retype_full"), 1u);
    const std::uint32_t chosen = last("bigrec_retype_full")[0];
    EXPECT_TRUE(chosen == 0x80602000 || chosen == 0x80606000) << std::hex << chosen;
    EXPECT_EQ(last("hud_show_message"), (Args{chosen, 0x800F45E4, 0}));
    EXPECT_EQ(f32_at(0x801251E0), 0.0f);
}

TEST_F(ModeFiveTimerTest, CountdownStillRunningOrNoCandidates) {
    put_f32(0x801251E0, 2.0f);
    run();
    EXPECT_EQ(f32_at(0x801251E0), 1.5f);
    EXPECT_TRUE(calls.size() == 2u);  // only the two gates were asked
    put_f32(0x801251E0, 0.5f);
    run();
    EXPECT_EQ(count("rec264_clear_b1"), 1u);
    EXPECT_EQ(f32_at(0x801251E0), 7.0f);
    EXPECT_EQ(count("bigrec_retype_full"), 0u);
}

// A holder of 1, mode 4 and float_helper_1257 answering 1 each leave the 2.0 countdown untouched.
TEST_F(ModeFiveTimerTest, RunsOnlyInModeFiveWhileNobodyHoldsTheType) {
    put_f32(0x801251E0, 2.0f);
    put_u32(0x80124EE0, 1);
    run();
    put_u32(0x80124EE0, 0xFFFFFFFF);
    put_u32(0x801659C0, 4);
    run();
    put_u32(0x801659C0, 5);
    answers["float_helper_1257"] = 1;
    run();
    EXPECT_EQ(f32_at(0x801251E0), 2.0f);
}

}  // namespace
}  // namespace player_test
