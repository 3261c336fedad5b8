// Path playback screens and the timed image screen: what each does on creation, activation,
// ticks, a skip and its closing, with the path record's services faked; and the fade-in handler.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace path_screens_test {
namespace {

// Emulated addresses for the screen record, its picture child, its local data and the time step.
constexpr std::uint32_t screen = 0x80400000;
constexpr std::uint32_t picture = 0x80400200;
constexpr std::uint32_t data = 0x80400400;
constexpr std::uint32_t elapsed = 0x80380000;

// Handler entry points, run directly with call_at.
constexpr std::uint32_t image_handler = 0x0041599C;
constexpr std::uint32_t fade_in = 0x00415B00;
constexpr std::uint32_t scene_handler = 0x00415B80;
constexpr std::uint32_t loaded_handler = 0x00415DAC;

constexpr std::uint32_t path_skipped = 0x80102780;
constexpr std::uint32_t state_word = 0x801660C4;
constexpr std::uint32_t overlay_hold = 0x801660CC;
constexpr std::uint32_t match_stopped = 0x80124ECD;
constexpr std::uint32_t fog_switch = 0x80103A40;

namespace field {
// Offsets read and written by the tests: age and timer in the screen, image in the picture,
// opacity in the screen.
constexpr std::uint32_t age = 0x08, timer = 0x0C, image = 0x54, opacity = 0x68;
}

class PathScreensTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_f32(0x800F4F10, 4.0f);
        put_f32(0x800F4F14, 2.0f);
        put_f32(0x800F4F18, 1.0f);
        put_f64(0x800F4FA8, 1.5);
        put_f32(0x800F5028, 7.0f);
        // Every handler's local data is the same block, and only a descendant lookup for id 3
        // finds the picture.
        fake(game::obj_local_data, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(data)); });
        fake(game::ui_obj_find_descendant, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, vexo::arg_u32(c, 1) == 3 ? static_cast<std::int32_t>(picture) : 0);
        });
        // Each logged routine pushes its label, so calls keeps the order of side effects.
        log(game::obj_send_message3, "close");
        log(game::ui_obj_mark_removed, "removed");
        log(game::ui_run_deferred, "deferred");
        log(game::scene_reset_current, "scene reset");
        log(game::current_rec_release, "release");
        // Logs register arguments 1 and 2 and stack argument 2.
        fake(game::ui_handler_common_a, [this](std::uint8_t* ram, MipsContext* c) {
            calls.push_back("a " + std::to_string(vexo::arg_u32(c, 1)) + " " + std::to_string(vexo::arg_u32(c, 2)) + " " +
                            std::to_string(vexo::stack_arg_u32(ram, c, 2)));
        });
        // Logs register argument 3 and stack argument 1.
        fake(game::ui_handler_common_b, [this](std::uint8_t* ram, MipsContext* c) {
            calls.push_back("b " + std::to_string(vexo::arg_u32(c, 3)) + " " + std::to_string(vexo::stack_arg_u32(ram, c, 1)));
        });
        log(game::ui_handler_common_c, "c");
        fake(game::snd_req_music_set, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("music " + std::to_string(static_cast<std::int32_t>(vexo::arg_u32(c, 0))));
        });
        // Records the second argument of each default-handler call and fails if the third is not
        // 0.
        fake(game::ui_default_handler, [this](std::uint8_t*, MipsContext* c) {
            handled.push_back(vexo::arg_u32(c, 1));
            EXPECT_EQ(vexo::arg_u32(c, 2), 0u) << "no front-end sounds";
            vexo::return_s32(c, 0);
        });
        // Tests set path_done and min_time to drive the two path-record queries.
        fake(game::current_rec_check_dc, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, path_done); });
        fake(game::current_rec_min_time_passed, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, min_time); });
    }
    void log(MipsFunction f, std::string what) {
        fake(f, [this, what](std::uint8_t*, MipsContext*) { calls.push_back(what); });
    }
    // The screen is the object, with extra 0.
    void handle(std::uint32_t handler, std::uint32_t msg, std::uint32_t param = 0) { call_at(handler, {screen, msg, param, 0}); }
    // The handler gets the address of dt as param, not dt itself.
    void tick(std::uint32_t handler, float dt) {
        put_f32(elapsed, dt);
        handle(handler, 5, elapsed);
    }

    std::vector<std::string> calls;
    std::vector<std::uint32_t> handled;
    std::int32_t path_done = 0;
    std::int32_t min_time = 0;
};

TEST_F(PathScreensTest, TheImageScreenShowsItsImageForItsTimeAndClosesOnTimerOrAction) {
    // Creation param 0x00070015: activation puts its low half 0x0015 into the picture, sets the
    // timer to 4.0 and logs "a 0 29 0" and then "c".
    handle(image_handler, 1, 0x00070015);
    handle(image_handler, 2);
    EXPECT_EQ(u16_at(picture + field::image), 0x0015) << "the argument's low half";
    EXPECT_FLOAT_EQ(f32_at(screen + field::timer), 4.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a 0 29 0", "c"}));
    // Each of messages 12, 17, 18 and 19 closes the screen exactly once.
    for (const std::uint32_t msg : {12u, 17u, 18u, 19u}) {
        calls.clear();
        handle(image_handler, msg);
        EXPECT_EQ(calls, std::vector<std::string>{"close"}) << msg;
    }
    calls.clear();
    // Message 3 logs "b 30 0", reaches the default handler with 1 as its second argument and
    // clears state_word.
    put_u32(state_word, 1);
    handle(image_handler, 3);
    EXPECT_EQ(calls, std::vector<std::string>{"b 30 0"});
    EXPECT_EQ(handled.back(), 1u);
    EXPECT_EQ(u32_at(state_word), 0u);
    calls.clear();
    // Message 30 runs the deferred work before marking the screen removed.
    handle(image_handler, 30);
    EXPECT_EQ(calls, (std::vector<std::string>{"deferred", "removed"}));
}

TEST_F(PathScreensTest, AnImageScreenCreatedWithArgumentZeroRemovesItselfAndShowsNothing) {
    // With param 0, activation only marks the screen removed; no image is set and the timer stays
    // 0.
    handle(image_handler, 1, 0);
    handle(image_handler, 2);
    EXPECT_EQ(calls, std::vector<std::string>{"removed"});
    EXPECT_EQ(u16_at(picture + field::image), 0u);
    EXPECT_FLOAT_EQ(f32_at(screen + field::timer), 0.0f);
}

TEST_F(PathScreensTest, TheScenePathScreenStartsItsPathRaisesTheStateAfterAWhileAndClosesAtTheEnd) {
    // Every flag starts at 1 so the test can see which ones creation and activation clear.
    put_u32(path_skipped, 1);
    put_u32(state_word, 1);
    put_u32(fog_switch, 1);
    put_u8(match_stopped, 1);
    std::vector<std::uint32_t> started_with;
    fake(game::mode_enter_scene_entry, [&](std::uint8_t*, MipsContext* c) {
        started_with = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)};
        vexo::return_s32(c, 1);
    });
    // Creation with 140 clears path_skipped; activation then starts the path with 0x8013D8C0 and
    // 140, logs "a 1 29 1", "c" and "scene reset", and clears state_word, fog_switch and
    // match_stopped.
    handle(scene_handler, 1, 140);
    EXPECT_EQ(u32_at(path_skipped), 0u) << "cleared on creation";
    handle(scene_handler, 2);
    EXPECT_EQ(started_with, (std::vector<std::uint32_t>{0x8013D8C0, 140}));
    EXPECT_EQ(calls, (std::vector<std::string>{"a 1 29 1", "c", "scene reset"}));
    EXPECT_EQ(u32_at(state_word), 0u);
    EXPECT_EQ(u32_at(fog_switch), 0u);
    EXPECT_EQ(u8_at(match_stopped), 0u);

    calls.clear();
    // An age of 1.5 leaves state_word at 0 and 1.75 raises it to 1, so the limit lies between
    // them; neither tick calls anything.
    put_f32(screen + field::age, 1.5f);
    tick(scene_handler, 0.1f);
    EXPECT_EQ(u32_at(state_word), 0u) << "not before its age exceeds the limit";
    put_f32(screen + field::age, 1.75f);
    tick(scene_handler, 0.1f);
    EXPECT_EQ(u32_at(state_word), 1u);
    EXPECT_TRUE(calls.empty());
    // Once the path reports done, the next tick closes the screen.
    path_done = 1;
    tick(scene_handler, 0.1f);
    EXPECT_EQ(calls, std::vector<std::string>{"close"});

    calls.clear();
    // Message 3 logs "b 30 1", then sets the music to -1, clears state_word and sets match_stopped
    // back to 1.
    handle(scene_handler, 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"b 30 1", "music -1"}));
    EXPECT_EQ(u32_at(state_word), 0u);
    EXPECT_EQ(u8_at(match_stopped), 1u);
    EXPECT_EQ(handled.back(), 1u);
}

TEST_F(PathScreensTest, ASkipCountsOnlyAfterTheMinimumTimeAndOnlyTheScenePathScreenRecordsIt) {
    // Returning 0 from select_entry gives the loaded screen an entry, so both handlers run a path.
    fake(game::mode_enter_scene_entry, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    fake(game::current_rec_select_entry, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    for (const std::uint32_t handler : {scene_handler, loaded_handler}) {
        put_u32(path_skipped, 0);
        handle(handler, 1, 100);
        handle(handler, 2);
        calls.clear();
        min_time = 0;
        // A skip before the minimum time does nothing, not even the default handler's 1; once it
        // has passed, the record is released before the close.
        handle(handler, 17);
        EXPECT_TRUE(calls.empty()) << "too early";
        EXPECT_EQ(handled.back(), 0u);
        min_time = 1;
        handle(handler, 17);
        EXPECT_EQ(calls, (std::vector<std::string>{"release", "close"}));
        EXPECT_EQ(u32_at(path_skipped), handler == scene_handler ? 1u : 0u);
    }
}

TEST_F(PathScreensTest, TheLoadedScenePathScreenPlaysASelectedEntryAndWaitsForeverWithoutOne) {
    std::int32_t entry = 2;
    // The selector gets the key stored at creation, 322.
    fake(game::current_rec_select_entry, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 322u);
        vexo::return_s32(c, entry);
    });
    put_u32(path_skipped, 1);
    put_u8(match_stopped, 1);
    handle(loaded_handler, 1, 322);
    // Creation stores the key and leaves path_skipped as it was.
    EXPECT_EQ(u32_at(path_skipped), 1u) << "only the key is stored";
    // Entry 2: activation raises state_word, sets overlay_hold to 7.0 and clears match_stopped.
    handle(loaded_handler, 2);
    EXPECT_EQ(u32_at(state_word), 1u);
    EXPECT_FLOAT_EQ(f32_at(overlay_hold), 7.0f);
    EXPECT_EQ(u8_at(match_stopped), 0u);
    path_done = 1;
    calls.clear();
    tick(loaded_handler, 0.1f);
    EXPECT_EQ(calls, std::vector<std::string>{"close"});

    // With entry -1, activation leaves state_word at 0, and no tick closes the screen, even with
    // path_done still 1 and age 100.
    entry = -1;
    put_u32(state_word, 0);
    handle(loaded_handler, 2);
    EXPECT_EQ(u32_at(state_word), 0u);
    calls.clear();
    put_f32(screen + field::age, 100.0f);
    for (int i = 0; i < 3; ++i) tick(loaded_handler, 1.0f);
    EXPECT_TRUE(calls.empty()) << "a screen without a path never closes by itself";
}

TEST_F(PathScreensTest, TheFadeInHandlerRaisesTheOpacityWithinItsLimits) {
    struct Case {
        float start, dt, expected;
    };
    // Each case fits a rise of twice dt clamped to [0, 1]: 0 + 2 x 0.25 = 0.5, 0.75 + 0.5 stops at
    // 1, 0.5 - 1 stops at 0, and dt 0 leaves 0.5.
    for (const Case& k : {Case{0.0f, 0.25f, 0.5f}, Case{0.75f, 0.25f, 1.0f}, Case{0.5f, -0.5f, 0.0f}, Case{0.5f, 0.0f, 0.5f}}) {
        put_f32(screen + field::opacity, k.start);
        tick(fade_in, k.dt);
        EXPECT_EQ(v0(), 0u);
        EXPECT_FLOAT_EQ(f32_at(screen + field::opacity), k.expected) << k.start << " + " << k.dt;
    }
    put_f32(screen + field::opacity, 0.5f);
    // Message 2 resets the opacity to 0 and does not call the default handler.
    handle(fade_in, 2);
    EXPECT_FLOAT_EQ(f32_at(screen + field::opacity), 0.0f);
    EXPECT_TRUE(handled.empty()) << "the default handling follows from the dispatch, not from here";
}

}  // namespace
}  // namespace path_screens_test
