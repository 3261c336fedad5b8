#pragma once
// The console's message queues (OSMesgQueue records in RDRAM) for game threads, and the
// cross-thread queue through which host threads post messages to them.

#include <cstdint>

namespace ostrel {

// OSMesgQueue fields, as offsets from the record's game address (32-bit words).
namespace os_mesg_queue {
inline constexpr std::uint32_t mtqueue = 0x00;     // thread queue of receivers waiting for a message
inline constexpr std::uint32_t fullqueue = 0x04;   // thread queue of senders waiting for room
inline constexpr std::uint32_t validCount = 0x08;  // s32: messages in the ring
inline constexpr std::uint32_t first = 0x0C;       // s32: index of the oldest message
inline constexpr std::uint32_t msgCount = 0x10;    // s32: ring capacity
inline constexpr std::uint32_t msg = 0x14;         // u32: game address of the ring of msgCount words
}  // namespace os_mesg_queue

// Who posts an external message; also its bit in the re-queue mask.
enum class MessageSource : std::uint32_t { Timer = 0, SP = 1, SI = 2, AI = 3, VI = 4, PI = 5, DP = 6 };
inline constexpr int message_source_count = 7;

// The console's blocking flag: 1 blocks, every other value does not.
inline constexpr std::uint32_t mesg_block = 1;

// osSendMesg / osJamMesg / osRecvMesg cores: 0 on success, -1 when non-blocking and
// full (empty). From a host thread that is not a game thread, send and jam post the
// message externally and return 0.
std::int32_t send_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t msg, std::uint32_t flag);
std::int32_t jam_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t msg, std::uint32_t flag);
std::int32_t recv_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t msg_out, std::uint32_t flag);

// Ring cores, run by the thread that holds the run token. msg_out 0 discards.
bool mesg_queue_send(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t msg, bool jam, bool block);
bool mesg_queue_recv(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t msg_out, bool block);

// Any host thread. Records posted by one host thread are delivered in their order.
void enqueue_external_message(std::uint32_t mq, std::uint32_t msg, bool jam, MessageSource source);

// Game threads only: delivers everything queued now. A message that meets a full ring
// waits for a later delivery when its source's re-queue flag is set, else it is dropped.
void deliver_external_messages(std::uint8_t* rdram);
// The idle loop only: delivers waiting messages that fit now; when none does, blocks
// until one new record arrives and delivers it.
void wait_for_external_message(std::uint8_t* rdram);

void set_message_requeue_flags(const bool (&flags)[message_source_count]);

}  // namespace ostrel
