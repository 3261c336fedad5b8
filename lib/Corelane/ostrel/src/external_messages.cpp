#include <atomic>
#include <vector>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "mesg_ring.hpp"
#include "ostrel/messages.hpp"

namespace ostrel {

namespace {

struct QueuedMessage {
    std::uint32_t mq;
    std::uint32_t msg;
    bool jam;
    bool requeue;  // keep it for a later delivery when the ring is full
};

using ExternalQueue = moodycamel::BlockingConcurrentQueue<QueuedMessage>;

// Never freed: host threads may still post while the process ends.
ExternalQueue& external_queue() {
    static auto* const queue = new ExternalQueue();
    return *queue;
}

// Each posting thread has a producer of its own, so a post needs no look-up of the
// calling thread; the records of one thread stay in order.
moodycamel::ProducerToken& own_producer() {
    thread_local moodycamel::ProducerToken token(external_queue());
    return token;
}

// The one consumer: whichever game thread holds the run token, which hands it on with the
// token itself. Never freed, like the queue.
moodycamel::ConsumerToken& consumer() {
    static auto* const token = new moodycamel::ConsumerToken(external_queue());
    return *token;
}

std::atomic<std::uint32_t> requeue_mask{0};

// Re-queued messages whose ring was full, oldest first. Like the rings, they are touched
// only by the holder of the run token. Keeping them here instead of posting them again
// lets the idle loop sleep until something can change: a full ring gains room only when
// a game thread runs, and new records arrive through the external queue. Never freed,
// like the external queue.
std::vector<QueuedMessage>& waiting_for_room() {
    static auto* const messages = new std::vector<QueuedMessage>();
    return *messages;
}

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

void post(const QueuedMessage& message) {
    moodycamel::ProducerToken& producer = own_producer();
    // A producer that could not be made (no memory) leaves the plain post.
    if (producer.valid()) {
        external_queue().enqueue(producer, message);
    } else {
        external_queue().enqueue(message);
    }
}

}  // namespace

void post_host_message(std::uint32_t mq, std::uint32_t msg, bool jam) { post({mq, msg, jam, false}); }

void enqueue_external_message(std::uint32_t mq, std::uint32_t msg, bool jam, MessageSource source) {
    const bool requeue = ((requeue_mask.load(std::memory_order_relaxed) >> static_cast<std::uint32_t>(source)) & 1) != 0;
    post({mq, msg, jam, requeue});
}

void deliver_external_messages(std::uint8_t* rdram) {
    deliver_waiting_messages(rdram);
    QueuedMessage message;
    while (external_queue().try_dequeue(consumer(), message)) deliver(rdram, message);
}

void wait_for_external_message(std::uint8_t* rdram) {
    if (deliver_waiting_messages(rdram)) return;
    QueuedMessage message;
    external_queue().wait_dequeue(consumer(), message);
    deliver(rdram, message);
}

void set_message_requeue_flags(const bool (&flags)[message_source_count]) {
    std::uint32_t mask = 0;
    for (int source = 0; source < message_source_count; ++source) {
        if (flags[source]) mask |= 1u << source;
    }
    requeue_mask.store(mask, std::memory_order_relaxed);
}

}  // namespace ostrel
