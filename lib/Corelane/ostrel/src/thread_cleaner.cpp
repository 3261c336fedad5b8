/*
 * Joins and frees the host side of finished game threads on a background thread. Finished contexts
 * arrive on a queue. The cleaner waits at most 10 ms for each one so it can notice an exit
 * request, then joins the host thread, deletes the context and counts it. Contexts still queued
 * when exit is requested are left in place.
 */
#include <atomic>
#include <thread>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "ostrel/threads.hpp"
#include "platform/signal_stack.hpp"
#include "thread_context.hpp"
#include "vexo/lifecycle.hpp"

namespace ostrel {

namespace {

// Never freed: a game thread may still finish while the process ends.
moodycamel::BlockingConcurrentQueue<UltraThreadContext*>& finished_threads() {
    static auto* const queue = new moodycamel::BlockingConcurrentQueue<UltraThreadContext*>();
    return *queue;
}

std::thread cleaner;
std::atomic<std::uint64_t> cleaned{0};

void thread_cleaner_func() {
    const platform::AlternateSignalStack signal_stack;
    constexpr std::int64_t poll_microseconds = 10'000;
    while (!vexo::exit_requested()) {
        UltraThreadContext* context = nullptr;
        if (!finished_threads().wait_dequeue_timed(context, poll_microseconds)) continue;
        // The join must come before the delete, because the context owns the std::thread and
        // destroying a joinable std::thread terminates the process.
        context->host_thread.join();
        delete context;
        cleaned.fetch_add(1);
    }
}

}  // namespace

void push_finished_thread(UltraThreadContext* context) { finished_threads().enqueue(context); }

// The cleaner must be started before anything is pushed, or finished contexts wait in the queue.
void start_thread_cleaner() { cleaner = std::thread(thread_cleaner_func); }

void join_thread_cleaner() {
    if (cleaner.joinable()) cleaner.join();
}

std::uint64_t cleaned_thread_count() { return cleaned.load(); }

}  // namespace ostrel
