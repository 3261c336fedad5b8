// The ground and jump state routines: their order of sway, look and motion, and the state
// changes, sounds and animation ids they decide on. The routines they call are fakes that
// log their calls.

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

namespace player_ground_states_test {
namespace {

// Drives the player's ground, jump, side hop and hover routines on one record at a fixed address
// and checks the order of their calls and the fields they leave behind. SetUp seeds a frame time,
// a 34-entry state table and record links, computes sine and cosine natively, and makes each
// listed callee append a line to the shared log. Each test writes record fields and globals, sets
// the members that steer the fakes' answers, calls run, then compares the log, the state at 0xCD0,
// the previous state at 0xCD4 and the animation id at 0xFC8. The jump and hover fixtures call the
// base SetUp first, then add their own globals and fakes.
constexpr std::uint32_t record = 0x80300000;
constexpr std::uint32_t type_rec = 0x80320000;
constexpr std::uint32_t pad = 0x80340000;
constexpr std::uint32_t view = 0x80350000;
constexpr std::uint32_t state_table = 0x8010A65C;
constexpr std::uint32_t game_mode = 0x801659C0;
constexpr std::uint32_t momentum_threshold = 0x80124EC4;

using Log = std::vector<std::string>;

// Uppercase hex with no prefix or padding, so log lines read like "look 8010A530"; 16 bytes hold
// the eight digits of any 32-bit value plus the terminator.
std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
}

class PlayerGroundStatesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // The value added to the footstep timer each step: the footsteps table lowers it to 0.125
        // and sees 0.25 grow to 0.375.
        put_f32(0x80104E78, 1.0f);
        put_f32(0x800FA40C, 99.0f);
        put_f32(0x800FA408, 1.0f);
        // The record's type record; the jump fixture stores 8.0 at its +0x24.
        put_u32(record + 0x18, type_rec);
        put_u32(record + 0x6E8, 25600);
        // Each of the 34 entries is 24 bytes wide; distinct values at +0xC and +0x10 make a table
        // read recognisable, e.g. entry 2's +0x10 value 1002 is the landing animation id far from
        // the ground.
        for (std::uint32_t s = 0; s <= 33; ++s) {
            put_u32(state_table + 24 * s + 0xC, 0x100 + s);
            put_u32(state_table + 24 * s + 0x10, 1000 + s);
        }
        // Real sine and cosine of f12 into f0, so the hover position can be checked against
        // std::sin and std::cos.
        fake(game::sinf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        log_calls(game::player_view_sway_rest, "sway rest");
        log_calls(game::player_view_sway_walk, "sway walk");
        log_calls(game::player_walk_motion, "walk");
        log_calls(game::player_momentum_motion, "momentum");
        // Logs the look block passed as the third argument and adds look_turn to the heading at
        // 0x6C, which the resting routine reads as a turn when it picks its animation.
        fake(game::player_read_mouse_look, [this](std::uint8_t* r, MipsContext* c) {
            log.push_back("look " + hex(vexo::arg_u32(c, 2)));
            vexo::store_f32(r, record + 0x6C, vexo::load_f32(r, record + 0x6C) + look_turn);
        });
        // An answer of 1 ends the walking routine before it changes state or animation.
        fake(game::player_try_state5, [this](std::uint8_t*, MipsContext* c) {
            log.push_back("try 5");
            vexo::return_s32(c, state5_answer);
        });
        // Ground contact and height come from the members below, so each run sets them first.
        fake(game::obj_kind1_low_bits, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, ground); });
        fake(game::obj_kind1_word_40_b, [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, height); });
        fake(game::snd_req_server_a,
             [this](std::uint8_t*, MipsContext* c) { log.push_back("sound " + std::to_string(vexo::arg_u32(c, 0))); });
        fake(game::snd_req_server_a_ex, [this](std::uint8_t*, MipsContext* c) {
            log.push_back("sound ex " + std::to_string(vexo::arg_u32(c, 0)));
        });
        fake(game::snd_play_conditional,
             [this](std::uint8_t*, MipsContext* c) { log.push_back("conditional " + hex(vexo::arg_u32(c, 0))); });
    }

    // Only the walking motion logs its block address, which tells the motion blocks 8010A47C,
    // 8010A50C and 8010A4E8 apart.
    void log_calls(MipsFunction function, std::string name) {
        fake(function, [this, name](std::uint8_t*, MipsContext* c) {
            const std::uint32_t block = vexo::arg_u32(c, 2);
            log.push_back(name == "walk" ? name + " " + hex(block) : name);
        });
    }

    // The log is cleared first, so each expectation sees the calls of one step only; the record
    // goes in as both first arguments.
    void run(MipsFunction routine) {
        log.clear();
        call(routine, {record, record});
    }
    std::uint32_t state() const { return u32_at(record + 0xCD0); }
    std::int32_t animation() const { return static_cast<std::int32_t>(u32_at(record + 0xFC8)); }

    Log log;
    float look_turn = 0.0f;
    // Zero lets the caller of the state test go on.
    std::int32_t state5_answer = 0;
    std::int32_t ground = 0;
    // Returned in f0; the airborne landing compares it against the bounds -0.5 and 1.0.
    float height = 0.0f;
};

TEST_F(PlayerGroundStatesTest, WalkingWithBothSpeedsZeroEntersState2InTheSameStep) {
    // State 3 with both speeds at 0: the step ends in state 2 with 3 kept as the previous state.
    put_u32(record + 0xCD0, 3);
    run(game::player_routine_walk);
    EXPECT_EQ(log, (Log{"sway walk", "look 8010A530", "walk 8010A47C", "try 5"}));
    EXPECT_EQ(state(), 2u);
    EXPECT_EQ(u32_at(record + 0xCD4), 3u);
    EXPECT_EQ(animation(), 2010) << "the walking animation id follows the entry";

    // The animation is planted as 77 so an unchanged id shows the routine stopped at the state
    // test.
    put_u32(record + 0xCD0, 3);
    put_u32(record + 0xFC8, 77);
    state5_answer = 1;
    run(game::player_routine_walk);
    EXPECT_EQ(state(), 3u) << "a state test that answers 1 ends the routine";
    EXPECT_EQ(animation(), 77);
}

TEST_F(PlayerGroundStatesTest, WalkingPicksItsLookAndMotionBlocks) {
    // Bounds the lowering at 0xDC4 is compared against: above 1.0 picks look block 8010A548, and
    // 2.5 in mode 2 picks motion block 8010A50C.
    put_f32(0x800FDE70, 1.0f);
    put_f32(0x800FDE74, 2.0f);
    put_f32(0x800FDE78, 0.5f);
    put_f32(record + 0xD60, 1.0f);
    struct Case {
        float lowering;
        std::uint32_t contact, mode;
        float threshold;
        Log expected;
    };
    // With no lowering, no ground contact and mode 2, a threshold of 0.25 swaps the walking motion
    // for the momentum motion, while contact or a threshold of 0.75 keeps walking.
    const std::vector<Case> cases = {
        {1.5f, 0, 0, 0.0f, {"sway walk", "look 8010A548", "walk 8010A47C", "try 5"}},
        {2.5f, 0, 2, 0.0f, {"sway walk", "look 8010A548", "walk 8010A50C", "try 5"}},
        {0.0f, 0, 2, 0.25f, {"sway walk", "look 8010A530", "momentum", "try 5"}},
        {0.0f, 1, 2, 0.25f, {"sway walk", "look 8010A530", "walk 8010A47C", "try 5"}},
        {0.0f, 0, 2, 0.75f, {"sway walk", "look 8010A530", "walk 8010A47C", "try 5"}},
    };
    for (const Case& c : cases) {
        put_f32(record + 0xDC4, c.lowering);
        put_u32(record + 0xD70, c.contact);
        put_u32(game_mode, c.mode);
        put_f32(momentum_threshold, c.threshold);
        run(game::player_routine_walk);
        EXPECT_EQ(log, c.expected) << c.lowering << " " << c.contact << " " << c.mode << " " << c.threshold;
    }
}

TEST_F(PlayerGroundStatesTest, WalkingAnimationIdsAsATable) {
    struct Case {
        float forward, side;
        std::uint32_t flags;
        std::int32_t id;
    };
    // The larger of forward and side decides: forward gives 2010 or, backwards, 2015; side gives
    // 2060 to the right or 2050 to the left; flags 0x40000 and 0x80000 give 2610 and 2615.
    for (const Case& c : std::vector<Case>{{1.0f, 0.5f, 0, 2010},
                                           {-1.0f, 1.0f, 0, 2015},
                                           {0.5f, 1.0f, 0, 2060},
                                           {0.5f, -1.0f, 0, 2050},
                                           {1.0f, 2.0f, 0x40000, 2610},
                                           {-1.0f, 0.0f, 0x80000, 2615}}) {
        put_f32(record + 0xD60, c.forward);
        put_f32(record + 0xD64, c.side);
        put_u32(record + 0x38, c.flags);
        run(game::player_routine_walk);
        EXPECT_EQ(animation(), c.id) << c.forward << " " << c.side << " " << c.flags;
    }
}

TEST_F(PlayerGroundStatesTest, FootstepsAsATable) {
    put_f64(0x800FDE80, 1.0);   // quiet steps above speed 1
    put_f64(0x800FDE88, 0.25);  // every 0.25 s
    put_f64(0x800FDE90, 2.0);   // steps above speed 2
    put_f64(0x800FDE98, 0.5);   // every 0.5 s
    put_f32(0x80104E78, 0.125f);
    put_f32(record + 0xD60, 1.0f);
    struct Case {
        std::string name;
        std::uint32_t contact, flags;
        float speed, timer;
        std::int32_t surface;
        std::uint32_t mode, world, toggle;
        float timer_after;
        Log sounds;
    };
    // A conditional sound at record + 8 follows each surface sound of a normal step.
    const std::string at = "conditional " + hex(record + 8);
    // With a 0.125 step, "surface 2" sums 0.5 + 0.125 = 0.625, passes the 0.5 interval at speed 3,
    // plays and takes 0.5 off, leaving 0.125; "too slow" and "in the air" keep 0.625 silently.
    const std::vector<Case> cases = {
        {"surface 2", 1, 0, 3.0f, 0.5f, 2, 0, 0, 0, 0.125f, {"sound ex 14004", at}},
        {"surface 3", 1, 0, 3.0f, 0.5f, 3, 0, 0, 0, 0.125f, {"sound ex 14002", at}},
        {"surface 0", 1, 0, 3.0f, 0.5f, 0, 0, 0, 0, 0.125f, {"sound ex 14006", at}},
        {"surface 14", 1, 0, 3.0f, 0.5f, 14, 0, 0, 0, 0.125f, {"sound ex 14006", at}},
        {"surface 5 is silent", 1, 0, 3.0f, 0.5f, 5, 0, 0, 0, 0.125f, {}},
        {"below the interval the timer grows", 1, 0, 3.0f, 0.25f, 2, 0, 0, 0, 0.375f, {}},
        {"too slow", 1, 0, 2.0f, 0.5f, 2, 0, 0, 0, 0.625f, {}},
        {"in the air", 0, 0, 3.0f, 0.5f, 2, 0, 0, 0, 0.625f, {}},
        {"multiplayer keeps the timer but is silent", 1, 0, 3.0f, 0.5f, 2, 4, 0, 0, 0.125f, {}},
        {"world state 3", 1, 0, 3.0f, 0.5f, 2, 0, 3, 0, 0.125f, {}},
        {"lowering toggle", 1, 0, 3.0f, 0.5f, 2, 0, 0, 1, 0.125f, {}},
        {"quiet steps", 1, 0x4000, 1.5f, 0.25f, 2, 4, 3, 1, 0.125f, {"sound 14982"}},
        {"not quiet with 0x1000", 1, 0x5000, 1.5f, 0.25f, 2, 0, 0, 0, 0.375f, {}},
    };
    // Every field the cases vary is written each pass, so no case depends on the one before it.
    for (const Case& c : cases) {
        put_u32(record + 0xD70, c.contact);
        put_u32(record + 0x38, c.flags);
        put_f32(record + 0xD68, c.speed);
        put_f32(record + 0x1368, c.timer);
        put_u32(record + 0x15C8, static_cast<std::uint32_t>(c.surface));
        put_u32(game_mode, c.mode);
        put_u32(0x801660F4, c.world);
        put_u32(record + 0xDC8, c.toggle);
        // Held at 1.0 so the motion step is the same in each case.
        put_f32(momentum_threshold, 1.0f);
        run(game::player_routine_walk);
        // Skips the four entries sway, look, motion and try 5, which come before any sound.
        const Log sounds(log.begin() + 4, log.end());
        EXPECT_EQ(sounds, c.sounds) << c.name;
        EXPECT_FLOAT_EQ(f32_at(record + 0x1368), c.timer_after) << c.name;
    }
}

TEST_F(PlayerGroundStatesTest, RestingEntersWalkingOnMovementAndStillSetsItsAnimation) {
    // Bounds the forward and strafe inputs are read against; inputs of 0 stay in state 2.
    put_f32(0x800FDE68, 0.1f);
    put_f32(0x800FDE6C, -0.1f);
    struct Case {
        std::string name;
        float forward, strafe;
        std::int32_t zoom_state, kind, companion_code;
        std::uint32_t state_after;
    };
    // Forward input walks unless the zoom state is 2 or the kind is 17 with companion code 5;
    // strafe still walks while the zoom is adjusted.
    for (const Case& c : std::vector<Case>{{"forward input", 1.0f, 0.0f, 0, 0, 0, 3},
                                           {"forward while the zoom is adjusted", 1.0f, 0.0f, 2, 0, 0, 2},
                                           {"strafe while the zoom is adjusted", 0.0f, 1.0f, 2, 0, 0, 3},
                                           {"kind 17 in companion code 5 stays", 1.0f, 0.0f, 0, 17, 5, 2},
                                           {"kind 17 otherwise walks", 1.0f, 0.0f, 0, 17, 4, 3},
                                           {"no input", 0.0f, 0.0f, 0, 0, 0, 2}}) {
        // Every case starts in state 2, and the animation is 1 whether or not the step left it.
        put_u32(record + 0xCD0, 2);
        put_f32(record + 0xD48, c.forward);
        put_f32(record + 0xD44, c.strafe);
        put_u32(record + 0xF4C, static_cast<std::uint32_t>(c.zoom_state));
        put_u32(record + 0xBBC, static_cast<std::uint32_t>(c.kind));
        put_u8(record + 0x51C, static_cast<std::uint8_t>(c.companion_code));
        run(game::player_routine_rest);
        EXPECT_EQ(log, (Log{"sway rest", "look 8010A530", "try 5"})) << c.name;
        EXPECT_EQ(state(), c.state_after) << c.name;
        EXPECT_EQ(animation(), 1) << c.name << ": the resting id replaces the one of the entry";
    }
}

TEST_F(PlayerGroundStatesTest, RestingAnimationIdsAsATable) {
    put_f32(0x800FDE64, 1.0f);
    put_f32(0x800FDE68, 0.1f);
    put_f32(0x800FDE6C, -0.1f);
    struct Case {
        std::string name;
        std::int32_t before;
        std::int8_t restart;
        std::uint32_t flags;
        float turn;
        std::int32_t after;
    };
    // Ids 4400 and 4405 survive unless the restart byte at 0x122 is set; flag 0x80000 gives 2600;
    // a turn of 0.5 gives 2910 and -0.5 gives 2900; a turn of 0.05 stands with id 1.
    for (const Case& c : std::vector<Case>{{"4400 kept", 4400, 0, 0, 0.5f, 4400},
                                           {"4405 kept", 4405, 0, 0x40000, 0.0f, 4405},
                                           {"4400 restarting is replaced", 4400, 1, 0, 0.0f, 1},
                                           {"lowered", 20, 0, 0x80000, 0.5f, 2600},
                                           {"turning left", 20, 0, 0, 0.5f, 2910},
                                           {"turning right", 20, 0, 0, -0.5f, 2900},
                                           {"small turn stands", 20, 0, 0, 0.05f, 1}}) {
        put_u32(record + 0xFC8, static_cast<std::uint32_t>(c.before));
        put_u8(record + 0x122, static_cast<std::uint8_t>(c.restart));
        put_u32(record + 0x38, c.flags);
        look_turn = c.turn;
        run(game::player_routine_rest);
        EXPECT_EQ(animation(), c.after) << c.name;
    }
    // A lowering of 1.5 above the 1.0 bound switches the resting look to the lowered block.
    put_f32(record + 0xDC4, 1.5f);
    run(game::player_routine_rest);
    EXPECT_EQ(log[1], "look 8010A548") << "the lowered look block";
}

// Starts every jump test in state 4, with 8.0 in the type record and hold bounds of 0.5 and 0.3.
class PlayerJumpTest : public PlayerGroundStatesTest {
protected:
    void SetUp() override {
        PlayerGroundStatesTest::SetUp();
        put_f32(0x800FDEA0, 0.5f);
        put_f64(0x800FDEA8, 0.3);
        put_f32(type_rec + 0x24, 8.0f);
        put_u32(record + 0xCD0, 4);
    }
};

TEST_F(PlayerJumpTest, ReleasingTheJumpOnTheFirstStepEntersState6AndRunsTheAirborneRoutine) {
    // The airborne routine is logged by name, so a step shows only that it ran after the hold.
    log_calls(game::player_routine_airborne, "airborne");
    // Released on the first step: state 6 with the rise at 0x20 left at 3.
    put_f32(record + 0x20, 3.0f);
    run(game::player_routine_jump_hold);
    EXPECT_EQ(state(), 6u);
    EXPECT_EQ(f32_at(record + 0x20), 3.0f);
    EXPECT_EQ(log, (Log{"airborne"}));

    struct Case {
        std::string name;
        std::uint32_t held, computer;
        float time;
        std::uint32_t state_after;
        float rise_after;
    };
    // Holding bit 0x10 at 0xD4C, or being computer driven at 0x146C, keeps state 4 and raises the
    // rise from 3 to 4; a hold time of 0.3 reaching the 0.3 bound enters state 6 with no rise.
    for (const Case& c : std::vector<Case>{{"held", 0x10, 0, 0.0f, 4, 4.0f},
                                           {"computer driven", 0, 1, 0.0f, 4, 4.0f},
                                           {"held too long", 0x10, 0, 0.3f, 6, 3.0f}}) {
        put_u32(record + 0xCD0, 4);
        put_f32(record + 0x20, 3.0f);
        put_u32(record + 0xD4C, c.held);
        put_u32(record + 0x146C, c.computer);
        put_f32(record + 0xCDC, c.time);
        run(game::player_routine_jump_hold);
        EXPECT_EQ(state(), c.state_after) << c.name;
        EXPECT_EQ(f32_at(record + 0x20), c.rise_after) << c.name;
        EXPECT_EQ(log, (Log{"airborne"})) << c.name;
    }
}

TEST_F(PlayerJumpTest, AirborneLandsOnGroundContactWithTheLandingAnimationNearTheGround) {
    put_f32(0x800FDEB4, 0.5f);
    put_f32(0x800FDEB8, 1.0f);
    put_u32(record + 0xCD0, 6);
    put_u32(record + 0xFC8, 55);
    // A rise of 1 counts as going up, so ground contact alone does not land.
    put_f32(record + 0x20, 1.0f);
    ground = 1;
    run(game::player_routine_airborne);
    EXPECT_EQ(log, (Log{"look 8010A530", "walk 8010A47C"}));
    EXPECT_EQ(state(), 6u) << "rising: no landing";

    // Falling at -1 onto the ground lands in state 2, keeping 6 as the previous state.
    put_f32(record + 0x20, -1.0f);
    height = 0.75f;
    run(game::player_routine_airborne);
    EXPECT_EQ(state(), 2u);
    EXPECT_EQ(u32_at(record + 0xCD4), 6u);
    EXPECT_EQ(animation(), 2040);

    struct Case {
        float height;
        std::int32_t id;
    };
    // Heights strictly between -0.5 and 1.0 give 2040; 1.0 and -0.5 themselves give 1002.
    for (const Case& c : std::vector<Case>{{0.99f, 2040}, {1.0f, 1002}, {-0.49f, 2040}, {-0.5f, 1002}}) {
        put_u32(record + 0xCD0, 6);
        height = c.height;
        run(game::player_routine_airborne);
        EXPECT_EQ(animation(), c.id) << c.height;
    }

    ground = 0;
    put_u32(record + 0xCD0, 6);
    // Off the ground, flag 0x8000 at 0xCE4 in mode 0 leaves only the look call.
    put_u32(record + 0xCE4, 0x8000);
    put_u32(game_mode, 0);
    run(game::player_routine_airborne);
    EXPECT_EQ(log, (Log{"look 8010A530"})) << "no walking after a state with flag 0x8000";
    EXPECT_EQ(state(), 6u);

    // Mode 5 with 1.0 at 0x800FDEB0 runs the momentum motion instead.
    put_u32(game_mode, 5);
    put_f32(0x800FDEB0, 1.0f);
    run(game::player_routine_airborne);
    EXPECT_EQ(log, (Log{"look 8010A530", "momentum"}));
}

TEST_F(PlayerJumpTest, SideHopHoldsItsRiseUntilReleasedThenLands) {
    log_calls(game::player_routine_side_hop_air, "side hop air");
    // Hold bound 0.3 and the held rise 5.0.
    put_f64(0x800FDEC0, 0.3);
    put_f32(0x800FDEC8, 5.0f);
    struct Case {
        std::string name;
        float side, input, time;
        std::uint32_t state_after;
        float rise_after;
    };
    // While the side input holds the side speed's sign the rise stays at 5 in state 7; releasing
    // it either way enters state 8 with the rise at 0; with no side speed yet the hold goes on; a
    // time of 0.3 ends the hold while still pressed.
    for (const Case& c : std::vector<Case>{{"held right", 1.0f, 1.0f, 0.0f, 7, 5.0f},
                                           {"released right", 1.0f, 0.0f, 0.0f, 8, 0.0f},
                                           {"released left", -1.0f, 0.0f, 0.0f, 8, 0.0f},
                                           {"no side speed yet", 0.0f, 0.0f, 0.0f, 7, 5.0f},
                                           {"held too long", -1.0f, -1.0f, 0.3f, 8, 0.0f}}) {
        put_u32(record + 0xCD0, 7);
        put_f32(record + 0x20, 0.0f);
        put_f32(record + 0xD64, c.side);
        put_f32(record + 0xD44, c.input);
        put_f32(record + 0xCDC, c.time);
        run(game::player_routine_side_hop_hold);
        EXPECT_EQ(state(), c.state_after) << c.name;
        EXPECT_EQ(f32_at(record + 0x20), c.rise_after) << c.name;
        EXPECT_EQ(log, (Log{"side hop air"})) << c.name;
    }
}

TEST_F(PlayerJumpTest, SideHopAirLandsOnlyWhenFallingOntoTheGround) {
    put_u32(record + 0xCD0, 8);
    put_f32(record + 0x20, 1.0f);
    // On the ground but rising at 1: stays in state 8 with motion block 8010A4E8.
    ground = 1;
    run(game::player_routine_side_hop_air);
    EXPECT_EQ(log, (Log{"look 8010A530", "walk 8010A4E8"}));
    EXPECT_EQ(state(), 8u);
    // A rise of 0 counts as falling and lands in state 2.
    put_f32(record + 0x20, 0.0f);
    run(game::player_routine_side_hop_air);
    EXPECT_EQ(state(), 2u);
}

class PlayerHoverTest : public PlayerGroundStatesTest {
protected:
    void SetUp() override {
        PlayerGroundStatesTest::SetUp();
        // Links the controller record that the hover stick is read from and the view record passed
        // to the overlay.
        put_u32(record + 0xD38, pad);
        put_u32(record + 0x6DC, view);
        put_f64(0x800FDE18, 0.01);
        put_f32(0x800FDE20, 1.0f);  // straight onto the targets
        put_f64(0x800FDE28, 0.01);
        // Checks that the floor lookup gets 0x8013DC70 and record + 8, and answers with
        // floor_answer.
        fake(game::scene_helper_a, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
            EXPECT_EQ(vexo::arg_u32(c, 1), record + 8);
            vexo::return_s32(c, static_cast<std::int32_t>(floor_answer));
        });
        fake(game::hud_msg_post, [this](std::uint8_t*, MipsContext* c) {
            log.push_back("overlay " + hex(vexo::arg_u32(c, 0)) + " " + hex(vexo::arg_u32(c, 1)) + " " +
                          hex(vexo::arg_u32(c, 2)));
        });
    }
    std::uint32_t floor_answer = 0;
};

TEST_F(PlayerHoverTest, StartButtonsHeldKeepState0UntilReleasedAndPressedTogetherEnterState2) {
    // While 0x2000 is held at 0xD4C the hover stays in state 0; releasing it enters state 1.
    put_u32(record + 0xD4C, 0x2000);
    run(game::player_routine_hover);
    EXPECT_EQ(state(), 0u);
    put_u32(record + 0xD4C, 0);
    run(game::player_routine_hover);
    EXPECT_EQ(state(), 1u);

    // Held 0xE000 with a new press of 0x4000 at 0xD50 enters state 2, keeps 1 as the previous
    // state and posts a single overlay.
    put_u32(record + 0xD4C, 0xE000);
    put_u32(record + 0xD50, 0x4000);
    run(game::player_routine_hover);
    EXPECT_EQ(state(), 2u);
    EXPECT_EQ(u32_at(record + 0xCD4), 1u);
    EXPECT_EQ(log, (Log{"overlay 801647C0 " + hex(view) + " 800FDE08"}));

    put_u32(record + 0xCD0, 1);
    put_u32(record + 0xD50, 0);
    run(game::player_routine_hover);
    EXPECT_EQ(state(), 1u) << "held without a new press";
}

TEST_F(PlayerHoverTest, RawStickTurnsAndTiltsAndTheSpeedsMoveThePendingPosition) {
    put_u32(record + 0xCD0, 1);
    // The pad's signed stick bytes: x of -50 turns the heading from 0 to -0.5, y of 20 moves the
    // pitch to -0.2.
    put_u8(pad + 0xC6, static_cast<std::uint8_t>(-50));
    put_u8(pad + 0xC7, 20);
    put_f32(record + 0xDD8, 0.7f);
    put_f32(0x800FDE30, 2.0f);  // forward acceleration
    put_f32(0x800FDE38, 3.0f);  // forward cap scale
    put_f32(0x800FDE40, 1.0f);
    put_f32(0x800FDE44, 4.0f);  // side cap scale backwards
    put_f32(0x800FDE50, 6.0f);  // rise with button 0x10
    put_f32(record + 0xD48, 1.0f);
    put_f32(record + 0xD44, -0.25f);
    put_u32(record + 0xD4C, 0x10);
    // The side direction is the heading minus this -pi/2, which is the h + 1.5707964 in the
    // expected position below.
    put_f32(0x800FDE60, -1.5707964f);
    floor_answer = 0x80360000;
    // Forward speed becomes 2, side speed -0.25 and rise 6; the pending position at 0xD88..0xD90
    // adds sin and cos of the heading times forward, plus those of the side direction times side,
    // with the rise as the middle term.
    run(game::player_routine_hover);
    EXPECT_FLOAT_EQ(f32_at(record + 0x6C), -0.5f);
    EXPECT_FLOAT_EQ(f32_at(record + 0xDD0), -0.2f);
    EXPECT_EQ(f32_at(record + 0xDD8), 0.0f);
    EXPECT_FLOAT_EQ(f32_at(record + 0xD60), 2.0f);
    EXPECT_FLOAT_EQ(f32_at(record + 0xD64), -0.25f);
    EXPECT_FLOAT_EQ(f32_at(record + 0x20), 6.0f);
    const float h = -0.5f;
    EXPECT_NEAR(f32_at(record + 0xD88), std::sin(h) * 2.0f + std::sin(h + 1.5707964f) * -0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(f32_at(record + 0xD8C), 6.0f);
    EXPECT_NEAR(f32_at(record + 0xD90), std::cos(h) * 2.0f + std::cos(h + 1.5707964f) * -0.25f, 1e-5f);
    EXPECT_EQ(u32_at(record + 0x14), 0x80360000u);

    // A zero answer from the floor lookup leaves the floor at 0x14 unchanged.
    floor_answer = 0;
    run(game::player_routine_hover);
    EXPECT_EQ(u32_at(record + 0x14), 0x80360000u) << "no floor found keeps the old one";
}

// The stick of the hover state is read from the controller record; a record without one
// keeps its heading and pitch instead of reading through address 0.
TEST_F(PlayerHoverTest, RecordWithoutAControllerRecordKeepsItsView) {
    put_u32(record + 0xD38, 0);
    put_u32(record + 0xCD0, 1);
    // Nonzero heading and pitch show that neither is reset or moved.
    put_f32(record + 0x6C, 0.25f);
    put_f32(record + 0xDD0, 0.125f);
    run(game::player_routine_hover);
    EXPECT_EQ(f32_at(record + 0x6C), 0.25f);
    EXPECT_EQ(f32_at(record + 0xDD0), 0.125f);
}

}  // namespace
}  // namespace player_ground_states_test
