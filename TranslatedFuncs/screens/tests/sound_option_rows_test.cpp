// The sound screen's rows: levels clamped to 0..255 with their previews (the stream row at most
// once per countdown), the level bar's fill, texts and opacity, the music selection wrapping on a
// first press and stopping when held, and the music name.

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

namespace sound_option_rows_test {
namespace {

namespace gs = game::game_state;
namespace ss = game::settings_screen;
namespace ob = game::uiobj;

// SetUp sets the steps to +8 and -8 and the countdown period to 0.5. The level test's 100 up to
// 108 and the stream row's 0.2 left over follow from these values.
constexpr std::uint32_t period = 0x800F8234, step_down = 0x800F8238, step_up = 0x800F823C;
constexpr std::uint32_t fill_unit = 0x800F8250, opacity_silent = 0x800F8254, opacity_audible = 0x800F8258;
constexpr std::uint32_t silent_text = 0x800F35B0, full_text = 0x800F35C4;
// There are 38 track entries of 8 bytes each. Word 0 of track t is 100 + t and word 4 is its name
// pointer. The music row expects preview 100 + t, and the name row expects track 4's pointer.
constexpr std::uint32_t tracks = 0x800F17E8;

class SoundOptionRowsTest : public settings_screens_fixture::SettingsScreensTest {
protected:
    void SetUp() override {
        // This calls GameTest::SetUp rather than SettingsScreensTest::SetUp.
        GameTest::SetUp();
        // Each recorded function is logged under its name with the given number of arguments. For
        // example, "stream" entries carry three arguments and "find" entries carry two.
        record(game::snd_req_music_set, "music", 1);
        record(game::snd_req_server_a_ex, "effect", 1);
        record(game::snd_req_stream_start, "stream", 3);
        record(game::snd_req_stop_all_except, "stop_all", 1);
        record(game::ui_input_repeat, "repeat", 5);
        record(game::ui_active_buttons, "buttons", 0);
        // The music key returns playing. Focus handling compares it with the track it would start.
        fake(game::snd_req_music_key, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, playing); });
        // Messages to the row itself are delivered, so that a step reaches its apply.
        fake(game::obj_send_message, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({"send", {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)}});
            // Message 29 sent to the current row is handed straight to that row's handler, so a
            // step also runs the row's apply.
            if (vexo::arg_u32(c, 0) == current && vexo::arg_u32(c, 1) == 29) call(current_handler, {current, 29, 0, 0});
            vexo::return_s32(c, 0);
        });
        put_f32(step_up, 8.0f);
        put_f32(step_down, -8.0f);
        put_f32(period, 0.5f);
        for (std::uint32_t t = 1; t <= 38; ++t) {
            put_u32(tracks + 8 * (t - 1), 100 + t);
            put_u32(tracks + 8 * (t - 1) + 4, 0x80400000 + t);
        }
    }
    // The new object becomes current, so the send fake knows where to deliver message 29, and then
    // the row receives message 1.
    std::uint32_t row(MipsFunction handler, std::uint32_t id) {
        current = object(id);
        current_handler = handler;
        handle(handler, current, 1);
        return current;
    }
    // The tick length is written to a scratch float, and message 5 receives its address.
    void tick(std::uint32_t obj, float dt) {
        put_f32(0x80730000, dt);
        handle(current_handler, obj, 5, 0x80730000);
    }

    std::int32_t playing = 0;
    std::uint32_t current = 0;
    MipsFunction current_handler = nullptr;
};

// Levels move by 8 and are clamped to 0..255: 255 up stays 255, 3 down gives 0, 250 up gives 255,
// and 100 up gives 108. The effect preview takes the low half 0xFFF0 sign-extended to 0xFFFFFFF0.
// The music preview gets 1 while the preview word is 0, and gets 23 once it holds 23.
TEST_F(SoundOptionRowsTest, LevelsClampAndEveryStepPreviews) {
    put_u32(ss::preview_music, 0);
    put_u32(ss::preview_effect, 0x0001FFF0);  // the low half as a signed sound id
    const struct {
        std::uint32_t id, level;
        std::uint8_t from;
        std::uint32_t msg;
        std::uint8_t to;
        const char* preview;
        std::uint32_t preview_arg;
    } cases[] = {
        {5, gs::option_music, 255, 27, 255, "music", 1}, {5, gs::option_music, 3, 28, 0, "music", 1},
        {6, gs::option_effects, 0, 28, 0, "effect", 0xFFFFFFF0u}, {6, gs::option_effects, 250, 27, 255, "effect", 0xFFFFFFF0u},
        {6, gs::option_effects, 100, 27, 108, "effect", 0xFFFFFFF0u},
    };
    for (const auto& c : cases) {
        const std::uint32_t r = row(game::ui_level_row_handler, c.id);
        put_u8(c.level, c.from);
        // Calls made while the row was set up are dropped, so only the step's own preview is
        // counted.
        calls.clear();
        handle(game::ui_level_row_handler, r, c.msg);
        EXPECT_EQ(u8_at(c.level), c.to) << int{c.from};
        ASSERT_EQ(named(c.preview).size(), 1u) << int{c.from};
        EXPECT_EQ(named(c.preview)[0].args[0], c.preview_arg);
    }
    put_u32(ss::preview_music, 23);
    calls.clear();
    handle(game::ui_level_row_handler, row(game::ui_level_row_handler, 5), 29);
    EXPECT_EQ(named("music")[0].args[0], 23u);
}

// The first up press starts the stream with volume 1.0 and -1, and the second press within the
// countdown adds nothing. After one 0.3 tick of the 0.5 period, 0.2 is still left and down stays
// silent. A second tick ends the countdown, and the next step previews again.
TEST_F(SoundOptionRowsTest, TheStreamRowPreviewsAtMostOncePerCountdown) {
    put_u32(ss::preview_stream, 0x55);
    const std::uint32_t r = row(game::ui_level_row_handler, 7);
    handle(game::ui_level_row_handler, r, 27);
    handle(game::ui_level_row_handler, r, 27);
    ASSERT_EQ(named("stream").size(), 1u);
    EXPECT_EQ(named("stream")[0].args, (std::vector<std::uint32_t>{0x55, std::bit_cast<std::uint32_t>(1.0f), 0xFFFFFFFFu}));
    tick(r, 0.3f);
    handle(game::ui_level_row_handler, r, 28);
    EXPECT_EQ(named("stream").size(), 1u) << "0.2 of the period left";
    tick(r, 0.3f);
    handle(game::ui_level_row_handler, r, 28);
    EXPECT_EQ(named("stream").size(), 2u);
}

TEST_F(SoundOptionRowsTest, OtherIdsAndFocusOfTheLevelRows) {
    // Id 4 is not a level row: a step and a focus on it make no call, and the music level stays 9.
    const std::uint32_t stray = row(game::ui_level_row_handler, 4);
    put_u8(gs::option_music, 9);
    handle(game::ui_level_row_handler, stray, 27);
    handle(game::ui_level_row_handler, stray, 10);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(u8_at(gs::option_music), 9);

    const std::uint32_t r = row(game::ui_level_row_handler, 5);
    put_u32(ss::preview_music, 14);
    playing = 14;
    // Focus first stops all sounds except 514. It starts the preview music only when the music key
    // differs from it: 14 playing means no call, 3 playing means 14 is started. Losing focus (11)
    // stops all with -1.
    handle(game::ui_level_row_handler, r, 10);
    EXPECT_EQ(named("stop_all")[0].args[0], 514u);
    EXPECT_TRUE(named("music").empty()) << "the preview music already plays";
    playing = 3;
    handle(game::ui_level_row_handler, r, 10);
    EXPECT_EQ(named("music")[0].args[0], 14u);
    handle(game::ui_level_row_handler, r, 11);
    EXPECT_EQ(named("stop_all").back().args[0], 0xFFFFFFFFu);
}

// The expected widths fit level × 0.5 + 1.5, so 0 gives 1.5, 100 gives 51.5 and 255 gives 129.
// Level -7 is treated as 0 and 300 as 255. Opacity is the silent value only at 0. The label shows
// the silent or full text only at the two ends and otherwise gets 0.
TEST_F(SoundOptionRowsTest, TheBarShowsTheLevel) {
    put_f32(fill_unit, 0.5f);
    put_f32(opacity_silent, 0.25f);
    put_f32(opacity_audible, 1.0f);
    const std::uint32_t bar = object(10), frame = object(0), fill = object(0), label = object(12);
    // The fill is reached from the bar through two link_a4 pointers, bar to frame to fill.
    put_u32(bar + ob::link_a4, frame);
    put_u32(frame + ob::link_a4, fill);
    put_u32(bar + ob::first_child, label);
    // The fill starts with 0x80000001. Every update must add bit 0x40000000 and keep the other
    // bits.
    put_u32(fill + ob::state, 0x80000001u);
    const struct {
        std::int32_t level;
        float width, opacity;
        std::uint32_t text;
    } cases[] = {{0, 1.5f, 0.25f, silent_text}, {255, 129.0f, 1.0f, full_text}, {100, 51.5f, 1.0f, 0},
                 {-7, 1.5f, 0.25f, silent_text}, {300, 129.0f, 1.0f, full_text}};
    for (const auto& c : cases) {
        put_u32(label + ob::text2, 0xDEAD);
        EXPECT_EQ(handle(game::ui_level_bar_handler, bar, 200, static_cast<std::uint32_t>(c.level)), 1u);
        EXPECT_EQ(f32_at(fill + ob::rel_w), c.width) << c.level;
        EXPECT_EQ(u32_at(fill + ob::state), 0xC0000001u) << c.level;
        EXPECT_EQ(f32_at(bar + ob::opacity), c.opacity) << c.level;
        EXPECT_EQ(u32_at(label + ob::text2), c.text) << c.level;
    }
    // A bar not built yet still labels itself.
    const std::uint32_t bare = object(9), bare_label = object(12);
    put_u32(bare + ob::first_child, bare_label);
    handle(game::ui_level_bar_handler, bare, 200, 0);
    EXPECT_EQ(u32_at(bare_label + ob::text2), silent_text);
}

// The selection runs from -1 to 38. A first press wraps at the ends, so 38 up gives -1 and -1 down
// gives 38. Held, the row stops only at those ends, so 0 down held still gives -1. Every step
// stops the preview with -1 first. Only a result above 0 plays track 100 + selection and stores it
// as the preview.
TEST_F(SoundOptionRowsTest, TheMusicRowWrapsOnAFirstPressAndStopsWhenHeld) {
    const struct {
        std::int32_t from;
        std::uint32_t msg, first;
        std::int32_t to;
    } cases[] = {{38, 27, 1, -1}, {38, 27, 0, 38}, {-1, 28, 1, 38}, {-1, 28, 0, -1}, {5, 27, 0, 6},
                 {1, 28, 1, 0},   {0, 28, 0, -1},  {37, 27, 0, 38}};
    const std::uint32_t r = row(game::ui_music_row_handler, 8);
    for (const auto& c : cases) {
        put_u32(gs::setup_word_b10, static_cast<std::uint32_t>(c.from));
        calls.clear();
        handle(game::ui_music_row_handler, r, c.msg, c.first);
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(gs::setup_word_b10)), c.to) << c.from << " first " << c.first;
        ASSERT_FALSE(named("music").empty());
        EXPECT_EQ(named("music")[0].args[0], 0xFFFFFFFFu) << "every step stops the preview first";
        if (c.to > 0) {
            EXPECT_EQ(named("music").size(), 2u);
            EXPECT_EQ(named("music")[1].args[0], static_cast<std::uint32_t>(100 + c.to));
            EXPECT_EQ(u32_at(ss::preview_music), static_cast<std::uint32_t>(100 + c.to));
        }
    }
    // Held buttons reach the row as repeats, a first press as a first step.
    calls.clear();
    // Message 23 is turned into up (27) with first-press flag 1 and sent to the row itself.
    handle(game::ui_music_row_handler, r, 23);
    EXPECT_EQ(named("send")[0].args, (std::vector<std::uint32_t>{r, 27, 1, 0}));
}

TEST_F(SoundOptionRowsTest, SteppingOntoNoneStopsThePreviewAndKeepsNoMusic) {
    const std::uint32_t r = row(game::ui_music_row_handler, 8);
    // Mode 2 with the keep flag set: stepping from 1 to 0 sets the kept, screen and preview music
    // to -1 each.
    put_u32(gs::state_mode, 2);
    put_u8(ss::keep_music_flag, 1);
    put_u32(ss::kept_music, 7);
    put_u32(gs::setup_word_b10, 1);
    calls.clear();
    handle(game::ui_music_row_handler, r, 28, 1);
    EXPECT_EQ(u32_at(gs::setup_word_b10), 0u);
    EXPECT_EQ(named("music").size(), 1u) << "only the stop";
    EXPECT_EQ(u32_at(ss::kept_music), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(ss::screen_music), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(ss::preview_music), 0xFFFFFFFFu);

    // With a mode and the flag a chosen track becomes the screen's music too.
    handle(game::ui_music_row_handler, r, 27, 1);
    EXPECT_EQ(u32_at(ss::screen_music), 101u);
    // Focus: the chosen track unless it plays already; none or random stop the music.
    calls.clear();
    // Track 101 is already playing, so focus starts nothing. With selection -1, focus sends the
    // stop value -1.
    playing = 101;
    handle(game::ui_music_row_handler, r, 10);
    EXPECT_TRUE(named("music").empty());
    put_u32(gs::setup_word_b10, 0xFFFFFFFFu);
    handle(game::ui_music_row_handler, r, 10);
    EXPECT_EQ(named("music").back().args[0], 0xFFFFFFFFu);
}

TEST_F(SoundOptionRowsTest, ALevelRowShowsItsLevelOnItsBar) {
    // The find fake returns a fixed object. The row looks up its child 11 and sends it message 200
    // with the streams level 77 and the stream preview as the last argument.
    record(game::obj_find_by_id, "find", 2, 0x80690000);
    put_u8(gs::option_streams, 77);
    put_u32(ss::preview_stream, 0x1234);
    const std::uint32_t r = row(game::ui_level_row_handler, 7);
    handle(game::ui_level_row_handler, r, 6);
    EXPECT_EQ(named("find")[0].args, (std::vector<std::uint32_t>{r, 11}));
    EXPECT_EQ(named("send")[0].args, (std::vector<std::uint32_t>{0x80690000, 200, 77, 0x1234}));
}

// Selection -1 and selection 0 each clear text and set a different fixed text2. Selection 4 takes
// track 4's name pointer as text and clears text2.
TEST_F(SoundOptionRowsTest, TheMusicNameFollowsTheSelection) {
    const std::uint32_t name = object(0);
    const struct {
        std::int32_t selection;
        std::uint32_t text, text2;
    } cases[] = {{-1, 0, 0x800F3678}, {0, 0, 0x800F35C8}, {4, 0x80400004, 0}};
    for (const auto& c : cases) {
        put_u32(gs::setup_word_b10, static_cast<std::uint32_t>(c.selection));
        put_u32(name + ob::text, 0xAA);
        put_u32(name + ob::text2, 0xBB);
        handle(game::ui_music_name_handler, name, 6);
        EXPECT_EQ(u32_at(name + ob::text), c.text);
        EXPECT_EQ(u32_at(name + ob::text2), c.text2);
    }
}

}  // namespace
}  // namespace sound_option_rows_test
