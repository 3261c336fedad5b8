// The game-thread scheduler's two latencies, each printed beside its floor:
//  - the run-token hand-off: two game threads ping-ponging through two message queues
//    (one round trip is two hand-offs and two message copies);
//  - a host thread's post reaching a game thread blocked in a receive, woken through the
//    idle thread's wait for external messages, and its answer back to the host.
// Both are measured against a bare semaphore ping-pong between two host threads with the
// same semaphore (spin count 10000) the hand-off uses: "ratio" is the figure over the bare
// trip and "limit_us" the most it may take, 1.5 times the bare trip for the hand-off and
// twice it for the host's post.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

// The semaphore header needs the queue header's definitions before it.
#include <concurrentqueue/blockingconcurrentqueue.h>

#include "ostrel/messages.hpp"
#include "ostrel/threads.hpp"
#include "vexo/memory.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rdram.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Semaphore = moodycamel::LightweightSemaphore;

constexpr std::uint32_t ping_entry = 0x80001000;
constexpr std::uint32_t pong_entry = 0x80001010;
constexpr std::uint32_t answer_entry = 0x80001020;
constexpr std::uint32_t idle_entry = 0x80001030;
constexpr std::uint32_t boot_entry = 0x80001040;

constexpr std::uint32_t idle_thread = 0x80100000;
constexpr std::uint32_t ping_thread = 0x80100200;
constexpr std::uint32_t pong_thread = 0x80100400;
constexpr std::uint32_t answer_thread = 0x80100600;
constexpr std::uint32_t boot_thread = 0x80100800;
// A word of each record the runtime does not use: the thread's receive buffer.
constexpr std::uint32_t receive_word = 0x1FC;

constexpr std::uint32_t control_queue = 0x80200000;  // batch sizes for the ping thread
constexpr std::uint32_t ping_queue = 0x80200020;
constexpr std::uint32_t pong_queue = 0x80200040;
constexpr std::uint32_t answer_queue = 0x80200060;
constexpr std::uint32_t rings = 0x80300000;

constexpr int round_trips_per_batch = 1000;

struct HostSide {
    Semaphore batch_done{0, 10000};
    std::atomic<std::int64_t> batch_nanoseconds{0};
    Semaphore answered{0, 10000};
};

// Never freed: the game threads stay parked until the process ends.
HostSide& host() {
    static auto* const side = new HostSide();
    return *side;
}

std::uint32_t receive(std::uint8_t* rdram, std::uint32_t mq) {
    const std::uint32_t buffer = ostrel::get_current_thread() + receive_word;
    ostrel::recv_message(rdram, mq, buffer, ostrel::mesg_block);
    return vexo::load_u32(rdram, buffer);
}

void ping(std::uint8_t* rdram, MipsContext*) {
    for (;;) {
        const std::uint32_t round_trips = receive(rdram, control_queue);
        const Clock::time_point start = Clock::now();
        for (std::uint32_t i = 0; i < round_trips; ++i) {
            ostrel::send_message(rdram, ping_queue, i, ostrel::mesg_block);
            receive(rdram, pong_queue);
        }
        host().batch_nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        host().batch_done.signal();
    }
}

void pong(std::uint8_t* rdram, MipsContext*) {
    for (;;) ostrel::send_message(rdram, pong_queue, receive(rdram, ping_queue), ostrel::mesg_block);
}

void answer(std::uint8_t* rdram, MipsContext*) {
    for (;;) {
        receive(rdram, answer_queue);
        host().answered.signal();
    }
}

void idle(std::uint8_t* rdram, MipsContext*) { ostrel::wait_forever(rdram); }

void boot(std::uint8_t* rdram, MipsContext*) {
    for (std::uint32_t thread : {idle_thread, ping_thread, pong_thread, answer_thread}) ostrel::start_thread(rdram, thread);
}

void make_queue(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t ring, std::int32_t capacity) {
    vexo::store_u32(rdram, mq + ostrel::os_mesg_queue::mtqueue, 0);
    vexo::store_u32(rdram, mq + ostrel::os_mesg_queue::fullqueue, 0);
    vexo::store_u32(rdram, mq + ostrel::os_mesg_queue::validCount, 0);
    vexo::store_u32(rdram, mq + ostrel::os_mesg_queue::first, 0);
    vexo::store_u32(rdram, mq + ostrel::os_mesg_queue::msgCount, static_cast<std::uint32_t>(capacity));
    vexo::store_u32(rdram, mq + ostrel::os_mesg_queue::msg, ring);
}

// The game threads, started once: the ping and pong threads and the answering thread
// wait in receives, the idle thread waits for external messages.
void start_game_threads() {
    static const bool started = [] {
        std::uint8_t* rdram = vexo::reserve_rdram();
        vexo::overlays::init_overlays();
        const std::pair<std::uint32_t, MipsFunction> entries[] = {
            {ping_entry, ping}, {pong_entry, pong}, {answer_entry, answer}, {idle_entry, idle}, {boot_entry, boot}};
        for (const auto& [address, function] : entries) vexo::overlays::register_function(address, function);

        std::uint32_t ring = rings;
        for (std::uint32_t mq : {control_queue, ping_queue, pong_queue, answer_queue}) {
            make_queue(rdram, mq, ring, 4);
            ring += 0x10;
        }
        ostrel::create_thread(rdram, idle_thread, 1, idle_entry, 0, 0x80800000, 0);
        ostrel::create_thread(rdram, ping_thread, 2, ping_entry, 0, 0x807F0000, 10);
        ostrel::create_thread(rdram, pong_thread, 3, pong_entry, 0, 0x807E0000, 10);
        ostrel::create_thread(rdram, answer_thread, 4, answer_entry, 0, 0x807D0000, 10);
        ostrel::create_thread(rdram, boot_thread, 5, boot_entry, 0, 0x807C0000, 20);
        ostrel::start_thread(rdram, boot_thread);
        return true;
    }();
    (void)started;
}

// Two host threads bouncing a signal between two semaphores.
class HostPingPong {
public:
    HostPingPong()
        : partner_([this] {
              for (;;) {
                  there_.wait();
                  if (!running_) return;
                  back_.signal();
              }
          }) {}
    HostPingPong(const HostPingPong&) = delete;
    HostPingPong& operator=(const HostPingPong&) = delete;
    ~HostPingPong() {
        running_ = false;
        there_.signal();
        partner_.join();
    }

    void round_trip() {
        there_.signal();
        back_.wait();
    }

private:
    Semaphore there_{0, 10000};
    Semaphore back_{0, 10000};
    std::atomic<bool> running_{true};
    std::thread partner_;  // last: it starts once the semaphores exist
};

constexpr double hand_off_limit_factor = 1.5;
constexpr double host_post_limit_factor = 2.0;

// The bare trip the other figures are measured against, once per run.
double bare_trip_microseconds() {
    static const double bare = [] {
        constexpr int round_trips = 200000;
        HostPingPong ping_pong;
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < round_trips; ++i) ping_pong.round_trip();
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / round_trips;
    }();
    return bare;
}

void report_against_bare_trip(benchmark::State& state, double trip_us, double bare_us, double limit_factor) {
    state.counters["us"] = trip_us;
    state.counters["limit_us"] = bare_us * limit_factor;
    state.counters["ratio"] = trip_us / bare_us;
}

void BM_BareSemaphoreRoundTrip(benchmark::State& state) {
    HostPingPong ping_pong;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) ping_pong.round_trip();
    state.counters["us"] = std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                           static_cast<double>(state.iterations());
    state.counters["bare_us"] = bare_trip_microseconds();
}
BENCHMARK(BM_BareSemaphoreRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One iteration is a batch of round trips between the two game threads, timed by the
// ping thread itself; "us" is the time of one round trip.
void BM_GameThreadHandOffRoundTrip(benchmark::State& state) {
    start_game_threads();
    const double bare = bare_trip_microseconds();
    double total_seconds = 0;
    for (auto _ : state) {
        ostrel::enqueue_external_message(control_queue, round_trips_per_batch, false, ostrel::MessageSource::Timer);
        host().batch_done.wait();
        const double seconds = static_cast<double>(host().batch_nanoseconds.load()) * 1e-9;
        state.SetIterationTime(seconds);
        total_seconds += seconds;
    }
    const double trip = total_seconds * 1e6 / (static_cast<double>(state.iterations()) * round_trips_per_batch);
    report_against_bare_trip(state, trip, bare, hand_off_limit_factor);
}
BENCHMARK(BM_GameThreadHandOffRoundTrip)->Unit(benchmark::kMicrosecond)->UseManualTime();

// A host thread posts to a queue a game thread is blocked on; the game thread answers
// the host through a semaphore as soon as it runs again.
void BM_HostPostToBlockedGameThread(benchmark::State& state) {
    start_game_threads();
    const double bare = bare_trip_microseconds();
    std::uint32_t message = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        ostrel::enqueue_external_message(answer_queue, message++, false, ostrel::MessageSource::SI);
        host().answered.wait();
    }
    const double trip = std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    report_against_bare_trip(state, trip, bare, host_post_limit_factor);
}
BENCHMARK(BM_HostPostToBlockedGameThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
