/*
 * Tests the address helpers, the per-tick VI register block, the VI and event message posting, the
 * VI timing arithmetic and the VI thread's recovery from a stalled callback. ViTest loads a mode
 * into RDRAM with put_mode, marks the game as running with start_game, and then calls vi_tick with
 * a ViTickState it keeps across calls. The registers that result are read back from tick.regs.
 * Messages are checked through MessageRing records placed at vi_queue and ai_queue. The last test
 * runs vi_thread_func on a thread of its own and shares timestamps with it under a mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "message_ring.hpp"
#include "ostrel/address.hpp"
#include "ostrel/callbacks.hpp"
#include "ostrel/events.hpp"
#include "testkit/rdram_test.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/memory.hpp"

namespace {

using ostrel_test::MessageRing;

// RDRAM addresses used by the tests: the mode record, and two message queue records 0x100 bytes
// apart.
constexpr std::uint32_t mode_addr = 0x80300000;
constexpr std::uint32_t vi_queue = 0x80400000;
constexpr std::uint32_t ai_queue = 0x80400100;

class ViTest : public testkit::RdramTest {
protected:
    void SetUp() override {
        RdramTest::SetUp();
        // Runs the test body as a game thread before any ostrel call is made.
        ostrel_test::become_game_thread();
    }

    // Until the game status reads Running, vi_tick produces placeholder frames and posts nothing;
    // see the first ViTest case.
    void start_game() { vexo::game_status().store(static_cast<std::uint32_t>(vexo::GameStatus::Running)); }

    // A mode whose words all differ, so a field read from the wrong place shows.
    void put_mode(std::uint32_t control) {
        // Each word holds 0x1000 plus its offset, so the word at offset 0x1C reads 0x101C. An
        // expected register can then be traced back to the mode word it came from.
        for (std::uint32_t offset = 0; offset < ostrel::vi_mode::size; offset += 4)
            put_u32(mode_addr + offset, 0x1000 + offset);
        // The control word is written after the loop, so it replaces that slot's 0x1000+offset
        // value.
        put_u32(mode_addr + ostrel::vi_mode::control, control);
        // Only the mode's address is handed to ostrel; later vi_tick calls read the words at that
        // address.
        ostrel::set_vi_mode(rdram, mode_addr);
    }

    // Carried from one vi_tick call to the next; each call leaves its register block in tick.regs.
    ostrel::ViTickState tick;
};

// Addresses from 0x80000000 to 0xBFFFFFFF lose their top three bits, so 0xA4400000 becomes
// 0x04400000. Any other address passes through unchanged, and is_direct_mapped is true exactly
// when the address changed.
TEST(OstrelAddress, VirtualToPhysicalMasksOnlyTheDirectMappedSegments) {
    const struct {
        std::uint32_t addr, physical;
    } cases[] = {
        {0x80700000, 0x00700000}, {0xA4400000, 0x04400000}, {0xBFFFFFFF, 0x1FFFFFFF},
        {0xC0000000, 0xC0000000}, {0x7FFFFFFF, 0x7FFFFFFF}, {0x00001000, 0x00001000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ostrel::virtual_to_physical(c.addr), c.physical) << std::hex << c.addr;
        EXPECT_EQ(ostrel::is_direct_mapped(c.addr), c.addr != c.physical) << std::hex << c.addr;
    }
    // physical_to_cached goes the other way and sets the top bit, so 0x1FFFFFFF becomes
    // 0x9FFFFFFF.
    EXPECT_EQ(ostrel::physical_to_cached(0x00700000), 0x80700000u);
    EXPECT_EQ(ostrel::physical_to_cached(0x1FFFFFFF), 0x9FFFFFFFu);
}

// The events are registered before the first tick so the test can show that placeholder frames
// post nothing even when a queue is waiting.
TEST_F(ViTest, PlaceholderFramesAlternateBeforeTheGameStartsAndPostNothing) {
    MessageRing vi(rdram, vi_queue), ai(rdram, ai_queue);
    ostrel::set_vi_event(vi_queue, 0x77, 1);
    ostrel::set_event_message(6, ai_queue, 0xA1);

    ostrel::vi_tick(tick);
    EXPECT_EQ(ostrel::get_vi_current_framebuffer(), 0x80700000u);
    // A fixed block that does not depend on any mode. Its origin, 0x00700280, is the physical
    // framebuffer 0x00700000 plus 0x280.
    const ostrel::ViRegs expected = {0x311E, 0x00700280, 320,        2,          0,          0x03E52239, 0x20D,
                                     0xC15,  0x0C150C15, 0x006C02EC, 0x002501FF, 0x000E0204, 0x200,      0x400};
    EXPECT_EQ(tick.regs, expected);

    ostrel::vi_tick(tick);
    EXPECT_EQ(ostrel::get_vi_current_framebuffer(), 0x80725800u);
    // The second frame keeps that 0x280 offset: 0x00725800 plus 0x280 gives 0x00725A80.
    EXPECT_EQ(tick.regs[ostrel::vi_origin], 0x00725A80u);

    ostrel::vi_tick(tick);
    // The third tick returns to the first framebuffer, so the placeholder frames alternate between
    // two buffers.
    EXPECT_EQ(ostrel::get_vi_current_framebuffer(), 0x80700000u);

    EXPECT_TRUE(vi.take().empty());
    EXPECT_TRUE(ai.take().empty());
}

// Every register either copies a mode word or is derived from the mode's fields word, and the
// origin adds the physical framebuffer. With framebuffer 0x80200000, the origin is 0x00200000 plus
// the fields word.
TEST_F(ViTest, RegisterBlockComesFromTheModeAndThePhysicalFramebuffer) {
    start_game();
    put_mode(0x3216);
    ostrel::set_vi_framebuffer(0x80200000);
    ostrel::vi_tick(tick);

    const std::uint32_t field = 0x1000 + ostrel::vi_mode::fields;
    const ostrel::ViRegs expected = {
        0x3216, 0x00200000 + field, 0x1008,     field + 16, 0,         0x100C, 0x1010, 0x1014, 0x1018,
        0x101C, field + 8,          field + 12, 0x1020,     field + 4,
    };
    EXPECT_EQ(tick.regs, expected);
}

// The restored value 0x101C is the mode word at offset 0x1C, which put_mode filled.
TEST_F(ViTest, BlackScreenZeroesHStartUntilCleared) {
    start_game();
    put_mode(0x311E);
    ostrel::set_vi_black(true);
    ostrel::vi_tick(tick);
    EXPECT_EQ(tick.regs[ostrel::vi_h_start], 0u);

    ostrel::set_vi_black(false);
    ostrel::vi_tick(tick);
    EXPECT_EQ(tick.regs[ostrel::vi_h_start], 0x101Cu);
}

// set_vi_framebuffer only stages the new buffer. The current framebuffer stays 0x80100000 until
// the next vi_tick.
TEST_F(ViTest, SwappedFramebufferBecomesCurrentAtTheNextTick) {
    start_game();
    put_mode(0x311E);
    ostrel::set_vi_framebuffer(0x80100000);
    ostrel::vi_tick(tick);
    EXPECT_EQ(ostrel::get_vi_current_framebuffer(), 0x80100000u);

    ostrel::set_vi_framebuffer(0x80200000);
    EXPECT_EQ(ostrel::get_vi_current_framebuffer(), 0x80100000u);
    ostrel::vi_tick(tick);
    EXPECT_EQ(ostrel::get_vi_current_framebuffer(), 0x80200000u);
}

// Each case loads a mode, makes its feature calls in order, and gives the expected status word.
// For example, 0x02 clears 0x08 (0x311E becomes 0x3116) and a later 0x01 restores it. 0x40 sets
// 0x10000 (0x1301E), a later 0x80 clears it again, and 0x03 in a single call leaves 0x08 cleared.
TEST_F(ViTest, SpecialFeaturesEditTheControlWord) {
    const struct {
        std::uint32_t mode_control;
        std::vector<std::uint32_t> features;
        std::uint32_t control;
    } cases[] = {
        {0x311E, {0x02}, 0x3116},       {0x311E, {0x02, 0x01}, 0x311E}, {0x311E, {0x08}, 0x311A},
        {0x3112, {0x04}, 0x3116},       {0x311E, {0x20}, 0x310E},       {0x3102, {0x10}, 0x3112},
        {0x311E, {0x2A}, 0x3102},       {0x311E, {0x2A, 0x15}, 0x311E}, {0x311E, {0x40}, 0x1301E},
        {0x311E, {0x40, 0x80}, 0x311E}, {0x331E, {0x40, 0x80}, 0x331E}, {0x321E, {0x03}, 0x3216},
    };
    start_game();
    for (const auto& c : cases) {
        put_mode(c.mode_control);
        for (std::uint32_t features : c.features) ostrel::set_vi_special_features(features);
        ostrel::vi_tick(tick);
        EXPECT_EQ(tick.regs[ostrel::vi_status], c.control) << std::hex << c.mode_control << " " << c.features.size();
    }
}

// With retrace count n, the first tick posts and then every nth tick after it. For n=2 over 5
// ticks that is ticks 1, 3 and 5, giving 3 messages; for n=3 over 7 ticks it is ticks 1, 4 and 7.
// The AI event posts on every tick.
TEST_F(ViTest, ViMessageFollowsTheRetraceCountAndAiEveryTick) {
    const struct {
        std::uint32_t retrace_count;
        int ticks;
        std::size_t vi_messages;
    } cases[] = {{1, 5, 5}, {2, 5, 3}, {2, 6, 3}, {3, 7, 3}};
    start_game();
    put_mode(0x311E);
    ostrel::set_event_message(6, ai_queue, 0xA1);
    for (const auto& c : cases) {
        MessageRing vi(rdram, vi_queue), ai(rdram, ai_queue);
        // A fresh tick state per case restarts the retrace counting.
        ostrel::ViTickState fresh;
        ostrel::set_vi_event(vi_queue, 0x77, c.retrace_count);
        for (int i = 0; i < c.ticks; ++i) ostrel::vi_tick(fresh);

        EXPECT_EQ(vi.take(), std::vector<std::uint32_t>(c.vi_messages, 0x77)) << "retrace count " << c.retrace_count;
        EXPECT_EQ(ai.take(), std::vector<std::uint32_t>(c.ticks, 0xA1));
    }
}

// The senders map to event ids 5 (SI), 4 (SP) and 9 (DP); id 7 is registered but never sent.
TEST_F(ViTest, EventMessagesArePostedOnlyForRegisteredEvents) {
    MessageRing ring(rdram, vi_queue);
    // Nothing registered: nothing may reach the external queue (a queue at address 0
    // would not even be deliverable).
    ostrel::send_si_message();
    ostrel::send_sp_event();
    ostrel::send_dp_event();
    EXPECT_TRUE(ring.take().empty());

    ostrel::set_event_message(5, vi_queue, 0x55);
    ostrel::set_event_message(4, vi_queue, 0x44);
    ostrel::set_event_message(9, vi_queue, 0x99);
    ostrel::set_event_message(7, vi_queue, 0x77);
    // Registering id 9 again replaces 0x99, so only 0x9A arrives.
    ostrel::set_event_message(9, vi_queue, 0x9A);
    ostrel::send_si_message();
    ostrel::send_sp_event();
    ostrel::send_dp_event();
    EXPECT_EQ(ring.take(), (std::vector<std::uint32_t>{0x55, 0x44, 0x9A}));
}

// The tick count is one more than the number of whole 1/60 s periods elapsed: 0 gives 1, one
// second gives 61, and just under 1/60 s still gives 1.
TEST(OstrelViTiming, DeadlinesAndTickCountFollowTheStartTime) {
    constexpr std::uint64_t second = 1'000'000'000;
    EXPECT_EQ(ostrel::vi_tick_count(0), 1u);
    EXPECT_EQ(ostrel::vi_tick_count(second), 61u);
    EXPECT_EQ(ostrel::vi_tick_count(second / 60 - 1), 1u);
    // A deadline is the start plus count*1'000'000/60 microseconds, truncated and then scaled to
    // nanoseconds. For 60 ticks that is exactly 1 s; for 1 tick it is 16666 us, or 16,666,000 ns.
    EXPECT_EQ(ostrel::vi_deadline(60, 5 * second, 5 * second), 6 * second);
    EXPECT_EQ(ostrel::vi_deadline(1, 0, 0), 16'666'000u);
    // A deadline 2 s or more ahead is replaced by the current time.
    EXPECT_EQ(ostrel::vi_deadline(180, 0, 1 * second), 1 * second);
    // 179 ticks give 2,983,333,000 ns, which is under 2 s past the current time of 1 s, so it is
    // kept. 180 ticks give exactly 3 s and are replaced.
    EXPECT_EQ(ostrel::vi_deadline(179, 0, 1 * second), std::uint64_t{179} * 1'000'000 / 60 * 1000);
}

// Written by the callback on the VI thread and read by the test after the join, always under
// interrupt_mutex.
std::mutex interrupt_mutex;
std::vector<std::chrono::steady_clock::time_point> interrupt_times;
std::chrono::steady_clock::time_point stall_end;

// Records the time of each call, then blocks for one second on the third call and records when
// that block ended.
void stall_at_third_retrace() {
    std::size_t count;
    {
        std::lock_guard lock(interrupt_mutex);
        interrupt_times.push_back(std::chrono::steady_clock::now());
        count = interrupt_times.size();
    }
    // The count was copied while the lock was held, so the one-second sleep runs without the
    // mutex.
    if (count == 3) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::lock_guard lock(interrupt_mutex);
        stall_end = std::chrono::steady_clock::now();
    }
}

TEST(OstrelViThread, StallSkipsMissedRetracesInsteadOfReplayingThem) {
    // The stall function fills the first callback slot; the test depends on the VI thread calling
    // it once per retrace.
    ostrel::set_event_callbacks({stall_at_third_retrace, nullptr});
    std::thread vi(ostrel::vi_thread_func);
    // 1.6 s covers the first retraces, the one-second stall and about 0.6 s of normal ticking
    // after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    // request_exit ends vi_thread_func's loop, so the join returns.
    vexo::request_exit();
    vi.join();

    std::lock_guard lock(interrupt_mutex);
    ASSERT_GT(interrupt_times.size(), 3u);
    std::size_t soon_after_stall = 0;
    for (auto time : interrupt_times)
        soon_after_stall += time >= stall_end && time < stall_end + std::chrono::milliseconds(250);
    // 60 a second gives about 15 in 250 ms; replaying the stall would add 60 at once.
    EXPECT_GE(soon_after_stall, 3u);
    EXPECT_LE(soon_after_stall, 35u);
}

}  // namespace
