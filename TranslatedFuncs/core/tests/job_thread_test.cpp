// The job thread: called jobs run ahead of posted ones at the raised priority, posted jobs
// answer on their own queue, a full queue refuses, and a drain empties the queue.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core_services.hpp"
#include "ostrel/threads.hpp"

namespace {

using core_test::CoreTest;
using core_test::job_service;
using Notes = std::vector<std::string>;

// Each 44-byte job record holds this function address at +0x14 and an argument word at +0x18.
constexpr std::uint32_t job_function = 0x0FF00000;
constexpr std::uint32_t jobs = 0x80300000;
constexpr std::uint32_t job_size = 44;
// Pending-job counter; the fake logs it when each job runs, so the notes show its value at that
// moment.
constexpr std::uint32_t pending_jobs = 0x80128060;
constexpr std::int32_t low_priority = 5;

class JobThreadTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        if (HasFatalFailure()) return;
        // The thread calls the job function with the word at +0x18 first and the record address
        // second, so the notes carry the job number and seen_jobs_ the record.
        fake_at(job_function, [this](std::uint8_t*, MipsContext* c) {
            note("job " + std::to_string(core_test::arg(c, 0)) + " pending " + std::to_string(u32_at(pending_jobs)));
            seen_jobs_.push_back(core_test::arg(c, 1));
        });
    }

    // Record n sits at jobs + 44·n, e.g. n = 3 gives 0x80300084; calling job(n) again rewrites the
    // same fields and returns the same address, so expectations can use it.
    std::uint32_t job(std::uint32_t n) {
        const std::uint32_t record = jobs + job_size * n;
        put_u32(record + 0x14, job_function);
        put_u32(record + 0x18, n);
        return record;
    }

    // Read straight from the thread record, not through a game call.
    std::int32_t job_thread_priority() { return ostrel::get_thread_priority(rdram, job_service); }

    std::vector<std::uint32_t> seen_jobs_;
};

// The caller raises the job thread above itself before it queues its job at the head, so
// jobs posted earlier run first, then its own; the caller waits for its answer.
TEST_F(JobThreadTest, ACalledJobRunsAtTheRaisedPriorityAndAnswersTheCaller) {
    put_u32(0x80104F2C, low_priority);  // below the main thread: posted jobs wait
    put_u32(0x80104E68, 1234);          // frame counter
    put_u32(pending_jobs, 3);
    std::uint32_t result = 0, reply_a = 0, reply_b = 0;
    std::int32_t priority = 0;
    run_main([&](MipsContext* c) {
        call_on(c, game::job_start_thread, {job_service, 3});
        const std::uint32_t q = make_queue(2);
        call_on(c, game::job_post, {job_service, job(1), q});
        call_on(c, game::job_post, {job_service, job(2), q});
        // job_call returns 1 only after its job ran, as the notes show "call returned" after all
        // three jobs.
        result = call_on(c, game::job_call, {job_service, job(3)});
        note("call returned");
        priority = job_thread_priority();
        reply_a = receive(q);
        reply_b = receive(q);
    });
    EXPECT_EQ(result, 1u);
    // The pending counts 3, 2, 1 show the counter is decremented after each job runs, reaching 0.
    EXPECT_EQ(notes(), (Notes{"job 1 pending 3", "job 2 pending 2", "job 3 pending 1", "call returned"}));
    EXPECT_EQ(seen_jobs_, (std::vector<std::uint32_t>{job(1), job(2), job(3)}));
    EXPECT_EQ(reply_a, job(1));
    EXPECT_EQ(reply_b, job(2));
    EXPECT_EQ(u32_at(pending_jobs), 0u);
    // The called job leaves the thread at 20, well above low_priority.
    EXPECT_EQ(priority, 20);  // lowered later by the scheduler's countdown
    EXPECT_EQ(u32_at(0x80104E44), 2u);
    EXPECT_EQ(u32_at(0x8012805C), 1u);
    // The call stamps the frame counter (1234) into the service record.
    EXPECT_EQ(u32_at(job_service + 0x1448), 1234u);
}

// With the thread at priority 5 no job runs, so posts pile up; the 129th post is refused.
TEST_F(JobThreadTest, AFullQueueRefusesAPostAndTakesBackItsPendingCount) {
    put_u32(0x80104F2C, low_priority);
    put_u32(pending_jobs, 200);
    std::vector<std::uint32_t> results;
    run_main([&](MipsContext* c) {
        call_on(c, game::job_start_thread, {job_service, 3});
        const std::uint32_t q = make_queue(1);
        // A reply queue of one slot is enough because no job ever answers here.
        for (std::uint32_t n = 0; n < 129; ++n) results.push_back(call_on(c, game::job_post, {job_service, job(n), q}));
    });
    EXPECT_EQ(std::vector<std::uint32_t>(results.begin(), results.end() - 1), std::vector<std::uint32_t>(128, 1));
    EXPECT_EQ(results.back(), 0u);
    // The counter ends one below where it was set, the refused post having taken back its count.
    EXPECT_EQ(u32_at(pending_jobs), 199u);
    EXPECT_TRUE(seen_jobs_.empty());
}

TEST_F(JobThreadTest, ADrainRunsTheQueuedJobsThenRestoresTheNormalPriority) {
    put_u32(0x80104F2C, low_priority);
    put_u32(pending_jobs, 2);
    std::int32_t empty_drain_priority = 0, drained_priority = 0;
    run_main([&](MipsContext* c) {
        call_on(c, game::job_start_thread, {job_service, 3});
        // Raising the thread to 30 first lets the empty drain show that it still resets the
        // priority.
        call_on(c, game::osSetThreadPri, {job_service, 30});
        call_on(c, game::job_drain, {job_service});
        empty_drain_priority = job_thread_priority();
        const std::uint32_t q = make_queue(2);
        call_on(c, game::job_post, {job_service, job(1), q});
        call_on(c, game::job_post, {job_service, job(2), q});
        note("posted");
        call_on(c, game::job_drain, {job_service});
        note("drained");
        drained_priority = job_thread_priority();
    });
    EXPECT_EQ(empty_drain_priority, low_priority);
    // Posted jobs do not run until the drain, which runs them in posting order before returning.
    EXPECT_EQ(notes(), (Notes{"posted", "job 1 pending 2", "job 2 pending 1", "drained"}));
    EXPECT_EQ(drained_priority, low_priority);
}

}  // namespace
