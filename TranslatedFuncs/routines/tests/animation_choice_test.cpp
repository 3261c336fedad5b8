// Choosing an animation by id: the run of animations with the id, the index left out, the
// single match kept, the first 24 drawn from, and the id table read only inside its chunk.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "testkit/level_bytes.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

constexpr std::uint32_t pick_obj = 0x80410000;
constexpr std::uint32_t pick_key = 0x00B00000;
constexpr std::uint32_t pick_handle = 0x80420000;
constexpr std::uint32_t pick_item = 0x80430000;

class AnimationChoiceTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(pick_obj + ob::flags, ob::flag_anim_table);
        put_u32(pick_obj + ob::model_item, pick_key);
        put_u32(pick_obj + ob::model_item_size, 0x300);
        fake(game::res_get, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), pick_key);
            EXPECT_EQ(vexo::arg_u32(c, 1), pick_key);
            EXPECT_EQ(vexo::arg_u32(c, 2), 0x300u);
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 2), 0x800F8E98u);
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 3), 1u);
            vexo::return_s32(c, cached ? static_cast<std::int32_t>(pick_handle) : 0);
        });
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, drawn); });
    }

    // A model whose id table holds `ids` with the count word `count` (the number of ids by
    // default), followed by a chunk of `after` ids; the binding kept `kept` (the number of
    // ids by default).
    void model(const std::vector<std::uint32_t>& ids, std::int32_t count = -1, std::int32_t kept = -1,
               const std::vector<std::uint32_t>& after = {}) {
        testkit::LevelBytes table;
        table.u32(4, count >= 0 ? static_cast<std::uint32_t>(count) : static_cast<std::uint32_t>(ids.size()));
        for (std::size_t i = 0; i < ids.size(); ++i) table.u32(8 + 4 * i, ids[i]);
        table.resize(8 + 4 * ids.size());
        testkit::LevelBytes next;
        for (std::size_t i = 0; i < after.size(); ++i) next.u32(4 * i, after[i]);
        testkit::ChunkedBlock item;
        item.add(testkit::LevelBytes(24));
        item.add(table);
        item.add(next);
        const testkit::LevelBytes bytes = item.bytes();
        put_bytes(pick_item, bytes.data());
        put_u32(pick_handle, pick_item);
        put_u32(pick_handle + 4, static_cast<std::uint32_t>(bytes.size()));
        put_u8(pick_obj + ob::anim_entry_count,
               static_cast<std::uint8_t>(kept >= 0 ? kept : static_cast<std::int32_t>(ids.size())));
    }
    std::int32_t pick(std::uint32_t id, std::int32_t left_out = -1, std::int32_t r = 0) {
        drawn = r;
        call(game::obj_anim_pick, {pick_obj, id, left_out});
        return static_cast<std::int32_t>(v0());
    }

    bool cached = true;
    std::int32_t drawn = 0;
};

TEST_F(AnimationChoiceTest, NoChoiceWithoutABoundModelItsItemOrTheId) {
    model({3, 7, 9});
    EXPECT_EQ(pick(7), 1);
    EXPECT_EQ(pick(8), -1);
    cached = false;
    EXPECT_EQ(pick(7), -1);
    cached = true;
    put_u32(pick_obj + ob::flags, ob::flag_anim_table ^ 0xFFFFFFFFu);
    EXPECT_EQ(pick(7), -1);
}

TEST_F(AnimationChoiceTest, TheLeftOutIndexIsNeverDrawnUnlessItIsTheOnlyMatch) {
    model({3, 7, 7, 7, 9});
    struct Case {
        std::int32_t r;
        std::int32_t chosen;
    };
    // Indices 1 and 3 remain, weight 10 each.
    for (const Case& k : {Case{0, 1}, Case{10, 1}, Case{11, 3}, Case{19, 3}, Case{20, 1}}) {
        SCOPED_TRACE(k.r);
        EXPECT_EQ(pick(7, 2, k.r), k.chosen);
    }
    EXPECT_EQ(pick(7, -1, 25), 3);  // nothing left out: 1, 2, 3
    EXPECT_EQ(pick(9, 4, 7), 4);    // the only match stays
    EXPECT_EQ(pick(3, 0, 7), 0);
}

TEST_F(AnimationChoiceTest, OnlyTheFirst24OfARunCanBeDrawn) {
    model(std::vector<std::uint32_t>(30, 5));
    EXPECT_EQ(pick(5, -1, 239), 23);  // the last of 24 pairs of weight 10
    EXPECT_EQ(pick(5, -1, 240), 0);   // 240 mod 240
    EXPECT_EQ(pick(5, 0, 239), 24);   // index 0 left out: 1 to 24
}

TEST_F(AnimationChoiceTest, TheIdTableIsReadOnlyInsideItsChunk) {
    // The kept count may reach the chunk's end, not beyond; a kept byte of 0x80 and more
    // reads as negative and names no count at all.
    model({3, 7, 9}, -1, 3);
    EXPECT_EQ(pick(9), 2);
    model({3, 7, 9}, -1, 4);
    EXPECT_EQ(pick(9), -1);
    model({3, 7, 9}, -1, 0x80);
    EXPECT_EQ(pick(9), -1);
    // A count word past the chunk ends the run at the chunk's end, though the next chunk
    // holds the same id.
    model({3, 7, 7}, 100, 3, {7, 7, 7});
    EXPECT_EQ(pick(7, -1, 39), 2);  // 20 in all: 39 mod 20 = 19 draws index 2
    EXPECT_EQ(pick(7, -1, 9), 1);
}

}  // namespace
}  // namespace routines_test
