// Link records against recording handler routines, with the world's link table, its
// persistent bits and group counters in a small level-data fixture.

#include <initializer_list>
#include <vector>

#include "../../core/list_records.hpp"
#include "../large_records.hpp"
#include "../link_records.hpp"
#include "../world_records.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace lk = game::link_record;
namespace w = game::world;
using w::record;

// Guest addresses of the fixture's tables. SetUp and link() write the object array, key table,
// link records and handler table here, and build_level_data writes the level data, bitmap and
// counters.
constexpr std::uint32_t array = 0x80600000;
constexpr std::uint32_t keys = 0x80610000;
constexpr std::uint32_t links = 0x80611000;
constexpr std::uint32_t handler_table = 0x80612000;
constexpr std::uint32_t level_data = 0x80620000;
constexpr std::uint32_t bitmap = 0x80628000;
constexpr std::uint32_t counters = 0x80629000;
// Handler addresses that only exist as fakes. SetUp stores them as the two words of handler slot 1
// for `kind`.
constexpr std::uint32_t object_routine = 0x00270000;
constexpr std::uint32_t record_routine = 0x00270100;
// `kind` gets a handler table in SetUp. This fixture never writes a kind_table entry for
// `kind_without_table`.
constexpr std::uint8_t kind = 3;
constexpr std::uint8_t kind_without_table = 4;
// The event mask link() stores in every record and spawn() raises.
// OtherEventsAndPooledObjectsFireNothing passes 0x8 to show that a non-matching event fires
// nothing.
constexpr std::uint32_t links_event = 0x4;

// One logged handler call. The record-form fake logs only its first argument and leaves a1 and a2
// zero.
struct Call {
    std::uint32_t routine, a0, a1, a2;
};

class LinkTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        put_u32(record + w::object_array, array);
        put_u32(record + w::object_count, 8);
        put_u32(record + w::object_link_keys, keys);
        put_u32(record + w::object_links, links);
        put_u32(record + w::current_area, 0);
        build_level_data();
        // The kind table is indexed in 4-byte words by kind. Handler slot 1 sits 8 bytes in, which
        // matches the `entry` value 1 that link() writes, and it holds the object-form routine
        // first and the record-form routine second.
        put_u32(lk::kind_table + 4 * kind, handler_table);
        put_u32(handler_table + 8 * 1, object_routine);
        put_u32(handler_table + 8 * 1 + 4, record_routine);
        // The tests expect the object form to receive the object, the object plus 0x180, and the
        // link record.
        fake_at(object_routine, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({object_routine, vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        });
        fake_at(record_routine, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({record_routine, vexo::arg_u32(c, 0), 0, 0});
        });
    }

    // chunk_ptr(block, i) = entries[i].
    void put_chunks(std::uint32_t block, std::initializer_list<std::uint32_t> entries) {
        // The block starts with a count word followed by offsets from the block's own start. For
        // example, put_chunks(primary, {levels, counter_block}) writes 2, 0x100 and 0x400.
        put_u32(block, static_cast<std::uint32_t>(entries.size()));
        std::uint32_t i = 1;
        for (std::uint32_t e : entries) put_u32(block + 4 * i++, e - block);
    }
    // Primary flag block: level 0 with its three sets (set 2 holds `bitmap`), and the group
    // counters at `counters`.
    void build_level_data() {
        // The blocks sit 0x100 bytes apart inside level_data, clear of bitmap and counters.
        const std::uint32_t primary = level_data, levels = level_data + 0x100, level0 = level_data + 0x200;
        const std::uint32_t set = level_data + 0x300, counter_block = level_data + 0x400;
        put_u32(record + w::persistent_block, primary);
        put_chunks(primary, {levels, counter_block});
        put_chunks(levels, {level0});
        // All three sets of level 0 are one block, so every flag set resolves to the same
        // `bitmap`. LevelBitsChangeOnlyTheirOwnBit relies on this.
        put_chunks(level0, {set, set, set});
        put_chunks(set, {set, bitmap});
        put_chunks(counter_block, {counter_block, counters});
    }

    // Link record i of object index `target` answering `mask`; the table keys follow the records.
    std::uint32_t link(std::uint32_t i, std::uint32_t target, std::uint8_t flags = 0, std::uint8_t group = 0,
                       std::uint8_t record_kind = kind) {
        // Record i sits at links + lk::size * i. The key at the same index equals the target, so
        // the key table is sorted only while targets are added in non-decreasing order.
        const std::uint32_t r = links + lk::size * i;
        put_u32(keys + 4 * i, target);
        put_u32(r + lk::event_mask, links_event);
        put_u16(r + lk::target, static_cast<std::uint16_t>(target));
        put_u8(r + lk::flags, flags);
        put_u8(r + lk::group, group);
        put_u8(r + lk::kind, record_kind);
        // Selects handler slot 1, the only one SetUp fills.
        put_u8(r + lk::entry, 1);
        // Record i owns persistent bit i + 9: record 0 owns bit 9 (byte 1, mask 0x02) and record 1
        // owns bit 10.
        put_u8(r + lk::persistent_bit, static_cast<std::uint8_t>(i + 9));
        // The link count becomes i + 1, so records must be added in increasing index order. Adding
        // a lower index afterwards shrinks the count.
        put_u32(record + w::object_link_count, i + 1);
        return r;
    }
    std::uint32_t array_object(std::uint32_t i) const { return array + game::object::size * i; }
    void spawn(std::uint32_t target) { call(game::objlink_spawn, {array_object(target), links_event, 0}); }
    // Reads the bit little-endian within each byte. For example, bit 9 is byte 1, shift 1.
    bool persistent_bit(std::uint32_t bit) const { return (u8_at(bitmap + bit / 8) >> (bit & 7) & 1) != 0; }

    std::vector<Call> calls;
};

TEST_F(LinkTest, ANonRepeatableRecordFiresOnceARepeatableOneEveryTime) {
    put_u32(record + w::play_state, w::state_play);  // outside play mode fired records are skipped
    const std::uint32_t once = link(0, 2);
    // Both records target object 2. Only the second carries lk::repeatable.
    const std::uint32_t again = link(1, 2, lk::repeatable);
    spawn(2);
    spawn(2);
    // Two spawns fire the non-repeatable record once and the repeatable one twice, which gives
    // three calls in record order.
    ASSERT_EQ(calls.size(), 3u);
    for (const Call& c : calls) {
        EXPECT_EQ(c.routine, object_routine);
        EXPECT_EQ(c.a0, array_object(2));
        EXPECT_EQ(c.a1, array_object(2) + 0x180);
    }
    EXPECT_EQ(calls[0].a2, once);
    EXPECT_EQ(calls[1].a2, again);
    EXPECT_EQ(calls[2].a2, again);
    // After firing, the non-repeatable record carries fired, matched and spent together.
    EXPECT_EQ(u8_at(once + lk::flags) & (lk::fired | lk::matched | lk::spent), lk::fired | lk::matched | lk::spent);
    EXPECT_TRUE(persistent_bit(9));
    EXPECT_TRUE(persistent_bit(10));
}

TEST_F(LinkTest, OtherEventsAndPooledObjectsFireNothing) {
    link(0, 2);
    // Event 0x8 is not in the record's mask 0x4.
    call(game::objlink_spawn, {array_object(2), 0x8, 0});
    // With the pooled flag set, even the matching event fires nothing, and the record's flags stay
    // zero.
    put_u32(array_object(2) + game::object::flags, game::object::flag_pooled);
    spawn(2);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(u8_at(links + lk::flags), 0u);
}

TEST_F(LinkTest, AKindWithoutHandlersIsStillMarkedFired) {
    // A kind with no handler table makes no call. The record is still marked fired and its
    // persistent bit is set.
    const std::uint32_t r = link(0, 1, 0, 0, kind_without_table);
    spawn(1);
    EXPECT_TRUE(calls.empty());
    EXPECT_NE(u8_at(r + lk::flags) & lk::fired, 0);
    EXPECT_TRUE(persistent_bit(9));
}

TEST_F(LinkTest, ATargetOutsideTheAreaRunsOnlyTheRecordForm) {
    const std::uint32_t r = link(0, 1);
    // Area 5 differs from the world's current_area 0, so only the record-form routine runs, and it
    // receives the record itself.
    put_u16(r + lk::area, 5);
    spawn(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].routine, record_routine);
    EXPECT_EQ(calls[0].a0, r);
}

TEST_F(LinkTest, AGroupOfThreeAttachesOnTheThirdMember) {
    constexpr std::uint8_t group = 6;
    // The group counter starts at the group size. Each member's spawn counts it down, and the
    // third member's spawn runs all three handlers in record order and leaves 0.
    put_u8(counters + group, 3);
    for (std::uint32_t i = 0; i < 3; ++i) link(i, i, 0, group);
    spawn(0);
    spawn(1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(u8_at(counters + group), 1u);
    spawn(2);
    ASSERT_EQ(calls.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(calls[i].a2, links + lk::size * i);
    EXPECT_EQ(u8_at(counters + group), 0u);
}

TEST_F(LinkTest, OutsidePlayModeARecordWithItsBitSetIsSkipped) {
    // A play_state of 2 is not state_play. With record 0's bit 9 already set, the spawn makes no
    // call and leaves the flags as written.
    put_u32(record + w::play_state, 2);
    const std::uint32_t r = link(0, 1, lk::repeatable);
    put_u8(bitmap + 1, 0x02);  // bit 9
    spawn(1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(u8_at(r + lk::flags), lk::repeatable);
}

TEST_F(LinkTest, DeferredRecordsWaitForTheirTimerInPlayMode) {
    constexpr std::uint32_t nodes = 0x80630000;
    const std::uint32_t pending = record + w::pending_links;
    const std::uint32_t free_nodes = record + w::free_pending_links;
    // The pending list starts empty. The free list gets one node, so the first deferred record can
    // start a timer.
    call(game::list_init, {pending, 0, 4});
    call(game::list_init, {free_nodes, 0, 4});
    call(game::list_push_back, {free_nodes, nodes});
    put_u32(record + w::play_state, w::state_play);
    // The timings below rest on these two stored constants: the record value 0x3F80 becomes a
    // timer of 2.0, and the timer reaches zero on the second update.
    put_f64(0x800FAF88, 2.0);
    put_f32(0x80104E78, 1.0f);
    const std::uint32_t r = link(0, 1, lk::deferred);
    put_u16(r + lk::value, 0x3F80);  // 1.0, scaled to 2.0

    spawn(1);
    EXPECT_TRUE(calls.empty());
    // The node's timer is stored at offset 0x0C. The spawn starts this timer instead of calling
    // the handler.
    EXPECT_EQ(f32_at(nodes + 0x0C), 2.0f);
    call(game::scene_timers_update, {record});
    EXPECT_TRUE(calls.empty());
    call(game::scene_timers_update, {record});  // exactly 0 fires
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].a2, r);
    // Once it fires, the node goes back to the head of the free list.
    EXPECT_EQ(u32_at(free_nodes + game::intrusive_list::head), nodes);
}

TEST_F(LinkTest, StartingATimerWithoutAFreeNodeRunsTheOldest) {
    constexpr std::uint32_t node = 0x80630000;
    const std::uint32_t pending = record + w::pending_links;
    call(game::list_init, {pending, 0, 4});
    call(game::list_init, {record + w::free_pending_links, 0, 4});
    // No free node exists and one pending node already holds `oldest` at offset 0x08.
    call(game::list_push_back, {pending, node});
    const std::uint32_t oldest = link(0, 1);
    const std::uint32_t newest = link(1, 1);
    put_u32(node + 0x08, oldest);
    // Starting a timer for `newest` runs the oldest pending record right away and reuses its node
    // for `newest`.
    call(game::link_timer_start, {record, newest});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].a2, oldest);
    EXPECT_EQ(u32_at(node + 0x08), newest);
}

TEST_F(LinkTest, RangeLookupFindsTheRunOfEqualKeys) {
    constexpr std::uint32_t out = 0x80640000;
    const std::uint32_t key_values[] = {3, 5, 5, 5, 9};
    // Keys 3, 5, 5, 5, 9. The expected addresses imply a record size of 24, so index 1 is links +
    // 24 and index 4 is links + 96.
    for (std::uint32_t i = 0; i < 5; ++i) put_u32(keys + 4 * i, key_values[i]);
    put_u32(record + w::key_link_keys, keys);
    put_u32(record + w::key_links, links);
    put_u32(record + w::key_link_count, 5);
    const std::tuple<std::uint16_t, std::uint32_t, std::uint32_t> cases[] = {
        {5, links + 24, 3}, {4, 0, 0}, {9, links + 96, 1}};
    for (auto [key, first, count] : cases) {
        // The id is passed by address as a 16-bit value at out + 0x10.
        put_u16(out + 0x10, key);
        call(game::link_range_by_id, {record, out + 0x10, out, out + 4});
        EXPECT_EQ(u32_at(out), first);
        EXPECT_EQ(u32_at(out + 4), count);
    }
    put_u32(out, 0x1234);
    // For an address one word before the object array, the object form leaves the first-record
    // output as it was and only zeroes the count.
    call(game::link_range_by_obj, {record, array - 4, out, out + 4});
    EXPECT_EQ(u32_at(out), 0x1234u);
    EXPECT_EQ(u32_at(out + 4), 0u);
}

TEST_F(LinkTest, GroupCounterWrapsAndAnEmptyGroupIsAllMet) {
    // The counter is one byte, so decrementing a counter that holds 0 gives 255.
    call(game::scene_counter_dec, {record, 2});
    EXPECT_EQ(u8_at(counters + 2), 255u);
    // A group with no records counts as all met, so the call returns 1. One unmatched member in
    // group 7 turns the answer to 0.
    call(game::link_slot_all_met, {record, 7});
    EXPECT_EQ(v0(), 1u);
    link(0, 1, 0, 7);
    call(game::link_slot_all_met, {record, 7});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(LinkTest, SecondPlayerSoundIsRaisedInTheRecordForGood) {
    constexpr std::uint32_t large = 0x80650000;
    std::vector<std::uint32_t> played;
    // Every object's large record is the fake at `large`, whose character type the test switches
    // between calls.
    fake(game::obj_get_34,
         [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(large)); });
    fake(game::snd_req_stream_start, [&](std::uint8_t*, MipsContext* c) { played.push_back(vexo::arg_u32(c, 0)); });
    const std::uint32_t r = link(0, 1);
    // With character type 2 the stored parameter 350 is raised by 100 and written back. A later
    // call with type 1 plays the stored 450 unchanged.
    put_u16(r + lk::parameter, 350);
    put_u8(large + game::bigrec::char_type, 2);
    call(game::objlink_h_sound_obj, {array_object(1), array_object(1) + 0x180, r});
    put_u8(large + game::bigrec::char_type, 1);
    call(game::objlink_h_sound_obj, {array_object(1), array_object(1) + 0x180, r});
    EXPECT_EQ(played, (std::vector<std::uint32_t>{450, 450}));
    EXPECT_EQ(u16_at(r + lk::parameter), 450u);
}

TEST_F(LinkTest, LevelBitsChangeOnlyTheirOwnBit) {
    put_u8(bitmap + 1, 0x01);  // bit 8 already set
    // Setting bit 9 ORs mask 0x02 into byte 1 and keeps the bit 8 that was already there.
    call(game::scene_flag2_set, {record, 0, 9, 1});
    EXPECT_EQ(u8_at(bitmap + 1), 0x03u);
    for (auto [bit, expected] : {std::pair{8u, 1u}, {9u, 1u}, {10u, 0u}}) {
        call(game::scene_flag2_test, {record, 0, bit});
        EXPECT_EQ(v0(), expected) << "bit " << bit;
    }
    // Clearing bit 8 through set 1 removes it from the bitmap that set 2 wrote.
    call(game::scene_flag1_set, {record, 0, 8, 0});  // sets 1 and 2 share the fixture's bitmap
    EXPECT_EQ(u8_at(bitmap + 1), 0x02u);
}

TEST_F(LinkTest, ObjectBitsAreGuardedInState2AndForKeptTypes) {
    const std::uint32_t door = object(0, 1, 10);
    // Object 3 shares the door's type, whose type-record flags get 0x200. Object 1 gets a type of
    // its own.
    put_u32(array_object(3) + game::object::type_record, type_of(door));
    put_u32(type_of(door) + game::type_record::flags, 0x200);
    put_u32(array_object(1) + game::object::type_record, type_of(object(1, 1, 10)));
    // In state_blocking the set does nothing. In play mode bit n here follows object index n:
    // object 3's 0x200 type refuses the set, and object 1's bit becomes 0x02.
    put_u32(record + w::play_state, w::state_blocking);
    call(game::scene_flag0_set, {record, 0, 1, 1});
    EXPECT_EQ(u8_at(bitmap), 0u);
    put_u32(record + w::play_state, w::state_play);
    call(game::scene_flag0_set, {record, 0, 3, 1});
    EXPECT_EQ(u8_at(bitmap), 0u);
    call(game::scene_flag0_set, {record, 0, 1, 1});
    EXPECT_EQ(u8_at(bitmap), 0x02u);
}

TEST_F(LinkTest, CounterByKeyTakesTheFirstEqualKey) {
    constexpr std::uint32_t key_table = 0x80660000;
    put_u32(record + 0xB0, key_table);
    // Key table at record + 0xB0: the count word at +4, then keys 40, 50, 50 from +8.
    put_u32(key_table + 4, 3);
    for (std::uint32_t i = 0; i < 3; ++i) put_u32(key_table + 8 + 4 * i, i == 0 ? 40 : 50);
    put_u8(counters + 1, 7);
    put_u8(counters + 2, 9);
    // Key 50 first matches at position 1, so the call returns counters[1] = 7 and not counters[2].
    // Key 60 matches nothing and returns -1.
    call(game::scene_counter_by_key, {record, 50});
    EXPECT_EQ(s32_v0(), 7);
    call(game::scene_counter_by_key, {record, 60});
    EXPECT_EQ(s32_v0(), -1);
}

}  // namespace
}  // namespace object_test
