// Loading a model object's variant: the variant table read once per variant, the two
// chunk requests and what is given back when one is missing.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "resource_fakes.hpp"
#include "testkit/game_test.hpp"
#include "texture_fixture.hpp"

namespace {

// Addresses in emulated memory; a handle word holds the address of its data, as the header handle
// below shows.
constexpr std::uint32_t obj = 0x80400000;
constexpr std::uint32_t out_a = 0x80400100;
constexpr std::uint32_t out_b = 0x80400104;
constexpr std::uint32_t model_key = 0x00100000;
constexpr std::uint32_t header_handle = 0x80410000;
constexpr std::uint32_t header_data = 0x80410100;
constexpr std::uint32_t table_data = 0x80420000;
// The variant table lies 0x400 past the model key, and each chunk key a load records is this
// address plus an offset read from the table.
constexpr std::uint32_t variant_table = model_key + 0x400;
constexpr std::uint32_t handle_a = 0x80430000;
constexpr std::uint32_t handle_b = 0x80430010;

class ModelLoadPairTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        res.install([this](MipsFunction f, testkit::Fake r) { fake(f, std::move(r)); });
        put_u32(obj + 0x50, model_key);
        // 0xFFFFFFFF in the variant field means no variant is loaded yet, so the first load reads
        // the header and the table.
        put_u32(obj + 0x54, 0xFFFFFFFF);
        put_u32(header_handle, header_data);
        gfx_test::put_counted(rdram, header_data, {0x10, 0x400, 0x800});
        // The five offsets bound four chunks, each sized by the gap to the next offset. Variant v
        // takes chunks 2v and 2v + 1 modulo 4, so variant 1 gets 0x100 and 0x180, each 0x80 long.
        gfx_test::put_counted(rdram, table_data, {0x20, 0x60, 0x100, 0x180, 0x200});
        res.handles[model_key] = header_handle;
        res.counted_tables[variant_table] = table_data;
        res.handles[variant_table + 0x100] = handle_a;
        res.handles[variant_table + 0x180] = handle_b;
        // Sentinels that show which output words a failing load writes and which it leaves alone.
        put_u32(out_a, 0xAAAAAAAA);
        put_u32(out_b, 0xBBBBBBBB);
    }

    // Passes the object, the signed variant and the two output addresses, and returns v0: 1 when
    // both chunks were got and 0 otherwise.
    std::uint32_t load(std::int32_t variant) {
        call(game::obj_model_load, {obj, variant, out_a, out_b});
        return v0();
    }

    gfx_test::FakeResources res;
};

TEST_F(ModelLoadPairTest, VariantOneUsesTableEntriesTwoAndThreeAndRequestsBothChunks) {
    EXPECT_EQ(load(1), 1u);
    // The object keeps the variant, then for each chunk its key at +0x58 or +0x60 and its size at
    // +0x5C or +0x64.
    EXPECT_EQ(u32_at(obj + 0x54), 1u);
    EXPECT_EQ(u32_at(obj + 0x58), variant_table + 0x100);
    EXPECT_EQ(u32_at(obj + 0x5C), 0x80u);
    EXPECT_EQ(u32_at(obj + 0x60), variant_table + 0x180);
    EXPECT_EQ(u32_at(obj + 0x64), 0x80u);
    EXPECT_EQ(u32_at(out_a), handle_a);
    EXPECT_EQ(u32_at(out_b), handle_b);
    // A waited request of 0x20 bytes comes first, then one unwaited request per chunk, each with
    // its own callback and tag.
    ASSERT_EQ(res.gets.size(), 3u);
    EXPECT_EQ(res.gets[0].size, 0x20u);
    EXPECT_EQ(res.gets[0].tag, 0x800F94F0u);
    EXPECT_EQ(res.gets[0].wait, 1u);
    EXPECT_EQ(res.gets[1].callback, 0x0025DC8Cu);
    EXPECT_EQ(res.gets[1].tag, 0x800F9518u);
    EXPECT_EQ(res.gets[1].wait, 0u);
    EXPECT_EQ(res.gets[2].callback, 0x0025DC50u);
    EXPECT_EQ(res.gets[2].tag, 0x800F952Cu);
    // Once the offsets are recorded, the header handle and the table handle are both given back.
    EXPECT_EQ(res.freed, (std::vector<std::uint32_t>{header_handle, gfx_test::FakeResources::table_handle}));

    res.gets.clear();
    EXPECT_EQ(load(1), 1u);
    EXPECT_EQ(res.gets.size(), 2u);  // the same variant: the tables are not read again
}

TEST_F(ModelLoadPairTest, VariantsWrapOverTheTableByTheSignedRemainder) {
    load(3);  // entries 6 mod 4 = 2 and 7 mod 4 = 3
    EXPECT_EQ(u32_at(obj + 0x58), variant_table + 0x100);
    EXPECT_EQ(u32_at(obj + 0x60), variant_table + 0x180);
    load(2);  // entries 0 and 1
    EXPECT_EQ(u32_at(obj + 0x58), variant_table + 0x20);
    EXPECT_EQ(u32_at(obj + 0x5C), 0x40u);
    EXPECT_EQ(u32_at(obj + 0x60), variant_table + 0x60);
}

TEST_F(ModelLoadPairTest, MissingSecondChunkGivesBackTheFirst) {
    // With chunk B unloadable the load fails, both outputs are zeroed and the handle already got
    // for chunk A is the last one freed.
    res.handles.erase(variant_table + 0x180);
    EXPECT_EQ(load(1), 0u);
    EXPECT_EQ(u32_at(out_a), 0u);
    EXPECT_EQ(u32_at(out_b), 0u);
    EXPECT_EQ(res.freed.back(), handle_a);
}

TEST_F(ModelLoadPairTest, MissingFirstChunkRequestsNoSecond) {
    res.handles.erase(variant_table + 0x100);
    EXPECT_EQ(load(1), 0u);
    EXPECT_EQ(u32_at(out_a), 0u);
    // Chunk B's output keeps its sentinel, and only the waited request and chunk A's request are
    // made.
    EXPECT_EQ(u32_at(out_b), 0xBBBBBBBBu);
    EXPECT_EQ(res.gets.size(), 2u);
}

TEST_F(ModelLoadPairTest, UnreadableFileKeepsTheRecordedKeys) {
    // Without the model header the load fails before it writes an output or the variant field.
    res.handles.erase(model_key);
    EXPECT_EQ(load(1), 0u);  // a fresh object has no keys
    EXPECT_EQ(u32_at(out_a), 0xAAAAAAAAu);
    EXPECT_EQ(u32_at(obj + 0x54), 0xFFFFFFFFu);

    res.handles[model_key] = header_handle;
    load(1);
    // With no table readable, the load of variant 2 keeps the keys recorded for variant 1 and
    // still returns 1.
    res.counted_tables.clear();
    res.gets.clear();
    EXPECT_EQ(load(2), 1u);  // the table is missing: variant 1's chunks stay in use
    EXPECT_EQ(u32_at(obj + 0x54), 1u);
    EXPECT_EQ(res.gets.back().key, variant_table + 0x180);
}

TEST_F(ModelLoadPairTest, EmptyVariantTableKeepsTheRecordedKeysAndIsGivenBack) {
    load(1);
    // A count word of zero empties the table; the recorded variant and keys stay, and both handles
    // are still freed.
    put_u32(table_data, 0);
    res.freed.clear();
    EXPECT_EQ(load(2), 1u);
    EXPECT_EQ(u32_at(obj + 0x54), 1u);
    EXPECT_EQ(u32_at(obj + 0x58), variant_table + 0x100);
    EXPECT_EQ(u32_at(obj + 0x60), variant_table + 0x180);
    EXPECT_EQ(res.freed, (std::vector<std::uint32_t>{header_handle, gfx_test::FakeResources::table_handle}));
}

}  // namespace
