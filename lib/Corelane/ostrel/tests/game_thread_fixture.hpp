#pragma once
// Fixture for tests of game threads and message queues: an RDRAM image, game threads
// whose entries are test bodies, message queues in RDRAM and a log the threads write.
//
// Game threads outlive a test body (they stay parked until the process ends, and every
// case runs in a process of its own), so the image, the log and the bodies are made once
// per process and never released.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel_test {

class GameThreadTest : public ::testing::Test {
protected:
    void SetUp() override;

    // A record for a game thread whose entry runs `body`; created, not started.
    std::uint32_t spawn(std::int32_t id, std::int32_t priority, std::function<void()> body);
    // A thread that runs the idle loop.
    std::uint32_t spawn_idle(std::int32_t id, std::int32_t priority = 0);
    // A started thread record without a host thread, for the queue operations alone.
    std::uint32_t thread_record(int index, std::int32_t id, std::int32_t priority);

    // An OSMesgQueue with a ring of `capacity` words, as the console library creates it.
    std::uint32_t make_queue(std::int32_t capacity);
    // The word at `index` of a queue's ring.
    std::uint32_t ring_word(std::uint32_t mq, std::int32_t index) const;

    // A blocking receive by the calling game thread; returns the message.
    std::uint32_t receive(std::uint32_t mq);

    void note(const std::string& event);
    std::vector<std::string> notes();

    // Released by a game thread when the scenario has played out; the test waits on it.
    void finish();
    [[nodiscard]] bool wait_finished(int times = 1);

    std::uint8_t* rdram = nullptr;

private:
    std::uint32_t next_thread_ = 0;
    std::uint32_t next_queue_ = 0;
    std::uint32_t next_ring_ = 0;
};

}  // namespace ostrel_test
