// The held object type: following its holder's grip, dropping the link and rolling, the
// throw, the strike on the watched object and the model matrix.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Calls the held object's routines at their addresses, namely the follow step, the link-drop and
// rolling step, the throw, the strike and the model matrix, plus its set-up and accessors. SetUp
// links the actor to a holder through actor +0x160 and fills the constant words these routines
// read. It then fakes the math and random calls so that results are exact: sine and cosine are
// computed natively, range draws return their midpoint and are counted, and animation starts are
// logged by entry id. holder_playing sets the holder's animation slot, length, time and state
// before a follow call, and most tests assert on actor and object words afterwards.
constexpr std::uint32_t held_object = 0x80300000;
constexpr std::uint32_t held_actor = held_object + 0x180;
constexpr std::uint32_t held_holder = 0x80301000;
constexpr std::uint32_t held_target = 0x80302000;
// Placed at 0x80126FF0 by the strike test, which reads its first byte as the object's class.
constexpr std::uint32_t held_watched = 0x80303000;
// A byte written by several routines: 0 after following without a holder and after the link-drop
// step with a holder, 2 after the step without a holder and after 0x002A15A4.
constexpr std::uint32_t held_flag = 0x801271E4;

class HeldObjectTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(held_actor + 0x160, held_holder);
        put_f32(0x80104E78, 2.0f);
        // Carry: starts at a quarter of the animation, turns back after half of it.
        put_f64(0x800FC150, 0.5);
        put_f64(0x800FC158, 0.25);
        put_f64(0x800FC160, 0.25);
        put_f32(0x800FC168, 0.8f);
        put_f64(0x800FC170, 0.5);
        put_f32(0x800FC178, 0.125f);
        put_f32(0x800FC17C, 0.0625f);
        // Grips: points (0, 10, 0) and (0, 20, 0) of joints 1 and 2.
        put_u32(0x80108160, 1);
        put_f32(0x80108168, 10.0f);
        put_u32(0x80108170, 2);
        put_f32(0x80108178, 20.0f);
        // Throw.
        put_f32(0x800FC180, 2.0f);
        put_f64(0x800FC188, 0.5);
        put_f32(0x800FC190, 3.0f);
        put_f32(0x800FC194, 4.0f);
        put_f32(0x800FC198, 0.25f);
        put_f32(0x800FC19C, 0.75f);
        put_f64(0x800FC1A0, 2.0);
        put_f32(0x800FC1A8, 5.0f);
        put_f32(0x800FC1AC, 6.0f);
        put_f32(0x800FC1B0, 1.0f);
        put_f32(0x800FC1B4, 0.0f);
        put_f32(0x801271E8, -10.0f);
        put_f32(0x800FA388, 1.0f);  // the diagonal of a translation matrix

        // Logs the third argument, the entry id, so cases compare lists such as {2} or {0}.
        fake(game::obj_start_entry_by_id,
             [this](std::uint8_t*, MipsContext* c) { started.push_back(vexo::arg_u32(c, 2)); });
        // util_1361 always yields 1.0, and util_float_1362 yields 1.0 for the held object and 2.0
        // for any other argument.
        fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 1.0f); });
        fake(game::util_float_1362, [](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, vexo::arg_u32(c, 0) == held_object ? 1.0f : 2.0f);
        });
        // The lookup must be asked with 10000 as its second argument. Its answer decides the carry
        // case: only an answer equal to the holder's slot at +0x11C moves the object.
        fake(game::obj_anim_pick, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), 10000u);
            vexo::return_s32(c, carry_index);
        });
        fake(game::sinf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        // Draws return the middle of their range, and are counted.
        fake(game::math_rand_range, [this](std::uint8_t*, MipsContext* c) {
            ++draws;
            vexo::set_fpr_f32(c, 0, (vexo::fpr_f32(c, 12) + vexo::fpr_f32(c, 14)) / 2.0f);
        });
    }

    // The holder plays its animation at index 4, of length 100, at time `time`.
    void holder_playing(std::int32_t index, float time, std::int8_t state) {
        // carry_index is what the faked lookup returns, so index 4 matches the slot written just
        // below and any other index does not; state 21 is the throwing state in these cases.
        carry_index = index;
        put_u16(held_holder + 0x11C, 4);
        put_u16(held_holder + 0x120, 100);
        put_f32(held_holder + 0x118, time);
        put_u8(held_holder + 0x1B4, static_cast<std::uint8_t>(state));
    }

    // Copies byte by byte through u8_at so two snapshots compare every byte of the object,
    // including its actor record.
    std::vector<std::uint8_t> snapshot(std::uint32_t from, std::uint32_t size) const {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i = 0; i < size; ++i) bytes.push_back(u8_at(from + i));
        return bytes;
    }

    // The default of 4 matches the slot holder_playing writes, so the carry animation counts as
    // playing unless a test changes it.
    std::int32_t carry_index = 4;
    int draws = 0;
    std::vector<std::uint32_t> started;
};

TEST_F(HeldObjectTest, FollowingWithoutAHolderOnlyMarksTheFlag) {
    put_u32(held_actor + 0x160, 0);
    put_u8(held_flag, 2);
    // The 872-byte snapshot proves the routine writes nothing to the object or actor; only the
    // flag byte drops from 2 to 0 and no animation starts.
    const auto before = snapshot(held_object, 872);
    call_at(0x002A1110, {held_object, held_actor});
    EXPECT_EQ(u8_at(held_flag), 0);
    EXPECT_EQ(snapshot(held_object, 872), before);
    EXPECT_TRUE(started.empty());
}

TEST_F(HeldObjectTest, OnlyTheCarryAnimationPastItsStartMovesAndSpinsTheObject) {
    struct Case {
        const char* what;
        std::int32_t carry_index;
        float time;
        std::int8_t holder_state;
        bool moves;
        std::vector<std::uint32_t> started;
    };
    // Time 24 lies below the carry start, a quarter of length 100, and 25 counts as started. Every
    // case with holder state 3 starts entry 2, and every case with state 21 starts nothing.
    const Case cases[] = {
        {"another animation", 7, 60.0f, 3, false, {2}},
        {"another animation while throwing", 7, 60.0f, 21, false, {}},
        {"carry animation before its start", 4, 24.0f, 3, false, {2}},
        {"carry animation at its start", 4, 25.0f, 21, true, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        started.clear();
        put_f32(held_actor + 0x164, 1.0f);
        put_f32(held_actor + 0x64, 0.0f);
        put_f32(held_actor + 0x54, -1.0f);
        holder_playing(k.carry_index, k.time, k.holder_state);
        call_at(0x002A1110, {held_object, held_actor});
        // Actor +0x164 and +0x54 are seeded with 1.0 and -1.0, so any write by the move path
        // changes them and comparing against the seeds tells a move from no move.
        EXPECT_EQ(f32_at(held_actor + 0x164) != 1.0f, k.moves);
        EXPECT_EQ(f32_at(held_actor + 0x54) != -1.0f, k.moves);
        EXPECT_EQ(started, k.started);
    }
}

TEST_F(HeldObjectTest, FollowingBlendsTowardTheGripMiddleAndSpinsByTheAnimationTime) {
    // Without joint matrices both grips hang from the holder's position, raised by 1.
    put_f32(held_holder + 0x08, 100.0f);
    put_f32(held_holder + 0x6C, 1.5f);
    put_f32(held_object + 0x6C, 0.5f);
    put_f32(held_object + 0x08, 20.0f);
    put_f32(held_actor + 0x64, 0.25f);
    put_f32(held_actor + 0x164, 1.0f);
    // Time 40 lies between the start at 25 and the turn at 50, so the spin goes forward.
    holder_playing(4, 40.0f, 21);
    call_at(0x002A1110, {held_object, held_actor});
    // Blend 0.25 + 0.25 * 2 = 0.75; middle of (100, 11, 0) and (100, 21, 0) is (100, 16, 0).
    EXPECT_FLOAT_EQ(f32_at(held_actor + 0x64), 0.75f);
    // x moves from the object's 20 toward the grip's 100 by the blend, 20 + 80 * 0.75 = 80; y
    // moves from 0 toward 16, giving 12.
    EXPECT_FLOAT_EQ(f32_at(held_actor + 0x54), 20.0f + 80.0f * 0.75f);
    EXPECT_FLOAT_EQ(f32_at(held_actor + 0x58), 16.0f * 0.75f);
    EXPECT_FLOAT_EQ(f32_at(held_actor + 0x5C), 0.0f);
    EXPECT_FLOAT_EQ(f32_at(held_actor + 0x168), 1.0f);
    // Forward spin adds 0.125 to the seeded 1.0.
    EXPECT_FLOAT_EQ(f32_at(held_actor + 0x164), 1.125f);

    // Past half the animation it spins back, and the blend stops at its cap.
    put_f32(held_holder + 0x118, 50.0f);
    call_at(0x002A1110, {held_object, held_actor});
    // 0.75 + 0.25 * 2 = 1.25 passes the cap, so the blend is held at 0.8, and the spin goes back
    // by 0.0625 from 1.125.
    EXPECT_FLOAT_EQ(f32_at(held_actor + 0x64), 0.8f);
    EXPECT_FLOAT_EQ(f32_at(held_actor + 0x164), 1.0625f);
}

TEST_F(HeldObjectTest, TheGripMiddleComesFromTheHoldersJointMatrices) {
    // The joint matrices stand in as translations by (1, 2, 3) for joint 1 and (5, 6, 7)
    // for joint 2, each the matrix 64 bytes into the holder's array per joint.
    constexpr std::uint32_t joints = 0x80304000;
    put_u32(held_holder + 0xB4, joints);
    // Writes an identity matrix whose translation floats 12 to 14 are (t, t + 1, t + 2), and
    // asserts the joint pointer is 64 bytes per joint index into the array at holder +0xB4.
    fake(game::math_mtx_build_d, [](std::uint8_t* r, MipsContext* c) {
        const std::uint32_t m = vexo::arg_u32(c, 0);
        const std::uint32_t joint = vexo::arg_u32(c, 1);
        ASSERT_TRUE(joint == joints + 64 || joint == joints + 128);
        const float t = joint == joints + 64 ? 1.0f : 5.0f;
        // i % 5 == 0 picks floats 0, 5, 10 and 15, the diagonal.
        for (std::uint32_t i = 0; i < 16; ++i) vexo::store_f32(r, m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        for (std::uint32_t j = 0; j < 3; ++j) vexo::store_f32(r, m + 48 + 4 * j, t + static_cast<float>(j));
    });
    constexpr std::uint32_t out = 0x80305000;
    // Each y is the joint's y plus the grip's y plus 1, 2 + 10 + 1 and 6 + 20 + 1; averaging the
    // two points gives (3, 20, 5) in out.
    call(game::actor_b_grip_midpoint, {held_object, held_actor, out});
    // Raised by the height factor 1: (1, 13, 3) and (5, 27, 7).
    EXPECT_FLOAT_EQ(f32_at(out), 3.0f);
    EXPECT_FLOAT_EQ(f32_at(out + 4), 20.0f);
    EXPECT_FLOAT_EQ(f32_at(out + 8), 5.0f);
}

TEST_F(HeldObjectTest, TheLinkDropsWhenTheTwoSeparateAndAStillObjectRests) {
    struct Case {
        const char* what;
        std::uint32_t holder;
        float holder_x;
        float vx, vy, vz;
        std::uint32_t holder_after;
        std::uint8_t flag;
        std::vector<std::uint32_t> started;
    };
    // With the holder at x 3.0 the link holds, and at 3.01 it breaks. Zero speeds of either sign
    // count as still and start entry 0, while the moving case starts nothing. The flag ends 0 with
    // a holder and 2 without one.
    const Case cases[] = {
        {"within reach, still", held_holder, 3.0f, 0.0f, 0.0f, -0.0f, held_holder, 0, {0}},
        {"out of reach", held_holder, 3.01f, 0.0f, 1.0f, 0.0f, 0, 0, {}},
        {"no holder", 0, 0.0f, -0.0f, -0.0f, 0.0f, 0, 2, {0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        started.clear();
        put_u32(held_actor + 0x160, k.holder);
        // The holder's actor record points back at the held object from +0x168, and dropping the
        // link clears both this pointer and actor +0x160.
        put_u32(held_holder + 0x180 + 0x168, held_object);
        put_f32(held_holder + 0x08, k.holder_x);
        put_f32(held_object + 0x1C, k.vx);
        put_f32(held_object + 0x20, k.vy);
        put_f32(held_object + 0x24, k.vz);
        // Seeded to 9 so every case's write to the flag is visible.
        put_u8(held_flag, 9);
        call_at(0x002A12D0, {held_object, held_actor});
        EXPECT_EQ(u32_at(held_actor + 0x160), k.holder_after);
        if (k.holder != 0) {
            EXPECT_EQ(u32_at(held_holder + 0x180 + 0x168), k.holder_after == 0 ? 0u : held_object);
        }
        EXPECT_EQ(u8_at(held_flag), k.flag);
        EXPECT_EQ(started, k.started);
    }
}

TEST_F(HeldObjectTest, RollingSpinsByTheObjectsOwnSpeed) {
    put_f32(held_actor + 0x164, 1.0f);
    put_f32(held_object + 0x1C, 3.0f);
    put_f32(held_object + 0x24, -4.0f);
    call_at(0x002A12D0, {held_object, held_actor});
    // x and z speeds 3 and -4 give a horizontal speed of 5, ignoring y. The expectation scales it
    // by 0.5 and 2 on top of the seeded spin 1.0, and a moving object starts no animation.
    EXPECT_FLOAT_EQ(f32_at(held_actor + 0x164), 1.0f + 0.5f * (5.0f * 2.0f));
    EXPECT_TRUE(started.empty());
}

TEST_F(HeldObjectTest, TheThrowTakesTheSpeedsOfTheHoldersSituation) {
    struct Case {
        const char* what;
        std::int8_t holder_state;
        std::uint32_t target;
        float speed, rise;
    };
    // The aimed throw: share 0.5 of the distance 10, rise 10 / (2 * 0.5); the random rise
    // share is 0.5 in every case.
    const Case cases[] = {
        {"aimed at the holder's target", 21, held_target, 5.0f, 10.0f + 0.5f},
        {"throwing without a target", 21, 0, 5.0f, 6.0f + 0.5f},
        {"not throwing", 3, held_target, 3.0f, 4.0f + 0.5f},
    };
    // Puts the target 10 away from the holder, since sqrt(6 * 6 + 8 * 8) = 10, and gives the
    // holder a heading of 0.5 at +0x6C.
    put_f32(held_target + 0x08, 6.0f);
    put_f32(held_target + 0x10, 8.0f);
    put_f32(held_holder + 0x6C, 0.5f);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put_u8(held_holder + 0x1B4, static_cast<std::uint8_t>(k.holder_state));
        put_u32(held_holder + 0x200, k.target);
        call_at(0x002A15C8, {held_object, held_actor});
        // The horizontal speed is split along the heading 0.5: x gets its sine and z its cosine,
        // while y gets the rise, each case's fixed part plus the 0.5 midpoint draw.
        EXPECT_FLOAT_EQ(f32_at(held_object + 0x1C), k.speed * std::sin(0.5f));
        EXPECT_FLOAT_EQ(f32_at(held_object + 0x20), k.rise);
        EXPECT_FLOAT_EQ(f32_at(held_object + 0x24), k.speed * std::cos(0.5f));
    }
}

TEST_F(HeldObjectTest, AnObjectWithoutAHolderIsNotThrown) {
    put_u32(held_actor + 0x160, 0);
    put_f32(held_object + 0x1C, 1.0f);
    put_f32(held_object + 0x20, 2.0f);
    put_f32(held_object + 0x24, 3.0f);
    call_at(0x002A15C8, {held_object, held_actor});
    // No draws and unchanged speeds show the throw returns before any work when actor +0x160 is
    // zero.
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(f32_at(held_object + 0x1C), 1.0f);
    EXPECT_EQ(f32_at(held_object + 0x20), 2.0f);
    EXPECT_EQ(f32_at(held_object + 0x24), 3.0f);
}

TEST_F(HeldObjectTest, TheStrikeHitsOnlyAnActorWatchedInTheStrikingState) {
    struct Hit {
        std::uint32_t obj, actor, words[5];
    };
    std::vector<Hit> hits;
    // The hook receives the watched object, its actor record 0x180 in, and a pointer to a
    // five-word record, which the fake copies before it can change.
    fake(game::obj_call_hook_148, [&](std::uint8_t* r, MipsContext* c) {
        Hit hit{vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), {}};
        for (std::uint32_t i = 0; i < 5; ++i) hit.words[i] = vexo::load_u32(r, vexo::arg_u32(c, 2) + 4 * i);
        hits.push_back(hit);
    });
    struct Case {
        const char* what;
        std::int8_t state;
        std::uint32_t watched;
        std::uint8_t watched_class;
        bool strikes;
    };
    const Case cases[] = {
        {"striking an actor", 2, held_watched, 1, true},
        {"another state", 0, held_watched, 1, false},
        {"nothing watched", 2, 0, 1, false},
        {"watched object is no actor", 2, held_watched, 2, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        hits.clear();
        started.clear();
        // Only actor state byte +0x34 equal to 2, a watched object and class byte 1 together lead
        // to a strike, which also starts entry 0.
        put_u8(held_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u32(0x80126FF0, k.watched);
        put_u8(held_watched, k.watched_class);
        call_at(0x002A14C4, {held_object, held_actor});
        ASSERT_EQ(hits.size(), k.strikes ? 1u : 0u);
        EXPECT_EQ(started, k.strikes ? std::vector<std::uint32_t>{0} : std::vector<std::uint32_t>{});
        if (!k.strikes) continue;
        EXPECT_EQ(hits[0].obj, held_watched);
        EXPECT_EQ(hits[0].actor, held_watched + 0x180);
        // The record begins with the held object as the striker; the other four words are fixed
        // values written by the routine.
        const std::uint32_t words[5] = {held_object, 1280, 0x41CCCCCC, 128, 0};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(hits[0].words[i], words[i]) << i;
    }
}

TEST_F(HeldObjectTest, SetUpAndTheSmallRoutinesWriteTheirWords) {
    // Stores the state table at +0x2C and the step, strike and model routines tested in this file
    // at +0x140, +0x14C and +0x154.
    call(game::actor_type_init_b, {held_object, held_actor});
    EXPECT_EQ(u32_at(held_actor + 0x2C), 0x80108180u);
    EXPECT_EQ(u32_at(held_actor + 0x140), 0x002A1570u);
    EXPECT_EQ(u32_at(held_actor + 0x14C), 0x002A14C4u);
    EXPECT_EQ(u32_at(held_actor + 0x154), 0x002A0E00u);

    // 0x002A1464 stores its third argument as the holder, and 0x002A1458 returns it.
    call_at(0x002A1464, {held_object, held_actor, held_target});
    EXPECT_EQ(u32_at(held_actor + 0x160), held_target);
    call_at(0x002A1458, {held_object, held_actor});
    EXPECT_EQ(v0(), held_target);

    put_f32(held_actor + 0x64, 1.0f);
    put_f32(held_object + 0x1C, 1.0f);
    put_f32(held_object + 0x20, 2.0f);
    put_f32(held_object + 0x24, 3.0f);
    // 0x002A15B8 zeroes the blend at +0x64 and the x and z speeds, leaving the y speed at 2.
    call_at(0x002A15B8, {held_object, held_actor});
    EXPECT_EQ(f32_at(held_actor + 0x64), 0.0f);
    EXPECT_EQ(f32_at(held_object + 0x1C), 0.0f);
    EXPECT_EQ(f32_at(held_object + 0x20), 2.0f);
    EXPECT_EQ(f32_at(held_object + 0x24), 0.0f);

    put_f32(held_actor + 0x164, 1.0f);
    put_f32(held_actor + 0x168, 1.0f);
    // 0x002A14A0 zeroes both spin words and starts entry 0.
    call_at(0x002A14A0, {held_object, held_actor});
    EXPECT_EQ(u32_at(held_actor + 0x164), 0u);
    EXPECT_EQ(u32_at(held_actor + 0x168), 0u);
    EXPECT_EQ(started, std::vector<std::uint32_t>{0});

    // Takes no arguments and sets the shared flag byte to 2.
    call_at(0x002A15A4, {});
    EXPECT_EQ(u8_at(held_flag), 2);
}

TEST_F(HeldObjectTest, TheStepHandlerRunsTheStatesStepRoutine) {
    constexpr std::uint32_t entry = 0x80306000;
    int runs = 0;
    fake_at(0x002A12D0, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), held_object);
        EXPECT_EQ(vexo::arg_u32(c, 1), held_actor);
        ++runs;
    });
    // Three calls: no state entry, an entry whose step word is zero, and an entry naming
    // 0x002A12D0; only the last reaches the faked routine, with object and actor.
    call_at(0x002A1570, {held_object, held_actor});
    put_u32(held_actor + 0x30, entry);
    call_at(0x002A1570, {held_object, held_actor});
    put_u32(entry + 0x08, 0x002A12D0);
    call_at(0x002A1570, {held_object, held_actor});
    EXPECT_EQ(runs, 1);
}

TEST_F(HeldObjectTest, TheModelMatrixSpinsInTheHoldersFrameThenTurnsScalesAndPlaces) {
    std::vector<std::vector<std::uint32_t>> calls;
    // Builds a fake that logs a tag and its first count argument registers; float arguments are
    // compared through bits as their bit patterns.
    const auto record = [&](std::uint32_t tag, unsigned count) {
        return [&calls, tag, count](std::uint8_t*, MipsContext* c) {
            std::vector<std::uint32_t> entry{tag};
            for (unsigned i = 0; i < count; ++i) entry.push_back(vexo::arg_u32(c, i));
            calls.push_back(entry);
        };
    };
    fake(game::math_mtx_translation, record(1, 4));
    fake(game::math_mtx_postrotate_y, record(2, 2));
    fake(game::math_mtx_postrotate_x, record(3, 2));
    fake(game::math_mtx_translate, record(4, 4));
    fake(game::math_mtx_build_b, record(6, 3));
    fake(game::math_mtx_scale_rows, record(7, 4));
    fake(game::math_vec_op_a, record(8, 2));
    fake(game::math_mtx_swap_rows_yz, record(9, 1));
    std::vector<float> yaw_quaternion;
    fake(game::math_quat_mul, [&](std::uint8_t* r, MipsContext* c) {
        for (std::uint32_t i = 0; i < 4; ++i) yaw_quaternion.push_back(vexo::load_f32(r, vexo::arg_u32(c, 1) + 4 * i));
        EXPECT_EQ(vexo::arg_u32(c, 2), held_object + 0x5C);
        record(5, 3)(r, c);
    });
    fake(game::math_quat_to_mtx, record(10, 2));
    const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    put_f64(0x800FC140, 0.5);
    put_f32(0x800FC148, 0.25f);
    put_f32(held_object + 0x6C, 2.0f);
    put_f32(held_actor + 0x164, 0.75f);
    put_f32(held_actor + 0x168, 0.5f);
    put_f32(held_object + 0x50, 2.0f);
    put_f32(held_object + 0x58, 3.0f);
    put_f32(held_object + 0x0C, 7.0f);
    call_at(0x002A0E00, {held_object, held_actor});

    // Twelve calls in order: translate a scratch matrix by (0, -0.5, 0), turn y by -0.5, spin x by
    // 0.75, turn y back by 0.5 and translate back; then multiply the yaw quaternion, convert it to
    // a matrix, build the object's matrix from both, scale, take the position, place it and swap
    // rows y and z.
    ASSERT_EQ(calls.size(), 12u);
    // The scratch matrix is whatever address the routine picks, so it is read from the first call
    // and required in the next four.
    const std::uint32_t m = calls[0][1];
    const std::uint32_t matrix = held_object + 0x74;
    EXPECT_EQ(calls[0], (std::vector<std::uint32_t>{1, m, 0, bits(-0.5f), 0}));
    EXPECT_EQ(calls[1], (std::vector<std::uint32_t>{2, m, bits(-0.5f)}));
    EXPECT_EQ(calls[2], (std::vector<std::uint32_t>{3, m, bits(0.75f)}));
    EXPECT_EQ(calls[3], (std::vector<std::uint32_t>{2, m, bits(0.5f)}));
    EXPECT_EQ(calls[4], (std::vector<std::uint32_t>{4, m, 0, bits(0.5f), 0}));
    EXPECT_EQ(calls[5][0], 5u);
    // The conversion reads the product named in the multiply's first argument and fills a second
    // matrix, which build_b combines with the scratch matrix into the object's matrix at +0x74.
    EXPECT_EQ(calls[6], (std::vector<std::uint32_t>{10, calls[5][1], calls[6][2]}));
    EXPECT_EQ(calls[7], (std::vector<std::uint32_t>{6, matrix, m, calls[6][2]}));
    // Rows are scaled by object +0x50, +0x54 and +0x58; the unset middle word gives 0.
    EXPECT_EQ(calls[8], (std::vector<std::uint32_t>{7, matrix, bits(2.0f), 0, bits(3.0f)}));
    EXPECT_EQ(calls[9], (std::vector<std::uint32_t>{8, held_object + 0x08, bits(20000.0f)}));
    // The placing translation takes its y, 7, from object +0x0C.
    EXPECT_EQ(calls[10], (std::vector<std::uint32_t>{4, matrix, 0, bits(7.0f), 0}));
    EXPECT_EQ(calls[11], (std::vector<std::uint32_t>{9, matrix}));
    // The yaw half angle 0.5 as a quaternion about y, its sine kept.
    ASSERT_EQ(yaw_quaternion.size(), 4u);
    EXPECT_EQ(yaw_quaternion[0], 0.0f);
    EXPECT_FLOAT_EQ(yaw_quaternion[1], std::sin(0.5f));
    EXPECT_EQ(yaw_quaternion[2], 0.0f);
    EXPECT_FLOAT_EQ(yaw_quaternion[3], std::cos(0.5f));
    // The yaw sine is also left in the word at 0x80138670.
    EXPECT_EQ(f32_at(0x80138670), yaw_quaternion[1]);
}

}  // namespace
}  // namespace behaviour_test
