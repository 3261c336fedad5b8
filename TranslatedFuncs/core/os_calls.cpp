/*
 * Thin wrappers that send each core service's console-library call through abi::call with the
 * console's ABI, casting signed counts and priorities to the 32-bit words it passes. Queue calls
 * take a message queue's game address. A thread is always started right after it is created. The
 * mask from disable_interrupts goes back to restore_interrupts.
 */
#include "os_calls.hpp"

#include "../support/abi.hpp"
#include "game/functions.hpp"

namespace game::os {

using abi::call;

void create_queue(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mq, std::uint32_t slots, std::int32_t count) {
    call(rdram, ctx, osCreateMesgQueue, {mq, slots, static_cast<std::uint32_t>(count)});
}

std::int32_t send(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mq, std::uint32_t message, std::uint32_t flag) {
    return static_cast<std::int32_t>(call(rdram, ctx, osSendMesg, {mq, message, flag}));
}

std::int32_t jam(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mq, std::uint32_t message, std::uint32_t flag) {
    return static_cast<std::int32_t>(call(rdram, ctx, osJamMesg, {mq, message, flag}));
}

void receive(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mq, std::uint32_t out) {
    // Always passes block, so the caller waits until a message arrives; no non-blocking receive is
    // offered here.
    call(rdram, ctx, osRecvMesg, {mq, out, block});
}

void create_and_start_thread(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t thread, std::uint32_t id,
                             std::uint32_t entry, std::uint32_t argument, std::uint32_t stack_top,
                             std::int32_t priority) {
    call(rdram, ctx, osCreateThread, {thread, id, entry, argument, stack_top, static_cast<std::uint32_t>(priority)});
    // Started straight after creation, so it may run as soon as its priority lets it.
    call(rdram, ctx, osStartThread, {thread});
}

void set_thread_priority(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t thread, std::int32_t priority) {
    call(rdram, ctx, osSetThreadPri, {thread, static_cast<std::uint32_t>(priority)});
}

std::uint32_t disable_interrupts(std::uint8_t* rdram, MipsContext* ctx) { return call(rdram, ctx, __osDisableInt, {}); }

void restore_interrupts(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mask) {
    call(rdram, ctx, __osRestoreInt, {mask});
}

}  // namespace game::os
