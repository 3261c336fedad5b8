#pragma once
// The game's queue locks (the memory manager's, the sound manager's): a one-slot message
// queue with a signed use count behind it, 0 free and n > 0 held with n - 1 waiters.
// Taking counts one more user and blocks for a message unless the lock was free;
// releasing counts one less and hands the lock to exactly one waiter. Not re-entrant.

#include <cstdint>

#include "heap_records.hpp"
#include "vexo/mips_context.hpp"

namespace game::queue_lock {

inline constexpr std::uint32_t queue = 0x00;
inline constexpr std::uint32_t slot = 0x18;
inline constexpr std::uint32_t count = 0x1C;
inline constexpr std::uint32_t record_size = 32;

void take(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t lock);
void release(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t lock);

// Holds a lock for the life of a C++ scope.
class Scope {
public:
    Scope(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t lock) : rdram_(rdram), ctx_(ctx), lock_(lock) {
        take(rdram_, ctx_, lock_);
    }
    ~Scope() { release(rdram_, ctx_, lock_); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t lock_;
};

// The memory manager's lock, scoped.
class ManagerLock : public Scope {
public:
    ManagerLock(std::uint8_t* rdram, MipsContext* ctx) : Scope(rdram, ctx, heap::manager_lock) {}
};

}  // namespace game::queue_lock
