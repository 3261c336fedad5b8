// The computer player's seek list: appends and removals of single nodes, and the adds and drops
// by code over the kind-3 objects of the world record's active object table.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "../computer_player_record.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_seek_test {
namespace {

namespace objb = game::objb;

constexpr std::uint32_t ai = 0x80560000;
// The active object table and its count sit inside the world record at 0x8013DC70, 0x200 bytes
// apart, which leaves room for 128 four-byte object pointers.
constexpr std::uint32_t table = 0x8013DC70 + 0xC50;
constexpr std::uint32_t table_count = 0x8013DC70 + 0xE50;
// set_table places each object 0x400 bytes past the previous one, counted from this base.
constexpr std::uint32_t objects = 0x80700000;
// Each type record's first word is its kind; SetUp makes this one kind 3 and other_type kind 2,
// and the objects point at one of them through +0x18.
constexpr std::uint32_t kind3_type = 0x80780000;
constexpr std::uint32_t other_type = 0x80781000;

class ComputerPlayerSeekListTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(kind3_type, 3);
        put_u32(other_type, 2);
    }

    // Only the given entries and the count are written, so words past the count keep whatever an
    // earlier call left there.
    void set_list(std::initializer_list<std::int32_t> nodes) {
        std::uint32_t i = 0;
        for (const std::int32_t n : nodes) put_u32(ai + objb::idlist + 4 * i++, static_cast<std::uint32_t>(n));
        put_u32(ai + objb::idlist_count, i);
    }
    // Reads only up to the stored count; a count of zero or below gives an empty vector.
    std::vector<std::int32_t> list() const {
        std::vector<std::int32_t> nodes;
        const std::int32_t count = static_cast<std::int32_t>(u32_at(ai + objb::idlist_count));
        for (std::int32_t i = 0; i < count; ++i)
            nodes.push_back(static_cast<std::int32_t>(u32_at(ai + objb::idlist + 4 * static_cast<std::uint32_t>(i))));
        return nodes;
    }

    // The defaults make a two-value brace list such as {7, 5} an available kind-3 object at node 7
    // with code 5.
    struct Object {
        std::int32_t node;
        std::int32_t code;
        std::int32_t available = 1;
        std::uint32_t type = kind3_type;
    };
    // The active table: one entry per object, 0 for a null entry (node -99).
    void set_table(std::initializer_list<Object> list) {
        std::uint32_t i = 0;
        for (const Object& o : list) {
            // Node -99 leaves a zero table slot and writes no object, but i still advances, so
            // later objects keep the address of their position.
            const std::uint32_t obj = o.node == -99 ? 0 : objects + 0x400 * i;
            put_u32(table + 4 * i, obj);
            if (obj != 0) {
                // Object layout these tests rely on: type record pointer at +0x18, node at +0x2F0,
                // code at +0x2EC and availability flag at +0x2E0.
                put_u32(obj + 0x18, o.type);
                put_u32(obj + 0x2F0, static_cast<std::uint32_t>(o.node));
                put_u32(obj + 0x2EC, static_cast<std::uint32_t>(o.code));
                put_u32(obj + 0x2E0, static_cast<std::uint32_t>(o.available));
            }
            ++i;
        }
        put_u32(table_count, i);
    }

    // v0 is read as signed so that counts and 0/1 results compare directly with int literals.
    std::int32_t result() { return static_cast<std::int32_t>(v0()); }
};

// Thirty appends succeed and the thirty-first returns 0, so the list holds 30 nodes. The group add
// still returns 2 for the two matching objects although it appends neither: its result counts
// members, not appended entries.
TEST_F(ComputerPlayerSeekListTest, AFullListTakesNoMoreNodesButTheAddByCodeStillCountsMembers) {
    std::vector<std::int32_t> full;
    for (std::int32_t n = 0; n < 30; ++n) {
        call(game::objb_idlist_add, {ai, n + 100});
        EXPECT_EQ(result(), 1);
        full.push_back(n + 100);
    }
    call(game::objb_idlist_add, {ai, 7});
    EXPECT_EQ(result(), 0);
    EXPECT_EQ(list(), full);

    set_table({{7, 5}, {8, 5}});
    call(game::objb_idlist_add_group, {ai, 5});
    EXPECT_EQ(result(), 2);
    EXPECT_EQ(list(), full);
}

TEST_F(ComputerPlayerSeekListTest, AnAppendLeavesTheListWhenItsCountIsOutOfRange) {
    // A full count (30), one past it (31) and a negative count all make the append return 0 and
    // leave the count as it was.
    for (const std::int32_t count : {30, 31, -1}) {
        SCOPED_TRACE(count);
        put_u32(ai + objb::idlist_count, static_cast<std::uint32_t>(count));
        call(game::objb_idlist_add, {ai, 3});
        EXPECT_EQ(result(), 0);
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(ai + objb::idlist_count)), count);
    }
}

// The single add rejects node -1 but appends 4 twice. With the list {4} and objects at nodes 4, 6
// and 6, the group add returns 3 members and yet grows the list only to {4, 6}: it skips nodes
// already listed.
TEST_F(ComputerPlayerSeekListTest, OnlyTheSingleAddRefusesNegativeNodesAndMakesDuplicates) {
    call(game::objb_idlist_add, {ai, -1});
    EXPECT_EQ(result(), 0);
    call(game::objb_idlist_add, {ai, 4});
    call(game::objb_idlist_add, {ai, 4});
    EXPECT_EQ(list(), (std::vector<std::int32_t>{4, 4}));

    set_list({4});
    set_table({{4, 9}, {6, 9}, {6, 9}});
    call(game::objb_idlist_add_group, {ai, 9});
    EXPECT_EQ(result(), 3);
    EXPECT_EQ(list(), (std::vector<std::int32_t>{4, 6}));
}

// Worked case: removing 2 from {1, 2, 3, 2, 5} overwrites index 1 with the last entry 5 and drops
// the count to 4, giving {1, 5, 3, 2}. The second 2 stays.
TEST_F(ComputerPlayerSeekListTest, ARemovalTakesTheFirstMatchAndMovesTheLastEntryIntoIt) {
    set_list({1, 2, 3, 2, 5});
    call(game::objb_idlist_remove, {ai, 2});
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(list(), (std::vector<std::int32_t>{1, 5, 3, 2}));
    call(game::objb_idlist_remove, {ai, 9});
    EXPECT_EQ(result(), 0);
    call(game::objb_idlist_contains, {ai, 2});
    EXPECT_EQ(result(), 1);
    call(game::objb_idlist_contains, {ai, 9});
    EXPECT_EQ(result(), 0);
    set_list({9});
    put_u32(ai + objb::idlist_count, 0);
    call(game::objb_idlist_contains, {ai, 9});
    EXPECT_EQ(result(), 0) << "entries past the count are not in the list";
}

TEST_F(ComputerPlayerSeekListTest, WhichObjectsTakePart) {
    struct Case {
        const char* name;
        Object object;
        // Members counts objects matching code 5, as returned by both the group add and the group
        // drop.
        std::int32_t members;  // of code 5
        bool dropped_by_kind;  // by objb_idlist_drop_kind3
    };
    // Only the drop by kind ignores code and availability: it still needs a non-null entry, a
    // kind-3 type record and a node that is not -1.
    const Case cases[] = {
        {"a member", {3, 5}, 1, true},
        {"another code", {3, 6}, 0, true},
        {"not available", {3, 5, 0}, 0, true},
        {"standing at no node", {-1, 5}, 0, false},
        {"of another kind", {3, 5, 1, other_type}, 0, false},
        {"without a type record", {3, 5, 1, 0}, 0, false},
        {"a null entry", {-99, 5}, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        set_table({k.object});
        set_list({});
        call(game::objb_idlist_add_group, {ai, 5});
        EXPECT_EQ(result(), k.members);
        EXPECT_EQ(list().size(), static_cast<std::size_t>(k.members));

        // The list also holds -1, yet the object standing at node -1 is never dropped by kind, so
        // the result is 0 in that case.
        set_list({3, -1});
        call(game::objb_idlist_drop_kind3, {ai});
        EXPECT_EQ(result(), k.dropped_by_kind ? 1 : 0);
        set_list({3});
        call(game::objb_idlist_drop_group, {ai, 5});
        EXPECT_EQ(result(), k.members);
    }
}

TEST_F(ComputerPlayerSeekListTest, TheAddsAndDropsOverSeveralCodes) {
    // Codes read from memory: 20, 10 and 40. Code 20 appends nodes 2 and 3, code 10 appends node 1
    // and code 40 matches nothing, so the list follows the code order first and the table order
    // second.
    set_table({{1, 10}, {2, 20}, {3, 20}, {4, 30}});
    put_u32(0x80790000, 20);
    put_u32(0x80790004, 10);
    put_u32(0x80790008, 40);
    call(game::objb_idlist_add_groups, {ai, 0x80790000, 3});
    EXPECT_EQ(result(), 3);
    EXPECT_EQ(list(), (std::vector<std::int32_t>{2, 3, 1}));
    call(game::objb_idlist_add_groups, {ai, 0x80790000, 0});
    EXPECT_EQ(result(), 0);

    // Starting at the second code covers 10 and 40, which drops only node 1.
    call(game::objb_idlist_drop_groups, {ai, 0x80790004, 2});
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(list(), (std::vector<std::int32_t>{2, 3}));
    // Node 4 is kind 3 too but not in the list, so only nodes 2 and 3 are counted.
    call(game::objb_idlist_drop_kind3, {ai});
    EXPECT_EQ(result(), 2);
    EXPECT_EQ(list(), std::vector<std::int32_t>{});
}

TEST_F(ComputerPlayerSeekListTest, TheDropsStopOnceTheListIsEmpty) {
    // The first code empties the list; the later codes are not scanned.
    std::vector<std::uint32_t> dropped_codes;
    // The fake empties the list and reports 2 drops, so only the first code (20) should reach it.
    fake(game::objb_idlist_drop_group, [&](std::uint8_t*, MipsContext* ctx) {
        dropped_codes.push_back(vexo::arg_u32(ctx, 1));
        put_u32(ai + objb::idlist_count, 0);
        vexo::return_s32(ctx, 2);
    });
    set_list({1, 2});
    put_u32(0x80790000, 20);
    put_u32(0x80790004, 10);
    call(game::objb_idlist_drop_groups, {ai, 0x80790000, 2});
    EXPECT_EQ(result(), 2);
    EXPECT_EQ(dropped_codes, std::vector<std::uint32_t>{20});
    // Restoring the fakes lets the real group drop run in the empty-list checks below.
    restore_fakes();

    // With an empty list, both drops return 0 even though a matching object is present.
    set_list({});
    set_table({{1, 10}});
    call(game::objb_idlist_drop_kind3, {ai});
    EXPECT_EQ(result(), 0);
    call(game::objb_idlist_drop_groups, {ai, 0x80790000, 2});
    EXPECT_EQ(result(), 0);
}

}  // namespace
}  // namespace computer_player_seek_test
