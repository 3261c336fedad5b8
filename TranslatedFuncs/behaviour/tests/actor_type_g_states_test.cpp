// Type G's state routines: the attack table, tracking with its meter and pull (and without a
// tracked object), the hit phase, walking the route, regeneration and the waits.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Drives Type G's state routines by address through the game test harness. Each one is checked by
// the state starts, rand draws, turns and meter reports its fakes log into events, and by the
// words it leaves in memory. A test primes globals and actor words with put_*, then calls one
// routine with the object and its actor record, which sits 0x180 past it; the attack choice also
// gets the sensed block. It then drains the log with take. gs_phase, gs_spent, gs_flagged and
// gs_threshold are single-byte globals that several routines read and write.
constexpr std::uint32_t gs_object = 0x80300000;
constexpr std::uint32_t gs_actor = gs_object + 0x180;
constexpr std::uint32_t gs_block = 0x80310000;
constexpr std::uint32_t gs_tracked = 0x80320000;
constexpr std::uint32_t gs_phase = 0x8016AA50, gs_spent = 0x8016AA60, gs_flagged = 0x8016AA70;
constexpr std::uint32_t gs_threshold = 0x8016AB20;
constexpr std::uint32_t gs_table = 0x801090A4;
constexpr std::uint32_t gs_nearest = 0x002B5D2C;

class TypeGStateRoutineTest : public testkit::GameTest {
protected:
    // Every outside call is faked so its effect shows as a string: a state start as "start" plus
    // its id, each rand draw as "rand", a turn as its two float arguments and a meter update as
    // its signed value. math_rand returns random and obj_target_angles returns side, so each test
    // chooses both.
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_f32(0x80104E78, 1.0f);
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("start " + std::to_string(vexo::arg_u32(c, 2)));
        });
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("rand");
            vexo::return_s32(c, random);
        });
        fake(game::obj_target_angles, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, side); });
        fake(game::obj_clamp_step, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("turn " + std::to_string(std::bit_cast<float>(vexo::arg_u32(c, 2))) + " " +
                             std::to_string(std::bit_cast<float>(vexo::arg_u32(c, 3))));
        });
        fake(game::draw3d_light_script_step, [](std::uint8_t*, MipsContext*) {});
        fake(game::actor_alert_update, [](std::uint8_t*, MipsContext*) {});
        fake(game::actor_set_word44, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("meter " + std::to_string(static_cast<std::int32_t>(vexo::arg_u32(c, 1))));
        });
        put_f32(0x800FBCD0, 1.0f);  // widest angle the attack choice accepts
        put_f32(0x800FC568, 5.0f);
        put_f32(0x800FC56C, 5.0f);
    }
    // A sensed object at angle a, height h and distance d.
    void sense(std::uint32_t object, float a, float h, float d) {
        // Sensed block layout: object pointer at 4, where 0 means nothing was sensed; angle at 8,
        // height at 0x1C and distance at 0x24.
        put_u32(gs_block + 4, object);
        put_f32(gs_block + 8, a);
        put_f32(gs_block + 0x1C, h);
        put_f32(gs_block + 0x24, d);
    }
    // Entries lie 24 bytes apart from gs_table: a signed candidate count in the first byte, the
    // reach as a float at 4 and up to four state ids from 8. Entry 1, for example, starts at
    // gs_table + 24.
    void attack_entry(std::uint32_t k, std::int8_t count, float reach, std::vector<std::uint32_t> states) {
        const std::uint32_t e = gs_table + 24 * k;
        put_u8(e, static_cast<std::uint8_t>(count));
        put_f32(e + 4, reach);
        for (std::uint32_t i = 0; i < states.size(); ++i) put_u32(e + 8 + 4 * i, states[i]);
    }
    // Runs the attack choice at 0x002AABA8 on the fixture's object, actor and sensed block. In
    // these tests v0 is 1 exactly when a state was started and 0 otherwise.
    std::uint32_t pick() {
        call_at(0x002AABA8, {gs_object, gs_actor, gs_block});
        return v0();
    }
    // Hands back everything logged since the last call and leaves the log empty, so each
    // expectation sees only the events of the calls just before it.
    std::vector<std::string> take() {
        std::vector<std::string> t;
        t.swap(events);
        return t;
    }
    std::vector<std::string> events;
    std::int32_t random = 0;
    std::int32_t side = 0;
};

using GsEvents = std::vector<std::string>;

TEST_F(TypeGStateRoutineTest, PickAttackReadsTheTableOnlyForANarrowAngleInsideTheHeights) {
    attack_entry(0, 2, 10.0f, {31, 32});
    attack_entry(1, 3, 10.0f, {41, 42, 43});
    // Fixed state used when the sensed height is outside the window; setting this word to 0 later
    // means there is none.
    put_u32(0x801090E0, 50);
    // The fixed-state start below is expected to clear bit 0x08000000 of the object's flag word,
    // leaving 1.
    put_u32(gs_object + 0x114, 0x08000001);
    random = 7;

    sense(0, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(pick(), 0u) << "nothing sensed";
    // Angle -1.5 is beyond the 1.0 limit, so the call returns 0 before any rand draw.
    sense(gs_tracked, -1.5f, 0.0f, 1.0f);
    EXPECT_EQ(pick(), 0u);
    EXPECT_EQ(take(), GsEvents{}) << "a wide angle never draws from the table";

    // Angle -1.0 lies exactly on the limit and is accepted. Height 9 sends it to the fixed state,
    // which also sets actor bytes 0x34 and 0x35 to 0xFF and 0x37 to 1.
    sense(gs_tracked, -1.0f, 9.0f, 1.0f);
    EXPECT_EQ(pick(), 1u);
    EXPECT_EQ(take(), GsEvents{"start 50"}) << "outside the heights: the fixed state";
    EXPECT_EQ(u32_at(gs_object + 0x114), 1u);
    EXPECT_EQ(u8_at(gs_actor + 0x34), 0xFF);
    EXPECT_EQ(u8_at(gs_actor + 0x35), 0xFF);
    EXPECT_EQ(u8_at(gs_actor + 0x37), 1);

    // Distance 10 equals the entries' reach and still counts as in reach; height -4 is inside the
    // window, so the phase byte chooses the table entry.
    sense(gs_tracked, 0.5f, -4.0f, 10.0f);
    put_u8(gs_phase, 2);
    EXPECT_EQ(pick(), 1u);
    EXPECT_EQ(take(), (GsEvents{"rand", "start 32"})) << "phase 2 uses entry 0; 7 mod 2 = 1";
    put_u8(gs_phase, 5);
    EXPECT_EQ(pick(), 1u);
    EXPECT_EQ(take(), (GsEvents{"rand", "start 42"})) << "phase 5 uses entry 1";

    // At 10.5 the reach check fails before rand is drawn, so nothing is logged.
    sense(gs_tracked, 0.5f, 0.0f, 10.5f);
    EXPECT_EQ(pick(), 0u);
    EXPECT_EQ(take(), GsEvents{}) << "out of reach";
    sense(gs_tracked, 0.5f, 5.0f, 1.0f);
    put_u32(0x801090E0, 0);
    EXPECT_EQ(pick(), 0u) << "no fixed state";

    // The phase is still 5, so entry 1 is used again. With a count of 0, rand is drawn but no
    // state starts.
    attack_entry(1, 0, 10.0f, {});
    sense(gs_tracked, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(pick(), 0u) << "an entry without candidates";
    EXPECT_EQ(take(), GsEvents{"rand"});
}

TEST_F(TypeGStateRoutineTest, TrackKeepsTheTargetMeterAndPhase) {
    // The tracked object is read from this list word and copied into actor word 0x88 on every
    // call.
    put_u32(0x801647A4, gs_tracked);
    put_f32(0x800FC570, 100.0f);
    put_f32(0x800FC574, 0.25f);
    put_f32(0x800FC578, 0.0f);  // no pull
    put_u32(gs_actor + 8, 1000);
    const struct {
        std::int32_t health;
        std::int8_t phase_before, phase_after;
        const char* meter;
    } cases[] = {{600, 0, 0, "meter 60"},
                 {250, 1, 3, "meter 25"},
                 {250, 4, 4, "meter 25"},
                 {0, 2, 3, nullptr},
                 {-10, -3, 3, "meter 0"}};
    // Meter values are health as a hundredth share of the 1000 maximum: 600 gives 60 and 250 gives
    // 25. A negative health is reported as 0, and a health of 0 reports nothing. At 250, a quarter
    // of the maximum, phase 1 is raised to 3 while 4 stays; at 600 phase 0 is kept. Health 0 and
    // -10 also raise phases 2 and -3 to 3.
    for (const auto& c : cases) {
        put_u32(gs_actor + 4, static_cast<std::uint32_t>(c.health));
        put_u8(gs_phase, static_cast<std::uint8_t>(c.phase_before));
        call_at(0x002AAD94, {gs_object, gs_actor});
        EXPECT_EQ(static_cast<std::int8_t>(u8_at(gs_phase)), c.phase_after) << c.health;
        EXPECT_EQ(take(), c.meter ? GsEvents{c.meter} : GsEvents{}) << c.health;
        EXPECT_EQ(u32_at(gs_actor + 0x88), gs_tracked);
    }
    // In state 6 the call clears target words 0x78, 0x7C and 0x80 as well as 0x88, even though the
    // list word still names an object.
    put_u8(gs_actor + 0x34, 6);
    for (const std::uint32_t w : {0x78u, 0x7Cu, 0x80u}) put_u32(gs_actor + w, 9);
    call_at(0x002AAD94, {gs_object, gs_actor});
    for (const std::uint32_t w : {0x78u, 0x7Cu, 0x80u, 0x88u}) EXPECT_EQ(u32_at(gs_actor + w), 0u) << w;
}

TEST_F(TypeGStateRoutineTest, TrackPullsACloseLowObjectAndSkipsThePullWithoutOne) {
    // Where the previous test used 0 here for no pull, 101 lets the pull run; the remaining words
    // set its scaling.
    put_f32(0x800FC578, 101.0f);
    put_f32(0x800FC57C, 1.0f);
    put_f32(0x800FC580, 0.0f);
    put_f32(0x800FC584, 10.0f);
    put_f32(0x800FC588, 2.0f);
    put_f64(0x800FC590, 0.5);
    put_f32(gs_object + 8, 6.0f);
    put_f32(gs_object + 0x10, 8.0f);
    put_u32(0x801647A4, gs_tracked);
    call_at(0x002AAD94, {gs_object, gs_actor});
    // (6, 0, 8) has length 10: scaled to 10 it stays, then doubled in x and z.
    EXPECT_EQ(f32_at(gs_tracked + 0x1C), 12.0f);
    EXPECT_EQ(f32_at(gs_tracked + 0x20), 0.0f);
    EXPECT_EQ(f32_at(gs_tracked + 0x24), 16.0f);
    // Raising the tracked object's height to 1.0 stops the pull, so the velocity from the first
    // call stays as it was.
    put_f32(gs_tracked + 0xC, 1.0f);
    call_at(0x002AAD94, {gs_object, gs_actor});
    EXPECT_EQ(f32_at(gs_tracked + 0x1C), 12.0f) << "too high for the pull";

    // No object in the large-record list: the target words are cleared and nothing is pulled.
    put_u32(0x801647A4, 0);
    // A stale target left in 0x88 must be cleared when the list word is 0.
    put_u32(gs_actor + 0x88, gs_tracked);
    put_f32(gs_object + 8, 0.0f);
    put_f32(gs_object + 0x10, 0.0f);
    call_at(0x002AAD94, {gs_object, gs_actor});
    EXPECT_EQ(u32_at(gs_actor + 0x88), 0u);
    EXPECT_EQ(f32_at(gs_tracked + 0x1C), 12.0f);
}

TEST_F(TypeGStateRoutineTest, DecideRaisesAndClampsTheHitPhase) {
    fake(game::obj_float_step, [](std::uint8_t* r, MipsContext* c) { vexo::store_u32(r, vexo::arg_u32(c, 2) + 4, 0); });
    // The cycle byte at 0xCB must be nonzero; the last case sets it to 0, and then neither the
    // phase nor the log changes.
    put_u8(gs_actor + 0xCB, 1);
    put_f32(0x800FC59C, 0.0f);  // the approach never happens
    const std::pair<std::int8_t, std::int8_t> cases[] = {{-3, 0}, {-2, 0}, {-1, 0}, {0, 1},  {2, 3},
                                                         {3, 3},  {6, 6},  {7, 6},  {100, 6}};
    // Negative phases become 0, 0 and 2 go up by one, 3 and 6 stay, and 7 and 100 are clamped to
    // 6. Every call also draws rand and starts state 4.
    for (const auto& [before, after] : cases) {
        put_u8(gs_phase, static_cast<std::uint8_t>(before));
        call_at(0x002AB00C, {gs_object, gs_actor});
        EXPECT_EQ(static_cast<std::int8_t>(u8_at(gs_phase)), after) << int(before);
        EXPECT_EQ(take(), (GsEvents{"rand", "start 4"})) << int(before);
    }
    // In state 69 the phase is reset to 0 instead of being raised.
    put_u8(gs_actor + 0x34, 69);
    put_u8(gs_phase, 5);
    call_at(0x002AB00C, {gs_object, gs_actor});
    EXPECT_EQ(u8_at(gs_phase), 0);
    take();
    put_u8(gs_actor + 0xCB, 0);
    put_u8(gs_phase, 1);
    call_at(0x002AB00C, {gs_object, gs_actor});
    EXPECT_EQ(u8_at(gs_phase), 1);
    EXPECT_EQ(take(), GsEvents{});
}

TEST_F(TypeGStateRoutineTest, ApproachStartsByChanceWhenTheTargetIsInView) {
    put_f32(0x800FC5C8, 5000.0f);
    put_f32(0x800FC5CC, 1000.0f);
    put_u8(gs_actor + 0xCC, 0);  // blend factor 0: the chance is Q
    const struct {
        std::int32_t random, side;
        bool started;
    } cases[] = {{999, 1, true}, {1000, 1, false}, {10999, -1, true}, {5, 0, false}, {5, 2, false}};
    // Only side 1 or -1 can start state 72 and return 1; 0 and 2 never do. rand is drawn in every
    // case, and with these limits 999 and 10999 start while 1000 does not.
    for (const auto& c : cases) {
        random = c.random;
        side = c.side;
        call_at(0x002ABCA0, {gs_object, gs_actor});
        EXPECT_EQ(v0(), c.started ? 1u : 0u) << c.random << " " << c.side;
        EXPECT_EQ(take(), c.started ? (GsEvents{"rand", "start 72"}) : GsEvents{"rand"});
    }
}

TEST_F(TypeGStateRoutineTest, MoveWalksTowardTheTrackedObjectOrHome) {
    // Result record: 0 at offset 4 and the sensed angle 0.75 at offset 8. That angle appears in
    // the turn once an aim object is set.
    fake(game::obj_float_step, [](std::uint8_t* r, MipsContext* c) {
        vexo::store_u32(r, vexo::arg_u32(c, 2) + 4, 0);
        vexo::store_f32(r, vexo::arg_u32(c, 2) + 8, 0.75f);
    });
    std::vector<std::uint32_t> nearest_to;
    // Records the position each route lookup asks about and returns 0x10007. Its low half, 7, is
    // expected at actor+0x114, and the whole value at 0x8016AAF0.
    fake_at(gs_nearest, [&](std::uint8_t*, MipsContext* c) {
        nearest_to.push_back(vexo::arg_u32(c, 1));
        vexo::return_s32(c, 0x10007);
    });
    std::int32_t waypoint = 1;
    // Logs the float passed as the first stack argument and writes 1.0 through the second.
    // obj_angle_to_point halves that 1.0 into the 0.5 seen in the turn.
    fake(game::brain_next_waypoint, [&](std::uint8_t* r, MipsContext* c) {
        events.push_back("way " + std::to_string(std::bit_cast<float>(vexo::stack_arg_u32(r, c, 0))));
        const std::uint32_t out = vexo::stack_arg_u32(r, c, 1);
        vexo::store_f32(r, out, 1.0f);
        vexo::return_s32(c, waypoint);
    });
    fake(game::obj_angle_to_point, [](std::uint8_t*, MipsContext* c) {
        vexo::set_fpr_f32(c, 0, std::bit_cast<float>(vexo::arg_u32(c, 1)) * 0.5f);
    });
    fake(game::actor_tuning_by_prev, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.125f); });
    put_f32(0x800FC5A8, 0.0f);
    // Both 0x8013EBC8 and actor byte 0xCE are 3 here; the ToPoint test puts 1 in 0xCE for another
    // time slot.
    put_u32(0x8013EBC8, 3);
    put_u8(gs_actor + 0xCE, 3);
    put_u32(gs_actor + 0x88, gs_tracked);
    put_f32(gs_tracked + 0x10, 42.0f);
    put_f32(gs_object + 0x20, 9.0f);

    // Route toward the tracked object: the lookup gets its position at tracked+8, and the waypoint
    // call logs the 42 at tracked+0x10. The halved angle goes into the turn, the object's flag
    // word gains 0x20000, and its float at 0x20 drops from 9 to 0.
    call_at(0x002AB20C, {gs_object, gs_actor});
    EXPECT_EQ(nearest_to, std::vector<std::uint32_t>{gs_tracked + 8});
    EXPECT_EQ(u32_at(0x8016AAF0), 0x10007u);
    EXPECT_EQ(u16_at(gs_actor + 0x114), 7);
    EXPECT_EQ(take(), (GsEvents{"way 42.000000", "turn 0.125000 0.500000", "rand"}));
    EXPECT_EQ(u32_at(gs_object + 0x114) & 0x20000, 0x20000u);
    EXPECT_EQ(f32_at(gs_object + 0x20), 0.0f);

    // With an aim object it turns by the sensed angle.
    put_u32(gs_actor + 0x80, gs_tracked);
    // With actor+0x80 set there is no waypoint call, and the turn uses the sensed 0.75.
    call_at(0x002AB20C, {gs_object, gs_actor});
    EXPECT_EQ(take(), (GsEvents{"turn 0.125000 0.750000", "rand"}));

    // No route to the tracked object: back toward the set-up point once far enough.
    put_u32(gs_actor + 0x80, 0);
    waypoint = 0;
    nearest_to.clear();
    // With the home offset at 2.0, a second route toward the set-up point at actor+0xA0 is tried
    // and turned along; at 1.5 it is not.
    put_f32(0x800FC5A0, 4.0f);
    put_f32(gs_actor + 0xA0 + 8, 2.0f);
    call_at(0x002AB20C, {gs_object, gs_actor});
    EXPECT_EQ(nearest_to, (std::vector<std::uint32_t>{gs_tracked + 8, gs_actor + 0xA0}));
    EXPECT_EQ(take(), (GsEvents{"way 42.000000", "way 2.000000", "turn 0.125000 0.500000", "rand"}));
    put_f32(gs_actor + 0xA0 + 8, 1.5f);
    call_at(0x002AB20C, {gs_object, gs_actor});
    EXPECT_EQ(take(), (GsEvents{"way 42.000000", "rand"})) << "close to home";

    // Another time slot, or a state that forbids routes: no route work at all.
    put_u32(gs_actor + 0x3C, 0x400);
    nearest_to.clear();
    call_at(0x002AB20C, {gs_object, gs_actor});
    EXPECT_TRUE(nearest_to.empty());
    EXPECT_EQ(take(), GsEvents{"rand"});
}

TEST_F(TypeGStateRoutineTest, ToPointTurnsOnTheRouteAndArrivesNearThePoint) {
    fake(game::brain_next_waypoint, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    fake(game::obj_angle_to_point, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.25f); });
    fake(game::actor_tuning_by_prev, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.5f); });
    put_f32(0x800FC5AC, 3.0f);
    put_f32(0x800FC5B0, 4.0f);
    put_u32(0x8016AAF0, 5);
    put_u32(gs_actor + 0x80, 1);
    put_u32(gs_actor + 0x88, 1);
    put_f32(0x8016AB00, 2.0f);
    // The logged rate of 1.5 is three times the faked tuning of 0.5, and the angle is the faked
    // 0.25. With the point value at 2.0 the object arrives: it starts state 76, copies point index
    // 5 into actor+0x114 and clears 0x80 and 0x88.
    call_at(0x002AB9AC, {gs_object, gs_actor});
    EXPECT_EQ(take(), (GsEvents{"turn 1.500000 0.250000", "start 76"}));
    EXPECT_EQ(u16_at(gs_actor + 0x114), 5);
    EXPECT_EQ(u32_at(gs_actor + 0x80), 0u);
    EXPECT_EQ(u32_at(gs_actor + 0x88), 0u);
    // At 2.01, with byte 0xCE on 1, there is neither a turn nor a start.
    put_f32(0x8016AB00, 2.01f);
    put_u8(gs_actor + 0xCE, 1);
    call_at(0x002AB9AC, {gs_object, gs_actor});
    EXPECT_EQ(take(), GsEvents{}) << "another time slot and not yet near";
}

TEST_F(TypeGStateRoutineTest, RegenNeverPassesTheMaximum) {
    std::vector<std::uint32_t> channel;
    fake(game::gfx2d_set_subvalue, [&](std::uint8_t*, MipsContext* c) {
        channel = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
    });
    put_f32(0x800FC5B4, 0.25f);
    put_f32(0x800FC5B8, 10.0f);
    put_f32(0x800FC5BC, 100.0f);
    put_f32(0x800FC5C0, 3.0f);
    put_u32(gs_actor + 8, 1000);
    put_u8(gs_flagged, 3);
    put_u8(gs_spent, 1);
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 250}, {700, 950}, {750, 1000}, {800, 1000}, {1200, 1000}};
    // Each call adds a quarter of the 1000 maximum and caps the result at the maximum: 0 becomes
    // 250, 700 becomes 950, 750 and 800 stop at 1000, and 1200 is brought down to 1000. The
    // channel write is identical each time, and with 0xCB at 0 nothing starts.
    for (const auto& [before, after] : cases) {
        put_u32(gs_actor + 4, static_cast<std::uint32_t>(before));
        put_f32(gs_actor + 0x40, 2.5f);
        call_at(0x002ABAB8, {gs_object, gs_actor});
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(gs_actor + 4)), after) << before;
        EXPECT_EQ(channel, (std::vector<std::uint32_t>{0x8015B0A0, 2, 75}));
    }
    EXPECT_EQ(take(), GsEvents{});
    put_f32(gs_actor + 0x40, 3.5f);
    call_at(0x002ABAB8, {gs_object, gs_actor});
    EXPECT_EQ(take(), GsEvents{}) << "no cycle done";
    // Once the cycle byte is set, the routine starts state 76.
    put_u8(gs_actor + 0xCB, 1);
    call_at(0x002ABAB8, {gs_object, gs_actor});
    EXPECT_EQ(take(), GsEvents{"start 76"});
}

TEST_F(TypeGStateRoutineTest, WaitsCompareSignedBytesAndAfterCycleChooses) {
    const struct {
        std::int8_t cycles, threshold;
        bool starts;
    } waits[] = {{0, 0, true}, {1, 2, false}, {2, 2, true}, {-1, 0, false}, {0, -128, true}, {-128, 127, false}};
    // Both waits compare cycle byte 0xCB with gs_threshold as signed bytes and go on once cycles
    // reach the threshold. So 0 against -128 passes and -128 against 127 fails. 0x002ABBA4 starts
    // state 4, and 0x002ABC6C starts state 76.
    for (const auto& w : waits) {
        put_u8(gs_actor + 0xCB, static_cast<std::uint8_t>(w.cycles));
        put_u8(gs_threshold, static_cast<std::uint8_t>(w.threshold));
        call_at(0x002ABBA4, {gs_object, gs_actor});
        EXPECT_EQ(take(), w.starts ? GsEvents{"start 4"} : GsEvents{}) << int(w.cycles) << " " << int(w.threshold);
        call_at(0x002ABC6C, {gs_object, gs_actor});
        EXPECT_EQ(take(), w.starts ? GsEvents{"start 76"} : GsEvents{}) << int(w.cycles);
    }

    // Health 500 against a maximum of 1000 sits on the half share, and spent 1 is below flagged 2,
    // so the choice goes by state.
    put_f32(0x800FC5C4, 0.5f);
    put_u32(gs_actor + 8, 1000);
    put_u32(gs_actor + 4, 500);
    put_u8(gs_spent, 1);
    put_u8(gs_flagged, 2);
    const struct {
        std::uint8_t cycles, state, held;
        const char* started;
    } cases[] = {{0, 74, 0, nullptr},
                 {1, 74, 6, "start 73"},
                 {1, 75, 0, "start 73"},
                 {1, 10, 6, "start 26"},
                 {1, 10, 0, "start 6"}};
    // With no cycle nothing starts. States 74 and 75 lead to 73 whatever byte 0x36 holds; other
    // states lead to 26 when 0x36 is set and to 6 when it is 0.
    for (const auto& c : cases) {
        put_u8(gs_actor + 0xCB, c.cycles);
        put_u8(gs_actor + 0x34, c.state);
        put_u8(gs_actor + 0x36, c.held);
        call_at(0x002ABBD8, {gs_object, gs_actor});
        EXPECT_EQ(take(), c.started ? GsEvents{c.started} : GsEvents{}) << int(c.state);
    }
    put_u32(gs_actor + 4, 501);
    call_at(0x002ABBD8, {gs_object, gs_actor});
    EXPECT_EQ(take(), GsEvents{"start 4"}) << "health above the share";
    put_u32(gs_actor + 4, 500);
    // Spent equal to flagged leaves no uncounted flagged object, so state 4 starts, as it does for
    // high health.
    put_u8(gs_spent, 2);
    call_at(0x002ABBD8, {gs_object, gs_actor});
    EXPECT_EQ(take(), GsEvents{"start 4"}) << "no flagged object left";

    // 0x002AB88C clears the 0x8000 bit of the actor's first word and sets the float at 0x174 to
    // 1.0; the two routines called after it log nothing.
    put_u32(gs_actor, 0x8001);
    call_at(0x002AB88C, {gs_object, gs_actor});
    EXPECT_EQ(u32_at(gs_actor), 1u);
    EXPECT_EQ(f32_at(gs_actor + 0x174), 1.0f);
    for (const std::uint32_t empty : {0x002AB908u, 0x002AB990u}) call_at(empty, {gs_object, gs_actor});
    EXPECT_EQ(take(), GsEvents{});
}

}  // namespace
}  // namespace behaviour_test
