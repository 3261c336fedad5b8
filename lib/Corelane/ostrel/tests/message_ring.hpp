#pragma once
// A message queue in RDRAM that tests read what host threads posted through: the test
// thread acts as a game thread and delivers the external queue into the ring.

#include <chrono>
#include <cstdint>
#include <vector>

namespace ostrel_test {

class MessageRing {
public:
    // Creates an empty queue record at `mq` with its ring right behind it.
    MessageRing(std::uint8_t* rdram, std::uint32_t mq, std::int32_t capacity = 16);

    std::uint32_t address() const { return mq_; }

    // Delivers what is queued now and takes every message out of the ring, oldest first.
    std::vector<std::uint32_t> take();
    // Takes messages until `count` have arrived or the timeout passes; returns them all.
    std::vector<std::uint32_t> take_at_least(std::size_t count,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    std::uint8_t* rdram_;
    std::uint32_t mq_;
};

// Makes the calling thread a game thread (delivery runs on game threads only).
void become_game_thread();

}  // namespace ostrel_test
