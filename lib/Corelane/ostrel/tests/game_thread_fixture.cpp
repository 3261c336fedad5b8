/*
 * Implements GameThreadTest's game threads, message queues and shared log on one RDRAM image. Each
 * spawned thread is created with a fixed entry address that SetUp registers as run_body. run_body
 * uses the thread's a0 argument as an index into a process-wide deque of bodies, and that is how a
 * test function ends up running as a game thread. Thread records, stacks, queue records and rings
 * are each taken from their own fixed region, using counters in the fixture. Game threads report
 * through a mutex-guarded log and a counting semaphore that the test body waits on.
 */
#include "game_thread_fixture.hpp"

#include <chrono>
#include <deque>
#include <mutex>
#include <semaphore>

#include "ostrel/messages.hpp"
#include "ostrel/threads.hpp"
#include "vexo/memory.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rdram.hpp"

namespace ostrel_test {

namespace {

// Entry addresses with no code behind them; SetUp maps them to the native functions run_body and
// run_idle.
constexpr std::uint32_t body_entry = 0x80001000;
constexpr std::uint32_t idle_entry = 0x80001010;
// Thread i's record starts at threads_base + i*0x200.
constexpr std::uint32_t threads_base = 0x80100000;
constexpr std::uint32_t thread_size = 0x200;
// A word of each thread's record that the runtime does not use: its receive buffer.
constexpr std::uint32_t receive_word = 0x1FC;
// A region apart from spawned threads, used for records that never get a host thread.
constexpr std::uint32_t records_base = 0x80180000;
constexpr std::uint32_t queues_base = 0x80200000;
constexpr std::uint32_t rings_base = 0x80300000;
// Thread i's stack top is stacks_top - i*0x1000; index 2, for example, gets 0x807FE000.
constexpr std::uint32_t stacks_top = 0x80800000;
constexpr std::uint32_t stack_size = 0x1000;

std::uint8_t* shared_rdram() {
    // Reserved on the first call only, so every test in the process shares one image.
    static std::uint8_t* const rdram = vexo::reserve_rdram();
    return rdram;
}

// Written before the thread that runs a body is created, read only by that thread.
std::deque<std::function<void()>>& bodies() {
    // Allocated once and never deleted, so parked game threads can still reach it.
    static auto* const list = new std::deque<std::function<void()>>();
    return *list;
}

struct Log {
    std::mutex mutex;
    std::vector<std::string> events;
    // Counts the finish calls that wait_finished has not yet consumed.
    std::counting_semaphore<> finished{0};
};

Log& shared_log() {
    static auto* const shared = new Log();
    return *shared;
}

// Reads the body index that spawn passed as the thread argument from a0 and runs that body.
void run_body(std::uint8_t*, MipsContext* ctx) { bodies()[static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a0])](); }

// Idle threads block forever and never return.
void run_idle(std::uint8_t* rdram, MipsContext*) { ostrel::wait_forever(rdram); }

}  // namespace

void GameThreadTest::SetUp() {
    rdram = shared_rdram();
    ASSERT_NE(rdram, nullptr);
    vexo::overlays::init_overlays();
    // Registered on every SetUp, after init_overlays, so both entries resolve to these functions.
    vexo::overlays::register_function(body_entry, run_body);
    vexo::overlays::register_function(idle_entry, run_idle);
}

std::uint32_t GameThreadTest::spawn(std::int32_t id, std::int32_t priority, std::function<void()> body) {
    const std::uint32_t index = next_thread_++;
    const std::uint32_t thread = threads_base + index * thread_size;
    // The body is appended before creation, so bodies().size() - 1 is its index. That index counts
    // every body in the process, while next_thread_ is per fixture, so the two can differ.
    bodies().push_back(std::move(body));
    ostrel::create_thread(rdram, thread, id, body_entry, static_cast<std::uint32_t>(bodies().size() - 1),
                          stacks_top - index * stack_size, priority);
    return thread;
}

std::uint32_t GameThreadTest::spawn_idle(std::int32_t id, std::int32_t priority) {
    // Takes a thread slot and a stack slot but no body slot.
    const std::uint32_t index = next_thread_++;
    const std::uint32_t thread = threads_base + index * thread_size;
    ostrel::create_thread(rdram, thread, id, idle_entry, 0, stacks_top - index * stack_size, priority);
    return thread;
}

std::uint32_t GameThreadTest::thread_record(int index, std::int32_t id, std::int32_t priority) {
    // Writes only the id, priority and started state, which is enough for queue operations to
    // treat it as a thread.
    const std::uint32_t thread = records_base + thread_size * static_cast<std::uint32_t>(index);
    vexo::store_u32(rdram, thread + ostrel::os_thread::id, static_cast<std::uint32_t>(id));
    vexo::store_u32(rdram, thread + ostrel::os_thread::priority, static_cast<std::uint32_t>(priority));
    vexo::store_u16(rdram, thread + ostrel::os_thread::state, ostrel::thread_state_started);
    return thread;
}

std::uint32_t GameThreadTest::make_queue(std::int32_t capacity) {
    // Queue records are 0x20 apart. Rings are packed one after another, so a capacity-8 queue
    // moves the next ring 0x20 bytes further on.
    const std::uint32_t mq = queues_base + 0x20 * next_queue_++;
    const std::uint32_t ring = rings_base + next_ring_;
    next_ring_ += 4 * static_cast<std::uint32_t>(capacity);
    // Both waiting lists and both counts start at zero, giving an empty queue whose ring begins at
    // index 0.
    vexo::store_u32(rdram, mq + ostrel::os_mesg_queue::mtqueue, 0);
    vexo::store_u32(rdram, mq + ostrel::os_mesg_queue::fullqueue, 0);
    vexo::store_u32(rdram, mq + ostrel::os_mesg_queue::validCount, 0);
    vexo::store_u32(rdram, mq + ostrel::os_mesg_queue::first, 0);
    vexo::store_u32(rdram, mq + ostrel::os_mesg_queue::msgCount, static_cast<std::uint32_t>(capacity));
    vexo::store_u32(rdram, mq + ostrel::os_mesg_queue::msg, ring);
    return mq;
}

std::uint32_t GameThreadTest::ring_word(std::uint32_t mq, std::int32_t index) const {
    // Indexes the ring from its base, not from the queue's first slot.
    return vexo::load_u32(rdram, vexo::load_u32(rdram, mq + ostrel::os_mesg_queue::msg) + 4 * static_cast<std::uint32_t>(index));
}

std::uint32_t GameThreadTest::receive(std::uint32_t mq) {
    // Receives into the current thread's word 0x1FC, so threads receiving at the same time do not
    // share a buffer.
    const std::uint32_t buffer = ostrel::get_current_thread() + receive_word;
    // A blocking receive is expected to return 0.
    EXPECT_EQ(ostrel::recv_message(rdram, mq, buffer, ostrel::mesg_block), 0);
    return vexo::load_u32(rdram, buffer);
}

void GameThreadTest::note(const std::string& event) {
    std::lock_guard lock(shared_log().mutex);
    shared_log().events.push_back(event);
}

std::vector<std::string> GameThreadTest::notes() {
    std::lock_guard lock(shared_log().mutex);
    // Returns a copy made under the lock, so the caller's copy does not change as threads keep
    // writing.
    return shared_log().events;
}

void GameThreadTest::finish() { shared_log().finished.release(); }

// Consumes one finish per iteration and returns false on the first wait that runs past 60 s.
bool GameThreadTest::wait_finished(int times) {
    // Generous: the longest scenarios take seconds in a sanitizer build on a loaded machine.
    for (int i = 0; i < times; ++i) {
        if (!shared_log().finished.try_acquire_for(std::chrono::seconds(60))) return false;
    }
    return true;
}

}  // namespace ostrel_test
