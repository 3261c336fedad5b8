// Queue locks: a one-slot message queue with a use count behind it.

#include "queue_lock.hpp"

#include "game/functions.hpp"
#include "os_calls.hpp"
#include "service_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace queue_lock {

namespace {

// Adds `delta` to the use count with interrupts off; returns the new count.
std::int32_t change_count(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t lock, std::int32_t delta) {
    const std::uint32_t mask = os::disable_interrupts(rdram, ctx);
    const std::int32_t count = vexo::load_s32(rdram, lock + queue_lock::count) + delta;
    vexo::store_u32(rdram, lock + queue_lock::count, static_cast<std::uint32_t>(count));
    os::restore_interrupts(rdram, ctx, mask);
    return count;
}

}  // namespace

void take(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t lock) {
    if (change_count(rdram, ctx, lock, 1) != 1) os::receive(rdram, ctx, lock + queue_lock::queue, 0);
}

void release(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t lock) {
    if (change_count(rdram, ctx, lock, -1) != 0) os::send(rdram, ctx, lock + queue_lock::queue, 0, os::block);
}

}  // namespace queue_lock

// a0 lock record: free, with an empty one-slot queue.
GAME_FUNCTION(lock_init) {
    const std::uint32_t lock = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, lock + queue_lock::count, 0);
    os::create_queue(rdram, ctx, lock + queue_lock::queue, lock + queue_lock::slot, 1);
}

// a0 lock record: returns at once when the lock is free, else waits for its release and
// passes it straight on to the next waiter.
GAME_FUNCTION(lock_wait_idle) {
    const std::uint32_t lock = vexo::arg_u32(ctx, 0);
    if (vexo::load_s32(rdram, lock + queue_lock::count) == 0) return;
    queue_lock::take(rdram, ctx, lock);
    queue_lock::release(rdram, ctx, lock);
}

}  // namespace game
