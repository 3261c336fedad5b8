// The routine lists: the deferred stack before the call list, forward and backward runs,
// positions, the bounds of both lists and the routines that drop a screen on the way.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace deferred_calls_test {
namespace {

// The 30-word stack starts at 0x80125CD0, and 0x80125CD0 + 4 × 30 lands on this count. The 20-word
// call list at 0x80125DCC likewise ends at 0x80125E1C, and the signed position word follows it.
constexpr std::uint32_t deferred_count = 0x80125D48;
constexpr std::uint32_t call_list_count = 0x80125E1C;
constexpr std::uint32_t call_list_pos = 0x80125E20;
// Each recorder checks that this word holds its own address while it runs.
constexpr std::uint32_t current_routine = 0x801029D4;

// Routines at game addresses of the game's code range that the function map does not hold.
constexpr std::uint32_t routine_x = 0x00500000;
constexpr std::uint32_t routine_y = 0x00500100;
constexpr std::uint32_t routine_z = 0x00500200;

using Calls = std::vector<std::uint32_t>;

// Sends each of the three routine addresses to a recorder that appends it to `calls`, and logs
// screen drops as `drop`, so one ordered list shows everything the two lists ran.
class DeferredCallsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        for (std::uint32_t r : {routine_x, routine_y, routine_z}) {
            fake_at(r, [this, r](std::uint8_t*, MipsContext* c) {
                calls.push_back(r);
                EXPECT_EQ(vexo::arg_u32(c, 0), r) << "a routine sees its own address in a0";
                EXPECT_EQ(u32_at(current_routine), r);
            });
        }
        fake(game::ui_drop_screen, [this](std::uint8_t*, MipsContext*) { calls.push_back(drop); });
        // Each test starts after this reset. The positions test shows the call list then holds
        // nothing, because setting a position at once gives -1.
        call(game::ui_deferred_reset, {1});
    }

    // Read as signed because -1 marks a position before the first entry.
    std::int32_t pos() { return static_cast<std::int32_t>(u32_at(call_list_pos)); }

    // 1 is none of the routine addresses, so a drop cannot pass for a routine call.
    static constexpr std::uint32_t drop = 1;  // stands for a ui_drop_screen call in `calls`
    Calls calls;
};

TEST_F(DeferredCallsTest, TheDeferredStackRunsLastPushedFirstThenTheCallListFromItsStart) {
    call(game::ui_queue_call, {routine_z});
    call(game::ui_queue_call, {routine_x});
    call(game::ui_defer_call, {routine_x});
    call(game::ui_defer_call, {routine_y});
    // Run 1 pops routine_y and run 2 pops routine_x. Runs 3 and 4 step the position to 0 and 1,
    // and run 5 finds no entry 2.
    for (int i = 0; i < 5; ++i) call(game::ui_run_deferred);
    EXPECT_EQ(calls, (Calls{routine_y, routine_x, routine_z, routine_x}));
    EXPECT_EQ(pos(), 1) << "the end of the list calls nothing and stays";
    EXPECT_EQ(u32_at(deferred_count), 0u);
}

TEST_F(DeferredCallsTest, BackwardRunsStepBackAndStopAtTheFirstEntry) {
    for (std::uint32_t r : {routine_x, routine_y, routine_z}) call(game::ui_queue_call, {r});
    // Position 2 holds routine_z. Argument 0 makes ui_run_deferred_or_back step back to 1 and call
    // routine_y, then ui_run_deferred_back steps to 0 and calls routine_x.
    call(game::ui_queue_set_pos, {2});
    call(game::ui_run_deferred_or_back, {0});
    call(game::ui_run_deferred_back);
    EXPECT_EQ(calls, (Calls{routine_y, routine_x}));
    call(game::ui_run_deferred_back);
    EXPECT_EQ(pos(), 0);
    EXPECT_EQ(calls.size(), 2u) << "position 0 calls nothing";
    call(game::ui_defer_call, {routine_z});
    call(game::ui_run_deferred_back);
    EXPECT_EQ(calls.back(), routine_z) << "the deferred stack wins backwards too";
    call(game::ui_run_deferred_or_back, {1});
    EXPECT_EQ(calls.back(), routine_y);
    EXPECT_EQ(pos(), 1);
}

TEST_F(DeferredCallsTest, PositionsAndTruncation) {
    call(game::ui_queue_set_pos, {5});
    EXPECT_EQ(pos(), -1) << "nothing queued";
    for (std::uint32_t r : {routine_x, routine_y, routine_z}) call(game::ui_queue_call, {r});
    // Positions are clamped: 5 on a three-entry list gives the last index 2, and any negative
    // value gives -1.
    call(game::ui_queue_set_pos, {5});
    EXPECT_EQ(pos(), 2);
    call(game::ui_queue_set_pos, {-3});
    EXPECT_EQ(pos(), -1);
    call(game::ui_queue_set_pos, {1});
    // Keeps entries 0 up to the position, here 0 and 1, and returns the new count.
    call(game::ui_queue_truncate);
    EXPECT_EQ(v0(), 2u);
    EXPECT_EQ(u32_at(call_list_count), 2u);
    call(game::ui_run_deferred);
    EXPECT_TRUE(calls.empty()) << "the entry after the position was dropped";
    call(game::ui_deferred_reset, {0});
    EXPECT_EQ(u32_at(call_list_count), 0u);
    EXPECT_EQ(pos(), -1);
}

TEST_F(DeferredCallsTest, ZeroRoutinesAndFullListsAreRefused) {
    call(game::ui_defer_call, {0});
    call(game::ui_queue_call, {0});
    EXPECT_EQ(u32_at(deferred_count), 0u);
    EXPECT_EQ(u32_at(call_list_count), 0u);
    // 31 pushes of routine_x fill all 30 slots, so both the extra push and routine_y are dropped
    // and the top stays routine_x.
    for (int i = 0; i < 31; ++i) call(game::ui_defer_call, {routine_x});
    call(game::ui_defer_call, {routine_y});
    EXPECT_EQ(u32_at(deferred_count), 30u);
    for (int i = 0; i < 21; ++i) call(game::ui_queue_call, {routine_x});
    EXPECT_EQ(u32_at(call_list_count), 20u);
    call(game::ui_run_deferred);
    EXPECT_EQ(calls, (Calls{routine_x})) << "the 31st push was ignored";
    call(game::ui_deferred_clear);
    EXPECT_EQ(u32_at(deferred_count), 0u);
    call(game::ui_deferred_reset, {1});
    EXPECT_EQ(u32_at(deferred_count), 0u);
}

TEST_F(DeferredCallsTest, AZeroCallListEntryIsSteppedOver) {
    call(game::ui_queue_call, {routine_x});
    // Writes a zero into call-list entry 1 directly, because ui_queue_call refuses zero.
    put_u32(0x80125DCC + 4, 0);
    put_u32(call_list_count, 2);
    call(game::ui_queue_set_pos, {0});
    call(game::ui_run_deferred);
    EXPECT_EQ(pos(), 1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(DeferredCallsTest, CallRoutineKeepsTheCurrentRoutineForZero) {
    put_u32(current_routine, routine_z);
    call(game::util_call_routine, {0});
    EXPECT_EQ(u32_at(current_routine), routine_z);
    EXPECT_TRUE(calls.empty());
    call(game::util_call_routine, {routine_y});
    EXPECT_EQ(calls, (Calls{routine_y}));
}

TEST_F(DeferredCallsTest, DropAndContinueRoutines) {
    call(game::ui_deferred_return);
    EXPECT_TRUE(calls.empty()) << "an empty stack calls nothing";

    put_u32(current_routine, routine_x);
    // Argument 1 pushes the current routine without a drop. Argument 0 pushes it again and drops
    // the screen, and ui_drop_and_return then pops one of the two.
    call(game::ui_defer_and_drop, {1});
    EXPECT_EQ(u32_at(deferred_count), 1u);
    call(game::ui_defer_and_drop, {0});
    EXPECT_EQ(calls, (Calls{drop}));
    call(game::ui_drop_and_return);
    EXPECT_EQ(calls, (Calls{drop, drop, routine_x}));
    EXPECT_EQ(u32_at(deferred_count), 1u);

    calls.clear();
    call(game::ui_drop_and_call, {routine_y});
    // With zero it drops and calls routine_x, the entry left on the stack. The later count of 2
    // after two pushes holds only if this call popped it.
    call(game::ui_drop_and_call, {0});
    EXPECT_EQ(calls, (Calls{drop, routine_y, drop, routine_x}));

    calls.clear();
    put_u32(current_routine, routine_z);
    call(game::ui_defer_drop_and_call, {routine_y});
    EXPECT_EQ(calls, (Calls{drop, routine_y}));
    // With zero it only drops and pushes the current routine, which is now routine_y because the
    // recorder just ran it.
    call(game::ui_defer_drop_and_call, {0});
    EXPECT_EQ(calls, (Calls{drop, routine_y, drop}));
    EXPECT_EQ(u32_at(deferred_count), 2u);
    call(game::ui_deferred_return);
    EXPECT_EQ(calls.back(), routine_y) << "the routine current at the last push";

    put_u32(current_routine, 0);
    call(game::ui_defer_and_drop, {0});
    EXPECT_EQ(u32_at(deferred_count), 1u) << "no current routine pushes nothing";
}

TEST_F(DeferredCallsTest, ListCountsOutsideTheirListsInGameMemoryIndexNothingPastThem) {
    // 1000 is far past the 30 slots. The run treats it as a full stack, pops slot 29 and leaves
    // 29.
    put_u32(deferred_count, 1000);
    put_u32(0x80125CD0 + 4 * 29, routine_x);
    call(game::ui_run_deferred);
    EXPECT_EQ(calls, (Calls{routine_x})) << "an oversized count pops the last entry of the stack";
    EXPECT_EQ(u32_at(deferred_count), 29u);

    call(game::ui_deferred_clear);
    calls.clear();
    put_u32(call_list_count, 0x7FFFFFFF);
    put_u32(call_list_pos, 0x80000000);
    put_u32(0x80125DCC, routine_y);
    call(game::ui_run_deferred);
    EXPECT_EQ(calls, (Calls{routine_y})) << "a position below -1 starts the list";
    put_u32(call_list_pos, 400);
    // Entry 19 is the last of the 20 slots, so position 400 steps back onto it.
    put_u32(0x80125DCC + 4 * 19, routine_z);
    call(game::ui_run_deferred_back);
    EXPECT_EQ(calls.back(), routine_z) << "a position past the list steps back onto its last entry";
    EXPECT_EQ(pos(), 19);
}

}  // namespace
}  // namespace deferred_calls_test
