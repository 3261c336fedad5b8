#pragma once
// Fields of a game thread record read by both the scheduler and the thread queues.

#include <cstdint>

#include "ostrel/threads.hpp"
#include "vexo/memory.hpp"

namespace ostrel {

inline std::int32_t priority_of(std::uint8_t* rdram, std::uint32_t thread) {
    return vexo::load_s32(rdram, thread + os_thread::priority);
}

}  // namespace ostrel
