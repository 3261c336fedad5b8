// Starting behaviour entries by id through chained behaviour tables.

#include "../behaviour_records.hpp"
#include "../brain_records.hpp"
#include "../world_records.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace bh = game::behaviour;
namespace br = game::brain;
namespace ob = game::object;

// Two behaviour tables, with the child chained to the parent through table_parent.
constexpr std::uint32_t parent_table = 0x80430000;
constexpr std::uint32_t child_table = 0x80431000;
// Addresses of the two start routines, caught by fake_at.
constexpr std::uint32_t start_a = 0x00400100;
constexpr std::uint32_t start_b = 0x00400200;
// Sound slot record whose sound id decides whether starting a new entry releases it.
constexpr std::uint32_t sound_handle = 0x80432000;

class BehaviourEntryTest : public ObjectTest {
protected:
    // The current id 0xFF names no entry. Start routine a checks that it is called with the object
    // in a0 and its brain in a1.
    void SetUp() override {
        ObjectTest::SetUp();
        obj = actor(0, 1);
        b = obj + ob::brain;
        put_u8(b + br::current_id, 0xFF);
        put_u32(b + br::behaviour_table, child_table);
        put_u32(child_table + bh::table_parent, parent_table);
        put_u32(parent_table + bh::table_parent, 0);
        // Parent: 7 (start a), 8 (flag 0x4), 10, 53, 12. Child: 12 again (start b), 61, 35.
        entries(parent_table, {{7, start_a, 0}, {8, 0, bh::flag_zero_velocity}, {10, 0, 0}, {53, 0, 0}, {12, 0, 0x30}});
        entries(child_table, {{12, start_b, 0x10}, {61, 0, 0}, {35, 0, 0}});
        fake_at(start_a, [this](std::uint8_t*, MipsContext* c) {
            ++starts_a;
            EXPECT_EQ(vexo::arg_u32(c, 0), obj);
            EXPECT_EQ(vexo::arg_u32(c, 1), b);
        });
        fake_at(start_b, [this](std::uint8_t*, MipsContext*) { ++starts_b; });
    }
    struct Entry {
        std::int32_t id;
        std::uint32_t start;
        std::uint32_t flags;
    };
    // Each entry takes bh::entry_size bytes, starting at table_entries, and an id of -1 after the
    // last one marks the end. An empty list therefore leaves a table holding only the end mark.
    void entries(std::uint32_t table, std::initializer_list<Entry> list) {
        std::uint32_t e = table + bh::table_entries;
        for (const Entry& entry : list) {
            put_u32(e + bh::entry_id, static_cast<std::uint32_t>(entry.id));
            put_u32(e + bh::entry_start, entry.start);
            put_u32(e + bh::entry_flags, entry.flags);
            e += bh::entry_size;
        }
        put_u32(e + bh::entry_id, 0xFFFFFFFF);
    }
    static std::uint32_t entry_at(std::uint32_t table, std::uint32_t n) {
        return table + bh::table_entries + bh::entry_size * n;
    }
    // v0 is 1 when the entry is made current and 0 otherwise.
    std::int32_t start(std::int32_t id) {
        call(game::obj_start_entry_by_id, {obj, b, id});
        return s32_v0();
    }
    // Read as signed, so 0xFF shows as -1.
    std::int8_t current_id() const { return static_cast<std::int8_t>(u8_at(b + br::current_id)); }

    std::uint32_t obj = 0;
    std::uint32_t b = 0;
    int starts_a = 0;
    int starts_b = 0;
};

// Starting 7 points current_entry at the parent's first entry, moves the old id 3 into held_id,
// sets both started bytes and runs start routine a. Asking for 7 again returns 1 without running
// the routine or resetting entry_time, yet held_id becomes 7.
TEST_F(BehaviourEntryTest, StartMakesTheEntryCurrentAndRunsItsStartRoutineOnce) {
    put_u8(b + br::current_id, 3);
    EXPECT_EQ(start(7), 1);
    EXPECT_EQ(u32_at(b + br::current_entry), entry_at(parent_table, 0));
    EXPECT_EQ(current_id(), 7);
    EXPECT_EQ(u8_at(b + br::held_id), 3u);
    EXPECT_EQ(u8_at(obj + ob::entry_started_123), 1u);
    EXPECT_EQ(u8_at(obj + ob::entry_started_137), 1u);
    EXPECT_EQ(starts_a, 1);
    put_f32(b + br::entry_time, 5.0f);
    EXPECT_EQ(start(7), 1);
    EXPECT_EQ(starts_a, 1) << "the running entry is not restarted";
    EXPECT_EQ(f32_at(b + br::entry_time), 5.0f);
    EXPECT_EQ(u8_at(b + br::held_id), 7u);
}

// A parent chain that leads back into itself is searched once round: an id on it is found,
// an id off it is not found instead of searched for ever.
TEST_F(BehaviourEntryTest, ACyclicTableChainIsSearchedOnceRound) {
    // A third table holding only id 20, whose parent is the child.
    constexpr std::uint32_t third_table = 0x80432800;
    entries(third_table, {{20, 0, 0}});
    put_u32(third_table + bh::table_parent, child_table);
    struct Case {
        const char* chain;
        std::uint32_t parent_of_parent;
        std::uint32_t parent_of_child;
    };
    // In every case the search starts at the child. Id 12 is found there first, 7 is found only
    // when the child's parent is the parent table, 20 only when the parent leads on to the third
    // table, and 99 is never found.
    for (const Case& c : {Case{"parent to child", child_table, parent_table},
                          Case{"parent to itself", parent_table, parent_table},
                          Case{"child to itself", 0, child_table},
                          Case{"through a third table", third_table, parent_table}}) {
        SCOPED_TRACE(c.chain);
        put_u32(parent_table + bh::table_parent, c.parent_of_parent);
        put_u32(child_table + bh::table_parent, c.parent_of_child);
        const bool parent_on_chain = c.parent_of_child == parent_table;
        put_u8(b + br::current_id, 0xFF);
        EXPECT_EQ(start(99), 0);
        EXPECT_EQ(start(7), parent_on_chain ? 1 : 0);
        EXPECT_EQ(start(20), c.parent_of_parent == third_table ? 1 : 0);
        EXPECT_EQ(start(12), 1);
        EXPECT_EQ(u32_at(b + br::current_entry), entry_at(child_table, 0));
    }
}

// A table whose entries run to the end of RDRAM without the end id: its last whole entry
// is searched, and nothing past it.
TEST_F(BehaviourEntryTest, ATableWithoutAnEndIdIsSearchedToTheEndOfRdram) {
    // This table's single entry ends exactly at 0xA0000000, where the test's RDRAM ends, and no
    // end id follows it.
    constexpr std::uint32_t last_table = 0xA0000000 - bh::table_entries - bh::entry_size;
    put_u32(child_table + bh::table_parent, last_table);
    put_u32(last_table + bh::table_parent, 0);
    put_u32(last_table + bh::table_entries + bh::entry_id, 5);
    put_u32(last_table + bh::table_entries + bh::entry_start, 0);
    EXPECT_EQ(start(5), 1);
    EXPECT_EQ(u32_at(b + br::current_entry), last_table + bh::table_entries);
    EXPECT_EQ(start(6), 0);
}

// In the blocking play state the call returns 1, and the current id, current entry, started byte
// and start routine are all left untouched.
TEST_F(BehaviourEntryTest, BlockingWorldStateReturnsOneAndChangesNothing) {
    put_u32(game::world::record + game::world::play_state, game::world::state_blocking);
    put_u8(b + br::current_id, 3);
    put_u32(b + br::current_entry, 0x80439000);
    EXPECT_EQ(start(7), 1);
    EXPECT_EQ(current_id(), 3);
    EXPECT_EQ(u32_at(b + br::current_entry), 0x80439000u);
    EXPECT_EQ(u8_at(obj + ob::entry_started_123), 0u);
    EXPECT_EQ(starts_a, 0);
}

// In the play state, a start sets flag_entry_play in the object's flags.
TEST_F(BehaviourEntryTest, PlayStateMarksTheObject) {
    put_u32(game::world::record + game::world::play_state, game::world::state_play);
    EXPECT_EQ(start(10), 1);
    EXPECT_EQ(u32_at(obj + ob::flags) & ob::flag_entry_play, ob::flag_entry_play);
}

// Start routine a itself starts entry 10. The outer start of 7 then reports 0, and the object
// stays on entry 10, the parent's third entry.
TEST_F(BehaviourEntryTest, AStartRoutineThatSwitchesAgainMakesTheFirstStartFail) {
    fake_at(start_a, [this](std::uint8_t*, MipsContext*) {
        call(game::obj_start_entry_by_id, {obj, b, 10});
        EXPECT_EQ(s32_v0(), 1);
    });
    EXPECT_EQ(start(7), 0);
    EXPECT_EQ(current_id(), 10);
    EXPECT_EQ(u32_at(b + br::current_entry), entry_at(parent_table, 2));
}

// Start routine a sets the velocity to 2 on each axis. Entry 9 keeps it, while entry 8, with
// flag_zero_velocity, clears it afterwards and copies its flags to entry_flags.
TEST_F(BehaviourEntryTest, ZeroVelocityFlagActsAfterTheStartRoutine) {
    entries(parent_table, {{8, start_a, bh::flag_zero_velocity}, {9, start_a, 0}});
    fake_at(start_a, [this](std::uint8_t* r, MipsContext*) {
        for (std::uint32_t i = 0; i < 3; ++i) vexo::store_f32(r, obj + ob::velocity + 4 * i, 2.0f);
    });
    EXPECT_EQ(start(9), 1);
    EXPECT_EQ(f32_at(obj + ob::velocity + 4), 2.0f);
    EXPECT_EQ(start(8), 1);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(f32_at(obj + ob::velocity + 4 * i), 0.0f);
    EXPECT_EQ(u32_at(b + br::entry_flags), bh::flag_zero_velocity);
}

// For kind 1, while on 61, only 10 and 53 are accepted and 7 is refused; while on 35, both 10 and
// 7 are refused. Kind 4 accepts 7 from either. A refusal leaves current_id and held_id untouched.
TEST_F(BehaviourEntryTest, LockedIdsOfKindOneActors) {
    struct Case {
        std::int32_t kind;
        std::int8_t current;
        std::int32_t requested;
        std::int32_t result;
    };
    const Case cases[] = {
        {1, 61, 10, 1}, {1, 61, 53, 1}, {1, 61, 7, 0}, {1, 35, 10, 0}, {1, 35, 7, 0}, {4, 35, 7, 1}, {4, 61, 7, 1},
    };
    for (const Case& c : cases) {
        put_u32(type_of(obj) + game::type_record::kind, static_cast<std::uint32_t>(c.kind));
        put_u8(b + br::current_id, static_cast<std::uint8_t>(c.current));
        put_u32(b + br::current_entry, entry_at(child_table, 1));
        put_u8(b + br::held_id, 0x55);
        EXPECT_EQ(start(c.requested), c.result) << c.kind << " " << int{c.current} << " " << c.requested;
        if (c.result == 0) {
            EXPECT_EQ(current_id(), c.current);
            EXPECT_EQ(u8_at(b + br::held_id), 0x55u) << "refused before anything changes";
        }
    }
}

// The child's 12 wins over the parent's and brings its flags 0x10. Once the child table is empty,
// 53 and 12 are found in the parent, with 12 at its fifth entry.
TEST_F(BehaviourEntryTest, ChildTablesOverrideTheirParents) {
    EXPECT_EQ(start(12), 1);
    EXPECT_EQ(u32_at(b + br::current_entry), entry_at(child_table, 0));
    EXPECT_EQ(starts_b, 1);
    EXPECT_EQ(u32_at(b + br::entry_flags), 0x10u);
    entries(child_table, {});
    EXPECT_EQ(start(53), 1) << "an empty child table passes to its parent";
    EXPECT_EQ(start(12), 1);
    EXPECT_EQ(u32_at(b + br::current_entry), entry_at(parent_table, 4));
}

// An id in no table returns 0, yet becomes the current id and resets entry_time to 0, while
// current_entry stays on the last entry found. -1 is not found, and a brain with no table finds
// nothing.
TEST_F(BehaviourEntryTest, AnIdInNoTableIsKeptWithTheOldEntry) {
    EXPECT_EQ(start(10), 1);
    put_f32(b + br::entry_time, 3.0f);
    EXPECT_EQ(start(99), 0);
    EXPECT_EQ(current_id(), 99);
    EXPECT_EQ(f32_at(b + br::entry_time), 0.0f);
    EXPECT_EQ(u32_at(b + br::current_entry), entry_at(parent_table, 2));
    EXPECT_EQ(start(-1), 0) << "the end mark is no entry";
    put_u32(b + br::behaviour_table, 0);
    EXPECT_EQ(start(10), 0);
}

// Starting a new entry masks the object's second flag word from all ones to 0xDF80007F, zeroes
// finished_count and clears bit 0x1 of the brain flags. With sound 5 the slot is released once,
// and with flag_count_entries set, finished_count keeps its 4.
TEST_F(BehaviourEntryTest, NewEntryResetsTheAnimationStateAndReleasesTheSound) {
    int released = 0;
    fake(game::obj_release_slot_10c, [&](std::uint8_t*, MipsContext*) { ++released; });
    put_u32(b + br::sound_slot, sound_handle);
    put_u32(obj + ob::flags2, 0xFFFFFFFF);
    put_u8(b + br::finished_count, 4);
    put_u32(b + br::flags, 0x41);
    put_u32(sound_handle + br::slot_sound_id, 2100);
    EXPECT_EQ(start(10), 1);
    EXPECT_EQ(released, 0) << "sound 2100 lasts across entries";
    EXPECT_EQ(u32_at(obj + ob::flags2), 0xDF80007Fu);
    EXPECT_EQ(u8_at(b + br::finished_count), 0u);
    EXPECT_EQ(u32_at(b + br::flags), 0x40u);
    put_u32(sound_handle + br::slot_sound_id, 5);
    put_u32(obj + ob::flags, ob::flag_count_entries);
    put_u8(b + br::finished_count, 4);
    EXPECT_EQ(start(53), 1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(u8_at(b + br::finished_count), 4u);
}

}  // namespace
}  // namespace object_test
