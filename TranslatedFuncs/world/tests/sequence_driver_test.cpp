// The camera sequence driver: starts, clock steps, trigger, window close, end, release,
// skip and the player's return.

#include <bit>
#include <string>
#include <vector>

#include "../large_records.hpp"
#include "../sequence_records.hpp"
#include "call_log.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace sq = game::sequence;
using call_log::Args;

// Every sequence field in these tests is an offset from this address, which SetUp stores as the
// current sequence record.
constexpr std::uint32_t seq_rec = 0x80600000;
// load() installs these two addresses as the record's window-close and clear routines, and SetUp
// catches calls to them, so each routine's runs can be counted.
constexpr std::uint32_t close_routine = 0x002E1000, end_routine = 0x002E1100;
// current_rec_frame does its work at most once per value of this counter: a second call with the
// counter unchanged steps nothing, which is why next_frame raises it first.
constexpr std::uint32_t frame_counter = 0x80104E68;
// Set to 1 while a scene switch holds the video mode changed, and back to 0 when the player
// returns, as the wide-scene test checks.
constexpr std::uint32_t video_flag = 0x80102B90;

// Each test drives the current sequence record through its frame, release and skip routines, with
// the game routines they call caught and logged in the members below.
class SequenceDriverTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        put_u32(sq::current_record, seq_rec);
        // With a clock rate of 1.0 and a frame time of 1.0, each clock step adds exactly 1.0, so
        // after n steps the time reads n.
        put_f64(0x800F8D68, 1.0);
        put_f32(0x80104E78, 1.0f);
        put_u32(0x8015AAA8, 5);  // the current scene
        // These five words use 0xFFFFFFFF for none; with the pending id at none, no sequence
        // starts until a test asks for one.
        for (std::uint32_t offset : {sq::saved_word, sq::saved_scene, sq::switch_scene, sq::pending_id, sq::selected_entry})
            put_u32(seq_rec + offset, 0xFFFFFFFF);
        put_u32(frame_counter, 1);
        // Starting an entry records its id and then loads a sequence that ends at 100 with the
        // window [10, 20], so a start followed by one step leaves the time at 1.0.
        fake(game::current_rec_start_entry, [this](std::uint8_t*, MipsContext* c) {
            starts.push_back(vexo::arg_u32(c, 0));
            load(100.0f, 10.0f, 20.0f);
        });
        // Counts the event runs, one per clock step, and if a test asked for it writes a new
        // pending id during the first run only, clearing the request so later runs leave the
        // pending id alone.
        fake(game::current_rec_run_events, [this](std::uint8_t*, MipsContext*) {
            ++events;
            if (select_during_events != 0) {
                put_u32(seq_rec + sq::pending_id, select_during_events);
                select_during_events = 0;
            }
        });
        // The count after each list is how many argument registers a call records; the rumble
        // pause records none, so it shows up as an empty entry.
        fake(game::snd_req_stop_all_except, call_log::recorder(sound_stops, 1));
        fake(game::mem_free_block, call_log::recorder(frees, 1));
        // The answer of the no-chain-event query decides the return_at_window_close flag the
        // trigger stores, as the trigger test shows with 1.
        fake(game::current_rec_no_chain_event, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, return_at_close); });
        fake(game::game_mode_is_one, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
        // The video mode query and request share video_mode, so a switch and its later restore
        // both show up as changes to that one member.
        fake(game::video_mode_word, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, video_mode); });
        fake(game::vmode_request, [this](std::uint8_t*, MipsContext* c) { video_mode = vexo::arg_u32(c, 0); });
        fake(game::req_list_c, call_log::recorder(rumble, 1));
        fake(game::input_rumble_pause, call_log::recorder(rumble, 0));
        fake(game::scene_setup, call_log::recorder(scenes, 3));
        // The entry search answers 0x4444, the value the wide-scene test then finds stored at
        // 0x8015AAD0.
        fake(game::world_nearest_index_entry, call_log::recorder(entry_searches, 4, 0, 0x4444));
        fake(game::bigrec_motion_reset, call_log::recorder(motion_resets, 1));
        // The floor triangle index 7 is what the trigger saves as the area entry.
        fake(game::scene_floor_tri_index, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 7); });
        // Answering 0x80700000 plus the second argument lets a test read back which index was
        // asked for: 0x80700007 on the player means index 7.
        fake(game::scene_rec32_get, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(0x80700000 + vexo::arg_u32(c, 1)));
        });
        fake(game::view_frame_draw, call_log::recorder(view_draws, 2));
        // Each catch counts its routine and, when a test supplies an order list, appends its name
        // so the run order can be checked.
        fake_at(close_routine, [this](std::uint8_t*, MipsContext*) {
            ++closes;
            if (closes_then_ends != nullptr) closes_then_ends->push_back("close");
        });
        fake_at(end_routine, [this](std::uint8_t*, MipsContext*) {
            ++ends;
            if (closes_then_ends != nullptr) closes_then_ends->push_back("end");
        });
    }
    // What the loader leaves: data, times, active, the routines moved from +0xE4/+0xE8.
    void load(float end_time, float start, float window_end) {
        // The handle and the data are distinct words: the end frees the handle 0x80710000, not the
        // data 0x80710100.
        put_u32(seq_rec + sq::data_handle, 0x80710000);
        put_u32(seq_rec + sq::data, 0x80710100);
        put_f32(seq_rec + sq::time, 0.0f);
        put_f32(seq_rec + sq::end_time, end_time);
        put_f32(seq_rec + sq::window_start, start);
        put_f32(seq_rec + sq::window_end, window_end);
        put_u32(seq_rec + sq::active, 1);
        put_u32(seq_rec + sq::clear_routine, end_routine);
        put_u32(seq_rec + sq::window_close_routine, close_routine);
        // The three done flags go back to 0, so a freshly loaded sequence can run its trigger,
        // window close and end once each again.
        for (std::uint32_t offset : {sq::trigger_done, sq::window_close_done, sq::end_done})
            put_u32(seq_rec + offset, 0);
    }
    // Raising the counter first makes current_rec_frame treat the call as a new frame; without it
    // the call would be skipped.
    void next_frame() {
        put_u32(frame_counter, u32_at(frame_counter) + 1);
        call(game::current_rec_frame);
    }
    float time() const { return f32_at(seq_rec + sq::time); }

    std::vector<std::uint32_t> starts;
    // A nonzero id here is written as the pending id during the next event run, and the frame then
    // starts it within the same call.
    std::uint32_t select_during_events = 0;
    std::int32_t events = 0, closes = 0, ends = 0, return_at_close = 0;
    std::uint32_t video_mode = 0;
    // When non-null, the close and end catches append their names here;
    // SelectionKeepsOrRunsItsRoutines uses it to see which of the two runs first.
    std::vector<std::string>* closes_then_ends = nullptr;
    std::vector<Args> sound_stops, frees, rumble, scenes, entry_searches, motion_resets, view_draws;
};

TEST_F(SequenceDriverTest, SecondCallInOneFrameDoesNothing) {
    load(100.0f, 10.0f, 20.0f);
    // The counter is still 1 from SetUp, so this call steps the clock once and runs the events
    // once; the next call in the same frame changes neither.
    call(game::current_rec_frame);
    call(game::current_rec_frame);
    EXPECT_EQ(time(), 1.0f);
    EXPECT_EQ(events, 1);
    next_frame();
    // After next_frame raises the counter, the clock steps again, to 2.0.
    EXPECT_EQ(time(), 2.0f);
    EXPECT_EQ(u32_at(0x80128054), 10u);  // the running sequence asks for its sync frames
}

TEST_F(SequenceDriverTest, SelectionDuringTheClockStepStartsInTheSameFrame) {
    // Sequence 3 is pending before any is loaded, so the frame first starts it; the event run
    // during its step selects 4, which the frame starts and steps too, so the events run twice.
    put_u32(seq_rec + sq::pending_id, 3);
    select_during_events = 4;
    call(game::current_rec_frame);
    EXPECT_EQ(starts, (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(events, 2);
    // Both starts consume their pending id, leaving it at none.
    EXPECT_EQ(u32_at(seq_rec + sq::pending_id), 0xFFFFFFFFu);
    EXPECT_EQ(time(), 1.0f);  // the second sequence had one step
}

TEST_F(SequenceDriverTest, TimeRunsTheTriggerWindowCloseAndEndOnce) {
    load(6.0f, 2.0f, 4.0f);
    put_u32(seq_rec + sq::completion_routines, 0x11);
    // Ten one-unit steps carry the time past the window start 2, the window end 4 and the end 6,
    // yet each done flag keeps its step from running a second time.
    for (int i = 0; i < 10; ++i) next_frame();
    EXPECT_EQ(u32_at(seq_rec + sq::trigger_done), 1u);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ends, 1);
    // The end stops sounds with the argument 0xFFFFFFFF, frees the handle from load(), marks the
    // record inactive and zeroes both routine words.
    EXPECT_EQ(sound_stops, (std::vector<Args>{{0xFFFFFFFF}}));
    EXPECT_EQ(frees, (std::vector<Args>{{0x80710000}}));
    EXPECT_EQ(u32_at(seq_rec + sq::active), 0u);
    EXPECT_EQ(u32_at(seq_rec + sq::window_close_routine), 0u);
    EXPECT_EQ(u32_at(seq_rec + sq::clear_routine), 0u);
    EXPECT_TRUE(view_draws.empty());  // the sequence did not ask for the player's return
}

TEST_F(SequenceDriverTest, WindowRoutineRunsOnceWhenClosedByTimeAndByRelease) {
    load(100.0f, 1.0f, 2.0f);
    // The window close copies the float at 0x800F8D8C to 0x801660D0 and the release later copies
    // the one at 0x800F8DA4, so the two writes can be told apart.
    put_f32(0x800F8D8C, 1.25f);
    put_f32(0x800F8DA4, 2.5f);
    for (int i = 0; i < 3; ++i) next_frame();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(f32_at(0x801660D0), 1.25f);
    EXPECT_EQ(u32_at(seq_rec + sq::active), 1u);
    // Release runs the end; the window close already ran by time, so its done flag keeps release
    // from running it again.
    call(game::current_rec_release);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(u32_at(seq_rec + sq::active), 0u);
    EXPECT_EQ(f32_at(0x801660D0), 2.5f);
    call(game::current_rec_release);  // inactive: nothing
    EXPECT_EQ(ends, 1);
}

TEST_F(SequenceDriverTest, LoopingSequenceEndsOnlyByReleaseOrFade) {
    put_f32(0x800F8DAC, 0.0f);   // a skip is allowed at once
    put_f32(0x800F8DA8, 1.0f);   // the fade's start level
    put_f64(0x800F8D78, 0.25);   // it falls by 0.5 a frame
    put_f64(0x800F8D80, 0.1);
    for (bool by_fade : {false, true}) {
        // The window [0.5, 1.0] and the end 3.0 are all passed by the eight steps below, yet a
        // looping sequence runs neither its close nor its end by time.
        load(3.0f, 0.5f, 1.0f);
        put_u32(seq_rec + sq::loops, 1);
        // The counters are reset so each pass checks only its own close and end.
        closes = ends = 0;
        for (int i = 0; i < 8; ++i) next_frame();
        EXPECT_EQ(closes, 0);
        EXPECT_EQ(ends, 0);
        EXPECT_EQ(u32_at(seq_rec + sq::active), 1u);
        if (by_fade) {
            // The first skip starts the fade and answers 1.
            call(game::current_rec_skip);
            EXPECT_EQ(v0(), 1u);
            call(game::current_rec_skip);  // the fade starts once
            next_frame();
            // One frame takes the fade level from its start 1.0 down to 0.5 without ending the
            // sequence.
            EXPECT_EQ(f32_at(seq_rec + sq::fade_level), 0.5f);
            EXPECT_EQ(ends, 0);
            next_frame();
            // By the second frame the fade has stopped, and the checks below show that it ran both
            // the close and the end.
            EXPECT_EQ(u32_at(seq_rec + sq::fade_running), 0u);
        } else {
            // Release on a looping sequence runs the close and the end that time never reached.
            call(game::current_rec_release);
        }
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(u32_at(seq_rec + sq::active), 0u);
    }
    // After both passes the sequence is inactive, so skip has nothing to fade.
    call(game::current_rec_skip);
    EXPECT_EQ(v0(), 0u);  // nothing running
}

TEST_F(SequenceDriverTest, WindowCloseReturnsThePlayerWhenAskedOrForced) {
    put_u32(seq_rec + sq::window_close_done, 0);
    // With the argument 0 and the return not asked for, the window close asks for no sync frames.
    call(game::current_rec_window_close, {0});
    EXPECT_EQ(u32_at(0x80128054), 0u);  // no return: no sync frames asked
    // A return comes either from the record's flag with the argument 0 or from the argument 1
    // alone, and each asks for 20 sync frames, where a running sequence asks for 10.
    for (bool asked : {true, false}) {
        // The done flag is cleared each pass so the second call is not skipped as already closed.
        put_u32(seq_rec + sq::window_close_done, 0);
        put_u32(seq_rec + sq::return_at_window_close, asked ? 1 : 0);
        put_u32(0x80128054, 0);
        call(game::current_rec_window_close, {asked ? 0u : 1u});
        EXPECT_EQ(u32_at(0x80128054), 20u);
    }
}

TEST_F(SequenceDriverTest, WideSceneSwitchesTheVideoModeUntilThePlayerReturns) {
    load(100.0f, 1.0f, 50.0f);
    put_u32(seq_rec + sq::save_player_place, 1);
    put_u32(seq_rec + sq::switch_scene, 87);
    video_mode = 2;
    // The first frame runs the switch to scene 87: video mode 2 becomes 1 with the flag set, the
    // scene is set up, the entry search result is stored, and the switch word goes back to none.
    next_frame();
    EXPECT_EQ(video_mode, 1u);
    EXPECT_EQ(u32_at(video_flag), 1u);
    EXPECT_EQ(scenes, (std::vector<Args>{{0x8013DC70, 87, 1}}));
    EXPECT_EQ(u32_at(0x8015AAD0), 0x4444u);
    EXPECT_EQ(u32_at(0x8015AAB8), 1u);
    EXPECT_EQ(u32_at(seq_rec + sq::switch_scene), 0xFFFFFFFFu);
    // The switch calls req_list_c with 0x80131CB0 first and then the rumble pause.
    EXPECT_EQ(rumble, (std::vector<Args>{{0x80131CB0}, {}}));
    // Release puts back video mode 2 and clears the flag.
    call(game::current_rec_release);
    EXPECT_EQ(video_mode, 2u);
    EXPECT_EQ(u32_at(video_flag), 0u);

    video_mode = 3;  // other modes stay
    load(100.0f, 1.0f, 50.0f);
    put_u32(seq_rec + sq::switch_scene, 87);
    // Starting from mode 3, the scene switch leaves the mode as it was.
    next_frame();
    EXPECT_EQ(video_mode, 3u);
}

TEST_F(SequenceDriverTest, TriggerSavesThePlayersPlaceAndTheReturnPutsItBack) {
    const std::uint32_t player = large_record(0);
    // The player stands at (1, 2, 3); the trigger saves this position and the return restores it.
    put_f32(player + 8, 1.0f);
    put_f32(player + 12, 2.0f);
    put_f32(player + 16, 3.0f);
    put_u32(player + 0x6C, 0x3F800000);
    put_u32(player + 0x648, 9);
    put_u32(0x8015AAD0, 0x2222);
    // On return the saved height gets this float added: 2.0 plus 0.5 gives the 2.5 checked after
    // release.
    put_f32(0x800F8D70, 0.5f);
    load(100.0f, 1.0f, 50.0f);
    put_u32(seq_rec + sq::save_player_place, 1);
    put_u32(seq_rec + sq::return_player, 1);
    put_u32(seq_rec + sq::switch_scene, 9);
    // With the no-chain-event query answering 1, the trigger sets return_at_window_close.
    return_at_close = 1;
    constexpr std::uint32_t view = 0x80720000;
    put_u32(0x801647E0, view);
    // The view rect holds integers; the trigger writes them as floats into the view record found
    // through 0x801647E0: 320 at +0x29C and -10 at +0x2A8.
    put_u32(seq_rec + sq::view_rect, 320);
    put_u32(seq_rec + sq::view_rect + 12, 0xFFFFFFF6);
    // One frame reaches the window start 1.0 and triggers: it resets the player's motion, saves
    // the word at 0x8015AAD0, scene 5, the position and the index 7, and zeroes the player's word
    // at +0x648.
    next_frame();
    EXPECT_EQ(motion_resets, (std::vector<Args>{{player}}));
    EXPECT_EQ(u32_at(seq_rec + sq::saved_word), 0x2222u);
    EXPECT_EQ(u32_at(seq_rec + sq::saved_scene), 5u);
    EXPECT_EQ(f32_at(seq_rec + sq::saved_position + 8), 3.0f);
    EXPECT_EQ(u32_at(seq_rec + sq::saved_area_entry), 7u);
    EXPECT_EQ(u32_at(player + 0x648), 0u);
    EXPECT_EQ(u32_at(seq_rec + sq::return_at_window_close), 1u);
    EXPECT_EQ(f32_at(view + 0x29C), 320.0f);
    EXPECT_EQ(f32_at(view + 0x2A8), -10.0f);

    // Moving the player and entering scene 9 makes the return's work visible: it must set up scene
    // 5 again and put the position back.
    put_f32(player + 8, 40.0f);
    put_u32(0x8015AAA8, 9);
    put_u32(0x8015AAB0, 1);
    put_u32(player + 0x15DC, 1);
    // Logging the loop sound call into view_draws puts it and the view draw in one list, so their
    // order shows: the sound call comes first.
    fake(game::bigrec_snd_loop_c, call_log::recorder(view_draws, 1));
    call(game::current_rec_release);
    EXPECT_EQ(scenes.back(), (Args{0x8013DC70, 5, 1}));
    EXPECT_EQ(f32_at(player + 8), 1.0f);
    EXPECT_EQ(f32_at(player + 12), 2.5f);
    EXPECT_EQ(u32_at(player + 0x6C), 0x3F800000u);
    // 0x80700007 is the scene record lookup with the saved index 7.
    EXPECT_EQ(u32_at(player + 0x14), 0x80700007u);
    EXPECT_EQ(u32_at(0x8015AAB0), 0u);
    EXPECT_EQ(u32_at(0x8015AAD4), 0x2222u);
    EXPECT_EQ(u32_at(player + 0x15A4), 1u);
    EXPECT_EQ(view_draws, (std::vector<Args>{{player}, {player, player}}));
    // The return resets the saved scene to none and clears return_player, so a second release
    // cannot return the player again.
    EXPECT_EQ(u32_at(seq_rec + sq::saved_scene), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(seq_rec + sq::return_player), 0u);
}

TEST_F(SequenceDriverTest, SelectionKeepsOrRunsItsRoutines) {
    std::vector<std::string> order;
    // Only id 8 is taken as the selected entry; every selection answers 33, which select_with_done
    // passes on.
    fake(game::current_rec_select_entry, [&](std::uint8_t*, MipsContext* c) {
        if (vexo::arg_u32(c, 0) == 8) put_u32(seq_rec + sq::selected_entry, 8);
        vexo::return_s32(c, 33);
    });
    closes_then_ends = &order;
    // Id 7 is not taken, so both routines run at once, the second argument's before the third's.
    call(game::current_rec_select_with_done, {7, end_routine, close_routine});
    EXPECT_EQ(s32_v0(), 33);
    EXPECT_EQ(order, (std::vector<std::string>{"end", "close"}));
    // When the selection takes, the two routines are kept in completion_routines for later instead
    // of being run.
    call(game::current_rec_select_with_done, {8, end_routine, close_routine});
    EXPECT_EQ(order.size(), 2u);
    EXPECT_EQ(u32_at(seq_rec + sq::completion_routines), end_routine);
    EXPECT_EQ(u32_at(seq_rec + sq::completion_routines + 4), close_routine);
    call(game::current_rec_select_with_done, {9, 0, 0});  // no routines to run
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(SequenceDriverTest, ClearForLoadFreesWithoutRunningRoutines) {
    load(100.0f, 1.0f, 2.0f);
    // Clearing for load frees the handle and marks the record inactive, but leaves the routine
    // words in place and runs neither routine.
    call(game::current_rec_clear_for_load);
    EXPECT_EQ(frees, (std::vector<Args>{{0x80710000}}));
    EXPECT_EQ(u32_at(seq_rec + sq::active), 0u);
    EXPECT_EQ(u32_at(seq_rec + sq::window_close_routine), close_routine);
    EXPECT_EQ(closes + ends, 0);
    // With no pending id start_pending answers 0; with pending id 2 it starts that entry, steps it
    // once and answers 1.
    call(game::current_rec_start_pending);
    EXPECT_EQ(v0(), 0u);
    put_u32(seq_rec + sq::pending_id, 2);
    call(game::current_rec_start_pending);
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(time(), 1.0f);
}

}  // namespace
}  // namespace object_test
