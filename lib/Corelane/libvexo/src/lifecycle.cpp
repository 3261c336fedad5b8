/*
 * Holds the process-wide game lifecycle: an atomic status that threads wait on, an exit flag, a
 * semaphore for the main loop's end, the setup for new game threads, and the current game id and
 * mode behind a mutex. set_current_game moves the status to Running and end_game_start returns it
 * to None. Once exit has been requested, None becomes Quitting. reset_lifecycle puts every piece
 * back to its starting value.
 */
#include "vexo/lifecycle.hpp"

#include <mutex>
#include <semaphore>

#include "vexo/runtime.hpp"

namespace vexo {

namespace {

constexpr auto none = static_cast<std::uint32_t>(GameStatus::None);
constexpr auto running = static_cast<std::uint32_t>(GameStatus::Running);
constexpr auto quitting = static_cast<std::uint32_t>(GameStatus::Quitting);

std::atomic<std::uint32_t> status{none};
std::atomic<bool> exit_flag{false};
std::counting_semaphore<> main_loop_ended{0};
std::atomic<ThreadSetup> thread_setup{nullptr};

struct CurrentGame {
    std::mutex mutex;
    std::optional<std::string> id;
    std::string mode;
};

// Never destroyed: game threads may still ask while the process ends.
CurrentGame& current_game() {
    static auto* const game = new CurrentGame();
    return *game;
}

// Quitting wins over None once the exit flag is set, so a thread waiting for a start
// always wakes for the exit.
void settle_to_quitting_if_exiting() {
    if (!exit_flag.load()) return;
    std::uint32_t expected = none;
    // Only None is replaced, so a running game keeps Running.
    status.compare_exchange_strong(expected, quitting);
}

}  // namespace

std::atomic<std::uint32_t>& game_status() { return status; }

bool game_started() { return status.load() != none; }

void set_current_game(const std::string& game_id, const std::string& game_mode) {
    CurrentGame& game = current_game();
    std::lock_guard lock(game.mutex);
    game.mode = game_mode;
    // The mode and id are written before the status turns Running, so a waiter woken by notify_all
    // reads both.
    game.id = game_id;
    status.store(running);
    status.notify_all();
}

std::optional<std::string> current_game_id() {
    CurrentGame& game = current_game();
    std::lock_guard lock(game.mutex);
    return game.id;
}

std::string get_current_game_id() { return current_game_id().value_or(std::string()); }

std::string current_game_mode() {
    CurrentGame& game = current_game();
    std::lock_guard lock(game.mutex);
    return game.mode;
}

void end_game_start() {
    status.store(none);
    settle_to_quitting_if_exiting();
    status.notify_all();
}

void request_exit() {
    exit_flag.store(true);
    settle_to_quitting_if_exiting();
    status.notify_all();
    CurrentGame& game = current_game();
    std::lock_guard lock(game.mutex);
    // With the id cleared, a run_game that reads it after the start finds none and calls
    // end_game_start. Because the exit flag is set, the status settles at Quitting and the start
    // loop ends.
    game.id.reset();
}

bool exit_requested() { return exit_flag.load(); }

void signal_main_loop_end() { main_loop_ended.release(); }
void wait_for_main_loop_end() { main_loop_ended.acquire(); }

void set_thread_setup(ThreadSetup setup) { thread_setup.store(setup); }

void run_thread_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint64_t stack, std::uint64_t argument) {
    MipsContext ctx;
    reset_context(ctx);
    ctx.gpr[reg::sp] = stack;
    ctx.gpr[reg::a0] = argument;
    // The game's thread setup, if there is one, runs on the fresh context before the entry
    // function is looked up and called.
    if (ThreadSetup setup = thread_setup.load()) setup(rdram, &ctx);
    lookup_function(entry)(rdram, &ctx);
}

void reset_lifecycle() {
    status.store(none);
    exit_flag.store(false);
    // Drains pending releases so that the next wait_for_main_loop_end waits for a new signal.
    while (main_loop_ended.try_acquire()) {
    }
    thread_setup.store(nullptr);
    CurrentGame& game = current_game();
    std::lock_guard lock(game.mutex);
    game.id.reset();
    game.mode.clear();
}

}  // namespace vexo
