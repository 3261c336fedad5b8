/*
 * Lays out an OSMesgQueue record in RDRAM with its ring placed right after the 0x18-byte record,
 * and drains it for tests. take first delivers any pending external messages into RDRAM, then
 * reads from first onward and marks the queue empty. take_at_least keeps calling take until enough
 * messages have been gathered or a timeout passes.
 */
#include "message_ring.hpp"

#include <thread>

#include "ostrel/messages.hpp"
#include "ostrel/threads.hpp"
#include "vexo/memory.hpp"

namespace ostrel_test {

namespace {
// OSMesgQueue words.
constexpr std::uint32_t valid_count = 0x08;
constexpr std::uint32_t first = 0x0C;
constexpr std::uint32_t msg_count = 0x10;
constexpr std::uint32_t msg = 0x14;
constexpr std::uint32_t record_size = 0x18;
}  // namespace

MessageRing::MessageRing(std::uint8_t* rdram, std::uint32_t mq, std::int32_t capacity) : rdram_(rdram), mq_(mq) {
    // Zeroes the whole record, leaving the queue empty with first at 0.
    vexo::fill_rdram(rdram, mq, 0, record_size);
    vexo::store_u32(rdram, mq + msg_count, static_cast<std::uint32_t>(capacity));
    // The ring starts right after the record, so the capacity's words follow at mq + 0x18.
    vexo::store_u32(rdram, mq + msg, mq + record_size);
}

std::vector<std::uint32_t> MessageRing::take() {
    // Messages posted from other threads reach the queue in RDRAM only after this delivery.
    ostrel::deliver_external_messages(rdram_);
    const std::uint32_t count = vexo::load_u32(rdram_, mq_ + valid_count);
    const std::uint32_t capacity = vexo::load_u32(rdram_, mq_ + msg_count);
    const std::uint32_t ring = vexo::load_u32(rdram_, mq_ + msg);
    std::uint32_t index = vexo::load_u32(rdram_, mq_ + first);
    std::vector<std::uint32_t> messages;
    for (std::uint32_t i = 0; i < count; ++i) {
        messages.push_back(vexo::load_u32(rdram_, ring + 4 * index));
        // Wraps at capacity: with first 3, capacity 4 and 2 messages, it reads index 3, then 0,
        // and leaves first at 1.
        index = (index + 1) % capacity;
    }
    vexo::store_u32(rdram_, mq_ + valid_count, 0);
    vexo::store_u32(rdram_, mq_ + first, index);
    return messages;
}

std::vector<std::uint32_t> MessageRing::take_at_least(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::uint32_t> messages;
    while (true) {
        for (std::uint32_t message : take()) messages.push_back(message);
        // Returns what it has gathered once the deadline passes, so the result can be shorter than
        // count.
        if (messages.size() >= count || std::chrono::steady_clock::now() >= deadline) return messages;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void become_game_thread() { ostrel::mark_current_thread_as_game_thread(); }

}  // namespace ostrel_test
