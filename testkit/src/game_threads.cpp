/*
 * Runs C++ bodies as game threads under the ostrel runtime. Bodies go into a process-wide deque,
 * and every such thread is created at the single entry run_body with its body's index as its
 * argument. Thread records, stacks, message queues and their rings lie at fixed addresses, handed
 * out by per-object counters. Threads write events to a shared mutex-guarded log and release a
 * semaphore when they finish, which the test waits on. attach_game_threads must run first, because
 * it clears what earlier tests left and registers both entries.
 */
#include "testkit/game_threads.hpp"

#include <chrono>
#include <deque>
#include <mutex>
#include <semaphore>

#include "ostrel/messages.hpp"
#include "ostrel/reset.hpp"
#include "ostrel/threads.hpp"
#include "ostrel/timers.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/memory.hpp"
#include "vexo/overlays.hpp"

namespace testkit {

namespace {

// These are the addresses at which attach_game_threads registers run_body and run_idle.
constexpr std::uint32_t body_entry = 0x80001000;
constexpr std::uint32_t idle_entry = 0x80001010;
// Spawned threads' records are 0x200 apart, and their stacks grow down from stacks_top, 0x1000
// each, sharing the same index. For example, index 2 has its record at 0x80900400 and its stack
// top at 0x80CFE000.
constexpr std::uint32_t threads_base = 0x80900000;
constexpr std::uint32_t thread_size = 0x200;
// A word of each thread's record that the runtime does not use: its receive buffer.
constexpr std::uint32_t receive_word = 0x1FC;
constexpr std::uint32_t records_base = 0x80980000;
constexpr std::uint32_t queues_base = 0x80A00000;
constexpr std::uint32_t rings_base = 0x80A80000;
constexpr std::uint32_t stacks_top = 0x80D00000;
constexpr std::uint32_t stack_size = 0x1000;

using Body = std::function<void(MipsContext*)>;

// Written before the thread that runs a body is created, read only by that thread.
std::deque<Body>& bodies() {
    // The deque is allocated and never destroyed, and entries are never removed. Earlier tests'
    // indices therefore stay valid, and push_back on a deque does not move existing elements.
    static auto* const list = new std::deque<Body>();
    return *list;
}

struct Log {
    std::mutex mutex;
    std::vector<std::string> events;
    // Counts the finish() calls that wait_finished has not yet consumed.
    std::counting_semaphore<> finished{0};
};

Log& shared_log() {
    static auto* const shared = new Log();
    return *shared;
}

// a0 holds the index that spawn_with_context passed when it created the thread.
void run_body(std::uint8_t*, MipsContext* ctx) { bodies()[static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a0])](ctx); }

void run_idle(std::uint8_t* rdram, MipsContext*) { ostrel::wait_forever(rdram); }

}  // namespace

void GameThreads::attach_game_threads(std::uint8_t* rdram) {
    thread_rdram_ = rdram;
    // What an earlier test of this process left behind: its timer thread with the timers it
    // armed, its run queue, its external messages, its log and its finish signals. Its game
    // threads stay parked, out of reach.
    vexo::request_exit();
    ostrel::join_timer_thread();
    vexo::reset_lifecycle();
    ostrel::reset_run_queue();
    ostrel::reset_external_messages();
    {
        std::lock_guard lock(shared_log().mutex);
        shared_log().events.clear();
    }
    // Leftover finish signals are drained, so wait_finished counts only this test's threads.
    while (shared_log().finished.try_acquire()) {
    }
    // Entries are registered after the reset, on every attach.
    vexo::overlays::register_function(body_entry, run_body);
    vexo::overlays::register_function(idle_entry, run_idle);
}

std::uint32_t GameThreads::spawn(std::int32_t id, std::int32_t priority, std::function<void()> body) {
    return spawn_with_context(id, priority, [body = std::move(body)](MipsContext*) { body(); });
}

std::uint32_t GameThreads::spawn_with_context(std::int32_t id, std::int32_t priority,
                                              std::function<void(MipsContext*)> body) {
    // spawn and spawn_idle share this counter, so every thread gets its own record and stack.
    const std::uint32_t index = next_thread_++;
    const std::uint32_t thread = threads_base + index * thread_size;
    bodies().push_back(std::move(body));
    // The body's index (size - 1) becomes the thread's argument, so the body must be pushed before
    // this call.
    ostrel::create_thread(thread_rdram_, thread, id, body_entry, static_cast<std::uint32_t>(bodies().size() - 1),
                          stacks_top - index * stack_size, priority);
    return thread;
}

std::uint32_t GameThreads::spawn_idle(std::int32_t id, std::int32_t priority) {
    const std::uint32_t index = next_thread_++;
    const std::uint32_t thread = threads_base + index * thread_size;
    ostrel::create_thread(thread_rdram_, thread, id, idle_entry, 0, stacks_top - index * stack_size, priority);
    return thread;
}

// Writes only an id, a priority and the started state into a separate record area. No thread is
// created for it.
std::uint32_t GameThreads::thread_record(int index, std::int32_t id, std::int32_t priority) {
    const std::uint32_t thread = records_base + thread_size * static_cast<std::uint32_t>(index);
    vexo::store_u32(thread_rdram_, thread + ostrel::os_thread::id, static_cast<std::uint32_t>(id));
    vexo::store_u32(thread_rdram_, thread + ostrel::os_thread::priority, static_cast<std::uint32_t>(priority));
    vexo::store_u16(thread_rdram_, thread + ostrel::os_thread::state, ostrel::thread_state_started);
    return thread;
}

std::uint32_t GameThreads::make_queue(std::int32_t capacity) {
    // Queues are 0x20 apart, and rings are packed at 4 bytes per message. For example, capacities
    // 2 and then 3 put the rings at rings_base and rings_base + 8.
    const std::uint32_t mq = queues_base + 0x20 * next_queue_++;
    const std::uint32_t ring = rings_base + next_ring_;
    next_ring_ += 4 * static_cast<std::uint32_t>(capacity);
    // The queue starts empty: no blocked threads, no valid messages, and first at 0.
    vexo::store_u32(thread_rdram_, mq + ostrel::os_mesg_queue::mtqueue, 0);
    vexo::store_u32(thread_rdram_, mq + ostrel::os_mesg_queue::fullqueue, 0);
    vexo::store_u32(thread_rdram_, mq + ostrel::os_mesg_queue::validCount, 0);
    vexo::store_u32(thread_rdram_, mq + ostrel::os_mesg_queue::first, 0);
    vexo::store_u32(thread_rdram_, mq + ostrel::os_mesg_queue::msgCount, static_cast<std::uint32_t>(capacity));
    vexo::store_u32(thread_rdram_, mq + ostrel::os_mesg_queue::msg, ring);
    return mq;
}

std::uint32_t GameThreads::ring_word(std::uint32_t mq, std::int32_t index) const {
    // The ring address is read from the queue itself, so this works on any queue and not only
    // those from make_queue.
    return vexo::load_u32(thread_rdram_, vexo::load_u32(thread_rdram_, mq + ostrel::os_mesg_queue::msg) +
                                             4 * static_cast<std::uint32_t>(index));
}

std::uint32_t GameThreads::receive(std::uint32_t mq) {
    // The buffer is the last word of the calling thread's own record, so receivers never share
    // one. This must run on a game thread.
    const std::uint32_t buffer = ostrel::get_current_thread() + receive_word;
    // This blocks until a message arrives, and expects the runtime to return 0.
    EXPECT_EQ(ostrel::recv_message(thread_rdram_, mq, buffer, ostrel::mesg_block), 0);
    return vexo::load_u32(thread_rdram_, buffer);
}

void GameThreads::note(const std::string& event) {
    std::lock_guard lock(shared_log().mutex);
    shared_log().events.push_back(event);
}

std::vector<std::string> GameThreads::notes() {
    std::lock_guard lock(shared_log().mutex);
    return shared_log().events;
}

// Each call releases one count, and wait_finished takes one count for each expected finish.
void GameThreads::finish() { shared_log().finished.release(); }

bool GameThreads::wait_finished(int times) {
    // Generous: the longest scenarios take seconds in a sanitizer build on a loaded machine.
    for (int i = 0; i < times; ++i) {
        // Each finish gets up to 60 seconds, and the first timeout returns false.
        if (!shared_log().finished.try_acquire_for(std::chrono::seconds(60))) return false;
    }
    return true;
}

void GameThreadTest::SetUp() {
    RdramTest::SetUp();
    if (HasFatalFailure()) return;
    // Overlays are initialised first, because attach_game_threads registers functions in them.
    vexo::overlays::init_overlays();
    attach_game_threads(rdram);
}

}  // namespace testkit
