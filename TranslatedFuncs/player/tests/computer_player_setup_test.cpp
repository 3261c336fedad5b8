// The computer-player record's set-up and state machine: what attaching and presetting leave
// in every field around the state-3 enter function, and the state lookup through chained
// tables, including tables from a bad cartridge that never end.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../world/large_records.hpp"
#include "../computer_player_record.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_setup_test {
namespace {

namespace ob = game::objb;
namespace big = game::bigrec;

constexpr std::uint32_t ai = 0x80300000;
constexpr std::uint32_t owner = 0x80310000;
constexpr std::uint32_t sel = 0x80320000;
constexpr std::uint32_t initial_table = 0x80109EC0;
constexpr std::uint32_t child = 0x80330000;
constexpr std::uint32_t parent = 0x80340000;
// Holds the value that attach copies into kind21_time, -4.5 in these tests.
constexpr std::uint32_t kind21_start = 0x800FC780;
// Code addresses that fake_at turns into host functions, standing as enter functions in the
// tables.
constexpr std::uint32_t enter_3 = 0x00FF0100;
constexpr std::uint32_t enter_child = 0x00FF0110;
constexpr std::uint32_t enter_parent = 0x00FF0120;
// Fill pattern: any word still holding it after a call was not written by that call.
constexpr std::uint32_t garbage = 0xA5A5A5A5;

// put_table stores each entry 0x20 bytes apart, with the id at +0 and the enter function at +4.
struct Entry {
    std::int32_t id;
    std::uint32_t enter;
};

// Gives the stored word of a signed value, for example -1 becomes 0xFFFFFFFF and -2 becomes
// 0xFFFFFFFE.
std::uint32_t bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }

class ComputerPlayerSetupTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(owner + big::sel, sel);
        // Attach copies this x of 10 and the z of 30 into check_pos, which the attach test checks
        // as 0x41200000 and 0x41F00000.
        put_f32(owner + big::pos, 10.0f);
        put_f32(owner + big::pos + 4, 20.0f);
        put_f32(owner + big::pos + 8, 30.0f);
        // The selection record's base skill, copied into the skill field on attach.
        put_f32(sel + 0x1C, 0.75f);
        put_f32(kind21_start, -4.5f);
        put_f32(0x800FC8C0, 1.0f);  // stuck-limit divisor used while the setting is 0
        // Over the divisor of 1.0, these limits end up as the whole numbers 6 and 12 in
        // stuck_jump_at and stuck_renode_at.
        put_f32(0x800FC8C4, 6.0f);
        put_f32(0x800FC8C8, 12.0f);
        // Sector reset must get the computer-player record, not the owner; the log shows when it
        // runs relative to the enter function.
        fake(game::objb_sector_reset, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), ai);
            log.push_back("sector reset");
        });
    }

    // A table at `at` with its parent link and entries, ended by id -1.
    void put_table(std::uint32_t at, std::uint32_t parent_table, const std::vector<Entry>& entries) {
        put_u32(at, parent_table);
        // Entries begin 0x20 past the header word, so entry k is found at at + 0x20 * (k + 1). For
        // example, child + 0x40 is the child's second entry.
        std::uint32_t e = at + 0x20;
        for (const Entry& entry : entries) {
            put_u32(e, bits(entry.id));
            put_u32(e + 4, entry.enter);
            e += 0x20;
        }
        put_u32(e, bits(-1));
    }

    void log_enter(std::uint32_t at, const std::string& name) {
        // Enter functions get the owner record and a second argument of 0, as the fake checks on
        // every call.
        fake_at(at, [this, name](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), owner);
            EXPECT_EQ(vexo::arg_u32(c, 1), 0u);
            log.push_back(name);
        });
    }

    // The lookup returns 1 when it finds the id and 0 when it does not.
    std::int32_t find(std::int32_t id) {
        call(game::objb_find_entry, {ai, id});
        return static_cast<std::int32_t>(v0());
    }

    std::vector<std::string> log;
};

TEST_F(ComputerPlayerSetupTest, AttachPresetsTheRecordAroundTheState3EnterFunction) {
    // Every word starts as garbage, so the field checks below separate what attach writes from
    // what it leaves alone.
    for (std::uint32_t at = 0; at < ob::size; at += 4) put_u32(ai + at, garbage);
    // State 3 is the second entry, which is why cur_entry is expected at initial_table + 0x40.
    put_table(initial_table, 0, {{1, 0}, {3, enter_3}, {5, 0}});
    // The enter function writes fields of both kinds: those preset after it runs end with the
    // preset value, those preset before keep what it wrote.
    fake_at(enter_3, [this](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), owner);
        log.push_back("enter 3");
        for (const std::uint32_t late : {ob::trigger_pause, ob::press_count, ob::cost_items, ob::link8_index,
                                         ob::kind21_time, ob::aggressor, ob::drift})
            put_u32(ai + late, 77);
        // These two are not preset by attach at all, so the enter function's values survive to the
        // checks.
        put_u32(ai + ob::goal_node, 4);
        put_u32(ai + ob::cand_count, 3);
    });

    call(game::objb_record_attach, {ai, owner});

    // The enter function runs before the sector reset.
    EXPECT_EQ(log, (std::vector<std::string>{"enter 3", "sector reset"}));
    struct Field {
        std::uint32_t offset;
        std::uint32_t value;
    };
    // The late fields the enter function set to 77 end with their presets (-2, -1, 1, -1, -4.5, 0,
    // 0), which shows attach writes them after it enters state 3.
    const Field expected[] = {
        {ob::owner, owner},
        {ob::skill, 0x3F400000},  // 0.75, the selection record's base skill
        {ob::cur_node, bits(-1)},
        {ob::prev_node, bits(-1)},
        {ob::check_pos, 0x41200000},
        {ob::check_pos + 8, 0x41F00000},
        {ob::goal_node, 4},   // written by the enter function
        {ob::cand_count, 3},  // written by the enter function
        {ob::target_node, bits(-1)},
        {ob::path, bits(-1)},
        {ob::path + 12, bits(-1)},
        {ob::planned_goal, bits(-1)},
        {ob::steer_point + 8, 0},
        {ob::link6_count, 0xFFFF},
        {ob::cand, 0},
        {ob::cand + 20, 0},
        {ob::cand_aware + 20, 0},
        {ob::cand_dist + 20, 0},
        {ob::target, 0},
        {ob::goal_obj, 0},
        {ob::idlist_count, 0},
        {ob::provoker, 0},
        {ob::route_index, bits(-1)},
        {ob::entry_table, initial_table},
        {ob::cur_entry, initial_table + 0x20 + 0x20},
        {ob::state_id, 3},
        {ob::kind21_time, 0xC0900000},  // -4.5, the cartridge constant
        {ob::trigger_pause, bits(-2)},
        {ob::press_count, bits(-1)},
        {ob::cost_items, 1},
        {ob::cost_occupied, 0},
        {ob::link8_index, bits(-1)},
        {ob::aggressor, 0},
        {ob::drift, 0},
        {ob::no_goal, 0},
        {ob::hold, 0},
        {ob::timer_b, 0},
        {ob::target_point + 8, 0},
    };
    for (const Field& f : expected) EXPECT_EQ(u32_at(ai + f.offset), f.value) << std::hex << "+0x" << f.offset;
    EXPECT_EQ(u16_at(ai + ob::check_countdown), 7u);
    EXPECT_EQ(u16_at(ai + ob::stuck_jump_at), 6u);
    EXPECT_EQ(u16_at(ai + ob::stuck_renode_at), 12u);
    // Attach clears only idlist_count, so the list entries and these other fields keep the fill
    // pattern.
    for (const std::uint32_t kept : {ob::link_step, ob::link6_node, ob::picked_node, ob::resume_state, ob::target_dist,
                                     ob::aim_fresh, ob::aim_kind, ob::shot_angle, ob::idlist})
        EXPECT_EQ(u32_at(ai + kept), garbage) << std::hex << "+0x" << kept;
}

// With no table, the lookup returns 0 and writes state_id alone; every other word of the record,
// cur_entry included, stays as filled.
TEST_F(ComputerPlayerSetupTest, WithoutATableTheLookupOnlyRecordsTheId) {
    for (std::uint32_t at = 0; at < ob::size; at += 4) put_u32(ai + at, garbage);
    put_u32(ai + ob::entry_table, 0);
    EXPECT_EQ(find(8), 0);
    for (std::uint32_t at = 0; at < ob::size; at += 4) {
        const std::uint32_t want = at == ob::state_id ? 8u : at == ob::entry_table ? 0u : garbage;
        EXPECT_EQ(u32_at(ai + at), want) << std::hex << "+0x" << at;
    }
}

TEST_F(ComputerPlayerSetupTest, LookupWalksTheChainChildBeforeParent) {
    log_enter(enter_child, "child");
    log_enter(enter_parent, "parent");
    put_table(child, parent, {{7, enter_child}, {9, 0}, {7, enter_parent}});
    put_table(parent, 0, {{7, enter_parent}, {2, enter_parent}, {9, enter_parent}});
    put_u32(ai + ob::owner, owner);
    put_u32(ai + ob::entry_table, child);

    EXPECT_EQ(find(7), 1);  // the child's first entry hides its later duplicate and the parent's
    EXPECT_EQ(u32_at(ai + ob::cur_entry), child + 0x20);
    EXPECT_EQ(find(9), 1);  // an entry without an enter function is still entered
    EXPECT_EQ(u32_at(ai + ob::cur_entry), child + 0x40);
    EXPECT_EQ(find(2), 1);
    EXPECT_EQ(u32_at(ai + ob::cur_entry), parent + 0x40);
    // Entry 9 has no enter function, so the three finds log only two names.
    EXPECT_EQ(log, (std::vector<std::string>{"child", "parent"}));

    // An unknown id is recorded in state_id but leaves cur_entry on the last state found.
    EXPECT_EQ(find(40), 0);
    EXPECT_EQ(u32_at(ai + ob::state_id), 40u);
    EXPECT_EQ(u32_at(ai + ob::cur_entry), parent + 0x40);  // the old state keeps running

    put_table(child, parent, {});  // a table whose first id is -1 passes straight to its parent
    EXPECT_EQ(find(7), 1);
    EXPECT_EQ(u32_at(ai + ob::cur_entry), parent + 0x20);
}

// A table that names itself as parent, and a pair that name each other, both end in a 0 result
// instead of looping forever, and cur_entry is untouched.
TEST_F(ComputerPlayerSetupTest, ChainsThatLoopBackEndAsAnUnknownId) {
    put_u32(ai + ob::cur_entry, 0x80123450);
    put_table(child, child, {{1, 0}});
    put_u32(ai + ob::entry_table, child);
    EXPECT_EQ(find(2), 0);
    put_table(child, parent, {{1, 0}});
    put_table(parent, child, {{3, 0}});
    EXPECT_EQ(find(2), 0);
    EXPECT_EQ(u32_at(ai + ob::cur_entry), 0x80123450u);
    EXPECT_EQ(find(3), 1);  // the loop does not hide what it holds
}

// With a bound of 256 entries, the last reachable entry (index 255) sits at child + 0x20 + 0x20 *
// 255 = child + 0x20 * 256. The entries written past it are never read.
TEST_F(ComputerPlayerSetupTest, TablesWithoutAnEndMarkAreReadUpToTheBound) {
    constexpr std::uint32_t bound = 256;
    put_u32(ai + ob::entry_table, child);
    put_u32(ai + ob::cur_entry, 0x80123450);
    for (std::uint32_t i = 0; i < bound + 8; ++i) put_u32(child + 0x20 + 0x20 * i, 1000 + i);
    EXPECT_EQ(find(1000 + bound - 1), 1);  // the last entry inside the bound
    EXPECT_EQ(u32_at(ai + ob::cur_entry), child + 0x20 * bound);
    EXPECT_EQ(find(1000 + bound), 0);  // the first one past it
    EXPECT_EQ(u32_at(ai + ob::cur_entry), child + 0x20 * bound);
}

TEST_F(ComputerPlayerSetupTest, PathClearAndTheOwnerPosition) {
    for (std::uint32_t i = 0; i < 4; ++i) put_u32(ai + ob::path + 4 * i, i);
    put_u32(ai + ob::planned_goal, 5);
    // Clearing resets all four path slots to -1 but keeps planned_goal.
    call(game::objb_path_clear, {ai});
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(u32_at(ai + ob::path + 4 * i), bits(-1));
    EXPECT_EQ(u32_at(ai + ob::planned_goal), 5u);

    put_u32(ai + ob::owner, owner);
    // The data pointer is the owner address plus 8.
    call(game::objb_data_ptr, {ai});
    EXPECT_EQ(v0(), owner + 8);
}

}  // namespace
}  // namespace computer_player_setup_test
