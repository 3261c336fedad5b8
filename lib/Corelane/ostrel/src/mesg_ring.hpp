#pragma once
// Ring operations shared by the message-queue cores and the delivery of external
// messages. Only the holder of the run token calls them.

#include <cstdint>

namespace ostrel {

bool ring_has_room(std::uint8_t* rdram, std::uint32_t mq);

// Stores the message (jam: in front of the oldest one, else behind the newest) and moves
// the first waiting receiver to the run queue. The ring must have room.
void place_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t msg, bool jam);

// Posts a send or jam of a host thread that is not a game thread, never re-queued.
void post_host_message(std::uint32_t mq, std::uint32_t msg, bool jam);

}  // namespace ostrel
