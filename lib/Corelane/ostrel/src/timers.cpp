#include "ostrel/timers.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "active_timers.hpp"
#include "ostrel/messages.hpp"
#include "ostrel/threads.hpp"
#include "ostrel/time.hpp"
#include "platform/signal_stack.hpp"
#include "platform/time.hpp"
#include "saturating.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/memory.hpp"

namespace ostrel {

namespace {

// One arming, copied when it is made so the timer thread never orders timers by what a
// game thread may be rewriting in RDRAM.
struct AddTimerAction {
    ArmedTimer timer;
};

// Neither is ever destroyed, so an exit that skips the join neither ends in
// std::terminate nor leaves the thread on a destroyed queue.
moodycamel::BlockingConcurrentQueue<AddTimerAction>& timer_actions() {
    static auto* const queue = new moodycamel::BlockingConcurrentQueue<AddTimerAction>();
    return *queue;
}

std::thread& timer_thread() {
    static auto* const thread = new std::thread();
    return *thread;
}

// Longest the thread waits before it looks at the exit flag again.
constexpr std::uint64_t exit_poll_ms = 5;
constexpr std::uint64_t ns_per_ms = 1'000'000;

bool wait_for_action(AddTimerAction& action, std::uint64_t milliseconds) {
    return timer_actions().wait_dequeue_timed(action, std::chrono::milliseconds(milliseconds));
}

void fire(std::uint8_t* rdram, ActiveTimers& active) {
    ArmedTimer timer = active.take_first();
    if (timer.mq != 0) enqueue_external_message(timer.mq, timer.msg, false, MessageSource::Timer);
    if (timer.interval == 0) return;
    // The period counts from the firing, so a late firing is not made up.
    timer.value = saturating_add(timer.interval, get_time());
    store_timer_u64(rdram, timer.address + os_timer::value, timer.value);
    active.arm(timer);
}

}  // namespace

std::uint64_t load_timer_u64(const std::uint8_t* rdram, std::uint32_t field) {
    std::uint64_t value;
    std::memcpy(&value, vexo::host_ptr(rdram, field), sizeof(value));
    return value;
}

void store_timer_u64(std::uint8_t* rdram, std::uint32_t field, std::uint64_t value) {
    std::memcpy(vexo::host_ptr(rdram, field), &value, sizeof(value));
}

std::int32_t set_timer(std::uint8_t* rdram, std::uint32_t timer, std::uint64_t countdown, std::uint64_t interval,
                       std::uint32_t mq, std::uint32_t msg) {
    const std::uint64_t now = get_time();
    if (countdown == 0) countdown = interval;
    // A countdown too long to count to never fires: it must not wrap into the past.
    const ArmedTimer armed{timer, saturating_add(now, countdown), interval, mq, msg};
    store_timer_u64(rdram, timer + os_timer::interval, armed.interval);
    store_timer_u64(rdram, timer + os_timer::value, armed.value);
    vexo::store_u32(rdram, timer + os_timer::mq, mq);
    vexo::store_u32(rdram, timer + os_timer::msg, msg);
    timer_actions().enqueue(AddTimerAction{armed});
    return 0;
}

void timer_thread_func(std::uint8_t* rdram) {
    const platform::AlternateSignalStack signal_stack;
    set_native_thread_name("Timer Thread");
    set_native_thread_priority(3);

    ActiveTimers active;
    AddTimerAction action;
    while (!vexo::exit_requested()) {
        if (active.empty()) {
            if (wait_for_action(action, exit_poll_ms)) active.arm(action.timer);
            continue;
        }
        const std::uint64_t deadline = saturating_add(get_start_time(), ns_from_count(active.first().value));
        const std::uint64_t now = platform::now_ns();
        if (deadline > now && deadline - now >= 1000) {
            // Whole milliseconds only: a timer may fire up to 1 ms early.
            const std::uint64_t whole_ms = (deadline - now) / ns_per_ms;
            const std::uint64_t wait_ms = std::min(whole_ms, exit_poll_ms);
            if (wait_for_action(action, wait_ms)) {
                active.arm(action.timer);
                continue;
            }
            if (whole_ms > wait_ms) continue;
        }
        fire(rdram, active);
    }
}

void init_timers(std::uint8_t* rdram) { timer_thread() = std::thread(timer_thread_func, rdram); }

void join_timer_thread() {
    if (!timer_thread().joinable()) return;
    timer_thread().join();
    // Armings the thread never took end with it: a timer thread started later begins with
    // no timer armed.
    AddTimerAction action;
    while (timer_actions().try_dequeue(action)) {
    }
}

}  // namespace ostrel
