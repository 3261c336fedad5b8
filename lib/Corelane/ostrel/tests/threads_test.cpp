/*
 * Exercises the ostrel thread layer in two ways. The first group uses thread records in RDRAM with
 * no host threads behind them, to check how queues link and order threads. Those queue checks run
 * once against a plain head word and once against the run queue. The second group uses real host
 * threads from GameThreadTest: a first game thread is started from the test's own host thread, and
 * game threads record notes and call finish(). The test waits for finish() and then compares the
 * note order with the scheduling the layer promises. Further checks cover the cleaner that handles
 * ended threads, thread naming and the native priority levels.
 */
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "testkit/game_threads.hpp"
#include "ostrel/messages.hpp"
#include "ostrel/threads.hpp"
#include "platform/thread.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/memory.hpp"

namespace {

using testkit::GameThreadTest;
using Notes = std::vector<std::string>;

// An RDRAM word used as the head of an ordinary list, so queue behaviour can be compared with
// ostrel::run_queue.
constexpr std::uint32_t queue_head = 0x80250000;

// Thread records without host threads, for the queue operations alone.
class ThreadRecordTest : public GameThreadTest {
protected:
    std::uint32_t record(int index, std::int32_t id, std::int32_t priority) { return thread_record(index, id, priority); }

    // Walks from the head along each record's next word until it reaches 0. The walk stops at 16
    // entries, so a list that loops back on itself ends in a failed comparison instead of a hang.
    std::vector<std::uint32_t> contents(std::uint32_t queue) {
        std::vector<std::uint32_t> threads;
        for (std::uint32_t t = ostrel::thread_queue_peek(rdram, queue); t != 0 && threads.size() < 16;
             t = vexo::load_u32(rdram, t + ostrel::os_thread::next)) {
            threads.push_back(t);
        }
        return threads;
    }

    // The queue word names the list a thread was put in. The next word links to the following
    // record and is 0 at the tail.
    std::uint32_t queue_of(std::uint32_t thread) { return vexo::load_u32(rdram, thread + ostrel::os_thread::queue); }
    std::uint32_t next_of(std::uint32_t thread) { return vexo::load_u32(rdram, thread + ostrel::os_thread::next); }
};

// The same list rules for a queue in RDRAM and for the host-side run queue.
class ThreadQueueTest : public ThreadRecordTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(ThreadQueueTest, SortedInsertPutsANewThreadAheadOfItsEqualsAndPopTakesTheHead) {
    const std::uint32_t queue = GetParam();
    const std::uint32_t a = record(0, 1, 5), b = record(1, 2, 10), c = record(2, 3, 5), d = record(3, 4, 1);
    EXPECT_TRUE(ostrel::thread_queue_empty(rdram, queue));
    for (std::uint32_t t : {a, b, c, d}) ostrel::thread_queue_insert(rdram, queue, t);

    // Traced with priorities a=5, b=10, c=5, d=1: inserting a gives [a], then b gives [b,a], then
    // c gives [b,c,a] because an equal goes ahead of a, and d gives [b,c,a,d].
    EXPECT_EQ(contents(queue), (std::vector{b, c, a, d}));
    for (std::uint32_t t : {a, b, c, d}) EXPECT_EQ(queue_of(t), queue);
    EXPECT_EQ(next_of(d), 0u);

    // Pop clears the queue word of the thread it takes, while remove further down leaves that word
    // as it was.
    EXPECT_EQ(ostrel::thread_queue_pop(rdram, queue), b);
    EXPECT_EQ(queue_of(b), 0u);
    EXPECT_EQ(contents(queue), (std::vector{c, a, d}));
    for (int i = 0; i < 3; ++i) ostrel::thread_queue_pop(rdram, queue);
    EXPECT_TRUE(ostrel::thread_queue_empty(rdram, queue));
    // Popping an empty queue returns 0 and does not fail.
    EXPECT_EQ(ostrel::thread_queue_pop(rdram, queue), 0u);
}

TEST_P(ThreadQueueTest, RemoveUnlinksOnlyAThreadTheQueueHolds) {
    const std::uint32_t queue = GetParam();
    const std::uint32_t a = record(0, 1, 9), b = record(1, 2, 5), c = record(2, 3, 1), outsider = record(3, 4, 5);
    for (std::uint32_t t : {a, b, c}) ostrel::thread_queue_insert(rdram, queue, t);

    // Remove clears the next word of the unlinked thread and relinks its neighbours, so a is
    // followed directly by c.
    EXPECT_TRUE(ostrel::thread_queue_remove(rdram, queue, b));
    EXPECT_EQ(contents(queue), (std::vector{a, c}));
    EXPECT_EQ(next_of(b), 0u);
    EXPECT_EQ(queue_of(b), queue);  // left as it was

    // False comes back for a thread already removed, for one never inserted and for a zero queue
    // address, and the list is left unchanged in each case.
    EXPECT_FALSE(ostrel::thread_queue_remove(rdram, queue, b));
    EXPECT_FALSE(ostrel::thread_queue_remove(rdram, queue, outsider));
    EXPECT_FALSE(ostrel::thread_queue_remove(rdram, 0, a));
    EXPECT_TRUE(ostrel::thread_queue_remove(rdram, queue, a));
    EXPECT_EQ(contents(queue), (std::vector{c}));
}

// Each TEST_P above runs twice, once with each head word.
INSTANTIATE_TEST_SUITE_P(HeadWords, ThreadQueueTest, ::testing::Values(queue_head, ostrel::run_queue));

// Re-inserting a and then b leaves the order [a,b] set by their priorities 5 and 3. Only one
// stderr line appears, naming a's id 7, so the second duplicate in the same run prints nothing.
TEST_F(ThreadRecordTest, AThreadInsertedTwiceIsReportedOncePerRunAndTheQueueStaysAsItWas) {
    const std::uint32_t a = record(0, 7, 5), b = record(1, 8, 3);
    ostrel::thread_queue_insert(rdram, queue_head, a);
    ostrel::thread_queue_insert(rdram, queue_head, b);

    ::testing::internal::CaptureStderr();
    ostrel::thread_queue_insert(rdram, queue_head, a);
    ostrel::thread_queue_insert(rdram, queue_head, b);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ostrel: thread 7 was put in a queue it was in already\n");
    EXPECT_EQ(contents(queue_head), (std::vector{a, b}));
}

TEST_F(ThreadRecordTest, APriorityChangeResortsWaitingThreadsAndInsertsEndedOnesNowhere) {
    const std::uint32_t high = record(0, 1, 5), low = record(1, 2, 3);
    ostrel::thread_queue_insert(rdram, queue_head, high);
    ostrel::thread_queue_insert(rdram, queue_head, low);
    // Raising low from 3 to 9 while it waits moves it ahead of high, which has priority 5.
    ostrel::set_thread_priority(rdram, low, 9);
    EXPECT_EQ(contents(queue_head), (std::vector{low, high}));

    // Destroyed while waiting: unlinked, its `queue` word still names the list.
    const std::uint32_t destroyed = record(2, 3, 4);
    // Only the queue word is written and the record is never linked, which reproduces what a
    // destroyed waiting thread leaves behind.
    vexo::store_u32(rdram, destroyed + ostrel::os_thread::queue, queue_head);
    // Destroyed while ready: taken off the run queue, the word names the run queue.
    const std::uint32_t destroyed_ready = record(3, 4, 4);
    vexo::store_u32(rdram, destroyed_ready + ostrel::os_thread::queue, ostrel::run_queue);
    // Finished: popped off the run queue when it last ran.
    const std::uint32_t finished = record(4, 5, 4);
    const std::uint32_t ready = record(5, 6, 2);
    // The run queue gets one real member so the check at the end can show that no ended thread was
    // added beside it.
    ostrel::thread_queue_insert(rdram, ostrel::run_queue, ready);

    // For each ended record the new priority is stored, but the record is linked nowhere: next
    // stays 0 and both lists keep their contents.
    for (std::uint32_t ended : {destroyed, destroyed_ready, finished}) {
        ostrel::set_thread_priority(rdram, ended, 20);
        EXPECT_EQ(ostrel::get_thread_priority(rdram, ended), 20);
        EXPECT_EQ(next_of(ended), 0u);
    }
    EXPECT_EQ(contents(queue_head), (std::vector{low, high}));
    EXPECT_EQ(contents(ostrel::run_queue), (std::vector{ready}));
}

// Scheduling with real host threads.
class SchedulingTest : public GameThreadTest {
protected:
    // Starts the first thread from this host thread, as the game-start thread does.
    void boot(std::uint32_t thread) { ostrel::start_thread(rdram, thread); }

    // The state is a 16-bit field; the tests compare it with thread_state_created and
    // thread_state_started.
    std::uint16_t state_of(std::uint32_t thread) { return vexo::load_u16(rdram, thread + ostrel::os_thread::state); }

    // Reads the host pointer stored at the context offset of the record. The tests expect it to be
    // null once the cleaner has handled the thread.
    bool context_cleared(std::uint32_t thread) {
        void* context;
        std::memcpy(&context, vexo::host_ptr(rdram, thread + ostrel::os_thread::context), sizeof(context));
        return context == nullptr;
    }

    // The cleaner works every 10 ms; the bound is generous on purpose.
    bool wait_cleaned(std::uint64_t count) {
        // Polls every 1 ms until the count is reached, and returns false after 10 s instead of
        // hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ostrel::cleaned_thread_count() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void stop_cleaner() {
        // Exit is requested before the join, so the cleaner is told to stop before it is waited
        // on.
        vexo::request_exit();
        ostrel::join_thread_cleaner();
    }
};

// The worker has priority 10, so starting idle at priority 0 does not switch away from it. The
// worker parks in receive, idle runs, notes and calls finish, and then waits forever. The host
// post wakes the worker, which notes 0x1234 in decimal, 4660.
TEST_F(SchedulingTest, AThreadBlockedInReceiveResumesWhenAHostThreadPosts) {
    const std::uint32_t mq = make_queue(4);
    const std::uint32_t idle = spawn(1, 0, [this] {
        note("idle");
        finish();
        ostrel::wait_forever(rdram);
    });
    const std::uint32_t worker = spawn(2, 10, [this, mq, idle] {
        ostrel::start_thread(rdram, idle);
        note("waiting");
        note("got " + std::to_string(receive(mq)));
        finish();
    });
    // Before boot the record is in the created state, and while parked it reads as started.
    EXPECT_EQ(state_of(worker), ostrel::thread_state_created);
    boot(worker);

    // The idle thread only runs once the worker is parked on the queue.
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(ostrel::thread_queue_peek(rdram, mq + ostrel::os_mesg_queue::mtqueue), worker);
    EXPECT_EQ(state_of(worker), ostrel::thread_state_started);

    // The post comes from a plain host thread that is not a game thread, and it is joined before
    // the wait.
    std::thread([mq] { ostrel::enqueue_external_message(mq, 0x1234, false, ostrel::MessageSource::SI); }).join();
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(notes(), (Notes{"waiting", "idle", "got 4660"}));
    EXPECT_TRUE(ostrel::thread_queue_empty(rdram, mq + ostrel::os_mesg_queue::mtqueue));
}

// Boot has priority 10 and starts a, b and c's starter without being preempted. When boot ends, b
// runs first because it was the latest started of the equals at 5. Starting c from b does not
// switch. c then runs ahead of a because c was started after a.
TEST_F(SchedulingTest, EqualPrioritiesRunLatestStartedFirstAndNeverPreempt) {
    const std::uint32_t idle = spawn_idle(1);
    const std::uint32_t a = spawn(2, 5, [this] {
        note("a");
        finish();
    });
    const std::uint32_t c = spawn(4, 5, [this] { note("c"); });
    const std::uint32_t b = spawn(3, 5, [this, c] {
        note("b");
        ostrel::start_thread(rdram, c);
        note("b after starting c");
    });
    boot(spawn(5, 10, [this, idle, a, b] {
        for (std::uint32_t t : {idle, a, b}) ostrel::start_thread(rdram, t);
        note("boot");
    }));

    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(notes(), (Notes{"boot", "b", "b after starting c", "c", "a"}));
}

// Main has priority 5 and starts threads at 3 and 4. Lifting waiting to 5 only equals main, so
// there is no switch. Lifting raised to 8 switches at once. Dropping itself to 1 through thread 0,
// which means the current thread, lets waiting at 5 run before main resumes.
TEST_F(SchedulingTest, RaisingAnotherThreadAboveTheCurrentSwitchesAtOnceAndLoweringOneselfYields) {
    const std::uint32_t idle = spawn_idle(1);
    const std::uint32_t raised = spawn(2, 3, [this] { note("raised runs"); });
    const std::uint32_t waiting = spawn(3, 4, [this] { note("waiting runs"); });
    const std::uint32_t main = spawn(4, 5, [this, idle, raised, waiting] {
        for (std::uint32_t t : {idle, raised, waiting}) ostrel::start_thread(rdram, t);
        ostrel::set_thread_priority(rdram, waiting, 5);  // equal: no switch
        note("main raises");
        ostrel::set_thread_priority(rdram, raised, 8);
        note("main lowers itself");
        ostrel::set_thread_priority(rdram, 0, 1);
        note("main resumes at " + std::to_string(ostrel::get_thread_priority(rdram, 0)));
        finish();
    });
    boot(main);

    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(notes(), (Notes{"main raises", "raised runs", "main lowers itself", "waiting runs", "main resumes at 1"}));
}

// The killer has priority 5 and starts the waiter at 10, which preempts it and parks on mq. The
// destroy unlinks the waiter from mtqueue, so "waiter resumed" is never noted. The cleaner then
// counts it and clears its context.
TEST_F(SchedulingTest, DestroyingAWaitingThreadUnlinksItAndItsHostThreadEnds) {
    ostrel::start_thread_cleaner();
    const std::uint32_t mq = make_queue(1);
    const std::uint32_t idle = spawn_idle(1);
    const std::uint32_t waiter = spawn(2, 10, [this, mq] {
        note("waiter waits");
        receive(mq);
        note("waiter resumed");
    });
    const std::uint32_t killer = spawn(3, 5, [this, mq, idle, waiter] {
        ostrel::start_thread(rdram, idle);
        ostrel::start_thread(rdram, waiter);  // runs at once and parks on the queue
        const bool linked = ostrel::thread_queue_peek(rdram, mq + ostrel::os_mesg_queue::mtqueue) == waiter;
        note(linked ? "waiter linked" : "waiter not linked");
        ostrel::destroy_thread(rdram, waiter);
        note(ostrel::thread_queue_empty(rdram, mq + ostrel::os_mesg_queue::mtqueue) ? "unlinked" : "still linked");
        // The queue holds one message and is empty, so this blocking send returns at once. The
        // message stays unread, which validCount 1 confirms.
        ostrel::send_message(rdram, mq, 1, ostrel::mesg_block);
        finish();
    });
    boot(killer);

    ASSERT_TRUE(wait_finished());
    EXPECT_TRUE(wait_cleaned(1));
    EXPECT_EQ(notes(), (Notes{"waiter waits", "waiter linked", "unlinked"}));
    EXPECT_TRUE(context_cleared(waiter));
    EXPECT_EQ(vexo::load_s32(rdram, mq + ostrel::os_mesg_queue::validCount), 1);  // nobody took it
    stop_cleaner();
}

// First has priority 9, starts threads at 6, 5 and 3, and then returns. Each ended thread hands
// over to the highest ready one. destroy_thread(0) ends the current thread, so the note after it
// never appears. The three threads that ended before last are counted and cleared by the cleaner.
TEST_F(SchedulingTest, EndedThreadsHandTheTokenOnAndTheCleanerJoinsThem) {
    ostrel::start_thread_cleaner();
    const std::uint32_t idle = spawn_idle(1);
    const std::uint32_t returns = spawn(2, 6, [this] { note("returns"); });
    const std::uint32_t destroys_itself = spawn(3, 5, [this] {
        note("destroys itself");
        ostrel::destroy_thread(rdram, 0);
        note("after destroying itself");
    });
    const std::uint32_t last = spawn(4, 3, [this] {
        note("last");
        finish();
    });
    const std::uint32_t first = spawn(5, 9, [this, idle, returns, destroys_itself, last] {
        for (std::uint32_t t : {idle, returns, destroys_itself, last}) ostrel::start_thread(rdram, t);
        note("first");
    });
    boot(first);

    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(notes(), (Notes{"first", "returns", "destroys itself", "last"}));
    EXPECT_TRUE(wait_cleaned(3));
    for (std::uint32_t t : {first, returns, destroys_itself}) EXPECT_TRUE(context_cleared(t));
    stop_cleaner();
}

// The thread is destroyed without ever being started, with no boot and no idle thread, yet the
// cleaner still counts it and clears its context.
TEST_F(SchedulingTest, AThreadDestroyedBeforeItRanNeverRunsItsEntry) {
    ostrel::start_thread_cleaner();
    const std::uint32_t never = spawn(2, 5, [this] { note("ran"); });
    ostrel::destroy_thread(rdram, never);

    EXPECT_TRUE(wait_cleaned(1));
    EXPECT_TRUE(notes().empty());
    EXPECT_TRUE(context_cleared(never));
    stop_cleaner();
}

TEST_F(SchedulingTest, AnEmptyRunQueueWhenTheTokenMustMoveEndsTheProcess) {
    // The threadsafe death-test style re-runs the test binary for each death statement, which
    // gtest advises when threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The sleep keeps the child alive while its only game thread returns, or later blocks on an
    // empty queue. In both cases no ready thread is left, and the process must die with this
    // message.
    EXPECT_DEATH(
        {
            boot(spawn(2, 5, [] {}));
            std::this_thread::sleep_for(std::chrono::seconds(10));
        },
        "No threads left to run!");
    EXPECT_DEATH(
        {
            const std::uint32_t mq = make_queue(1);
            boot(spawn(2, 5, [this, mq] { receive(mq); }));
            std::this_thread::sleep_for(std::chrono::seconds(10));
        },
        "No threads left to run!");
}

// Ring queues hold tokens+1 = 4 messages each and only 3 tokens exist, so the sends never block.
// Worker priorities are 5+w%3, giving 5,6,7,5,6, so the workers preempt one another.
TEST_F(SchedulingTest, OnlyOneGameThreadRunsAtATime) {
    // Workers of mixed priorities pass tokens around a ring of queues, so they block on
    // empty queues and preempt each other all the time, while a host thread posts to a
    // queue they also read.
    constexpr int workers = 5;
    constexpr int tokens = 3;
    constexpr int rounds = 2000;
    std::vector<std::uint32_t> ring;
    for (int w = 0; w < workers; ++w) ring.push_back(make_queue(tokens + 1));
    const std::uint32_t external = make_queue(4);
    // One flag for each message source; only SP is set, and the poster below sends SP for even i.
    bool flags[ostrel::message_source_count] = {};
    flags[static_cast<int>(ostrel::MessageSource::SP)] = true;
    ostrel::set_message_requeue_flags(flags);

    std::atomic<int> inside{0}, most_inside{0}, last_worker{-1}, switches{0}, done{0};
    // Every entry raises inside. If two game threads ran at once, most_inside would reach 2.
    // switches counts each time a different worker enters than the previous one.
    const auto exclusive_section = [&](int worker) {
        const int now = ++inside;
        int most = most_inside.load();
        // On failure compare_exchange_weak reloads most, so the loop keeps trying until
        // most_inside is at least now.
        while (now > most && !most_inside.compare_exchange_weak(most, now)) {
        }
        if (last_worker.exchange(worker) != worker) ++switches;
        // Long enough that a second running thread would be caught inside.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(3);
        while (std::chrono::steady_clock::now() < until) {
        }
        --inside;
    };

    std::vector<std::uint32_t> threads{spawn_idle(1)};
    for (int w = 0; w < workers; ++w) {
        const std::uint32_t in = ring[w], out = ring[(w + 1) % workers];
        threads.push_back(spawn(10 + w, 5 + w % 3, [&, w, in, out] {
            // The receive is non-blocking, with flag 0. It writes into a word at a fixed offset
            // from the current thread's record, and that value is never read.
            const std::uint32_t buffer = ostrel::get_current_thread() + 0x1F8;
            for (int k = 0; k < rounds; ++k) {
                exclusive_section(w);
                const std::uint32_t token = receive(in);
                exclusive_section(w);
                ostrel::send_message(rdram, out, token + 1, ostrel::mesg_block);
                exclusive_section(w);
                ostrel::recv_message(rdram, external, buffer, 0);
            }
            // Only the last worker to finish all its rounds calls finish().
            if (++done == workers) finish();
        }));
    }
    // Half of the posts may wait for room, half are dropped when the ring is full.
    std::thread poster([external] {
        for (std::uint32_t i = 0; i < 4000; ++i) {
            const auto source = i % 2 == 0 ? ostrel::MessageSource::SP : ostrel::MessageSource::VI;
            ostrel::enqueue_external_message(external, i, i % 3 == 0, source);
            if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    boot(spawn(2, 20, [&] {
        // Boot has priority 20, above every worker, so it fills ring[0..2] with token 0 and starts
        // all threads before any of them runs.
        for (int t = 0; t < tokens; ++t) ostrel::send_message(rdram, ring[t], 0, ostrel::mesg_block);
        for (std::uint32_t t : threads) ostrel::start_thread(rdram, t);
    }));

    // The poster is joined before the assertion, since an assertion that returns early would
    // destroy a joinable std::thread, and that calls std::terminate.
    const bool finished = wait_finished();
    poster.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(most_inside.load(), 1);
    EXPECT_GT(switches.load(), rounds);
    // Every token is still there, and between them they made every pass.
    std::uint32_t left = 0, passes = 0;
    for (std::uint32_t mq : ring) {
        for (std::int32_t i = 0; i < vexo::load_s32(rdram, mq + ostrel::os_mesg_queue::validCount); ++i) {
            const std::int32_t first = vexo::load_s32(rdram, mq + ostrel::os_mesg_queue::first);
            // The slots form a circular buffer of tokens+1 entries starting at first. For example,
            // first=3 with validCount=2 reads slots 3 and then 0.
            passes += ring_word(mq, (first + i) % (tokens + 1));
            ++left;
        }
    }
    EXPECT_EQ(left, std::uint32_t{tokens});
    EXPECT_EQ(passes, std::uint32_t{workers} * rounds);
}

TEST_F(SchedulingTest, ThreadsAreNamedByIdOrByTheCallbackAndTheFullNameIsKept) {
    static constexpr char long_name[] = "Audio Synthesis Worker of the Game";
    // With no callbacks, a thread is named from its id, so id 3 becomes "Game Thread 3".
    ostrel::set_thread_callbacks({});
    const std::uint32_t idle = spawn_idle(1);
    const auto record_names = [this] {
        char host[32] = {};
        pthread_getname_np(pthread_self(), host, sizeof(host));
        note(platform::current_thread_name() + " | " + host);
    };
    const std::uint32_t by_id = spawn(3, 5, record_names);
    // by_id was spawned before this callback was installed and named after it, and both are
    // started later. The notes show that each took the naming in force when it was spawned.
    ostrel::set_thread_callbacks({[](const ostrel::OSThread&) { return long_name; }});
    const std::uint32_t named = spawn(4, 4, [&] {
        record_names();
        finish();
    });
    boot(spawn(5, 9, [this, idle, by_id, named] {
        for (std::uint32_t t : {idle, by_id, named}) ostrel::start_thread(rdram, t);
    }));

    ASSERT_TRUE(wait_finished());
    // The host thread name is cut to "Audio Synthesis", 15 characters, the length Linux allows,
    // while platform::current_thread_name keeps the full text.
    EXPECT_EQ(notes(), (Notes{"Game Thread 3 | Game Thread 3", std::string(long_name) + " | Audio Synthesis"}));
    // The full name can also be read back from the host view of the record.
    EXPECT_EQ(ostrel::get_game_thread_name(*reinterpret_cast<const ostrel::OSThread*>(vexo::host_ptr(rdram, named))),
              long_name);
}

// Levels 0 to 4 are accepted. 5 and -1 must throw std::runtime_error with this message, and
// ADD_FAILURE reports any level that does not throw.
TEST(NativeThreadPriority, LevelsZeroToFourAreAcceptedAndOthersThrow) {
    for (int level = 0; level <= 4; ++level) EXPECT_NO_THROW(ostrel::set_native_thread_priority(level));
    for (int level : {5, -1}) {
        try {
            ostrel::set_native_thread_priority(level);
            ADD_FAILURE() << "level " << level << " was accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Invalid thread priority!");
        }
    }
}

}  // namespace
