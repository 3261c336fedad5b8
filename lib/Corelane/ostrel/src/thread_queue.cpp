/*
 * Keeps thread lists as singly linked chains through each record's next field, sorted from highest
 * to lowest priority. A list is named by the address of its head word. The run queue's head lives
 * in a host variable selected by the run_queue sentinel, while every other head is a word in game
 * memory. Insert refuses a thread already in the list, reporting only the first such case, and
 * records the list in the thread's queue field. Pop clears that field; remove unlinks the thread
 * and clears its next but leaves its queue field as it was.
 */
#include <atomic>
#include <cstdio>

#include "ostrel/reset.hpp"
#include "ostrel/threads.hpp"
#include "thread_fields.hpp"
#include "vexo/memory.hpp"

namespace ostrel {

namespace {

std::uint32_t run_queue_head = 0;
std::atomic<bool> reinsertion_reported{false};

// A link is a word naming the next thread: a queue's head word (run_queue for the host
// one) or the `next` field of a thread in the list.
std::uint32_t load_link(std::uint8_t* rdram, std::uint32_t link) {
    return link == run_queue ? run_queue_head : vexo::load_u32(rdram, link);
}

void store_link(std::uint8_t* rdram, std::uint32_t link, std::uint32_t thread) {
    if (link == run_queue) {
        run_queue_head = thread;
    } else {
        vexo::store_u32(rdram, link, thread);
    }
}

std::uint32_t next_of(std::uint8_t* rdram, std::uint32_t thread) { return vexo::load_u32(rdram, thread + os_thread::next); }

bool queue_holds(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t thread) {
    // A linear walk from the head; 0 ends the chain.
    for (std::uint32_t cursor = load_link(rdram, queue); cursor != 0; cursor = next_of(rdram, cursor)) {
        if (cursor == thread) return true;
    }
    return false;
}

}  // namespace

void thread_queue_insert(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t thread) {
    if (queue_holds(rdram, queue, thread)) {
        // The exchange reports only the first re-insertion until reset_run_queue clears the flag.
        if (!reinsertion_reported.exchange(true)) {
            std::fprintf(stderr, "ostrel: thread %d was put in a queue it was in already\n",
                         vexo::load_s32(rdram, thread + os_thread::id));
        }
        return;
    }
    // Stop at the first thread that does not outrank the new one: it goes ahead of its equals.
    const std::int32_t priority = priority_of(rdram, thread);
    std::uint32_t link = queue;
    // For example, with priorities 10, 5, 5 a new thread of priority 5 passes only the 10 and
    // lands ahead of both 5s.
    for (std::uint32_t cursor = load_link(rdram, link); cursor != 0 && priority_of(rdram, cursor) > priority;
         cursor = load_link(rdram, link)) {
        // The link now names the cursor's next field, so storing into it splices after the cursor.
        link = cursor + os_thread::next;
    }
    // The new thread takes over the old successor before the link is rewritten; the reverse order
    // would lose the rest of the chain.
    vexo::store_u32(rdram, thread + os_thread::next, load_link(rdram, link));
    store_link(rdram, link, thread);
    vexo::store_u32(rdram, thread + os_thread::queue, queue);
}

std::uint32_t thread_queue_pop(std::uint8_t* rdram, std::uint32_t queue) {
    const std::uint32_t head = load_link(rdram, queue);
    if (head == 0) return 0;
    store_link(rdram, queue, next_of(rdram, head));
    // A cleared queue field marks the popped thread as being in no list.
    vexo::store_u32(rdram, head + os_thread::queue, 0);
    return head;
}

bool thread_queue_remove(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t thread) {
    // A zero queue field means the thread is in no list, so there is nothing to unlink.
    if (queue == 0) return false;
    for (std::uint32_t link = queue, cursor; (cursor = load_link(rdram, link)) != 0; link = cursor + os_thread::next) {
        if (cursor == thread) {
            store_link(rdram, link, next_of(rdram, cursor));
            // The thread's queue field keeps naming the list it just left.
            vexo::store_u32(rdram, cursor + os_thread::next, 0);
            return true;
        }
    }
    return false;
}

void reset_run_queue() {
    run_queue_head = 0;
    // Also allows the duplicate-insert report to appear once more.
    reinsertion_reported = false;
}

bool thread_queue_empty(std::uint8_t* rdram, std::uint32_t queue) { return load_link(rdram, queue) == 0; }

std::uint32_t thread_queue_peek(std::uint8_t* rdram, std::uint32_t queue) { return load_link(rdram, queue); }

}  // namespace ostrel
