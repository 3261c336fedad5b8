#pragma once
// Program-wide run state: whether a game runs, the exit request, and how a game thread's
// entry is run. The console OS runtime's threads watch these.

#include <atomic>
#include <cstdint>

#include "vexo/mips_context.hpp"

namespace vexo {

enum class GameStatus : std::uint32_t { None = 0, Running = 1, Quitting = 2 };

// The status word; waiters use atomic wait / notify_all on it.
std::atomic<std::uint32_t>& game_status();
bool game_started();

// Asks the whole program to end: sets the exit flag and moves the status from None to
// Quitting, waking every waiter.
void request_exit();
bool exit_requested();

// The main loop's end: released once by the main thread, awaited by the Gfx thread
// before it shuts the renderer down.
void signal_main_loop_end();
void wait_for_main_loop_end();

// Called on every new game thread's fresh context before its entry runs (the port puts
// the context into the 64-bit FPU mode).
using ThreadSetup = void (*)(std::uint8_t* rdram, MipsContext* ctx);
void set_thread_setup(ThreadSetup setup);

// Runs a game thread's entry function on a fresh context: sp = stack, a0 = argument.
void run_thread_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint64_t stack, std::uint64_t argument);

// Back to the state at program start, for tests.
void reset_lifecycle();

}  // namespace vexo
