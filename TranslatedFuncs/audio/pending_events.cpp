/*
 * Implements the header's helpers directly on RDRAM. IntMask brackets a scope with two
 * osSetIntMask calls. EventBuilder zeroes an event in a stack frame and posts it through
 * alEvtqPostEvent. The item accessors read and write links, deltas and kinds at their record
 * offsets. unlink_pending and drop_pending take a pending item out while adding its delta to its
 * successor, so every later item keeps its due time.
 */
#include "pending_events.hpp"

#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/memory.hpp"

namespace game::al {

using namespace evtq;

IntMask::IntMask(std::uint8_t* rdram, MipsContext* ctx) : rdram_(rdram), ctx_(ctx) {
    // Passes 1 and keeps what the call returns; the destructor passes that value back.
    mask_ = call(rdram_, ctx_, osSetIntMask, {1});
}

IntMask::~IntMask() { call(rdram_, ctx_, osSetIntMask, {mask_}); }

EventBuilder::EventBuilder(std::uint8_t* rdram, MipsContext* ctx, std::int16_t type)
    : rdram_(rdram), ctx_(ctx), frame_(ctx, event::size) {
    // Zeroes the event::size bytes one word at a time, then writes the kind at its offset.
    for (std::uint32_t offset = 0; offset < event::size; offset += 4) vexo::store_u32(rdram_, at(offset), 0);
    vexo::store_u16(rdram_, at(event::type), static_cast<std::uint16_t>(type));
}

void EventBuilder::post(std::uint32_t queue, std::int32_t delta) {
    call(rdram_, ctx_, alEvtqPostEvent, {queue, at(0), static_cast<std::uint32_t>(delta)});
}

std::uint32_t first_pending(const std::uint8_t* rdram, std::uint32_t queue) {
    return vexo::load_u32(rdram, queue + event_queue::allocList + link::next);
}

std::uint32_t next_item(const std::uint8_t* rdram, std::uint32_t item) { return vexo::load_u32(rdram, item + link::next); }

std::int32_t item_delta(const std::uint8_t* rdram, std::uint32_t item) {
    return vexo::load_s32(rdram, item + event_list_item::delta);
}

void set_item_delta(std::uint8_t* rdram, std::uint32_t item, std::int32_t delta) {
    vexo::store_u32(rdram, item + event_list_item::delta, static_cast<std::uint32_t>(delta));
}

std::int16_t item_type(const std::uint8_t* rdram, std::uint32_t item) {
    return vexo::load_s16(rdram, item_event(item) + event::type);
}

std::uint32_t item_event(std::uint32_t item) { return item + event_list_item::evt; }

void unlink_pending(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t item) {
    const std::uint32_t next = next_item(rdram, item);
    if (next != 0) {
        // Wrapping 32-bit sum: an item with delta 10 before one with delta 5 leaves the next item
        // at 15, due when it was before.
        set_item_delta(rdram, next, static_cast<std::int32_t>(static_cast<std::uint32_t>(item_delta(rdram, next)) +
                                                              static_cast<std::uint32_t>(item_delta(rdram, item))));
    }
    call(rdram, ctx, alUnlink, {item});
}

void drop_pending(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t queue, std::uint32_t item) {
    unlink_pending(rdram, ctx, item);
    call(rdram, ctx, alLink, {item, queue + event_queue::freeList});
}

}  // namespace game::al
