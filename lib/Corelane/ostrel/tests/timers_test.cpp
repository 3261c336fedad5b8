/*
 * Checks the console clock and the timer thread. The count runs at 46.875 MHz, which is 46,875
 * counts per millisecond, and its conversions to and from nanoseconds are compared with the same
 * formulas worked in 128 bits. The timer checks arm records in RDRAM with set_timer, aimed at a
 * MessageRing, and collect each posted message with the moment the test saw it. From these they
 * check order, timing, periodic firing, the saturation of unreachable expiries and re-arming.
 * StoppedTimerTest arms before init_timers starts the thread, and TimerTest starts it in SetUp.
 * TearDown requests exit and joins the thread before RDRAM is released.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "message_ring.hpp"
#include "ostrel/time.hpp"
#include "ostrel/timers.hpp"
#include "platform/time.hpp"
#include "testkit/rdram_test.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/memory.hpp"

namespace {

constexpr std::uint64_t ns_per_ms = 1'000'000;
// 46,875,000 counts per second divided by 1000.
constexpr std::uint64_t counts_per_ms = 46'875;

struct Arrival {
    std::uint32_t msg;
    std::uint64_t at_ns;  // steady clock when the test saw it
};

TEST(ConsoleCount, RunsAt46875MHzFromTheStartTime) {
    EXPECT_EQ(ostrel::count_from_ns(1'000'000'000), 46'875'000u);
    // count_from_ns(1'000) is 1 µs × 46875 / 1000 = 46.875, truncated to 46, and anything under 1
    // µs gives 0.
    EXPECT_EQ(ostrel::count_from_ns(999), 0u);  // microsecond resolution
    EXPECT_EQ(ostrel::count_from_ns(1'000), 46u);
    EXPECT_EQ(ostrel::ns_from_count(46'875'000), 1'000'000'000u);
    EXPECT_EQ(ostrel::get_speed_multiplier(), 1u);

    const std::uint64_t before_ns = ostrel::time_since_start();
    const std::uint64_t first = ostrel::get_time();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The 32-bit count read between the two 64-bit readings must fall between them.
    const std::uint32_t low = ostrel::get_count();
    const std::uint64_t second = ostrel::get_time();
    const std::uint64_t after_ns = ostrel::time_since_start();

    EXPECT_GE(first, ostrel::count_from_ns(before_ns));
    EXPECT_LE(second, ostrel::count_from_ns(after_ns));
    EXPECT_GE(second - first, 20 * counts_per_ms);
    EXPECT_LE(low, static_cast<std::uint32_t>(second));
    EXPECT_GE(low, static_cast<std::uint32_t>(first + 20 * counts_per_ms));
}

// Both conversions agree with the plain formulas worked in 128 bits, also where the
// 64-bit products would wrap (past about 12.5 years); nanoseconds beyond 64 bits saturate.
TEST(ConsoleCount, ConversionsAreExactForEvery64BitInput) {
    using Wide = unsigned __int128;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    for (const std::uint64_t input : {std::uint64_t{0}, std::uint64_t{46'874}, std::uint64_t{18'446'744'073'709'552},
                                      std::uint64_t{393'530'540'239'137'100},
                                      std::uint64_t{1} << 54, std::uint64_t{1} << 63, max - 46'875, max}) {
        // Dividing by 1000 first gives microsecond resolution. For example, 46,874 ns becomes 46
        // µs, then ×46875 = 2,156,250, then /1000 = 2,156.
        const Wide count = Wide{input} / 1000 * 46875 / 1000;
        EXPECT_EQ(ostrel::count_from_ns(input), static_cast<std::uint64_t>(count)) << input;
        // For example, 46,875,000 counts × 1000 = 46,875,000,000, then /46875 = 1,000,000, then
        // ×1000 = 1e9 ns. At max the result is about 21 times 2^64, so it must clamp to max.
        const Wide ns = Wide{input} * 1000 / 46875 * 1000;
        EXPECT_EQ(ostrel::ns_from_count(input), ns > max ? max : static_cast<std::uint64_t>(ns)) << input;
    }
}

TEST(ConsoleCount, SleepUntilReachesTheDeadlineAndSkipsPastOnes) {
    // The deadline lies 1.5 ms ahead and is given in nanoseconds.
    const std::uint64_t deadline = platform::now_ns() + 1'500'000;
    ostrel::sleep_until(deadline);
    EXPECT_GE(platform::now_ns(), deadline);

    const std::uint64_t before = platform::now_ns();
    // A deadline 10 s in the past must return well within 5 s.
    ostrel::sleep_until(before - 10'000 * ns_per_ms);
    EXPECT_LT(platform::now_ns() - before, 5'000 * ns_per_ms);
}

// The timer thread is not running yet.
class StoppedTimerTest : public testkit::RdramTest {
protected:
    // Five timer records in RDRAM, each 0x20 bytes after the previous one.
    static constexpr std::uint32_t timer_a = 0x80100000;
    static constexpr std::uint32_t timer_b = 0x80100020;
    static constexpr std::uint32_t timer_c = 0x80100040;
    static constexpr std::uint32_t timer_d = 0x80100060;
    static constexpr std::uint32_t timer_e = 0x80100080;

    void SetUp() override {
        RdramTest::SetUp();
        // Every test starts with reset_lifecycle, because the previous TearDown ended with
        // request_exit.
        vexo::reset_lifecycle();
        ostrel_test::become_game_thread();
        ring.emplace(rdram, 0x80200000, 64);
    }

    void TearDown() override {
        vexo::request_exit();
        // Joining after the exit request means the timer thread no longer posts or writes by the
        // time RDRAM is torn down.
        ostrel::join_timer_thread();
        RdramTest::TearDown();
    }

    // Milliseconds become counts, so 40 ms gives 1,875,000 counts, and the timer posts msg to the
    // ring.
    std::int32_t arm(std::uint32_t timer, std::uint64_t countdown_ms, std::uint64_t interval_ms, std::uint32_t msg) {
        return ostrel::set_timer(rdram, timer, countdown_ms * counts_per_ms, interval_ms * counts_per_ms,
                                 ring->address(), msg);
    }

    // Delivered messages with the moment the test saw them, until `count` have arrived or
    // the time is up.
    std::vector<Arrival> collect(std::size_t count, std::chrono::milliseconds timeout) {
        const std::uint64_t deadline = platform::now_ns() + static_cast<std::uint64_t>(timeout.count()) * ns_per_ms;
        std::vector<Arrival> arrivals;
        while (arrivals.size() < count && platform::now_ns() < deadline) {
            for (std::uint32_t msg : ring->take()) arrivals.push_back({msg, platform::now_ns()});
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return arrivals;
    }

    static std::vector<std::uint32_t> messages(const std::vector<Arrival>& arrivals) {
        std::vector<std::uint32_t> result;
        for (const Arrival& arrival : arrivals) result.push_back(arrival.msg);
        return result;
    }

    // Kept optional so the ring can be built in SetUp, once rdram exists.
    std::optional<ostrel_test::MessageRing> ring;
};

class TimerTest : public StoppedTimerTest {
protected:
    void SetUp() override {
        StoppedTimerTest::SetUp();
        ostrel::init_timers(rdram);
    }
};

TEST_F(TimerTest, ArmingStoresTheRecordWithNative64BitFields) {
    const std::uint64_t countdown = 0x0000000123456789;
    const std::uint64_t interval = 0x00000002ABCDEF01;
    const std::uint64_t before = ostrel::get_time();
    EXPECT_EQ(ostrel::set_timer(rdram, timer_a, countdown, interval, 0x80200000, 0x77), 0);
    const std::uint64_t after = ostrel::get_time();

    // Both 64-bit fields are stored natively. The value is the count at arming plus the countdown,
    // bounded by the readings taken before and after.
    EXPECT_EQ(ostrel::load_timer_u64(rdram, timer_a + ostrel::os_timer::interval), interval);
    // The game's word view of a native 64-bit value: the low word comes first.
    EXPECT_EQ(vexo::load_u32(rdram, timer_a + ostrel::os_timer::interval), 0xABCDEF01u);
    EXPECT_EQ(vexo::load_u32(rdram, timer_a + ostrel::os_timer::interval + 4), 0x00000002u);
    const std::uint64_t value = ostrel::load_timer_u64(rdram, timer_a + ostrel::os_timer::value);
    EXPECT_GE(value, before + countdown);
    EXPECT_LE(value, after + countdown);
    EXPECT_EQ(vexo::load_u32(rdram, timer_a + ostrel::os_timer::mq), 0x80200000u);
    EXPECT_EQ(vexo::load_u32(rdram, timer_a + ostrel::os_timer::msg), 0x77u);
}

// With countdown 0 the first expiry is the arming time plus the 40 ms interval, which is 1,875,000
// counts.
TEST_F(TimerTest, ACountdownOf0UsesTheInterval) {
    const std::uint64_t before = ostrel::get_time();
    arm(timer_a, 0, 40, 1);
    const std::uint64_t after = ostrel::get_time();
    const std::uint64_t value = ostrel::load_timer_u64(rdram, timer_a + ostrel::os_timer::value);
    EXPECT_GE(value, before + 40 * counts_per_ms);
    EXPECT_LE(value, after + 40 * counts_per_ms);
}

TEST_F(TimerTest, OneShotTimersFireOnceInExpiryOrder) {
    const std::uint64_t armed_at = platform::now_ns();
    // Expiries 300 ms apart, so that a loaded machine arming the three late still keeps their order.
    arm(timer_a, 900, 0, 1);
    arm(timer_b, 300, 0, 2);
    arm(timer_c, 600, 0, 3);

    const std::vector<Arrival> arrivals = collect(3, std::chrono::seconds(10));
    ASSERT_EQ(messages(arrivals), (std::vector<std::uint32_t>{2, 3, 1}));
    EXPECT_GE(arrivals[0].at_ns - armed_at, 299 * ns_per_ms);  // up to 1 ms early
    EXPECT_GE(arrivals[2].at_ns - armed_at, 899 * ns_per_ms);

    // All three are one-shot, so nothing more may arrive once they have fired.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(ring->take().empty());
}

TEST_F(TimerTest, CountdownAndInterval0FiresAtOnceAndOnce) {
    arm(timer_a, 0, 0, 9);
    EXPECT_EQ(messages(collect(1, std::chrono::seconds(5))), std::vector<std::uint32_t>{9});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(ring->take().empty());
}

TEST_F(TimerTest, PeriodicTimerFirstFiresOneIntervalAfterArming) {
    const std::uint64_t armed_at = platform::now_ns();
    arm(timer_a, 0, 40, 4);
    const std::vector<Arrival> arrivals = collect(4, std::chrono::seconds(5));
    ASSERT_EQ(messages(arrivals), (std::vector<std::uint32_t>{4, 4, 4, 4}));
    // Each period counts from the previous firing, which may come up to 1 ms early.
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        // Firing i comes at least (i+1) × 39 ms after arming. For example, the fourth firing, i=3,
        // comes at 156 ms or later.
        EXPECT_GE(arrivals[i].at_ns - armed_at, (i + 1) * 39 * ns_per_ms) << "firing " << i;
    }
}

// Armed before the timer thread runs, so the first firing comes late.
TEST_F(StoppedTimerTest, LatePeriodicTimerIsNextDueOneIntervalAfterFiring) {
    const std::uint64_t armed_count = ostrel::get_time();
    arm(timer_a, 1, 100, 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ostrel::init_timers(rdram);

    const std::vector<Arrival> first = collect(1, std::chrono::seconds(5));
    ASSERT_EQ(messages(first), std::vector<std::uint32_t>{8});
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::uint64_t next_value = ostrel::load_timer_u64(rdram, timer_a + ostrel::os_timer::value);
    EXPECT_GE(next_value, armed_count + 400 * counts_per_ms);

    // The missed time is not made up: the next firing is one interval after the late one,
    // not at once (the bound leaves room for a late look at the first arrival).
    const std::vector<Arrival> second = collect(1, std::chrono::seconds(5));
    ASSERT_EQ(messages(second), std::vector<std::uint32_t>{8});
    EXPECT_GE(second[0].at_ns - first[0].at_ns, 50 * ns_per_ms);
}

// About 13 years of counts: the count to nanoseconds conversion must not wrap.
constexpr std::uint64_t thirteen_years = 13ull * 365 * 24 * 3600 * 46'875'000;

TEST_F(TimerTest, CountdownsTooLongToReachNeverFire) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t before = ostrel::get_time();
    ostrel::set_timer(rdram, timer_a, thirteen_years, 0, ring->address(), 1);
    // before must be nonzero, or max - before + 1 would wrap to 0 and fire at once.
    ASSERT_GT(before, 0u);
    ostrel::set_timer(rdram, timer_b, max - before + 1, 0, ring->address(), 2);  // now + countdown passes 2^64
    ostrel::set_timer(rdram, timer_c, 0, max, ring->address(), 3);
    ostrel::set_timer(rdram, timer_d, 1, max, ring->address(), 4);  // fires once, then never again
    arm(timer_e, 100, 0, 5);

    EXPECT_GE(ostrel::load_timer_u64(rdram, timer_a + ostrel::os_timer::value), before + thirteen_years);
    EXPECT_EQ(ostrel::load_timer_u64(rdram, timer_b + ostrel::os_timer::value), max);
    EXPECT_EQ(ostrel::load_timer_u64(rdram, timer_c + ostrel::os_timer::value), max);
    // Asking for three messages waits the full 400 ms. In that time only timer_d, with a 1-count
    // countdown, and timer_e, at 100 ms, may fire.
    EXPECT_EQ(messages(collect(3, std::chrono::milliseconds(400))), (std::vector<std::uint32_t>{4, 5}));
    // After its one firing, timer_d's next expiry would pass 2^64, so it is held at max.
    EXPECT_EQ(ostrel::load_timer_u64(rdram, timer_d + ostrel::os_timer::value), max);
}

TEST_F(TimerTest, ArmingAnArmedTimerAgainReplacesItsEarlierArming) {
    arm(timer_a, 300, 0, 1);
    arm(timer_b, 150, 0, 2);
    // Re-arming timer_a replaces the 300 ms arming with 30 ms, so message 3 comes before 2. The
    // 350 ms sleep passes the old expiry, and message 1 never appears.
    arm(timer_a, 30, 0, 3);

    EXPECT_EQ(messages(collect(2, std::chrono::seconds(5))), (std::vector<std::uint32_t>{3, 2}));
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_TRUE(ring->take().empty());
}

TEST_F(TimerTest, ReArmingAPeriodicTimerChangesItsPeriod) {
    arm(timer_a, 0, 60, 1);
    ASSERT_FALSE(collect(1, std::chrono::seconds(5)).empty());
    const std::uint64_t rearmed_at = platform::now_ns();
    arm(timer_a, 200, 0, 2);

    const std::vector<Arrival> arrivals = collect(100, std::chrono::milliseconds(400));
    ASSERT_FALSE(arrivals.empty());
    // At most one firing of the old period that was already under way, then the new
    // arming alone.
    const std::vector<std::uint32_t> sent = messages(arrivals);
    // One firing of the 60 ms period may already have been under way when the re-arm happened. The
    // 200 ms one-shot must come exactly once and arrive last.
    EXPECT_LE(std::count(sent.begin(), sent.end(), 1u), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 2u), 1);
    EXPECT_EQ(sent.back(), 2u);
    EXPECT_GE(arrivals.back().at_ns - rearmed_at, 199 * ns_per_ms);
}

bool timer_thread_is_named() {
    // Each entry under /proc/self/task is a Linux thread of this process, and its comm file holds
    // that thread's name.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "Timer Thread") return true;
    }
    return false;
}

TEST_F(TimerTest, TheThreadIsNamed) {
    arm(timer_a, 0, 0, 1);
    // A firing shows that the thread is up before its name is looked for.
    ASSERT_EQ(collect(1, std::chrono::seconds(5)).size(), 1u);
    EXPECT_TRUE(timer_thread_is_named());
}

TEST_F(TimerTest, ExitStopsTheThreadEvenWithTimersArmed) {
    // A 60 s one-shot and a 5 ms periodic timer keep the thread busy, yet the join must return
    // within 2 s.
    arm(timer_a, 60'000, 0, 1);
    arm(timer_b, 0, 5, 2);
    ASSERT_FALSE(collect(2, std::chrono::seconds(5)).empty());

    const std::uint64_t asked_at = platform::now_ns();
    vexo::request_exit();
    ostrel::join_timer_thread();
    EXPECT_LT(platform::now_ns() - asked_at, 2'000 * ns_per_ms);

    // Joined: nothing posts or writes any more, so RDRAM may go.
    ring->take();
    const std::uint64_t value = ostrel::load_timer_u64(rdram, timer_b + ostrel::os_timer::value);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(ring->take().empty());
    EXPECT_EQ(ostrel::load_timer_u64(rdram, timer_b + ostrel::os_timer::value), value);
}

// No timer is armed, so the thread is only waiting, and exit must still end it within 2 s.
TEST_F(TimerTest, ExitStopsAnIdleThread) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::uint64_t asked_at = platform::now_ns();
    vexo::request_exit();
    ostrel::join_timer_thread();
    EXPECT_LT(platform::now_ns() - asked_at, 2'000 * ns_per_ms);
}

}  // namespace
