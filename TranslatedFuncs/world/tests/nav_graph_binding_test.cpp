// Binding of the navigation graph to the level's records at scene set-up: item nodes to the
// nearest record carrying their item, use nodes to the nearest use point of a user record.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../nav_graph_records.hpp"
#include "../object_records.hpp"
#include "../type_records.hpp"
#include "../world_records.hpp"
#include "game/functions.hpp"
#include "nav_grid.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace nav_graph_binding_test {
namespace {

namespace ng = game::nav_graph;
namespace obj = game::object;
namespace tb = game::type_record::binding;
using nav_grid::entry_at;
using nav_grid::node_at;

constexpr std::uint32_t records = 0x80400000;
constexpr std::uint32_t data_records = 0x80480000;
constexpr std::uint32_t chunk_points = 0x80490000;
// Float constants read by the binders and set here by the test: -1 as starting best values, and
// items_limit as the squared distance an item carrier must stay under.
constexpr std::uint32_t items_sentinel = 0x800FC9E0;
constexpr std::uint32_t items_start = 0x800FC9E4;
constexpr std::uint32_t items_limit = 0x800FC9E8;
constexpr std::uint32_t users_sentinel = 0x800FC9EC;
constexpr std::uint32_t users_start = 0x800FC9F0;
// Marks binding words the binders have not written.
constexpr std::uint32_t untouched = 0xDEAD0000;

// Each test starts with four nodes and an empty record list hooked into the world record, and both
// binding words of every entry hold untouched.
class NavGraphBindingTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        nav_grid::build_empty(rdram, 4);
        put_u32(game::world::record + game::world::object_array, records);
        put_f32(items_sentinel, -1.0f);
        put_f32(items_start, -1.0f);
        put_f32(items_limit, 100.0f);
        put_f32(users_sentinel, -1.0f);
        put_f32(users_start, -1.0f);
        for (std::uint32_t n = 0; n < 4; ++n) {
            put_u32(entry_at(n) + ng::entry::item_binding, untouched);
            put_u32(entry_at(n) + ng::entry::use_binding, untouched);
        }
        // sinf 0 and cosf -1 make a raised use point fall along -z from its base point.
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, -1.0f); });
        // A type index maps to the index plus type_field_base, for example 200 + 500 = 700.
        fake(game::scene_type_field, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)) + type_field_base);
        });
    }

    void flag_node(std::uint32_t n, std::uint16_t flags, std::uint16_t code = 0) {
        put_u16(node_at(n) + ng::node::flags, flags);
        put_u16(node_at(n) + ng::node::item_code, code);
    }
    // A level record of a code at a point (its position and its base point), with a data record.
    std::uint32_t add_record(std::uint16_t code, float x, float y, float z) {
        const std::uint32_t r = records + obj::size * record_count;
        // Data records sit in 0x100-byte slots, one per level record.
        const std::uint32_t d = data_records + 0x100 * record_count;
        ++record_count;
        put_u32(game::world::record + game::world::object_count, record_count);
        put_u16(r + obj::type_id, code);
        put_u32(r + obj::type_record, d);
        for (const std::uint32_t at : {r + obj::position, r + obj::base_point}) {
            put_f32(at, x);
            put_f32(at + 4, y);
            put_f32(at + 8, z);
        }
        return r;
    }
    std::uint32_t data_of(std::uint32_t r) const { return u32_at(r + obj::type_record); }
    std::uint16_t flags_of(std::uint32_t n) const { return u16_at(node_at(n) + ng::node::flags); }

    // Shared by add_record; a test resets it to reuse the first slots.
    std::uint32_t record_count = 0;
    std::int32_t type_field_base = 0;
};

TEST_F(NavGraphBindingTest, ItemNodesBindTheNearestCarrierWithinTheLimit) {
    flag_node(0, ng::node::item, 1619);
    flag_node(1, ng::node::item, 1614);
    flag_node(2, ng::node::item, 2100);
    flag_node(3, ng::node::item, 700);
    // Two carriers of 1614 lie 5 along x and 4 along z; the one at 4, near_marker, is bound to
    // node 1.
    add_record(1614, 5.0f, 0.0f, 0.0f);
    const std::uint32_t near_marker = add_record(1614, 0.0f, 0.0f, 4.0f);
    add_record(1603, 1.0f, 0.0f, 0.0f);  // type index 0 maps to code 500
    // The flagged record at distance 3 resolves to 2100 through its coding and flags and binds
    // node 2, while the nearer 1603 record resolves to 500.
    const std::uint32_t flagged = add_record(1603, 0.0f, 3.0f, 0.0f);
    put_u32(data_of(flagged) + tb::coding, 2);
    put_u32(data_of(flagged) + tb::flags, 0xC0);  // 0x80 before 0x40: 2100
    const std::uint32_t far = add_record(1604, 10.0f, 0.0f, 0.0f);
    put_u16(data_of(far) + tb::type_index, 200);
    // Set before the call, so index 0 gives 500 and index 200 gives 700.
    type_field_base = 500;  // index 200 maps to code 700
    call(game::objb_graph_bind_items, {ng::holder});

    EXPECT_EQ(flags_of(0), ng::node::item);  // code 1619 wants no binding
    EXPECT_EQ(u32_at(entry_at(0) + ng::entry::item_binding), untouched);
    EXPECT_EQ(u32_at(entry_at(1) + ng::entry::item_binding), near_marker);
    EXPECT_EQ(u32_at(entry_at(2) + ng::entry::item_binding), flagged);
    // A successful binding leaves the node's flags as they were.
    EXPECT_EQ(flags_of(2), ng::node::item);
    // The only carrier of 700 lies at the limit's squared distance: the node loses its flag.
    EXPECT_EQ(u32_at(entry_at(3) + ng::entry::item_binding), 0u);
    EXPECT_EQ(flags_of(3), 0);
    // far lies at x 10, squared distance 100, equal to the limit, so it failed; 100.5 lets it bind
    // once the flag the failure cleared is put back.
    put_f32(items_limit, 100.5f);
    flag_node(3, ng::node::item, 700);
    call(game::objb_graph_bind_items, {ng::holder});
    EXPECT_EQ(u32_at(entry_at(3) + ng::entry::item_binding), far);
}

TEST_F(NavGraphBindingTest, ALevelWithoutRecordsClearsEveryItemFlagButCode1619s) {
    // With no records the item binder clears the item flag from node 1 only, keeping it for code
    // 1619, and the use binder clears use from nodes 0 and 2; costly stays.
    flag_node(0, ng::node::item | ng::node::use, 1619);
    flag_node(1, ng::node::item | ng::node::costly, 1614);
    flag_node(2, ng::node::use);
    call(game::objb_graph_bind_items, {ng::holder});
    call(game::objb_graph_bind_users, {ng::holder});
    EXPECT_EQ(flags_of(0), ng::node::item);
    EXPECT_EQ(flags_of(1), ng::node::costly);
    EXPECT_EQ(flags_of(2), 0);
    // The failed bindings write 0 over untouched.
    EXPECT_EQ(u32_at(entry_at(1) + ng::entry::item_binding), 0u);
    EXPECT_EQ(u32_at(entry_at(2) + ng::entry::use_binding), 0u);
}

TEST_F(NavGraphBindingTest, UseNodesTakeTheBasePointOnATieAndTheRaisedPointWhenNearer) {
    struct Case {
        float radius;
        float height;
        std::uint16_t offset;
        float z;  // of the point taken
        float y;
    };
    // Base point (0, 0, 5); the other lies (0, height, -radius) from it when offset.
    const Case cases[] = {{10.0f, 0.0f, 1, 5.0f, 0.0f},
                          {9.0f, 0.0f, 1, -4.0f, 0.0f},
                          {9.0f, 2.0f, 0, 5.0f, 0.0f},
                          {9.0f, -1.0f, 1, -4.0f, -1.0f}};
    // In the first case the node sits equally far from z 5 and z -5, so the tie keeps the base
    // point; radius 9 puts the other point at z -4, nearer; offset 0 offers no other point; height
    // -1 takes (0, -1, -4).
    for (const Case& c : cases) {
        // Radius plus height gives 10, 9, 11 and 8, one distinct label per case.
        SCOPED_TRACE(c.radius + c.height);
        // Starting the count again makes each case's user the only record, in the first slot.
        record_count = 0;
        flag_node(1, ng::node::use);
        const std::uint32_t user = add_record(1602, 0.0f, 0.0f, 5.0f);
        put_u16(data_of(user) + tb::coding, c.offset);
        put_f32(data_of(user) + tb::radius, c.radius);
        put_f32(data_of(user) + tb::height, c.height);
        call(game::objb_graph_bind_users, {ng::holder});
        EXPECT_EQ(u32_at(entry_at(1) + ng::entry::use_binding), user);
        EXPECT_EQ(f32_at(entry_at(1) + ng::entry::use_point + 4), c.y);
        EXPECT_EQ(f32_at(entry_at(1) + ng::entry::use_point + 8), c.z);
        EXPECT_EQ(flags_of(1), ng::node::use);
    }
}

TEST_F(NavGraphBindingTest, ARecordWhosePointsComeFromChunksOffersEachOfThem) {
    flag_node(2, ng::node::use);
    const std::uint32_t user = add_record(1602, 1.0f, 0.0f, 0.0f);
    // The record names two entry ids; only the chunk index 3 reaches the chunk lookup, as the
    // expectation below shows.
    put_u8(user + obj::current_entry_id, 4);
    put_u8(user + obj::chunk_entry_index, 3);
    std::vector<std::uint32_t> entries;
    // The chunk fake records the index asked for, writes 3 into the half-word at +2 and returns
    // the chunk; the element fake returns 12-byte points after a 0x10 header.
    fake(game::scene_block80_entry_chunk0, [&](std::uint8_t* r, MipsContext* c) {
        entries.push_back(vexo::arg_u32(c, 1));
        vexo::store_u16(r, chunk_points + 2, 3);
        vexo::return_s32(c, static_cast<std::int32_t>(chunk_points));
    });
    fake(game::scene_block80_entry_elem, [](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(chunk_points + 0x10 + 12 * vexo::arg_u32(c, 2)));
    });
    const float xs[] = {6.0f, -2.0f, 3.0f};
    for (std::uint32_t j = 0; j < 3; ++j) put_f32(chunk_points + 0x10 + 12 * j, xs[j]);
    call(game::objb_graph_bind_users, {ng::holder});
    EXPECT_EQ(entries, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(u32_at(entry_at(2) + ng::entry::use_binding), user);
    // Of the three offered x values 6, -2 and 3, the point at -2 is taken.
    EXPECT_EQ(f32_at(entry_at(2) + ng::entry::use_point), -2.0f);
}

TEST_F(NavGraphBindingTest, OnlyTheFirstThirtyUserRecordsAreCollected) {
    flag_node(0, ng::node::use);
    // The first user at z 50 beats the other 29 at z 60.
    const std::uint32_t first = add_record(1602, 0.0f, 0.0f, 50.0f);
    for (int i = 1; i < 30; ++i) add_record(1602, 0.0f, 0.0f, 60.0f);
    add_record(1603, 0.0f, 0.0f, 1.0f);  // not a user: does not count toward the thirty
    add_record(1602, 0.0f, 0.0f, 2.0f);  // the thirty-first user, nearest of all
    call(game::objb_graph_bind_users, {ng::holder});
    // The thirty-first user at z 2 would be nearest, but collection stops after thirty, so the
    // first record is bound with its point at z 50.
    EXPECT_EQ(u32_at(entry_at(0) + ng::entry::use_binding), first);
    EXPECT_EQ(f32_at(entry_at(0) + ng::entry::use_point + 8), 50.0f);
}

}  // namespace
}  // namespace nav_graph_binding_test
