// The variant actor's locomotion: turning, climbing, idle animations, arrival by the
// target's kind, the animation request, the first cycle of state 5, the variant timer, and
// the standing, path pause and path animation states.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Runs the actor's per-frame locomotion step and its state helpers on fixed memory, with every
// callee replaced by a fake that records its arguments and returns a value the test chose. SetUp
// seeds the actor block, its type record and the constant table. Each test then sets the aim
// records `first` and `second`, the path element and memory bytes, calls `step()` or one helper,
// and compares the recorded lists. The start-entry fake writes the new state into the actor, so
// code after a start sees the state it started. The recorders accumulate, so `clear()` must run
// between cases.
constexpr std::uint32_t loco_object = 0x80300000;
// The actor block sits 0x180 bytes into the object, so object fields below 0x180, such as 0x114
// and 0xF8, never overlap actor fields.
constexpr std::uint32_t loco_actor = loco_object + 0x180;
constexpr std::uint32_t loco_sub = 0x80310000;
constexpr std::uint32_t loco_element = 0x80320000;
constexpr std::uint32_t loco_entry = 0x80330000;

// What the float step writes into each aim record.
struct LocoRecord {
    // A default record is kind 3 at distance 100. That is beyond every arrival distance seeded in
    // SetUp, even the doubled 18, so it never arrives.
    std::int32_t kind = 3;
    std::uint32_t target = 0;
    float angle = 0.0f;
    float vector_x = 0.0f, vector_y = 0.0f, vector_z = 0.0f;
    float distance = 100.0f;
};

// Turn limit and angle as the clamp step receives them: raw float bits in argument registers 2 and
// 3.
struct LocoTurn {
    float limit, angle;
};

class VariantLocomotionTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // The type record links the object to `loco_sub`. Tests set fields of that record at 0x18,
        // 0x8A, 0x9C and 0xAE.
        put_u32(loco_object + game::object::type_record, loco_sub);
        // Nonzero value at actor+0x04. The timer test shows that 0 here stops the timer from
        // re-arming.
        put_u32(loco_actor + 0x04, 256);
        put_u8(loco_actor + 0x34, 3);
        put_u8(loco_actor + 0x36, 0);
        // A cycle count of 1 lets state 5 go beyond its first-cycle behaviour. With 0, state 5
        // only turns.
        put_u8(loco_actor + 0xCB, 1);
        // An animation request for 32000 is never served, so the default request does nothing.
        put_u32(loco_actor + 0x194, 32000);
        put_f32(0x80104E78, 1.0f);
        // Turn limits of the walking and flying variants and of the two states.
        put_f32(0x800FBBA8, 0.1f);
        put_f32(0x800FBBAC, 0.2f);
        put_f32(0x800FBBB0, 0.5f);
        put_f32(0x800FBBB4, 10.0f);
        put_f32(0x800FBBB8, 3.0f);
        put_f64(0x800FBBC0, 0.25);
        put_f32(0x800FBBC8, 0.3f);
        put_f32(0x800FBBCC, 0.4f);
        put_f32(0x800FBB88, 20.0f);
        put_f32(0x800FBB8C, 0.6f);
        put_f32(0x800FBB90, 0.7f);
        put_f32(0x800FBB94, 0.5f);
        put_f32(0x800FBB80, 2.0f);
        put_f32(0x800FBB84, 1.0f);
        put_f64(0x800FBB98, 0.5);
        put_f32(0x800FBBA0, 0.3f);
        put_f32(0x800FBBA4, -0.3f);
        put_f32(0x800FBBD0, 0.5f);
        // Arrival distances: reference 5 (calm 6), target 7, lead 8, other 9.
        put_f32(0x800FBBD8, 5.0f);
        put_f32(0x800FBBDC, 6.0f);
        put_f32(0x800FBBE0, 7.0f);
        put_f32(0x800FBBD4, 8.0f);
        put_f32(0x800FBBE4, 9.0f);
        put_f64(0x800FBBE8, 0.5);
        // Variant timer: steep beyond +4 or -3, reset 50, re-armed between 10 and 20.
        put_f32(0x800FBA3C, 4.0f);
        put_f32(0x800FBA38, 3.0f);
        put_f32(0x800FBA40, 50.0f);
        put_f32(0x800FBA44, 10.0f);
        put_f32(0x800FBA48, 20.0f);
        // The variant timer starts at 30. A step that runs it leaves 29, so tests can tell whether
        // it ran.
        put_f32(loco_actor + 0x180, 30.0f);

        // Records argument 3 and the first stack argument of each float step. It writes `first` at
        // the pair buffer and `second` 0x44 bytes after it, so every step sees both aim records.
        fake(game::obj_float_step, [this](std::uint8_t* r, MipsContext* c) {
            sensed.push_back({vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 0)});
            const std::uint32_t pair = vexo::arg_u32(c, 2);
            write_record(r, pair, first);
            write_record(r, pair + 0x44, second);
        });
        // Only records each turn. The heading itself is never changed.
        fake(game::obj_clamp_step, [this](std::uint8_t*, MipsContext* c) {
            turns.push_back({std::bit_cast<float>(vexo::arg_u32(c, 2)), std::bit_cast<float>(vexo::arg_u32(c, 3))});
        });
        // Stores the started id into the state byte at actor+0x34 and points actor+0x30 at
        // `loco_entry`, as the real start would, so code after the start reads the new state and
        // entry.
        fake(game::obj_start_entry_by_id, [this](std::uint8_t* r, MipsContext* c) {
            started.push_back(vexo::arg_u32(c, 2));
            vexo::store_u8(r, loco_actor + 0x34, static_cast<std::uint8_t>(vexo::arg_u32(c, 2)));
            vexo::store_u32(r, loco_actor + 0x30, loco_entry);
        });
        // Writes `step_length` into the buffer's +0x18 float. The flying test reads this as the
        // length of the step.
        fake(game::obj_vector_delta,
             [this](std::uint8_t* r, MipsContext* c) { vexo::store_f32(r, vexo::arg_u32(c, 2) + 0x18, step_length); });
        // Returns `action`. When an attack is allowed, this value is the state that gets started.
        fake(game::actor_helper_b, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, action); });
        fake(game::actor_helper_c, [this](std::uint8_t*, MipsContext*) { ++random_turns; });
        // Returns the current path element. Setting `element` to 0 models a path with no element.
        fake(game::world_ref_elem,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(element)); });
        // Checks that the path is always advanced through the reference at actor+0x94.
        fake(game::world_ref_advance, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), loco_actor + 0x94);
            ++advances;
        });
        // Always returns 6. Tests expect that value at actor+0xCA after an animation is played.
        fake(game::obj_anim_pick, [this](std::uint8_t*, MipsContext* c) {
            picks.push_back({vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
            vexo::return_s32(c, 6);
        });
        // Records the list address and mask of each scan. It returns `scan_results` in turn by
        // call number, and 0 when the list is empty. For example, {70, 80} gives 70, then 80, then
        // 70 again.
        fake(game::obj_scan_masked_list, [this](std::uint8_t*, MipsContext* c) {
            scans.push_back({vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            vexo::return_s32(c, scan_results.empty() ? 0 : scan_results[(scans.size() - 1) % scan_results.size()]);
        });
    }
    // Fills only the fields the locomotion code reads: kind, target, angle, the vector at 0x18 to
    // 0x20 and the distance at 0x24. Bytes 0x0C to 0x17 are left as they were.
    static void write_record(std::uint8_t* r, std::uint32_t at, const LocoRecord& k) {
        vexo::store_u32(r, at + 0x00, static_cast<std::uint32_t>(k.kind));
        vexo::store_u32(r, at + 0x04, k.target);
        vexo::store_f32(r, at + 0x08, k.angle);
        vexo::store_f32(r, at + 0x18, k.vector_x);
        vexo::store_f32(r, at + 0x1C, k.vector_y);
        vexo::store_f32(r, at + 0x20, k.vector_z);
        vexo::store_f32(r, at + 0x24, k.distance);
    }
    void step() { call(game::actor_helper_d, {loco_object, loco_actor}); }
    // Resets the recorders only. The inputs (`first`, `second`, `element`, `scan_results`) and
    // `sensed` carry over between cases.
    void clear() {
        started.clear();
        turns.clear();
        picks.clear();
        scans.clear();
        random_turns = 0;
        advances = 0;
    }

    // Aim records written into every float step. Tests call `first` the faced reference and
    // `second` the target that carries the arrival kind and distance.
    LocoRecord first, second;
    float step_length = 0.0f;
    std::int32_t action = 0;
    std::uint32_t element = loco_element;
    // Results handed out by the scan fake in call order.
    std::vector<std::int32_t> scan_results;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sensed, picks, scans;
    std::vector<LocoTurn> turns;
    std::vector<std::uint32_t> started;
    int random_turns = 0, advances = 0;
};

// Each case yields exactly one turn. Its limit depends on the previous state, the current state,
// the distance and the hold flag. The angle is taken from `second` unless state flag 0x400
// switches it to `first`.
TEST_F(VariantLocomotionTest, WalkingVariantsTurnWithTheLimitOfTheirSituation) {
    struct Case {
        const char* what;
        std::int8_t previous, state;
        std::uint32_t actor_flags, state_flags;
        float distance, limit, angle;
    };
    second.angle = -1.5f;
    first.angle = 1.25f;
    // The "near in state 3" limit is the constant at 0x800FBB8C (0.6) times the double at
    // 0x800FBBC0 (0.25), which gives 0.15. A distance of 9 counts as near; 100 counts as far.
    const Case cases[] = {
        {"far", 0, 3, 0, 0, 100.0f, 0.1f, -1.5f},
        {"after state 2", 2, 3, 0, 0, 100.0f, 0.2f, -1.5f},
        {"after state -1", -1, 3, 0, 0, 100.0f, 0.1f, -1.5f},
        {"near", 0, 7, 0, 0, 9.0f, 0.3f, -1.5f},
        {"near in state 3", 1, 3, 0, 0, 9.0f, static_cast<float>(0.6f * 0.25), -1.5f},
        {"held", 0, 3, 0x400000, 0x400, 9.0f, 0.05f, -1.5f},
        {"state faces the reference", 0, 3, 0, 0x400, 9.0f, 0.3f, 1.25f},
        {"state faces the reference after 1", 1, 3, 0, 0x400, 9.0f, 0.4f, 1.25f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        put_u8(loco_actor + 0x36, static_cast<std::uint8_t>(k.previous));
        put_u8(loco_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u32(loco_actor + 0x00, k.actor_flags);
        put_u32(loco_actor + 0x3C, k.state_flags);
        second.distance = k.distance;
        step();
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_FLOAT_EQ(turns[0].limit, k.limit);
        EXPECT_EQ(turns[0].angle, k.angle);
    }
    // `sensed` is never cleared, so this checks the arguments of the very first float step.
    EXPECT_EQ(sensed.front(), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
    // Each step leaves bits 0x20000000 and 0x00020000 set in the object flags at 0x114.
    EXPECT_EQ(u32_at(loco_object + 0x114) & 0x20020000u, 0x20020000u);
}

// In state 2, the kind of `second` selects which arrival distance applies and which state starts
// on arrival. An actor that has not arrived starts 4 if alert or 3 if calm.
TEST_F(VariantLocomotionTest, ArrivalStartsTheStateOfTheTargetKind) {
    struct Case {
        const char* what;
        std::int32_t kind;
        std::uint8_t alert;
        std::uint32_t state_flags;
        float distance;
        std::uint16_t element_flags;
        std::vector<std::uint32_t> started;
        int advances;
    };
    // Stop mark 0x0001 in the element flags starts 11. Without it, arriving advances the path
    // instead. Alert byte 1 uses distance 5; byte 0 uses 6. State flag 0x400 doubles the
    // other-kind distance from 9 to 18.
    const Case cases[] = {
        {"path point with the stop mark", 4, 1, 0, 5.0f, 0x0001, {11}, 0},
        {"path point without it", 4, 1, 0, 5.0f, 0x0002, {}, 1},
        {"calm approach arrives farther out", 4, 0, 0, 6.0f, 0x0001, {11}, 0},
        {"path point not reached", 4, 1, 0, 5.5f, 0x0001, {4}, 0},
        {"calm approach not reached", 4, 0, 0, 6.5f, 0x0001, {3}, 0},
        {"target reached", 0, 0, 0, 7.0f, 0, {10}, 0},
        {"target not reached", 0, 0, 0, 7.5f, 0, {4}, 0},
        {"lead point reached", 7, 0, 0, 8.0f, 0, {13}, 0},
        {"other kind reached", 2, 0, 0, 9.0f, 0, {10}, 0},
        {"doubled arrival distance", 2, 0, 0x400, 18.0f, 0, {10}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        // Reset to state 2 each time, because the previous case's start changed the state byte.
        put_u8(loco_actor + 0x34, 2);
        put_u8(loco_actor + 0x37, k.alert);
        put_u32(loco_actor + 0x3C, k.state_flags);
        put_u16(loco_element + 0x14, k.element_flags);
        second.kind = k.kind;
        second.distance = k.distance;
        step();
        EXPECT_EQ(started, k.started);
        EXPECT_EQ(advances, k.advances);
    }
}

TEST_F(VariantLocomotionTest, PathWithoutElementIsSteppedOnAndSpecialTypeApproachesAlerted) {
    // With no path element there is no stop mark to read, so reaching the path point advances the
    // path.
    element = 0;
    second.kind = 4;
    second.distance = 5.0f;
    step();
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(advances, 1);

    clear();
    // With object+0xF8 at 300, the calm distance of 6 no longer applies, even though the alert
    // byte is 0. So 5.5 is beyond the reference distance 5, and the actor approaches with state 4
    // instead of arriving.
    put_u16(loco_object + 0xF8, 300);
    second.distance = 5.5f;
    step();
    EXPECT_EQ(started, (std::vector<std::uint32_t>{4}));
}

// For kind 1, sub+0xAE chooses between state 6 (nonzero) and state 4 (zero). Actor flag 0x400000
// prevents either start.
TEST_F(VariantLocomotionTest, ChaseStartsUnlessHeldAndFleeingUsesStateSix) {
    second.kind = 1;
    put_u16(loco_sub + 0xAE, 1);
    step();
    EXPECT_EQ(started, (std::vector<std::uint32_t>{6}));

    clear();
    put_u16(loco_sub + 0xAE, 0);
    step();
    EXPECT_EQ(started, (std::vector<std::uint32_t>{4}));

    clear();
    put_u32(loco_actor + 0x00, 0x400000);
    step();
    EXPECT_TRUE(started.empty());
}

TEST_F(VariantLocomotionTest, LeadArrivalWhileBlendingShiftsTheStepStart) {
    // A lead point (kind 7) at distance 1 with vector (4, 0, -2).
    second = {7, 0, 0.0f, 4.0f, 0.0f, -2.0f, 1.0f};
    put_u32(loco_object + 0x114, 0x400);
    put_f32(loco_actor + 0x54, 10.0f);
    put_f32(loco_actor + 0x5C, 20.0f);
    step();
    EXPECT_EQ(started, (std::vector<std::uint32_t>{13}));
    // The expected 12 and 19 equal 10 + 4/2 and 20 + (-2)/2, which is half the record's x and z
    // components added to the step start at actor+0x54 and 0x5C.
    EXPECT_EQ(f32_at(loco_actor + 0x54), 12.0f);
    EXPECT_EQ(f32_at(loco_actor + 0x5C), 19.0f);
    EXPECT_EQ(random_turns, 0) << "state 13 takes no random turn";
}

// The request flag is at actor+0x190, the id at 0x194 and the served marker at 0x198. Id 32000
// leaves the flag set and picks nothing.
TEST_F(VariantLocomotionTest, AnimationRequestIsServedOnceAnd32000Never) {
    put_u32(loco_actor + 0x190, 1);
    put_u32(loco_actor + 0x194, 32000);
    put_u8(loco_actor + 0xCA, 0xFE);
    step();
    EXPECT_EQ(u32_at(loco_actor + 0x190), 1u);
    EXPECT_EQ(u32_at(loco_actor + 0x198), 0u);
    EXPECT_TRUE(picks.empty());

    put_u32(loco_actor + 0x194, 4321);
    // Actor flag bit 1 is set so the test can check that serving the request clears it.
    put_u32(loco_actor + 0x00, 0x1);
    step();
    EXPECT_EQ(u32_at(loco_actor + 0x190), 0u);
    EXPECT_EQ(u32_at(loco_actor + 0x198), 1u);
    // The pick receives the id and the byte at 0xCA sign-extended: 0xFE becomes 0xFFFFFFFE. The
    // pick's result 6 replaces it.
    EXPECT_EQ(picks, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{4321, 0xFFFFFFFE}}));
    EXPECT_EQ(u8_at(loco_actor + 0xCA), 6u);
    EXPECT_EQ(u16_at(loco_actor + 0xC8), 4321u);
    EXPECT_EQ(u8_at(loco_actor + 0xCB), 0u);
    EXPECT_EQ(u32_at(loco_actor + 0x00) & 1u, 0u);

    // The flag was cleared by serving, so the next step picks nothing.
    picks.clear();
    step();
    EXPECT_TRUE(picks.empty());
}

// State 10 scans a list chosen by the variant index at actor+0x187, using the mask at sub+0x8A. A
// positive result plays that animation and restarts the cycle count. -1 restarts without playing.
// 0 does neither. Index 3 scans nothing at all.
TEST_F(VariantLocomotionTest, IdleStatePicksFromTheVariantListAndIndexThreePicksNothing) {
    put_u16(loco_sub + 0x8A, 0x0042);
    struct Case {
        std::int8_t index;
        std::int32_t scanned;
        std::uint32_t list;
        bool played, restarted;
    };
    for (const Case& k : {Case{0, 777, 0x80106E80, true, true}, Case{2, -1, 0x80106EE0, false, true},
                          Case{0, 0, 0x80106E80, false, false}, Case{3, 777, 0, false, false}}) {
        SCOPED_TRACE(int(k.index));
        clear();
        second.distance = 1.0f;
        second.kind = 2;
        put_u8(loco_actor + 0x34, 10);
        put_u8(loco_actor + 0xCB, 2);
        put_u16(loco_actor + 0xC8, 11);
        put_u8(loco_actor + 0x187, static_cast<std::uint8_t>(k.index));
        scan_results = {k.scanned};
        step();
        if (k.list != 0) {
            EXPECT_EQ(scans, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{k.list, 0x42}}));
        } else {
            EXPECT_TRUE(scans.empty());
        }
        // Every case leaves these three object bytes at 0, 1 and 1, whatever the scan returned.
        EXPECT_EQ(u8_at(loco_object + 0x122), 0u);
        EXPECT_EQ(u8_at(loco_object + 0x123), 1u);
        EXPECT_EQ(u8_at(loco_object + 0x137), 1u);
        EXPECT_EQ(u16_at(loco_actor + 0xC8), k.played ? 777u : 11u);
        EXPECT_EQ(picks.size(), k.played ? 1u : 0u);
        EXPECT_EQ(u8_at(loco_actor + 0xCB), k.restarted ? 0u : 2u);
    }
}

// With cycle count 0, state 5 turns and takes one random turn but starts nothing and leaves the
// animation request pending.
TEST_F(VariantLocomotionTest, FirstCycleOfStateFiveOnlyTurnsAttacksAndTurnsAtRandom) {
    put_u8(loco_actor + 0x34, 5);
    put_u8(loco_actor + 0xCB, 0);
    put_u32(loco_actor + 0x190, 1);
    put_u32(loco_actor + 0x194, 55);
    second.kind = 0;
    second.distance = 1.0f;
    step();
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(turns.size(), 1u);
    EXPECT_EQ(random_turns, 1);
    EXPECT_EQ(u32_at(loco_actor + 0x190), 1u);

    clear();
    // With cycle count 1, the kind-0 target at distance 1 arrives, starting state 10, and the
    // pending request flag is cleared.
    put_u8(loco_actor + 0xCB, 1);
    step();
    EXPECT_EQ(started, (std::vector<std::uint32_t>{10}));
    EXPECT_EQ(u32_at(loco_actor + 0x190), 0u);
}

// A reference target in `first`, faced within an angle of 0.5 either way, starts the state
// returned by helper b. It sets actor+0x35 to 0xFF and ends the step before the random turn and
// the variant timer.
TEST_F(VariantLocomotionTest, AttackInReachOfTheFacedReferenceEndsTheStep) {
    first.target = 0x80350000;
    first.angle = -0.5f;
    action = 15;
    second.distance = 1.0f;
    second.kind = 0;
    step();
    EXPECT_EQ(started, (std::vector<std::uint32_t>{15}));
    EXPECT_EQ(u8_at(loco_actor + 0x35), 0xFFu);
    EXPECT_EQ(random_turns, 0);
    EXPECT_EQ(f32_at(loco_actor + 0x180), 30.0f) << "the variant timer does not run";

    // Just outside the angle bound, the attack is skipped and the kind-0 arrival starts state 10.
    for (float angle : {0.51f, -0.51f}) {
        clear();
        first.angle = angle;
        step();
        EXPECT_EQ(started, (std::vector<std::uint32_t>{10}));
    }
    clear();
    // A default `first` has target 0, so there is nothing to attack.
    first = {};
    step();
    EXPECT_EQ(started, (std::vector<std::uint32_t>{10})) << "no reference object, no attack";
}

TEST_F(VariantLocomotionTest, FlyingVariantsClimbWithinTheirLimitAndVariantTwoTilts) {
    std::vector<std::vector<float>> limited, approached;
    float climb = 0.0f;
    // Records f12, f14 and argument 2 of each call, and returns `climb` in f0.
    fake(game::math_limit, [&](std::uint8_t*, MipsContext* c) {
        limited.push_back({vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14), std::bit_cast<float>(vexo::arg_u32(c, 2))});
        vexo::set_fpr_f32(c, 0, climb);
    });
    fake(game::math_approach, [&](std::uint8_t*, MipsContext* c) {
        approached.push_back({vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14), std::bit_cast<float>(vexo::arg_u32(c, 2))});
        vexo::set_fpr_f32(c, 0, 0.125f);
    });
    // The object's current vertical speed at +0x20, which is the first value the limit call
    // receives.
    put_f32(loco_object + 0x20, -0.75f);
    put_f32(loco_actor + 0x160, 0.0625f);
    step_length = 3.0f;
    // Kind 4 at distance 25, facing 0.9, with a vertical vector of 6.
    second = {4, 0, 0.9f, 0.0f, 6.0f, 0.0f, 25.0f};

    climb = 5.0f;
    put_u8(loco_actor + 0x187, 1);
    step();
    // The limit call gets the current speed, the vector's y value and 1.5.
    EXPECT_EQ(limited, (std::vector<std::vector<float>>{{-0.75f, 6.0f, 1.5f}}));
    EXPECT_EQ(f32_at(loco_object + 0x20), 1.0f);
    EXPECT_TRUE(approached.empty());
    ASSERT_EQ(turns.size(), 1u);
    // A distance of 25 is beyond the turning distance, so one turn is made with limit 0.6.
    EXPECT_FLOAT_EQ(turns[0].limit, 0.6f);
    EXPECT_EQ(turns[0].angle, 0.9f);
    EXPECT_EQ(started.front(), 3u) << "a calm approach toward the path";

    struct Case {
        float climb, vy, tilt_target;
    };
    // Each case gives the climb returned by the limit call, the vertical speed then stored, and
    // the tilt target passed to the approach call.
    for (const Case& k : {Case{-5.0f, -2.0f, 0.3f}, Case{0.4f, 0.4f, -0.2f}, Case{1.5f, 1.5f, -0.3f}}) {
        clear();
        limited.clear();
        approached.clear();
        climb = k.climb;
        put_u8(loco_actor + 0x187, 2);
        put_f32(loco_actor + 0x160, 0.0625f);
        second.distance = 20.0f;
        step();
        EXPECT_EQ(f32_at(loco_object + 0x20), k.vy);
        ASSERT_EQ(approached.size(), 1u);
        EXPECT_EQ(approached[0][0], 0.0625f);
        EXPECT_FLOAT_EQ(approached[0][1], k.tilt_target);
        // The step of the approach is passed as this fixed bit pattern.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(approached[0][2]), 0x3D8EFA36u);
        // The approach result is stored back as the actor's tilt.
        EXPECT_EQ(f32_at(loco_actor + 0x160), 0.125f);
        EXPECT_TRUE(turns.empty()) << "not beyond the turning distance";
    }
}

// Calls the variant timer directly, with a pair buffer whose +0x60 float carries the climb.
class VariantActorTimerTest : public VariantLocomotionTest {
protected:
    void SetUp() override {
        VariantLocomotionTest::SetUp();
        // Records the range of each re-arm draw and always returns 12.5.
        fake(game::math_rand_range, [this](std::uint8_t*, MipsContext* c) {
            ranges.push_back({vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14)});
            vexo::set_fpr_f32(c, 0, 12.5f);
        });
    }
    void run(float climb) {
        put_f32(loco_pair + 0x60, climb);
        call(game::actor_a_variant_timer, {loco_object, loco_actor, loco_pair});
    }
    static constexpr std::uint32_t loco_pair = 0x80340000;
    std::vector<std::vector<float>> ranges;
};

// Outside state 4, the timer counts down and stops at 0 without re-arming. In state 4 it counts
// from 1.5 to 0.5, and on the run that reaches zero it draws a new time in [10, 20] and starts
// state 39.
TEST_F(VariantActorTimerTest, ReArmsOnlyInStateFourAtZero) {
    put_u8(loco_actor + 0x185, 1);
    for (std::int8_t state : {3, 5, 10, -1}) {
        put_u8(loco_actor + 0x34, static_cast<std::uint8_t>(state));
        put_f32(loco_actor + 0x180, 0.5f);
        run(0.0f);
        EXPECT_EQ(f32_at(loco_actor + 0x180), 0.0f) << int(state);
    }
    EXPECT_TRUE(ranges.empty());
    EXPECT_TRUE(started.empty());

    put_u8(loco_actor + 0x34, 4);
    put_f32(loco_actor + 0x180, 1.5f);
    run(0.0f);
    EXPECT_EQ(f32_at(loco_actor + 0x180), 0.5f);
    EXPECT_TRUE(ranges.empty());
    run(0.0f);
    EXPECT_EQ(ranges, (std::vector<std::vector<float>>{{10.0f, 20.0f}}));
    EXPECT_EQ(f32_at(loco_actor + 0x180), 12.5f);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{39}));
}

// The variant index and the availability bytes at 0x184 and 0x185 decide whether re-arming starts
// state 41. Hit points of 0 prevent re-arming entirely.
TEST_F(VariantActorTimerTest, ReArmingChangesVariantByIndexAndAvailability) {
    struct Case {
        std::int8_t index;
        std::uint8_t byte0, byte1;
        std::uint32_t hit_points;
        std::vector<std::uint32_t> started;
        bool armed;
    };
    // Index 1 starts 41 only when byte 0x184 is set. Indices 0 and 2 start nothing, but the timer
    // re-arms in every case with hit points.
    const Case cases[] = {{0, 0, 0, 256, {}, true},
                          {1, 1, 0, 256, {41}, true},
                          {1, 0, 1, 256, {}, true},
                          {2, 1, 1, 256, {}, true},
                          {0, 1, 1, 0, {}, false}};
    for (const Case& k : cases) {
        started.clear();
        ranges.clear();
        put_u8(loco_actor + 0x34, 4);
        put_u8(loco_actor + 0x187, static_cast<std::uint8_t>(k.index));
        put_u8(loco_actor + 0x184, k.byte0);
        put_u8(loco_actor + 0x185, k.byte1);
        put_u32(loco_actor + 0x04, k.hit_points);
        put_f32(loco_actor + 0x180, 0.0f);
        run(0.0f);
        EXPECT_EQ(started, k.started) << int(k.index);
        EXPECT_EQ(ranges.size(), k.armed ? 1u : 0u);
    }
}

// A climb beyond +4 or below -3 resets the timer to 50 and starts state 39. The limits themselves
// are not steep and only count down by 1.
TEST_F(VariantActorTimerTest, SteepClimbResetsAndBlendingStopsTheTimer) {
    struct Case {
        float climb;
        bool steep;
    };
    put_u8(loco_actor + 0x185, 1);
    for (const Case& k : {Case{4.0f, false}, Case{4.5f, true}, Case{-3.0f, false}, Case{-3.5f, true}}) {
        started.clear();
        put_u8(loco_actor + 0x34, 3);
        put_f32(loco_actor + 0x180, 30.0f);
        run(k.climb);
        EXPECT_EQ(f32_at(loco_actor + 0x180), k.steep ? 50.0f : 29.0f) << k.climb;
        EXPECT_EQ(started, k.steep ? std::vector<std::uint32_t>{39} : std::vector<std::uint32_t>{});
    }

    // Object flag 0x400 freezes the timer, even for a steep climb of 10. State flag 0x10000 lets
    // it run again while 0x400 stays set.
    put_u32(loco_object + 0x114, 0x400);
    put_f32(loco_actor + 0x180, 30.0f);
    run(10.0f);
    EXPECT_EQ(f32_at(loco_actor + 0x180), 30.0f);
    put_u32(loco_actor + 0x3C, 0x10000);
    run(0.0f);
    EXPECT_EQ(f32_at(loco_actor + 0x180), 29.0f);
}

// Standing: turn limits 0.5 / 0.6; standing animations end after 2 + 0.5 x (blend x 0.25) cycles.
class VariantStandTest : public VariantLocomotionTest {
protected:
    void SetUp() override {
        VariantLocomotionTest::SetUp();
        put_f32(0x800FBC04, 0.5f);
        put_f32(0x800FBC08, 0.6f);
        put_f64(0x800FBC10, 0.25);
        put_f32(0x800FBC18, 0.5f);
        put_f32(0x800FBC1C, 2.0f);
        // The entry's +0x14 float, which a variant change copies into actor+0xC4.
        put_f32(loco_entry + 0x14, 1.75f);
        // A turn angle distinct from `second`'s, to show that standing faces `first`.
        first.angle = 0.3f;
    }
};

TEST_F(VariantStandTest, StandingAnimationsEndAfterTheirCyclesAndOthersWalkOn) {
    std::vector<std::uint32_t> walked;
    // Replaces the locomotion step so that walking on can be counted without running it.
    fake(game::actor_helper_d, [&](std::uint8_t*, MipsContext* c) { walked.push_back(vexo::arg_u32(c, 1)); });
    struct Case {
        std::int16_t anim;
        std::uint8_t blend, cycles;
        bool ends, walks;
    };
    // Blend 40: limit trunc(10 x 0.5 + 2) = 7.
    for (const Case& k :
         {Case{4500, 40, 7, true, false}, Case{4554, 40, 6, false, false}, Case{4555, 40, 6, false, true},
          Case{4499, 0, 0, false, false}, Case{4520, 0, 2, true, false}}) {
        // Ids 4500 to 4554 are standing animations that end, starting 10, when the cycle count
        // reaches the limit. 4555 walks on and 4499 does neither. With blend 0, the limit is
        // trunc(0 + 2) = 2.
        SCOPED_TRACE(k.anim);
        clear();
        walked.clear();
        put_u8(loco_actor + 0x34, 3);
        put_u16(loco_actor + 0xC8, static_cast<std::uint16_t>(k.anim));
        put_u8(loco_actor + 0xCC, k.blend);
        put_u8(loco_actor + 0xCB, k.cycles);
        call(game::actor_a_stand, {loco_object, loco_actor});
        EXPECT_EQ(started, k.ends ? std::vector<std::uint32_t>{10} : std::vector<std::uint32_t>{});
        EXPECT_EQ(walked.size(), k.walks ? 1u : 0u);
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_EQ(turns[0].limit, 0.5f);
        EXPECT_EQ(turns[0].angle, 0.3f);
        EXPECT_EQ(random_turns, 1);
    }
    // Standing's last float step passes 0 and 1.
    EXPECT_EQ(sensed.back(), (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
}

// Coming from state 1 with actor flag 0x8000, the change picks the first variant that is both
// available (bytes 0x184 to 0x186) and has a field in sub+0x9C.
TEST_F(VariantStandTest, VariantChangeStartsWithTheFirstAvailableVariant) {
    put_u8(loco_actor + 0x36, 1);
    put_u32(loco_actor + 0x00, 0x8000);
    put_u8(loco_actor + 0x184, 0);
    put_u8(loco_actor + 0x185, 1);
    put_u8(loco_actor + 0x186, 1);
    put_u16(loco_sub + 0x9C, 0x7C00);
    // This start also clears the actor flags, which lets the test show that the stand code puts
    // 0x8000 back.
    fake(game::obj_start_entry_by_id, [this](std::uint8_t* r, MipsContext* c) {
        started.push_back(vexo::arg_u32(c, 2));
        vexo::store_u8(r, loco_actor + 0x34, 19);
        vexo::store_u32(r, loco_actor + 0x30, loco_entry);
        vexo::store_u32(r, loco_actor + 0x00, 0);
    });
    call(game::actor_a_stand, {loco_object, loco_actor});
    // The variant change turns with limit 0.6 instead of 0.5.
    EXPECT_EQ(turns[0].limit, 0.6f);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{19}));
    EXPECT_EQ(u32_at(loco_actor + 0x00), 0x8000u);
    EXPECT_EQ(u8_at(loco_actor + 0x35), 19u);
    EXPECT_EQ(f32_at(loco_actor + 0xC4), 1.75f);
    EXPECT_EQ(random_turns, 1);

    // Variant 1 is available but its field is empty, variant 2 has a field but is not available.
    clear();
    put_u16(loco_sub + 0x9C, 0x001F | 0x7C00);
    put_u8(loco_actor + 0x186, 0);
    put_u16(loco_actor + 0xC8, 4500);
    put_u8(loco_actor + 0xCB, 9);
    call(game::actor_a_stand, {loco_object, loco_actor});
    // With no variant usable, the standing animation 4500 at 9 cycles simply ends and starts 10.
    EXPECT_EQ(started, (std::vector<std::uint32_t>{10}));
}

// Pause: turn limits 0.2 / 0.3; pause time = element float x 2.
class VariantPathPauseTest : public VariantLocomotionTest {
protected:
    void SetUp() override {
        VariantLocomotionTest::SetUp();
        put_f32(0x800FBBF8, 0.2f);
        put_f32(0x800FBBFC, 0.3f);
        put_f32(0x800FBC00, 2.0f);
        // Previous state 7. Ending the pause starts this state again.
        put_u8(loco_actor + 0x36, 7);
        put_u8(loco_actor + 0x34, 12);
    }
    // Sets the element's pause value at +0x34 and the time in state at actor+0x40, then calls the
    // pause state.
    void run(float pause, float time) {
        clear();
        put_f32(loco_element + 0x34, pause);
        put_f32(loco_actor + 0x40, time);
        call(game::actor_a_path_pause, {loco_object, loco_actor});
    }
};

// A pause value of 3 lasts 6, so time 6 still pauses and 6.5 ends it, which starts state 7 and
// advances the path. A value of -1 is open-ended only when sub+0x18 has bit 0x10000000; otherwise
// it ends at once.
TEST_F(VariantPathPauseTest, PauseEndsAfterItsTimeUnlessOpenEnded) {
    struct Case {
        float pause, time;
        std::uint32_t sub_flags;
        bool ends;
    };
    for (const Case& k : {Case{3.0f, 6.0f, 0, false}, Case{3.0f, 6.5f, 0, true}, Case{-1.0f, 0.0f, 0x10000000, false},
                          Case{-1.0f, 0.0f, 0, true}}) {
        put_u32(loco_sub + 0x18, k.sub_flags);
        run(k.pause, k.time);
        EXPECT_EQ(started, k.ends ? std::vector<std::uint32_t>{7} : std::vector<std::uint32_t>{})
            << k.pause << " " << k.time;
        EXPECT_EQ(advances, k.ends ? 1 : 0);
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_EQ(turns[0].limit, 0.2f);
    }
    // Even without an element, the pause still turns once.
    element = 0;
    run(0.0f, 100.0f);
    EXPECT_TRUE(started.empty()) << "no path element, no pause to end";
    EXPECT_EQ(turns.size(), 1u);
}

// When the pause ends, the element's id at +0x1A becomes the animation request. 32000 is stored
// but never picked. 0 leaves the request alone. 8100 is served in the same call, so the flag is
// cleared, the served marker set, 0xCA takes the pick result and actor flag bit 1 is cleared.
TEST_F(VariantPathPauseTest, EndOfPausePlaysTheElementAnimation) {
    put_u32(loco_actor + 0x00, 0x1);
    put_u16(loco_element + 0x1A, 32000);
    put_u32(loco_actor + 0x194, 5);
    run(0.0f, 1.0f);
    EXPECT_EQ(u32_at(loco_actor + 0x194), 32000u);
    EXPECT_TRUE(picks.empty());

    put_u16(loco_element + 0x1A, 0);
    put_u32(loco_actor + 0x194, 5);
    run(0.0f, 1.0f);
    EXPECT_EQ(u32_at(loco_actor + 0x194), 5u);
    EXPECT_EQ(u32_at(loco_actor + 0x198), 0u);

    put_u16(loco_element + 0x1A, 8100);
    run(0.0f, 1.0f);
    EXPECT_EQ(u32_at(loco_actor + 0x194), 8100u);
    EXPECT_EQ(u32_at(loco_actor + 0x198), 1u);
    EXPECT_EQ(u16_at(loco_actor + 0xC8), 8100u);
    EXPECT_EQ(u8_at(loco_actor + 0xCA), 6u);
    EXPECT_EQ(u8_at(loco_actor + 0xCB), 0u);
    EXPECT_EQ(u32_at(loco_actor + 0x00), 0u);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{7}));
}

// The pick scans a first list with the mask at element+0x16 and a second with the mask at +0x18.
// When both find something, a random draw chooses: 1500 and -999 give the second result and 2501
// the first. The case names read these as draws 500 and 501. A list that is not found (-1) yields
// to the other list, and index 3 returns 0 without scanning.
TEST_F(VariantLocomotionTest, PathAnimationPickCombinesTheTwoLists) {
    std::int32_t drawn = 0;
    // Returns `drawn` as the random value.
    fake(game::math_rand, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, drawn); });
    struct Case {
        const char* what;
        std::int8_t index;
        std::uint16_t first_mask, second_mask;
        std::vector<std::int32_t> scanned;
        std::int32_t rand;
        std::int32_t result;
    };
    const Case cases[] = {
        {"nothing found", 0, 1, 1, {-1, -1}, 0, 0},
        {"no masks", 0, 0, 0, {}, 0, 0},
        {"first only", 1, 1, 0, {70}, 0, 70},
        {"second only", 2, 0, 1, {80}, 0, 80},
        {"second not found", 0, 1, 1, {70, -1}, 0, 70},
        {"both, draw 500", 0, 1, 1, {70, 80}, 1500, 80},
        {"both, draw 501", 0, 1, 1, {70, 80}, 2501, 70},
        {"both, negative draw", 0, 1, 1, {70, 80}, -999, 80},
        {"index 3", 3, 1, 1, {70, 80}, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        scan_results = k.scanned;
        drawn = k.rand;
        put_u8(loco_actor + 0x187, static_cast<std::uint8_t>(k.index));
        put_u16(loco_element + 0x16, k.first_mask);
        put_u16(loco_element + 0x18, k.second_mask);
        call(game::actor_a_path_anim_pick, {loco_object, loco_actor});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), k.result);
        if (k.index == 3) {
            EXPECT_TRUE(scans.empty());
        }
    }
    // Index 1 scans lists 0x80106EB0 and 0x80106F40, each with mask 1, in that order.
    clear();
    scan_results = {70, 80};
    put_u8(loco_actor + 0x187, 1);
    call(game::actor_a_path_anim_pick, {loco_object, loco_actor});
    EXPECT_EQ(scans, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x80106EB0, 1}, {0x80106F40, 1}}));
}

}  // namespace
}  // namespace behaviour_test
