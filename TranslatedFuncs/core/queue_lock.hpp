#pragma once
// The game's queue lock: a one-slot message queue with a signed use count behind it (at
// +0x1C). Taking it counts one more user and blocks for a message unless it was free;
// releasing counts one less and hands the lock to one waiter, if any. Not re-entrant.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::queue_lock {

inline constexpr std::uint32_t use_count = 0x1C;

void take(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t lock);
void release(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t lock);

// Holds the lock for the life of a C++ scope.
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

}  // namespace game::queue_lock
