// The world's two link tables (by object index and by 16-bit id), the operations on every
// entry of a slot, and the timers of delayed entries, whose handlers are reached through
// the function lookup.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

// Table entries are 24 bytes and array objects 872 bytes. Timer nodes are 16 bytes, with the entry
// at +8 and the time at +0xC.
constexpr std::uint32_t link_world = 0x8013DC70;
constexpr std::uint32_t table_a_keys = 0x80500000;
constexpr std::uint32_t table_b_keys = 0x80500100;
constexpr std::uint32_t table_a = 0x80501000;
constexpr std::uint32_t table_b = 0x80502000;
constexpr std::uint32_t link_objects = 0x80510000;
constexpr std::uint32_t link_object_size = 872;
constexpr std::uint32_t timer_nodes = 0x80520000;
constexpr std::uint32_t link_out = 0x80530000;  // first entry, then the count

// The record-form handler of kind 2, entry 1, at a game address of its own.
constexpr std::uint32_t handler_table = 0x80540000;
// The handler is found through two words: 0x80104D50 + 4 × kind gives handler_table, and
// handler_table + 8 × entry + 4 gives this address, where SetUp installs a fake.
constexpr std::uint32_t record_handler = 0x002FF000;
constexpr std::uint8_t handled_kind = 2;
constexpr std::uint8_t handled_entry = 1;

class LinkTableTest : public testkit::GameTest {
protected:
    // The world holds key arrays at +0x11C8 and +0x11CC, tables at +0x11D0 and +0x11D4, and an
    // object array of 10 at +0x138 and +0x140.
    void SetUp() override {
        GameTest::SetUp();
        put_u32(link_world + 0x11C8, table_a_keys);
        put_u32(link_world + 0x11CC, table_b_keys);
        put_u32(link_world + 0x11D0, table_a);
        put_u32(link_world + 0x11D4, table_b);
        put_u32(link_world + 0x138, link_objects);
        put_u32(link_world + 0x140, 10);
        put_u32(0x80104D50 + 4 * handled_kind, handler_table);
        put_u32(handler_table + 8 * handled_entry + 4, record_handler);
        put_u32(link_world + 0x1CE38, 0);
        // Records its first argument, which the tests compare against entry addresses to see which
        // entries fired.
        fake_at(record_handler, [this](std::uint8_t*, MipsContext* c) { fired.push_back(vexo::arg_u32(c, 0)); });
    }

    // Writes the keys in order and stores their count at +0x11C0 for table A or +0x11C4 for table
    // B. Every test passes keys ascending, with equal keys side by side.
    void put_keys(bool table_b_side, std::initializer_list<std::uint32_t> keys) {
        const std::uint32_t at = table_b_side ? table_b_keys : table_a_keys;
        std::uint32_t i = 0;
        for (std::uint32_t k : keys) put_u32(at + 4 * i++, k);
        put_u32(link_world + (table_b_side ? 0x11C4 : 0x11C0), i);
    }

    // An entry whose handler is the record-form routine above (its area is not the current one).
    std::uint32_t put_entry(std::uint32_t table, std::uint32_t i, std::uint8_t slot, std::uint8_t flags,
                            std::uint16_t delay = 0) {
        // Entries are 24 bytes: +0x0C delay, +0x10 flags, +0x11 slot, +0x15 handler kind, +0x16
        // handler entry.
        const std::uint32_t e = table + 24 * i;
        put_u16(e + 0x0A, 1);
        put_u16(e + 0x0C, delay);
        put_u8(e + 0x10, flags);
        put_u8(e + 0x11, slot);
        put_u8(e + 0x15, handled_kind);
        put_u8(e + 0x16, handled_entry);
        return e;
    }

    // n free timer nodes, none active.
    void put_timer_nodes(std::uint32_t n) {
        // Empties the active list (+0x11D8) and the idle list (+0x11EC), then pushes n nodes onto
        // idle. It must run before link_timer_start, which takes its nodes from these lists.
        call(game::list_init, {link_world + 0x11D8, 0, 4});
        call(game::list_init, {link_world + 0x11EC, 0, 4});
        for (std::uint32_t i = 0; i < n; ++i) call(game::list_push_back, {link_world + 0x11EC, timer_nodes + 16 * i});
    }

    std::vector<std::uint32_t> nodes_of(std::uint32_t list) const {
        std::vector<std::uint32_t> out;
        // The list's first word is its head and each node's +4 word is the next node, ending at 0.
        for (std::uint32_t n = u32_at(list); n != 0; n = u32_at(n + 4)) out.push_back(n);
        return out;
    }

    std::vector<std::uint32_t> active() const { return nodes_of(link_world + 0x11D8); }
    std::vector<std::uint32_t> idle() const { return nodes_of(link_world + 0x11EC); }

    std::vector<std::uint32_t> fired;
};

// For keys 3, 5, 5, 5, 9, id 5 starts at index 1 (table_b + 24) with count 3, and id 9 is at index
// 4 (+96). Absent ids 4 and 10 overwrite 0xCAFE with 0 and give a count of 0.
TEST_F(LinkTableTest, IdRangeIsTheRunOfEqualKeys) {
    put_keys(true, {3, 5, 5, 5, 9});
    struct Case {
        std::uint16_t id;
        std::uint32_t first, count;
    };
    for (const Case& c :
         {Case{5, table_b + 24, 3}, Case{3, table_b, 1}, Case{9, table_b + 96, 1}, Case{4, 0, 0}, Case{10, 0, 0}}) {
        put_u16(link_out + 0x10, c.id);
        put_u32(link_out, 0xCAFE);
        call(game::link_range_by_id, {link_world, link_out + 0x10, link_out, link_out + 4});
        EXPECT_EQ(u32_at(link_out), c.first) << c.id;
        EXPECT_EQ(u32_at(link_out + 4), c.count) << c.id;
    }
}

// The object's index is its offset from link_objects divided by 872. For keys 1, 4, 4, 9, index 4
// gives table_a + 24 with count 2, and index 9 gives +72. Pooled objects (0x80000 at +0x114) and
// addresses outside the 10-element array leave the first word at 0xCAFE but still write a count of
// 0.
TEST_F(LinkTableTest, ObjectRangeTakesOnlyObjectsOfTheArray) {
    put_keys(false, {1, 4, 4, 9});
    struct Case {
        const char* name;
        std::uint32_t object;
        bool pooled;
        bool searched;
        std::uint32_t first, count;
    };
    const Case cases[] = {
        {"index 4", link_objects + 4 * link_object_size, false, true, table_a + 24, 2},
        {"last element", link_objects + 9 * link_object_size, false, true, table_a + 72, 1},
        {"absent index", link_objects + 2 * link_object_size, false, true, 0, 0},
        {"pooled", link_objects + 4 * link_object_size, true, false, 0, 0},
        {"below the array", link_objects - link_object_size, false, false, 0, 0},
        {"past the last element", link_objects + 10 * link_object_size, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        put_u32(c.object + 0x114, c.pooled ? 0x80000 : 0);
        put_u32(link_out, 0xCAFE);
        put_u32(link_out + 4, 0xCAFE);
        call(game::link_range_by_obj, {link_world, c.object, link_out, link_out + 4});
        EXPECT_EQ(u32_at(link_out), c.searched ? c.first : 0xCAFEu) << c.name;
        EXPECT_EQ(u32_at(link_out + 4), c.count) << c.name;
        // The pooled case reuses the index-4 object, so its flag is cleared for the following
        // cases.
        put_u32(c.object + 0x114, 0);
    }
}

// Slot 4 is a0, a2 and b0, and firing attaches them table A first, in index order. Slot 5 fails
// all_met through a1's missing 0x40, b0 fails slot 4 until it gets 0x40, and slot 7 has no
// entries, so it counts as all met.
TEST_F(LinkTableTest, SlotOperationsVisitTableAThenTableB) {
    put_keys(false, {0, 1, 2});
    put_keys(true, {0, 1});
    const std::uint32_t a0 = put_entry(table_a, 0, 4, 0x40);
    put_entry(table_a, 1, 5, 0x00);
    const std::uint32_t a2 = put_entry(table_a, 2, 4, 0x40);
    const std::uint32_t b0 = put_entry(table_b, 0, 4, 0x00);
    put_entry(table_b, 1, 5, 0x40);

    std::vector<std::uint32_t> attached;
    fake(game::objlink_attach_entry, [&](std::uint8_t*, MipsContext* c) { attached.push_back(vexo::arg_u32(c, 0)); });
    call(game::link_slot_fire, {link_world, 4});
    EXPECT_EQ(attached, (std::vector<std::uint32_t>{a0, a2, b0}));

    struct Case {
        std::uint32_t slot, all_met;
    };
    for (const Case& c : {Case{4, 0}, Case{5, 0}, Case{7, 1}}) {
        call(game::link_slot_all_met, {link_world, c.slot});
        EXPECT_EQ(v0(), c.all_met) << "slot " << c.slot;
    }
    put_u8(b0 + 0x10, 0x40);
    call(game::link_slot_all_met, {link_world, 4});
    EXPECT_EQ(v0(), 1u);

    call(game::link_slot_disable, {link_world, 4});
    // Disabling ORs 0x20 into the flags of each slot-4 entry, so 0x40 becomes 0x60 and a1 in slot
    // 5 keeps 0x00.
    for (std::uint32_t e : {a0, a2, b0}) EXPECT_EQ(u8_at(e + 0x10), 0x60) << std::hex << e;
    EXPECT_EQ(u8_at(table_a + 24 + 0x10), 0x00) << "another slot";
}

TEST_F(LinkTableTest, TimerTakesTheEntrysDelay) {
    // The delay word is the high half of a float, so 0x3F80 is 1.0. Without flag 0x02 the node
    // stores 1.0, and with it the time follows the double set here, 30.0.
    put_f64(0x800FAF88, 30.0);
    put_timer_nodes(2);
    struct Case {
        std::uint8_t flags;
        float time;
    };
    for (const Case& c : {Case{0x00, 1.0f}, Case{0x02, 30.0f}}) {
        // Flags double as the entry index, so the two cases use entries 0 and 2. Each start puts
        // its node at the front of the active list.
        const std::uint32_t e = put_entry(table_a, c.flags, 0, c.flags, 0x3F80);
        call(game::link_timer_start, {link_world, e});
        ASSERT_FALSE(active().empty());
        const std::uint32_t node = active().front();
        EXPECT_EQ(u32_at(node + 8), e);
        EXPECT_EQ(f32_at(node + 0xC), c.time) << "flags " << int{c.flags};
    }
    EXPECT_EQ(active().size(), 2u);
    EXPECT_TRUE(idle().empty());
    EXPECT_TRUE(fired.empty());
}

// With both nodes in use, starting a third entry fires the handler of the oldest, at the back of
// the list, and reuses that node in place for the new entry with time 1.0.
TEST_F(LinkTableTest, WithoutAFreeNodeTheOldestTimerFiresEarly) {
    put_timer_nodes(2);
    const std::uint32_t oldest = put_entry(table_a, 0, 0, 0x02, 0x4000);
    const std::uint32_t newer = put_entry(table_a, 1, 0, 0x02, 0x4000);
    const std::uint32_t latest = put_entry(table_a, 2, 0, 0x00, 0x3F80);
    call(game::link_timer_start, {link_world, oldest});
    call(game::link_timer_start, {link_world, newer});
    const std::uint32_t tail = active().back();
    call(game::link_timer_start, {link_world, latest});
    EXPECT_EQ(fired, std::vector<std::uint32_t>{oldest});
    EXPECT_EQ(active().back(), tail) << "the node stays where it was";
    EXPECT_EQ(u32_at(tail + 8), latest);
    EXPECT_EQ(f32_at(tail + 0xC), 1.0f);
}

// With the float at 0x80104E78 set to 0.5, two updates take due's 1.0 to exactly 0.0, which fires
// it and returns its node to idle. later (3.0) stays active, and plain, without flag 0x02, keeps
// 1.0.
TEST_F(LinkTableTest, TimersCountDownAndFireAtZero) {
    put_timer_nodes(3);
    put_f32(0x80104E78, 0.5f);
    put_f64(0x800FAF88, 1.0);
    const std::uint32_t due = put_entry(table_a, 0, 0, 0x02, 0x3F80);    // 1.0
    const std::uint32_t later = put_entry(table_a, 1, 0, 0x02, 0x4040);  // 3.0
    const std::uint32_t plain = put_entry(table_a, 2, 0, 0x00, 0x3F80);
    for (std::uint32_t e : {due, later, plain}) call(game::link_timer_start, {link_world, e});
    const std::uint32_t plain_node = active().front();

    call(game::scene_timers_update, {link_world});
    EXPECT_TRUE(fired.empty());
    call(game::scene_timers_update, {link_world});
    EXPECT_EQ(fired, std::vector<std::uint32_t>{due}) << "exactly 0.0 fires";
    EXPECT_EQ(active().size(), 2u);
    ASSERT_EQ(idle().size(), 1u);
    EXPECT_EQ(u32_at(idle().front() + 8), due);
    EXPECT_EQ(f32_at(plain_node + 0xC), 1.0f) << "an entry without the delay flag does not count down";
}

}  // namespace
