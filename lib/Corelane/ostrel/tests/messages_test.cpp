/*
 * Tests the message-queue core in four layers: the ring arithmetic of send, jam and receive on
 * queue records in RDRAM, the -1 results of the non-blocking entry points, the waking of threads
 * parked on a queue's receiver and sender thread queues, and the path where host threads post
 * externally and a delivery places the posts into rings. MessageQueueTest calls these from the
 * test thread and reads and writes queue fields by offset. BlockingMessageTest runs real game
 * threads and checks the order of their notes. Each test sets the requeue flags that decide
 * whether a post meeting a full ring is kept for a later delivery or dropped.
 */
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/game_threads.hpp"
#include "ostrel/messages.hpp"
#include "ostrel/threads.hpp"
#include "vexo/memory.hpp"

namespace {

using ostrel::os_mesg_queue::first;
using ostrel::os_mesg_queue::fullqueue;
using ostrel::os_mesg_queue::msgCount;
using ostrel::os_mesg_queue::mtqueue;
using ostrel::os_mesg_queue::validCount;
using Notes = std::vector<std::string>;

// Scratch word in RDRAM that receives write into; drain copies each message out of it before the
// next receive overwrites it.
constexpr std::uint32_t buffer = 0x80260000;

// The rings alone, driven from this host thread as if it held the run token.
class MessageQueueTest : public testkit::GameThreadTest {
protected:
    // Offsets are the os_mesg_queue constants, so `field(mq, validCount)` reads the queue's
    // message count.
    std::int32_t field(std::uint32_t mq, std::uint32_t offset) { return vexo::load_s32(rdram, mq + offset); }
    void set_field(std::uint32_t mq, std::uint32_t offset, std::int32_t value) {
        // Negative values are stored as their two's-complement bit pattern.
        vexo::store_u32(rdram, mq + offset, static_cast<std::uint32_t>(value));
    }
    void set_ring_word(std::uint32_t mq, std::int32_t index, std::uint32_t value) {
        // The ring base is read from the queue's msg field, so this writes into whatever ring the
        // queue points at; each message is one 32-bit word, so index 7 is 28 bytes past the base.
        vexo::store_u32(rdram, vexo::load_u32(rdram, mq + ostrel::os_mesg_queue::msg) + 4 * static_cast<std::uint32_t>(index),
                        value);
    }

    // Empties the ring through non-blocking receives, oldest first.
    std::vector<std::uint32_t> drain(std::uint32_t mq) {
        // The loop stops at the first failed non-blocking receive, which happens once the ring is
        // empty.
        std::vector<std::uint32_t> messages;
        while (ostrel::mesg_queue_recv(rdram, mq, buffer, false)) messages.push_back(vexo::load_u32(rdram, buffer));
        return messages;
    }

    // The flag array starts all false, so every source not listed is set not to be kept; each call
    // replaces the whole flag set.
    static void set_requeue_only(std::initializer_list<ostrel::MessageSource> sources) {
        bool flags[ostrel::message_source_count] = {};
        for (ostrel::MessageSource source : sources) flags[static_cast<int>(source)] = true;
        ostrel::set_message_requeue_flags(flags);
    }
};

// Send writes at (first + count) mod 8 and leaves first alone; jam writes at (first - 1) mod 8 and
// moves first there. Traced: {6,3} sends into slot (6+3) mod 8 = 1 and first stays 6; {0,0} jams
// into slot 7 and first becomes 7; {3,2} jams into slot 2 and first becomes 2. In every case the
// count grows by one.
TEST_F(MessageQueueTest, SendPlacesBehindTheNewestAndJamInFrontOfTheOldest) {
    struct Case {
        std::int32_t first, count;
        bool jam;
        std::int32_t slot, first_after;
    };
    for (const Case& c : {Case{0, 0, false, 0, 0}, Case{6, 3, false, 1, 6}, Case{0, 0, true, 7, 7}, Case{3, 2, true, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << " count " << c.count << " jam " << c.jam);
        const std::uint32_t mq = make_queue(8);
        set_field(mq, first, c.first);
        set_field(mq, validCount, c.count);
        // The message carries its expected slot in its low bits, so the ring_word check shows
        // where it landed.
        EXPECT_TRUE(ostrel::mesg_queue_send(rdram, mq, 0xABCD0000u + c.slot, c.jam, false));
        EXPECT_EQ(ring_word(mq, c.slot), 0xABCD0000u + c.slot);
        EXPECT_EQ(field(mq, first), c.first_after);
        EXPECT_EQ(field(mq, validCount), c.count + 1);
    }
}

// With first 7 and two messages, the second receive wraps from slot 7 to slot 0, so first goes 7,
// then 0, then 1.
TEST_F(MessageQueueTest, ReceiveTakesTheOldestWrapsAndMayDiscard) {
    const std::uint32_t mq = make_queue(8);
    set_field(mq, first, 7);
    set_field(mq, validCount, 2);
    set_ring_word(mq, 7, 0x11);
    set_ring_word(mq, 0, 0x22);

    EXPECT_TRUE(ostrel::mesg_queue_recv(rdram, mq, buffer, false));
    EXPECT_EQ(vexo::load_u32(rdram, buffer), 0x11u);
    EXPECT_EQ(field(mq, first), 0);
    // The buffer still holds 0x11 afterwards, which shows that a zero buffer address made the
    // receive store nothing.
    EXPECT_TRUE(ostrel::mesg_queue_recv(rdram, mq, 0, false));  // consumed, not stored
    EXPECT_EQ(vexo::load_u32(rdram, buffer), 0x11u);
    EXPECT_EQ(field(mq, first), 1);
    EXPECT_EQ(field(mq, validCount), 0);
}

TEST_F(MessageQueueTest, NonBlockingCoresGiveMinusOneOnAFullOrEmptyRingAndChangeNothing) {
    // Without this mark, send_message and jam_message would only post externally and leave the
    // ring untouched, as the host-thread test further down shows.
    ostrel::mark_current_thread_as_game_thread();
    const std::uint32_t mq = make_queue(2);
    EXPECT_EQ(ostrel::recv_message(rdram, mq, buffer, 0), -1);
    // Traced on capacity 2: the send places 1 in slot 0, and the jam moves first to (0 - 1) mod 2
    // = 1 and places 2 there. The ring is then full, with first 1 and 2 read before 1.
    EXPECT_EQ(ostrel::send_message(rdram, mq, 1, 0), 0);
    EXPECT_EQ(ostrel::jam_message(rdram, mq, 2, 0), 0);
    for (std::uint32_t flag : {0u, 2u}) {  // only 1 blocks
        // On the full ring these return at once and leave the thread running.
        EXPECT_EQ(ostrel::send_message(rdram, mq, 3, flag), -1);
        EXPECT_EQ(ostrel::jam_message(rdram, mq, 4, flag), -1);
    }
    // The core send reports a full ring with false; the next checks show that first and the count
    // are unchanged.
    EXPECT_FALSE(ostrel::mesg_queue_send(rdram, mq, 5, false, false));
    EXPECT_EQ(field(mq, first), 1);
    EXPECT_EQ(field(mq, validCount), 2);
    EXPECT_EQ(drain(mq), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(ostrel::recv_message(rdram, mq, buffer, 0), -1);
}

// Both receivers are parked on the queue's mtqueue. `high` is woken even though it was inserted
// after `low`, so the thread queue is not kept in insertion order.
TEST_F(MessageQueueTest, AMessageWakesTheFirstReceiverAndAReceiveTheFirstSender) {
    const std::uint32_t mq = make_queue(1);
    const std::uint32_t low = thread_record(0, 1, 3), high = thread_record(1, 2, 9), sender = thread_record(2, 3, 4);
    ostrel::thread_queue_insert(rdram, mq + mtqueue, low);
    ostrel::thread_queue_insert(rdram, mq + mtqueue, high);

    EXPECT_TRUE(ostrel::mesg_queue_send(rdram, mq, 7, false, false));
    EXPECT_EQ(ostrel::thread_queue_peek(rdram, ostrel::run_queue), high);
    // The woken thread's queue field now names the run queue it was moved to.
    EXPECT_EQ(vexo::load_u32(rdram, high + ostrel::os_thread::queue), ostrel::run_queue);
    EXPECT_EQ(ostrel::thread_queue_peek(rdram, mq + mtqueue), low);

    // `sender` is parked on fullqueue. The receive frees a slot, so it moves `sender` to the run
    // queue behind `high`.
    ostrel::thread_queue_insert(rdram, mq + fullqueue, sender);
    EXPECT_TRUE(ostrel::mesg_queue_recv(rdram, mq, buffer, false));
    EXPECT_TRUE(ostrel::thread_queue_empty(rdram, mq + fullqueue));
    EXPECT_EQ(ostrel::thread_queue_peek(rdram, ostrel::run_queue), high);
    EXPECT_EQ(vexo::load_u32(rdram, high + ostrel::os_thread::next), sender);
}

// Every listed source is set to be kept, yet the third post is still dropped at the end, so posts
// made through send_message on a host thread are not kept.
TEST_F(MessageQueueTest, SendsFromOtherHostThreadsArriveAtTheNextDeliveryAndAreNeverKept) {
    set_requeue_only({ostrel::MessageSource::Timer, ostrel::MessageSource::SP, ostrel::MessageSource::SI,
                      ostrel::MessageSource::AI, ostrel::MessageSource::VI, ostrel::MessageSource::PI,
                      ostrel::MessageSource::DP});
    const std::uint32_t mq = make_queue(2);
    // Off a game thread even a blocking send returns 0 at once, because it only posts.
    EXPECT_EQ(ostrel::send_message(rdram, mq, 1, ostrel::mesg_block), 0);
    EXPECT_EQ(ostrel::jam_message(rdram, mq, 2, 0), 0);
    EXPECT_EQ(ostrel::send_message(rdram, mq, 3, 0), 0);
    EXPECT_EQ(field(mq, validCount), 0);  // posted, not placed

    // Delivery places the posts in order: 1 is sent into the ring, 2 is jammed in front of it, and
    // 3 meets a full ring.
    ostrel::deliver_external_messages(rdram);
    EXPECT_EQ(drain(mq), (std::vector<std::uint32_t>{2, 1}));
    // This second delivery finds nothing to place, which shows that post 3 was not held back.
    ostrel::deliver_external_messages(rdram);
    EXPECT_EQ(field(mq, validCount), 0);  // the third met a full ring and was dropped
}

// Each posting thread keeps its own order, and the posts of threads that have ended by
// the delivery all arrive.
TEST_F(MessageQueueTest, PostsOfSeveralHostThreadsArriveWholeAndEachInItsOwnOrder) {
    // The capacity of 600 leaves room for every post, so no post meets a full ring.
    constexpr std::uint32_t posters = 3;
    constexpr std::uint32_t posts_each = 200;
    const std::uint32_t mq = make_queue(static_cast<std::int32_t>(posters * posts_each));
    std::vector<std::thread> threads;
    for (std::uint32_t poster = 0; poster < posters; ++poster) {
        threads.emplace_back([poster, mq] {
            for (std::uint32_t i = 0; i < posts_each; ++i) {
                // The poster's number goes in the high 16 bits and its sequence number in the low
                // 16 bits; 200 fits easily below 65536.
                ostrel::enqueue_external_message(mq, poster << 16 | i, false, ostrel::MessageSource::SI);
            }
        });
    }
    // All posters are joined before the delivery, so every post is already enqueued when it runs.
    for (std::thread& thread : threads) thread.join();

    ostrel::deliver_external_messages(rdram);
    const std::vector<std::uint32_t> delivered = drain(mq);
    ASSERT_EQ(delivered.size(), posters * posts_each);
    // Posts of different posters may interleave freely. Each poster's own messages must still come
    // out as 0, 1, 2, …, which `next` tracks per poster.
    std::uint32_t next[posters] = {};
    for (const std::uint32_t message : delivered) {
        const std::uint32_t poster = message >> 16;
        ASSERT_LT(poster, posters);
        EXPECT_EQ(message & 0xFFFF, next[poster]++) << "poster " << poster;
    }
}

// For each source, a ring of capacity 1 is filled with 0xF0. One post comes from the flagged
// source and one from the next source. The first delivery finds the ring full, keeps the flagged
// post and drops the other. After the drain, the second delivery places only the kept post.
TEST_F(MessageQueueTest, EachSourceIsKeptForAFullRingOnlyWhenItsFlagIsSet) {
    constexpr int sources = ostrel::message_source_count;
    for (int kept = 0; kept < sources; ++kept) {
        SCOPED_TRACE(testing::Message() << "source " << kept);
        const auto source = static_cast<ostrel::MessageSource>(kept);
        // Taking the next source modulo the count gives a source other than the flagged one
        // whenever there is more than one source.
        const auto other = static_cast<ostrel::MessageSource>((kept + 1) % sources);
        set_requeue_only({source});
        const std::uint32_t mq = make_queue(1);
        ASSERT_TRUE(ostrel::mesg_queue_send(rdram, mq, 0xF0, false, false));

        ostrel::enqueue_external_message(mq, 0x100 + kept, false, source);
        ostrel::enqueue_external_message(mq, 0x200 + kept, false, other);
        ostrel::deliver_external_messages(rdram);
        EXPECT_EQ(drain(mq), (std::vector<std::uint32_t>{0xF0}));
        ostrel::deliver_external_messages(rdram);
        EXPECT_EQ(drain(mq), (std::vector<std::uint32_t>{0x100u + kept}));
    }
}

// The ring is full when all four posts arrive, so the VI posts 0x51 and 0x52 are dropped. The SP
// posts are kept and placed one by one as each drain makes room, giving 0xF0, 0x11, 0x12 across
// the four deliveries.
TEST_F(MessageQueueTest, KeptMessagesWaitForRoomInTheOrderTheyWereTaken) {
    set_requeue_only({ostrel::MessageSource::SP});
    const std::uint32_t mq = make_queue(1);
    ASSERT_TRUE(ostrel::mesg_queue_send(rdram, mq, 0xF0, false, false));
    ostrel::enqueue_external_message(mq, 0x51, false, ostrel::MessageSource::VI);
    ostrel::enqueue_external_message(mq, 0x11, false, ostrel::MessageSource::SP);
    ostrel::enqueue_external_message(mq, 0x12, false, ostrel::MessageSource::SP);
    ostrel::enqueue_external_message(mq, 0x52, false, ostrel::MessageSource::VI);

    std::vector<std::uint32_t> received;
    for (int delivery = 0; delivery < 4; ++delivery) {
        ostrel::deliver_external_messages(rdram);
        for (std::uint32_t message : drain(mq)) received.push_back(message);
    }
    EXPECT_EQ(received, (std::vector<std::uint32_t>{0xF0, 0x11, 0x12}));
}

TEST_F(MessageQueueTest, TheIdleWaitSleepsOnAKeptMessageUntilSomethingElseHappens) {
    set_requeue_only({ostrel::MessageSource::SP});
    const std::uint32_t full = make_queue(1);
    const std::uint32_t other = make_queue(4);
    ASSERT_TRUE(ostrel::mesg_queue_send(rdram, full, 0xF0, false, false));
    ostrel::enqueue_external_message(full, 0x11, false, ostrel::MessageSource::SP);
    // The ring already holds 0xF0 and SP is flagged, so the wait takes the post off the external
    // queue and holds it.
    ostrel::wait_for_external_message(rdram);  // takes it and keeps it

    // Nothing can make room while the idle thread waits, so it must block, not take the
    // kept message again and again.
    std::atomic<bool> returned{false};
    std::thread idle([&] {
        ostrel::wait_for_external_message(rdram);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // After 200 ms the second waiter has still not returned, which shows that it is blocked.
    EXPECT_FALSE(returned.load());
    // A post to another queue wakes the waiter. It delivers 0x22, while the kept 0x11 still finds
    // `full` occupied by 0xF0, as the count check shows.
    ostrel::enqueue_external_message(other, 0x22, false, ostrel::MessageSource::VI);
    idle.join();
    EXPECT_EQ(drain(other), (std::vector<std::uint32_t>{0x22}));
    EXPECT_EQ(field(full, validCount), 1);

    // Room made by a game thread: the next wait delivers the kept message without a new record.
    EXPECT_EQ(drain(full), (std::vector<std::uint32_t>{0xF0}));
    ostrel::wait_for_external_message(rdram);
    EXPECT_EQ(drain(full), (std::vector<std::uint32_t>{0x11}));
}

// Blocking with real game threads.
class BlockingMessageTest : public testkit::GameThreadTest {};

// Expected order: each send or jam by the low thread hands control to `high` before the low thread
// writes its next note, so "high got" follows each send directly.
TEST_F(BlockingMessageTest, ASendToAWaitingHigherPriorityReceiverSwitchesAtOnce) {
    const std::uint32_t mq = make_queue(2);
    const std::uint32_t idle = spawn_idle(1);
    const std::uint32_t high = spawn(2, 9, [this, mq] {
        note("high got " + std::to_string(receive(mq)));
        note("high got " + std::to_string(receive(mq)));
    });
    ostrel::start_thread(rdram, spawn(3, 4, [this, mq, idle, high] {
        ostrel::start_thread(rdram, idle);
        ostrel::start_thread(rdram, high);  // runs and parks on the empty ring
        note("low sends");
        ostrel::send_message(rdram, mq, 1, ostrel::mesg_block);
        note("low jams");
        ostrel::jam_message(rdram, mq, 2, 0);
        note("low done");
        finish();
    }));

    // `wait_finished` fails the test if finish is never reached.
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(notes(), (Notes{"low sends", "high got 1", "low jams", "high got 2", "low done"}));
}

// Traced on capacity 1: the sender places 1, then parks on fullqueue at its second send. The first
// receive frees the slot, and the sender preempts before "got 1" is noted. It places 2 and notes
// "sent 2", and the second receive then takes 2.
TEST_F(BlockingMessageTest, ABlockedSenderWaitsForRoomAndPreemptsTheReceiverThatMadeIt) {
    const std::uint32_t mq = make_queue(1);
    const std::uint32_t idle = spawn_idle(1);
    const std::uint32_t sender = spawn(2, 8, [this, mq] {
        ostrel::send_message(rdram, mq, 1, ostrel::mesg_block);
        note("sent 1");
        ostrel::send_message(rdram, mq, 2, ostrel::mesg_block);
        note("sent 2");
    });
    ostrel::start_thread(rdram, spawn(3, 5, [this, mq, idle, sender] {
        ostrel::start_thread(rdram, idle);
        ostrel::start_thread(rdram, sender);
        // At this point `sender` must head fullqueue. That shows start_thread ran it until its
        // second send blocked.
        note(ostrel::thread_queue_peek(rdram, mq + fullqueue) == sender ? "sender parked" : "sender not parked");
        note("got " + std::to_string(receive(mq)));
        note("got " + std::to_string(receive(mq)));
        finish();
    }));

    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(notes(), (Notes{"sent 1", "sender parked", "sent 2", "got 1", "got 2"}));
}

}  // namespace
