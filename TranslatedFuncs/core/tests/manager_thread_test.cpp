// The memory manager thread and the frame users: a purge waits for the frame the RSP
// still reads, the frame being built is marked not to be submitted, and a queued load
// whose job cannot be queued is dropped.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../queue_lock.hpp"
#include "core_services.hpp"
#include "ostrel/threads.hpp"

namespace {

using core_test::CoreTest;
using Notes = std::vector<std::string>;

constexpr std::uint32_t manager_lock = 0x80128018;
constexpr std::uint32_t lock_count = manager_lock + 0x1C;
constexpr std::uint32_t frame_valid = 0x80127474;
constexpr std::uint32_t frame_pending = 0x8012747C;
constexpr std::uint32_t current_user = 0x80127484;
constexpr std::uint32_t frame_active = 0x8012800C;
constexpr std::uint32_t release_queue = 0x80128038;

class FrameUserTest : public CoreTest {};

TEST_F(FrameUserTest, APurgeWaitsUntilTheManagerReleasesTheFrameInFlight) {
    std::uint32_t pending_after = 0xFF, count_after = 0xFF;
    run_main([&](MipsContext* c) {
        start_manager(c);
        put_u32(frame_active, 1);  // frame user 0: a display list the RSP still reads
        const std::uint32_t scheduler = spawn_with_context(7, 8, [&](MipsContext* sc) {
            note("RSP done with frame 0");
            call_on(sc, game::frame_user_done, {0});
        });
        ostrel::start_thread(rdram, scheduler);
        game::queue_lock::take(rdram, c, manager_lock);
        note("purge waits");
        call_on(c, game::mem_wait_frame_users, {});
        note("purge goes on");
        pending_after = u32_at(frame_pending);
        count_after = u32_at(lock_count);
        game::queue_lock::release(rdram, c, manager_lock);
    });
    EXPECT_EQ(notes(), (Notes{"purge waits", "RSP done with frame 0", "purge goes on"}));
    EXPECT_EQ(pending_after, 0u);
    EXPECT_EQ(count_after, 1u);  // the purge holds the lock again
}

TEST_F(FrameUserTest, TheFrameBeingBuiltIsMarkedNotToBeSubmitted) {
    std::uint32_t submit_current = 0xFF, submit_next = 0xFF, current_after = 0, count_in_wait = 0xFF;
    run_main([&](MipsContext* c) {
        start_manager(c);
        put_u32(frame_active + 4, 1);
        call_on(c, game::frame_user_begin, {1});
        game::queue_lock::take(rdram, c, manager_lock);
        call_on(c, game::mem_wait_frame_users, {});  // returns at once: only the current user is active
        count_in_wait = u32_at(lock_count);
        game::queue_lock::release(rdram, c, manager_lock);
        submit_current = call_on(c, game::frame_user_end, {});
        current_after = u32_at(current_user);
        call_on(c, game::frame_user_begin, {1});
        submit_next = call_on(c, game::frame_user_end, {});
    });
    EXPECT_EQ(count_in_wait, 1u);
    EXPECT_EQ(submit_current, 0u);
    EXPECT_EQ(current_after, 0xFFFFFFFFu);
    EXPECT_EQ(submit_next, 1u);
    EXPECT_EQ(u32_at(frame_valid + 4), 1u);
}

TEST_F(FrameUserTest, AReleaseNobodyWaitsForOnlyPassesThroughTheLock) {
    std::uint32_t released = 0xFF, count_after = 0xFF;
    run_main([&](MipsContext* c) {
        start_manager(c);
        call_on(c, game::frame_user_done, {1});  // the manager thread runs ahead of this one
        released = u32_at(release_queue + 8);
        count_after = u32_at(lock_count);
    });
    EXPECT_EQ(released, 0u);
    EXPECT_EQ(count_after, 0u);
}

TEST_F(FrameUserTest, AQueuedLoadWhoseJobCannotBeQueuedIsDropped) {
    put_u32(0x80104F2C, 1);  // the job thread never gets to run: its queue stays full
    std::uint32_t result = 0xFF, found = 0xFF, free_requests = 0, free_after = 0;
    fake(game::xfer_start_threads, [](std::uint8_t*, MipsContext*) {});
    fake_at(0x0FF00000, [](std::uint8_t*, MipsContext*) {});
    int transfers = 0;
    fake(game::osWritebackDCache, [&](std::uint8_t*, MipsContext*) { ++transfers; });
    run_main([&](MipsContext* c) {
        call_on(c, game::start_service_threads, {});
        const std::uint32_t q = make_queue(1);
        for (std::uint32_t n = 0; n < 128; ++n) {
            const std::uint32_t job = 0x80300000 + 44 * n;
            put_u32(job + 0x14, 0x0FF00000);
            call_on(c, game::job_post, {core_test::job_service, job, q});
        }
        free_requests = call_on(c, game::res_free_request_count, {});
        result = call_on(c, game::res_get, {0x10001000, 0x10001000, 0x100, 0, 0, 0x00276250, 0, 0});
        call_on(c, game::osSetThreadPri, {0, 2});  // the DMA service and the manager run
        call_on(c, game::osSetThreadPri, {0, core_test::main_priority});
        found = call_on(c, game::res_find, {0x10001000});
        free_after = call_on(c, game::res_free_request_count, {});
    });
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(transfers, 1);
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(free_after, free_requests);
    EXPECT_EQ(u32_at(0x80128060), 0u);  // the pending job was taken back
}

}  // namespace
