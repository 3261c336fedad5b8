// The current camera sequence record: its clock, the window questions, the camera values
// and the reset.

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "sequence_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"

namespace {

namespace seq = game::sequence;

// Each clock step adds the f64 clock rate times this frame time: 0.5 times 2.0 gives the step of
// 1.0 seen below.
constexpr std::uint32_t frame_time = 0x80104E78;
constexpr std::uint32_t clock_rate = 0x800F8D68;
// Reset copies this word into override_b.
constexpr std::uint32_t no_override_b = 0x800F8D60;
// Camera value A answers this float when no sequence is active.
constexpr std::uint32_t idle_value_a = 0x800F8DB0;
// An A override is used only when it is strictly above this floor.
constexpr std::uint32_t override_a_floor = 0x800F8DB4;
// While override_b equals this float, camera value B is tracked from the sequence.
constexpr std::uint32_t track_b_marker = 0x800F8DB8;

class SequenceTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t rec = 0x80300000;

    void SetUp() override {
        GameTest::SetUp();
        put_u32(seq::current_record, rec);
        put_f64(clock_rate, 1.0);
        put_f32(frame_time, 1.0f);
        // The trigger is counted and not run, so the tests see how often the clock fires it.
        fake(game::current_rec_trigger, [this](std::uint8_t*, MipsContext*) { ++triggers; });
    }

    // An active sequence at `time` with the window [2, 6] and the end at 10.
    void start_at(float time) {
        put_u32(rec + seq::active, 1);
        put_f32(rec + seq::time, time);
        put_f32(rec + seq::window_start, 2.0f);
        put_f32(rec + seq::window_end, 6.0f);
        put_f32(rec + seq::end_time, 10.0f);
    }
    float time() const { return f32_at(rec + seq::time); }
    // Calls a question routine and returns its v0 answer.
    std::uint32_t ask(MipsFunction question) {
        call(question);
        return v0();
    }

    int triggers = 0;
};

TEST_F(SequenceTest, PausedOrHeldClockKeepsItsTimeButFollowsWithThePreviousTime) {
    start_at(4.0f);
    put_f32(rec + seq::previous_time, 1.0f);
    // While paused, the time stays at 4.0 but previous_time is brought up to it.
    put_u8(seq::clock_paused, 1);
    call(game::current_rec_clock);
    EXPECT_EQ(time(), 4.0f);
    EXPECT_EQ(f32_at(rec + seq::previous_time), 4.0f);

    put_u8(seq::clock_paused, 0);
    // A held clock behaves the same, and no trigger runs even inside the window.
    put_u32(rec + seq::held, 1);
    put_f32(rec + seq::previous_time, 1.0f);
    call(game::current_rec_clock);
    EXPECT_EQ(time(), 4.0f);
    EXPECT_EQ(f32_at(rec + seq::previous_time), 4.0f);
    EXPECT_EQ(triggers, 0);
}

TEST_F(SequenceTest, InactiveClockTouchesNothing) {
    put_f32(rec + seq::time, 4.0f);
    // An inactive record keeps its time and leaves previous_time at its starting 0.
    call(game::current_rec_clock);
    EXPECT_EQ(time(), 4.0f);
    EXPECT_EQ(f32_at(rec + seq::previous_time), 0.0f);
}

TEST_F(SequenceTest, StepScalesByFrameTimeAndTriggersFromTheWindowStart) {
    put_f64(clock_rate, 0.5);
    put_f32(frame_time, 2.0f);
    start_at(0.5f);
    // 0.5 plus the step 1.0 gives 1.5, still below the window start 2.0, so no trigger; the next
    // step to 2.5 crosses the start and triggers once.
    call(game::current_rec_clock);
    EXPECT_EQ(time(), 1.5f);
    EXPECT_EQ(f32_at(rec + seq::previous_time), 0.5f);
    EXPECT_EQ(triggers, 0);
    call(game::current_rec_clock);
    EXPECT_EQ(time(), 2.5f);
    EXPECT_EQ(triggers, 1);
}

TEST_F(SequenceTest, LoopingSequenceWrapsPastItsEnd) {
    start_at(9.5f);
    put_u32(rec + seq::loops, 1);
    // 9.5 plus 1.0 overshoots the end 10 by 0.5, and a looping sequence wraps to that 0.5.
    call(game::current_rec_clock);
    EXPECT_EQ(time(), 0.5f);
}

TEST_F(SequenceTest, NonLoopingSequenceStopsExactlyAtItsEndAndHoldsOnlyWhenAsked) {
    start_at(9.5f);
    put_u32(rec + seq::loops, 2);  // only 1 loops
    // Not looping, 10.5 is clamped to the end 10.0, and held stays 0 since no hold was asked.
    call(game::current_rec_clock);
    EXPECT_EQ(time(), 10.0f);
    EXPECT_EQ(u32_at(rec + seq::held), 0u);

    put_u32(rec + seq::hold_at_end, 1);
    // With hold_at_end set, the clock at its end sets held and clears the request; hold_clear then
    // releases it.
    call(game::current_rec_clock);
    EXPECT_EQ(time(), 10.0f);
    EXPECT_EQ(u32_at(rec + seq::held), 1u);
    EXPECT_EQ(u32_at(rec + seq::hold_at_end), 0u);
    call(game::current_rec_hold_clear);
    EXPECT_EQ(u32_at(rec + seq::held), 0u);
}

TEST_F(SequenceTest, WindowQuestionsSwitchAtTheStartAndHoldAtTheEnd) {
    struct Case {
        float time;
        std::uint32_t in_window;
        std::uint32_t over;
    };
    start_at(0.0f);
    put_u32(rec + seq::follow_flags, seq::follow_player_bit);
    // The window is closed at both ends: 2.0 and 6.0 count as inside, while the next floats
    // outside count as before or over.
    for (const Case c : {Case{1.9999999f, 0, 0}, Case{2.0f, 1, 0}, Case{6.0f, 1, 0}, Case{6.0000005f, 0, 1}}) {
        put_f32(rec + seq::time, c.time);
        EXPECT_EQ(ask(game::float_helper_1257), c.in_window) << c.time;
        EXPECT_EQ(ask(game::current_rec_follows_player), c.in_window) << c.time;
        EXPECT_EQ(ask(game::current_rec_window_over), c.over) << c.time;
    }
    put_f32(rec + seq::time, 4.0f);
    // A follow_flags word of 1 lacks the follow-player bit, so even inside the window the sequence
    // does not follow the player.
    put_u32(rec + seq::follow_flags, 1);
    EXPECT_EQ(ask(game::current_rec_follows_player), 0u);
    // Inactive, no sequence is in its window and the window counts as over.
    put_u32(rec + seq::active, 0);
    EXPECT_EQ(ask(game::float_helper_1257), 0u);
    EXPECT_EQ(ask(game::current_rec_window_over), 1u);
}

// A sequence pointer of 0 names no record: no sequence runs, so none is in its window.
TEST_F(SequenceTest, WithoutARecordNoSequenceIsInItsWindow) {
    put_u32(seq::current_record, 0);
    for (MipsFunction question : {game::float_helper_1257, game::current_rec_follows_player}) {
        // v0 is preset to 1, so a question that left v0 untouched would fail the check.
        ctx.gpr[2] = 1;
        EXPECT_EQ(ask(question), 0u);
    }
}

TEST_F(SequenceTest, ActivityPendingAndValuesReadOnlyWhileActive) {
    put_u32(rec + seq::pending_id, 0xFFFFFFFF);
    put_u32(rec + seq::value_a8, 8);
    put_u32(rec + seq::value_ac, 12);
    // Inactive with nothing pending, check_dc answers 1 and the a8 and ac values read as 0.
    EXPECT_EQ(ask(game::current_rec_check_dc), 1u);
    EXPECT_EQ(ask(game::current_rec_pending), 0u);
    EXPECT_EQ(ask(game::current_rec_a8), 0u);
    EXPECT_EQ(ask(game::current_rec_ac), 0u);

    // Any pending id other than 0xFFFFFFFF counts as pending, 0 included, and then check_dc
    // answers 0.
    put_u32(rec + seq::pending_id, 0);
    EXPECT_EQ(ask(game::current_rec_pending), 1u);
    EXPECT_EQ(ask(game::current_rec_check_dc), 0u);

    // Active with 5, field38 and active_b answer the raw active word, not just 1.
    put_u32(rec + seq::active, 5);
    put_u32(rec + seq::pending_id, 0xFFFFFFFF);
    EXPECT_EQ(ask(game::current_rec_check_dc), 0u);
    EXPECT_EQ(ask(game::current_rec_field38), 5u);
    EXPECT_EQ(ask(game::current_rec_active_b), 5u);
    EXPECT_EQ(ask(game::current_rec_a8), 8u);
    EXPECT_EQ(ask(game::current_rec_ac), 12u);
}

TEST_F(SequenceTest, CameraValueAUsesItsOverrideOnlyAboveTheFloor) {
    put_f32(idle_value_a, 45.0f);
    put_f32(override_a_floor, 1.0f);
    std::vector<float> asked;
    fake(game::current_rec_track3_at, [&](std::uint8_t*, MipsContext* c) {
        asked.push_back(vexo::fpr_f32(c, 12));
        vexo::set_fpr_f32(c, 0, 60.0f);
    });
    call(game::current_rec_value_a);
    // With no sequence active, value A is the idle 45.
    EXPECT_EQ(f0(), 45.0f);

    start_at(3.0f);
    // An override of 1.0 equals the floor, not above it, so value A is tracked at the time 3.0 and
    // reads 60.
    set_f12(1.0f);
    call(game::current_rec_value_a_set);
    call(game::current_rec_value_a);
    EXPECT_EQ(f0(), 60.0f);
    // 1.5 is above the floor and comes back as it is, so the track is asked only once.
    set_f12(1.5f);
    call(game::current_rec_value_a_set);
    call(game::current_rec_value_a);
    EXPECT_EQ(f0(), 1.5f);
    EXPECT_EQ(asked, std::vector<float>{3.0f});
}

TEST_F(SequenceTest, CameraValueBTracksOnlyWhileItsOverrideIsTheMarker) {
    put_f32(track_b_marker, -999.0f);
    put_f32(0x800F8DBC, -999.0f);
    int tracked = 0;
    fake(game::current_rec_track4_at, [&](std::uint8_t*, MipsContext* c) {
        ++tracked;
        vexo::set_fpr_f32(c, 0, 7.0f);
    });
    put_f32(rec + seq::override_b, -999.0f);
    call(game::current_rec_value_b);
    // With no active sequence, value B reads 0.0 even though the override is the marker.
    EXPECT_EQ(f0(), 0.0f);

    start_at(3.0f);
    call(game::current_rec_value_b);
    EXPECT_EQ(f0(), 7.0f);
    // Any other override, even one as close as -998.9, comes back as it is.
    set_f12(-998.9f);
    call(game::current_rec_value_b_set);
    call(game::current_rec_value_b);
    EXPECT_EQ(f0(), -998.9f);
    // After the clear the track is used again, for the second and last time.
    call(game::current_rec_value_b_clear);
    call(game::current_rec_value_b);
    EXPECT_EQ(f0(), 7.0f);
    EXPECT_EQ(tracked, 2);
}

TEST_F(SequenceTest, ResetClearsItsFieldsKeepsTheSectionOneBlockAndSetsTheDefaultView) {
    std::vector<std::string> order;
    fake(game::caption_clear, [&](std::uint8_t*, MipsContext*) { order.push_back("captions"); });
    // Every word before captions is filled, so the check can tell cleared, kept and set words
    // apart.
    for (std::uint32_t offset = 0; offset < seq::captions; offset += 4) put_u32(rec + offset, 0xEEEEEEEE);
    put_u32(no_override_b, 0x3F800000);
    put_u32(seq::screen_width, 320);
    put_u32(seq::screen_height, 240);

    call(game::current_rec_reset);
    for (std::uint32_t offset = 0; offset < seq::captions; offset += 4) {
        std::uint32_t expected = 0;
        // The block 0x68 through 0xB0 keeps its words; every other word is zeroed unless set
        // below.
        if (offset >= 0x68 && offset <= 0xB0) expected = 0xEEEEEEEE;
        if (offset == seq::saved_word || offset == seq::saved_scene || offset == seq::switch_scene ||
            offset == seq::pending_id || offset == seq::selected_entry) {
            expected = 0xFFFFFFFF;
        }
        if (offset == seq::override_b) expected = 0x3F800000;
        // The view rect starts as the screen size, 320 by 240.
        if (offset == seq::view_rect) expected = 320;
        if (offset == seq::view_rect + 4) expected = 240;
        EXPECT_EQ(u32_at(rec + offset), expected) << std::hex << offset;
    }
    EXPECT_EQ(order, std::vector<std::string>{"captions"});
}

TEST_F(SequenceTest, SettersAndGlobalWords) {
    // View set stores its four arguments as the view rect words; -3 is stored as its 32-bit
    // pattern.
    call(game::current_rec_view_set, {1, 2, -3, 4});
    EXPECT_EQ(u32_at(rec + seq::view_rect + 8), 0xFFFFFFFDu);
    EXPECT_EQ(u32_at(rec + seq::view_rect + 12), 4u);
    call(game::current_rec_loop_set, {1});
    EXPECT_EQ(u32_at(rec + seq::loops), 1u);

    put_f32(rec + seq::value_a0, 3.0f);
    put_f32(0x800F8DC0, 0.5f);
    // a0_scaled multiplies value_a0 by the float at 0x800F8DC0: 3.0 times 0.5 is 1.5.
    call(game::current_rec_a0_scaled);
    EXPECT_EQ(f0(), 1.5f);

    // select_on answers 1 and sets the state that select_state reads until select_off clears it.
    EXPECT_EQ(ask(game::current_rec_select_on), 1u);
    EXPECT_EQ(ask(game::current_rec_select_state), 1u);
    call(game::current_rec_select_off);
    EXPECT_EQ(ask(game::current_rec_select_state), 0u);
    call(game::current_rec_idle_draw_set, {9});
    EXPECT_EQ(u32_at(seq::idle_draw_enabled), 9u);
}

TEST_F(SequenceTest, SectionOneDrawingFollowsActivity) {
    std::vector<std::string> drawn;
    fake(game::current_rec_draw_overlay, [&](std::uint8_t*, MipsContext*) { drawn.push_back("sequence"); });
    fake(game::current_rec_draw_bars, [&](std::uint8_t*, MipsContext*) { drawn.push_back("idle"); });
    fake(game::current_rec_camera_update, [&](std::uint8_t*, MipsContext*) { drawn.push_back("camera"); });
    // Inactive with idle drawing off, neither draw_s1 nor run_359 calls anything.
    call(game::current_rec_draw_s1);
    call(game::current_rec_run_359);
    put_u32(seq::idle_draw_enabled, 1);
    call(game::current_rec_draw_s1);
    start_at(0.0f);
    // Active, draw_s1 draws the overlay and not the bars, and run_359 updates the camera.
    call(game::current_rec_draw_s1);
    call(game::current_rec_run_359);
    EXPECT_EQ(drawn, (std::vector<std::string>{"idle", "sequence", "camera"}));
}

}  // namespace
