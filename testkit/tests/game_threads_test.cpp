// Game-thread tests that run one after another in one process: each starts as if it ran
// alone, whatever an earlier one left behind.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ostrel/messages.hpp"
#include "ostrel/threads.hpp"
#include "ostrel/timers.hpp"
#include "testkit/game_threads.hpp"

namespace {

using testkit::GameThreads;
using testkit::GameThreadTest;
using SequenceNotes = std::vector<std::string>;

constexpr std::uint64_t counts_per_ms = 46'875;

class GameThreadSequenceTest : public GameThreadTest {
protected:
    // The shape of both tests below: an idle loop, a worker that starts it and a thread that
    // is started but never runs, so the run queue holds it when the test ends.
    struct Scenario {
        std::uint32_t idle = 0, worker = 0, waiting = 0, queue = 0;
    };

    // `s` must outlive the scenario's run; the worker reads it once it runs.
    static void make_scenario(GameThreads& threads, Scenario& s, std::function<void(const Scenario&)> work) {
        s.queue = threads.make_queue(1);
        s.idle = threads.spawn_idle(1, 2);
        s.waiting = threads.spawn(2, 1, [&threads] { threads.note("the waiting thread ran"); });
        s.worker = threads.spawn(3, 10, [&s, work = std::move(work)] { work(s); });
    }
};

// An earlier test leaves its idle loop holding the run token and waiting for external
// messages, a thread on the run queue, a timer firing every millisecond into a queue and a
// note in the log; the next test uses the same addresses for its threads and its queue.
TEST_F(GameThreadSequenceTest, ATestRunsAsIfAloneAfterAnEarlierOneLeftThreadsTimersAndMessages) {
    ostrel::init_timers(rdram);
    Scenario earlier;
    make_scenario(*this, earlier, [this](const Scenario& s) {
        ostrel::start_thread(rdram, s.idle);
        ostrel::start_thread(rdram, s.waiting);
        ostrel::set_timer(rdram, 0x80B00000, counts_per_ms, counts_per_ms, s.queue, 0xEEEE);
        note("earlier got " + std::to_string(receive(s.queue)));
        finish();
    });
    ostrel::start_thread(rdram, earlier.worker);
    ASSERT_TRUE(wait_finished());
    ASSERT_EQ(notes(), (SequenceNotes{"earlier got 61166"}));

    // The next test of the process: a fresh RDRAM image and fresh game threads.
    RdramTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    GameThreads later;
    later.attach_game_threads(rdram);
    ::testing::internal::CaptureStderr();
    Scenario next;
    make_scenario(later, next, [this, &later](const Scenario& s) {
        ostrel::start_thread(rdram, s.idle);
        ostrel::start_thread(rdram, s.waiting);
        later.note("next got " + std::to_string(later.receive(s.queue)));
        later.finish();
    });
    EXPECT_EQ(next.worker, earlier.worker);
    EXPECT_EQ(next.queue, earlier.queue);
    ostrel::start_thread(rdram, next.worker);
    // Posted from a host thread once the worker waits on its queue (the idle loop runs then).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::thread([&] { ostrel::enqueue_external_message(next.queue, 0x1234, false, ostrel::MessageSource::SI); }).join();
    const bool finished = later.wait_finished();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(finished);
    EXPECT_EQ(later.notes(), (SequenceNotes{"next got 4660"}));
    EXPECT_EQ(errors, "");
}

}  // namespace
