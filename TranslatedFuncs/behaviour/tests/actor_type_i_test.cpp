// Type I: its set-up against a waypoint graph laid out in RDRAM, and its step handler with
// the state starts, the mode routines and the shared look-tracking faked.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace actor_type_i_test {
namespace {

constexpr std::uint32_t obj = 0x80300000;
constexpr std::uint32_t actor = obj + 0x180;
constexpr std::uint32_t sub = 0x80310000;
constexpr std::uint32_t region = 0x80311000;
constexpr std::uint32_t graph_block = 0x80312000;
constexpr std::uint32_t mode = 0x80313000;
constexpr std::uint32_t target = 0x80320000;
constexpr std::uint32_t target_sub = 0x80321000;
constexpr std::uint32_t factor = 0x80104E78;

class TypeIActor : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Every state start must be for this object, and its third argument, the state id, is
        // appended to started so tests can compare the sequence.
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), obj);
            started.push_back(vexo::arg_u32(c, 2));
        });
        fake(game::actor_shared_a, [this](std::uint8_t*, MipsContext*) { ++shared_calls; });
        put_u32(obj + 0x18, sub);
        // Actor word 4 must be non-zero for the step to get past its first check; the first step
        // test shows 0 clearing 0x80104DF0 and stopping there.
        put_u32(actor + 0x04, 100);
        put_u32(obj + 0x114, 0x2100);
        // The step multiplies this factor by the word at 0x80104E7C once per call, so with 1.0 it
        // stays 2.0, and the test that sets 0.5 sees 1.0.
        put_f32(factor, 2.0f);
        put_f32(0x80104E7C, 1.0f);
    }
    void step() { call(game::actor_behaviour_b, {obj, actor}); }
    std::vector<std::uint32_t> started;
    int shared_calls = 0;
};

TEST_F(TypeIActor, SetUpTakesItsHeightsFromTheNearestFlaggedPoints) {
    std::vector<std::uint32_t> log;
    fake(game::ptr_or_default, [&](std::uint8_t*, MipsContext* c) {
        log.push_back(vexo::arg_u32(c, 0));
        // Returns a distinct value so the log can show it reaching actor_init_params as that
        // call's third argument.
        vexo::return_s32(c, 0x0DA7A);
    });
    fake(game::actor_init_params, [&](std::uint8_t*, MipsContext* c) {
        log.insert(log.end(), {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
    });
    fake(game::draw3d_light_init, [&](std::uint8_t*, MipsContext* c) {
        log.insert(log.end(), {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
    });
    put_f32(0x800FC2F4, 1.5f);
    put_f32(0x800FC2F8, 2.5f);
    put_f32(0x800FC2FC, 3.5f);
    put_f32(actor + 0xA0, 10.0f);
    put_f32(actor + 0xA4, 20.0f);
    put_f32(actor + 0xA8, 30.0f);
    put_u32(actor + 0x04, 77);
    put_u8(actor + 0x37, 9);
    // These are filled with non-zero values so the expectations below show set-up clearing each of
    // them.
    for (std::uint32_t g : {0x8016A740u, 0x8016A700u, 0x8016A640u, 0x8016A650u, 0x8016A730u, 0x8016A670u})
        put_u32(g, 0xABCD);
    put_u8(0x8016A580, 7);
    put_u8(0x8016A710, 7);

    struct Case {
        const char* name;
        std::vector<std::uint16_t> flags;  // of points at y = 1, 2, 3 (the nearer the higher)
        float lower, upper;
    };
    // With no 0x20 point, the upper height takes the lower one's 3.0. With a point count of 0,
    // both stay 0.
    const Case cases[] = {{"both kinds", {0x10, 0x20, 0x10}, 3.0f, 2.0f},
                          {"no lower points", {0x20, 0x20, 0x100}, 0.0f, 2.0f},
                          {"no upper points", {0x10, 0x100, 0x10}, 3.0f, 3.0f},
                          {"no graph", {}, 0.0f, 0.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log.clear();
        // The graph pointer and point count are rewritten for each case. Entries start 8 bytes
        // into the block, 0x10 apart, holding x, y and z floats and a flag halfword at +0xC.
        put_u32(0x8015ABD0, graph_block);
        put_u32(0x8015ABD4, static_cast<std::uint32_t>(k.flags.size()));
        put_u32(graph_block, 0x10);
        for (std::uint32_t i = 0; i < k.flags.size(); ++i) {
            const std::uint32_t e = graph_block + 8 + 0x10 * i;
            put_f32(e, 10.0f);
            // Point i sits at (10, i+1, 30-i). From the actor at (10, 20, 30) the squared
            // distances are 361, 325 and 293, so in "both kinds" the nearest 0x10 point is the
            // third (lower 3.0) and the nearest 0x20 point is the second (upper 2.0).
            put_f32(e + 4, static_cast<float>(i + 1));
            put_f32(e + 8, 30.0f - static_cast<float>(i));
            put_u16(e + 0xC, k.flags[i]);
        }
        call(game::actor_type_init_i, {obj, actor});
        EXPECT_EQ(f32_at(0x8016A720), k.lower);
        EXPECT_EQ(f32_at(0x8016A5D0), k.upper);
        // Set-up installs these two code addresses in the actor's hook words.
        EXPECT_EQ(u32_at(actor + 0x144), 0x002A4CCCu);
        EXPECT_EQ(u32_at(actor + 0x140), 0x002A3310u);
        EXPECT_EQ(u32_at(0x80104DF0), obj);
        EXPECT_EQ(f32_at(actor + 0x16C), 1.5f);
        // The actor's word 4, set to 77 above, is copied to this global.
        EXPECT_EQ(u32_at(0x8016A750), 77u);
        EXPECT_EQ(u8_at(actor + 0x37), 0u);
        for (std::uint32_t g : {0x8016A740u, 0x8016A700u, 0x8016A640u, 0x8016A650u, 0x8016A730u, 0x8016A670u})
            EXPECT_EQ(u32_at(g), 0u) << std::hex << g;
        EXPECT_EQ(u8_at(0x8016A580), 0u);
        EXPECT_EQ(u8_at(0x8016A710), 0u);
        // These are copies of the constants at 0x800FC2F8 and 0x800FC2FC; the one at 0x800FC2F4
        // went to actor+0x16C.
        EXPECT_EQ(f32_at(0x8016A660), 2.5f);
        EXPECT_EQ(f32_at(0x8016A5B0), 3.5f);
        // The actor's position at +0xA0 is saved to both places.
        for (std::uint32_t base : {0x8016A5C0u, 0x8016A6F0u}) {
            EXPECT_EQ(f32_at(base), 10.0f);
            EXPECT_EQ(f32_at(base + 4), 20.0f);
            EXPECT_EQ(f32_at(base + 8), 30.0f);
        }
        // The expected call order is ptr_or_default(0x800F3E00), then
        // actor_init_params(0x8015B0A0, obj, its result, 0), then draw3d_light_init(0x8016A680,
        // obj).
        EXPECT_EQ(log, (std::vector<std::uint32_t>{0x800F3E00, 0x8015B0A0, obj, 0x0DA7A, 0, 0x8016A680, obj}));
    }
}

TEST_F(TypeIActor, StepWithoutHealthOrActivityOnlyClearsWhatItMust) {
    // With word 4 at 0, the step clears 0x80104DF0 and leaves the counter at +0xCF and the flags
    // untouched.
    put_u32(0x80104DF0, obj);
    put_u32(actor + 0x04, 0);
    put_u8(actor + 0xCF, 5);
    step();
    EXPECT_EQ(u32_at(0x80104DF0), 0u);
    EXPECT_EQ(u8_at(actor + 0xCF), 5u);
    EXPECT_EQ(u32_at(obj + 0x114), 0x2100u);

    put_u32(0x80104DF0, obj);
    put_u32(actor + 0x04, 1);
    // Word 4 is non-zero but the flags are 0x10101, so only bit 0x100 is cleared, and the step
    // stops before the counter, the frame scaling and the shared call.
    put_u32(obj + 0x114, 0x10101);
    step();
    EXPECT_EQ(u32_at(obj + 0x114), 0x10001u);
    EXPECT_EQ(u32_at(0x80104DF0), obj);
    EXPECT_EQ(u8_at(actor + 0xCF), 5u);
    EXPECT_EQ(f32_at(factor), 2.0f);
    EXPECT_EQ(shared_calls, 0);
}

TEST_F(TypeIActor, CountdownByteCountsWholeFramesAndEndsBelowOne) {
    struct Case {
        std::int8_t before;
        float frame;
        std::uint8_t after;
        bool flag_kept;
    };
    // 1 - trunc(2.5) is -1 (0xFF): counted as done. 0 is not counted at all.
    const Case cases[] = {{1, 2.5f, 0, false}, {5, 2.5f, 3, true}, {2, 2.0f, 0, false},
                          {0, 2.5f, 0, true},  {3, 0.9f, 3, true}, {-4, 1.0f, 0, false}};
    // 5 minus trunc(2.5) leaves 3 and keeps the flag, and 0.9 truncates to 0 and changes nothing.
    // A negative byte such as -4 ends like a finished count: the byte becomes 0 and bit 0x400000
    // is cleared.
    for (const Case& k : cases) {
        put_u8(actor + 0x11D, static_cast<std::uint8_t>(k.before));
        // Bit 0x400000 of actor word 0 stays set only while the count is still running.
        put_u32(actor + 0x00, 0x400001);
        put_f32(factor, k.frame);
        step();
        EXPECT_EQ(u8_at(actor + 0x11D), k.after) << int(k.before) << " at " << k.frame;
        EXPECT_EQ(u32_at(actor + 0x00), k.flag_kept ? 0x400001u : 0x1u) << int(k.before) << " at " << k.frame;
    }
}

TEST_F(TypeIActor, StepCountsToOneHundredAndScalesTheFrameOnce) {
    // With a scale of 0.5, each step turns the factor 2.0 into 1.0 before the counters use it.
    put_f32(0x80104E7C, 0.5f);
    put_f32(actor + 0x174, 3.0f);
    for (std::int8_t before : {0, 99, 100}) {
        put_u8(actor + 0xCF, static_cast<std::uint8_t>(before));
        put_f32(factor, 2.0f);
        put_f32(actor + 0x174, 3.0f);
        step();
        // The counter at +0xCF goes from 0 to 1 and from 99 to 100, then holds at 100. The shared
        // look-tracking runs once per step, three times here.
        EXPECT_EQ(u8_at(actor + 0xCF), before < 100 ? before + 1 : 100);
        EXPECT_EQ(f32_at(factor), 1.0f);
        EXPECT_EQ(f32_at(actor + 0x174), 2.0f);  // the reaction timer runs on the scaled factor
    }
    EXPECT_EQ(shared_calls, 3);

    // States 17 and 18 hold the reaction timer; it never goes below 0.
    for (std::int8_t state : {17, 18, 19}) {
        put_u8(actor + 0x34, static_cast<std::uint8_t>(state));
        put_f32(actor + 0x174, 0.75f);
        put_f32(factor, 2.0f);
        step();
        // In state 19, 0.75 minus the scaled 1.0 would be -0.25, and the timer is clamped to 0.
        EXPECT_EQ(f32_at(actor + 0x174), state == 19 ? 0.0f : 0.75f) << int(state);
    }
}

TEST_F(TypeIActor, ModeTableChoosesTheStateTableOfTheVariantIndex) {
    std::vector<std::string> log;
    // The mode's change routine logs the word at +0x2C, which the step has already overwritten
    // with the new table by the time it calls this.
    fake_at(0x00400100, [&](std::uint8_t* r, MipsContext*) {
        log.push_back("change to " + std::to_string(vexo::load_u32(r, actor + 0x2C)));
    });
    // The mode's step routine is called with the actor as its second argument, after any change
    // routine.
    fake_at(0x00400200, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), actor);
        log.push_back("step");
    });
    // Variant byte 3 in every variant; index 3 reads the index byte itself, also 3.
    for (std::uint32_t b = 0; b < 3; ++b) put_u8(actor + 0x184 + b, 3);
    // The table at 0x801069E8 is indexed by the variant byte. Entry 3 points at a mode record
    // holding the change routine at +0, the step routine at +4, and one state table per index from
    // +8.
    put_u32(0x801069E8 + 4 * 3, mode);
    put_u32(mode + 0x0, 0x00400100);
    put_u32(mode + 0x4, 0x00400200);
    put_u32(mode + 0x8, 1000);
    put_u32(mode + 0xC, 1001);
    put_u32(mode + 0x10, 1002);
    struct Case {
        std::int8_t index;
        std::uint32_t table_before;
        std::vector<std::string> calls;
        std::uint32_t table_after;
    };
    // Index 0's table, 1000, already matches, so only the step runs. Indexes 1 and 2 store
    // mode+8+4*index and call the change routine first. Index 3 reads mode+0x14, which is never
    // written, so the table becomes 0.
    const Case cases[] = {{0, 1000, {"step"}, 1000},
                          {1, 1000, {"change to 1001", "step"}, 1001},
                          {2, 7, {"change to 1002", "step"}, 1002},
                          {3, 7, {"change to 0", "step"}, 0}};
    for (const Case& k : cases) {
        log.clear();
        put_u8(actor + 0x187, static_cast<std::uint8_t>(k.index));
        put_u32(actor + 0x2C, k.table_before);
        step();
        EXPECT_EQ(log, k.calls) << int(k.index);
        EXPECT_EQ(u32_at(actor + 0x2C), k.table_after) << int(k.index);
    }
    // No mode for the variant byte: nothing changes and nothing is called.
    log.clear();
    // A null mode pointer skips both routines and leaves the table word unchanged.
    put_u32(0x801069E8 + 4 * 3, 0);
    put_u8(actor + 0x187, 1);
    put_u32(actor + 0x2C, 55);
    step();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(u32_at(actor + 0x2C), 55u);
}

TEST_F(TypeIActor, LevelAsksForHeightChangesByVariantIndex) {
    put_u32(obj + 0x14, region);
    // The lower height is 4.0, as set-up would store it, and the two constants below are read on
    // the way down.
    put_f32(0x8016A720, 4.0f);
    put_f32(0x800FC284, 6.0f);
    put_f32(0x800FC288, 0.5f);
    struct Case {
        const char* name;
        std::int8_t index;
        bool region_flag;
        float level;
        std::vector<std::uint32_t> started;
    };
    const Case cases[] = {
        {"index 0, region flag: to the upper height", 0, true, 0.0f, {40}},
        {"index 0, level above 0: nothing", 0, true, 1.0f, {}},
        {"index 2, region flag and level: back down", 2, true, 1.0f, {63}},
        {"index 2, region flag alone: no 9a", 2, true, 0.0f, {}},
        {"index 1, region flag: 9a and nothing more", 1, true, 0.0f, {40}},
        {"index 1, no region flag, level: upper routine", 1, false, 1.0f, {43}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        started.clear();
        put_u8(actor + 0x187, static_cast<std::uint8_t>(k.index));
        // Variant byte 1 is at every index, and entry 1 of the mode table is not written in this
        // test.
        for (std::uint32_t b = 0; b < 3; ++b) put_u8(actor + 0x184 + b, 1);
        put_u16(region + 2, k.region_flag ? 1 : 0);
        put_f32(0x8015B088, k.level);
        put_u8(actor + 0x34, 0);
        put_u32(obj + 0x38, 0x3005);
        put_u32(sub + 0x50, 0xFF);
        put_f32(obj + 0x0C, 50.0f);
        put_u32(0x8016A640, 1);
        step();
        EXPECT_EQ(started, k.started);
    }
    // The way back down sets the height, the speed and the region's bits.
    started.clear();
    put_u8(actor + 0x187, 2);
    put_u16(region + 2, 1);
    put_f32(0x8015B088, 1.0f);
    put_u32(0x8016A700, 0);
    put_u32(obj + 0x38, 0x1005);
    step();
    EXPECT_EQ(started, std::vector<std::uint32_t>{63});
    // Bit 0x1000 of obj+0x38 gives way to 0x2000 (0x1005 becomes 0x2005), and bits 0x28 of
    // sub+0x50 are cleared (0xFF becomes 0xD7).
    EXPECT_EQ(u32_at(obj + 0x38), 0x2005u);
    EXPECT_EQ(u32_at(sub + 0x50), 0xD7u);
    // The new height 10.0 equals the lower height 4.0 plus the 6.0 at 0x800FC284 and goes to both
    // obj+0x0C and actor+0x58. obj+0x20 takes the 0.5 at 0x800FC288, and 0x8016A640 is cleared.
    EXPECT_EQ(f32_at(obj + 0x0C), 10.0f);
    EXPECT_EQ(f32_at(actor + 0x58), 10.0f);
    EXPECT_EQ(f32_at(obj + 0x20), 0.5f);
    EXPECT_EQ(u32_at(0x8016A640), 0u);

    // Without a region flag and without the level's call, an object above the lower height lands on it.
    started.clear();
    put_u16(region + 2, 0);
    put_f32(0x8015B088, 0.0f);
    put_f32(obj + 0x20, 3.0f);
    step();
    EXPECT_TRUE(started.empty());
    // The index is still 2 and the height 10.0 is left from before, so the object is put at the
    // lower height 4.0 and its value at obj+0x20 is zeroed.
    EXPECT_EQ(f32_at(obj + 0x0C), 4.0f);
    EXPECT_EQ(f32_at(actor + 0x58), 4.0f);
    EXPECT_EQ(f32_at(obj + 0x20), 0.0f);
}

TEST_F(TypeIActor, LostTargetIsLetGoAndTheStepRunsTheState) {
    // The target is held at actor+0x80. Its kind is the first word of the record its +0x18 points
    // to, its state byte is at +0x1B4 and its flags are at +0x114.
    put_u32(actor + 0x80, target);
    put_u32(target + 0x18, target_sub);
    struct Case {
        std::uint32_t kind;
        std::int8_t state;
        std::uint32_t flags;
        bool dropped;
    };
    // Being dropped means bits 0xC0000 of actor word 0 are cleared. Kind 11 in state 62 with
    // 0x100, and kind 1 without 0x100, are let go. Kind 1 with 0x100, and kind 5 in state 62, are
    // kept.
    const Case cases[] = {{11, 62, 0x100, true}, {1, 0, 0, true}, {1, 0, 0x100, false}, {5, 62, 0, false}};
    for (const Case& k : cases) {
        put_u32(target_sub, k.kind);
        put_u8(target + 0x1B4, static_cast<std::uint8_t>(k.state));
        put_u32(target + 0x114, k.flags);
        put_u32(actor + 0x00, 0xC0001);
        step();
        EXPECT_EQ(u32_at(actor + 0x00), k.dropped ? 0x1u : 0xC0001u) << k.kind << " " << int(k.state);
    }

    // The state's step routine, then with variant byte 2 the start-of-step x and z go home.
    const std::uint32_t entry = 0x80314000;
    bool ran = false;
    fake_at(0x00400300, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), actor);
        ran = true;
    });
    // The current state entry at actor+0x30 holds its step routine at +8.
    put_u32(actor + 0x30, entry);
    put_u32(entry + 8, 0x00400300);
    // With variant byte 2, x and z at +0x54 and +0x5C are reset from +0xA0 and +0xA8, while y at
    // +0x58 keeps its 9.0.
    put_u8(actor + 0x184, 2);
    put_f32(actor + 0xA0, 1.0f);
    put_f32(actor + 0xA8, 3.0f);
    put_f32(actor + 0x54, 9.0f);
    put_f32(actor + 0x58, 9.0f);
    put_u32(obj + 0x114, 0x22100);
    step();
    EXPECT_TRUE(ran);
    EXPECT_EQ(f32_at(actor + 0x54), 1.0f);
    EXPECT_EQ(f32_at(actor + 0x58), 9.0f);
    EXPECT_EQ(f32_at(actor + 0x5C), 3.0f);
    // The step also clears bit 0x20000 of the object's flags.
    EXPECT_EQ(u32_at(obj + 0x114), 0x2100u);
}

TEST_F(TypeIActor, FloatCountdownAndByte94) {
    put_f32(factor, 1.0f);
    put_f32(actor + 0xD4, 1.5f);
    // While the float countdown at +0xD4 is above 0, the step subtracts the factor from it and
    // sets bit 2 of obj+0x360.
    put_u32(obj + 0x360, 0x1);
    step();
    EXPECT_EQ(f32_at(actor + 0xD4), 0.5f);
    EXPECT_EQ(u32_at(obj + 0x360), 0x3u);
    step();
    // 0.5 minus 1.0 gives -0.5, and the countdown is not clamped at 0.
    EXPECT_EQ(f32_at(actor + 0xD4), -0.5f);
    step();
    // At or below 0, the countdown is left alone and bit 2 is cleared.
    EXPECT_EQ(f32_at(actor + 0xD4), -0.5f);
    EXPECT_EQ(u32_at(obj + 0x360), 0x1u);

    struct Case {
        std::int8_t state, b95;
        std::uint8_t before, after;
    };
    // In state 0 with +0x95 at 0, byte +0x94 goes from 0 or 1 to 2 and from 3 to 4, while 2 and 5
    // stay as they are. State 3 or a negative +0x95 leaves the byte alone.
    const Case cases[] = {{0, 0, 0, 2}, {0, 0, 1, 2}, {0, 0, 3, 4}, {0, 0, 2, 2},
                          {0, 0, 5, 5}, {3, 0, 0, 0}, {0, -1, 1, 1}};
    for (const Case& k : cases) {
        put_u8(actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u8(actor + 0x95, static_cast<std::uint8_t>(k.b95));
        put_u8(actor + 0x94, k.before);
        step();
        EXPECT_EQ(u8_at(actor + 0x94), k.after) << int(k.state) << " " << int(k.b95) << " " << int(k.before);
    }
}

}  // namespace
}  // namespace actor_type_i_test
