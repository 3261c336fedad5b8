/*
 * Implements message queues kept in game memory as rings: a slot array of fixed capacity, a first
 * index, a valid count, and two thread lists, one for receivers waiting on an empty ring (mtqueue)
 * and one for senders waiting on a full one (fullqueue). The public send, jam and receive calls
 * first deliver queued external messages, then run the core operation, then let a higher-priority
 * runnable thread take over through check_running_queue. A blocking wait puts the caller on a
 * waiting list and hands the run token to the next runnable thread. Sends from host threads that
 * are not game threads skip the ring and are posted instead.
 */
#include "ostrel/messages.hpp"

#include "mesg_ring.hpp"
#include "ostrel/threads.hpp"
#include "vexo/memory.hpp"

namespace ostrel {

namespace {

std::int32_t field(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t offset) { return vexo::load_s32(rdram, mq + offset); }

void set_field(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t offset, std::int32_t value) {
    vexo::store_u32(rdram, mq + offset, static_cast<std::uint32_t>(value));
}

// The msg field holds the base address of the slot array and each slot is one 4-byte word, so slot
// 3 lies 12 bytes past the base.
std::uint32_t slot_address(std::uint8_t* rdram, std::uint32_t mq, std::int32_t slot) {
    return vexo::load_u32(rdram, mq + os_mesg_queue::msg) + 4 * static_cast<std::uint32_t>(slot);
}

// Moves the first thread of one of the ring's waiting lists to the run queue.
void wake_first_waiter(std::uint8_t* rdram, std::uint32_t waiting_list) {
    if (thread_queue_empty(rdram, waiting_list)) return;
    // Scheduling only queues the woken thread and marks it started; it runs once the run token
    // reaches it.
    schedule_running_thread(rdram, thread_queue_pop(rdram, waiting_list));
}

std::int32_t send_or_jam(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t msg, std::uint32_t flag, bool jam) {
    // Such a thread holds no run token, so it posts the message and reports 0 even when the ring
    // is full.
    if (!is_game_thread()) {
        post_host_message(mq, msg, jam);
        return 0;
    }
    deliver_external_messages(rdram);
    const bool sent = mesg_queue_send(rdram, mq, msg, jam, flag == mesg_block);
    check_running_queue(rdram);
    return sent ? 0 : -1;
}

}  // namespace

bool ring_has_room(std::uint8_t* rdram, std::uint32_t mq) {
    return field(rdram, mq, os_mesg_queue::validCount) < field(rdram, mq, os_mesg_queue::msgCount);
}

void place_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t msg, bool jam) {
    const std::int32_t capacity = field(rdram, mq, os_mesg_queue::msgCount);
    const std::int32_t first = field(rdram, mq, os_mesg_queue::first);
    const std::int32_t count = field(rdram, mq, os_mesg_queue::validCount);
    std::int32_t slot;
    if (jam) {
        // Adding the capacity keeps the operand non-negative. For example, capacity 4 and first 0
        // give slot 3, which becomes the new first, so the jammed message is received next.
        slot = (first + capacity - 1) % capacity;
        set_field(rdram, mq, os_mesg_queue::first, slot);
    } else {
        // For example, first 2, count 3 and capacity 4 give slot 1, the slot just past the newest
        // message.
        slot = (first + count) % capacity;
    }
    vexo::store_u32(rdram, slot_address(rdram, mq, slot), msg);
    set_field(rdram, mq, os_mesg_queue::validCount, count + 1);
    wake_first_waiter(rdram, mq + os_mesg_queue::mtqueue);
}

bool mesg_queue_send(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t msg, bool jam, bool block) {
    // The loop checks for room again each time the waiting thread is resumed, rather than assuming
    // the wake-up freed a slot.
    while (!ring_has_room(rdram, mq)) {
        if (!block) return false;
        thread_queue_insert(rdram, mq + os_mesg_queue::fullqueue, get_current_thread());
        run_next_thread_and_wait(rdram);
    }
    place_message(rdram, mq, msg, jam);
    return true;
}

bool mesg_queue_recv(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t msg_out, bool block) {
    while (field(rdram, mq, os_mesg_queue::validCount) == 0) {
        if (!block) return false;
        thread_queue_insert(rdram, mq + os_mesg_queue::mtqueue, get_current_thread());
        run_next_thread_and_wait(rdram);
    }
    const std::int32_t first = field(rdram, mq, os_mesg_queue::first);
    // A msg_out of 0 drops the message, but the slot is still consumed.
    if (msg_out != 0) vexo::store_u32(rdram, msg_out, vexo::load_u32(rdram, slot_address(rdram, mq, first)));
    set_field(rdram, mq, os_mesg_queue::first, (first + 1) % field(rdram, mq, os_mesg_queue::msgCount));
    set_field(rdram, mq, os_mesg_queue::validCount, field(rdram, mq, os_mesg_queue::validCount) - 1);
    // Freeing a slot wakes the first sender waiting for room.
    wake_first_waiter(rdram, mq + os_mesg_queue::fullqueue);
    return true;
}

std::int32_t send_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t msg, std::uint32_t flag) {
    return send_or_jam(rdram, mq, msg, flag, false);
}

std::int32_t jam_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t msg, std::uint32_t flag) {
    return send_or_jam(rdram, mq, msg, flag, true);
}

// Unlike sending, receiving has no path for host threads that are not game threads.
std::int32_t recv_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t msg_out, std::uint32_t flag) {
    deliver_external_messages(rdram);
    const bool received = mesg_queue_recv(rdram, mq, msg_out, flag == mesg_block);
    check_running_queue(rdram);
    return received ? 0 : -1;
}

}  // namespace ostrel
