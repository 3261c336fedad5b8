// The players' event queue: posting in order of due time, taking, and flushing.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "audio_test.hpp"
#include "game/functions.hpp"
#include "records.hpp"

namespace audio_test {
namespace {

using namespace game::evtq;

// Tests drive the emulated queue routines through call() on fixed guest addresses: a queue record,
// an item array, and one 16-byte event buffer each for input and output. The fixture's helpers
// write an event into the input buffer and post it with a delta, and read the pending and free
// lists back by following each item's first word from the queue record until a zero. Each test or
// case starts with make(), which re-initialises the queue over the same item array, so nothing
// from an earlier case carries over. Expected lists are (kind, delta) pairs, where each delta
// counts from the item before it and the first one counts from now.
constexpr std::uint32_t queue = 0x80100000;
constexpr std::uint32_t items = 0x80100100;
constexpr std::uint32_t event_in = 0x80100800;
constexpr std::uint32_t event_out = 0x80100810;

// One pending item as pending() reads it: the kind from the event's first halfword and the item's
// delta. Defaulted equality lets whole lists be compared with EXPECT_EQ.
struct QueuedEvent {
    std::int16_t type;
    std::int32_t delta;
    bool operator==(const QueuedEvent&) const = default;
};

class EventQueueTest : public AudioTest {
protected:
    // Links `count` items of the array into the free list and empties the pending list. Calling it
    // again on the same addresses resets the queue.
    void make(std::int32_t count) { call(game::alEvtqNew, {queue, items, count}); }

    // Every one of the 16 event bytes gets a value: bytes 2-3 the fixed 0xABCD, and the words at
    // 4, 8 and 12 get payload, its complement and payload times 3. That lets a reader tell that
    // all 16 bytes were copied.
    void post(std::int16_t type, std::int32_t delta, std::uint32_t payload = 0) {
        put_u16(event_in + event::type, static_cast<std::uint16_t>(type));
        put_u16(event_in + 2, 0xABCD);
        put_u32(event_in + event::msg, payload);
        put_u32(event_in + 8, ~payload);
        put_u32(event_in + 12, payload * 3);
        call(game::alEvtqPostEvent, {queue, event_in, delta});
    }

    std::vector<QueuedEvent> pending() const {
        std::vector<QueuedEvent> list;
        // An item's first word is its next link, and zero ends the list. For example, after
        // posting kinds 1 and 2 both at 100, this yields {1, 100}, {2, 0}.
        for (std::uint32_t item = u32_at(queue + event_queue::allocList); item != 0; item = u32_at(item)) {
            list.push_back({s16_at(item + event_list_item::evt + event::type), s32_at(item + event_list_item::delta)});
        }
        return list;
    }

    std::size_t free_count() const {
        std::size_t n = 0;
        // Counts the free items the same way. A post, a take or a flush should move each item
        // between this list and the pending one, never lose it.
        for (std::uint32_t item = u32_at(queue + event_queue::freeList); item != 0; item = u32_at(item)) ++n;
        return n;
    }
};

TEST_F(EventQueueTest, NewLinksTheItemsFromLastToFirstIntoTheFreeList) {
    // The queue record is filled with ones first, so each zero expected below shows that alEvtqNew
    // wrote that word.
    for (std::uint32_t i = 0; i < event_queue::size; i += 4) put_u32(queue + i, 0xFFFFFFFF);
    make(3);
    // With three items the free list starts at the last one (index 2). It links to index 1, then
    // to index 0, whose link is zero.
    EXPECT_EQ(u32_at(queue + event_queue::freeList), items + 2 * event_list_item::size);
    EXPECT_EQ(u32_at(items + 2 * event_list_item::size), items + event_list_item::size);
    EXPECT_EQ(u32_at(items + event_list_item::size), items);
    EXPECT_EQ(u32_at(items), 0u);
    EXPECT_EQ(u32_at(queue + event_queue::allocList), 0u);
    // The word after allocList is cleared as well, and so is the event count.
    EXPECT_EQ(u32_at(queue + event_queue::allocList + 4), 0u);
    EXPECT_EQ(u32_at(queue + event_queue::eventCount), 0u);

    // A count of zero leaves the free list empty.
    make(0);
    EXPECT_EQ(u32_at(queue + event_queue::freeList), 0u);
}

TEST_F(EventQueueTest, PostsKeepDueTimesAsDeltasAndTiesInPostingOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::int16_t, std::int32_t>> posts;
        std::vector<QueuedEvent> expected;
    };
    // Each expected delta is relative to the item before it. For "negative delta goes first", kind
    // 2 at -20 goes ahead and kind 1 keeps 100 - (-20) = 120. In the first wrapping case, kind 1
    // keeps 0x7FFFFFF0 - (-0x100) = 0x800000F0, which reads as -0x7FFFFF10 in 32 bits. An
    // AL_EVTQ_END post always ends up last with delta 0.
    const Case cases[] = {
        {"three at the same time", {{1, 100}, {2, 100}, {3, 100}}, {{1, 100}, {2, 0}, {3, 0}}},
        {"earlier one splits the delta", {{1, 100}, {2, 50}}, {{2, 50}, {1, 50}}},
        {"equal time goes behind", {{1, 100}, {2, 100}}, {{1, 100}, {2, 0}}},
        {"end marker goes last with 0", {{1, 100}, {2, 200}, {3, game::evtq::AL_EVTQ_END}}, {{1, 100}, {2, 100}, {3, 0}}},
        {"end marker into an empty queue", {{3, game::evtq::AL_EVTQ_END}}, {{3, 0}}},
        {"negative delta goes first", {{1, 100}, {2, -20}}, {{2, -20}, {1, 120}}},
        // Deltas are 32-bit and wrap as the console's arithmetic does.
        {"early event before a far one wraps its delta", {{1, 0x7FFFFFF0}, {2, -0x100}}, {{2, -0x100}, {1, -0x7FFFFF10}}},
        {"most negative before the largest", {{1, 0x7FFFFFFE}, {2, INT32_MIN}}, {{2, INT32_MIN}, {1, -2}}},
        {"the rest wraps while walking", {{1, INT32_MIN}, {2, 0x7FFFFFF0}}, {{1, INT32_MIN}, {2, -16}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(8);
        for (const auto& [type, delta] : c.posts) post(type, delta);
        EXPECT_EQ(pending(), c.expected);
        // Each post takes one of the eight free items.
        EXPECT_EQ(free_count(), 8 - c.posts.size());
    }
}

TEST_F(EventQueueTest, NextEventTakesTheFirstWithItsDeltaAndCopiesAllSixteenBytes) {
    make(4);
    post(7, 30, 0x11223344);
    post(8, 40, 0x55667788);
    // The last output word is cleared so that the copy of bytes 12-15 can be seen.
    put_u32(event_out + 12, 0);

    call(game::alEvtqNextEvent, {queue, event_out});
    // v0 is the taken item's delta. The item left keeps 40 - 30 = 10, which the second take
    // returns.
    EXPECT_EQ(v0(), 30u);
    EXPECT_EQ(s16_at(event_out), 7);
    EXPECT_EQ(u16_at(event_out + 2), 0xABCDu);
    EXPECT_EQ(u32_at(event_out + 4), 0x11223344u);
    EXPECT_EQ(u32_at(event_out + 8), ~0x11223344u);
    EXPECT_EQ(u32_at(event_out + 12), 0x11223344u * 3);
    EXPECT_EQ(pending(), (std::vector<QueuedEvent>{{8, 10}}));
    // The taken item goes back to the free list, so three of four are free.
    EXPECT_EQ(free_count(), 3u);

    call(game::alEvtqNextEvent, {queue, event_out});
    EXPECT_EQ(v0(), 10u);
    EXPECT_EQ(s16_at(event_out), 8);
}

TEST_F(EventQueueTest, AnEmptyQueueYieldsKindMinusOneAndDeltaZeroTouchingOnlyTheKind) {
    make(2);
    // The output is filled with a pattern first. Only the first halfword may change, to kind -1,
    // and the checks after it see the pattern still in place.
    for (std::uint32_t i = 0; i < 16; i += 4) put_u32(event_out + i, 0x12345678);
    call(game::alEvtqNextEvent, {queue, event_out});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u16_at(event_out), 0xFFFFu);
    EXPECT_EQ(u16_at(event_out + 2), 0x5678u);
    EXPECT_EQ(u32_at(event_out + 4), 0x12345678u);
}

TEST_F(EventQueueTest, APostWithNoFreeItemChangesNothing) {
    make(1);
    post(1, 10);
    // With the only item in use, this post is dropped. The pending item stays as it was, even
    // though the new event would have been due earlier.
    post(2, 5);
    EXPECT_EQ(pending(), (std::vector<QueuedEvent>{{1, 10}}));
    EXPECT_EQ(free_count(), 0u);
}

TEST_F(EventQueueTest, FlushTypeRemovesOneKindAndKeepsTheOthersDueTimes) {
    make(6);
    post(0, 10);
    post(2, 15);
    post(0, 22);
    post(2, 23);
    // Due times 10, 15, 22 and 23 give the deltas 10, 5, 7 and 1.
    ASSERT_EQ(pending(), (std::vector<QueuedEvent>{{0, 10}, {2, 5}, {0, 7}, {2, 1}}));
    call(game::alEvtqFlushType, {queue, 0});
    // Kind 2 was due at 15 and 23, so it is left with deltas 15 and 8. The deltas of the removed
    // items are added into the items that follow them.
    EXPECT_EQ(pending(), (std::vector<QueuedEvent>{{2, 15}, {2, 8}}));
    EXPECT_EQ(free_count(), 4u);

    // The kind is compared as s16: 0xFFFF0002 names kind 2.
    call(game::alEvtqFlushType, {queue, static_cast<std::int64_t>(0xFFFF0002)});
    // Given as 0xFFFF0002, kind 2 still matches and takes the last two items, so all six are free.
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(free_count(), 6u);
}

TEST_F(EventQueueTest, FlushEmptiesThePendingList) {
    make(3);
    post(1, 10);
    post(2, 20);
    call(game::alEvtqFlush, {queue});
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(free_count(), 3u);
    // After a flush the queue takes posts again, starting from an empty list.
    post(3, 5);
    EXPECT_EQ(pending(), (std::vector<QueuedEvent>{{3, 5}}));
}

TEST_F(EventQueueTest, EveryOperationMasksInterruptsAndRestoresTheMask) {
    make(2);
    std::vector<std::uint32_t> masks;
    // Records the mask each call asks for and returns 0x55 as the previous mask. Restoring it
    // therefore shows up as a call with 0x55.
    fake(game::osSetIntMask, [&](std::uint8_t*, MipsContext* ctx) {
        masks.push_back(static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a0]));
        ctx->gpr[vexo::reg::v0] = 0x55;
    });
    post(1, 10);
    call(game::alEvtqNextEvent, {queue, event_out});
    call(game::alEvtqFlush, {queue});
    call(game::alEvtqFlushType, {queue, 1});
    call(game::alEvtqNextEvent, {queue, event_out});  // empty
    post(1, 10);
    post(1, 10);
    post(1, 10);  // no free item
    const std::vector<std::uint32_t> pair = {1, 0x55};
    std::vector<std::uint32_t> expected;
    // Eight operations are run: four posts, two takes, a flush and a flush by kind. The empty take
    // and the dropped post are included. Each one is expected to mask with 1 and then restore
    // 0x55.
    for (int i = 0; i < 8; ++i) expected.insert(expected.end(), pair.begin(), pair.end());
    EXPECT_EQ(masks, expected);
}

}  // namespace
}  // namespace audio_test
