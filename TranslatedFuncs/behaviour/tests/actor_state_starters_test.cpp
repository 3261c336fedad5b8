// The state-start handlers: the family that waits for animation cycles, the countdowns and
// the time limit, the idle delay, and the starters that ask the sub-record, the linked object
// and the world.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// The actor sits at +0x180 from its object. The linked object and the world element are free areas
// handed out by fakes, and starter_frame_time is the frame-time float every countdown subtracts.
constexpr std::uint32_t starter_object = 0x80300000;
constexpr std::uint32_t starter_actor = starter_object + 0x180;
constexpr std::uint32_t starter_sub = 0x80310000;
constexpr std::uint32_t starter_linked = 0x80320000;
constexpr std::uint32_t starter_element = 0x80330000;
constexpr std::uint32_t starter_frame_time = 0x80104E78;
constexpr std::uint32_t starter_helper_d = 0x00298D20;

// In the fixture the actor is active (word 4 = 1) and the frame time is 1.0. obj_start_entry_by_id
// is faked to log "start N", keep its first two arguments and return 1, which the starters hand
// back in v0.
class StateStarterTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(starter_object + game::object::type_record, starter_sub);
        put_u32(starter_actor + 4, 1);
        put_f32(starter_frame_time, 1.0f);
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("start " + std::to_string(vexo::arg_u32(c, 2)));
            start_args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)};
            vexo::return_s32(c, 1);
        });
    }
    // Returns the events so far and empties the log, so each check sees only the calls made since
    // the last take.
    std::vector<std::string> take_events() {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }
    std::vector<std::string> events;
    std::vector<std::uint32_t> start_args;
};

using StarterEvents = std::vector<std::string>;

// For each member, a counter byte 0xCB of 0 starts nothing and returns 0. Any non-zero value,
// negatives included, starts the member's state exactly once on the same object and actor.
TEST_F(StateStarterTest, CycleStartersStartTheirStateOnceACycleIsDone) {
    struct Member {
        std::uint32_t addr;
        std::string state;
    };
    const Member members[] = {{0x0029B510, "start 10"}, {0x0029B678, "start 10"}, {0x0029B6A0, "start 24"},
                              {0x0029B7C0, "start 10"}, {0x0029BAC4, "start 30"}, {0x0029BBA0, "start 10"},
                              {0x0029BE34, "start 10"}};
    for (const Member& m : members) {
        for (const std::int8_t counter : {std::int8_t{0}, std::int8_t{1}, std::int8_t{-1}, std::int8_t{127}}) {
            put_u8(starter_actor + 0xCB, static_cast<std::uint8_t>(counter));
            call_at(m.addr, {starter_object, starter_actor});
            if (counter == 0) {
                EXPECT_EQ(take_events(), StarterEvents{}) << std::hex << m.addr;
                EXPECT_EQ(v0(), 0u);
            } else {
                EXPECT_EQ(take_events(), StarterEvents{m.state})
                    << std::hex << m.addr << " counter " << std::dec << int(counter);
                EXPECT_EQ(start_args, (std::vector<std::uint32_t>{starter_object, starter_actor}));
                EXPECT_EQ(v0(), 1u) << "the start's answer";
            }
        }
    }
}

// This member compares the signed counter with 4: 4, 5 and 127 start state 10, while 3 and below,
// including -1 and -128, do not.
TEST_F(StateStarterTest, TheFourCycleMemberWaitsForTheFourth) {
    const std::pair<std::int8_t, bool> cases[] = {{-1, false}, {0, false}, {1, false},  {3, false},
                                                  {4, true},   {5, true},  {127, true}, {-128, false}};
    for (const auto& [counter, starts] : cases) {
        put_u8(starter_actor + 0xCB, static_cast<std::uint8_t>(counter));
        call_at(0x0029B848, {starter_object, starter_actor});
        EXPECT_EQ(take_events(), starts ? StarterEvents{"start 10"} : StarterEvents{}) << int(counter);
    }
}

// Each member writes its variant to 0x187 before looking at the counter, so 0x55 is overwritten
// even with counter 0. A non-zero counter starts state 4.
TEST_F(StateStarterTest, WalkMembersStoreTheirVariantOnEveryCall) {
    const std::pair<std::uint32_t, std::uint8_t> members[] = {{0x0029B874, 1}, {0x0029B8A0, 2}, {0x0029B8CC, 0},
                                                              {0x0029B8F4, 2}, {0x0029B920, 0}, {0x0029B948, 1}};
    for (const auto& [addr, variant] : members) {
        for (const std::int8_t counter : {std::int8_t{0}, std::int8_t{-1}, std::int8_t{2}}) {
            put_u8(starter_actor + 0x187, 0x55);
            put_u8(starter_actor + 0xCB, static_cast<std::uint8_t>(counter));
            call_at(addr, {starter_object, starter_actor});
            EXPECT_EQ(u8_at(starter_actor + 0x187), variant) << std::hex << addr;
            EXPECT_EQ(take_events(), counter == 0 ? StarterEvents{} : StarterEvents{"start 4"}) << std::hex << addr;
        }
    }
}

// 0x0029C088 starts 30 for an active actor and 62 once word 4 is 0, and starts nothing with
// counter 0. 0x0029C058 skips the helper at counter 0. Otherwise it calls the helper with object
// and actor and returns its answer 6.
TEST_F(StateStarterTest, SpentActorsGoTo62AndTheHelperMemberCallsTheLocomotionHelper) {
    put_u8(starter_actor + 0xCB, 1);
    call_at(0x0029C088, {starter_object, starter_actor});
    EXPECT_EQ(take_events(), StarterEvents{"start 30"});
    put_u32(starter_actor + 4, 0);
    call_at(0x0029C088, {starter_object, starter_actor});
    EXPECT_EQ(take_events(), StarterEvents{"start 62"});
    put_u8(starter_actor + 0xCB, 0);
    call_at(0x0029C088, {starter_object, starter_actor});
    EXPECT_EQ(take_events(), StarterEvents{});

    std::vector<std::uint32_t> helper_args;
    fake_at(starter_helper_d, [&](std::uint8_t*, MipsContext* c) {
        helper_args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)};
        vexo::return_s32(c, 6);
    });
    call_at(0x0029C058, {starter_object, starter_actor});
    EXPECT_TRUE(helper_args.empty());
    put_u8(starter_actor + 0xCB, 0xFF);
    call_at(0x0029C058, {starter_object, starter_actor});
    EXPECT_EQ(helper_args, (std::vector<std::uint32_t>{starter_object, starter_actor}));
    EXPECT_EQ(v0(), 6u);
    EXPECT_EQ(take_events(), StarterEvents{}) << "no state of its own";
}

// The frame time is 2.0, with 10.0 at 0x800FBD80 and 0x800FBDA8. 0x0029A598 subtracts without a
// cap and starts 2 once at or below 0: 2.0 becomes 0, -1.0 becomes -3, 500 becomes 498. 0x0029BB44
// and 0x0029BD60 first clamp to 10, so 500 becomes 10 - 2 = 8. 0x0029BB44 starts 30 on reaching 0.
TEST_F(StateStarterTest, CountdownsStartAtZeroAndRespectTheirCaps) {
    put_f32(starter_frame_time, 2.0f);
    put_f32(0x800FBD80, 10.0f);
    put_f32(0x800FBDA8, 10.0f);
    struct Case {
        std::uint32_t addr;
        float before, after;
        const char* state;
    };
    const Case cases[] = {
        {0x0029A598, 2.0f, 0.0f, "start 2"},   {0x0029A598, 2.5f, 0.5f, nullptr},
        {0x0029A598, -1.0f, -3.0f, "start 2"}, {0x0029A598, 500.0f, 498.0f, nullptr},
        {0x0029BB44, 2.0f, 0.0f, "start 30"},  {0x0029BB44, 500.0f, 8.0f, nullptr},
        {0x0029BB44, 10.0f, 8.0f, nullptr},    {0x0029BD60, 500.0f, 8.0f, nullptr},
    };
    for (const Case& k : cases) {
        put_f32(starter_actor + 0x64, k.before);
        call_at(k.addr, {starter_object, starter_actor});
        EXPECT_EQ(f32_at(starter_actor + 0x64), k.after) << std::hex << k.addr << " from " << k.before;
        EXPECT_EQ(take_events(), k.state ? StarterEvents{k.state} : StarterEvents{})
            << std::hex << k.addr << " from " << k.before;
    }
    // Capped at 10, a countdown far above it runs out after five steps of 2.
    put_f32(starter_actor + 0x64, 1.0e6f);
    int steps = 0;
    // The 100-step limit stops a countdown that never fires from looping for ever.
    while (events.empty() && steps < 100) {
        call(game::actor_timer64_start30, {starter_object, starter_actor});
        ++steps;
    }
    EXPECT_EQ(steps, 5);
}

// A timer of 1.0 minus frame 1.0 reaches 0. It picks state 53 when sub byte 0x79 is -1 and state
// 57 for -2, 0 and 1, and sets word 4 to 0. A timer of 3.0 only falls to 2.0.
TEST_F(StateStarterTest, TimedEndChoosesStateBySubRecordByteAndSpendsTheActor) {
    put_f32(0x800FBDA8, 10.0f);
    const std::pair<std::int8_t, const char*> cases[] = {
        {-1, "start 53"}, {-2, "start 57"}, {0, "start 57"}, {1, "start 57"}};
    for (const auto& [choice, state] : cases) {
        put_u32(starter_actor + 4, 5);
        put_u8(starter_sub + 0x79, static_cast<std::uint8_t>(choice));
        put_f32(starter_actor + 0x64, 1.0f);
        call(game::actor_timer64_start53_57, {starter_object, starter_actor});
        EXPECT_EQ(take_events(), StarterEvents{state}) << int(choice);
        EXPECT_EQ(u32_at(starter_actor + 4), 0u);
    }
    put_u32(starter_actor + 4, 5);
    put_f32(starter_actor + 0x64, 3.0f);
    call(game::actor_timer64_start53_57, {starter_object, starter_actor});
    EXPECT_EQ(take_events(), StarterEvents{});
    EXPECT_EQ(u32_at(starter_actor + 4), 5u) << "an actor whose time has not run out stays active";
}

// The frame time is 1.5, the cap is 4.0 at 0x800FBD8C, and 3.0 sits at 0x800FBD90. Each call caps
// the timer, calls obj_call_hook_148 with a five-word record, counts down, and passes 3518 and the
// object's position to snd_req_server_a. The timer goes 100, capped to 4, then 2.5, then 1.0, then
// -0.5. On the third call the start of 10 falls between the hook and the sound.
TEST_F(StateStarterTest, TimedHitReachesTheEventHookBeforeTheCountdownAndIsAlwaysHeard) {
    put_f32(starter_frame_time, 1.5f);
    put_f32(0x800FBD90, 3.0f);
    put_f32(0x800FBD8C, 4.0f);
    put_f32(starter_object + 8, 1.0f);
    put_f32(starter_object + 12, 2.0f);
    put_f32(starter_object + 16, 3.0f);
    std::vector<std::uint32_t> record;
    std::vector<float> timer_at_hook;
    fake(game::obj_call_hook_148, [&](std::uint8_t*, MipsContext* c) {
        events.push_back("hook");
        EXPECT_EQ(vexo::arg_u32(c, 0), starter_object);
        EXPECT_EQ(vexo::arg_u32(c, 1), starter_actor);
        record.clear();
        for (std::uint32_t i = 0; i < 5; ++i) record.push_back(u32_at(vexo::arg_u32(c, 2) + 4 * i));
        timer_at_hook.push_back(f32_at(starter_actor + 0x64));
    });
    std::vector<std::uint32_t> sound;
    fake(game::snd_req_server_a, [&](std::uint8_t* r, MipsContext* c) {
        events.push_back("sound");
        sound = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1),          vexo::arg_u32(c, 2),
                 vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1)};
    });
    put_f32(starter_actor + 0x64, 100.0f);
    call(game::actor_timer64_hook_sound, {starter_object, starter_actor});
    EXPECT_EQ(take_events(), (StarterEvents{"hook", "sound"}));
    EXPECT_EQ(record, (std::vector<std::uint32_t>{0, 4, 0x424CCCCC, 128, 0})) << "1.5 x 3 truncates to 4";
    EXPECT_EQ(sound,
              (std::vector<std::uint32_t>{3518, std::bit_cast<std::uint32_t>(1.0f), std::bit_cast<std::uint32_t>(2.0f),
                                          std::bit_cast<std::uint32_t>(3.0f), 0, 0xFFFFFFFF}));
    EXPECT_EQ(f32_at(starter_actor + 0x64), 2.5f);

    call(game::actor_timer64_hook_sound, {starter_object, starter_actor});
    call(game::actor_timer64_hook_sound, {starter_object, starter_actor});
    EXPECT_EQ(take_events(), (StarterEvents{"hook", "sound", "hook", "start 10", "sound"}));
    EXPECT_EQ(timer_at_hook, (std::vector<float>{4.0f, 2.5f, 1.0f})) << "capped, and counted down only after the hook";
}

// The object is destroyed only when the time at 0x40 is strictly above the 30.0 at 0x800FBDC4. At
// exactly 30 nothing happens.
TEST_F(StateStarterTest, TimeLimitDestroysOnlyOnceExceeded) {
    put_f32(0x800FBDC4, 30.0f);
    fake(game::obj_destroy, [this](std::uint8_t*, MipsContext* c) {
        events.push_back("destroy");
        EXPECT_EQ(vexo::arg_u32(c, 0), starter_object);
        EXPECT_EQ(vexo::arg_u32(c, 1), starter_actor);
    });
    const std::pair<float, bool> cases[] = {{29.0f, false}, {30.0f, false}, {30.5f, true}};
    for (const auto& [time, destroyed] : cases) {
        put_f32(starter_actor + 0x40, time);
        call(game::actor_time_destroy, {starter_object, starter_actor});
        EXPECT_EQ(take_events(), destroyed ? StarterEvents{"destroy"} : StarterEvents{}) << time;
    }
}

// Sub flag 0x40 turns the idle timer on, and the delay range 100..200 sits at 0x800FBDFC and
// 0x800FBE00. The rand fake logs "rand", records the range and returns 150.
class IdleTimerTest : public StateStarterTest {
protected:
    void SetUp() override {
        StateStarterTest::SetUp();
        put_u32(starter_sub + 0x18, 0x40);
        put_f32(0x800FBDFC, 100.0f);
        put_f32(0x800FBE00, 200.0f);
        fake(game::math_rand_range, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("rand");
            range = {vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14)};
            vexo::set_fpr_f32(c, 0, 150.0f);
        });
    }
    std::vector<float> range;
};

// In each of these states, a delay of 0.5 minus frame 1.0 runs out. A new delay of 150 is drawn
// before state 23 starts, and v0 is 1.
TEST_F(IdleTimerTest, StartsIdleFromOrdinaryStatesOnceTheDelayRunsOut) {
    for (const std::int8_t state : {4, 10, 14, 15, 16, 17, 18}) {
        put_u8(starter_actor + 0x34, static_cast<std::uint8_t>(state));
        put_f32(starter_actor + 0x178, 0.5f);
        call(game::actor_idle_timer_start23, {starter_object, starter_actor});
        EXPECT_EQ(v0(), 1u) << int(state);
        EXPECT_EQ(take_events(), (StarterEvents{"rand", "start 23"})) << int(state);
        EXPECT_EQ(range, (std::vector<float>{100.0f, 200.0f}));
        EXPECT_EQ(f32_at(starter_actor + 0x178), 150.0f);
    }
}

// v0 is preset to 0x77 so the 0 result is shown to be written. In states 11 and 5 a delay of 0
// stays 0, and a delay of 3 falls to 2 without a start. A spent actor ends at 0. Without flag 0x40
// the delay is left alone.
TEST_F(IdleTimerTest, OtherwiseOnlyCountsDown) {
    struct Case {
        const char* what;
        std::uint32_t sub_flags;
        std::int32_t active;
        std::int8_t state;
        float before, after;
    };
    const Case cases[] = {
        {"state 11 with the delay at 0", 0x40, 1, 11, 0.0f, 0.0f},
        {"delay left", 0x40, 1, 4, 3.0f, 2.0f},
        {"spent actor", 0x40, 0, 4, 0.5f, 0.0f},
        {"no idle timer", 0x0, 1, 4, 0.5f, 0.5f},
        {"state 5", 0x40, 1, 5, 0.0f, 0.0f},
    };
    for (const Case& k : cases) {
        put_u32(starter_sub + 0x18, k.sub_flags);
        put_u32(starter_actor + 4, static_cast<std::uint32_t>(k.active));
        put_u8(starter_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_f32(starter_actor + 0x178, k.before);
        ctx.gpr[vexo::reg::v0] = 0x77;
        call(game::actor_idle_timer_start23, {starter_object, starter_actor});
        EXPECT_EQ(v0(), 0u) << k.what;
        EXPECT_EQ(take_events(), StarterEvents{}) << k.what;
        EXPECT_EQ(f32_at(starter_actor + 0x178), k.after) << k.what;
    }
}

// State 2 starts only when the sub kind word is 1 and bit 0x800 at sub 0x18 is clear. The result
// is 0x800 when that bit holds the start back, and 1 otherwise, including kinds 0 and 2.
TEST_F(StateStarterTest, KindOneStartsTwoUnlessHeldBack) {
    struct Case {
        std::int32_t kind;
        std::uint32_t flags;
        std::uint32_t result;
        bool starts;
    };
    const Case cases[] = {
        {1, 0, 1, true}, {1, 0x800, 0x800, false}, {1, 0xFFFFF7FF, 1, true}, {2, 0, 1, false}, {0, 0, 1, false}};
    for (const Case& k : cases) {
        put_u32(starter_sub, static_cast<std::uint32_t>(k.kind));
        put_u32(starter_sub + 0x18, k.flags);
        call(game::actor_start2_if_kind1, {starter_object, starter_actor});
        EXPECT_EQ(v0(), k.result) << k.kind << " " << std::hex << k.flags;
        EXPECT_EQ(take_events(), k.starts ? StarterEvents{"start 2"} : StarterEvents{});
    }
}

// State 1 is started on the object stored at 0x168 and on its actor 0x180 past it, and the start's
// 1 is returned.
TEST_F(StateStarterTest, LinkedObjectStartsItsFirstState) {
    put_u32(starter_actor + 0x168, starter_linked);
    call(game::actor_linked_start1, {starter_object, starter_actor});
    EXPECT_EQ(take_events(), StarterEvents{"start 1"});
    EXPECT_EQ(start_args, (std::vector<std::uint32_t>{starter_linked, starter_linked + 0x180}));
    EXPECT_EQ(v0(), 1u);
}

// v0 is preset to 0x77 so the 0 result is shown to be written.
TEST_F(StateStarterTest, WithoutALinkedObjectNothingStarts) {
    put_u32(starter_actor + 0x168, 0);
    ctx.gpr[vexo::reg::v0] = 0x77;
    call(game::actor_linked_start1, {starter_object, starter_actor});
    EXPECT_EQ(take_events(), StarterEvents{});
    EXPECT_EQ(v0(), 0u);
}

// world_obj_query_b is faked to check its arguments (a fixed address and the object) and return
// query. float_helper_1257 returns window, and the sub flags start all set.
class WorldCheckTest : public StateStarterTest {
protected:
    void SetUp() override {
        StateStarterTest::SetUp();
        fake(game::world_obj_query_b, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("query");
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
            EXPECT_EQ(vexo::arg_u32(c, 1), starter_object);
            vexo::return_s32(c, query);
        });
        fake(game::float_helper_1257, [this](std::uint8_t*, MipsContext* c) {
            events.push_back("window");
            vexo::return_s32(c, window);
        });
        put_u32(starter_sub + 0x18, 0xFFFFFFFF);
    }
    std::int32_t query = 0;
    std::int32_t window = 0;
};

// Query 0 sets 0x2100 in the object flags, and a non-zero window sets 0x200 in actor word 0. Both
// helpers are called every time, query first.
TEST_F(WorldCheckTest, FlagsFollowTheQueryAndTheWindow) {
    struct Case {
        std::int32_t query, window;
        std::uint32_t object_flags, actor_flags;
    };
    const Case cases[] = {{0, 0, 0x2101, 0x1}, {1, 0, 0x1, 0x1}, {0, 1, 0x2101, 0x201}, {5, 1, 0x1, 0x201}};
    for (const Case& k : cases) {
        query = k.query;
        window = k.window;
        put_u32(starter_object + game::object::flags, 0x1);
        put_u32(starter_actor, 0x1);
        call(game::actor_world_check_flags, {starter_object, starter_actor});
        EXPECT_EQ(u32_at(starter_object + game::object::flags), k.object_flags);
        EXPECT_EQ(u32_at(starter_actor), k.actor_flags);
        EXPECT_EQ(take_events(), (StarterEvents{"query", "window"}));
    }
}

// In state 0 with query 0, the starter queries a second time, checks the window, sets 0x2100 and
// starts its state. In state 11 it instead clears bit 0x10000000 of the sub flags after one query.
// Any other state, or a non-zero query, stops after the first query with nothing changed.
TEST_F(WorldCheckTest, StartersActOnlyInStates0And11WhenTheQueryAnswers0) {
    struct Case {
        MipsFunction starter;
        std::int32_t query;
        std::int8_t state;
        StarterEvents events;
        std::uint32_t sub_flags;
    };
    const Case cases[] = {
        {game::actor_world_check_start2, 0, 0, {"query", "query", "window", "start 2"}, 0xFFFFFFFF},
        {game::actor_world_check_start2, 0, 11, {"query"}, 0xEFFFFFFF},
        {game::actor_world_check_start2, 0, 3, {"query"}, 0xFFFFFFFF},
        {game::actor_world_check_start2, 1, 0, {"query"}, 0xFFFFFFFF},
        {game::actor_world_check_start2, 1, 11, {"query"}, 0xFFFFFFFF},
        {game::actor_world_check_start10, 0, 0, {"query", "query", "window", "start 10"}, 0xFFFFFFFF},
        {game::actor_world_check_start10, 0, 11, {"query"}, 0xEFFFFFFF},
        {game::actor_world_check_start10, 1, 0, {"query"}, 0xFFFFFFFF},
    };
    for (const Case& k : cases) {
        query = k.query;
        put_u8(starter_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u32(starter_sub + 0x18, 0xFFFFFFFF);
        put_u32(starter_object + game::object::flags, 0);
        call(k.starter, {starter_object, starter_actor, 0x1234});
        EXPECT_EQ(take_events(), k.events) << k.query << " state " << int(k.state);
        EXPECT_EQ(u32_at(starter_sub + 0x18), k.sub_flags);
        EXPECT_EQ(u32_at(starter_object + game::object::flags), k.events.size() > 1 ? 0x2100u : 0u);
    }
}

// world_ref_elem receives actor + 0x94. Bit 0x10000000 of the sub flags is set when the float at
// element +0x34 is negative and cleared otherwise; -0.0 counts as not negative.
TEST_F(StateStarterTest, SideBitFollowsTheElementSide) {
    fake(game::world_ref_elem, [this](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), starter_actor + 0x94);
        vexo::return_s32(c, static_cast<std::int32_t>(starter_element));
    });
    const std::pair<float, std::uint32_t> cases[] = {{-0.5f, 0x10000001}, {0.0f, 0x1}, {-0.0f, 0x1}, {3.0f, 0x1}};
    for (const auto& [side, flags] : cases) {
        for (const std::uint32_t before : {0x1u, 0x10000001u}) {
            put_u32(starter_sub + 0x18, before);
            put_f32(starter_element + 0x34, side);
            call(game::actor_ref_side_bit, {starter_object, starter_actor});
            EXPECT_EQ(u32_at(starter_sub + 0x18), flags) << side;
        }
    }
}

// When world_ref_elem returns 0, the sub flags keep the bit as it was, set or clear.
TEST_F(StateStarterTest, SideBitStaysWithoutAWorldElement) {
    fake(game::world_ref_elem, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    for (const std::uint32_t before : {0x1u, 0x10000001u}) {
        put_u32(starter_sub + 0x18, before);
        call(game::actor_ref_side_bit, {starter_object, starter_actor});
        EXPECT_EQ(u32_at(starter_sub + 0x18), before);
    }
}

}  // namespace
}  // namespace behaviour_test
