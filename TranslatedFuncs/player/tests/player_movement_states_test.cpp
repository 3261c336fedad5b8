// The paired and climbing movement states and free motion: the paired states picking their number from
// the horizontal speed, leaving the free-motion states, climbing strokes, the arc's turn and
// the orientation-relative motion. Look control, walking and the sounds are fakes that log.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace player_movement_states_test {
namespace {

// Tests the movement-state routines on a single record, whose state is the word at +0xCD0 and
// whose animation id is the word at +0xFC8. SetUp fills a 24-byte entry for each state from 0 to
// 33 in the state table, all pointing at one enter routine address. It fakes that routine along
// with look control, walking, the state-5 try, slot reset and the sounds, so that each call
// appends a line to log. run clears the log and calls a routine with the record as both arguments.
// Tests then compare the state, the animation, float fields and the exact log order.
// PlayerFreeMotionTest adds a parameter block and a faked orientation matrix for
// player_free_motion.
constexpr std::uint32_t record = 0x80300000;
// Each 24-byte entry holds the enter routine at +0x0, the sink data at +0x8, and at +0x10 the id
// that the entry writes as the animation.
constexpr std::uint32_t state_table = 0x8010A65C;
constexpr std::uint32_t game_mode = 0x801659C0;
// Sink data shared by every state entry; its +0x08 float is the factor by which free motion sinks
// the player.
constexpr std::uint32_t sink_data = 0x80330000;
constexpr std::uint32_t arc_target = 0x80340000;
// An address with no real code behind it; fake_at hooks it.
constexpr std::uint32_t enter_routine = 0x0023C0AC;
constexpr float pi = 3.14159265f;

using Log = std::vector<std::string>;

// Upper-case hex without a prefix, so log lines can name addresses as 8010A608.
std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
}

class PlayerMovementStatesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // Frame time 1, so decays and timers move by whole steps per call.
        put_f32(0x80104E78, 1.0f);
        put_u32(record + 0x6E8, 25600);
        // Every state has an enter routine, a fake at a game address of its own that logs
        // the state being entered.
        for (std::uint32_t s = 0; s <= 33; ++s) {
            put_u32(state_table + 24 * s + 0x0, enter_routine);
            put_u32(state_table + 24 * s + 0x8, sink_data);
            put_u32(state_table + 24 * s + 0xC, 0x100 + s);
            put_u32(state_table + 24 * s + 0x10, 1000 + s);
        }
        fake_at(enter_routine, [this](std::uint8_t* r, MipsContext*) {
            // Logs the state already stored at +0xCD0 when the routine runs, which is the state
            // being entered.
            log.push_back("enter " + std::to_string(vexo::load_u32(r, record + 0xCD0)));
        });
        // Angles wrap into [0, 2 pi).
        put_f32(0x800FA3C4, 0.0f);
        put_f32(0x800FA3C8, 2 * pi);
        put_f32(0x800FA3CC, 2 * pi);
        put_f32(0x800FA3D0, 2 * pi);
        // The angle comes in f12 and the result goes back in f0.
        fake(game::sinf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        fake(game::player_read_mouse_look,
             [this](std::uint8_t*, MipsContext* c) { log.push_back("look " + hex(vexo::arg_u32(c, 2))); });
        fake(game::player_walk_motion,
             [this](std::uint8_t*, MipsContext* c) { log.push_back("walk " + hex(vexo::arg_u32(c, 2))); });
        // Returns state5_answer, and an answer of 1 also sets state 5, as a real switch would.
        fake(game::player_try_state5, [this](std::uint8_t* r, MipsContext* c) {
            log.push_back("try 5");
            if (state5_answer == 1) vexo::store_u32(r, record + 0xCD0, 5);
            vexo::return_s32(c, state5_answer);
        });
        fake(game::obj_reset_slot, [this](std::uint8_t*, MipsContext* c) {
            log.push_back("reset slot " + hex(vexo::arg_u32(c, 0)));
        });
        fake(game::snd_req_server_a,
             [this](std::uint8_t*, MipsContext* c) { log.push_back("sound " + std::to_string(static_cast<std::int32_t>(vexo::arg_u32(c, 0)))); });
        fake(game::bigrec_play_sound, [this](std::uint8_t*, MipsContext* c) {
            log.push_back("play sound " + std::to_string(vexo::arg_u32(c, 1)));
        });
        fake(game::math_rand_b, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
    }

    // Calls the routine with the record as both arguments, after clearing the log.
    void run(MipsFunction routine) {
        log.clear();
        call(routine, {record, record});
    }
    void fake_free_motion() {
        fake(game::player_free_motion,
             [this](std::uint8_t*, MipsContext* c) { log.push_back("free " + hex(vexo::arg_u32(c, 2))); });
    }
    std::uint32_t state() const { return u32_at(record + 0xCD0); }
    std::int32_t animation() const { return static_cast<std::int32_t>(u32_at(record + 0xFC8)); }

    Log log;
    std::int32_t state5_answer = 0;
};

// Each pair moves between its still state and still + 1 on the horizontal speed at +0xD68 alone,
// as long as the pair's keep flag in +0x38 stays set.
TEST_F(PlayerMovementStatesTest, PairedStatesFollowTheHorizontalSpeedWithoutAnEnterRoutine) {
    fake_free_motion();
    struct Case {
        MipsFunction routine;
        std::uint32_t still;
        std::uint32_t keep_flag;
    };
    for (const Case& c : std::vector<Case>{{game::player_routine_states_9_10, 9, 0x2000},
                                           {game::player_routine_states_11_12, 11, 0x1000},
                                           {game::player_routine_states_13_14, 13, 0x20000}}) {
        put_u32(record + 0x38, c.keep_flag);
        put_u32(record + 0xCD0, c.still);
        put_f32(record + 0xD68, 2.0f);
        run(c.routine);
        EXPECT_EQ(state(), c.still + 1) << c.still;
        put_f32(record + 0xD68, 0.0f);
        run(c.routine);
        EXPECT_EQ(state(), c.still) << c.still;
        // A change inside a pair writes +0xCD0 directly: no enter line is logged and no previous
        // state is saved at +0xCD4.
        for (const std::string& line : log) EXPECT_EQ(line.rfind("enter", 0), std::string::npos) << line;
        EXPECT_EQ(u32_at(record + 0xCD4), 0u) << "no entry sequence recorded a previous state";
    }
}

TEST_F(PlayerMovementStatesTest, LeavingStates11And12) {
    fake_free_motion();
    put_f32(0x800FDF28, 0.5f);
    put_f32(0x800FDF2C, 1.0f);
    put_f64(0x800FDF40, 0.0);   // strokes above speed 0
    put_f32(0x800FDF48, -1.0f); // at any timer
    // The stroke sound, logged as sound 321.
    put_u16(0x8010A5BE, 321);
    put_f32(record + 0xD68, 1.0f);
    put_f32(record + 0xCDC, 1.0f);
    put_f32(record + 0x20, 3.0f);
    put_u32(record + 0xFC8, 77);
    put_u32(record + 0xFB0, 1);

    put_u32(record + 0x38, 0x2);  // area flag lost, a bit of 0x3 set
    run(game::player_routine_states_11_12);
    EXPECT_EQ(state(), 5u);
    // The leave path runs look and free motion first, then resets the slot at +0x1090, plays a
    // sound with 1 and runs state 5's enter routine.
    EXPECT_EQ(log, (Log{"look 8010A608", "free 8010A59C", "reset slot " + hex(record + 0x1090), "play sound 1",
                        "enter 5"}));
    EXPECT_EQ(animation(), 1005) << "only the entry's id; no animation rule";
    // The vertical speed of 3 is zeroed on the way to state 5.
    EXPECT_EQ(f32_at(record + 0x20), 0.0f);

    // From state 12, with +0x38 and +0xFB0 clear, +0xFA8 at 2 and game mode 0, the routine enters
    // state 10 and plays sound 0.
    put_u32(record + 0xCD0, 12);
    put_f32(record + 0xCDC, 1.0f);  // the entry restarted the time
    put_u32(record + 0x38, 0);
    put_u32(record + 0xFB0, 0);
    put_f32(record + 0xFA8, 2.0f);
    put_u32(game_mode, 0);
    run(game::player_routine_states_11_12);
    EXPECT_EQ(state(), 10u);
    EXPECT_EQ(log, (Log{"look 8010A608", "free 8010A59C", "reset slot " + hex(record + 0x1090), "play sound 0",
                        "enter 10", "sound 321"}))
        << "state 10 goes on to the animation and the stroke sound";
    EXPECT_EQ(animation(), 2210);

    // Game mode 2 and the flag 0x1000 keep the routine in its pair, with a different free-motion
    // block and only the stroke sound.
    put_u32(game_mode, 2);
    put_u32(record + 0x38, 0x1000);
    run(game::player_routine_states_11_12);
    EXPECT_EQ(log, (Log{"look 8010A608", "free 8010A5C0", "sound 321"})) << "kept by the area flag";
}

TEST_F(PlayerMovementStatesTest, States9And10LowerThePlayerAndLeaveWithoutTheirFlag) {
    constexpr std::uint32_t lowering_word = 0x80126EC0;
    put_f32(0x800FDECC, 0.5f);
    put_f64(0x800FDED0, 1.0);
    put_f32(0x800FDED8, 0.25f);
    // Starting from 0x3 shows that only bit 0x100000 is added and removed.
    put_u32(lowering_word, 0x3);
    put_u32(record + 0x38, 0x2000);
    put_f32(record + 0xDD0, 1.0f);
    put_f32(record + 0xD48, 1.0f);
    put_f32(record + 0xD8C, 2.0f);
    run(game::player_routine_states_9_10);
    // +0xD8C loses 0.25 and bit 0x100000 is set while the player moves forward at +0xD48.
    EXPECT_EQ(f32_at(record + 0xD8C), 1.75f);
    EXPECT_EQ(u32_at(lowering_word), 0x100003u);
    // The try answers 0, so the routine stays in its state.
    EXPECT_EQ(log, (Log{"look 8010A530", "walk 8010A578", "try 5"}));

    put_f32(record + 0xD48, 0.0f);
    run(game::player_routine_states_9_10);
    EXPECT_EQ(f32_at(record + 0xD8C), 1.75f);
    EXPECT_EQ(u32_at(lowering_word), 0x3u) << "not moving forward: the bit is cleared";

    // Without the flag 0x2000 the routine leaves for state 5 through the slot reset and the enter
    // routine, with no try.
    put_u32(record + 0x38, 0);
    put_u32(record + 0xFC8, 77);
    run(game::player_routine_states_9_10);
    EXPECT_EQ(log, (Log{"look 8010A530", "walk 8010A578", "reset slot " + hex(record + 0x1090), "enter 5"}));
    EXPECT_EQ(state(), 5u);
}

TEST_F(PlayerMovementStatesTest, JumpingOffTheClimbTurnsAndPushesThePlayer) {
    put_f32(0x800FDF70, -10.0f);
    put_f32(0x800FDF74, 10.0f);
    put_f32(0x800FDF7C, 0.5f);
    put_f32(0x800FDF80, 0.1f);
    put_f32(0x800FDF84, -0.5f);
    put_f64(0x800FDF90, 2.0);
    put_f32(0x800FDF98, 0.5f);
    put_f32(0x800FDF9C, 0.2f);
    put_u32(record + 0x38, 0x100);
    put_f32(record + 0xDD4, 1.0f);  // eased to 0.75 by the look step first
    put_u32(record + 0x1590, 1);
    // The try succeeds, so this step is the jump.
    state5_answer = 1;
    run(game::player_routine_climb);
    // g is the eased 0.75 plus the 0.1 at 0x800FDF80; the push of 2 splits into 2 sin g and 2 cos
    // g, and the heading gains another 0.2.
    const float g = 0.75f + 0.1f;
    EXPECT_NEAR(f32_at(record + 0x1C), 2.0f * std::sin(g), 1e-6f);
    EXPECT_NEAR(f32_at(record + 0x24), 2.0f * std::cos(g), 1e-6f);
    EXPECT_NEAR(f32_at(record + 0x6C), g + 0.2f, 1e-6f);
    // The jump clears +0xDD4 and the flag at +0x1590.
    EXPECT_EQ(f32_at(record + 0xDD4), 0.0f);
    EXPECT_EQ(u32_at(record + 0x1590), 0u);
    EXPECT_EQ(log, (Log{"try 5"})) << "no climbing motion on the step that jumps";
}

TEST_F(PlayerMovementStatesTest, ClimbingStrokesAndStops) {
    put_f64(0x800FDFB0, 1.0);  // acceleration
    put_f64(0x800FDFB8, 4.0);  // cap
    put_f32(0x800FDFC0, 1.0f);
    put_f32(0x800FDFD8, 1.0f);
    put_f64(0x800FDFE0, 0.5);   // stroke interval
    put_f64(0x800FDFE8, 0.25);  // speed kept by a stroke
    put_f32(0x800FDF70, -10.0f);
    put_f32(0x800FDF74, 10.0f);
    put_u32(record + 0x38, 0x100);
    put_u32(record + 0xCD0, 15);
    put_f32(record + 0xD80, 1.0f);

    // A forward stroke: speed 2 plus acceleration 1 gives 3, below the cap of 4, and the time of
    // 0.75 has passed the interval of 0.5.
    put_f32(record + 0xD48, 1.0f);
    put_f32(record + 0xD60, 2.0f);
    put_f32(record + 0xCDC, 0.75f);
    run(game::player_routine_climb);
    EXPECT_FLOAT_EQ(f32_at(record + 0xCDC), 0.25f) << "the time loses one interval, not all of it";
    EXPECT_FLOAT_EQ(f32_at(record + 0xD60), 0.75f) << "(2 + 1) kept at a quarter";
    // Each stroke flips the sway at +0xD80 from 1 to -1, plays sound 10 and sets animation 2630.
    EXPECT_EQ(f32_at(record + 0xD80), -1.0f);
    EXPECT_EQ(log.back(), "play sound 10");
    EXPECT_EQ(animation(), 2630);

    // Stopping brings the speed of 0.5 down to 0 and resets the stroke time to 0.
    put_f32(record + 0xD48, 0.0f);
    put_f32(record + 0xD60, 0.5f);
    run(game::player_routine_climb);
    EXPECT_EQ(f32_at(record + 0xD60), 0.0f);
    EXPECT_EQ(f32_at(record + 0xCDC), 0.0f);
    EXPECT_EQ(f32_at(record + 0xD80), 1.0f) << "stopping after moving flips the sway sign once";
    // A second still step leaves the sway at 1 and sets animation 2620.
    run(game::player_routine_climb);
    EXPECT_EQ(f32_at(record + 0xD80), 1.0f);
    EXPECT_EQ(animation(), 2620);

    // With the flag 0x100 gone the routine leaves for state 2, and heading 0 puts the whole step
    // of 2 at 0x800FDF64 on +0xD90, so 5 - 2 = 3.
    put_u32(record + 0x38, 0);
    put_f32(0x800FDF64, 2.0f);
    put_f32(record + 0x6C, 0.0f);
    put_f32(record + 0xD90, 5.0f);
    run(game::player_routine_climb);
    EXPECT_EQ(state(), 2u);
    EXPECT_FLOAT_EQ(f32_at(record + 0xD90), 3.0f) << "a step back along the heading";
}

TEST_F(PlayerMovementStatesTest, ArcTurnsTheShorterWayAndEndsAtItsDuration) {
    // Both wrap limits are a full turn.
    put_f32(0x800FE050, 2 * pi);
    put_f32(0x800FE054, 2 * pi);
    put_f64(0x800FE058, 0.5);
    put_f64(0x800FE060, 0.5);
    put_f32(0x800FE068, 4.0f);
    put_u32(record + 0xF64, arc_target);
    put_u8(arc_target + 0x66, 2);  // 30 seconds
    put_f32(arc_target + 0x38, 30.0f);
    put_f32(arc_target + 0x3C, 0.0f);
    put_f32(arc_target + 0x44, 10.0f);
    // A frame time of 15 is half of the 30-unit duration.
    put_f32(0x80104E78, 15.0f);

    put_f32(record + 0x6C, 0.5f);
    // The target is pi + 0.5 ahead, more than half a turn, so the shorter way is back by pi - 0.5;
    // half of that gives 0.5 - 1.32 = -0.82, which wraps by 2 pi to about 5.46.
    put_f32(record + 0xF60, 0.5f + pi + 0.5f);  // ahead by more than half a turn
    run(game::player_routine_arc);
    const float expected = 0.5f - (pi - 0.5f) * 0.5f + 2 * pi;
    EXPECT_NEAR(f32_at(record + 0x6C), expected, 1e-5f) << "turned back across 0, not forward";
    // The companion's heading at +0x3D4 takes the same value.
    EXPECT_EQ(f32_at(record + 0x3D4), f32_at(record + 0x6C));
    EXPECT_FLOAT_EQ(f32_at(record + 0xD88), 15.0f) << "half way";
    EXPECT_FLOAT_EQ(f32_at(record + 0xD8C), 10.0f) << "4 * (1/2 - 1/4) * 10 above the line";

    // The second run brings the elapsed time to 30, the whole duration.
    run(game::player_routine_arc);
    EXPECT_EQ(state(), 2u) << "the duration has passed";

    put_u32(record + 0xCD0, 16);
    // A duration byte of 0, with the time at +0xF5C reset to 0.
    put_u8(arc_target + 0x66, 0);
    put_f32(record + 0xF5C, 0.0f);
    run(game::player_routine_arc);
    EXPECT_EQ(state(), 2u) << "a duration of 0 ends the arc without a division";
}

TEST_F(PlayerMovementStatesTest, MoveTowardAPointStepsFromTheStart) {
    put_f32(0x800FE000, 1.0f);  // near below 1
    put_f32(0x800FE004, 0.5f);  // step far away
    put_f32(0x800FE030, 2.0f);  // direction length
    // Start x 1 and target x 11 at +0x1594 are 10 apart, which is not near, so one step of 2 * 0.5
    // = 1 from the start gives 2.
    put_f32(record + 0x530, 1.0f);
    put_f32(record + 0x1594, 11.0f);
    run(game::player_move_toward_point);
    EXPECT_FLOAT_EQ(f32_at(record + 0xD88), 2.0f) << "start + unit direction * 2 * 0.5";

    // With the target and the start both at 1, the old +0xD88 of 9 is replaced by the start.
    put_f32(record + 0x1594, 1.0f);
    put_f32(record + 0xD88, 9.0f);
    run(game::player_move_toward_point);
    EXPECT_EQ(f32_at(record + 0xD88), 1.0f) << "no distance leaves the start point";
}

class PlayerFreeMotionTest : public PlayerMovementStatesTest {
protected:
    // Parameter block for player_free_motion; its floats are named in SetUp, and +0x22 holds the
    // stroke sound 77.
    static constexpr std::uint32_t block = 0x8010A638;

    void SetUp() override {
        PlayerMovementStatesTest::SetUp();
        put_f32(block + 0x00, 1.0f);   // acceleration
        put_f32(block + 0x04, 10.0f);  // cap
        put_f32(block + 0x08, 1.0f);   // decay
        put_f32(block + 0x0C, 6.0f);   // dash
        put_f32(block + 0x10, 2.0f);   // dash decay
        put_f32(block + 0x14, 1.0f);   // held push
        put_f32(block + 0x18, 3.0f);   // push limit
        put_f32(block + 0x1C, 5.0f);   // stroke
        put_u16(block + 0x22, 77);
        put_f64(0x800FDD20, 1.0);
        put_f64(0x800FDD40, 1.0);
        put_f64(0x800FDD50, 2.0);
        put_f32(0x800FDD48, 1.0f);
        // Sink factor 0 by default, so only the sinking test moves +0x20 through it.
        put_f32(sink_data + 0x08, 0.0f);
        put_f32(record + 0xCF0, 1.0f);
        // The orientation matrix: rows x, y, z of the turned axes, then the translation.
        fake(game::obj_orient_quat, [](std::uint8_t*, MipsContext*) {});
        // Copies matrix whole into the 16 floats at the second argument.
        fake(game::math_quat_to_mtx, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t m = vexo::arg_u32(c, 1);
            for (int i = 0; i < 16; ++i) vexo::store_f32(r, m + 4 * i, matrix[i]);
        });
    }
    // Turns the y and z rows about x, so that motion along the z row gains a downward part of
    // -sin(angle).
    void pitch_down(float angle) {
        matrix[5] = std::cos(angle);
        matrix[6] = std::sin(angle);
        matrix[9] = -std::sin(angle);
        matrix[10] = std::cos(angle);
    }
    // Runs free motion for the record with the block above, after clearing the log.
    void move() {
        log.clear();
        call(game::player_free_motion, {record, record, block});
    }

    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

TEST_F(PlayerFreeMotionTest, WithoutInputSpeedsAndDashesDecay) {
    put_f32(record + 0xD60, 4.0f);
    put_f32(record + 0xD64, -2.0f);
    put_f32(record + 0xD74, 3.0f);
    put_f32(record + 0xD78, 0.5f);
    // No input: 4 - 1 = 3, -2 + 1 = -1, the dash 3 - 2 = 1, and 0.5 stops at 0 instead of going on
    // to -0.5.
    move();
    EXPECT_EQ(f32_at(record + 0xD60), 3.0f);
    EXPECT_EQ(f32_at(record + 0xD64), -1.0f);
    EXPECT_EQ(f32_at(record + 0xD74), 1.0f);
    EXPECT_EQ(f32_at(record + 0xD78), 0.0f) << "a decay never crosses 0";
    // Forward +0xD90 is the speed 3 plus the dash 1, and sideways +0xD88 is the -1 left at +0xD64.
    EXPECT_FLOAT_EQ(f32_at(record + 0xD90), 4.0f) << "only what remains moves the player";
    EXPECT_FLOAT_EQ(f32_at(record + 0xD88), -1.0f);
    EXPECT_TRUE(log.empty()) << "no dash, no sound";
}

TEST_F(PlayerFreeMotionTest, APitchedDownPlayerMovesDownAndSinks) {
    pitch_down(0.5f);
    put_f32(record + 0xD48, 1.0f);
    put_f32(record + 0xD60, 4.0f);
    put_f32(record + 0x20, -1.0f);
    put_f32(sink_data + 0x08, 2.0f);
    // Forward input makes 4 + 1 = 5, under the cap of 10, applied along the pitched z row (0, -sin
    // 0.5, cos 0.5).
    move();
    const float forward = 5.0f;
    EXPECT_NEAR(f32_at(record + 0xD8C), -forward * std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(f32_at(record + 0xD90), forward * std::cos(0.5f), 1e-5f);
    // -1 - 5 / 10 * 2 = -2.
    EXPECT_NEAR(f32_at(record + 0x20), -1.0f - forward / 10.0f * 2.0f, 1e-5f)
        << "the vertical speed sinks by the speed over the cap times the state's factor";
}

TEST_F(PlayerFreeMotionTest, StrokesDashesAndTheHeldPush) {
    put_u32(record + 0xD50, 0x10);  // a stroke and the backward dash
    put_f64(0x800FDD28, 0.5);
    move();
    // The stroke sets +0x20 to the block's 5 and the backward dash to -3, and plays sound 77 once.
    EXPECT_EQ(f32_at(record + 0x20), 5.0f);
    EXPECT_EQ(f32_at(record + 0xD74), -3.0f);
    EXPECT_EQ(f32_at(record + 0xD7C), 2.0f) << "the cooldown starts";
    EXPECT_EQ(log, (Log{"sound 77"}));

    // The input is still pressed while the cooldown is at 2: one frame takes the cooldown to 1 and
    // nothing strokes.
    move();
    EXPECT_EQ(f32_at(record + 0x20), 5.0f) << "no stroke while the cooldown runs";
    EXPECT_EQ(f32_at(record + 0xD7C), 1.0f);
    EXPECT_TRUE(log.empty());

    // Held push: a +0x20 of 3 is already at the limit of 3, while from 1 it gains the push of 1.
    put_u32(record + 0xD50, 0);
    put_u32(record + 0xD4C, 0x10);
    put_f32(record + 0x20, 3.0f);
    move();
    EXPECT_EQ(f32_at(record + 0x20), 3.0f) << "the held push stops at its limit";
    put_f32(record + 0x20, 1.0f);
    move();
    EXPECT_EQ(f32_at(record + 0x20), 2.0f);
}

}  // namespace
}  // namespace player_movement_states_test
