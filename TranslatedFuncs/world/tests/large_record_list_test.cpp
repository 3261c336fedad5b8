// Queries over the players' large records: nearest records, indexed walks, lookups and
// the walks over every record.

#include <bit>
#include <cstdint>
#include <vector>

#include "../core/controller_records.hpp"
#include "../math/game_math.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "object_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"

namespace {

using game::math::bits;

namespace big = game::bigrec;

// Checks the queries that walk the chain of large records starting at list_head and linked through
// next_player. These cover nearest by position, nearest with nonzero health, the n-th record,
// lookups by controller or slot byte, the array index, and walks that release requests, set a
// timed block or stop rumble. The fixture points the array pointer at a fixed array and sets both
// nearest bounds high, so distance limits only matter where a test lowers them. chain builds the
// links and health, place sets positions, and every query is called with the holder address.
constexpr std::uint32_t nearest_bound = 0x800FE128;
constexpr std::uint32_t nearest_alive_bound = 0x800FE12C;
constexpr std::uint32_t block_cf8_factor = 0x800FE130;

class LargeRecordListTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t holder = big::holder;
    static constexpr std::uint32_t array = 0x80300000;

    void SetUp() override {
        GameTest::SetUp();
        put_u32(big::array_ptr, array);
        put_f32(nearest_bound, 1.0e6f);
        put_f32(nearest_alive_bound, 1.0e6f);
    }

    std::uint32_t record(std::uint32_t i) const { return array + big::size * i; }

    // Chains the records with these array indices, in this order, each with health 1.
    void chain(const std::vector<std::uint32_t>& indices) {
        put_u32(big::list_head, indices.empty() ? 0 : record(indices.front()));
        for (std::size_t k = 0; k < indices.size(); ++k) {
            const std::uint32_t next = k + 1 < indices.size() ? record(indices[k + 1]) : 0;
            put_u32(record(indices[k]) + big::next_player, next);
            // This is health 1 as fixed point with 8 fraction bits, so nearest_alive accepts the
            // record.
            put_u32(record(indices[k]) + big::value, 1 << 8);
        }
    }
    void place(std::uint32_t i, float x, float y, float z) {
        put_f32(record(i) + game::object::position, x);
        put_f32(record(i) + game::object::position + 4, y);
        put_f32(record(i) + game::object::position + 8, z);
    }

    std::uint32_t nearest(float x, float y, float z) {
        call(game::obj_list_nearest, {holder, bits(x), bits(y), bits(z)});
        return v0();
    }
    std::uint32_t nearest_alive(float x, float y, float z, std::uint32_t skip) {
        call(game::bigrec_list_nearest_alive, {holder, bits(x), bits(y), bits(z), skip});
        return v0();
    }
};

TEST_F(LargeRecordListTest, EmptyListAnswersZeroEverywhereButStillStopsTheRumble) {
    // No chain is built here, and the player table word is zero.
    put_u32(big::by_player, 0);
    std::vector<std::uint32_t> rumble_requests;
    fake(game::input_rumble_req_a, [&](std::uint8_t*, MipsContext* c) {
        rumble_requests.push_back(static_cast<std::uint32_t>(c->gpr[vexo::reg::a0]));
    });
    // These failing fakes show that the walks touch no record.
    fake(game::req_list_c, [](std::uint8_t*, MipsContext*) { ADD_FAILURE() << "no record to release"; });
    fake(game::bigrec_set_block_cf8, [](std::uint8_t*, MipsContext*) { ADD_FAILURE() << "no record to set"; });

    const std::vector<std::uint32_t> answers = {
        (call(game::obj_get_34, {holder}), v0()),
        nearest(0, 0, 0),
        nearest_alive(0, 0, 0, 0),
        (call(game::bigrec_list_find_ctrl, {holder, 0}), v0()),
        (call(game::bigrec_list_nth, {holder, 0}), v0()),
        (call(game::bigrec_list_nth_attached, {holder, 0}), v0()),
        (call(game::biglist_find_by_b26, {0}), v0()),
    };
    EXPECT_EQ(answers, std::vector<std::uint32_t>(answers.size(), 0));
    call(game::bigrec_list_release_requests, {holder});
    call(game::bigrec_list_set_block_cf8, {holder, bits(1.0f)});
    call(game::bigrec_list_rumble_off, {holder});
    // rumble_off still issues exactly one request, with argument 0.
    EXPECT_EQ(rumble_requests, std::vector<std::uint32_t>{0});
}

TEST_F(LargeRecordListTest, NearestKeepsTheEarlierRecordOnATieAndRespectsTheBound) {
    chain({2, 0, 1});
    // The distances from the origin are 3, 3 and 2.5, so record 1 is nearest.
    place(2, 3, 0, 0);
    place(0, -3, 0, 0);
    place(1, 0, 2.5f, 0);
    EXPECT_EQ(nearest(0, 0, 0), record(1));
    // Now all three lie at distance 3, so the earlier record in the chain wins: record 2, and
    // record 0 after re-chaining.
    place(1, 0, 0, 3);
    EXPECT_EQ(nearest(0, 0, 0), record(2));
    chain({0, 2, 1});
    EXPECT_EQ(nearest(0, 0, 0), record(0));

    put_f32(nearest_bound, 9.0f);  // every record sits at exactly the bound
    // A squared distance of 9 equals the bound and is rejected, so the bound applies to squared
    // distance and the test is strict.
    EXPECT_EQ(nearest(0, 0, 0), 0u);
}

TEST_F(LargeRecordListTest, NearestAliveSkipsZeroHealthAndTheGivenRecord) {
    chain({0, 1, 2});
    place(0, 1, 0, 0);
    place(1, 2, 0, 0);
    place(2, 3, 0, 0);
    // Only a zero health word is skipped; record 1 gets -1 in fixed point.
    put_u32(record(0) + big::value, 0);
    put_u32(record(1) + big::value, static_cast<std::uint32_t>(-256));
    EXPECT_EQ(nearest_alive(0, 0, 0, 0), record(1));  // negative health still counts
    EXPECT_EQ(nearest_alive(0, 0, 0, record(1)), record(2));
    // Record 2 lies at distance 3, squared 9, which exceeds the bound 4.
    put_f32(nearest_alive_bound, 4.0f);
    EXPECT_EQ(nearest_alive(0, 0, 0, record(1)), 0u);

    // The only record left is the one being skipped.
    chain({1});
    EXPECT_EQ(nearest_alive(0, 0, 0, record(1)), 0u);
}

TEST_F(LargeRecordListTest, IndexedWalksAcceptOnlyIndicesZeroToThree) {
    // The chain order is 3, 1, 0, 4, 2, and only records 1 and 2 have a view.
    chain({3, 1, 0, 4, 2});
    put_u32(record(1) + big::view, 0x80200000);
    put_u32(record(2) + big::view, 0x80200000);
    struct Case {
        std::int32_t index;
        std::uint32_t nth;
        std::uint32_t nth_attached;
    };
    // Index k is the k-th record in the chain for 0 to 3, and 4 is refused even though a fifth
    // record exists. When a view is required only records 1 and 2 count, so index 2 and above give
    // 0.
    for (const Case c : {Case{0, record(3), record(1)}, Case{1, record(1), record(2)}, Case{2, record(0), 0},
                         Case{3, record(4), 0}, Case{4, 0, 0}, Case{-1, 0, 0}}) {
        call(game::bigrec_list_nth, {holder, c.index});
        EXPECT_EQ(v0(), c.nth) << c.index;
        call(game::bigrec_list_nth_attached, {holder, c.index});
        EXPECT_EQ(v0(), c.nth_attached) << c.index;
    }
}

TEST_F(LargeRecordListTest, ArrayIndexAndPlayerTable) {
    for (std::uint32_t i : {0u, 1u, 4u}) {
        call(game::bigrec_array_index, {holder, record(i)});
        EXPECT_EQ(v0(), i);
    }
    // The index is the byte offset divided by the record size, so the last byte of record 2 still
    // gives 2.
    call(game::bigrec_array_index, {holder, record(2) + big::size - 1});
    EXPECT_EQ(v0(), 2u);

    put_u32(big::by_player + 8, record(3));
    put_u32(big::by_player - 4, 0xBAD);  // the word before the table: never read for -1
    // This reads the word at by_player + 4 x 2.
    call(game::table_word_at, {2});
    EXPECT_EQ(v0(), record(3));
    call(game::table_word_at, {-1});
    EXPECT_EQ(v0(), 0u);
    put_u32(big::count, 3);
    // Returns the word at big::count.
    call(game::holder_get_1c);
    EXPECT_EQ(v0(), 3u);
}

TEST_F(LargeRecordListTest, LookupsByControllerAndGroupTakeTheFirstMatch) {
    constexpr std::uint32_t slots = 0x80200000;
    chain({1, 0, 2});
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Even records share one controller and odd records another; record 2's slot byte 26 is
        // 0xFF, and the others' are 7.
        put_u32(record(i) + big::pad, 0x80210000 + 0x100 * (i % 2));
        put_u32(record(i) + big::sel, slots + 0x108 * i);
        put_u8(slots + 0x108 * i + 26, static_cast<std::uint8_t>(i == 2 ? 0xFF : 7));
    }
    // Records 0 and 2 both match, and 0 comes first in the chain 1, 0, 2.
    call(game::bigrec_list_find_ctrl, {holder, 0x80210000});
    EXPECT_EQ(v0(), record(0));
    call(game::bigrec_list_find_ctrl, {holder, 0x80210100});
    EXPECT_EQ(v0(), record(1));
    // Record 1 is the first in the chain with 7.
    call(game::biglist_find_by_b26, {7});
    EXPECT_EQ(v0(), record(1));
    call(game::biglist_find_by_b26, {0xFF});
    EXPECT_EQ(v0(), record(2));
    call(game::biglist_find_by_b26, {-1});  // the byte is zero-extended
    EXPECT_EQ(v0(), 0u);
}

TEST_F(LargeRecordListTest, WalksReleaseEveryRecordsRequestsAndSetItsTimedBlock) {
    chain({1, 0});
    for (std::uint32_t i = 0; i < 2; ++i) {
        put_u32(record(i) + big::pad, 0x80210000 + 0x400 * i);
        put_f32(0x80210000 + 0x400 * i + game::controller::rumble_strength, 0.5f);
    }
    std::vector<std::uint32_t> released;
    fake(game::req_list_c,
         [&](std::uint8_t*, MipsContext* c) { released.push_back(static_cast<std::uint32_t>(c->gpr[vexo::reg::a0])); });
    // In chain order 1, 0, each controller's effect list is released and its rumble strength is
    // zeroed.
    call(game::bigrec_list_release_requests, {holder});
    EXPECT_EQ(released, (std::vector<std::uint32_t>{0x80210400 + game::controller::effect_list,
                                                   0x80210000 + game::controller::effect_list}));
    EXPECT_EQ(u32_at(0x80210000 + game::controller::rumble_strength), 0u);
    EXPECT_EQ(u32_at(0x80210400 + game::controller::rumble_strength), 0u);

    struct Set {
        std::uint32_t record;
        float value;
        std::uint32_t byte;
        bool operator==(const Set&) const = default;
    };
    std::vector<Set> sets;
    fake(game::bigrec_set_block_cf8, [&](std::uint8_t*, MipsContext* c) {
        sets.push_back({static_cast<std::uint32_t>(c->gpr[vexo::reg::a0]),
                        std::bit_cast<float>(static_cast<std::uint32_t>(c->gpr[vexo::reg::a1])),
                        static_cast<std::uint32_t>(c->gpr[vexo::reg::a2])});
    });
    put_f32(block_cf8_factor, 0.25f);
    // Each record, in chain order, gets 6.0 x factor 0.25 = 1.5 and byte 0.
    call(game::bigrec_list_set_block_cf8, {holder, bits(6.0f)});
    EXPECT_EQ(sets, (std::vector<Set>{{record(1), 1.5f, 0}, {record(0), 1.5f, 0}}));
}

}  // namespace
