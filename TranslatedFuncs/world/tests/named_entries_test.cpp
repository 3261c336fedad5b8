// The named-entry table: loaded as entry 22 of the level's resource list and searched by
// name, over a scripted resource cache.

#include <cstdint>
#include <string_view>
#include <vector>

#include "../named_entry_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

namespace ne = game::named_entries;

// The word at this address holds the list's ROM location. The load fake checks that list_rom is
// passed on.
constexpr std::uint32_t resource_list_word = 0x8013DC6C;
constexpr std::uint32_t list_rom = 0x00400000;
constexpr std::uint32_t list_data = 0x80300000;
constexpr std::uint32_t table_handle = 0x80310000;
constexpr std::uint32_t table_data = 0x80310100;
constexpr std::uint32_t record = 0x80320000;
constexpr std::uint32_t output = 0x80320011;  // deliberately unaligned
constexpr std::uint32_t names = 0x80330000;
// Written into the table header as its entry stride.
constexpr std::uint32_t entry_size = 20;

class NamedEntriesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(resource_list_word, list_rom);
        // The load fake stores list_data through its first argument and returns nonzero only while
        // list_loads is set.
        fake(game::res_load_counted, [this](std::uint8_t* r, MipsContext* c) {
            vexo::store_u32(r, vexo::arg_u32(c, 0), list_data);
            EXPECT_EQ(vexo::arg_u32(c, 1), list_rom);
            vexo::return_s32(c, list_loads ? 0x80340000 : 0);
        });
        // The get fake logs three register arguments and two stack arguments, then returns
        // cache_handle. A cache_handle of zero stands for a table the cache could not hold.
        fake(game::res_get, [this](std::uint8_t* r, MipsContext* c) {
            gets.push_back({vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 0),
                            vexo::stack_arg_u32(r, c, 1)});
            vexo::return_s32(c, static_cast<std::int32_t>(cache_handle));
        });
        fake(game::mem_block_mark_100, [this](std::uint8_t*, MipsContext* c) { marked.push_back(vexo::arg_u32(c, 0)); });
        // The handle is a pointer to the table data, which begins with the entry size and count.
        put_u32(table_handle, table_data);
        put_u32(table_data + ne::entry_size, entry_size);
        put_u32(table_data + ne::entry_count, 3);
        put_entry(0, "gate", 0x11);
        put_entry(1, "gatehouse", 0x22);
        put_entry(2, "well", 0x33);
    }

    // A resource list of `count` entries at 0x1000-byte steps; entry 22 is 0x800 long.
    void put_list(std::uint32_t count) {
        put_u32(list_data, count);
        // Writes count + 1 offsets, so entry i spans from offset i * 0x1000 to the next offset.
        // For example, put_list(23) writes offsets 0 to 23.
        for (std::uint32_t i = 0; i <= count; ++i) put_u32(list_data + 4 + 4 * i, 0x1000 * i);
        // Shortens entry 22 to 0x800 bytes, but only when the list is long enough to have it.
        if (count > ne::resource_index) put_u32(list_data + 4 + 4 * (ne::resource_index + 1), 0x1000 * ne::resource_index + 0x800);
    }
    // Entry i: its name, then bytes tag, tag + 1, ... to the end of the entry.
    void put_entry(std::uint32_t i, std::string_view name, std::uint8_t tag) {
        const std::uint32_t entry = table_data + ne::entries + i * entry_size;
        // Fills the entry with tag + b first, so every byte after the name's terminator keeps that
        // pattern. For "gatehouse" with tag 0x22, byte 9 is 0 and byte 10 is 0x2C.
        for (std::uint32_t b = 0; b < entry_size; ++b) put_u8(entry + b, static_cast<std::uint8_t>(tag + b));
        for (std::uint32_t b = 0; b < name.size(); ++b) put_u8(entry + b, static_cast<std::uint8_t>(name[b]));
        put_u8(entry + static_cast<std::uint32_t>(name.size()), 0);
    }
    bool find(std::string_view name) {
        for (std::uint32_t b = 0; b < name.size(); ++b) put_u8(names + b, static_cast<std::uint8_t>(name[b]));
        put_u8(names + static_cast<std::uint32_t>(name.size()), 0);
        // The name is passed NUL-terminated at `names`. Success is a return value of exactly 1.
        call(game::nametab_find, {record, output, names});
        return v0() == 1;
    }

    struct Get {
        std::uint32_t rom, size, flags, value, completion;
    };
    bool list_loads = true;
    std::uint32_t cache_handle = table_handle;
    std::vector<Get> gets;
    std::vector<std::uint32_t> marked;
};

TEST_F(NamedEntriesTest, LoadsEntry22AndFindsEntriesByWholeName) {
    put_list(23);
    call(game::nametab_load, {record});
    EXPECT_EQ(v0(), 1u);
    ASSERT_EQ(gets.size(), 1u);
    // The request covers entry 22 only: its ROM start is the list's ROM plus offset 22 * 0x1000,
    // and its size is 0x800.
    EXPECT_EQ(gets[0].rom, list_rom + 0x1000 * 22);
    EXPECT_EQ(gets[0].size, 0x800u);
    EXPECT_EQ(gets[0].flags, 22u);
    EXPECT_EQ(gets[0].value, record);
    EXPECT_EQ(gets[0].completion, ne::load_completion);
    // A successful load stores the handle in the record and copies the table's entry count there.
    EXPECT_EQ(u32_at(record + ne::handle), table_handle);
    EXPECT_EQ(u32_at(record + ne::count), 3u);

    ASSERT_TRUE(find("gatehouse"));
    // A hit marks the table's memory block once.
    EXPECT_EQ(marked, (std::vector<std::uint32_t>{table_handle}));
    // The copy takes copied_bytes bytes of the entry as stored, its pattern bytes included, and
    // then writes a terminating zero after them.
    for (std::uint32_t b = 0; b < ne::copied_bytes; ++b) {
        const std::uint8_t expected = b < 9 ? static_cast<std::uint8_t>("gatehouse"[b]) : (b == 9 ? 0 : 0x22 + b);
        EXPECT_EQ(u8_at(output + b), expected) << b;
    }
    EXPECT_EQ(u8_at(output + ne::copied_bytes), 0u);

    EXPECT_TRUE(find("well"));
    // A prefix of an entry name is not a match.
    EXPECT_FALSE(find("gat"));
    put_u32(record + ne::count, 2);  // the record's count bounds the search
    EXPECT_FALSE(find("well"));
}

TEST_F(NamedEntriesTest, TooShortOrMissingListLeavesNoTable) {
    for (bool loads : {true, false}) {
        SCOPED_TRACE(loads);
        list_loads = loads;
        // 22 entries are too few for index 22. Both this list and a failed list load clear a
        // handle set beforehand, and neither issues a get.
        put_list(22);
        put_u32(record + ne::handle, table_handle);
        call(game::nametab_load, {record});
        EXPECT_EQ(v0(), 0u);
        EXPECT_EQ(u32_at(record + ne::handle), 0u);
        EXPECT_TRUE(gets.empty());
        EXPECT_FALSE(find("gate"));
        EXPECT_TRUE(marked.empty());
    }
}

TEST_F(NamedEntriesTest, TableTheCacheCannotHoldLeavesNoTable) {
    put_list(23);
    cache_handle = 0;
    // Even with a count preset, the zero handle makes the search fail.
    put_u32(record + ne::count, 5);
    call(game::nametab_load, {record});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(gets.size(), 1u);
    EXPECT_EQ(u32_at(record + ne::handle), 0u);
    EXPECT_FALSE(find("gate"));
}

TEST_F(NamedEntriesTest, ReturnZeroRoutine) {
    // Presets v0 so the test shows the routine overwrites it.
    ctx.gpr[2] = 5;
    call(game::util_ret0);
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
