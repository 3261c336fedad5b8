// The players' event queues: a fixed pool of items moving between a free list and a
// pending list kept in order of due time, each item holding its time from the one before.

#include "calls.hpp"
#include "pending_events.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace evtq;
namespace link = al::link;
using al::call;
using al::IntMask;

namespace {

std::uint32_t first_of(const std::uint8_t* rdram, std::uint32_t head) { return vexo::load_u32(rdram, head + link::next); }

std::int32_t delta_of(const std::uint8_t* rdram, std::uint32_t item) { return vexo::load_s32(rdram, item + event_list_item::delta); }
void set_delta(std::uint8_t* rdram, std::uint32_t item, std::int32_t delta) {
    vexo::store_u32(rdram, item + event_list_item::delta, static_cast<std::uint32_t>(delta));
}

// Deltas are 32-bit and wrap, as the console's arithmetic does.
std::int32_t wrapped_difference(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t wrapped_sum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

void to_free_list(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t queue_addr, std::uint32_t item) {
    call(rdram, ctx, alUnlink, {item});
    call(rdram, ctx, alLink, {item, queue_addr + event_queue::freeList});
}

}  // namespace

// a0 queue, a1 first item of an array, a2 item count.
GAME_FUNCTION(alEvtqNew) {
    const std::uint32_t q = vexo::arg_u32(ctx, 0);
    const std::uint32_t items = vexo::arg_u32(ctx, 1);
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    for (std::uint32_t offset = 0; offset < event_queue::size; offset += 4) vexo::store_u32(rdram, q + offset, 0);
    for (std::int32_t i = 0; i < count; ++i) {
        call(rdram, ctx, alLink, {items + static_cast<std::uint32_t>(i) * event_list_item::size, q + event_queue::freeList});
    }
}

// a0 queue, a1 event record to fill; v0 = the taken item's delta. An empty queue writes
// kind -1 and returns 0.
GAME_FUNCTION(alEvtqNextEvent) {
    const std::uint32_t q = vexo::arg_u32(ctx, 0);
    const std::uint32_t evt = vexo::arg_u32(ctx, 1);
    std::int32_t delta = 0;
    {
        IntMask mask(rdram, ctx);
        const std::uint32_t item = first_of(rdram, q + event_queue::allocList);
        if (item != 0) {
            call(rdram, ctx, alUnlink, {item});
            call(rdram, ctx, alCopy, {item + event_list_item::evt, evt, event::size});
            call(rdram, ctx, alLink, {item, q + event_queue::freeList});
            delta = delta_of(rdram, item);
        } else {
            vexo::store_u16(rdram, evt + event::type, 0xFFFF);
        }
    }
    vexo::return_s32(ctx, delta);
}

// a0 queue, a1 event (16 bytes), a2 delta from now. The event goes behind every pending
// event due at or before its time; AL_EVTQ_END puts it last with delta 0. Without a free
// item the event is dropped.
GAME_FUNCTION(alEvtqPostEvent) {
    const std::uint32_t q = vexo::arg_u32(ctx, 0);
    const std::uint32_t evt = vexo::arg_u32(ctx, 1);
    const auto delta = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    IntMask mask(rdram, ctx);

    const std::uint32_t item = first_of(rdram, q + event_queue::freeList);
    if (item == 0) return;
    call(rdram, ctx, alUnlink, {item});
    call(rdram, ctx, alCopy, {evt, item + event_list_item::evt, event::size});

    const bool at_end = delta == AL_EVTQ_END;
    std::int32_t rest = delta;
    for (std::uint32_t node = q + event_queue::allocList;;) {
        const std::uint32_t following = first_of(rdram, node);
        if (following == 0) {
            set_delta(rdram, item, at_end ? 0 : rest);
            call(rdram, ctx, alLink, {item, node});
            return;
        }
        const std::int32_t following_delta = delta_of(rdram, following);
        if (rest < following_delta) {
            set_delta(rdram, item, rest);
            set_delta(rdram, following, wrapped_difference(following_delta, rest));
            call(rdram, ctx, alLink, {item, node});
            return;
        }
        rest = wrapped_difference(rest, following_delta);
        node = following;
    }
}

// a0 queue: every pending item back to the free list.
GAME_FUNCTION(alEvtqFlush) {
    const std::uint32_t q = vexo::arg_u32(ctx, 0);
    IntMask mask(rdram, ctx);
    for (std::uint32_t item = first_of(rdram, q + event_queue::allocList); item != 0;) {
        const std::uint32_t next = first_of(rdram, item);
        to_free_list(rdram, ctx, q, item);
        item = next;
    }
}

// a0 queue, a1 kind: removes the pending items of that kind; the others keep their due
// times.
GAME_FUNCTION(alEvtqFlushType) {
    const std::uint32_t q = vexo::arg_u32(ctx, 0);
    const auto kind = static_cast<std::int16_t>(vexo::arg_u32(ctx, 1));
    IntMask mask(rdram, ctx);
    for (std::uint32_t item = first_of(rdram, q + event_queue::allocList); item != 0;) {
        const std::uint32_t next = first_of(rdram, item);
        if (vexo::load_s16(rdram, item + event_list_item::evt + event::type) == kind) {
            if (next != 0) {
                set_delta(rdram, next, wrapped_sum(delta_of(rdram, next), delta_of(rdram, item)));
            }
            to_free_list(rdram, ctx, q, item);
        }
        item = next;
    }
}

}  // namespace game
