#pragma once
// Taking and releasing a queue lock (the memory manager's, the sound manager's). The lock
// is not re-entrant; each release hands it to exactly one waiter.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::queue_lock {

void take(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t lock);
void release(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t lock);

// The memory manager's lock, scoped.
class ManagerLock {
public:
    ManagerLock(std::uint8_t* rdram, MipsContext* ctx);
    ~ManagerLock();
    ManagerLock(const ManagerLock&) = delete;
    ManagerLock& operator=(const ManagerLock&) = delete;

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
};

}  // namespace game::queue_lock
