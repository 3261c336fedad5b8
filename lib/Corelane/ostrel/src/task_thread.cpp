/*
 * Runs RSP tasks. Graphics tasks are copied into a gfx action and handed to the graphics side,
 * while other tasks go by host pointer onto a blocking queue that a dedicated task thread reads.
 * That thread signals readiness, runs each task through the registered run callback and sends an
 * SP event after each one. A null entry ends the thread, and a failing or missing callback is
 * fatal.
 */
#include <cstdio>
#include <cstring>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "ostrel/errors.hpp"
#include "ostrel/events.hpp"
#include "ostrel/gfx.hpp"
#include "ostrel/tasks.hpp"
#include "ostrel/threads.hpp"
#include "platform/signal_stack.hpp"
#include "vexo/memory.hpp"

namespace ostrel {

namespace {

// Host pointers to task records in RDRAM; null ends the thread.
moodycamel::BlockingConcurrentQueue<OSTask*>& task_queue() {
    static moodycamel::BlockingConcurrentQueue<OSTask*> queue;
    return queue;
}

}  // namespace

void submit_rsp_task(std::uint8_t* rdram, std::uint32_t task) {
    auto* record = reinterpret_cast<OSTask*>(vexo::host_ptr(rdram, task));
    if (record->type == task_type_graphics) {
        SpTaskAction action;
        // Only graphics tasks are copied; other tasks pass the live record, so the task thread
        // reads it as it stands when dequeued.
        std::memcpy(&action.task, record, sizeof(OSTask));
        push_gfx_action(action);
        return;
    }
    task_queue().enqueue(record);
}

void end_task_thread() { task_queue().enqueue(nullptr); }

void task_thread_func(std::uint8_t* rdram, std::binary_semaphore& ready) {
    const platform::AlternateSignalStack signal_stack;
    set_native_thread_name("SP Task Thread");
    set_native_thread_priority(1);
    // The caller may wait on this semaphore until the thread is named and prioritised.
    ready.release();

    while (true) {
        OSTask* task = nullptr;
        task_queue().wait_dequeue(task);
        // The null pushed by end_task_thread stops the loop without sending an event.
        if (!task) return;
        if (!rsp_run_task(rdram, task)) {
            std::fprintf(stderr, "Failed to execute task type: %u\n", task->type);
            fatal_exit("lib/Corelane/ostrel/src/task_thread.cpp", __LINE__, "task_thread_func", 1);
        }
        send_sp_event();
    }
}

void rsp_init() {
    if (auto init = rsp_callbacks().init) init();
}

bool rsp_run_task(std::uint8_t* rdram, OSTask* task) {
    auto run_task = rsp_callbacks().run_task;
    // A missing callback counts as a failure, which the task thread treats as fatal.
    return run_task && run_task(rdram, task);
}

}  // namespace ostrel
