// The resource model drawer (pair choice, fetches, the batch entry), its wait-flag entry
// points, the load callbacks and the once-per-frame morph tick.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "resource_fakes.hpp"
#include "testkit/game_test.hpp"
#include "texture_fixture.hpp"
#include "vexo/native_args.hpp"

namespace {

constexpr std::uint32_t key = 0x00200000;
constexpr std::uint32_t table = 0x80420000;
constexpr std::uint32_t resource_model_header_handle = 0x80410000;
constexpr std::uint32_t resource_model_handle_a = 0x80430000;
constexpr std::uint32_t resource_model_handle_b = 0x80430010;
constexpr std::uint32_t block_a = 0x80440000;
constexpr std::uint32_t resource_model_matrix = 0x80450000;
constexpr std::uint32_t resource_model_lights = 0x80460000;

class ResourceModelTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The shared resource fakes are installed through this fixture's fake(). The header key
        // resolves to a handle, and its counted table sits at `table`.
        res.install([this](MipsFunction f, testkit::Fake r) { fake(f, std::move(r)); });
        res.handles[key] = resource_model_header_handle;
        res.counted_tables[key] = table;
        put_u32(resource_model_handle_a, block_a);
        // Model block A is given a counted offset list. The batch entry's second-last argument is
        // block_a + 0x18, which uses its first offset.
        gfx_test::put_counted(rdram, block_a, {0x18, 0x40, 0x80});
        // Only the most recent batch entry is kept: four register arguments and three stack
        // arguments.
        fake(game::gfx_batch_add, [this](std::uint8_t* r, MipsContext* c) {
            batch = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                     vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1), vexo::stack_arg_u32(r, c, 2)};
        });
    }

    // A table of n entries of 0x100 bytes, entry i at offset 0x100 (i + 1).
    static std::uint32_t entry_key(std::uint32_t i) { return key + 0x100 * (i + 1); }
    // Writing n + 1 offsets gives every entry an end, so each entry's fetch size is 0x100. Even
    // entries resolve to handle A and odd entries to handle B.
    void entries(std::uint32_t n) {
        std::vector<std::uint32_t> offsets;
        for (std::uint32_t i = 0; i <= n; ++i) offsets.push_back(0x100 * (i + 1));
        gfx_test::put_counted(rdram, table, offsets);
        for (std::uint32_t i = 0; i < n; ++i) res.handles[entry_key(i)] = i % 2 == 0 ? resource_model_handle_a : resource_model_handle_b;
    }

    void draw(std::uint32_t pair, MipsFunction entry = game::gfx_draw_model_set1) {
        call(entry, {key, resource_model_matrix, resource_model_lights, pair, 0x1C4});
    }

    gfx_test::FakeResources res;
    std::vector<std::uint32_t> batch;
};

TEST_F(ResourceModelTest, PairIndexChoosesTwoEntriesByTheSignedRemainder) {
    struct Case {
        std::uint32_t pair, count, first, second;
    };
    // Pair p picks entries 2p and 2p + 1, each modulo the count. For example, pair 3 of 6 gives 0
    // and 1, and pair 2 of 5 gives 4 and 0.
    for (const Case& c : {Case{1, 4, 2, 3}, Case{3, 6, 0, 1}, Case{2, 5, 4, 0}}) {
        entries(c.count);
        res.gets.clear();
        draw(c.pair);
        // The first fetch is always the header; the two entry fetches follow.
        ASSERT_EQ(res.gets.size(), 3u) << c.pair;
        EXPECT_EQ(res.gets[1].key, entry_key(c.first)) << c.pair;
        EXPECT_EQ(res.gets[1].size, 0x100u);
        EXPECT_EQ(res.gets[2].key, entry_key(c.second)) << c.pair;
    }
}

TEST_F(ResourceModelTest, FetchesWithTheirCallbacksAndQueuesOneBatchEntry) {
    entries(4);
    draw(1, game::gfx_draw_model_set0);
    ASSERT_EQ(res.gets.size(), 3u);
    EXPECT_EQ(res.gets[0].size, 32u);
    EXPECT_EQ(res.gets[0].flags, 1u);  // the pair index stays in the flags argument
    EXPECT_EQ(res.gets[0].wait, 1u);
    EXPECT_EQ(res.gets[1].callback, 0x0025DC8Cu);
    EXPECT_EQ(res.gets[1].tag, 0x800FA094u);
    EXPECT_EQ(res.gets[1].wait, 0u);
    EXPECT_EQ(res.gets[2].callback, 0x0025DC50u);
    EXPECT_EQ(res.gets[2].tag, 0x800FA0A8u);
    // After the entries are fetched, the header handle and the counted table's handle are both
    // released.
    EXPECT_EQ(res.freed, (std::vector<std::uint32_t>{resource_model_header_handle, gfx_test::FakeResources::table_handle}));
    EXPECT_EQ(batch, (std::vector<std::uint32_t>{resource_model_handle_a, resource_model_handle_b, resource_model_matrix, 0, resource_model_lights, block_a + 0x18, 0x1C4}));

    // The set1 entry point fetches its last entry with the wait flag set.
    draw(1, game::gfx_draw_model_set1);
    EXPECT_EQ(res.gets.back().wait, 1u);
}

TEST_F(ResourceModelTest, AMissingModelBlockReleasesTheSegmentDataAndQueuesNothing) {
    entries(4);
    // When the second entry of the pair is missing, the first block is released and no batch entry
    // is queued.
    res.handles.erase(entry_key(3));
    draw(1);
    EXPECT_EQ(res.freed.back(), resource_model_handle_a);
    EXPECT_TRUE(batch.empty());

    // Without a header, nothing is fetched further, released or queued.
    res.handles.erase(key);
    res.freed.clear();
    draw(1);
    EXPECT_TRUE(res.freed.empty());
    EXPECT_TRUE(batch.empty());
}

TEST_F(ResourceModelTest, CallbacksHandTheSlotOnWithTheirChunkChoice) {
    std::vector<std::vector<std::uint32_t>> trims;
    std::vector<std::uint32_t> finished;
    fake(game::gfx_block_trim, [&](std::uint8_t*, MipsContext* c) {
        trims.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
    });
    fake(game::gfx_model_finish, [&](std::uint8_t*, MipsContext* c) {
        finished = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
    });
    // The first three callbacks pass the slot's first two arguments to gfx_block_trim, with their
    // own chunk choices (0,0), (0,1) and (1,0) in place of the last two arguments.
    call_at(0x0025DC6C, {7, 0x80470000, 99, 99});
    call_at(0x0025DC8C, {7, 0x80470000, 99, 99});
    call_at(0x0025DCAC, {7, 0x80470000, 99, 99});
    // This callback passes all four arguments unchanged to gfx_model_finish.
    call_at(0x0025DC50, {7, 0x80470000, 5, 6});
    EXPECT_EQ(trims, (std::vector<std::vector<std::uint32_t>>{
                         {7, 0x80470000, 0, 0}, {7, 0x80470000, 0, 1}, {7, 0x80470000, 1, 0}}));
    EXPECT_EQ(finished, (std::vector<std::uint32_t>{7, 0x80470000, 5, 6}));
}

TEST_F(ResourceModelTest, TickMorphsAtMostOncePerFrame) {
    constexpr std::uint32_t block = 0x80480000;
    gfx_test::put_counted(rdram, block, {0x10, 0x10, 0x10, 0x18});
    put_f32(block + 0x14, 1.5f);
    // The global frame word at 0x80104E68 is 40.
    put_u32(0x80104E68, 40);
    std::vector<float> times;
    fake(game::gfx_model_morph, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x80490000u);
        times.push_back(std::bit_cast<float>(vexo::arg_u32(c, 2)));
        // The block's word at +0x10 is stamped with frame 40. The second tick finds it equal to
        // the frame word and does not morph again.
        put_u32(vexo::arg_u32(c, 1) + 0x10, 40);  // the morph stamps the block
    });
    call(game::gfx_model_tick, {0x80490000, block, std::bit_cast<std::int32_t>(0.25f)});
    call(game::gfx_model_tick, {0x80490000, block, std::bit_cast<std::int32_t>(0.25f)});
    // The single morph time is the block's stored 1.5 plus the tick's 0.25.
    EXPECT_EQ(times, (std::vector<float>{1.75f}));
}

}  // namespace
