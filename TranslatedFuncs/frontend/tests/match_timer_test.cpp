// The match timer object: its start sounds and music, the countdown's warnings at 120, 60 and
// the last ten seconds, time up once with overtime or the end of the bout; the save screen's
// builder, the winner announcement and the pick of the best pak entry.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"
#include "world/tests/call_log.hpp"

namespace match_timer_test {
namespace {

using call_log::Args;

// Runs the game's match timer handler, winner announcement, pak-entry picker and save-screen
// builders on emulated memory, with every callee faked so its arguments are logged and its answer
// is set by the test. MatchTimerTest's SetUp installs recorders that fill the shared vectors,
// seeds the ten last-second sound ids and the 10.5 bound, and makes the end checks answer from
// fields. handle() calls the handler with the timer object, a message and a parameter. tick()
// writes the time left and the step into memory and sends message 5 with the step's address.
// WinnerTextTest adds fakes for the winning slot and the side listing, and writes the announcement
// templates into memory.
constexpr std::uint32_t match = 0x80124EA0;
constexpr std::uint32_t stopped = match + 0x2D;
constexpr std::uint32_t started = match + 0x2E;
constexpr std::uint32_t over = match + 0x2F;
constexpr std::uint32_t time_left = match + 0x38;
constexpr std::uint32_t restarts = 0x80125094;
constexpr std::uint32_t side_sizes = match + 0x98;
constexpr std::uint32_t frontend_mode = 0x801660F4;
constexpr std::uint32_t lifetime = 0x801659E4;
constexpr std::uint32_t last_sounds = 0x800F7160;
constexpr std::uint32_t last_below = 0x800F71D0;
constexpr std::uint32_t progress = 0x801659D0;
constexpr std::uint32_t pak_dir = 0x80102AD4;
constexpr std::uint32_t timer = 0x80250000;
constexpr std::uint32_t dt_word = 0x80251000;

// Gives the bit pattern of a float, because the recorders log float arguments as raw 32-bit words.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

class MatchTimerTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Each recorder appends one Args per call holding as many leading argument words as its
        // count, as the comparisons below show; sounds keep three and messages two.
        fake(game::snd_req_stream_start, call_log::recorder(sounds, 3));
        fake(game::obj_send_message, call_log::recorder(messages, 2));
        fake(game::obj_send_message3, call_log::recorder(changes, 1));
        // The mode-timer step arrives as a float in register 12; logging it lets tests count the
        // steps and see that a stopped countdown skips them.
        fake(game::state_update_mode_timers,
             [this](std::uint8_t*, MipsContext* c) { timer_steps.push_back(vexo::fpr_f32(c, 12)); });
        // match_ended sets what the end-of-match check answers, and a non-zero answer makes the
        // handler go through obj_send_message3 with the timer.
        fake(game::state_check_and_reset, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, match_ended); });
        fake(game::state_check_bout_end, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        fake(game::ui_defer_call, call_log::recorder(deferred, 1));
        fake(game::ui_obj_mark_removed, call_log::recorder(removed, 1));
        fake(game::ui_run_deferred, call_log::recorder(runs, 0));
        fake(game::hud_show_message, call_log::recorder(shown, 3));
        // Entry s - 1 holds 11100 + s, so the id played tells which of the ten entries was chosen.
        for (std::uint32_t s = 1; s <= 10; ++s) put_u32(last_sounds + 4 * (s - 1), 11100 + s);
        // Per the cases below, a last-ten-seconds sound plays only once the new time is below this
        // 10.5.
        put_f32(last_below, 10.5f);
    }
    // Message 5 is the tick, 12 time up, 2 activation, 3 the change and 7 the draw; the fourth
    // argument is always 0 here.
    void handle(std::uint32_t msg, std::uint32_t param = 0) {
        call(game::ui_match_timer_handler, {timer, msg, param, 0});
    }
    // The handler reads the step through a pointer, so it is stored at dt_word and that address is
    // passed; the time left is set first so each tick starts from a known value.
    void tick(float from, float dt) {
        put_f32(time_left, from);
        put_f32(dt_word, dt);
        handle(5, dt_word);
    }
    // The first logged word of each sound request is its id.
    std::vector<std::uint32_t> sound_ids() {
        std::vector<std::uint32_t> ids;
        for (const Args& a : sounds) ids.push_back(a[0]);
        return ids;
    }

    std::vector<Args> sounds, messages, changes, deferred, removed, runs, shown;
    std::vector<float> timer_steps;
    std::int32_t match_ended = 0;
};

TEST_F(MatchTimerTest, WarningsPlayAtTwoMinutesOneMinuteAndTheLastTenSeconds) {
    struct Case {
        float from, dt;
        std::uint32_t sound;  // 0 for none
    };
    // 120.5 - 1.0 = 119.5 crosses 120 and plays 11086. 121.5 - 1.6 = 119.9 crosses both 121 and
    // 120 and plays nothing, and 120.9 - 0.5 never crosses 120. 3.2 - 0.5 = 2.7 plays 11102 and
    // 11.1 - 0.7 = 10.4 plays 11110. 11.2 - 0.5 = 10.7 crosses 11 but is not below 10.5, and 1.3 -
    // 0.5 = 0.8 plays nothing.
    for (const Case& c : {Case{120.5f, 1.0f, 11086}, Case{121.5f, 1.6f, 0}, Case{120.9f, 0.5f, 0},
                          Case{60.2f, 0.5f, 11087}, Case{3.2f, 0.5f, 11102}, Case{11.1f, 0.7f, 11110},
                          Case{10.9f, 0.5f, 0}, Case{11.2f, 0.5f, 0}, Case{1.3f, 0.5f, 0}, Case{2.7f, 0.1f, 0}}) {
        SCOPED_TRACE(testing::Message() << c.from << " - " << c.dt);
        sounds.clear();
        tick(c.from, c.dt);
        EXPECT_EQ(sound_ids(), c.sound == 0 ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{c.sound});
        // No case reaches zero, so the step is subtracted unclamped and no time-up message is
        // sent.
        EXPECT_FLOAT_EQ(f32_at(time_left), c.from - c.dt);
        EXPECT_TRUE(messages.empty());
    }
    // Each tick steps the mode timers once, whether or not a sound played.
    EXPECT_EQ(timer_steps.size(), 10u);
}

TEST_F(MatchTimerTest, TimeUpIsSentOnceAndTheStoppedCountdownWaits) {
    // 0.3 - 0.5 is clamped to 0.0, and the timer sends itself message 12 once.
    tick(0.3f, 0.5f);
    EXPECT_EQ(f32_at(time_left), 0.0f);
    EXPECT_EQ(messages, (std::vector<Args>{{timer, 12}}));
    // From 0.0 no time crosses zero, so time up is not sent again.
    tick(0.0f, 0.5f);
    EXPECT_EQ(messages.size(), 1u) << "no time is left to run out";
    // With the stopped byte set, both the time left and the mode timers stand still.
    put_u8(stopped, 1);
    tick(30.0f, 0.5f);
    EXPECT_EQ(f32_at(time_left), 30.0f);
    EXPECT_EQ(timer_steps.size(), 2u) << "the mode timers stand still with the countdown";
    EXPECT_TRUE(changes.empty());
    // The end-of-match check still runs while stopped, and its non-zero answer reaches
    // obj_send_message3 with the timer.
    match_ended = 1;
    tick(30.0f, 0.5f);
    EXPECT_EQ(changes, (std::vector<Args>{{timer}})) << "an ended match changes the timer";
}

TEST_F(MatchTimerTest, AtTimeUpOvertimeStartsOrTheBoutEnds) {
    std::int32_t tied = 1;
    int bout_ends = 0;
    fake(game::match_check_end, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, tied); });
    fake(game::match_stop_checked, [&](std::uint8_t*, MipsContext*) { ++bout_ends; });
    // Message 12 forces any remaining time, here 0.25, to 0.0.
    put_f32(time_left, 0.25f);
    handle(12);
    EXPECT_EQ(f32_at(time_left), 0.0f);
    // A non-zero answer from match_check_end shows a message and plays sound 11064 without ending
    // the bout.
    EXPECT_EQ(shown, (std::vector<Args>{{0, 0x800F35FC, 0}}));
    EXPECT_EQ(sound_ids(), std::vector<std::uint32_t>{11064});
    EXPECT_EQ(bout_ends, 0);

    // A zero answer ends the bout once and changes the timer.
    tied = 0;
    handle(12);
    EXPECT_EQ(bout_ends, 1);
    EXPECT_EQ(changes, (std::vector<Args>{{timer}}));

    // Once the over byte is set, message 12 does nothing.
    put_u8(over, 1);
    handle(12);
    EXPECT_EQ(bout_ends, 1) << "nothing more once the match is over";
}

TEST_F(MatchTimerTest, ActivationStartsTheMusicOnTheFirstBoutAndLetsTheCountdownRun) {
    std::int32_t bouts = 0;
    std::vector<Args> music;
    fake(game::rec48_flag14, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, bouts); });
    fake(game::state_pick_track, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x77); });
    fake(game::snd_req_music_set, call_log::recorder(music, 1));
    // This fake clears the stopped byte, so a stopped byte of 0 afterwards shows that activation
    // called it.
    fake(game::match_clear_flag_2d, [this](std::uint8_t*, MipsContext*) { put_u8(stopped, 0); });
    struct Case {
        std::int32_t bouts;
        std::uint32_t restarts;
        std::uint32_t sound;
        bool music;
    };
    // With no bout yet the music starts whatever the restart count, here 5. Otherwise it starts
    // only at restart count 1, so a count of 2 plays the sound but skips the music.
    for (const Case& c : {Case{0, 5, 11076, true}, Case{1, 1, 11075, true}, Case{1, 2, 11075, false}}) {
        SCOPED_TRACE(testing::Message() << "bouts " << c.bouts << ", restarts " << c.restarts);
        sounds.clear();
        music.clear();
        bouts = c.bouts;
        put_u32(restarts, c.restarts);
        put_u8(stopped, 1);
        put_u8(started, 0);
        handle(2);
        EXPECT_EQ(v0(), 0u);
        // The start sound is requested with 1.0 as a float word and an all-ones third word.
        EXPECT_EQ(sounds, (std::vector<Args>{{c.sound, bits(1.0f), 0xFFFFFFFF}}));
        EXPECT_EQ(music, c.music ? std::vector<Args>{{0x77}} : std::vector<Args>{});
        EXPECT_EQ(u8_at(stopped), 0);
        EXPECT_EQ(u8_at(started), 1);
    }
}

TEST_F(MatchTimerTest, TheDemonstrationEndsByItsLifetimeOrAnAction) {
    put_u32(frontend_mode, 2);
    put_u32(lifetime, 3);
    tick(50.0f, 2.0f);
    EXPECT_TRUE(removed.empty());
    // Steps of 2.0 and then 1.0 together reach the lifetime of 3, so only the second tick removes
    // the timer and defers one call.
    tick(50.0f, 1.0f);
    EXPECT_EQ(removed, (std::vector<Args>{{timer}}));
    EXPECT_EQ(deferred, (std::vector<Args>{{0x00418A94}}));

    // In mode 2, message 18 removes the timer at once.
    handle(18);
    EXPECT_EQ(removed.size(), 2u);
    put_u32(frontend_mode, 0);
    handle(17);
    EXPECT_EQ(removed.size(), 2u) << "actions do nothing in a real match";
}

TEST_F(MatchTimerTest, TheChangedTimerIsRemovedAndTheFlowContinues) {
    std::vector<Args> rumble;
    fake(game::bigrec_list_rumble_off, call_log::recorder(rumble, 1));
    // Message 3 turns rumble off for the list at 0x80164770, removes the timer, defers two calls
    // in this order and runs the deferred calls once.
    handle(3);
    EXPECT_EQ(rumble, (std::vector<Args>{{0x80164770}}));
    EXPECT_EQ(removed, (std::vector<Args>{{timer}}));
    EXPECT_EQ(deferred, (std::vector<Args>{{0x00418CEC}, {0x00419BA4}}));
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(MatchTimerTest, TheTimerIsDrawnScaledAndPulsesNearTheEnd) {
    std::vector<Args> drawn;
    fake(game::hud_draw_formatted, call_log::recorder(drawn, 4, 2));
    fake(game::video_mode_word, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.5f); });
    // The draw position words come out doubled, as 40 and 60, by the seeded 2.0.
    put_u32(0x801149E0, 20);
    put_u32(0x801149E4, 30);
    put_f32(0x800F71D8, 2.0f);
    put_f32(0x800F71DC, 5.0f);
    put_f32(0x800F71E0, 3.0f);
    put_f64(0x800F71F8, 0.5);
    put_f64(0x800F7200, 1.0);
    put_u32(0x800F7208, 0x3F800000);
    put_f32(time_left, 75.9f);
    handle(7);
    // 75.9 is drawn as the whole number 75, with 3.0 as the last argument.
    EXPECT_EQ(drawn, (std::vector<Args>{{75, bits(40.0f), bits(60.0f), 0x3F800000, 0x3F800000, bits(3.0f)}}));
    put_f32(time_left, 4.5f);
    handle(7);
    // With the sine faked at 0.5, the pulse gives 0.5 x 0.5 + 1.0 = 1.25.
    EXPECT_EQ(drawn.back()[5], bits(1.25f)) << "0.5 x sin + 1.0";
    put_f32(time_left, 0.0f);
    handle(7);
    EXPECT_EQ(drawn.size(), 2u) << "nothing is drawn once the time is up";
}

class WinnerTextTest : public MatchTimerTest {
protected:
    void SetUp() override {
        MatchTimerTest::SetUp();
        // The winning slot; 0 gives the nobody text.
        fake(game::state_reset_get_slot, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, winner); });
        // Writes the members found into the array whose address is argument 1 and returns how many
        // there are.
        fake(game::rec264_list_side, [this](std::uint8_t* r, MipsContext* c) {
            for (std::size_t i = 0; i < members.size(); ++i)
                vexo::store_u32(r, vexo::arg_u32(c, 1) + 4 * static_cast<std::uint32_t>(i), members[i]);
            vexo::return_s32(c, static_cast<std::int32_t>(members.size()));
        });
        text(0x800F3BA8, "NOBODY WINS");
        text(0x800F3B80, "TEAM \t\t\t\t\t\t\t\t WINS");  // an 8-character field
        text(0x800F3B60, "\t\t\t\t\t\t\t\t WINS");
    }
    // Writes s and its terminating zero byte.
    void text(std::uint32_t at, const std::string& s) {
        for (std::size_t i = 0; i <= s.size(); ++i)
            put_u8(at + static_cast<std::uint32_t>(i), i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    }
    // Reads bytes up to the first zero.
    std::string text_at(std::uint32_t at) {
        std::string s;
        for (std::uint8_t ch; (ch = u8_at(at)) != 0; ++at) s.push_back(static_cast<char>(ch));
        return s;
    }
    // The text shown, as it stood when the announcement was shown.
    std::vector<std::string> announced;
    std::int32_t winner = 0;
    std::vector<std::uint32_t> members;
};

TEST_F(WinnerTextTest, TheAnnouncementNamesTheSideTheSinglePlayerOrNobody) {
    // Every announcement is shown with 0 first, then the text's address, then 100.0 as a float
    // word.
    fake(game::hud_show_message, [this](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0u);
        EXPECT_EQ(vexo::arg_u32(c, 2), bits(100.0f));
        announced.push_back(text_at(vexo::arg_u32(c, 1)));
    });
    call(game::ui_show_winner_text, {0});
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], "NOBODY WINS");

    const std::uint32_t side_name = 0x80260000, player_name = 0x80260100;
    text(side_name, "RED");
    text(player_name, "ACE");
    // Slot 3's side size is the byte at side_sizes + 2. A size of 2 makes a team, so find_record8
    // gives a record whose word at +4 points to the name, and RED fills the eight-tab field.
    winner = 3;
    put_u8(side_sizes + 2, 2);
    fake(game::find_record8, [&](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 3u);
        vexo::store_u32(r, 0x80261000 + 4, side_name);
        vexo::return_s32(c, static_cast<std::int32_t>(0x80261000));
    });
    call(game::ui_show_winner_text, {0});
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[1], "TEAM RED WINS");

    // For a side of one, member 2's roster byte is looked up with find_record28, and the name at
    // +8 of that record fills the player text.
    put_u8(side_sizes + 2, 1);
    members = {2};
    put_u8(0x80165B58 + 264 * 2 + 0x08, 9);  // the player's roster id
    fake(game::find_record28, [&](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 9u);
        vexo::store_u32(r, 0x80262000 + 8, player_name);
        vexo::return_s32(c, static_cast<std::int32_t>(0x80262000));
    });
    call(game::ui_show_winner_text, {0});
    ASSERT_EQ(announced.size(), 3u);
    EXPECT_EQ(announced[2], "ACE WINS");
}

TEST_F(WinnerTextTest, ASmallSideWithoutExactlyOnePlayerFoundShowsNothing) {
    winner = 4;
    put_u8(side_sizes + 3, 1);
    // A side of one with zero members found, or with two, shows nothing.
    for (const auto& found : {std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{1, 2}}) {
        members = found;
        call(game::ui_show_winner_text, {0});
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(MatchTimerTest, TheBestPakEntryGivesTheProgressBytesOnce) {
    std::vector<Args> granted;
    std::int32_t pak_status = 0;
    fake(game::pak_read_directory, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, pak_status); });
    fake(game::state_or_bits_659c4, call_log::recorder(granted, 1));
    const std::uint32_t rec = 0x80270000, dir = 0x80271000;
    // Directory entries are 60 bytes apart from dir + 8. A non-zero word at +8 marks an entry in
    // use, and +20 holds its four progress bytes.
    auto entry = [&](std::uint32_t i) { return dir + 8 + 60 * i; };
    // A known progress word, so that an untouched word can be told apart.
    put_u32(progress, 0x01000304);

    put_u32(pak_dir, dir);
    call(game::ui_pick_highest_entry, {rec});
    EXPECT_EQ(u32_at(progress), 0x01000304u) << "no entry in use";
    EXPECT_EQ(u32_at(rec + 4), 0u);

    // A negative read status picks nothing, even with entry 3 in use.
    pak_status = -2;
    put_u32(entry(3) + 8, 1);
    call(game::ui_pick_highest_entry, {rec});
    EXPECT_EQ(u32_at(rec + 4), 0u) << "a failed directory read picks nothing";

    pak_status = 0;
    // The sums of the first three bytes are 3, 5 and 5. The earlier entry with the top sum, entry
    // 5, wins, and all four of its bytes are copied into the progress word.
    const std::uint8_t a[] = {1, 1, 1, 0xA1}, b[] = {5, 0, 0, 0xB1}, c[] = {2, 2, 1, 0xC1};
    put_u32(entry(5) + 8, 1);
    put_u32(entry(9) + 8, 1);
    put_bytes(entry(3) + 20, a);
    put_bytes(entry(5) + 20, b);
    put_bytes(entry(9) + 20, c);
    call(game::ui_pick_highest_entry, {rec});
    // rec + 4 becomes 1 after a pick, and this blocks any later pick.
    EXPECT_EQ(u32_at(rec + 4), 1u);
    EXPECT_EQ(u8_at(progress), 5) << "the first of the two sums of 5 is kept";
    EXPECT_EQ(u8_at(progress + 3), 0xB1);
    EXPECT_TRUE(granted.empty()) << "the second byte is 0";

    // With the flag cleared and entry 5's second byte at 1, entry 5 sums to 6 and wins again, and
    // this time state_or_bits_659c4 gets 32.
    put_u32(rec + 4, 0);
    put_u8(entry(5) + 21, 1);
    call(game::ui_pick_highest_entry, {rec});
    EXPECT_EQ(granted, (std::vector<Args>{{32}}));
    // Entry 9 would now sum to 12, but the flag set by the previous pick stops it.
    put_u8(entry(9) + 20, 9);
    call(game::ui_pick_highest_entry, {rec});
    EXPECT_EQ(u8_at(progress), 5) << "picked once";
}

TEST_F(MatchTimerTest, TheSaveScreenGetsItsPortItemsSlotGridAndTwoCursors) {
    const std::uint32_t root = 0x80280000, ports = 0x80280200, list = 0x80280400, box = 0x80280600,
                        brackets = 0x80280800;
    std::vector<Args> created, selectors, grids, attached;
    fake(game::ui_obj_create, call_log::recorder(created, 3, 0, static_cast<std::int32_t>(root)));
    // Child id 3 is the port container and id 26 the list; any other id finds nothing.
    fake(game::obj_find_by_id, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), root);
        vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1) == 3    ? ports
                                                      : vexo::arg_u32(c, 1) == 26 ? list
                                                                                  : 0));
    });
    fake(game::ui_add_port_selector, call_log::recorder(selectors, 2));
    fake(game::pak_build_slot_grid, call_log::recorder(grids, 1));
    fake(game::ui_cursor_box_create,
         [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(box)); });
    fake(game::ui_cursor_brackets_create,
         [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(brackets)); });
    fake(game::ui_obj_attach, call_log::recorder(attached, 2));
    call(game::ui_screen_cursor_build);
    EXPECT_EQ(v0(), root);
    EXPECT_EQ(created, (std::vector<Args>{{0x00440A68, 18, 0}}));
    EXPECT_EQ(selectors, (std::vector<Args>{{ports, 6}}));
    EXPECT_EQ(grids, (std::vector<Args>{{list}}));
    // The cursor box hangs on the root and the brackets on the list, and each is also stored at
    // +0xA8 of its owner.
    EXPECT_EQ(attached, (std::vector<Args>{{root, box}, {list, brackets}}));
    EXPECT_EQ(u32_at(root + 0xA8), box);
    EXPECT_EQ(u32_at(list + 0xA8), brackets);

    created.clear();
    // The pair screen passes its argument on as the third create argument, with 2 as the second;
    // the eight screen uses 8 and 0.
    call(game::ui_screen_pair_build, {0x55});
    call(game::ui_screen_eight_build);
    EXPECT_EQ(created, (std::vector<Args>{{0x0042FBB4, 2, 0x55}, {0x00434108, 8, 0}}));
}

}  // namespace
}  // namespace match_timer_test
