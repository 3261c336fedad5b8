// Nearest-object searches with their filters and limits, leader handover, and the
// routines that pass a message or a bit write to every listed object.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "game/functions.hpp"
#include "object_fixture.hpp"
#include "vexo/native_args.hpp"

namespace {

constexpr std::uint32_t visible_slots = 0xC50;
constexpr std::uint32_t visible_count = 0xE50;
constexpr std::uint32_t kind1_slots = 0xE54;
constexpr std::uint32_t kind1_count = 0xF54;

// Fixture for the distance searches. The 0x180 check in the fakes confirms that each helper gets
// its object together with that object's +0x180 block.
class ObjectQueryTest : public scene_test::ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        // Writes 1000 into each of the four limit words. One is lowered later to show which search
        // reads it.
        for (std::uint32_t limit = 0x800FAF90; limit <= 0x800FAF9C; limit += 4) put_f32(limit, 1000.0f);
        fake(game::actor_get_word160, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), vexo::arg_u32(c, 0) + 0x180);
            // Objects missing from the map read as 0, because operator[] inserts a zero.
            vexo::return_s32(c, static_cast<std::int32_t>(word160[vexo::arg_u32(c, 0)]));
        });
        fake(game::actor_helper_a, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), vexo::arg_u32(c, 0) + 0x180);
            vexo::return_s32(c, reference_state);
        });
    }

    std::uint32_t nearest(MipsFunction search, std::uint32_t reference) {
        call(search, {world, reference});
        return v0();
    }

    std::map<std::uint32_t, std::uint32_t> word160;
    std::int32_t reference_state = 0;
};

// The reference is at the origin and is skipped as its own match. Objects 2 and 3 both lie 3 away,
// and with the word at 0x184 set, the earlier object 2 wins the tie. With that filter off, object
// 1, only 1 away, is found. Filtering on id 5 gives object 3.
TEST_F(ObjectQueryTest, NearestObjectOfTheArrayWithItsFilters) {
    const std::uint32_t reference = put_object(0, 1, 5, 0, 0.0f, 0.0f, 0.0f);
    const std::uint32_t dead_near = put_object(1, 2, 5, 0, 1.0f, 0.0f, 0.0f);
    const std::uint32_t tie_first = put_object(2, 2, 6, 0, 0.0f, 3.0f, 0.0f);
    const std::uint32_t tie_second = put_object(3, 3, 5, 0, 0.0f, 0.0f, -3.0f);
    put_object(4, 3, 5, 0, 40.0f, 0.0f, 0.0f);  // beyond the limit of 1000 (squared)
    for (std::uint32_t obj : {tie_first, tie_second}) put_u32(obj + 0x184, 1);
    struct Case {
        std::int32_t id, kind;
        std::uint32_t living_only;
        std::uint32_t found;
    };
    const Case cases[] = {
        {-1, -1, 0, dead_near}, {-1, -1, 1, tie_first}, {5, -1, 1, tie_second},
        {-1, 3, 0, tie_second}, {6, 3, 0, 0},           {-1, 1, 0, 0},  // only the reference is of kind 1
    };
    for (const Case& c : cases) {
        call(game::world_nearest_obj, {world, reference, c.id, c.kind, c.living_only});
        EXPECT_EQ(v0(), c.found) << c.id << " " << c.kind << " " << c.living_only;
    }
}

// The kind 5 list skips `busy` (word160 = 1). `idle` and `idle_tie` both lie at squared distance
// 4, and `far` at 10000 exceeds the limit of 1000.
TEST_F(ObjectQueryTest, ListSearchesKeepTheirFiltersAndLimits) {
    const std::uint32_t reference = put_object(0, 1, 0, 0, 0.0f, 0.0f, 0.0f);
    const std::uint32_t busy = put_object(1, 5, 1613, 0, 1.0f, 0.0f, 0.0f);
    const std::uint32_t idle = put_object(2, 5, 0, 0, 0.0f, 2.0f, 0.0f);
    const std::uint32_t idle_tie = put_object(3, 5, 0, 0, 0.0f, -2.0f, 0.0f);
    const std::uint32_t marker = put_object(4, 7, 1613, 0, 3.0f, 0.0f, 0.0f);
    const std::uint32_t far = put_object(5, 5, 0, 0, 0.0f, 0.0f, 100.0f);
    word160[busy] = 1;
    put_list(0xFE0, 0x1020, {busy, idle, idle_tie, far});
    put_list(0x1024, 0x10A4, {far, marker, busy});
    put_list(0x10A8, 0x10B8, {busy, idle, marker});

    EXPECT_EQ(nearest(game::world_nearest_kind5, reference), idle) << "busy is skipped; the tie keeps the earlier";
    EXPECT_EQ(nearest(game::world_nearest_1615, reference), busy);
    put_f32(0x800FAF98, 1.0f);
    EXPECT_EQ(nearest(game::world_nearest_1615, reference), 0u) << "1.0 is not below the limit";

    EXPECT_EQ(nearest(game::world_nearest_1613, reference), busy) << "a busy kind 5 with id 1613 counts by its id";
    reference_state = 10;
    // With the reference in state 10, members with id 1613 are skipped: that removes busy and
    // marker, and leaves idle at squared distance 4.
    EXPECT_EQ(nearest(game::world_nearest_1613, reference), idle) << "a reference in state 10 takes no id-1613 member";
    word160[idle] = 1;
    EXPECT_EQ(nearest(game::world_nearest_1613, reference), 0u);
    reference_state = 0;
    EXPECT_EQ(nearest(game::world_nearest_1613, reference), busy);
}

// The kind 14 search measures from the object whose pointer is stored at 0x80164770 + 0x34, placed
// at x = 10. Objects a and b then lie 3.9 and 3.1 away, and the later one is expected. An empty
// list returns 0.
TEST_F(ObjectQueryTest, NearestKind14ByTruncatedDistanceTakesTheLaterOnTies) {
    constexpr std::uint32_t large = 0x80700000;
    put_u32(0x80164770 + 0x34, large);
    put_f32(large + 0x08, 10.0f);
    const std::uint32_t a = put_object(0, 14, 0, 0, 13.9f, 0.0f, 0.0f);
    const std::uint32_t b = put_object(1, 14, 0, 0, 13.1f, 0.0f, 0.0f);
    const std::uint32_t c = put_object(2, 14, 0, 0, 20.0f, 0.0f, 0.0f);
    put_list(0x1D100, 0x1D140, {a, b, c});
    call(game::world_nearest_kind14, {world});
    EXPECT_EQ(v0(), b) << "3.9 and 3.1 both count as 3";
    put_list(0x1D100, 0x1D140, {});
    call(game::world_nearest_kind14, {world});
    EXPECT_EQ(v0(), 0u);
}

// The link at 0x1E8 names the object being followed. `first` and `second` follow `leader`, and
// `stranger` follows `other_leader`. The visible list is searched, and `first` is the earlier
// follower in it.
TEST_F(ObjectQueryTest, LeaderHandoverPassesTheFollowersOn) {
    const std::uint32_t leader = put_object(0, 1);
    const std::uint32_t other_leader = put_object(1, 1);
    const std::uint32_t first = put_object(2, 1);
    const std::uint32_t second = put_object(3, 1);
    const std::uint32_t stranger = put_object(4, 1);
    put_u32(first + 0x1E8, leader);
    put_u32(second + 0x1E8, leader);
    put_u32(stranger + 0x1E8, other_leader);
    put_list(visible_slots, visible_count, {leader, stranger, first, second});

    call(game::world_leader_handover, {world, other_leader + 0x1000});
    EXPECT_EQ(v0(), 0u) << "nobody follows";
    EXPECT_EQ(u32_at(first + 0x1E8), leader);
    EXPECT_EQ(u32_at(stranger + 0x1E8), other_leader);

    // `first` takes over: its own link is cleared and `second` now follows it. `stranger`, which
    // follows another leader, is left alone.
    call(game::world_leader_handover, {world, leader});
    EXPECT_EQ(v0(), first);
    EXPECT_EQ(u32_at(first + 0x1E8), 0u);
    EXPECT_EQ(u32_at(second + 0x1E8), first);
    EXPECT_EQ(u32_at(stranger + 0x1E8), other_leader);

    call(game::world_leader_clear, {world, other_leader});
    EXPECT_EQ(u32_at(stranger + 0x1E8), 0u);
    EXPECT_EQ(u32_at(second + 0x1E8), first);
}

// Both kind 1 members get the hook, with the object, its +0x180 block and a five-word message (0,
// 0x11, strength, 0x22, 0). This includes b, whose type record holds 0x400 at +4.
TEST_F(ObjectQueryTest, KindOneMembersGetTheMessageAndTheFalloff) {
    const std::uint32_t a = put_object(0, 1);
    const std::uint32_t b = put_object(1, 1);
    put_u32(types + type_size * 1 + 4, 0x400);
    put_list(kind1_slots, kind1_count, {a, b});

    std::vector<std::vector<std::uint32_t>> hooks;
    fake(game::obj_call_hook_148, [&](std::uint8_t*, MipsContext* c) {
        const std::uint32_t m = vexo::arg_u32(c, 2);
        hooks.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), u32_at(m), u32_at(m + 4), u32_at(m + 8),
                         u32_at(m + 12), u32_at(m + 16)});
    });
    call(game::world_kind1_notify, {world, 0x11, 0x22});
    constexpr std::uint32_t strength = 0x42CCCCCC;  // 102.4 as the game stores it, one below the nearest float
    EXPECT_EQ(hooks, (std::vector<std::vector<std::uint32_t>>{{a, a + 0x180, 0, 0x11, strength, 0x22, 0},
                                                              {b, b + 0x180, 0, 0x11, strength, 0x22, 0}}));

    std::vector<std::vector<std::uint32_t>> falloffs;
    fake(game::obj_falloff_max, [&](std::uint8_t*, MipsContext* c) {
        falloffs.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
    });
    // The falloff pass passes its two arguments through in swapped order (object, block,
    // 0x80710000, 2). It leaves out b for its type flag.
    call(game::obj_list_falloff_max, {world, 2, 0x80710000});
    EXPECT_EQ(falloffs, (std::vector<std::vector<std::uint32_t>>{{a, a + 0x180, 0x80710000, 2}}))
        << "type flag 0x400 is left out";
}

// Only kind 3 objects (a, c, d) get the bit write, in array order: all set to 1 first, then all
// cleared to 0. Object 1, kind 4, is skipped.
TEST_F(ObjectQueryTest, KindThreeObjectsGetTheirBitWrittenAndTwoAreFoundByTypeId) {
    const std::uint32_t a = put_object(0, 3, 0, 0);
    put_object(1, 4);
    const std::uint32_t c = put_object(2, 3, 0, 0);
    const std::uint32_t d = put_object(3, 3, 0, 0);
    put_u16(types + type_size * 0 + 0x2C, 10);
    put_u16(types + type_size * 2 + 0x2C, 11);
    put_u16(types + type_size * 3 + 0x2C, 10);

    std::vector<std::vector<std::uint32_t>> writes;
    fake(game::world_obj_bit_write, [&](std::uint8_t*, MipsContext* k) {
        writes.push_back({vexo::arg_u32(k, 0), vexo::arg_u32(k, 1), vexo::arg_u32(k, 2)});
    });
    call(game::world_kind3_flag_set, {world});
    call(game::world_kind3_flag_clear, {world});
    EXPECT_EQ(writes, (std::vector<std::vector<std::uint32_t>>{
                          {world, a, 1}, {world, c, 1}, {world, d, 1}, {world, a, 0}, {world, c, 0}, {world, d, 0}}));

    // The fake maps the value 10 to 3031 and anything else to 3034. The expectations pair a and d
    // (0x2C value 10) with 0x801251F4 and c (value 11) with 0x80125214.
    fake(game::scene_type_field,
         [](std::uint8_t*, MipsContext* k) { vexo::return_s32(k, vexo::arg_u32(k, 1) == 10 ? 3031 : 3034); });
    put_u32(0x801251F4, 0xCAFE);
    put_u32(0x80125214, 0xCAFE);
    call(game::world_find_3031_3034, {world});
    EXPECT_EQ(u32_at(0x801251F4), d) << "the later object replaces the earlier";
    EXPECT_EQ(u32_at(0x80125214), c);

    // With an empty array, both words are written as 0 instead of keeping their previous objects.
    put_u32(world + 0x140, 0);
    call(game::world_find_3031_3034, {world});
    EXPECT_EQ(u32_at(0x801251F4), 0u);
    EXPECT_EQ(u32_at(0x80125214), 0u);
}

}  // namespace
