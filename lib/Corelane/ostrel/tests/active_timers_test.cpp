/*
 * Checks that ActiveTimers hands timers out earliest expiry first and breaks ties by address. It
 * also checks that only one entry is kept per timer address, with the latest arming winning.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "active_timers.hpp"

namespace {

using ostrel::ActiveTimers;
using ostrel::ArmedTimer;

// Drains the set through take_first, so the vector is the firing order.
std::vector<std::uint32_t> take_all(ActiveTimers& active) {
    std::vector<std::uint32_t> order;
    while (!active.empty()) order.push_back(active.take_first().address);
    return order;
}

TEST(ActiveTimers, OrderedByExpiryThenByAddress) {
    ActiveTimers active;
    active.arm({0x80100040, 500, 0, 0, 1});
    active.arm({0x80100020, 500, 0, 0, 2});
    // Expiry 400 is earliest. The two at 500 then come out lowest address first, and 900 comes
    // last.
    active.arm({0x80100060, 400, 0, 0, 3});
    active.arm({0x80100000, 900, 0, 0, 4});
    EXPECT_EQ(active.first().address, 0x80100060u);
    EXPECT_EQ(take_all(active), (std::vector<std::uint32_t>{0x80100060, 0x80100020, 0x80100040, 0x80100000}));
}

TEST(ActiveTimers, ArmingAgainReplacesTheEarlierArming) {
    ActiveTimers active;
    active.arm({0x80100020, 100, 0, 0x80200000, 1});
    active.arm({0x80100040, 200, 0, 0x80200000, 2});
    // Rearming 0x80100020 drops its expiry of 100, so the timer at 200 fires first and the rearmed
    // one carries every new field.
    active.arm({0x80100020, 300, 50, 0x80200100, 3});

    const ArmedTimer first = active.take_first();
    EXPECT_EQ(first.address, 0x80100040u);
    const ArmedTimer second = active.take_first();
    EXPECT_EQ(second.address, 0x80100020u);
    EXPECT_EQ(second.value, 300u);
    EXPECT_EQ(second.interval, 50u);
    EXPECT_EQ(second.mq, 0x80200100u);
    EXPECT_EQ(second.msg, 3u);
    EXPECT_TRUE(active.empty());
}

TEST(ActiveTimers, ArmingAgainWithTheSameExpiryKeepsOneEntry) {
    ActiveTimers active;
    active.arm({0x80100020, 100, 0, 0, 1});
    // The same address with the same expiry still leaves one entry, holding the second arming's
    // message.
    active.arm({0x80100020, 100, 0, 0, 2});
    EXPECT_EQ(active.take_first().msg, 2u);
    EXPECT_TRUE(active.empty());
}

}  // namespace
