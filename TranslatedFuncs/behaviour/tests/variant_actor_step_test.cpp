// The variant actor's step handler: countdowns, the fall out of the world, the scaled
// frame-time factor, the variant descriptor, the state step, the automatic variant change,
// the damage flash and hazard damage; and the idle timeout.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Drives game::actor_behaviour_a, and in the last test actor_a_timeout_check, against fixed
// addresses in game memory, with the actor record placed 0x180 bytes past its object. SetUp writes
// a baseline: sub-record kind 1, height 100 above the fall limit, 10000 hit points, state 10, a
// disarmed hazard timer and both frame-time words at 1. SetUp also replaces the functions the
// handler calls with fakes that count calls or record arguments. Each test overrides a few fields,
// calls step(), and checks both memory and what the fakes recorded.
constexpr std::uint32_t vstep_object = 0x80300000;
constexpr std::uint32_t vstep_actor = vstep_object + 0x180;
constexpr std::uint32_t vstep_sub = 0x80310000;
constexpr std::uint32_t vstep_region = 0x80320000;
constexpr std::uint32_t vstep_descriptor = 0x80330000;
constexpr std::uint32_t vstep_entry = 0x80340000;
constexpr std::uint32_t vstep_install_at = 0x80350000;
constexpr std::uint32_t vstep_routine_at = 0x80350100;
constexpr std::uint32_t vstep_state_step_at = 0x80350200;

class VariantStepTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // The object's word at 0x18 points at the sub-record, whose first word is the kind that
        // the fall test varies between 1 and 2.
        put_u32(vstep_object + 0x18, vstep_sub);
        put_u32(vstep_sub, 1);
        put_u32(vstep_object + 0x114, 0x2000);
        put_f32(vstep_object + 0x0C, 100.0f);
        // Fall limit read by the handler: in FallingOutOfTheWorld a height of -1000 counts as
        // fallen and -999 does not.
        put_f32(0x800FBA50, -1000.0f);
        put_u32(vstep_actor + 0x04, 10000);
        put_u8(vstep_actor + 0x34, 10);
        // A hazard timer of -1 is the disarmed value that
        // HarmlessRegionOrNoRegionNeverArmsTheHazardTimer expects to survive.
        put_f32(vstep_actor + 0xD0, -1.0f);
        // 0x80104E78 is the frame-time factor and 0x80104E7C its scale; each step multiplies the
        // first by the second in place, so both start at 1 to keep the factor steady.
        put_f32(0x80104E78, 1.0f);
        put_f32(0x80104E7C, 1.0f);
        // Short countdown at actor+0x11; with a factor of 1 it loses 1 per step.
        put_u8(vstep_actor + 0x11, 5);
        put_u8(vstep_actor + 0x95, 0xFF);

        // The fake records each requested state id and also writes it into the state byte at
        // actor+0x34. Later checks in the same step therefore see the new state, and the next step
        // starts from it.
        fake(game::obj_start_entry_by_id, [this](std::uint8_t* r, MipsContext* c) {
            started.push_back(vexo::arg_u32(c, 2));
            vexo::store_u8(r, vstep_actor + 0x34, static_cast<std::uint8_t>(vexo::arg_u32(c, 2)));
        });
        fake(game::objlink_spawn, [this](std::uint8_t*, MipsContext*) { ++link_spawns; });
        fake(game::obj_release_slot_10c, [](std::uint8_t*, MipsContext*) {});
        fake(game::obj_free, [this](std::uint8_t*, MipsContext*) { ++frees; });
        // Counted as link_sounds; only a fallen kind-1 object that is not pooled is expected to
        // reach it.
        fake_at(0x0029AB64, [this](std::uint8_t*, MipsContext*) { ++link_sounds; });
        // The draw returns whatever the test puts in random. The countdown cases show that 19451
        // rearms the short countdown and 19450 does not.
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, random); });
        // The range draw always yields 42.0 in f0, which is the value the interval test expects to
        // find at actor+0x178.
        fake(game::math_rand_range, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 42.0f); });
        fake(game::actor_held_countdown, [](std::uint8_t*, MipsContext*) {});
        // Must always be called with 0 as its third argument. look_steps counts the calls, so a
        // test can tell when the handler stopped before reaching it.
        fake(game::actor_shared_a, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 2), 0u);
            ++look_steps;
        });
        // The hook's third argument points at a five-word entry. The fake copies the words out at
        // call time, so the flash test can compare the exact values.
        fake(game::obj_call_hook_148, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t e = vexo::arg_u32(c, 2);
            flashes.push_back({vexo::load_u32(r, e), vexo::load_u32(r, e + 4), vexo::load_u32(r, e + 8),
                               vexo::load_u32(r, e + 12), vexo::load_u32(r, e + 16)});
        });
        // Every region lookup must ask record list 0x8013DC70 for entry 5, which is the value the
        // hazard tests place at object+0x14. The fake always answers with the test region.
        fake(game::scene_rec136_get, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
            EXPECT_EQ(vexo::arg_u32(c, 1), 5u);
            vexo::return_s32(c, static_cast<std::int32_t>(vstep_region));
        });
    }
    // Object in argument 0, actor record in argument 1, the same order every handler here uses.
    void step() { call(game::actor_behaviour_a, {vstep_object, vstep_actor}); }
    // Hit points are read as signed, so a value driven below zero would show as negative rather
    // than as a large word.
    std::int32_t hp() const { return static_cast<std::int32_t>(u32_at(vstep_actor + 0x04)); }

    std::vector<std::uint32_t> started;
    std::vector<std::vector<std::uint32_t>> flashes;
    int link_spawns = 0, frees = 0, link_sounds = 0, look_steps = 0;
    std::int32_t random = 0;
};

// With bit 0x2000 missing from the object flags, the step only clears 0x100 (0x10100 becomes
// 0x10000). It makes no look step and leaves the step counter at 0xCF untouched.
TEST_F(VariantStepTest, AnObjectNotShownOnlyLosesItsShownFlags) {
    put_u32(vstep_object + 0x114, 0x10100);
    step();
    EXPECT_EQ(u32_at(vstep_object + 0x114), 0x10000u);
    EXPECT_EQ(look_steps, 0);
    EXPECT_EQ(u8_at(vstep_actor + 0xCF), 0);
}

TEST_F(VariantStepTest, CountdownsByTheFrameTimeFactor) {
    struct Case {
        const char* what;
        float factor;
        std::uint8_t held, held_after;
        std::uint32_t flag_after;
        std::uint8_t short_before, short_after;
        std::int32_t random;
    };
    // Reading the rows: the held countdown at 0x11D loses the factor only when the factor is at
    // least 1 (5 - 3 = 2, while 0.5 leaves 5). When it reaches 0 it drops flag 0x400000. The short
    // countdown loses 1 at a factor of 0.5 but 3 at a factor of 3.
    const Case cases[] = {
        {"a factor below 1 leaves the held countdown", 0.5f, 5, 5, 0x400000, 4, 3, 0},
        {"a factor of 3 takes 3 from both", 3.0f, 5, 2, 0x400000, 4, 1, 0},
        {"the held countdown ends and drops its flag", 2.0f, 2, 0, 0, 1, 0, 0},
        {"an idle short countdown rearms above the draw's limit", 1.0f, 0, 0, 0x400000, 0, 3, 19451},
        {"and stays at 0 at the limit", 1.0f, 0, 0, 0x400000, 0, 0, 19450},
    };
    // Each case rewrites the flag word and both countdowns before stepping, so no case inherits
    // state from the previous one.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put_f32(0x80104E78, k.factor);
        put_u8(vstep_actor + 0x11D, k.held);
        put_u32(vstep_actor + 0x00, 0x400000);
        put_u8(vstep_actor + 0x11, k.short_before);
        random = k.random;
        step();
        EXPECT_EQ(u8_at(vstep_actor + 0x11D), k.held_after);
        EXPECT_EQ(u32_at(vstep_actor + 0x00) & 0x400000u, k.flag_after);
        EXPECT_EQ(u8_at(vstep_actor + 0x11), k.short_after);
    }
}

// The counter at 0xCF saturates: 99 becomes 100 and then stays there.
TEST_F(VariantStepTest, StepCounterStopsAtHundredAndTheFactorIsScaledOnce) {
    put_u8(vstep_actor + 0xCF, 99);
    put_f32(0x80104E78, 2.0f);
    put_f32(0x80104E7C, 0.5f);
    put_f32(vstep_actor + 0x174, 5.0f);
    // First step: the factor becomes 2 × 0.5 = 1, so the attack pause at 0x174 goes from 5 to 4.
    // Second step: the factor becomes 1 × 0.5 = 0.5, so the pause goes from 4 to 3.5.
    step();
    EXPECT_EQ(u8_at(vstep_actor + 0xCF), 100);
    EXPECT_EQ(f32_at(0x80104E78), 1.0f);
    EXPECT_EQ(f32_at(vstep_actor + 0x174), 4.0f);  // by the scaled factor
    step();
    EXPECT_EQ(u8_at(vstep_actor + 0xCF), 100);
    EXPECT_EQ(f32_at(0x80104E78), 0.5f);
    // The attack pause rests in states 17 and 18 and stops at 0.
    put_u8(vstep_actor + 0x34, 17);
    // This step scales the factor to 0.25, but state 17 leaves the pause at the 3.5 reached on the
    // previous step.
    step();
    EXPECT_EQ(f32_at(vstep_actor + 0x174), 3.5f);
    put_u8(vstep_actor + 0x34, 10);
    // A factor of 100 would drive the pause to -96.5; instead it stops at 0.
    put_f32(0x80104E78, 100.0f);
    put_f32(0x80104E7C, 1.0f);
    step();
    EXPECT_EQ(f32_at(vstep_actor + 0x174), 0.0f);
}

TEST_F(VariantStepTest, FallingOutOfTheWorld) {
    struct Case {
        const char* what;
        std::uint32_t kind, pooled;
        float y;
        std::int32_t hp;
        int link_sounds, frees;
    };
    // Pooled means object flag 0x80000. Kind 1 plays the link sound only when the object is not
    // pooled. Any pooled object is freed instead, and other kinds do neither, yet still count as
    // fallen.
    const Case cases[] = {
        {"kind 1", 1, 0, -1000.0f, 1, 1, 0},
        {"kind 1 pooled is freed", 1, 0x80000, -1000.0f, 1, 0, 1},
        {"another kind pooled is freed", 2, 0x80000, -1000.0f, 1, 0, 1},
        {"another kind", 2, 0, -1000.0f, 1, 0, 0},
        {"above the height", 1, 0x80000, -999.0f, 1, 0, 0},
        {"without hit points", 1, 0x80000, -1000.0f, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        link_spawns = frees = link_sounds = 0;
        put_u32(vstep_sub, k.kind);
        // 0x2000 keeps the step running; 0x10000 and 0x100 are the bits a fall must clear,
        // together making up the 0x12100 mask checked below.
        put_u32(vstep_object + 0x114, 0x2000 | 0x10000 | 0x100 | k.pooled);
        put_f32(vstep_object + 0x0C, k.y);
        put_u32(vstep_actor + 0x04, static_cast<std::uint32_t>(k.hp));
        put_u32(vstep_actor + 0x00, 0);
        step();
        // Fallen means a sound or free happened, or else the object has positive hit points at or
        // below -1000. The "another kind" row is fallen through the second clause alone.
        const bool fell = k.link_sounds + k.frees > 0 || (k.hp > 0 && k.y <= -1000.0f);
        EXPECT_EQ(link_sounds, k.link_sounds);
        EXPECT_EQ(frees, k.frees);
        EXPECT_EQ(link_spawns, fell ? 1 : 0);
        // Every fall spawns links once, sets actor flag 0x20 and clears all three object bits; a
        // non-fall leaves the bits set.
        EXPECT_EQ(u32_at(vstep_actor + 0x00) & 0x20u, fell ? 0x20u : 0u);
        EXPECT_EQ(u32_at(vstep_object + 0x114) & 0x12100u, fell ? 0u : 0x12100u);
    }
}

// The variant byte at actor+0x185 indexes a pointer table at 0x801069E8 (4 × 4 here). Descriptor
// word 0 is an install routine, word 1 a per-step routine, and words 2 to 4 are behaviour tables.
// The state step runs through the routine at entry+0x08 of the entry at actor+0x30.
TEST_F(VariantStepTest, VariantDescriptorInstallsItsTableOnceAndStepsEachTime) {
    int installs = 0, steps = 0, state_steps = 0;
    fake_at(vstep_install_at, [&installs](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), vstep_object);
        ++installs;
    });
    fake_at(vstep_routine_at, [&steps](std::uint8_t*, MipsContext*) { ++steps; });
    fake_at(vstep_state_step_at, [&state_steps](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), vstep_actor);
        ++state_steps;
    });
    put_u32(0x801069E8 + 4 * 4, vstep_descriptor);
    put_u32(vstep_descriptor + 0x00, vstep_install_at);
    put_u32(vstep_descriptor + 0x04, vstep_routine_at);
    put_u32(vstep_descriptor + 0x08, 0x80400000);
    put_u32(vstep_descriptor + 0x0C, 0x80400100);
    put_u32(vstep_descriptor + 0x10, 0x80400200);
    put_u8(vstep_actor + 0x185, 4);
    put_u8(vstep_actor + 0x187, 1);
    put_u32(vstep_actor + 0x2C, 0x80400000);
    put_u32(vstep_actor + 0x30, vstep_entry);
    put_u32(vstep_entry + 0x08, vstep_state_step_at);
    // Over two steps the install runs once while the step routine and the state step run twice.
    // The table word moves from descriptor word 2 to word 3, which is descriptor + 0x08 + 4 × the
    // index byte 1.
    step();
    step();
    EXPECT_EQ(u32_at(vstep_actor + 0x2C), 0x80400100u);
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(state_steps, 2);

    // A variant byte without a descriptor keeps the table and calls nothing.
    put_u8(vstep_actor + 0x185, 5);
    // Slot 5 of the pointer table is never written in this test. The per-step routine is skipped
    // and the table stays as it was, but the state step still runs.
    step();
    EXPECT_EQ(u32_at(vstep_actor + 0x2C), 0x80400100u);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(state_steps, 3);
}

TEST_F(VariantStepTest, AutomaticVariantChangeByTheWaterFlag) {
    struct Case {
        const char* what;
        std::int8_t index, state;
        std::uint32_t environment;
        std::uint8_t byte0, byte2;
        std::vector<std::uint32_t> started;
    };
    // The index byte at 0x187 names the current variant, and bytes 0x184 to 0x186 mark which of
    // variants 0 to 2 exist. Environment bit 0x1000 is water. In water, index 0 starts state 40
    // and index 1 starts state 42, but only when variant 2 exists and the state is not already 40.
    // Out of water, index 2 starts state 43 when variant 0 exists.
    const Case cases[] = {
        {"index 0 in water", 0, 10, 0x1000, 1, 1, {40}},
        {"index 1 in water", 1, 10, 0x1000, 1, 1, {42}},
        {"index 1 in water already changing", 1, 40, 0x1000, 1, 1, {}},
        {"no variant 2 to change to", 0, 10, 0x1000, 1, 0, {}},
        {"index 2 out of water", 2, 10, 0, 1, 1, {43}},
        {"index 2 in water", 2, 10, 0x1000, 1, 1, {}},
        {"index 2 without variant 0", 2, 10, 0, 0, 1, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        started.clear();
        put_u8(vstep_actor + 0x187, static_cast<std::uint8_t>(k.index));
        put_u8(vstep_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u32(vstep_object + 0x38, k.environment);
        put_u8(vstep_actor + 0x184, k.byte0);
        put_u8(vstep_actor + 0x186, k.byte2);
        step();
        EXPECT_EQ(started, k.started);
    }
}

TEST_F(VariantStepTest, DamageFlashSendsItsOwnHitUnlessTheTypeIsImmune) {
    put_f32(vstep_actor + 0xD4, 1.5f);
    put_u16(vstep_object + 0xF8, 40);
    // The flash timer at 0xD4 drops from 1.5 to 0.5 and marks object+0x360 with 2. Type 40 at
    // object+0xF8 sends one hook entry: 0, 119, the bits of 10.24f, 128, 0.
    step();
    EXPECT_EQ(f32_at(vstep_actor + 0xD4), 0.5f);
    EXPECT_EQ(u32_at(vstep_object + 0x360), 0x2u);
    EXPECT_EQ(flashes,
              (std::vector<std::vector<std::uint32_t>>{{0, 119, std::bit_cast<std::uint32_t>(10.24f), 128, 0}}));
    put_u16(vstep_object + 0xF8, 605);
    // Type 605 gets the mark but no hook entry. The mark survives while the timer is still
    // positive and is cleared on the following step.
    step();
    EXPECT_EQ(flashes.size(), 1u);
    EXPECT_EQ(u32_at(vstep_object + 0x360), 0x2u);
    step();
    EXPECT_EQ(u32_at(vstep_object + 0x360), 0u);
}

TEST_F(VariantStepTest, HazardDamageTwiceEachStepOnceItsTimerIsZero) {
    put_u32(vstep_object + 0x14, 5);
    put_u32(vstep_region + 0x48, 0x80000);
    put_f32(vstep_region + 0x2C, 3.0f);
    put_u16(vstep_region + 0x54, 1);
    // Region flag 0x80000 with 0x2C = 3.0 and 0x54 = 1 arms the timer from -1 to 1.0 without
    // damage. The next step brings it to 0 and takes 512 hit points, and each later step takes
    // another 512.
    step();
    EXPECT_EQ(f32_at(vstep_actor + 0xD0), 1.0f);
    EXPECT_EQ(hp(), 10000);
    step();
    EXPECT_EQ(f32_at(vstep_actor + 0xD0), 0.0f);
    EXPECT_EQ(hp(), 10000 - 512);
    step();
    EXPECT_EQ(hp(), 10000 - 1024);
    EXPECT_TRUE(started.empty());

    // The first pass that empties the hit points also spawns the links.
    put_u32(vstep_actor + 0x04, 300);
    // 300 hit points minus 512 stop at 0, not -212, and start state 53.
    step();
    EXPECT_EQ(hp(), 0);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{53}));
    put_u32(vstep_actor + 0x04, 200);
    link_spawns = 0;
    started.clear();
    // Another emptying pass from 200 starts state 53 again and spawns the links once more.
    step();
    EXPECT_EQ(hp(), 0);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{53}));
    EXPECT_EQ(link_spawns, 1);
}

TEST_F(VariantStepTest, HarmlessRegionOrNoRegionNeverArmsTheHazardTimer) {
    put_u32(vstep_region + 0x48, 0x80000);
    // Region flag 0x4 at 0x58 keeps the timer disarmed. The second step then uses region index 0
    // with the flag cleared, and still nothing arms.
    put_u16(vstep_region + 0x58, 0x4);
    put_f32(vstep_region + 0x2C, 1.0f);
    put_u16(vstep_region + 0x54, 1);
    put_u32(vstep_object + 0x14, 5);
    step();
    put_u32(vstep_object + 0x14, 0);
    put_u16(vstep_region + 0x58, 0);
    step();
    EXPECT_EQ(f32_at(vstep_actor + 0xD0), -1.0f);
    EXPECT_EQ(hp(), 10000);
}

TEST_F(VariantStepTest, IntervalStateAndIdleTimeout) {
    // Sub flag 0x40 with the interval at 0x178 at 1.0 in state 14 starts state 23 and redraws the
    // interval, here the faked 42.
    put_u32(vstep_sub + 0x18, 0x40);
    put_f32(vstep_actor + 0x178, 1.0f);
    put_u8(vstep_actor + 0x34, 14);
    step();
    EXPECT_EQ(started, (std::vector<std::uint32_t>{23}));
    EXPECT_EQ(f32_at(vstep_actor + 0x178), 42.0f);

    struct Case {
        const char* what;
        std::uint32_t sub_flags;
        std::int8_t state;
        std::int32_t hp;
        float first, second;
        float first_after, second_after;
        std::uint32_t result;
    };
    // With sub flag 0x100000 the first countdown at 0x188 runs down by 1 per call. Once it is
    // spent the second, at 0x18C, runs. A first value of 0.5 ends at 0 and the second still loses
    // a full 1, from 2 to 1. Both spent returns 1 and starts one state only in state 10 with hit
    // points left.
    const Case cases[] = {
        {"first stage runs", 0x100000, 10, 1, 2.0f, 1.0f, 1.0f, 1.0f, 0},
        {"second stage runs after it", 0x100000, 10, 1, 0.5f, 2.0f, 0.0f, 1.0f, 0},
        {"both out in a busy state", 0x100000, 10, 1, 0.5f, 0.25f, 0.0f, 0.0f, 1},
        {"both out in another state", 0x100000, 25, 1, 0.0f, 0.0f, 0.0f, 0.0f, 0},
        {"both out without hit points", 0x100000, 4, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0},
        {"without the flag", 0, 10, 1, 0.0f, 0.0f, 0.0f, 0.0f, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        started.clear();
        put_u32(vstep_sub + 0x18, k.sub_flags);
        put_u8(vstep_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u32(vstep_actor + 0x04, static_cast<std::uint32_t>(k.hp));
        put_f32(vstep_actor + 0x188, k.first);
        put_f32(vstep_actor + 0x18C, k.second);
        call(game::actor_a_timeout_check, {vstep_object, vstep_actor});
        EXPECT_EQ(v0(), k.result);
        // Without the flag the first countdown must keep its input, so the expectation switches to
        // k.first.
        EXPECT_EQ(f32_at(vstep_actor + 0x188), k.sub_flags != 0 ? k.first_after : k.first);
        EXPECT_EQ(f32_at(vstep_actor + 0x18C), k.second_after);
        // A result of 1 always comes with exactly one state start, and 0 with none.
        EXPECT_EQ(started.size(), k.result);
    }
}

}  // namespace
}  // namespace behaviour_test
