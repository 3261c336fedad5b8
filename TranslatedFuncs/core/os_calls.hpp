#pragma once
// The console-library calls of the core services, each one call with the console's ABI.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::os {

inline constexpr std::uint32_t block = 1;
inline constexpr std::uint32_t no_block = 0;

// OSMesgQueue: its size and the word that counts the messages it holds.
inline constexpr std::uint32_t mesg_queue_size = 0x18;
inline constexpr std::uint32_t mesg_queue_valid_count = 0x08;

// A one-slot reply queue in a caller's stack frame: the queue, its slot and a word for
// the message received.
namespace reply_frame {
inline constexpr std::uint32_t queue = 0;
inline constexpr std::uint32_t slot = mesg_queue_size;
inline constexpr std::uint32_t message = mesg_queue_size + 4;
inline constexpr std::uint32_t size = mesg_queue_size + 8;
}  // namespace reply_frame

void create_queue(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mq, std::uint32_t slots, std::int32_t count);
std::int32_t send(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mq, std::uint32_t message, std::uint32_t flag);
std::int32_t jam(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mq, std::uint32_t message, std::uint32_t flag);
// A blocking receive; `out` is the game address of the message word, or 0 to discard.
void receive(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mq, std::uint32_t out);
void create_and_start_thread(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t thread, std::uint32_t id,
                             std::uint32_t entry, std::uint32_t argument, std::uint32_t stack_top,
                             std::int32_t priority);
void set_thread_priority(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t thread, std::int32_t priority);
// __osDisableInt; the result goes back to restore_interrupts.
std::uint32_t disable_interrupts(std::uint8_t* rdram, MipsContext* ctx);
void restore_interrupts(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mask);

}  // namespace game::os
