// The toggle object: its range test, the on and off step routines, the deadline, start,
// switch, link and fire routines.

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

// Exercises the toggle object's routines in emulated memory. SetUp writes an object record with
// its sub-record pointer at +0x18 and three position floats. It then replaces the routines at
// fixed addresses with fakes that check their arguments and append a short text to calls, so each
// test can compare the order of outside effects. The actor block sits 0x180 past the object and is
// passed with it as the second argument of every routine. in_range() primes the animation fields
// so the step routines get past the range test. calls is shared by all fakes and is cleared
// between sub-cases.
constexpr std::uint32_t toggle_obj = 0x80300000;
constexpr std::uint32_t toggle_act = toggle_obj + 0x180;
constexpr std::uint32_t toggle_sub = 0x80310000;
constexpr std::uint32_t toggle_world = 0x8013DC70;

// Addresses of the routines that SetUp replaces with recording fakes, so these calls are logged
// instead of run.
constexpr std::uint32_t toggle_at_send = 0x00254CBC;
constexpr std::uint32_t toggle_at_bit_write = 0x00277130;
constexpr std::uint32_t toggle_at_bit_query = 0x002772EC;
constexpr std::uint32_t toggle_at_start = 0x002BEE34;
constexpr std::uint32_t toggle_at_links = 0x00269D10;
constexpr std::uint32_t toggle_at_marks_drop = 0x0020938C;
constexpr std::uint32_t toggle_at_group = 0x0027E9F8;

class ToggleObjectTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // The sub-record linked here holds the on range at +0x20 and the off range at +0x21, which
        // the step tests write.
        put_u32(toggle_obj + 0x18, toggle_sub);
        // These three floats are what the send fake expects to receive: argument 3 and the first
        // two stack arguments.
        put_f32(toggle_obj + 8, 1.0f);
        put_f32(toggle_obj + 0xC, 2.0f);
        put_f32(toggle_obj + 0x10, 3.0f);
        put_f32(0x800FC5F0, 0.5f);
        put_f32(0x800FC608, 0.25f);
        put_f64(0x800FC5F8, -1.0);
        put_f64(0x800FC600, -1.0);
        put_f64(0x800FC610, -1.0);
        put_f32(toggle_act + 0x64, -1.0f);  // no deadline
        // Every event must name the object as both its first and second argument and carry the
        // position, with a zero third stack argument; only the event number in argument 2 is
        // recorded.
        fake_at(toggle_at_send, [this](std::uint8_t* r, MipsContext* c) {
            calls.push_back("event " + std::to_string(vexo::arg_u32(c, 2)));
            EXPECT_EQ(vexo::arg_u32(c, 0), toggle_obj);
            EXPECT_EQ(vexo::arg_u32(c, 1), toggle_obj);
            EXPECT_EQ(vexo::arg_u32(c, 3), std::bit_cast<std::uint32_t>(1.0f));
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 0), std::bit_cast<std::uint32_t>(2.0f));
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 1), std::bit_cast<std::uint32_t>(3.0f));
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 2), 0u);
        });
        // Bit writes always target the world record and the object; the recorded value is 1 when
        // switching on and 0 when switching off in the tests below.
        fake_at(toggle_at_bit_write, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), toggle_world);
            EXPECT_EQ(vexo::arg_u32(c, 1), toggle_obj);
            calls.push_back("bit " + std::to_string(vexo::arg_u32(c, 2)));
        });
        fake_at(toggle_at_start, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), toggle_act);
            calls.push_back("state " + std::to_string(vexo::arg_u32(c, 2)));
        });
        // links records argument 1, which the switch tests expect to be 16384 for on and 32768 for
        // off.
        fake_at(toggle_at_links, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 2), toggle_obj);
            calls.push_back("links " + std::to_string(vexo::arg_u32(c, 1)));
        });
        fake_at(toggle_at_marks_drop, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8015B168u);
            calls.push_back("drop");
        });
        fake_at(toggle_at_group, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("group " + std::to_string(vexo::arg_u32(c, 1)));
        });
    }
    // An animation that passes the range test at once (its cycle is complete).
    void in_range() {
        // Finished flag set, and the playing index, the current index and the actor's index all 2
        // with no 0x400 flag. This matches the cycle-complete row of RangeTestCases.
        put_u8(toggle_act + 0xCB, 1);
        put_u8(toggle_act + 0xCA, 2);
        put_u16(toggle_obj + 0x11C, 2);
        put_u16(toggle_obj + 0x11E, 2);
    }
    std::vector<std::string> calls;
};

TEST_F(ToggleObjectTest, RangeTestCases) {
    struct Case {
        std::uint8_t entries;
        std::int16_t index, playing;
        std::int8_t actor_index;
        std::uint8_t finished;
        std::uint32_t flags;
        std::int16_t length, blend_length;
        float time, blend_time, range;
        bool passes;
    };
    // With range 0.5 and length 10, the time must reach 0.5 x 10 = 5.0, so 4.9 fails and 5.0
    // passes. With flag 0x400 and length 2, the blend time is compared with 0.5 x 8 = 4.0, so 4.0
    // passes and 3.9 fails even at time 9.0. Length 3 falls back to the time, and 1.5 = 0.5 x 3
    // passes.
    const Case cases[] = {
        {1, 5, 6, 7, 0, 0, 10, 0, 0.0f, 0.0f, 9.0f, true},     // a one-entry table passes at once
        {0, 5, 5, 6, 1, 0, 10, 0, 0.0f, 0.0f, 0.0f, false},    // another animation
        {0, 5, 4, 5, 1, 0, 10, 0, 0.0f, 0.0f, 0.0f, false},    // not yet playing
        {0, -1, -1, -1, 1, 0, 10, 0, 0.0f, 0.0f, 9.0f, true},  // cycle complete, no blend
        {0, 5, 5, 5, 0, 0, 10, 0, 4.9f, 0.0f, 0.5f, false},    // time below R x length
        {0, 5, 5, 5, 0, 0, 10, 0, 5.0f, 0.0f, 0.5f, true},
        {0, 5, 5, 5, 1, 0x400, 2, 8, 0.0f, 4.0f, 0.5f, true},  // short and blending: the blend time
        {0, 5, 5, 5, 1, 0x400, 2, 8, 9.0f, 3.9f, 0.5f, false},
        {0, 5, 5, 5, 0, 0x400, 3, 8, 1.5f, 0.0f, 0.5f, true},  // length 3: the animation time
        {0, 5, 5, 5, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, true},      // range 0 passes at time 0
    };
    // Memory persists between rows, so every field the range test reads is rewritten on each pass.
    for (const Case& c : cases) {
        put_u8(toggle_obj + 0xFA, c.entries);
        put_u16(toggle_obj + 0x11C, static_cast<std::uint16_t>(c.index));
        put_u16(toggle_obj + 0x11E, static_cast<std::uint16_t>(c.playing));
        put_u8(toggle_act + 0xCA, static_cast<std::uint8_t>(c.actor_index));
        put_u8(toggle_act + 0xCB, c.finished);
        put_u32(toggle_obj + 0x114, c.flags);
        put_u16(toggle_obj + 0x120, static_cast<std::uint16_t>(c.length));
        put_u16(toggle_obj + 0x140, static_cast<std::uint16_t>(c.blend_length));
        put_f32(toggle_obj + 0x118, c.time);
        put_f32(toggle_obj + 0x148, c.blend_time);
        call(game::actor_range_test, {toggle_obj, toggle_act, std::bit_cast<std::uint32_t>(c.range)});
        // The streamed row index identifies the failing case.
        EXPECT_EQ(v0(), c.passes ? 1u : 0u) << &c - cases;
    }
}

TEST_F(ToggleObjectTest, OnStepTriggersUnlessBlockedOrDisabled) {
    in_range();
    put_u8(toggle_sub + 0x20, 2);
    // An all-ones mode at actor +0x1A8 lets the on trigger through. The loop below shows that mode
    // 1 blocks it, and that range 0xFF turns it off even in mode 0.
    put_u32(toggle_act + 0x1A8, 0xFFFFFFFF);
    call(game::actor_toggle_on_step, {toggle_obj, toggle_act});
    // Triggering on sends event 6 before writing bit 1.
    EXPECT_EQ(calls, (std::vector<std::string>{"event 6", "bit 1"}));

    for (const auto& [mode, range] : {std::pair<std::uint32_t, std::uint8_t>{1, 2}, {0, 0xFF}}) {
        calls.clear();
        put_u32(toggle_act + 0x1A8, mode);
        put_u8(toggle_sub + 0x20, range);
        call(game::actor_toggle_on_step, {toggle_obj, toggle_act});
        EXPECT_TRUE(calls.empty()) << mode;
    }
}

TEST_F(ToggleObjectTest, OnStepDeadlineAndGroupRunWhileTheTriggerIsBlocked) {
    in_range();
    put_u32(toggle_act + 0x1A8, 1);
    // A nonzero word at sub +0x18 makes the step offer the sub-record's +0x1C value, 2.0, as the
    // deadline at actor +0x64.
    put_u32(toggle_sub + 0x18, 1);
    put_f32(toggle_sub + 0x1C, 2.0f);
    put_f32(toggle_act + 0x40, 7.0f);
    // With sub +0x10 at 415, the group routine is expected with 14. At 400 in the second call, no
    // group call is expected.
    put_u16(toggle_sub + 0x10, 415);
    call(game::actor_toggle_on_step, {toggle_obj, toggle_act});
    EXPECT_EQ(f32_at(toggle_act + 0x64), 2.0f);
    EXPECT_EQ(f32_at(toggle_act + 0x40), 0.0f) << "the time restarts when no deadline was set";
    EXPECT_EQ(calls, (std::vector<std::string>{"group 14"}));

    calls.clear();
    // The time 2.0 now equals the deadline 2.0 stored by the first call, so state 1 starts even
    // though mode 1 still blocks the trigger.
    put_f32(toggle_act + 0x40, 2.0f);
    put_u16(toggle_sub + 0x10, 400);
    call(game::actor_toggle_on_step, {toggle_obj, toggle_act});
    EXPECT_EQ(calls, (std::vector<std::string>{"state 1"})) << "the deadline reached";
}

TEST_F(ToggleObjectTest, DeadlineOffers) {
    struct Case {
        float current, offered, expected, time_after;
    };
    // The time in state is 5 before each offer.
    for (const Case c : {Case{-1.0f, 3.0f, 3.0f, 0.0f},
                         {4.0f, 6.0f, 6.0f, 5.0f},
                         {4.0f, 2.0f, 4.0f, 5.0f},
                         {4.0f, -1.0f, -1.0f, 5.0f},
                         {-1.0f, -1.0f, -1.0f, 0.0f},
                         {-1.0f, -2.0f, -1.0f, 5.0f}}) {
        // The rows show that an offer is taken when it is later than the current deadline, or when
        // it is -1, which clears it. The time in state restarts only when a taken offer replaces
        // -1: -1 then 3 resets it, but 4 then 6 keeps 5. -2 against -1 is refused and keeps the
        // time.
        put_f32(toggle_act + 0x64, c.current);
        put_f32(toggle_act + 0x40, 5.0f);
        call(game::actor_toggle_set_deadline, {toggle_obj, toggle_act, std::bit_cast<std::uint32_t>(c.offered)});
        EXPECT_EQ(f32_at(toggle_act + 0x64), c.expected) << c.current << " " << c.offered;
        EXPECT_EQ(f32_at(toggle_act + 0x40), c.time_after) << c.current << " " << c.offered;
    }
    // The no-deadline value never starts state 1.
    put_u8(toggle_sub + 0x20, 0xFF);
    // Range 0xFF keeps the trigger off, so an empty calls list shows that time 100 against
    // deadline -1 started nothing.
    put_f32(toggle_act + 0x64, -1.0f);
    put_f32(toggle_act + 0x40, 100.0f);
    call(game::actor_toggle_on_step, {toggle_obj, toggle_act});
    EXPECT_TRUE(calls.empty());
}

TEST_F(ToggleObjectTest, OffStep) {
    in_range();
    put_u8(toggle_sub + 0x21, 3);
    put_u32(toggle_act + 0x1A8, 1);  // blocks only the on trigger
    call(game::actor_toggle_off_step, {toggle_obj, toggle_act});
    // Triggering off sends event 7 then writes bit 0; mode 1 does not stop it.
    EXPECT_EQ(calls, (std::vector<std::string>{"event 7", "bit 0"}));
    // Mode 0 blocks the off trigger just as mode 1 blocks the on one, and 0xFF at sub +0x21
    // disables it.
    for (const auto& [mode, range] : {std::pair<std::uint32_t, std::uint8_t>{0, 3}, {1, 0xFF}}) {
        calls.clear();
        put_u32(toggle_act + 0x1A8, mode);
        put_u8(toggle_sub + 0x21, range);
        call(game::actor_toggle_off_step, {toggle_obj, toggle_act});
        EXPECT_TRUE(calls.empty()) << mode;
    }
}

TEST_F(ToggleObjectTest, SetupAndStartFollowTheBit) {
    call(game::actor_toggle_setup, {toggle_obj, toggle_act});
    // Setup stores fixed words at actor +0x2C and +0x140.
    EXPECT_EQ(u32_at(toggle_act + 0x2C), 0x801091F0u);
    EXPECT_EQ(u32_at(toggle_act + 0x140), 0x002AC9BCu);
    for (const std::uint32_t bit : {1u, 0u, 2u}) {
        calls.clear();
        // The bit query fake is re-installed each round so that start reads 1, 0 and 2 in turn.
        fake_at(toggle_at_bit_query,
                [bit](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(bit)); });
        put_u32(toggle_act + 0x1A8, 5);
        put_u32(toggle_act + 0x1B0, 5);
        // Start resets the mode at +0x1A8 to all ones and +0x1B0 to 0. Only a bit of exactly 1
        // picks state 0 and stores 0 at +0x1AC; both 0 and 2 pick state 1 and store 1.
        call(game::actor_toggle_start, {toggle_obj, toggle_act});
        EXPECT_EQ(u32_at(toggle_act + 0x1A8), 0xFFFFFFFFu);
        EXPECT_EQ(u32_at(toggle_act + 0x1B0), 0u);
        EXPECT_EQ(calls, (std::vector<std::string>{bit == 1 ? "state 0" : "state 1"}));
        EXPECT_EQ(u32_at(toggle_act + 0x1AC), bit == 1 ? 0u : 1u);
    }
}

TEST_F(ToggleObjectTest, SwitchesSendEventsOutsideWorldMode4) {
    // Switching on clears the word at actor +0x64 that holds the deadline; switching off leaves it
    // untouched.
    put_u32(toggle_act + 0x64, 0x12345678);
    put_u32(toggle_world, 2);
    call(game::actor_toggle_switch_on, {toggle_obj, toggle_act});
    EXPECT_EQ(calls, (std::vector<std::string>{"bit 1", "links 16384", "drop", "event 6"}));
    EXPECT_EQ(u32_at(toggle_act + 0x64), 0u);
    // Both switches set 0x8000000 in the flags at object +0x114. The flags are reset to 0 before
    // switching off, so the check shows off sets them itself.
    EXPECT_EQ(u32_at(toggle_obj + 0x114), 0x8000000u);

    calls.clear();
    put_u32(toggle_obj + 0x114, 0);
    put_u32(toggle_act + 0x64, 0x12345678);
    call(game::actor_toggle_switch_off, {toggle_obj, toggle_act});
    EXPECT_EQ(calls, (std::vector<std::string>{"bit 0", "links 32768", "drop", "event 7"}));
    EXPECT_EQ(u32_at(toggle_act + 0x64), 0x12345678u);
    EXPECT_EQ(u32_at(toggle_obj + 0x114), 0x8000000u);

    // With the world word at 4, the switches still write the bit and call links and drop, but send
    // no event and leave the flags at 0.
    put_u32(toggle_world, 4);
    put_u32(toggle_obj + 0x114, 0);
    calls.clear();
    call(game::actor_toggle_switch_on, {toggle_obj, toggle_act});
    call(game::actor_toggle_switch_off, {toggle_obj, toggle_act});
    EXPECT_EQ(calls, (std::vector<std::string>{"bit 1", "links 16384", "drop", "bit 0", "links 32768", "drop"}));
    EXPECT_EQ(u32_at(toggle_obj + 0x114), 0u);
}

TEST_F(ToggleObjectTest, LinkAndFireRoutines) {
    call(game::actor_toggle_link_on, {toggle_obj, toggle_act});
    EXPECT_EQ(u32_at(toggle_act + 0x1B0), 1u);
    put_u32(toggle_act + 0x1B0, 0);
    call(game::actor_toggle_link_off, {toggle_obj, toggle_act});
    EXPECT_EQ(u32_at(toggle_act + 0x1B0), 1u);
    // Link on starts state 0 and link off starts state 1, both setting +0x1B0 to 1. Fire on sends
    // event 6 then bit 1, and fire off sends event 7 then bit 0.
    call(game::actor_toggle_fire_on, {toggle_obj, toggle_act});
    call(game::actor_toggle_fire_off, {toggle_obj, toggle_act});
    EXPECT_EQ(calls, (std::vector<std::string>{"state 0", "state 1", "event 6", "bit 1", "event 7", "bit 0"}));
}

}  // namespace
}  // namespace behaviour_test
