/*
 * Checks that every controller read or status query posts one SI message to the registered queue,
 * and that only a read refreshes host input.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "message_ring.hpp"
#include "ostrel/callbacks.hpp"
#include "ostrel/controllers.hpp"
#include "ostrel/events.hpp"
#include "testkit/rdram_test.hpp"

namespace {

int refreshes = 0;
void refresh() { ++refreshes; }

class ControllerMessagesTest : public testkit::RdramTest {
protected:
    void SetUp() override {
        RdramTest::SetUp();
        ostrel_test::become_game_thread();
        refreshes = 0;
    }
};

TEST_F(ControllerMessagesTest, EachStartPostsExactlyOneSiMessage) {
    ostrel_test::MessageRing ring(rdram, 0x80300000);
    // Registers the ring as the SI event queue with message 0x55, which every post must carry.
    ostrel::set_event_message(static_cast<std::uint32_t>(ostrel::Event::SI), ring.address(), 0x55);
    ostrel::input::set_callbacks({refresh, nullptr, nullptr, nullptr});

    EXPECT_EQ(ostrel::start_controller_read(0x80300100), 0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(ring.take(), std::vector<std::uint32_t>{0x55});

    EXPECT_EQ(ostrel::start_controller_query(0x80300100), 0);
    // A query does not refresh input, so the count stays at 1.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(ring.take(), std::vector<std::uint32_t>{0x55});

    ostrel::start_controller_read(0x80300100);
    ostrel::start_controller_read(0x80300100);
    EXPECT_EQ(refreshes, 3);
    EXPECT_EQ(ring.take(), (std::vector<std::uint32_t>{0x55, 0x55}));
}

// With no SI queue registered, both calls still return 0 and the ring stays empty.
TEST_F(ControllerMessagesTest, WithoutARegisteredQueueNothingIsPosted) {
    ostrel_test::MessageRing ring(rdram, 0x80300000);
    EXPECT_EQ(ostrel::start_controller_read(0), 0);
    EXPECT_EQ(ostrel::start_controller_query(0), 0);
    EXPECT_TRUE(ring.take().empty());
}

}  // namespace
