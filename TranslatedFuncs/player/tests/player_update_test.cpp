// The frame parts of the player update: what runs around the movement step, the frame time
// and input block kept as they were, clocks, regeneration, hurt-level decay and the body
// animation.

#include <cstdint>
#include <string>
#include <vector>

#include "../../world/large_records.hpp"
#include "../computer_player_record.hpp"
#include "player_fixture.hpp"

namespace player_test {
namespace {

namespace big = game::bigrec;

// The step reads this frame time word; the tests set it before update and check that player_update
// writes back the value it held before the step.
constexpr std::uint32_t update_frame_time = 0x80104E78;
constexpr std::uint32_t update_mode_word = 0x801659C0;
// Table with 24-byte entries whose word at +4 is a routine address; the first test writes entry 2
// at 24 * 2 + 4 = 52 so that the step lands in walk_routine.
constexpr std::uint32_t update_state_table = 0x8010A65C;
// fake_at puts the test's lambda at this address, so a state entry pointing here runs that lambda
// as the step.
constexpr std::uint32_t walk_routine = 0x002E1000;

class PlayerUpdateTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        stub_update_callees();
    }
    // player_update takes only the record address.
    void update() { call(game::player_update, {record}); }
};

// The lambda changes the buttons, the forward input and the frame time during the step; after
// update all three read as they did before, so those changes lasted only for the step.
TEST_F(PlayerUpdateTest, StepChangesToTheInputBlockAndFrameTimeLastOnlyForTheStep) {
    put_u32(update_state_table + 24 * 2 + 4, walk_routine);
    put_u32(record + big::buttons_new, 0x400);
    put_f32(record + big::forward_input, 0.5f);
    float seen_time = 0.0f;
    fake_at(walk_routine, [&](std::uint8_t*, MipsContext*) {
        put_u32(record + big::buttons_new, 0);
        put_f32(record + big::forward_input, -1.0f);
        // Captures the frame time the step sees, which must still be the 0.1 put in before update.
        seen_time = f32_at(update_frame_time);
        put_f32(update_frame_time, 5.0f);
    });
    put_f32(update_frame_time, 0.1f);
    update();
    EXPECT_EQ(seen_time, 0.1f);
    EXPECT_EQ(u32_at(record + big::buttons_new), 0x400u);
    EXPECT_EQ(f32_at(record + big::forward_input), 0.5f);
    EXPECT_EQ(f32_at(update_frame_time), 0.1f);
    EXPECT_EQ(count("player_try_state32"), 1u);
}

// With a frame time of zero the step and its state clock are skipped, yet the frame time saved
// before obj_update_frame changed it to 3.0 is written back as 0.0, and ring_update still runs
// once.
TEST_F(PlayerUpdateTest, ZeroFrameTimeSkipsTheStepButStillWritesTheFrameTimeBack) {
    put_f32(update_frame_time, 0.0f);
    put_u32(record + big::view_mode, 2);  // animate: obj_update_frame runs before the step
    stub_with(
        "obj_update_frame", game::obj_update_frame, [this] { put_f32(update_frame_time, 3.0f); }, 1);
    put_f32(record + big::state_time, 1.0f);
    update();
    EXPECT_EQ(count("player_try_state32"), 0u);
    EXPECT_EQ(count("obj_kind1_low_bits"), 0u);
    EXPECT_EQ(f32_at(record + big::state_time), 1.0f);
    EXPECT_EQ(f32_at(update_frame_time), 0.0f);
    EXPECT_EQ(count("ring_update"), 1u);  // the part after the step runs
}

// Each pair is the level before and after one update, e.g. 9 becomes 3, 30 becomes 10 and 100
// becomes 34, while 5, 4 and 0 all end at 0.
TEST_F(PlayerUpdateTest, HurtLevelDecaysByItsTable) {
    const std::pair<std::uint16_t, std::uint16_t> cases[] = {{9, 3}, {8, 3},   {7, 2},    {5, 0},
                                                             {4, 0}, {30, 10}, {100, 34}, {0, 0}};
    // The view pointer is set so that update can copy the undecayed level into the view at +0x126.
    put_u32(record + big::view, view);
    for (const auto& [before, after] : cases) {
        put_u16(record + big::capped_value, before);
        update();
        EXPECT_EQ(u16_at(record + big::capped_value), after) << before;
        EXPECT_EQ(u16_at(view + 0x126), before) << "the view shows the level before the decay";
    }
}

// With a one-second unit and a 2.5 frame time, 0.75 + 2.5 = 3.25 holds three seconds, but word_bcc
// rises only by one and word_bd0 keeps 3.25 - 1 = 2.25.
TEST_F(PlayerUpdateTest, SecondsCarryAtMostOncePerFrame) {
    put_f32(0x800FDB60, 1.0f);
    put_f32(update_frame_time, 2.5f);
    put_f32(record + big::word_bd0, 0.75f);
    update();
    EXPECT_EQ(u32_at(record + big::word_bcc), 1u);
    EXPECT_EQ(f32_at(record + big::word_bd0), 2.25f);
    put_u8(0x80124ECD, 1);  // paused: no clock
    update();
    EXPECT_EQ(u32_at(record + big::word_bcc), 1u);
}

// The node check timer at 0x800FDB64 is 0.5; the nearest node from path_nearest_node is stored in
// the computer player record and the record's check timer restarts at 0.5.
TEST_F(PlayerUpdateTest, NodeCheckStoresTheNearestNodeInTheComputerPlayerRecord) {
    put_f32(0x800FDB64, 0.5f);
    answers["path_nearest_node"] = 12;
    update();
    EXPECT_EQ(last("path_nearest_node"), (Args{0x8015ABD0, record + big::pos}));
    EXPECT_EQ(u32_at(ai + game::objb::cur_node), 12u);
    EXPECT_EQ(f32_at(record + big::node_check_time), 0.5f);
}

// With no computer player record the lookup still runs once and the timer still restarts, but
// nothing is written.
TEST_F(PlayerUpdateTest, NodeCheckWithoutAComputerPlayerRecordWritesNothing) {
    put_u32(record + big::ai, 0);
    answers["path_nearest_node"] = 12;
    put_f32(0x800FDB64, 0.5f);
    update();  // the node would otherwise land at address 8
    EXPECT_EQ(count("path_nearest_node"), 1u);
    EXPECT_EQ(f32_at(record + big::node_check_time), 0.5f);
}

// Rate 2.0 times scale 100 times frame time 0.5 adds 100 to the value each update; the value
// carries 8 fraction bits, so 100 << 8 is 100.
TEST_F(PlayerUpdateTest, RegenerationRunsOnlyInMultiplayerModesAndNotForTheSpecialTypeHolder) {
    put_f32(type + 0x28, 2.0f);   // rate
    put_f32(0x800FDB78, 100.0f);  // rate scale: 200 a second
    put_f32(0x800FDB7C, 1.0f);
    put_f32(update_frame_time, 0.5f);
    answers["obj_scaled_value"] = 150;  // cap 150 << 8
    stub("state_place_carried_token", game::state_place_carried_token, 1);
    struct Case {
        std::int32_t mode;
        std::uint8_t holds_special;
        std::uint32_t after;
    } cases[] = {{0, 0, 100 << 8},
                 {2, 0, (100 << 8) + 100},
                 {5, 1, 100 << 8},
                 {5, 0, (100 << 8) + 100},
                 {8, 0, (100 << 8) + 100}};
    for (const Case& c : cases) {
        // The value is reset each round so each case measures a single update.
        put_u32(update_mode_word, static_cast<std::uint32_t>(c.mode));
        put_u8(sel, c.holds_special);
        put_u32(record + big::value, 100 << 8);
        update();
        EXPECT_EQ(u32_at(record + big::value), c.after) << c.mode << " " << int(c.holds_special);
    }
    // Starting 10 below the cap, adding 100 would overshoot, so the value ends at exactly 150 <<
    // 8.
    put_u32(update_mode_word, 2);
    put_u32(record + big::value, (150 << 8) - 10);
    update();
    EXPECT_EQ(u32_at(record + big::value), 150u << 8) << "capped";
}

// A value of 0 calls bigrec_die once with the record twice, 0 and all ones; with player_state 25 a
// second update adds no call.
TEST_F(PlayerUpdateTest, ValueBelowOneOutsideTheDownStatesDies) {
    stub("bigrec_die", game::bigrec_die, 4);
    put_u32(record + big::value, 0);
    update();
    EXPECT_EQ(last("bigrec_die"), (Args{record, record, 0, 0xFFFFFFFF}));
    put_u32(record + big::player_state, 25);
    update();
    EXPECT_EQ(count("bigrec_die"), 1u);
}

// The protect time starts at 1.1 and the frame time is 0.25, so one update takes it to 0.85, past
// the 1.0 warning, and sound 0x24A plays.
TEST_F(PlayerUpdateTest, ProtectionTimerSoundsOnceWhenItCrossesItsWarning) {
    put_f32(0x800FDB80, 1.0f);
    put_f32(update_frame_time, 0.25f);
    put_f32(record + big::protect_time, 1.1f);
    update();
    EXPECT_EQ(args["snd_req_server_a_ex"], (std::vector<Args>{{0x24A}}));
    EXPECT_FLOAT_EQ(f32_at(record + big::protect_elapsed), 0.25f);
    // Four more updates take 0.85 below zero; the time stops at 0.0 and the sound does not repeat.
    update();
    update();
    update();
    update();
    EXPECT_EQ(f32_at(record + big::protect_time), 0.0f);
    EXPECT_EQ(count("snd_req_server_a_ex"), 1u);
}

// After the step the record points to itself, the companion copies position, heading, orientation
// and floor triangle, and the pad gets the x and z of the position at +8 and +0x10.
TEST_F(PlayerUpdateTest, AfterTheStepTheCompanionAndControllerFollowTheRecord) {
    put_f32(record + big::pos, 1.0f);
    put_f32(record + big::pos + 4, 2.0f);
    put_f32(record + big::pos + 8, 3.0f);
    put_f32(record + big::heading, 0.5f);
    put_f32(record + big::orient + 12, 1.0f);
    put_u32(record + big::floor_tri, 0x80700000);
    update();
    EXPECT_EQ(u32_at(record + big::self), record);
    EXPECT_EQ(u32_at(record + big::companion_self), record);
    EXPECT_EQ(f32_at(record + big::companion_pos + 4), 2.0f);
    EXPECT_EQ(f32_at(record + big::event_point + 8), 3.0f);
    EXPECT_EQ(f32_at(record + big::companion_heading), 0.5f);
    EXPECT_EQ(f32_at(record + big::companion_orient + 12), 1.0f);
    EXPECT_EQ(u32_at(record + big::companion_floor_tri), 0x80700000u);
    EXPECT_EQ(f32_at(pad + 8), 1.0f);
    EXPECT_EQ(f32_at(pad + 0x10), 3.0f);
}

// The requested animation 2600 is already started with anim_index 4; the first pick gives 7, and a
// random 0.25 under the 0.5 limit restarts with 7 and clears byte_122.
TEST_F(PlayerUpdateTest, BodyAnimationRestartsTheOtherVariantOfTheRequestedAnimation) {
    put_u32(update_mode_word, 2);
    put_u32(record + big::sub_mode, 2600);
    put_u32(record + big::started_anim, 2600);
    put_u8(record + big::byte_122, 1);
    put_u16(record + big::anim_index, 4);
    std::uint32_t picks = 0;
    stub_with(
        "obj_anim_pick", game::obj_anim_pick, [&] { answers["obj_anim_pick"] = picks++ == 0 ? 7 : 4; }, 3);
    put_f64(0x800FDC08, 0.5);
    float_answers["math_rand_b"] = 0.25f;  // below the limit: restart
    update();
    EXPECT_EQ(last("obj_start_checked"), (Args{record, 7, 0}));
    EXPECT_EQ(u8_at(record + big::byte_122), 0u);
    EXPECT_EQ(u32_at(record + big::started_anim), 2600u);
}

// A height of -60 lies under the -50 limit, so the respawn byte is set and bigrec_hit_apply hits
// the record from its companion.
TEST_F(PlayerUpdateTest, BelowTheFloorLimitTheRecordTakesTheFatalHit) {
    put_f32(0x800FDC10, -50.0f);
    put_f32(record + big::pos + 4, -60.0f);
    update();
    EXPECT_EQ(u8_at(record + big::respawn_byte), 1u);
    EXPECT_EQ(last("bigrec_hit_apply"), (Args{record, record + big::companion, 0x3E800, 0, 29, 0, 0}));
}

// In mode 0 the ring always runs; in the other modes an observer, a record of char type 17 or a
// holder in mode 4 skips it, while a holder in mode 2 still runs it.
TEST_F(PlayerUpdateTest, ItemRingIsSkippedForObserversAndTheSpecialTypeInMultiplayer) {
    struct Case {
        std::int32_t mode;
        std::uint8_t holds, observing, char_type;
        bool runs;
    } cases[] = {{0, 1, 1, 17, true}, {2, 0, 0, 1, true}, {2, 0, 1, 1, false},
                 {4, 1, 0, 1, false}, {2, 1, 0, 1, true}, {6, 0, 0, 17, false}};
    stub("bigrec_observer_step", game::bigrec_observer_step, 1);
    stub("state_place_carried_token", game::state_place_carried_token, 1);
    answers["obj_scaled_value"] = 200;  // regeneration keeps the value
    for (const Case& c : cases) {
        // Clearing the call log makes count report only this update.
        calls.clear();
        put_u32(record + big::value, 100 << 8);
        put_u32(update_mode_word, static_cast<std::uint32_t>(c.mode));
        put_u8(sel, c.holds);
        put_u8(sel + 2, c.observing);
        put_u8(record + big::char_type, c.char_type);
        update();
        EXPECT_EQ(count("ring_update"), c.runs ? 1u : 0u) << c.mode;
    }
}

}  // namespace
}  // namespace player_test
