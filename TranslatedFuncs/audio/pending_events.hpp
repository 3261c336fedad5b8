#pragma once
// What the players do with their event queues beyond the queue's own functions: events
// built in a frame on the game stack and posted, and walks over the pending items that
// take some of them out.

#include <cstdint>

#include "calls.hpp"
#include "vexo/mips_context.hpp"

namespace game::al {

// Interrupts masked for the life of a scope, as the queue's own functions mask them. The
// console's mask routine is empty here, so the remembered mask is whatever v0 held.
class IntMask {
public:
    IntMask(std::uint8_t* rdram, MipsContext* ctx);
    ~IntMask();
    IntMask(const IntMask&) = delete;
    IntMask& operator=(const IntMask&) = delete;

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t mask_;
};

// A 16-byte event in the caller's frame, zeroed but for its kind; post() copies it into a
// queue (alEvtqPostEvent).
class EventBuilder {
public:
    EventBuilder(std::uint8_t* rdram, MipsContext* ctx, std::int16_t type);
    // Game address of the event's byte at `offset`.
    std::uint32_t at(std::uint32_t offset) const { return frame_.at(offset); }
    void post(std::uint32_t queue, std::int32_t delta);

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
    StackFrame frame_;
};

std::uint32_t first_pending(const std::uint8_t* rdram, std::uint32_t queue);
std::uint32_t next_item(const std::uint8_t* rdram, std::uint32_t item);
std::int32_t item_delta(const std::uint8_t* rdram, std::uint32_t item);
void set_item_delta(std::uint8_t* rdram, std::uint32_t item, std::int32_t delta);
std::int16_t item_type(const std::uint8_t* rdram, std::uint32_t item);
// Game address of the event held by an item.
std::uint32_t item_event(std::uint32_t item);

// Unlinks a pending item, handing its delta to the item after it (its due time stays).
void unlink_pending(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t item);
// The same, then the item goes to the head of the queue's free list.
void drop_pending(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t queue, std::uint32_t item);

}  // namespace game::al
