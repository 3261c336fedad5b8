// An object's paired items: the pair table resolved once per pair number, the two entries
// requested without waiting, the failures that hand back no handle, and the small users.

#include <map>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

// Tests loading an object's paired items. res_load_1339 reads the pair table item named in the
// object's record, picks two entries for a pair number, requests both without waiting and writes
// their handles to two out words. A faked res_get logs every request as a Request, checks it
// carries no user word, and answers with a handle only for keys made cached by cache().
// mem_free_block logs every release. pair_table lays out a count word followed by count + 1
// offsets, chosen so that every entry has a different size. The pose load, info byte and build
// routines are then run over the same loaded pair.
struct Request {
    std::uint32_t key;
    std::uint32_t source;
    std::uint32_t size;
    std::uint32_t flags;
    std::uint32_t routine;
    std::uint32_t tag;
    std::uint32_t wait;
    bool operator==(const Request&) const = default;
};

class PairedItemsTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t obj = 0x80410000;
    static constexpr std::uint32_t table_rom = 0x00A00000;  // cartridge address of the pair table
    static constexpr std::uint32_t table_data = 0x80500000;
    static constexpr std::uint32_t handles = 0x80510000;
    static constexpr std::uint32_t out = 0x80520000;
    // Both out words start as this value, so a failing load shows which ones it left unwritten.
    static constexpr std::uint32_t no_handle = 0xDEADBEEF;
    // No test loads pair 99, so a record holding it never matches a requested pair.
    static constexpr std::uint32_t unset_pair = 99;

    void SetUp() override {
        GameTest::SetUp();
        put_u32(obj + ob::pair_table_item, table_rom);
        put_u32(obj + ob::pair_table_size, 0x40);
        put_u32(obj + ob::cached_pair, unset_pair);
        fake(game::res_get, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t key = vexo::arg_u32(c, 0);
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 0), 0u);  // no user word
            requests.push_back({key, vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                                vexo::stack_arg_u32(r, c, 1), vexo::stack_arg_u32(r, c, 2),
                                vexo::stack_arg_u32(r, c, 3)});
            const auto it = cached.find(key);
            // An uncached key gets a 0 handle, which the tests pair with a load that fails.
            vexo::return_s32(c, it == cached.end() ? 0 : static_cast<std::int32_t>(it->second));
        });
        fake(game::mem_free_block, [this](std::uint8_t*, MipsContext* c) { freed.push_back(vexo::arg_u32(c, 0)); });
        put_u32(out, no_handle);
        put_u32(out + 4, no_handle);
    }

    // A pair table of `count` entries, entry i at +0x100 * (i + 1), 0x10 + i bytes long, in an
    // item of `bytes` bytes (the count word and count + 1 offsets by default).
    void pair_table(std::int32_t count, std::uint32_t bytes = 0) {
        put_u32(table_data, static_cast<std::uint32_t>(count));
        for (std::int32_t i = 0; i <= count; ++i) put_u32(table_data + 4 + 4 * i, entry_offset(i));
        // The default size covers the count word and count + 1 offsets exactly; for count 2 that
        // is 4 + 12 = 16 bytes.
        cache(table_rom, table_data, bytes != 0 ? bytes : 4 + 4 * (count + 1));
    }
    static std::uint32_t entry_offset(std::int32_t i) {
        // Entry 0 sits at 0x80, entry 1 at 0x188 and entry 2 at 0x2A0. The square term makes entry
        // i 0x108 + 16i bytes long, so each request's size identifies its entry.
        return static_cast<std::uint32_t>(0x80 + 0x100 * i + 8 * i * i);
    }
    static std::uint32_t entry_rom(std::int32_t i) { return table_rom + entry_offset(i); }
    static std::uint32_t entry_size(std::int32_t i) { return entry_offset(i + 1) - entry_offset(i); }
    // Makes the item `key` cached, with its data at `data`; returns its handle.
    std::uint32_t cache(std::uint32_t key, std::uint32_t data, std::uint32_t bytes = 0x100) {
        // Handles are placed 0x20 apart in caching order; each one holds the data address followed
        // by the byte count.
        const std::uint32_t h = handles + 0x20 * static_cast<std::uint32_t>(cached.size());
        put_u32(h, data);
        put_u32(h + 4, bytes);
        cached[key] = h;
        return h;
    }
    // Entry i's data sits at 0x80600000 + 0x1000i, so entry 2's is at 0x80602000, the first item
    // the pose and info tests read.
    void cache_entry(std::int32_t i) { cache(entry_rom(i), 0x80600000 + 0x1000 * static_cast<std::uint32_t>(i)); }

    std::uint32_t load(std::int32_t pair) {
        // The arguments are the object, the pair number, and the out words for the first and
        // second handle.
        call(game::res_load_1339, {obj, pair, out, out + 4});
        return v0();
    }
    // The table is requested with the record's 0x40 size and a wait of 1. Entries are requested
    // with their own sizes, no wait, and a fixed routine and tag per slot.
    static Request table_request() { return {table_rom, table_rom, 0x40, 0, 0, 0x800F8EE4, 1}; }
    static Request first_request(std::int32_t i) {
        return {entry_rom(i), entry_rom(i), entry_size(i), 0, 0x0025DCAC, 0x800F91AC, 0};
    }
    static Request second_request(std::int32_t i) {
        return {entry_rom(i), entry_rom(i), entry_size(i), 0, 0x0025DC50, 0x800F91C0, 0};
    }

    std::map<std::uint32_t, std::uint32_t> cached;  // key -> handle
    std::vector<Request> requests;
    std::vector<std::uint32_t> freed;
};

TEST_F(PairedItemsTest, EntriesOfAPairWrapAroundTheTable) {
    struct Case {
        std::int32_t pair;
        std::int32_t count;
        std::int32_t first;
        std::int32_t second;
    };
    // A pair uses entries 2p and 2p + 1, each taken modulo the count. Pair 3 of 4 gives 6 mod 4 =
    // 2 and 7 mod 4 = 3, and pair 5 of 1 uses entry 0 twice.
    for (const Case& k : {Case{0, 4, 0, 1}, Case{3, 4, 2, 3}, Case{2, 3, 1, 2}, Case{1, 2, 0, 1}, Case{5, 1, 0, 0}}) {
        // The trace value pair * 100 + count tells failing cases apart.
        SCOPED_TRACE(k.pair * 100 + k.count);
        requests.clear();
        freed.clear();
        cached.clear();
        put_u32(obj + ob::cached_pair, unset_pair);
        pair_table(k.count);
        cache_entry(k.first);
        cache_entry(k.second);
        EXPECT_EQ(load(k.pair), 1u);
        EXPECT_EQ(requests, (std::vector<Request>{table_request(), first_request(k.first), second_request(k.second)}));
        EXPECT_EQ(u32_at(out), cached[entry_rom(k.first)]);
        EXPECT_EQ(u32_at(out + 4), cached[entry_rom(k.second)]);
        // Only the table handle is released; the two entry handles go out to the caller.
        EXPECT_EQ(freed, std::vector<std::uint32_t>{cached[table_rom]});
        // The record stores the pair and each entry's address and size, which lets a repeat skip
        // the table.
        EXPECT_EQ(u32_at(obj + ob::cached_pair), static_cast<std::uint32_t>(k.pair));
        EXPECT_EQ(u32_at(obj + ob::pair_first_item), entry_rom(k.first));
        EXPECT_EQ(u32_at(obj + ob::pair_first_size), entry_size(k.first));
        EXPECT_EQ(u32_at(obj + ob::pair_second_item), entry_rom(k.second));
        EXPECT_EQ(u32_at(obj + ob::pair_second_size), entry_size(k.second));
    }
}

TEST_F(PairedItemsTest, ARepeatedPairRequestsTheTableOnce) {
    pair_table(4);
    cache_entry(2);
    cache_entry(3);
    EXPECT_EQ(load(1), 1u);
    // The second load of pair 1 finds it stored in the record and requests only the two entries.
    requests.clear();
    EXPECT_EQ(load(1), 1u);
    EXPECT_EQ(requests, (std::vector<Request>{first_request(2), second_request(3)}));
}

TEST_F(PairedItemsTest, ASecondEntryNotYetCachedReleasesTheFirst) {
    pair_table(4);
    cache_entry(2);
    // Entry 3 is not cached, so the load returns 0, writes 0 to both out words, and releases entry
    // 2's handle after the table's.
    EXPECT_EQ(load(1), 0u);
    EXPECT_EQ(u32_at(out), 0u);
    EXPECT_EQ(u32_at(out + 4), 0u);
    EXPECT_EQ(freed, (std::vector<std::uint32_t>{cached[table_rom], cached[entry_rom(2)]}));
    // Once the second entry has arrived the pair loads.
    cache_entry(3);
    EXPECT_EQ(load(1), 1u);
}

TEST_F(PairedItemsTest, AFirstEntryNotYetCachedAsksNoSecond) {
    pair_table(4);
    cache_entry(3);
    // With entry 2 missing, entry 3 is never requested. The first out word is set to 0 while the
    // second keeps no_handle.
    EXPECT_EQ(load(1), 0u);
    EXPECT_EQ(requests.back(), first_request(2));
    EXPECT_EQ(u32_at(out), 0u);
    EXPECT_EQ(u32_at(out + 4), no_handle);
}

TEST_F(PairedItemsTest, WithoutTheTableTheCachedEntriesServe) {
    // Nothing cached yet: no entry is requested and the result words stay.
    EXPECT_EQ(load(1), 0u);
    EXPECT_EQ(requests, std::vector<Request>{table_request()});
    EXPECT_EQ(u32_at(out), no_handle);
    EXPECT_EQ(u32_at(out + 4), no_handle);

    // Entries of pair 1 cached, then the table is gone: pair 2 gets pair 1's entries and
    // the table is asked for again next time.
    pair_table(4);
    cache_entry(2);
    cache_entry(3);
    EXPECT_EQ(load(1), 1u);
    cached.erase(table_rom);
    requests.clear();
    EXPECT_EQ(load(2), 1u);
    EXPECT_EQ(requests, (std::vector<Request>{table_request(), first_request(2), second_request(3)}));
    // The record still names pair 1, because pair 2 was served from the stored entries without a
    // table.
    EXPECT_EQ(u32_at(obj + ob::cached_pair), 1u);
}

TEST_F(PairedItemsTest, OffsetsBeyondTheTableItemLeaveThePairAbsent) {
    // Pair 1 of a table counting 4 entries needs offsets 2, 3 and 4: 24 bytes of the item.
    struct Case {
        std::int32_t pair;
        std::uint32_t bytes;
        bool loads;
    };
    for (const Case& k :
         {Case{1, 24, true}, Case{1, 23, false}, Case{1, 20, false}, Case{-1, 0x40, false}, Case{-64, 0x40, false}}) {
        SCOPED_TRACE(k.pair * 100 + static_cast<std::int32_t>(k.bytes));
        cached.clear();
        requests.clear();
        put_u32(obj + ob::cached_pair, unset_pair);
        put_u32(obj + ob::pair_first_item, 0);
        put_u32(obj + ob::pair_second_item, 0);
        pair_table(4, k.bytes);
        cache_entry(2);
        cache_entry(3);
        EXPECT_EQ(load(k.pair), k.loads ? 1u : 0u);
        EXPECT_EQ(requests.size(), k.loads ? 3u : 1u);
        EXPECT_EQ(u32_at(obj + ob::cached_pair), k.loads ? 1u : unset_pair);
        EXPECT_EQ(freed.back(), cached[table_rom]);
    }
}

TEST_F(PairedItemsTest, ATableWithoutEntriesReachesTheBreakTrap) {
    pair_table(0, 8);
    // EXPECT_EXIT runs the load in a child process, because the trap ends the process with exit
    // code 1.
    EXPECT_EXIT(load(1), testing::ExitedWithCode(1), "");
    // A count of -1 and a doubled pair number of 0x80000000: the overflow check.
    pair_table(-1, 8);
    EXPECT_EXIT(load(0x40000000), testing::ExitedWithCode(1), "");
}

TEST_F(PairedItemsTest, PoseLoadNeedsAModelItem) {
    constexpr std::uint32_t model_rom = 0x00B00000;
    constexpr std::uint32_t model_data = 0x80700000;
    put_u32(obj + ob::model_item, model_rom);
    put_u32(obj + ob::model_item_size, 0x200);
    // The pair lookup is reached with type_byte_12 at 1, as in the other tests that load entries.
    put_u8(obj + ob::type_byte_12, 1);
    pair_table(4);
    cache_entry(2);
    cache_entry(3);
    cache(model_rom, model_data);
    put_u32(model_data + 4, 0x10);  // chunk 0 at +0x10
    std::vector<std::uint32_t> built;
    fake(game::obj_pose_build, [&](std::uint8_t*, MipsContext* c) {
        built = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
        vexo::return_s32(c, 77);
    });

    // Without flag_anim_table the routine returns 0 before making any request.
    call(game::obj_pose_load_run, {obj, 1});
    EXPECT_EQ(v0(), 0u);
    EXPECT_TRUE(requests.empty());

    put_u32(obj + ob::flags, ob::flag_anim_table);
    call(game::obj_pose_load_run, {obj, 1});
    EXPECT_EQ(v0(), 77u);
    // The model item is requested first with a wait of 1. obj_pose_build receives the object,
    // entry 2's data at 0x80602000 and the model's chunk 0 at model data + 0x10, and its 77 is
    // returned.
    EXPECT_EQ(requests.front(), (Request{model_rom, model_rom, 0x200, 0, 0, 0x800F9068, 1}));
    EXPECT_EQ(built, (std::vector<std::uint32_t>{obj, 0x80602000, model_data + 0x10}));

    cached.erase(entry_rom(3));
    // With entry 3 uncached the pair cannot load, so the run returns 0.
    call(game::obj_pose_load_run, {obj, 0});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(PairedItemsTest, InfoByteIsTheFirstPartsZone) {
    put_u8(obj + ob::type_byte_12, 1);
    pair_table(4);
    cache_entry(2);
    call(game::obj_pair_info_byte, {obj});
    // With only entry 2 cached the pair does not load, and the result is 0xFFFFFFFF.
    EXPECT_EQ(v0(), 0xFFFFFFFFu);

    cache_entry(3);
    // The first item: five chunks, chunk 4 from +0x40 holding the first part's zone byte
    // at +0x6E as its last byte.
    const std::uint32_t first = 0x80602000;
    put_u32(first, 5);
    put_u32(first + 4 + 4 * 4, 0x40);
    put_u32(first + 4 + 4 * 5, 0x40 + 0x6F);
    // The zone byte lies at chunk start + 8 + 0x66 = +0xAE, the last byte of chunk 4, which runs
    // from 0x40 up to 0xAF.
    put_u8(first + 0x40 + 8 + 0x66, 0xC8);
    call(game::obj_pair_info_byte, {obj});
    EXPECT_EQ(v0(), 0xC8u);

    // A chunk that ends before the byte, or lies outside the item, gives no byte.
    put_u32(first + 4 + 4 * 5, 0x40 + 0x6E);
    call(game::obj_pair_info_byte, {obj});
    EXPECT_EQ(v0(), 0xFFFFFFFFu);
    // These offsets place the chunk far past the item's 0x100 bytes.
    put_u32(first + 4 + 4 * 4, 0x7FFFFFF0);
    put_u32(first + 4 + 4 * 5, 0x7FFFFFFF);
    call(game::obj_pair_info_byte, {obj});
    EXPECT_EQ(v0(), 0xFFFFFFFFu);
}

TEST_F(PairedItemsTest, AnArrivedItemIsCombinedWithTheFirstPairItem) {
    constexpr std::uint32_t slot = 0x80530000;
    constexpr std::uint32_t arrived = 0x80531000;
    put_u32(arrived, 0x80532000);
    put_u8(obj + ob::type_byte_12, 1);
    pair_table(4);
    cache_entry(2);
    cache_entry(3);
    std::int32_t fetched = 1;
    std::vector<std::uint32_t> made;
    std::vector<std::uint32_t> kept;
    // res_fetch is asked for the slot with 1, stores the arrived item's address in the slot and
    // returns `fetched`.
    fake(game::res_fetch, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), slot);
        EXPECT_EQ(vexo::arg_u32(c, 1), 1u);
        put_u32(slot, arrived);
        vexo::return_s32(c, fetched);
    });
    fake(game::block_make_variant_b, [&](std::uint8_t*, MipsContext* c) {
        made = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
        vexo::return_s32(c, 0x80540000);
    });
    fake(game::mem_pair_release, [&](std::uint8_t*, MipsContext* c) {
        kept = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)};
    });

    call(game::obj_pair_build_loaded, {obj, slot});
    // The block is built from the first pair handle, the first word of the arrived item, 1 and 0.
    // Its result goes with the slot to mem_pair_release, and the arrived item is freed.
    EXPECT_EQ(made, (std::vector<std::uint32_t>{cached[entry_rom(2)], 0x80532000, 1, 0}));
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{slot, 0x80540000}));
    EXPECT_EQ(freed.back(), arrived);

    // Without the pair the slot is emptied; without the fetch nothing happens.
    cached.erase(entry_rom(3));
    made.clear();
    call(game::obj_pair_build_loaded, {obj, slot});
    EXPECT_TRUE(made.empty());
    // mem_pair_release still runs, with 0 in place of a built block.
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{slot, 0}));
    fetched = 0;
    kept.clear();
    freed.clear();
    call(game::obj_pair_build_loaded, {obj, slot});
    // A zero fetch result stops the routine before any release or free.
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(freed.empty());
}

}  // namespace
}  // namespace routines_test
