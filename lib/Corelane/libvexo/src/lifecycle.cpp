#include "vexo/lifecycle.hpp"

#include <semaphore>

#include "vexo/runtime.hpp"

namespace vexo {

namespace {
std::atomic<std::uint32_t> status{0};
std::atomic<bool> exit_flag{false};
std::counting_semaphore<> main_loop_ended{0};
std::atomic<ThreadSetup> thread_setup{nullptr};
}  // namespace

std::atomic<std::uint32_t>& game_status() { return status; }

bool game_started() { return status.load() != static_cast<std::uint32_t>(GameStatus::None); }

void request_exit() {
    exit_flag.store(true);
    std::uint32_t expected = static_cast<std::uint32_t>(GameStatus::None);
    status.compare_exchange_strong(expected, static_cast<std::uint32_t>(GameStatus::Quitting));
    status.notify_all();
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
    if (ThreadSetup setup = thread_setup.load()) setup(rdram, &ctx);
    lookup_function(entry)(rdram, &ctx);
}

void reset_lifecycle() {
    status.store(0);
    exit_flag.store(false);
    while (main_loop_ended.try_acquire()) {
    }
    thread_setup.store(nullptr);
}

}  // namespace vexo
