// The settings screens' root handlers: opening and closing with their music requests, focus moves
// and their sounds, the help-text query, the preset and item records turning custom only when
// they differ from their preset, and the timed screen's countdown and abort.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/settings_screen_records.hpp"
#include "screens/tests/settings_screens_fixture.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"

namespace settings_screens_test {
namespace {

namespace gs = game::game_state;
namespace ss = game::settings_screen;
namespace ob = game::uiobj;

// Exercises the four settings root handlers with every helper they call replaced by recorders, so
// each test reads back the call names, their order and arguments, and the words the handler writes
// to RDRAM. Distinct fader values show which path set the music fader. The obj_call_handler fake
// stands in for a row handler by moving the screen's focus to move_to, and snd_req_music_key
// reports playing as the current music. Messages are fed in the order a screen meets them, so the
// focus, the fader and the abort mark carry from one step to the next.
constexpr std::uint32_t fader_open = 0x800F8374, fader_silent = 0x800F8378, fader_music = 0x800F837C;
// The fader values all differ, so whichever one lands in ss::music_fader names the path taken:
// 0.25 for opening, 0.5 for a silent close, 0.75 for a close with music and 2.0 for a music row.
constexpr std::uint32_t fader_row = 0x800F8380;
// The cut test writes timed_limit with put_f64, so the timed screen reads it as a double.
constexpr std::uint32_t timed_countdown = 0x800F88BC, timed_limit = 0x800F88C0;

class SettingsScreensTest : public settings_screens_fixture::SettingsScreensTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The count is how many arguments each recorder keeps; any past four come from the stack,
        // as with common_a's seven.
        record(game::ui_handler_common_a, "common_a", 7);
        record(game::ui_handler_common_b, "common_b", 6);
        record(game::ui_handler_common_c, "common_c", 5);
        record(game::ui_ticker_create, "widget", 4, widget);
        record(game::ui_obj_attach, "attach", 2);
        record(game::snd_req_ambient_off, "ambient_off", 0);
        record(game::snd_req_set_nonpositional, "nonpositional", 1);
        record(game::snd_req_stop_all_except, "stop_all", 1);
        record(game::snd_req_music_set, "music", 1);
        record(game::obj_send_message, "send", 4);
        record(game::obj_send_message3, "close", 1);
        record(game::ui_play_sound_504, "move_sound", 0);
        record(game::ui_obj_mark_removed, "removed", 1);
        record(game::ui_deferred_clear, "clear_deferred", 0);
        record(game::ui_run_deferred, "run_deferred", 0);
        record(game::ui_lookup_pair, "lookup", 2, help_text);
        fake(game::snd_req_music_key, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, playing); });
        // The default handler keeps its third argument as the flag and echoes the message back, so
        // an opening's flag shows up in default_flags.
        fake(game::ui_default_handler, [this](std::uint8_t*, MipsContext* c) {
            default_flags.push_back(vexo::arg_u32(c, 2));
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        // A row handler that moves the focus of the screen to `move_to`.
        fake(game::obj_call_handler, [this](std::uint8_t*, MipsContext* c) {
            // A null move_to leaves the screen with no focus, which one test relies on.
            put_u32(vexo::arg_u32(c, 0) + ob::focus, move_to);
            vexo::return_s32(c, 0);
        });
        put_f32(fader_open, 0.25f);
        put_f32(fader_silent, 0.5f);
        put_f32(fader_music, 0.75f);
        put_f32(fader_row, 2.0f);
    }

    static constexpr std::uint32_t widget = 0x80700000;
    static constexpr std::uint32_t help_text = 0x80710000;
    std::int32_t playing = 0;
    std::uint32_t move_to = 0;
    std::vector<std::uint32_t> default_flags;
};

TEST_F(SettingsScreensTest, OpeningHandsEachScreenItsArgumentsAndWidget) {
    const struct {
        MipsFunction handler;
        std::uint32_t a6, c2, c3, widget_id, widget_kind;  // widget_id 0: none
        float countdown;
        std::uint32_t default_flag;
    } cases[] = {
        {game::ui_sound_screen_handler, 2, 3, 2, 4, 0, 0.0f, 0},
        {game::ui_preset_screen_handler, 1, 3, 1, 4, 3, 0.0f, 1},
        {game::ui_timed_screen_handler, 2, 3, 2, 0, 0, 7.5f, 1},
        {game::ui_item_screen_handler, 10, 11, 10, 12, 11, 0.0f, 1},
    };
    // Only the timed screen copies this 7.5 into its timer; the others end with 0 even though the
    // timer starts at 3.0.
    put_f32(timed_countdown, 7.5f);
    for (const auto& c : cases) {
        calls.clear();
        default_flags.clear();
        // Each case gets a new screen, so no focus or timer carries over.
        const std::uint32_t screen = object(0);
        put_f32(screen + ob::timer, 3.0f);
        EXPECT_EQ(handle(c.handler, screen, 2), 0u);
        const auto a = named("common_a");
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].args, (std::vector<std::uint32_t>{screen, 0, 0, 1, 0, c.a6, 1}));
        EXPECT_EQ(named("common_c")[0].args, (std::vector<std::uint32_t>{screen, 1, c.c2, c.c3, 1}));
        if (c.widget_id != 0) {
            ASSERT_EQ(named("widget").size(), 1u);
            EXPECT_EQ(named("widget")[0].args,
                      (std::vector<std::uint32_t>{c.widget_id, screen, c.widget_kind, std::bit_cast<std::uint32_t>(-1.0f)}));
            EXPECT_EQ(named("attach")[0].args, (std::vector<std::uint32_t>{screen, widget}));
        } else {
            EXPECT_TRUE(named("widget").empty());
        }
        EXPECT_EQ(f32_at(screen + ob::timer), c.countdown);
        EXPECT_EQ(default_flags, (std::vector<std::uint32_t>{c.default_flag}));
    }
}

TEST_F(SettingsScreensTest, TheSoundScreenStartsFromThePlayingOrTheKeptMusicAndRestoresItOnClosing) {
    const std::uint32_t screen = object(0);
    // Putting 9 in sound_word_b00 shows that opening clears it to 0.
    put_u32(ss::sound_word_b00, 9);
    put_u32(ss::kept_music, 17);
    playing = 12;
    // Without a mode the playing music is where the screen starts, whatever the flag says.
    put_u8(ss::keep_music_flag, 1);
    handle(game::ui_sound_screen_handler, screen, 2);
    EXPECT_EQ(u32_at(ss::sound_word_b00), 0u);
    EXPECT_EQ(u32_at(ss::screen_music), 12u);
    EXPECT_EQ(u32_at(ss::preview_music), 12u);
    EXPECT_EQ(f32_at(ss::music_fader), 0.25f);
    EXPECT_EQ(names(), (std::vector<std::string>{"common_a", "common_c", "widget", "attach", "ambient_off",
                                                 "nonpositional"}));
    EXPECT_EQ(named("nonpositional")[0].args[0], 1u);

    put_u32(gs::state_mode, 3);
    handle(game::ui_sound_screen_handler, screen, 2);
    EXPECT_EQ(u32_at(ss::screen_music), 17u) << "with a mode and the flag the kept music is where it starts";

    // Closing: the screen's music, at least 1, and the kept id follows it.
    const struct {
        std::int32_t music;
        std::uint32_t requested;
        float fader;
    } closings[] = {{0, 1, 0.5f}, {1, 1, 0.5f}, {2, 2, 0.75f}, {-1, 1, 0.5f}};
    for (const auto& c : closings) {
        calls.clear();
        put_u32(ss::screen_music, static_cast<std::uint32_t>(c.music));
        // Closing returns 1 and makes its four calls in the same order every time.
        EXPECT_EQ(handle(game::ui_sound_screen_handler, screen, 3), 1u);
        EXPECT_EQ(names(), (std::vector<std::string>{"common_b", "stop_all", "nonpositional", "music"}));
        EXPECT_EQ(named("common_b")[0].args, (std::vector<std::uint32_t>{screen, 0, 0, 30, 2, 1}));
        EXPECT_EQ(named("stop_all")[0].args[0], 0xFFFFFFFFu);
        EXPECT_EQ(named("nonpositional")[0].args[0], 0u);
        EXPECT_EQ(named("music")[0].args[0], c.requested) << c.music;
        EXPECT_EQ(f32_at(ss::music_fader), c.fader) << c.music;
        EXPECT_EQ(u32_at(ss::kept_music), static_cast<std::uint32_t>(c.music));
    }
    put_u8(ss::keep_music_flag, 0);
    put_u32(ss::kept_music, 44);
    handle(game::ui_sound_screen_handler, screen, 3);
    EXPECT_EQ(u32_at(ss::kept_music), 44u) << "without the flag the kept id stays";
}

TEST_F(SettingsScreensTest, MovesAreHandledAndSoundOnlyWhenTheFocusChanges) {
    const std::uint32_t screen = object(0);
    const std::uint32_t row_a = object(5), row_b = object(6), music_row = object(8);
    put_u32(screen + ob::focus, row_a);
    move_to = row_a;
    // Focus stays on row_a, so the move is handled (it returns 1) but plays no sound.
    EXPECT_EQ(handle(game::ui_preset_screen_handler, screen, 20), 1u);
    EXPECT_TRUE(named("move_sound").empty());
    move_to = row_b;
    EXPECT_EQ(handle(game::ui_item_screen_handler, screen, 23), 1u);
    EXPECT_EQ(named("move_sound").size(), 1u);

    // The sound screen moves only up and down, and raises the fader while a music row has it.
    EXPECT_EQ(handle(game::ui_sound_screen_handler, screen, 22), 0u);
    EXPECT_EQ(u32_at(screen + ob::focus), row_b);
    // Rows made with ids 8 and 5 set the fader to fader_row's 2.0, and the row with id 6 sets it
    // to 0.
    for (const auto& [to, fader] : {std::pair{music_row, 2.0f}, std::pair{row_b, 0.0f}, std::pair{row_a, 2.0f}}) {
        move_to = to;
        EXPECT_EQ(handle(game::ui_sound_screen_handler, screen, 21), 1u);
        EXPECT_EQ(f32_at(ss::music_fader), fader);
    }
}

TEST_F(SettingsScreensTest, ASoundScreenMoveThatLeavesNoFocusTakesNoRowId) {
    const std::uint32_t screen = object(0);
    put_u32(screen + ob::focus, object(8));
    put_f32(ss::music_fader, 2.0f);
    // A move to no row still counts as a focus change, so the sound plays, and the fader drops to
    // 0 without an id being read through the null focus.
    move_to = 0;
    EXPECT_EQ(handle(game::ui_sound_screen_handler, screen, 20), 1u);
    EXPECT_EQ(f32_at(ss::music_fader), 0.0f);
    EXPECT_EQ(named("move_sound").size(), 1u);
}

TEST_F(SettingsScreensTest, TheHelpQueryAsksTheScreensListForTheFocusedRow) {
    const std::uint32_t screen = object(0);
    const std::uint32_t answer = 0x80720000;
    put_u32(answer, 0x1234);
    handle(game::ui_item_screen_handler, screen, 24, answer);
    // 0x1234 is preset so that a write of any kind would show.
    EXPECT_EQ(u32_at(answer), 0x1234u) << "no focused row: no answer";
    put_u32(screen + ob::focus, object(7));
    const struct {
        MipsFunction handler;
        std::uint32_t list;
    } screens[] = {{game::ui_sound_screen_handler, 0x800F82D4},
                   {game::ui_preset_screen_handler, 0x800F8394},
                   {game::ui_item_screen_handler, 0x800F8940}};
    for (const auto& [handler, list] : screens) {
        calls.clear();
        put_u32(answer, 0);
        handle(handler, screen, 24, answer);
        // Each screen hands its own list and the focused row's id, 7, to the lookup, and the
        // answer word receives the lookup's result.
        EXPECT_EQ(named("lookup")[0].args, (std::vector<std::uint32_t>{list, 7}));
        EXPECT_EQ(u32_at(answer), help_text);
    }
    calls.clear();
    handle(game::ui_timed_screen_handler, screen, 24, answer);
    // The timed screen makes no lookup for the query.
    EXPECT_TRUE(named("lookup").empty());
}

TEST_F(SettingsScreensTest, ClosingTurnsARecordCustomOnlyWhenItDiffersFromItsPreset) {
    // Defaults: the preset in word 0, then 100 and a float per word.
    auto fill = [this](std::uint32_t words) {
        // The fake fills a buffer the same way set_defaults fills the record: word 0 gets the
        // preset passed in, and word k gets 0.5 * k.
        return [this, words](std::uint8_t*, MipsContext* c) {
            const std::uint32_t buf = vexo::arg_u32(c, 0);
            put_u32(buf, vexo::arg_u32(c, 1));
            for (std::uint32_t k = 1; k < words; ++k) put_f32(buf + 4 * k, 0.5f * static_cast<float>(k));
        };
    };
    fake(game::state_mode_options_defaults, fill(11));
    fake(game::state_item_settings_defaults, fill(10));
    const struct {
        MipsFunction handler;
        std::uint32_t record, words, custom;
    } screens[] = {{game::ui_preset_screen_handler, gs::state_mode_options, 11, 18},
                   {game::ui_item_screen_handler, gs::state_item_settings, 10, 11}};
    for (const auto& s : screens) {
        const std::uint32_t screen = object(0);
        auto set_defaults = [&](std::uint32_t preset) {
            put_u32(s.record, preset);
            for (std::uint32_t k = 1; k < s.words; ++k) put_f32(s.record + 4 * k, 0.5f * static_cast<float>(k));
        };
        // Record and defaults match word for word, so the preset stays 4.
        set_defaults(4);
        handle(s.handler, screen, 3);
        EXPECT_EQ(u32_at(s.record), 4u) << "equal to its preset's defaults";
        set_defaults(4);
        // Flipping the low bit of the last float (4.5f in the item record's word 9) is enough to
        // count as a difference, so the comparison reaches the last word and catches a one-bit
        // change.
        put_u32(s.record + 4 * (s.words - 1), u32_at(s.record + 4 * (s.words - 1)) ^ 1);  // the last word's low bit
        handle(s.handler, screen, 3);
        EXPECT_EQ(u32_at(s.record), s.custom) << "one bit of the last word differs";
        // Word 1 now differs from any defaults, yet closing neither resets it nor drops the custom
        // id.
        put_u32(s.record + 4, 77);
        calls.clear();
        handle(s.handler, screen, 3);
        EXPECT_EQ(u32_at(s.record), s.custom) << "the custom preset is never compared";
        EXPECT_EQ(u32_at(s.record + 4), 77u);
    }
}

TEST_F(SettingsScreensTest, TheTimedScreenCutsItsCountdownAndDropsTheChainWhenAborted) {
    put_f64(timed_limit, 2.0);
    const std::uint32_t screen = object(0);
    const struct {
        float left, after;
    } cuts[] = {{0.0f, 0.0f}, {-1.0f, -1.0f}, {1.5f, 1.5f}, {5.0f, 2.0f}, {2.0f, 2.0f}};
    for (const auto& c : cuts)
        for (std::uint32_t msg : {17u, 18u, 19u}) {
            put_f32(screen + ob::timer, c.left);
            EXPECT_EQ(handle(game::ui_timed_screen_handler, screen, msg), 0u);
            EXPECT_EQ(f32_at(screen + ob::timer), c.after) << c.left << " on " << msg;
        }
    const std::uint32_t plain = object(0);
    // plain is a fresh screen, so its 0xAC word reflects message 12 alone.
    handle(game::ui_timed_screen_handler, plain, 12);
    EXPECT_EQ(u32_at(plain + 0xAC), 0u) << "12 closes without the abort mark";
    EXPECT_EQ(named("close").size(), 1u);
    calls.clear();
    handle(game::ui_timed_screen_handler, plain, 30);
    // Without the mark, message 30 removes the screen and runs the deferred list as it stands.
    EXPECT_EQ(names(), (std::vector<std::string>{"removed", "run_deferred"}));

    // screen still carries the 0x20000000 mark from its last message 19 in the cut loop.
    EXPECT_EQ(u32_at(screen + 0xAC), 0x20000000u) << "19 marked the abort";
    calls.clear();
    handle(game::ui_timed_screen_handler, screen, 30);
    // With the mark, the deferred list is cleared between removal and running.
    EXPECT_EQ(names(), (std::vector<std::string>{"removed", "clear_deferred", "run_deferred"}));
}

TEST_F(SettingsScreensTest, ButtonsReachTheControlWidgetAndAbortMarksTheOtherScreens) {
    const std::uint32_t screen = object(0);
    const std::uint32_t child = object(12);
    put_u32(screen + ob::first_child, child);
    put_f32(screen + ob::timer, 4.0f);
    // Message 8 sends 30 to the screen's first child and zeroes the timer, which was 4.0.
    handle(game::ui_item_screen_handler, screen, 8);
    EXPECT_EQ(named("send")[0].args, (std::vector<std::uint32_t>{child, 30, 0, 0}));
    EXPECT_EQ(f32_at(screen + ob::timer), 0.0f);
    handle(game::ui_preset_screen_handler, screen, 12);
    // Message 12 on the preset screen sets the same 0x20000000 mark at 0xAC that 19 sets on the
    // timed screen, unlike 12 on the timed screen, and it closes as well.
    EXPECT_EQ(u32_at(screen + 0xAC), 0x20000000u);
    EXPECT_EQ(named("close").size(), 1u);
    calls.clear();
    handle(game::ui_preset_screen_handler, screen, 30);
    EXPECT_EQ(names(), (std::vector<std::string>{"removed", "run_deferred"})) << "only the timed screen drops the chain";
}

}  // namespace
}  // namespace settings_screens_test
