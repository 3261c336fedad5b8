/*
 * Checks the game status word and its transitions: no game, a running game, and quitting when an
 * exit is requested with no game running, plus the setup a thread entry gets. The status is a
 * process-wide atomic that other threads wait on, so TearDown resets it and the function
 * registrations after each case.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "vexo/lifecycle.hpp"
#include "vexo/overlays.hpp"
#include "vexo/runtime.hpp"

namespace {

constexpr auto none = static_cast<std::uint32_t>(vexo::GameStatus::None);
constexpr auto running = static_cast<std::uint32_t>(vexo::GameStatus::Running);
constexpr auto quitting = static_cast<std::uint32_t>(vexo::GameStatus::Quitting);

class Lifecycle : public ::testing::Test {
protected:
    void TearDown() override {
        vexo::reset_lifecycle();
        vexo::overlays::reset_registrations();
    }
};

TEST_F(Lifecycle, AnExitRequestBeforeAStartWakesTheWaiterWithQuitting) {
    std::atomic<std::uint32_t> seen{none};
    std::thread waiter([&] {
        std::atomic<std::uint32_t>& status = vexo::game_status();
        // Blocks until the status leaves None; request_exit must store Quitting and wake waiters
        // for join to return, and it also counts the game as started.
        status.wait(none);
        seen = status.load();
    });
    vexo::request_exit();
    waiter.join();
    EXPECT_EQ(seen.load(), quitting);
    EXPECT_TRUE(vexo::exit_requested());
    EXPECT_TRUE(vexo::game_started());
}

TEST_F(Lifecycle, AStartMakesTheGameCurrentAndAnExitRequestForgetsIt) {
    vexo::set_current_game("varkon3.n64.us", "horde");
    EXPECT_EQ(vexo::game_status().load(), running);
    EXPECT_EQ(vexo::current_game_id(), "varkon3.n64.us");
    EXPECT_EQ(vexo::get_current_game_id(), "varkon3.n64.us");
    EXPECT_EQ(vexo::current_game_mode(), "horde");

    vexo::request_exit();
    // An exit request while running leaves the status Running but clears the current game id.
    EXPECT_EQ(vexo::game_status().load(), running) << "a running game keeps its status";
    EXPECT_FALSE(vexo::current_game_id().has_value());
}

TEST_F(Lifecycle, AFailedStartGoesBackToNoGameUnlessAnExitWasRequested) {
    vexo::set_current_game("varkon3.n64.us", "");
    vexo::end_game_start();
    EXPECT_EQ(vexo::game_status().load(), none);

    vexo::set_current_game("varkon3.n64.us", "");
    vexo::request_exit();
    vexo::end_game_start();
    // With the exit already requested, the failed start ends in Quitting rather than None.
    EXPECT_EQ(vexo::game_status().load(), quitting) << "the game-start thread must not wait again";
}

constexpr std::uint32_t thread_entry_address = 0x80001000;
std::uint64_t entry_sp = 0;
std::uint64_t entry_a0 = 0;
// 0xFF is neither FPU mode, so a 0 or 1 here shows the entry ran.
std::uint8_t entry_fpu_mode = 0xFF;
int setup_calls = 0;

void thread_entry(std::uint8_t*, MipsContext* ctx) {
    entry_sp = ctx->gpr[vexo::reg::sp];
    entry_a0 = ctx->gpr[vexo::reg::a0];
    entry_fpu_mode = ctx->fpu_64bit_mode;
}

void thread_setup(std::uint8_t*, MipsContext* ctx) {
    ++setup_calls;
    vexo::set_fpu_64bit_mode(ctx);
}

TEST_F(Lifecycle, AThreadEntryGetsTheGamesSetUpEvenAfterTheGameWasForgotten) {
    vexo::overlays::register_function(thread_entry_address, thread_entry);
    vexo::set_current_game("varkon3.n64.us", "");
    vexo::set_thread_setup(thread_setup);
    vexo::request_exit();

    // The setup set before the exit request still runs once, switching to the 64-bit FPU mode
    // before the registered entry sees sp and a0; rdram is null since neither function touches
    // memory.
    vexo::run_thread_entry(nullptr, thread_entry_address, vexo::sign_extend(0x80300000), 0x42);
    EXPECT_EQ(setup_calls, 1);
    EXPECT_EQ(entry_fpu_mode, 1);
    EXPECT_EQ(entry_sp, vexo::sign_extend(0x80300000));
    EXPECT_EQ(entry_a0, 0x42u);
}

}  // namespace
