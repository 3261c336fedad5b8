// The scheduler's handlers called one by one: display pacing and its ring, frame buffers
// that hold a task back, audio after graphics, and the retrace notices.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

using Sends = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Words = std::vector<std::uint32_t>;

// Drives the scheduler's handlers directly against fixed addresses in game memory. A fixture fakes
// the OS calls the handlers make, recording the messages sent, the buffers swapped and the tasks
// started, and it builds frame records whose graphics task a test can mark finished. The constants
// name the scheduler record, the frame records at R, and the words of the display ring and swap
// state that the handlers read and write. Each test seeds those words, calls handlers such as
// sched_on_dp_done or sched_on_retrace in a chosen order, and checks the recorded calls and the
// words left behind.
constexpr std::uint32_t rec = 0x80139020;
constexpr std::uint32_t R = 0x8013D8C0;
constexpr std::uint32_t on_screen = 0x801393A0;
constexpr std::uint32_t swap_waiting = 0x80139330;
constexpr std::uint32_t swap_pending = 0x80139380;
constexpr std::uint32_t since_swap = 0x801661E0;
constexpr std::uint32_t ring = 0x80166160;
constexpr std::uint32_t ring_write = 0x801393B0;
constexpr std::uint32_t ring_count = 0x801393C0;
constexpr std::uint32_t ring_read = 0x80166180;
constexpr std::uint32_t frame_buffers[] = {0x80300000, 0x80340000, 0x80380000};
constexpr std::uint32_t audio_task = 0x80200000;
constexpr std::uint32_t client_a = 0x80201000, queue_a = 0x80201100;
constexpr std::uint32_t client_b = 0x80202000, queue_b = 0x80202100;

class SchedulerTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (HasFatalFailure()) return;
        // These OS calls are only stubbed to return 0, so the handlers can call them freely and
        // nothing is recorded for them.
        for (MipsFunction quiet : {game::osGetTime, game::osWritebackDCacheAll, game::osSpTaskLoad,
                                   game::osSpTaskYield, game::osSpTaskYielded, game::osDpSetNextBuffer,
                                   game::frame_user_done, game::input_start_read, game::osSetIntMask}) {
            fake(quiet, [](std::uint8_t*, MipsContext* c) { vexo::return_u64(c, 0); });
        }
        // The command queue is empty: tasks are appended directly.
        fake(game::osRecvMesg, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, -1); });
        // Records each message as a (queue, message) pair and reports success, so tests can check
        // both which queue was told and with what.
        fake(game::osSendMesg, [this](std::uint8_t*, MipsContext* c) {
            sends_.emplace_back(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1));
            vexo::return_s32(c, 0);
        });
        fake(game::osViSwapBuffer, [this](std::uint8_t*, MipsContext* c) { swaps_.push_back(vexo::arg_u32(c, 0)); });
        // The handler's query for the buffer being scanned out is answered from scanned_out_,
        // which tests change between retraces.
        fake(game::osViGetCurrentFramebuffer, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(scanned_out_)); });
        // The handler passes an address 0x10 past the task, so subtracting 0x10 makes the recorded
        // value equal task_of(i), the form the expectations use.
        fake(game::osSpTaskStartGo, [this](std::uint8_t*, MipsContext* c) { started_.push_back(vexo::arg_u32(c, 0) - 0x10); });
        set_frame_buffers(2);
    }

    // Writes the buffer count to its global word and fills all three frame records, not only count
    // of them, so a later switch to three buffers needs no more setup.
    void set_frame_buffers(std::uint32_t count) {
        put_u32(0x801149D0, count);
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_u32(frame(i) + 0x110, frame_buffers[i]);
            put_u32(frame(i) + 0x124, 2);
        }
    }

    // Frame records lie 0x138 bytes apart from R, so frame(2) is R + 0x270; each record's graphics
    // task starts 0x20 bytes in.
    static std::uint32_t frame(std::uint32_t i) { return R + 0x138 * i; }
    static std::uint32_t task_of(std::uint32_t i) { return frame(i) + 0x20; }

    // The frame's graphics task as the frame code fills it (last task, RSP and RDP).
    void frame_task(std::uint32_t i) {
        const std::uint32_t t = task_of(i);
        put_u32(t + 0x08, 0x23);
        put_u32(t + 0x0C, frame_buffers[i]);
        put_u32(t + 0x10, 1);
        // The words at 0x50 and 0x54 are the queue and message the scheduler sends once the task's
        // RSP work ends, as the audio test checks.
        put_u32(t + 0x50, 0x8013D3D0);
        put_u32(t + 0x54, frame(i) + 0xF0);
    }

    // Frame i's task leaves the RDP.
    void finish_on_rdp(std::uint32_t i) {
        frame_task(i);
        put_u32(task_of(i) + 0x04, 0x01);
        // The done handler takes the finished task from rec + 0x2F8, the same word a task start
        // sets, so the task is placed there as if it had been started.
        put_u32(rec + 0x2F8, task_of(i));
        call(game::sched_on_dp_done, {rec});
    }

    Sends sends_;
    Words swaps_;
    Words started_;
    std::uint32_t scanned_out_ = 0;
};

// With a display length of 2 the frame on screen stays for two retraces, whether the next
// frame is finished early (it waits for the retrace) or late (it is swapped at once).
TEST_F(SchedulerTest, AFinishedFrameIsShownAfterThePreviousOneHadItsRetraces) {
    struct Case {
        std::uint32_t retraces_since_swap;
        bool swapped_at_once;
    };
    // With 0 retraces since the swap the new frame is early and waits for the next retrace; with 1
    // it is late enough to be swapped at once.
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        swaps_.clear();
        put_u32(on_screen, frame_buffers[0]);
        // The newest duration checked below is this count plus one: 1 for the early case, 2 for
        // the late one.
        put_u32(since_swap, c.retraces_since_swap);
        put_u32(swap_pending, 0);
        put_u32(ring_count, 0);
        finish_on_rdp(1);
        EXPECT_EQ(swaps_, c.swapped_at_once ? Words{frame_buffers[1]} : Words{}) << c.retraces_since_swap;
        EXPECT_EQ(u32_at(0x80166120), c.retraces_since_swap + 1);  // the newest duration
        call(game::sched_on_retrace, {rec});
        EXPECT_EQ(swaps_, Words{frame_buffers[1]}) << c.retraces_since_swap;
        // An early frame's swap is issued on the retrace and still waits, so buffer 0 stays on
        // screen; after a late frame's retrace nothing waits and buffer 1 is on screen.
        EXPECT_EQ(u32_at(swap_waiting), c.swapped_at_once ? 0u : frame_buffers[1]);
        EXPECT_EQ(u32_at(on_screen), c.swapped_at_once ? frame_buffers[1] : frame_buffers[0]);
    }
}

TEST_F(SchedulerTest, WithThreeBuffersTwoFramesWaitAndTheRingWrapsAtTheBufferCount) {
    set_frame_buffers(3);
    put_u32(on_screen, frame_buffers[0]);
    put_u32(swap_pending, 1);  // a swap is on its way: finished frames wait
    put_u32(swap_waiting, frame_buffers[0]);
    // Write index 2 is the last of three slots, so the first finished frame goes to ring + 8 and
    // the second wraps to ring + 0, leaving the write index at (2 + 2) mod 3 = 1.
    put_u32(ring_write, 2);
    put_u32(ring_read, 2);
    finish_on_rdp(1);
    finish_on_rdp(2);
    EXPECT_EQ(u32_at(ring + 8), frame(1));
    EXPECT_EQ(u32_at(ring), frame(2));
    EXPECT_EQ(u32_at(ring_write), 1u);
    EXPECT_EQ(u32_at(ring_count), 2u);
    EXPECT_EQ(swaps_, Words{});
    // Four retraces show both waiting frames, one swap each, moving the read index from 2 through
    // 0 to 1 and the count back to 0.
    for (int i = 0; i < 4; ++i) call(game::sched_on_retrace, {rec});
    EXPECT_EQ(swaps_, (Words{frame_buffers[1], frame_buffers[2]}));
    EXPECT_EQ(u32_at(ring_read), 1u);
    EXPECT_EQ(u32_at(ring_count), 0u);
}

TEST_F(SchedulerTest, ATaskWaitsAtTheHeadWhileItsFrameBufferIsOnScreen) {
    frame_task(0);
    call(game::sched_append_task, {rec, task_of(0)});
    // Appending sets the task's word at 0x04 to 0x3 before any start.
    EXPECT_EQ(u32_at(task_of(0) + 0x04), 0x3u);
    // The task's buffer is busy either as the one on screen or as the one waiting for a swap; in
    // both cases the request leaves the task at rec + 0x2E8 and starts nothing.
    for (std::uint32_t busy : {on_screen, swap_waiting}) {
        put_u32(busy, frame_buffers[0]);
        call(game::sched_on_request, {rec});
        EXPECT_EQ(started_, Words{});
        EXPECT_EQ(u32_at(rec + 0x2E8), task_of(0));
        put_u32(busy, 0);
    }
    // A retrace that still sees the buffer being scanned out keeps the task; once scan-out has
    // moved to another buffer, the next retrace starts it.
    scanned_out_ = frame_buffers[0];
    call(game::sched_on_retrace, {rec});
    EXPECT_EQ(started_, Words{});
    scanned_out_ = 0;
    call(game::sched_on_retrace, {rec});
    EXPECT_EQ(started_, Words{task_of(0)});
    EXPECT_EQ(u32_at(rec + 0x2E8), 0u);
    // After the start the word at rec + 0x2E8 is cleared and the task is held at both rec + 0x2F4
    // and rec + 0x2F8.
    EXPECT_EQ(u32_at(rec + 0x2F4), task_of(0));
    EXPECT_EQ(u32_at(rec + 0x2F8), task_of(0));
}

TEST_F(SchedulerTest, AnAudioTaskStartsWhenTheGraphicsTaskLeavesTheRsp) {
    frame_task(0);
    call(game::sched_append_task, {rec, task_of(0)});
    call(game::sched_on_request, {rec});
    ASSERT_EQ(started_, Words{task_of(0)});

    // These words follow frame_task's layout with the audio task's own values, so its reply pair
    // is 0x80203000 and 0x1234.
    put_u32(audio_task + 0x08, 0x02);
    put_u32(audio_task + 0x10, 2);
    put_u32(audio_task + 0x50, 0x80203000);
    put_u32(audio_task + 0x54, 0x1234);
    call(game::sched_append_task, {rec, audio_task});
    call(game::sched_on_request, {rec});  // asks for a yield, which never happens here
    EXPECT_EQ(started_, Words{task_of(0)});
    // The yield request shows as bit 0x10 set in the graphics task's word at 0x04.
    EXPECT_EQ(u32_at(task_of(0) + 0x04) & 0x10, 0x10u);

    // The first RSP done ends the graphics task's RSP part, sends its reply and starts the waiting
    // audio task, leaving rec + 0x300 at 0.
    call(game::sched_on_sp_done, {rec});
    EXPECT_EQ(started_, (Words{task_of(0), audio_task}));
    EXPECT_EQ(u32_at(rec + 0x300), 0u);
    // The frame's reply went to the main queue when its RSP work ended.
    EXPECT_EQ(sends_, (Sends{{0x8013D3D0, frame(0) + 0xF0}}));
    // The second RSP done belongs to the audio task and sends its own reply pair last.
    call(game::sched_on_sp_done, {rec});
    EXPECT_EQ(sends_.back(), (std::pair<std::uint32_t, std::uint32_t>{0x80203000, 0x1234}));
}

TEST_F(SchedulerTest, AClientWithTwoMessagesWaitingMissesTheRetraceNotice) {
    call(game::sched_add_client, {rec, client_a, queue_a});
    call(game::sched_add_client, {rec, client_b, queue_b});
    // Queue_a holds 1 message and gets the notice; queue_b holds 2 and gets none, and the count at
    // rec + 0x2FC becomes 1.
    put_u32(queue_a + 8, 1);
    put_u32(queue_b + 8, 2);
    call(game::sched_on_retrace, {rec});
    EXPECT_EQ(sends_, (Sends{{queue_a, rec}}));
    EXPECT_EQ(u32_at(rec + 0x2FC), 1u);

    // With client_a removed and queue_b empty, only queue_b is told, with rec as the message.
    call(game::sched_remove_client, {rec, client_a});
    put_u32(queue_b + 8, 0);
    sends_.clear();
    call(game::sched_on_retrace, {rec});
    EXPECT_EQ(sends_, (Sends{{queue_b, rec}}));
}

}  // namespace
