#pragma once
// RSP tasks: graphics tasks go to the Gfx thread, every other task runs on the
// "SP Task Thread" through the registered RSP task runner.

#include <cstdint>
#include <semaphore>

#include "ostrel/callbacks.hpp"
#include "ostrel/records/task.hpp"

namespace ostrel {

// Graphics tasks are copied at once and queued for the Gfx thread; other tasks are
// queued by address and read when they run.
void submit_rsp_task(std::uint8_t* rdram, std::uint32_t task);

// Body of the "SP Task Thread"; releases `ready` once it runs and ends at the null
// request of end_task_thread.
void task_thread_func(std::uint8_t* rdram, std::binary_semaphore& ready);
void end_task_thread();

// Calls the registered `init`, if any.
void rsp_init();
// Runs the task through the registered runner; false when it was not run (also when no
// runner is registered).
bool rsp_run_task(std::uint8_t* rdram, OSTask* task);

}  // namespace ostrel
