#pragma once
// The host side of a game thread, shared by the scheduler and the thread cleaner.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>

// The semaphore header needs the queue header's definitions before it.
#include <concurrentqueue/blockingconcurrentqueue.h>

#include "ostrel/threads.hpp"
#include "vexo/memory.hpp"

namespace ostrel {

// A line of its own for the semaphore a parked thread spins on, so that neither its
// neighbours nor the other fields disturb the spin.
inline constexpr std::size_t cache_line_size = 64;

struct UltraThreadContext {
    std::thread host_thread;
    // Released to let the thread run.
    alignas(cache_line_size) moodycamel::LightweightSemaphore running{0, 10000};
    // Released once by the new host thread when it is named and waits for the run token.
    alignas(cache_line_size) moodycamel::LightweightSemaphore initialized{0, 10000};
};

// The record holds the pointer as one native 8-byte value that only the runtime reads.
inline UltraThreadContext* thread_context(std::uint8_t* rdram, std::uint32_t thread) {
    UltraThreadContext* context;
    std::memcpy(&context, vexo::host_ptr(rdram, thread + os_thread::context), sizeof(context));
    return context;
}

inline void set_thread_context(std::uint8_t* rdram, std::uint32_t thread, UltraThreadContext* context) {
    std::memcpy(vexo::host_ptr(rdram, thread + os_thread::context), &context, sizeof(context));
}

// A finished game thread hands its context to the thread cleaner.
void push_finished_thread(UltraThreadContext* context);

}  // namespace ostrel
