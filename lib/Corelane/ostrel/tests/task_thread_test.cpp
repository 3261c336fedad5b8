/*
 * Tests the RSP task thread. Run on its own host thread, it releases a semaphore once ready, takes
 * the tasks that submit_rsp_task hands it, and runs each one through the registered RSP callback.
 * After a task it posts the message registered for event 4 to its queue, and end_task_thread makes
 * it exit. A failing task ends the process with exit status 1. Posts are read through MessageRing,
 * which needs the test thread to be a game thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>
#include <thread>
#include <vector>

#include "message_ring.hpp"
#include "ostrel/callbacks.hpp"
#include "ostrel/events.hpp"
#include "ostrel/tasks.hpp"
#include "platform/thread.hpp"
#include "testkit/rdram_test.hpp"
#include "vexo/memory.hpp"

namespace {

using ostrel_test::MessageRing;

constexpr std::uint32_t task_event_queue = 0x80400000;
constexpr std::uint32_t task_addr = 0x80500000;
constexpr std::uint32_t task_sp_message = 0x44;

// These are atomic because the task thread writes them and the test thread reads them.
std::atomic<ostrel::OSTask*> ran_task{nullptr};
std::atomic<std::uint32_t> ran_type{0};
std::atomic<int> runs{0};

bool record_task(std::uint8_t*, ostrel::OSTask* task) {
    ran_task = task;
    ran_type = task->type;
    ++runs;
    return true;
}
// Returning false makes the task thread treat the task as failed.
bool refuse_task(std::uint8_t*, ostrel::OSTask*) { return false; }

class TaskThreadTest : public testkit::RdramTest {
protected:
    void SetUp() override {
        RdramTest::SetUp();
        // MessageRing delivers only on game threads, so the test thread is marked before any ring
        // is read.
        ostrel_test::become_game_thread();
    }

    void start() {
        thread = std::thread(ostrel::task_thread_func, rdram, std::ref(ready));
        // Waiting for the ready signal keeps each submit from racing the thread's start.
        ready.acquire();
    }

    void put_task(std::uint32_t type) {
        // The whole task record is zeroed so that only the type field carries a value.
        vexo::fill_rdram(rdram, task_addr, 0, sizeof(ostrel::OSTask));
        put_u32(task_addr + offsetof(ostrel::OSTask, type), type);
    }

    std::binary_semaphore ready{0};
    std::thread thread;
};

TEST_F(TaskThreadTest, NonGraphicsTaskRunsInPlaceThenPostsSp) {
    MessageRing ring(rdram, task_event_queue);
    ostrel::set_event_message(4, task_event_queue, task_sp_message);
    ostrel::set_rsp_callbacks({nullptr, record_task});
    start();

    put_task(2);
    ostrel::submit_rsp_task(rdram, task_addr);
    EXPECT_EQ(ring.take_at_least(1), std::vector<std::uint32_t>{task_sp_message});
    // The callback receives the host pointer to the task inside RDRAM, so the task runs in place
    // rather than on a copy.
    EXPECT_EQ(ran_task.load(), reinterpret_cast<ostrel::OSTask*>(vexo::host_ptr(rdram, task_addr)));
    EXPECT_EQ(ran_type.load(), 2u);

    ostrel::end_task_thread();
    thread.join();
}

TEST_F(TaskThreadTest, NullTaskEndsTheThreadWithoutPosting) {
    MessageRing ring(rdram, task_event_queue);
    ostrel::set_event_message(4, task_event_queue, task_sp_message);
    ostrel::set_rsp_callbacks({nullptr, record_task});
    start();

    // Ending the thread with no task submitted runs no callback and posts nothing.
    ostrel::end_task_thread();
    thread.join();
    EXPECT_TRUE(ring.take().empty());
    EXPECT_EQ(runs.load(), 0);
}

TEST_F(TaskThreadTest, UnregisteredSpEventPostsNothingAfterATask) {
    MessageRing ring(rdram, task_event_queue);
    ostrel::set_rsp_callbacks({nullptr, record_task});
    start();

    put_task(2);
    ostrel::submit_rsp_task(rdram, task_addr);
    ostrel::end_task_thread();
    thread.join();
    // The task ran, but with no event message registered for event 4 the ring stays empty.
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(ring.take().empty());
}

TEST_F(TaskThreadTest, FailingTaskPrintsItsTypeAndExits) {
    // The threadsafe style re-runs the test binary in the child, which the death test needs
    // because the process already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A refusing runner and an absent runner must both print the task type and exit with status 1.
    const ostrel::RspCallbacks runners[] = {{nullptr, refuse_task}, {nullptr, nullptr}};
    for (const auto& runner : runners) {
        ostrel::set_rsp_callbacks(runner);
        EXPECT_EXIT(
            {
                start();
                put_task(7);
                ostrel::submit_rsp_task(rdram, task_addr);
                thread.join();
            },
            testing::ExitedWithCode(1),
            "^Failed to execute task type: 7\n"
            "Exiting with exit status '1'\\. Function task_thread_func, at file "
            "lib/Corelane/ostrel/src/task_thread\\.cpp:[0-9]+\n$");
    }
}

void record_init() { ++runs; }

// With no callbacks registered, rsp_init does nothing; once init is registered, each rsp_init call
// runs it once.
TEST(OstrelRsp, InitCallsTheRegisteredCallbackOnly) {
    ostrel::set_rsp_callbacks({});
    ostrel::rsp_init();
    EXPECT_EQ(runs.load(), 0);
    ostrel::set_rsp_callbacks({record_init, nullptr});
    ostrel::rsp_init();
    EXPECT_EQ(runs.load(), 1);
}

}  // namespace
