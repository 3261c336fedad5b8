#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "mesg_ring.hpp"
#include "ostrel/messages.hpp"
#include "ostrel/reset.hpp"

namespace ostrel {

namespace {

struct QueuedMessage {
    std::uint32_t mq;
    std::uint32_t msg;
    bool jam;
    bool requeue;  // keep it for a later delivery when the ring is full
};

using ExternalQueue = moodycamel::BlockingConcurrentQueue<QueuedMessage>;

struct ExternalMessages {
    ExternalQueue queue;
    // The one consumer: whichever game thread holds the run token, which hands it on with
    // the token itself.
    moodycamel::ConsumerToken consumer{queue};
    // Re-queued messages whose ring was full, oldest first. Like the rings, they are touched
    // only by the holder of the run token. Keeping them here instead of posting them again
    // lets the idle loop sleep until something can change: a full ring gains room only when
    // a game thread runs, and new records arrive through the external queue.
    std::vector<QueuedMessage> waiting_for_room;
};

// Never freed: host threads may still post while the process ends, and a reset leaves the
// earlier set to an idle loop that may still wait on it (kept in `retired`).
std::atomic<ExternalMessages*>& current_messages() {
    static std::atomic<ExternalMessages*> current{new ExternalMessages()};
    return current;
}
std::mutex retired_mutex;
std::vector<ExternalMessages*>& retired() {
    static auto* const sets = new std::vector<ExternalMessages*>();
    return *sets;
}

ExternalMessages& messages() { return *current_messages().load(std::memory_order_acquire); }

// Held while a message taken from the external queue is placed in its ring, and by a reset: a
// set retired by a reset places nothing after it, so an idle loop of an earlier test that had
// just taken a message cannot put it into a ring that a later test made at the same address.
std::mutex delivery_mutex;

bool is_current(const ExternalMessages& set) { return &set == &messages(); }

std::vector<QueuedMessage>& waiting_for_room() { return messages().waiting_for_room; }

// Each posting thread has a producer of its own, so a post needs no look-up of the
// calling thread; the records of one thread stay in order. After a reset the thread's
// next post makes it a new one.
struct OwnProducer {
    ExternalMessages* messages = nullptr;
    std::unique_ptr<moodycamel::ProducerToken> token;
};

OwnProducer& own_producer() {
    thread_local OwnProducer own;
    ExternalMessages* const current = &messages();
    if (own.messages != current) {
        own.token = std::make_unique<moodycamel::ProducerToken>(current->queue);
        own.messages = current;
    }
    return own;
}

std::atomic<std::uint32_t> requeue_mask{0};

// Places the message, keeps it, or drops it. True when it was placed.
bool deliver(std::uint8_t* rdram, const QueuedMessage& message) {
    if (ring_has_room(rdram, message.mq)) {
        place_message(rdram, message.mq, message.msg, message.jam);
        return true;
    }
    if (message.requeue) waiting_for_room().push_back(message);
    return false;
}

// Retries the kept messages in their order; those whose ring is still full stay, in
// order, ahead of anything taken from the external queue after them. True when at least
// one was placed.
bool deliver_waiting_messages(std::uint8_t* rdram) {
    if (waiting_for_room().empty()) return false;
    std::vector<QueuedMessage> retry;
    retry.swap(waiting_for_room());
    bool placed = false;
    for (const QueuedMessage& message : retry) placed |= deliver(rdram, message);
    return placed;
}

// The post goes to the set the thread's producer belongs to, even when a reset has retired it
// since: a producer posts only to its own queue.
void post(const QueuedMessage& message) {
    OwnProducer& own = own_producer();
    // A producer that could not be made (no memory) leaves the plain post.
    if (own.token->valid()) {
        own.messages->queue.enqueue(*own.token, message);
    } else {
        own.messages->queue.enqueue(message);
    }
}

}  // namespace

void post_host_message(std::uint32_t mq, std::uint32_t msg, bool jam) { post({mq, msg, jam, false}); }

void enqueue_external_message(std::uint32_t mq, std::uint32_t msg, bool jam, MessageSource source) {
    const bool requeue = ((requeue_mask.load(std::memory_order_relaxed) >> static_cast<std::uint32_t>(source)) & 1) != 0;
    post({mq, msg, jam, requeue});
}

void deliver_external_messages(std::uint8_t* rdram) {
    ExternalMessages& set = messages();
    std::lock_guard lock(delivery_mutex);
    if (!is_current(set)) return;
    deliver_waiting_messages(rdram);
    QueuedMessage message;
    while (set.queue.try_dequeue(set.consumer, message)) deliver(rdram, message);
}

void wait_for_external_message(std::uint8_t* rdram) {
    ExternalMessages& set = messages();
    {
        std::lock_guard lock(delivery_mutex);
        if (is_current(set) && deliver_waiting_messages(rdram)) return;
    }
    QueuedMessage message;
    for (;;) {
        set.queue.wait_dequeue(set.consumer, message);
        std::lock_guard lock(delivery_mutex);
        if (is_current(set)) {
            deliver(rdram, message);
            return;
        }
        // Retired while this loop waited: nothing posts to the set any more, so the loop
        // stays here for good.
    }
}

void reset_external_messages() {
    std::scoped_lock lock(delivery_mutex, retired_mutex);
    retired().push_back(current_messages().exchange(new ExternalMessages(), std::memory_order_acq_rel));
}

void set_message_requeue_flags(const bool (&flags)[message_source_count]) {
    std::uint32_t mask = 0;
    for (int source = 0; source < message_source_count; ++source) {
        if (flags[source]) mask |= 1u << source;
    }
    requeue_mask.store(mask, std::memory_order_relaxed);
}

}  // namespace ostrel
