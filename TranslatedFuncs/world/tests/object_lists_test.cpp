// The world's frame lists and the searches over its objects.

#include "../large_records.hpp"
#include "../world_records.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace w = game::world;
using w::record;

// Tests the world record's frame lists and the searches over its object array, which the fixture
// places at object_lists_array. SetUp turns obj_clear_b4 into a no-op and makes obj_kind_predicate
// always answer 1, so only the list and search rules decide results. placed() writes an object at
// array index i with its own 0x40-byte type record whose first word is the kind. It also sets
// object_count to i + 1, so objects must be placed in rising index order.
constexpr std::uint32_t object_lists_array = 0x80600000;

class ObjectListTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        fake(game::obj_clear_b4, [](std::uint8_t*, MipsContext*) {});
        fake(game::obj_kind_predicate, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
        put_u32(record + w::object_array, object_lists_array);
    }
    // Array object i of the given kind, at x = position.
    std::uint32_t placed(std::uint32_t i, std::int32_t kind, float x, std::uint16_t id = 0) {
        const std::uint32_t obj = object_lists_array + game::object::size * i;
        put_u32(obj + game::object::type_record, types + 0x40 * i);
        put_u32(types + 0x40 * i, static_cast<std::uint32_t>(kind));
        put_f32(obj + game::object::position, x);
        put_u16(obj + game::object::type_id, id);
        put_u32(record + w::object_count, i + 1);
        return obj;
    }
    void add(std::uint32_t obj) { call(game::world_lists_add, {record, obj}); }
    // Reads a count from the world record at the given field offset as a signed value.
    std::int32_t count(std::uint32_t field) const { return static_cast<std::int32_t>(u32_at(record + field)); }
};

// Adding two kind-1 objects leaves byte +0x24E at 0 for the first and 1 for the second. When
// list_a_count already holds 512, the next add leaves it there but still grows the active, kind-5
// and type-1615 counts. A full list is skipped rather than failing the add.
TEST_F(ObjectListTest, AFullListIsSkippedWhileTheOthersGrow) {
    const std::uint32_t first = placed(0, 1, 0.0f);
    const std::uint32_t second = placed(1, 1, 0.0f);
    add(first);
    add(second);
    EXPECT_EQ(u8_at(first + 0x24E), 0u);
    EXPECT_EQ(u8_at(second + 0x24E), 1u);
    EXPECT_EQ(count(w::kind1_count), 2);

    put_u32(record + w::list_a_count, 512);
    add(placed(2, 5, 0.0f, 1615));
    EXPECT_EQ(count(w::list_a_count), 512);
    EXPECT_EQ(count(w::active_count), 3);
    EXPECT_EQ(count(w::kind5_count), 1);
    EXPECT_EQ(count(w::type1615_count), 1);
    EXPECT_EQ(count(w::kind1_count), 2);
}

// The search starts at first_search_index, writes at most the last argument's number of matches to
// out, and returns how many it wrote. A -1 for id or kind matches any value. Six objects with id 7
// and kinds alternating 0, 1 give indices 1, 2 and 3 for a maximum of 3. For kind 0 they give
// indices 2 and 4, since index 0 lies before the start.
TEST_F(ObjectListTest, FindByIdStoresUpToTheMaximumFromTheStartIndex) {
    constexpr std::uint32_t out = 0x80700000;
    for (std::uint32_t i = 0; i < 6; ++i) placed(i, static_cast<std::int32_t>(i % 2), 0.0f, 7);
    put_u32(record + w::first_search_index, 1);
    call(game::world_find_obj_by_id, {record, -1, -1, -1, out, 3});
    EXPECT_EQ(v0(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(u32_at(out + 4 * i), object_lists_array + game::object::size * (i + 1));
    call(game::world_find_obj_by_id, {record, 7, 0, -1, out, 8});
    EXPECT_EQ(v0(), 2u);  // kinds 0 at indices 2 and 4
    EXPECT_EQ(u32_at(out), object_lists_array + game::object::size * 2);
    call(game::world_find_obj_by_id, {record, -1, -1, -1, out, 0});
    EXPECT_EQ(v0(), 0u);
}

// Left and right are both 3 units from the reference, and the earlier index, left, wins. The float
// at 0x800FAF90 is compared with the squared distance: 3² = 9 is not below a limit of 9, so
// nothing is found.
TEST_F(ObjectListTest, DistanceTiesGoToTheEarlierExceptForKind14) {
    put_f32(0x800FAF90, 1000.0f);
    const std::uint32_t reference = placed(0, 2, 0.0f);
    const std::uint32_t left = placed(1, 2, -3.0f);
    const std::uint32_t right = placed(2, 2, 3.0f);
    call(game::world_nearest_obj, {record, reference, -1, -1, 0});
    EXPECT_EQ(v0(), left);
    put_f32(0x800FAF90, 9.0f);  // the limit is strict
    call(game::world_nearest_obj, {record, reference, -1, -1, 0});
    EXPECT_EQ(v0(), 0u);

    // With a large record at the holder's list head, the kind-14 search reads two entries at
    // record + 0x1D100, with the count at 0x1D140. On the same tie it returns the later entry,
    // right.
    const std::uint32_t large = large_record(0);
    put_u32(game::bigrec::holder + game::bigrec::holder_list_head, large);
    put_u32(record + 0x1D100, left);
    put_u32(record + 0x1D104, right);
    put_u32(record + 0x1D140, 2);
    call(game::world_nearest_kind14, {record});
    EXPECT_EQ(v0(), right);
}

// The first active-list object linked to the leader becomes the new leader: its link is cleared
// and the other followers are relinked to it. Unlinked objects are left alone. With no followers
// the call returns 0.
TEST_F(ObjectListTest, LeaderHandoverMovesFollowersToTheFirstOne) {
    const std::uint32_t leader = placed(0, 1, 0.0f);
    std::uint32_t followers[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        followers[i] = placed(i + 1, 1, 0.0f);
        put_u32(record + w::active_list + 4 * i, followers[i]);
    }
    put_u32(record + w::active_count, 3);
    call(game::world_leader_handover, {record, leader});
    EXPECT_EQ(v0(), 0u);  // nobody follows yet: nothing changes
    put_u32(followers[1] + game::object::linked_object, leader);
    put_u32(followers[2] + game::object::linked_object, leader);
    call(game::world_leader_handover, {record, leader});
    EXPECT_EQ(v0(), followers[1]);
    EXPECT_EQ(u32_at(followers[1] + game::object::linked_object), 0u);
    EXPECT_EQ(u32_at(followers[2] + game::object::linked_object), followers[1]);
    EXPECT_EQ(u32_at(followers[0] + game::object::linked_object), 0u);
}

// world_collect_kind13 keeps at most 16 of the twenty kind-13 objects, in array order, so entry 15
// is array index 15. world_collect_52 lists the single object with type id 52.
TEST_F(ObjectListTest, CollectRebuildsTheSetUpLists) {
    for (std::uint32_t i = 0; i < 20; ++i) placed(i, 13, 0.0f);
    placed(20, 3, 0.0f, 52);
    call(game::world_collect_kind13, {record});
    EXPECT_EQ(count(0x1D0FC), 16);
    EXPECT_EQ(u32_at(record + 0x1D0BC + 4 * 15), object_lists_array + game::object::size * 15);
    call(game::world_collect_52, {record});
    EXPECT_EQ(count(0x1D184), 1);
    EXPECT_EQ(u32_at(record + 0x1D164), object_lists_array + game::object::size * 20);
}

}  // namespace
}  // namespace object_test
