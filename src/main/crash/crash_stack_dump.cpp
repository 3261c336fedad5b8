/*
 * Prints the stacks of all other threads after an optional delay, from a detached thread so that
 * the program keeps running. Each visited thread runs print_thread_stack inside its own signal
 * handler. The loop waits up to 2 s for each thread in turn, and if a thread does not answer it
 * prints a note that its stack could not be read.
 */
#include "crash_stack_dump.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "crash_report.hpp"
#include "platform/crash.hpp"
#include "platform/signal_stack.hpp"

namespace varkon {

namespace {

constexpr int answer_timeout_ms = 2000;
// Keeps the conversion to the clock's ticks in range for any value given.
constexpr double longest_delay_seconds = 1e9;

// Runs inside the visited thread's signal handler.
void print_thread_stack(long thread_id, const void* interrupted_at) {
    platform::SignalSafeText().text("Thread ").decimal(thread_id).text(":\n").write_to_stderr();
    // The trace starts at the interrupted instruction, so the handler's own frames are skipped
    // when that address is found on the stack.
    print_stack_trace(interrupted_at);
}

}  // namespace

void start_stack_dump_thread(double seconds) { std::thread(stack_dump_thread, seconds).detach(); }

void stack_dump_thread(double seconds) {
    const platform::AlternateSignalStack signal_stack;
    // A delay of zero or less, or NaN, skips the wait entirely.
    if (seconds > 0) {
        const std::chrono::duration<double> delay(std::min(seconds, longest_delay_seconds));
        std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(delay));
    }
    const long self = platform::current_thread_id();
    for (const long thread_id : platform::list_thread_ids()) {
        // The dumping thread is left out of its own dump.
        if (thread_id == self) continue;
        if (!platform::run_in_thread(thread_id, print_thread_stack, answer_timeout_ms)) {
            platform::SignalSafeText().text("Thread ").decimal(thread_id).text(": its stack could not be read\n").write_to_stderr();
        }
    }
}

}  // namespace varkon
