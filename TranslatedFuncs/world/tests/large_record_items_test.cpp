// Item counters, the two short lists, remembered values, effect entries and flag routines
// of a large record.

#include <bit>
#include <vector>

#include "../large_records.hpp"
#include "call_log.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace lr = game::bigrec;
using call_log::Args;

// Tests a large record's per-id counter bytes at +0x700, where ids 1800 to 1999 map to index id -
// 1800 and each byte holds a low and a high four-bit count. It also covers two short lists with
// count words, a signed byte search at +0xB0C, 20-byte effect entries at +0xC04 spawned by key,
// single words at +0xE90, +0x67C and +0xB4, and three global flag bytes. The fixture only builds
// the record; its helpers read both nibbles of an id and write or read a list together with its
// count word.
class LargeRecordItemTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        record = large_record(0);
    }
    std::pair<std::uint32_t, std::uint32_t> nibbles(std::uint32_t id) {
        call(game::bigrec_counter_nibble, {record, id});
        const std::uint32_t low = v0();
        call(game::bigrec_counter_nibble_hi, {record, id});
        return {low, v0()};
    }
    void set_list(std::uint32_t list, std::uint32_t count_word, const std::vector<std::uint32_t>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) put_u32(record + list + 4 * static_cast<std::uint32_t>(i), values[i]);
        put_u32(record + count_word, static_cast<std::uint32_t>(values.size()));
    }
    std::vector<std::uint32_t> list(std::uint32_t list, std::uint32_t count_word) {
        std::vector<std::uint32_t> values;
        for (std::uint32_t i = 0; i < u32_at(record + count_word); ++i) values.push_back(u32_at(record + list + 4 * i));
        return values;
    }
    std::uint32_t record = 0;
};

TEST_F(LargeRecordItemTest, CounterDecrementBorrowsFromTheHighCounter) {
    // Id 1805 is index 5, with low nibble 1 and high nibble 2.
    put_u8(record + 0x700 + 5, 0x21);
    EXPECT_EQ(nibbles(1805), (std::pair{1u, 2u}));
    call(game::bigrec_counter_dec, {record, 1805});
    EXPECT_EQ(nibbles(1805), (std::pair{0u, 2u}));
    // The low nibble 0 borrows: 0x20 - 1 = 0x1F, giving low 15 and high 1, and the neighbours at 4
    // and 6 are untouched.
    call(game::bigrec_counter_dec, {record, 1805});
    EXPECT_EQ(u8_at(record + 0x700 + 5), 0x1Fu);
    EXPECT_EQ(nibbles(1805), (std::pair{15u, 1u}));
    EXPECT_EQ(u8_at(record + 0x700 + 4), 0u);
    EXPECT_EQ(u8_at(record + 0x700 + 6), 0u);
}

TEST_F(LargeRecordItemTest, FrozenCountersReadOneAndStayPut) {
    put_u8(record + 0x700 + 199, 0x35);
    // Bit 0x8 of the word at 0x801659C8 freezes counters: both nibbles read 1 for any valid id,
    // decrementing leaves the byte alone, and the id check reports 0.
    put_u32(0x801659C8, 0x8);
    EXPECT_EQ(nibbles(1999), (std::pair{1u, 1u}));
    EXPECT_EQ(nibbles(1800), (std::pair{1u, 1u}));
    call(game::bigrec_counter_dec, {record, 1999});
    EXPECT_EQ(u8_at(record + 0x700 + 199), 0x35u);
    call(game::bigrec_counter_id_valid, {record, 1800});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(LargeRecordItemTest, CounterIdRange) {
    for (auto [id, valid] : {std::pair{1799u, 0u}, std::pair{1800u, 1u}, std::pair{1999u, 1u}, std::pair{2000u, 0u},
                             std::pair{0xFFFFFFFFu, 0u}}) {
        call(game::bigrec_counter_id_valid, {record, id});
        EXPECT_EQ(v0(), valid) << id;
    }
    // The index is 1850 - 1800 = 50.
    call(game::bigrec_counter_index, {record, 1850});
    EXPECT_EQ(v0(), 50u);
}

TEST_F(LargeRecordItemTest, MovingBetweenTheLists) {
    set_list(lr::list_a, lr::list_a_count, {1, 2, 3});
    set_list(lr::list_b, lr::list_b_count, {7});
    // This removes 2 from A, keeping the order of the rest, appends it to B and returns 1.
    call(game::bigrec_list_a_to_b, {record, 2});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(list(lr::list_a, lr::list_a_count), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(list(lr::list_b, lr::list_b_count), (std::vector<std::uint32_t>{7, 2}));

    call(game::bigrec_list_a_to_b, {record, 9});  // not in list A
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(list(lr::list_b, lr::list_b_count), (std::vector<std::uint32_t>{7, 2}));

    set_list(lr::list_b, lr::list_b_count, {10, 11, 12, 13, 14});
    call(game::bigrec_list_a_to_b, {record, 3});  // a full list B drops its oldest
    // B holds at most five entries, so 10 leaves from the front before 3 is appended.
    EXPECT_EQ(list(lr::list_b, lr::list_b_count), (std::vector<std::uint32_t>{11, 12, 13, 14, 3}));
    EXPECT_EQ(list(lr::list_a, lr::list_a_count), (std::vector<std::uint32_t>{1}));

    call(game::bigrec_list_b_remove, {record, 12});
    EXPECT_EQ(v0(), 1u);
    // A second removal of 12 finds nothing and returns 0.
    call(game::bigrec_list_b_remove, {record, 12});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(list(lr::list_b, lr::list_b_count), (std::vector<std::uint32_t>{11, 13, 14, 3}));
}

TEST_F(LargeRecordItemTest, RememberedValuesCompareSigned) {
    const std::uint8_t bytes[8] = {3, 0xFF, 5, 0xFF, 0, 0, 0, 9};
    for (std::uint32_t i = 0; i < 8; ++i) put_u8(record + 0xB0C + i, bytes[i]);
    // Bytes compare as signed: -1 finds the first 0xFF at index 1, 255 finds nothing, and 0 finds
    // the first zero at index 4.
    for (auto [value, index] : {std::pair{-1, 1}, std::pair{255, -1}, std::pair{9, 7}, std::pair{0, 4}, std::pair{4, -1}}) {
        call(game::bigrec_find_b0c, {record, value});
        EXPECT_EQ(s32_v0(), index) << value;
    }
}

TEST_F(LargeRecordItemTest, EffectEntriesOfTheKeySpawnInOrder) {
    std::vector<Args> spawns;
    fake(game::objpool_spawn, call_log::recorder(spawns, 4, 7));
    const std::int32_t keys[] = {4, 5, 4};
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Each entry is 20 bytes: id at +0, key at +4, and floats at +8 and +0x10.
        const std::uint32_t e = record + 0xC04 + 20 * i;
        put_u32(e, 100 + i);
        put_u32(e + 4, static_cast<std::uint32_t>(keys[i]));
        put_f32(e + 8, static_cast<float>(i));
        put_f32(e + 0x10, 0.5f);
    }
    // The count short at +0xCCC covers all three entries.
    put_u16(record + 0xCCC, 3);
    call(game::bigrec_spawn_entries, {record, 4});
    const std::uint32_t half = std::bit_cast<std::uint32_t>(0.5f);
    // Only the key-4 entries 0 and 2 spawn, in order. Each passes the id as the third argument,
    // the +8 float as the seventh and the +0x10 float as the ninth.
    EXPECT_EQ(spawns, (std::vector<Args>{{0x8014FCA8, 0, 100, 0, 0, 0, 0, 0, half, 0, 0},
                                         {0x8014FCA8, 0, 102, 0, 0, 0, std::bit_cast<std::uint32_t>(2.0f), 0, half, 0, 0}}));
    // Clearing the count stops every later spawn.
    call(game::bigrec_clear_ccc, {record});
    call(game::bigrec_spawn_entries, {record, 4});
    EXPECT_EQ(spawns.size(), 2u);
}

TEST_F(LargeRecordItemTest, SmallWords) {
    put_u32(record + 0xE90, 0xFFFFFFF0);
    call(game::bigrec_get_e90, {record});
    EXPECT_EQ(s32_v0(), -16);
    call(game::obj_set_67c, {record, 0x1234});
    EXPECT_EQ(u32_at(record + 0x67C), 0x1234u);

    // The first call with 6 leaves +0xB4 at 0, and the second sets it to 1 and returns 1.
    call(game::rec_set_word4_mark, {record, 6});
    EXPECT_EQ(u32_at(record + 0xB4), 0u);
    call(game::rec_set_word4_mark, {record, 6});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(record + 0xB4), 1u);
    // The routine returns the old mark: 1 and 2 become 3, while 0 and 3 stay as they are.
    for (auto [mark, after] : {std::pair{1u, 3u}, std::pair{0u, 0u}, std::pair{3u, 3u}, std::pair{2u, 3u}}) {
        put_u32(record + 0xB4, mark);
        call(game::rec_word_b4_to_3, {record});
        EXPECT_EQ(v0(), mark);
        EXPECT_EQ(u32_at(record + 0xB4), after);
    }
}

TEST_F(LargeRecordItemTest, GlobalFlagBytes) {
    struct Case {
        std::uint8_t silenced, allowed, held;
        std::uint32_t expected;
    };
    // The result is 0 only when the first byte is 0, the second is 1 and the third is 0.
    for (const Case& c : {Case{0, 1, 0, 0}, Case{1, 1, 0, 1}, Case{0, 0, 0, 1}, Case{0, 1, 1, 1}}) {
        put_u8(0x80124ECD, c.silenced);
        put_u8(0x80124ECE, c.allowed);
        put_u8(0x80124ECF, c.held);
        call(game::flags_124ecd_test);
        EXPECT_EQ(v0(), c.expected);
    }
}

}  // namespace
}  // namespace object_test
