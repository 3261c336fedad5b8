#pragma once
// Program-wide run state: whether a game runs, which one, the exit request, the end of
// the main loop, and how a game thread's entry is run. The console OS runtime's threads
// watch these.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "vexo/mips_context.hpp"

namespace vexo {

enum class GameStatus : std::uint32_t { None = 0, Running = 1, Quitting = 2 };

// The status word; waiters use atomic wait / notify_all on it.
std::atomic<std::uint32_t>& game_status();
bool game_started();

// Makes `game_id` with `game_mode` the current game, then moves the status to Running
// and wakes every waiter.
void set_current_game(const std::string& game_id, const std::string& game_mode);
// The current game; none before a start and after an exit request.
std::optional<std::string> current_game_id();
// The current game's id; only meaningful while a game is current (empty otherwise).
std::string get_current_game_id();
std::string current_game_mode();
// After a failed start: back to no game, so that another start can follow.
void end_game_start();

// Asks the whole program to end: sets the exit flag, moves the status from None to
// Quitting, wakes every waiter and forgets the current game.
void request_exit();
bool exit_requested();

// The main loop's end: released once by the main thread, awaited by the Gfx thread
// before it shuts the renderer down.
void signal_main_loop_end();
void wait_for_main_loop_end();

// Called on every new game thread's fresh context before its entry runs (the port puts
// the context into the 64-bit FPU mode). The game start stores the running game's one,
// so threads that start late do not depend on the current game still being set.
using ThreadSetup = void (*)(std::uint8_t* rdram, MipsContext* ctx);
void set_thread_setup(ThreadSetup setup);

// Runs a game thread's entry function on a fresh context: sp = stack, a0 = argument.
void run_thread_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint64_t stack, std::uint64_t argument);

// Back to the state at program start, for tests.
void reset_lifecycle();

}  // namespace vexo
