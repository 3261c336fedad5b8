#pragma once
// RSP tasks: graphics tasks go to the Gfx thread, every other task runs on the
// "SP Task Thread" through the registered RSP task runner.

#include <cstdint>
#include <semaphore>

#include "ostrel/callbacks.hpp"

namespace ostrel {

// The game's task record. RDRAM holds words in host order, so a host pointer into RDRAM
// reads the record directly.
struct OSTask {
    std::uint32_t type;
    std::uint32_t flags;
    std::uint32_t ucode_boot;
    std::uint32_t ucode_boot_size;
    std::uint32_t ucode;
    std::uint32_t ucode_size;
    std::uint32_t ucode_data;
    std::uint32_t ucode_data_size;
    std::uint32_t dram_stack;
    std::uint32_t dram_stack_size;
    std::uint32_t output_buff;
    std::uint32_t output_buff_size;
    std::uint32_t data_ptr;
    std::uint32_t data_size;
    std::uint32_t yield_data_ptr;
    std::uint32_t yield_data_size;
};
static_assert(sizeof(OSTask) == 0x40);

inline constexpr std::uint32_t task_type_graphics = 1;
inline constexpr std::uint32_t task_type_audio = 2;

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
