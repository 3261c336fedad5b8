// The world's bounded per-frame object lists, the lists rebuilt at set-up, and the array
// searches by id, kind and type id.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "object_fixture.hpp"
#include "vexo/native_args.hpp"

namespace {

// One per-frame list of the world: the offset of its slot array, the offset of its count word, and
// how many slots it has. In each row the count word sits just past the last slot. For example, the
// draw list has (0x944 - 0x144) / 4 = 512 slots.
struct FrameListCase {
    const char* name;
    std::uint32_t slots, count, capacity;
};

const FrameListCase frame_lists[] = {
    {"draw", 0x144, 0x944, 512},     {"secondary", 0x948, 0xB48, 128}, {"visible", 0xC50, 0xE50, 128},
    {"kind 1", 0xE54, 0xF54, 64},    {"flag 2", 0xF5C, 0xFDC, 32},     {"kind 5", 0xFE0, 0x1020, 16},
    {"id 1615", 0x1024, 0x10A4, 32}, {"id 1613", 0x10A8, 0x10B8, 4},
};

// Fakes the three helpers that world_lists_add calls. Each call is logged with its object, so a
// test can check both the order of the calls and which lists the object reaches.
class ObjectListTest : public scene_test::ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        // The two predicate fakes return the `drawn` and `secondary` flags. This lets a test
        // decide whether an object enters the draw list and the secondary list, without needing a
        // real model.
        fake(game::obj_clear_b4, [this](std::uint8_t*, MipsContext* c) { calls.push_back("clear " + hex(c)); });
        fake(game::obj_kind_predicate, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("draw? " + hex(c));
            vexo::return_s32(c, drawn ? 1 : 0);
        });
        fake(game::obj_flag2000_check, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("secondary? " + hex(c));
            vexo::return_s32(c, secondary ? 1 : 0);
        });
    }

    // Despite its name, this gives the decimal byte offset of the first argument from the array.
    // Object 0 gives "0" and object 1 would give "872".
    static std::string hex(MipsContext* c) { return std::to_string(vexo::arg_u32(c, 0) - array); }

    void add(std::uint32_t obj) { call(game::world_lists_add, {world, obj}); }

    bool drawn = true;
    bool secondary = true;
    std::vector<std::string> calls;
};

// The object is kind 1 with id 1615, and its word at 0x114 holds 0x2. It is expected in every list
// except the kind 5 list and the id 1613 list. The clear, draw and secondary helpers must run in
// that order.
TEST_F(ObjectListTest, AnObjectJoinsEveryListItBelongsTo) {
    const std::uint32_t player = put_object(0, 1, 1615);
    put_u32(player + 0x114, 0x2);
    add(player);
    EXPECT_EQ(calls, (std::vector<std::string>{"clear 0", "draw? 0", "secondary? 0"}));
    for (const FrameListCase& l : frame_lists) {
        const bool member = std::string(l.name) != "kind 5" && std::string(l.name) != "id 1613";
        EXPECT_EQ(list(l.slots, l.count), member ? std::vector<std::uint32_t>{player} : std::vector<std::uint32_t>{})
            << l.name;
    }

    // With both predicates false, a kind 5, id 1613 object joins only the visible, kind 5 and id
    // 1613 lists. The visible list keeps the earlier object first.
    drawn = false;
    secondary = false;
    const std::uint32_t other = put_object(1, 5, 1613);
    add(other);
    EXPECT_EQ(list(0x144, 0x944), std::vector<std::uint32_t>{player});
    EXPECT_EQ(list(0x948, 0xB48), std::vector<std::uint32_t>{player});
    EXPECT_EQ(list(0xC50, 0xE50), (std::vector<std::uint32_t>{player, other}));
    EXPECT_EQ(list(0xFE0, 0x1020), std::vector<std::uint32_t>{other});
    EXPECT_EQ(list(0x10A8, 0x10B8), std::vector<std::uint32_t>{other});
}

// Each round zeroes every count, then sets one list's count to its capacity without filling any
// slots. The object is built to qualify for that list: kind 5 or id 1613 where the list needs it,
// otherwise kind 1 with id 1615.
TEST_F(ObjectListTest, AFullListDropsTheObjectWhileTheOthersStillGrow) {
    for (const FrameListCase& l : frame_lists) {
        for (const FrameListCase& other : frame_lists) put_u32(world + other.count, 0);
        put_u32(world + l.count, l.capacity);
        const bool kind5_list = std::string(l.name) == "kind 5";
        const bool id1613_list = std::string(l.name) == "id 1613";
        const std::uint32_t obj = put_object(0, kind5_list ? 5 : 1, id1613_list ? 1613 : 1615);
        put_u32(obj + 0x114, 0x2);
        add(obj);
        // The full list must keep its count, while the visible and draw lists (unless full
        // themselves) still reach 1.
        EXPECT_EQ(u32_at(world + l.count), l.capacity) << l.name;
        const bool visible_full = std::string(l.name) == "visible";
        EXPECT_EQ(u32_at(world + 0xE50), visible_full ? 128u : 1u) << l.name << ": the visible list";
        EXPECT_EQ(u32_at(world + 0x944), std::string(l.name) == "draw" ? 512u : 1u) << l.name << ": the draw list";
    }
}

// Objects 0, 2 and 3 are kind 1 and object 1 is kind 3. Their byte at 0x24E starts at 0xEE so that
// a missing write shows. Kind 1 objects expect their position in the kind 1 list (0, 1, 2), and
// object 1 keeps 0xEE.
TEST_F(ObjectListTest, KindOneObjectsLearnTheirPlaceInTheList) {
    for (std::uint32_t i = 0; i < 4; ++i) put_object(i, i == 1 ? 3 : 1);
    for (std::uint32_t i = 0; i < 4; ++i) put_u8(object(i) + 0x24E, 0xEE);
    for (std::uint32_t i = 0; i < 4; ++i) add(object(i));
    EXPECT_EQ(u8_at(object(0) + 0x24E), 0u);
    EXPECT_EQ(u8_at(object(1) + 0x24E), 0xEEu) << "not kind 1";
    EXPECT_EQ(u8_at(object(2) + 0x24E), 1u);
    EXPECT_EQ(u8_at(object(3) + 0x24E), 2u);
}

TEST_F(ObjectListTest, FindByIdKindAndTypeIdFromTheSearchStart) {
    put_object(0, 3, 7, 20);
    put_object(1, 3, 7, 21);
    put_object(2, 4, 7, 20);
    put_object(3, 3, 8, 20);
    put_object(4, 3, 7, 20);
    put_object(5, 2, 9, -1);
    // The search start at world+0x13C is 1. So object 0 is never reported, even though it matches
    // id 7, kind 3 and type id 20.
    put_u32(world + 0x13C, 1);
    constexpr std::uint32_t out = 0x80700000;
    struct Case {
        std::int32_t id, kind, type_id, maximum;
        std::vector<std::uint32_t> found;
    };
    // A value of -1 places no limit on that field. `maximum` caps the matches: with 3, the
    // unfiltered search stops at objects 1, 2, 3. With 0 or -2 it finds nothing, and v0 is the
    // count reported.
    const Case cases[] = {
        {-1, -1, -1, 3, {1, 2, 3}}, {7, -1, -1, 10, {1, 2, 4}}, {-1, 3, -1, 10, {1, 3, 4}}, {-1, -1, 20, 10, {2, 3, 4}},
        {7, 3, 20, 10, {4}},        {-1, -1, -1, 0, {}},        {-1, -1, -1, -2, {}},       {9, -1, -1, 10, {5}},
    };
    for (const Case& c : cases) {
        // The buffer is pre-filled with 0xCAFE, so a write past the last match would show in the
        // check below.
        for (std::uint32_t i = 0; i < 8; ++i) put_u32(out + 4 * i, 0xCAFE);
        call(game::world_find_obj_by_id, {world, c.id, c.kind, c.type_id, out, static_cast<std::uint32_t>(c.maximum)});
        std::vector<std::uint32_t> found;
        for (std::uint32_t i = 0; i < v0(); ++i) found.push_back((u32_at(out + 4 * i) - array) / object_size);
        EXPECT_EQ(found, c.found) << c.id << " " << c.kind << " " << c.type_id << " max " << c.maximum;
        EXPECT_EQ(u32_at(out + 4 * c.found.size()), 0xCAFEu) << "nothing stored past the matches";
    }
}

// Each collector scans 2 * capacity + 2 objects, and every odd one matches, giving capacity + 1
// matches. For kind 13 with 16 slots, objects 1, 3 … 33 match, but only 1 … 31 are expected: the
// extra one is dropped.
TEST_F(ObjectListTest, SetUpListsAreRebuiltFromTheArray) {
    struct Case {
        const char* name;
        MipsFunction collect;
        std::uint32_t slots, count, capacity;
        bool by_kind;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"kind 13", game::world_collect_kind13, 0x1D0BC, 0x1D0FC, 16, true, 13},
        {"kind 14", game::world_collect_kind14, 0x1D100, 0x1D140, 16, true, 14},
        {"id 1643", game::world_collect_1643, 0x1D148, 0x1D158, 4, false, 1643},
        {"id 52", game::world_collect_52, 0x1D164, 0x1D184, 8, false, 52},
    };
    for (const Case& c : cases) {
        // Resetting the array count is needed because put_object only grows the count. Without it,
        // the previous case's larger array would stay in the scan.
        put_u32(world + 0x140, 0);
        std::vector<std::uint32_t> expected;
        for (std::uint32_t i = 0; i < 2 * c.capacity + 2; ++i) {
            const bool match = i % 2 == 1;
            const auto kind = static_cast<std::int32_t>(c.by_kind && match ? c.value : 1);
            const auto id = static_cast<std::uint16_t>(!c.by_kind && match ? c.value : 2);
            put_object(i, kind, id);
            if (match && expected.size() < c.capacity) expected.push_back(object(i));
        }
        // Stale slots and a stale count of 3 check that the list is rebuilt from nothing.
        for (std::uint32_t i = 0; i < c.capacity; ++i) put_u32(world + c.slots + 4 * i, 0xCAFE);
        put_u32(world + c.count, 3);
        call(c.collect, {world});
        EXPECT_EQ(list(c.slots, c.count), expected) << c.name;

        // Shrinking the array to two objects leaves one match (object 1). The second slot, which
        // held an object from the first pass, must now read 0.
        put_u32(world + 0x140, 2);
        call(c.collect, {world});
        EXPECT_EQ(list(c.slots, c.count).size(), 1u) << c.name;
        EXPECT_EQ(u32_at(world + c.slots + 4), 0u) << c.name << ": the unused slots are cleared";
    }
}

TEST_F(ObjectListTest, SetUpListsAreSearchedByTypeId) {
    const std::uint32_t a = put_object(0, 13, 0, 40);
    const std::uint32_t b = put_object(1, 13, 0, 41);
    const std::uint32_t c = put_object(2, 13, 0, 41);
    const std::uint32_t d = put_object(3, 14, 0, 41);
    put_list(0x1D0BC, 0x1D0FC, {a, b, c});
    put_list(0x1D100, 0x1D140, {d});
    struct Case {
        MipsFunction find;
        std::int32_t type_id;
        std::uint32_t found;
    };
    // find_kind13_by_type searches the kind 13 list {a, b, c}, and for type id 41 the earlier b is
    // expected over c. find_type_obj searches the kind 14 list {d}, so type id 40 finds nothing
    // there, even though a has it.
    for (const Case& k : {Case{game::world_find_kind13_by_type, 41, b}, Case{game::world_find_kind13_by_type, 40, a},
                          Case{game::world_find_kind13_by_type, 42, 0}, Case{game::world_find_type_obj, 41, d},
                          Case{game::world_find_type_obj, 40, 0}}) {
        call(k.find, {world, k.type_id});
        EXPECT_EQ(v0(), k.found) << k.type_id;
    }
}

}  // namespace
