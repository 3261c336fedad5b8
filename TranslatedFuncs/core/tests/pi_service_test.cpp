// The cartridge DMA service: start-up of the service threads, blocking and asynchronous
// reads in chunks, the request pool and the poll tick.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core_services.hpp"
#include "ostrel/messages.hpp"
#include "ostrel/timers.hpp"
#include "testkit/cartridge.hpp"
#include "vexo/rom.hpp"

namespace {

using core_test::CoreTest;
using core_test::pi_service;
using Transfers = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // RDRAM address, length

// The cartridge image is 0x20000 bytes. request_queue lies inside the pi_service record and is the
// queue the poll-tick test posts to.
constexpr std::uint32_t image_size = 0x20000;
constexpr std::uint32_t request_queue = pi_service + 0x230;

class PiServiceTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        if (HasFatalFailure()) return;
        image_ = testkit::make_cartridge_image(image_size, "CORE SERVICES");
        // Loads a copy of the image as ROM, keeping image_ to compare against what arrives in
        // RDRAM.
        vexo::set_rom_contents(std::vector<std::uint8_t>(image_));
        // Every transfer passes the cache write-back first, which does nothing here.
        fake(game::osWritebackDCache, [this](std::uint8_t*, MipsContext* c) {
            // Each transfer is recorded as its RDRAM address and length, so the list shows both
            // how reads are split into chunks and the order they run in.
            transfers_.emplace_back(core_test::arg(c, 0), core_test::arg(c, 1));
        });
    }

    // Starts the service on the pi_service record as thread 4. The start-up test finds that id at
    // pi_service + 0xA68.
    void start_service(MipsContext* c) { call_on(c, game::pi_start_thread, {pi_service, 4}); }

    // The image bytes from cartridge bus address `cart` on.
    std::vector<std::uint8_t> image_bytes(std::uint32_t cart, std::size_t size) const {
        // Cartridge bus address 0x10000000 is image offset 0, so 0x10008000 reads from offset
        // 0x8000.
        const auto first = image_.begin() + (cart - 0x10000000);
        return {first, first + static_cast<std::ptrdiff_t>(size)};
    }

    std::vector<std::uint8_t> image_;
    Transfers transfers_;
};

TEST_F(PiServiceTest, BlockingChunksJumpTheQueueAndAsynchronousOnesWaitTheirTurn) {
    put_u32(0x80104F44, 5);  // the service below the main thread: requests wait in the queue
    std::uint32_t reply = 0, replies_left = 0;
    run_main([&](MipsContext* c) {
        start_service(c);
        const std::uint32_t q = make_queue(4);
        // An asynchronous 16384-byte read with reply 0x77. Its last argument, 0, lets the read be
        // split into chunks.
        call_on(c, game::pi_dma_read_async, {pi_service, 0x10001000, 16384, 0x80300000, q, 0x77, 0});
        call_on(c, game::pi_dma_read, {pi_service, 0x10008000, 20000, 0x80320000});
        note("blocking read returned");
        reply = receive(q);
        replies_left = u32_at(q + 8);
    });
    // The blocking 20000 bytes run first, as 8192, 8192 and 3616 (20000 - 16384). The earlier
    // asynchronous read follows in two 8192-byte chunks.
    EXPECT_EQ(transfers_,
              (Transfers{
                  {0x80320000, 8192}, {0x80322000, 8192}, {0x80324000, 3616}, {0x80300000, 8192}, {0x80302000, 8192}}));
    EXPECT_EQ(reply, 0x77u);
    // A split read sends a single reply: after that reply is received, the queue's count word at
    // +8 is 0.
    EXPECT_EQ(replies_left, 0u);
    EXPECT_EQ(bytes_at(0x80320000, 20000), image_bytes(0x10008000, 20000));
    EXPECT_EQ(bytes_at(0x80300000, 16384), image_bytes(0x10001000, 16384));
}

TEST_F(PiServiceTest, AWholeReadIsOneRequestAndAnEmptyReadStillSendsOne) {
    std::uint32_t reply = 0;
    run_main([&](MipsContext* c) {
        start_service(c);
        const std::uint32_t q = make_queue(1);
        // A last argument of 1 sends all 20000 bytes as one transfer.
        call_on(c, game::pi_dma_read_async, {pi_service, 0x10000400, 20000, 0x80300000, q, 0x55, 1});
        reply = receive(q);
        call_on(c, game::pi_dma_read, {pi_service, 0x10000000, 0, 0x80340000});
    });
    // The zero-length blocking read still shows up as a transfer of length 0.
    EXPECT_EQ(transfers_, (Transfers{{0x80300000, 20000}, {0x80340000, 0}}));
    EXPECT_EQ(reply, 0x55u);
    EXPECT_EQ(bytes_at(0x80300000, 20000), image_bytes(0x10000400, 20000));
}

// With every request record busy a read waits for one instead of dropping its chunks:
// the split read still sends the chunk with the reply, and the data arrives whole.
TEST_F(PiServiceTest, AReadWaitsForAFreeRecordWhenThePoolIsExhausted) {
    ostrel::init_timers(rdram);
    std::uint32_t taken = 0, reply = 0;
    run_main([&](MipsContext* c) {
        start_service(c);
        std::vector<std::uint32_t> records;
        while (const std::uint32_t r = call_on(c, game::pi_request_take, {pi_service})) records.push_back(r);
        taken = static_cast<std::uint32_t>(records.size());
        const std::uint32_t q = make_queue(1);
        // The client's read must wait until the releaser frees the last taken record. The notes
        // prove that order, and the 16384 bytes still arrive whole with reply 0x99.
        const std::uint32_t client = spawn_with_context(20, 8, [&, q](MipsContext* cc) {
            note("client reads");
            call_on(cc, game::pi_dma_read_async, {pi_service, 0x10002000, 16384, 0x80300000, q, 0x99, 0});
        });
        const std::uint32_t releaser = spawn_with_context(21, 7, [&](MipsContext* cc) {
            note("one record free");
            call_on(cc, game::pi_request_release, {pi_service, records.back()});
        });
        ostrel::start_thread(rdram, client);
        ostrel::start_thread(rdram, releaser);
        reply = receive(q);
    });
    EXPECT_EQ(taken, 528u);
    EXPECT_EQ(notes(), (std::vector<std::string>{"client reads", "one record free"}));
    EXPECT_EQ(reply, 0x99u);
    EXPECT_EQ(bytes_at(0x80300000, 16384), image_bytes(0x10002000, 16384));
}

TEST_F(PiServiceTest, PollTicksAskTheTextureViewerAndThenTheDevice) {
    ostrel::init_timers(rdram);
    std::uint32_t link_active = 0;
    std::vector<std::uint32_t> dispatched;
    std::uint32_t ticked = 0;
    // link_active sets what texview_link_active reports. It is switched to 1 between the first and
    // second posts below.
    fake(game::texview_link_active,
         [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(link_active)); });
    run_main([&](MipsContext* c) {
        const std::uint32_t q = make_queue(2);
        // Each device dispatch records its argument and sends 1 to q, so the two receives below
        // wait for two dispatches.
        fake(game::cartdev_dispatch, [&, q](std::uint8_t*, MipsContext* cc) {
            dispatched.push_back(core_test::arg(cc, 0));
            ostrel::send_message(rdram, q, 1, 0);
        });
        start_service(c);
        call_on(c, game::osSendMesg, {request_queue, 0xDEADBEEF, 1});
        link_active = 1;
        call_on(c, game::osSendMesg, {request_queue, 0xDEADBEEF, 1});
        call_on(c, game::osSendMesg, {request_queue, 0xBEEFDEAD, 1});
        receive(q);
        ticked = receive(q);  // the timer's first tick comes 80 ms after the start message
    });
    EXPECT_EQ(ticked, 1u);
    // Both dispatches receive the service's request queue as their argument.
    EXPECT_EQ(dispatched, (std::vector<std::uint32_t>{request_queue, request_queue}));
}

TEST_F(PiServiceTest, StartUpClearsTheHeapAndStartsTheServiceThreadsInOrder) {
    put_u32(0x80200000, 0xFFFFFFFF);
    std::vector<std::string> started;
    // Names each started thread by the id word at offset 0x14 of its record, then really starts it
    // so the thread runs.
    fake(game::osStartThread, [&](std::uint8_t*, MipsContext* c) {
        started.push_back("thread " + std::to_string(u32_at(core_test::arg(c, 0) + 0x14)));
        ostrel::start_thread(rdram, core_test::arg(c, 0));
    });
    fake(game::xfer_start_threads, [&](std::uint8_t*, MipsContext*) { started.push_back("transfer threads"); });
    started.reserve(8);
    run_main([&](MipsContext* c) {
        started.push_back("main");
        call_on(c, game::start_service_threads, {});
    });
    // start_service_threads starts threads 3 and 4, then the transfer threads, then thread 5. It
    // also clears the heap word that was filled with all ones.
    EXPECT_EQ(started, (std::vector<std::string>{"main", "thread 3", "thread 4", "transfer threads", "thread 5"}));
    EXPECT_EQ(u32_at(0x80200000), 0u);
    EXPECT_EQ(u8_at(0x8012D150 + 0x448), 3u);  // the bottom of each stack holds its thread id
    EXPECT_EQ(u8_at(pi_service + 0xA68), 4u);
    EXPECT_EQ(u8_at(0x801277D0), 5u);
}

class QueueLockTest : public CoreTest {};

TEST_F(QueueLockTest, WaitingForIdleReturnsAtOnceOnAFreeLock) {
    constexpr std::uint32_t lock = 0x80300000;
    put_u32(lock + 8, 0x1234);  // a queue word: not touched
    // The count word at +0x1C is 0 here, so the wait returns without receiving from the lock's
    // queue.
    call(game::lock_wait_idle, {lock});
    EXPECT_EQ(u32_at(lock + 8), 0x1234u);
    EXPECT_EQ(u32_at(lock + 0x1C), 0u);
}

TEST_F(QueueLockTest, WaitingForIdleWaitsForTheReleaseAndLeavesTheLockFree) {
    constexpr std::uint32_t lock = 0x80300000;
    std::uint32_t count_after = 0xFF;
    run_main([&](MipsContext* c) {
        // The lock's queue sits at its start, so the release below sends to the lock address
        // itself.
        call_on(c, game::lock_init, {lock});
        put_u32(lock + 0x1C, 1);  // held by the main thread
        const std::uint32_t waiter = spawn_with_context(30, 20, [&](MipsContext* cc) {
            call_on(cc, game::lock_wait_idle, {lock});
            note("lock idle");
        });
        ostrel::start_thread(rdram, waiter);
        note("releasing");
        // The release lowers the count first, then sends a message to wake the waiter. The waiter
        // reports idle only after that send, and the count is left at 0.
        put_u32(lock + 0x1C, u32_at(lock + 0x1C) - 1);
        call_on(c, game::osSendMesg, {lock, 0, 1});
        count_after = u32_at(lock + 0x1C);
    });
    EXPECT_EQ(notes(), (std::vector<std::string>{"releasing", "lock idle"}));
    EXPECT_EQ(count_after, 0u);
}

}  // namespace
