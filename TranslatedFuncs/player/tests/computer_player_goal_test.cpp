// The computer player's goal choice: the hold of the world state, the rules of modes 2 and 4
// as tables, the health and supply seeking, the return to the target, the weakest enemy of
// the two groups, and the supply code lists with their limits.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <vector>

#include "../../player/computer_player_record.hpp"
#include "../../world/large_records.hpp"
#include "game/functions.hpp"
#include "player_fixture.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_goal_test {
namespace {

namespace ob = game::objb;
namespace big = game::bigrec;

// Word that selects the match mode; 2 and 4 choose the rule tables tested below, while 6 and 8
// change what the missing-supply list gives.
constexpr std::uint32_t mode_word = 0x801659C0;
// Records read by the mode rules. Word +4 holds the holder's slot, or -1 for nobody; +0xC holds an
// item; byte +2 is the taken flag. Mode 4 reads the centre, and mode 2 reads the two side records.
constexpr std::uint32_t centre = 0x801251C0;
constexpr std::uint32_t side_a = 0x801251E4;
constexpr std::uint32_t side_b = 0x80125204;
// Buffer the supply list functions write their codes into.
constexpr std::uint32_t code_list = 0x80620000;
constexpr std::uint32_t type_infos = 0x80630000;  // 0x10 apart by type

class CpGoalTest : public player_test::PlayerTest {
protected:
    // Player records lie 0x15F8 apart and slot 1 is the fixture's own record; slot 3, for example,
    // is record + 0x2BF0.
    static std::uint32_t player(std::uint32_t slot) { return record + (slot - 1) * 0x15F8; }
    // Each slot's selection block is 264 bytes long, with slot 1 at 0x80165C60.
    static std::uint32_t selection(std::uint32_t slot) { return 0x80165C60 + 264 * (slot - 1); }

    void SetUp() override {
        PlayerTest::SetUp();
        // The computer-player record belongs to slot 1 and starts in state 3, the state the
        // resting cases expect to keep.
        put_u32(ai + ob::owner, record);
        put_u32(ai + ob::state_id, 3);
        for (std::uint32_t slot = 1; slot <= 4; ++slot) {
            put_u32(player(slot) + big::sel, selection(slot));
            put_u32(big::by_player + 4 * slot, player(slot));
            put_u8(selection(slot) + 0x04, static_cast<std::uint8_t>(slot));
            // Byte 0x1B is the team: slot 1 is alone on team 1, so slots 2 to 4 are all enemies
            // unless a test moves one.
            put_u8(selection(slot) + 0x1B, slot == 1 ? 1 : 2);
            // Health is stored shifted by 8, so 100 << 8 is 100 units.
            put_u32(player(slot) + big::value, 100 << 8);
        }
        // Nobody holds the centre or either side until a case sets a holder.
        for (std::uint32_t r : {centre, side_a, side_b}) put_u32(r + 4, 0xFFFFFFFF);
        put_f32(0x800FCB48, 1.0f / 256.0f);  // health ratio in units over the full value
        put_f32(0x800FCB60, 1.0f / 256.0f);
        // The full value is 100 units, which makes the health ratio units over 100.
        answers["obj_scaled_value"] = 100;
        stub("obj_scaled_value", game::obj_scaled_value, 1);
        stub("objb_skill_param_2c", game::objb_skill_param_2c, 1);
        stub("objb_lists_clear", game::objb_lists_clear, 1);
        stub("objb_idlist_add_groups", game::objb_idlist_add_groups, 3);
        stub("objb_state_is_10", game::objb_state_is_10, 1);
        stub("objb_state_in_set", game::objb_state_in_set, 1);
        // Each group lookup is logged by code and answers with the member count from the map; a
        // code not in the map finds 0.
        fake(game::objb_idlist_add_group, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t code = vexo::arg_u32(c, 1);
            added.push_back(code);
            calls.push_back("add_group");
            vexo::return_s32(c, static_cast<std::int32_t>(members[code]));
        });
        // Entering a state is logged, writes the state id into the record as state_id so later
        // checks see it, and succeeds.
        fake(game::objb_find_entry, [this](std::uint8_t* ram, MipsContext* c) {
            entered.push_back(static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
            vexo::store_u32(ram, vexo::arg_u32(c, 0) + ob::state_id, vexo::arg_u32(c, 1));
            vexo::return_s32(c, 1);
        });
    }

    void choose() {
        call(game::objb_choose_goal, {ai});
        // The goal choice answers 1 in every test that goes through it.
        EXPECT_EQ(v0(), 1u);
    }

    // Health low enough for the first health rule: t1 = 0.5 and the ratio 0.25.
    void low_health() {
        put_f64(0x800FCB40, 0.5);
        // 25 units over the full 100 gives a ratio of 0.25, below the threshold of 0.5.
        put_u32(record + big::value, 25 << 8);
        put_u8(0x80124ED3, 1);
    }

    std::vector<std::int32_t> entered;
    std::vector<std::uint32_t> added;
    std::map<std::uint32_t, std::uint32_t> members;  // members found per code
};

TEST_F(CpGoalTest, TheHeldWorldStateKeepsState3) {
    // This world state value makes the choice hold: even with low health, nothing is entered and
    // no lists are cleared while the record stays in state 3.
    put_u32(0x801660F4, 3);
    low_health();
    choose();
    EXPECT_TRUE(entered.empty());
    EXPECT_EQ(count("objb_lists_clear"), 0u);
    // A record in another state with its goal locked is put back into state 3 and unlocked.
    put_u32(ai + ob::state_id, 5);
    put_u32(ai + ob::goal_locked, 1);
    choose();
    EXPECT_EQ(entered, std::vector<std::int32_t>{3});
    EXPECT_EQ(u32_at(ai + ob::goal_locked), 0u);
}

TEST_F(CpGoalTest, TheRulesOfMode2) {
    struct Case {
        const char* name;
        std::int32_t own_holder;
        std::int32_t other_holder;
        std::uint32_t own_item;
        std::uint8_t own_taken;
        std::uint32_t other_item;
        std::uint8_t other_taken;
        // The two pass arguments given to the mode 2 rule, as in the first_pass and second_pass
        // case names.
        std::uint32_t a;
        std::uint32_t b;
        // The rule's return value: 1 when it acted.
        std::uint32_t acted;
        std::vector<std::int32_t> states;
        std::uint32_t target;  // slot, 0 none
        // The expected goal lock, which is set only in the cases that act by entering state 12, 13
        // or 2, or state 11 when the owner's item is taken.
        std::uint32_t locked;
    } cases[] = {
        {"other_item_free_first_pass", -1, -1, 0, 0, 0x8070, 0, 1, 0, 1, {12}, 0, 1},
        {"other_item_free_second_pass", -1, -1, 0, 0, 0x8070, 0, 0, 1, 0, {}, 0, 0},
        {"no_items", -1, -1, 0, 0, 0, 0, 1, 1, 0, {}, 0, 0},
        {"own_item_first_pass", -1, -1, 0x8071, 0, 0, 0, 1, 0, 0, {}, 0, 0},
        {"own_item_second_pass", -1, -1, 0x8071, 0, 0x8070, 1, 0, 1, 1, {11}, 0, 0},
        {"other_held_own_taken", -1, 2, 0, 1, 0, 0, 1, 0, 1, {11}, 0, 1},
        {"other_held_own_taken_second", -1, 2, 0, 1, 0, 0, 0, 1, 0, {}, 0, 0},
        {"other_held_own_free", -1, 2, 0, 0, 0, 0, 0, 1, 1, {11}, 0, 0},
        {"enemy_holds_own_other_taken", 2, -1, 0, 0, 0, 1, 1, 0, 1, {2}, 2, 1},
        {"enemy_holds_own_needs_b", 2, -1, 0, 0, 0, 0, 1, 0, 0, {}, 0, 0},
        {"enemy_holds_own_with_b", 2, -1, 0, 0, 0, 0, 0, 1, 1, {2}, 2, 1},
        {"mate_holds_own_enemy_other", 1, 3, 0, 0, 0, 0, 0, 1, 1, {2}, 3, 1},
        {"mate_holds_own_other_free", 1, -1, 0, 0, 0x8070, 0, 1, 0, 1, {12}, 0, 1},
        {"mate_holds_own_nothing_else", 1, -1, 0, 0, 0, 0, 1, 0, 1, {13}, 0, 1},
        {"mate_holds_own_second_pass", 1, -1, 0, 0, 0, 0, 0, 1, 0, {}, 0, 0},
    };
    // The mode word is not read by objb_mode2_goal in the shown calls, but it is set so that the
    // cases run under mode 2.
    put_u32(mode_word, 2);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        entered.clear();
        // Target and lock are reset for each case, so a value left by the previous case cannot
        // pass for this one.
        put_u32(ai + ob::target, 0);
        put_u32(ai + ob::goal_locked, 0);
        // The owner's side byte is clear: its own record is the first side record.
        put_u32(side_a + 4, static_cast<std::uint32_t>(k.own_holder));
        put_u32(side_a + 0xC, k.own_item);
        put_u8(side_a + 2, k.own_taken);
        put_u32(side_b + 4, static_cast<std::uint32_t>(k.other_holder));
        put_u32(side_b + 0xC, k.other_item);
        put_u8(side_b + 2, k.other_taken);
        // Holder slots 2 and 3 are enemies and slot 1 is the owner's team, so the cases that set a
        // target aim at the enemy holder, for example slot 3 in mate_holds_own_enemy_other.
        call(game::objb_mode2_goal, {ai, k.a, k.b});
        EXPECT_EQ(v0(), k.acted);
        EXPECT_EQ(entered, k.states);
        // A case's target slot is turned into that player's record address; 0 means no target.
        EXPECT_EQ(u32_at(ai + ob::target), k.target != 0 ? player(k.target) : 0u);
        EXPECT_EQ(u32_at(ai + ob::goal_locked), k.locked);
    }

    // With the side byte set the records swap roles.
    entered.clear();
    // Side byte 0x22 of the owner's selection is set.
    put_u8(selection(1) + 0x22, 1);
    put_u32(side_a + 4, 0xFFFFFFFF);
    // A free item now in the first side record takes the role the second record had in
    // other_item_free_first_pass, so state 12 is entered in the same way.
    put_u32(side_a + 0xC, 0x8070);
    put_u8(side_a + 2, 0);
    put_u32(side_b + 4, 0xFFFFFFFF);
    call(game::objb_mode2_goal, {ai, 1, 0});
    EXPECT_EQ(entered, std::vector<std::int32_t>{12});
}

TEST_F(CpGoalTest, TheRulesOfMode4) {
    // The group counts the mode 4 rule looks up: code 3037 finds nobody and code 1724 finds one
    // member.
    members[3037] = 0;
    members[1724] = 1;
    struct Case {
        const char* name;
        std::int32_t holder;
        std::uint32_t a;
        // Between 150 and 151 units the owner holding the centre switches from guarding (state 9)
        // to seeking armour (state 10).
        std::int32_t health;  // units
        std::uint32_t acted;
        std::vector<std::int32_t> states;
        std::uint32_t target;
        std::uint32_t locked;
    } cases[] = {
        {"nobody_holds_second_pass", -1, 0, 100, 1, {14}, 0, 0},
        {"owner_holds_second_pass", 1, 0, 100, 0, {}, 0, 0},
        {"owner_holds_guards", 1, 1, 151, 1, {9}, 0, 0},
        {"owner_holds_wants_armour", 1, 1, 150, 1, {10}, 0, 0},
        {"enemy_holds", 2, 1, 100, 1, {2}, 2, 1},
        {"enemy_holds_second_pass", 2, 0, 100, 0, {}, 0, 1},
    };
    put_u32(mode_word, 4);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        entered.clear();
        // The state is reset because the faked state entry writes each entered state into the
        // record.
        put_u32(ai + ob::state_id, 3);
        put_u32(ai + ob::target, 0);
        put_u32(ai + ob::goal_locked, 0);
        put_u32(centre + 4, static_cast<std::uint32_t>(k.holder));
        put_u32(record + big::value, static_cast<std::uint32_t>(k.health << 8));
        call(game::objb_mode4_goal, {ai, k.a, 0});
        EXPECT_EQ(v0(), k.acted);
        EXPECT_EQ(entered, k.states);
        EXPECT_EQ(u32_at(ai + ob::target), k.target != 0 ? player(k.target) : 0u);
        EXPECT_EQ(u32_at(ai + ob::goal_locked), k.locked);
    }
    // A team mate holding it: nothing.
    put_u8(selection(2) + 0x1B, 1);
    put_u32(centre + 4, 2);
    call(game::objb_mode4_goal, {ai, 1, 0});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(CpGoalTest, InMode4AFreeCentreComesBeforeAnyHealthRule) {
    put_u32(mode_word, 4);
    // Low health and a member for code 3037 would start health seeking, but a free centre in mode
    // 4 enters state 14 first. The lists are never cleared, which shows the health rules were not
    // reached.
    low_health();
    members[3037] = 1;
    choose();
    EXPECT_EQ(entered, std::vector<std::int32_t>{14});
    EXPECT_EQ(count("objb_lists_clear"), 0u);
}

TEST_F(CpGoalTest, LowHealthSeeksTheHealthCodes) {
    low_health();
    struct Case {
        // The count reported by objb_idlist_add_groups.
        std::uint32_t groups;  // members of the four health codes
        std::uint32_t small;
        std::uint32_t large;
        // The single codes looked up one by one. When the groups already report members, only 3037
        // is asked; otherwise 3036 and 3037 are both asked.
        std::vector<std::uint32_t> asked;
        bool seeks;
    } cases[] = {
        {2, 1, 0, {3037}, true},
        {0, 1, 0, {3036, 3037}, true},
        {0, 0, 1, {3036, 3037}, true},
        {0, 0, 0, {3036, 3037}, false},
    };
    for (const Case& k : cases) {
        // The trace is a number built from the case, for example 1 * 10 + 2 + 1 = 13 for the first
        // case.
        SCOPED_TRACE(k.asked.size() * 10 + k.groups + k.small);
        entered.clear();
        added.clear();
        answers["objb_idlist_add_groups"] = k.groups;
        members[3036] = k.small;
        members[3037] = k.large;
        choose();
        EXPECT_EQ(added, k.asked);
        // The groups call gets the record, the list at 0x800FCB10 and a count of 4, the four
        // health codes.
        EXPECT_EQ(last("objb_idlist_add_groups"), (player_test::Args{ai, 0x800FCB10, 4}));
        // Seeking means entering state 10 and nothing else. It happens whenever any lookup finds a
        // member, and not when none does.
        EXPECT_EQ(entered == std::vector<std::int32_t>{10}, k.seeks);
    }
    // Already seeking: nothing entered.
    entered.clear();
    // A record already in state 10 enters nothing again.
    answers["objb_state_is_10"] = 1;
    members[3037] = 1;
    choose();
    EXPECT_TRUE(entered.empty());
}

TEST_F(CpGoalTest, ALiveTargetOutsideTheEngageStatesIsChasedAgain) {
    // Slot 2 is alive at 100 units. When objb_state_in_set answers 0, the record is outside the
    // engage states, so it is sent back to the chase state 1.
    put_u32(ai + ob::target, player(2));
    choose();
    EXPECT_EQ(entered, std::vector<std::int32_t>{1});
    // In an engage state without a target the record goes back to state 3.
    entered.clear();
    put_u32(ai + ob::target, 0);
    // In an engage state with no target, the record returns to state 3.
    answers["objb_state_in_set"] = 1;
    choose();
    EXPECT_EQ(entered, std::vector<std::int32_t>{3});
}

TEST_F(CpGoalTest, TheWeakestEnemyIsAttacked) {
    struct Case {
        const char* name;
        std::int32_t health_a;  // slot 2, group A
        std::int32_t health_b;  // slot 3, group B
        // In-play flag, byte 0x05 of the slot's selection.
        bool b_in_play;
        bool a_in_play;
        // The value placed in timer_b. With equal health, 0 picks group B's slot 3 and 1.0 picks
        // group A's slot 2.
        float ramp;
        std::uint32_t chosen;
    } cases[] = {
        {"equal_takes_b", 100, 100, true, true, 0.0f, 3}, {"equal_with_ramp_takes_a", 100, 100, true, true, 1.0f, 2},
        {"a_weaker", 99, 100, true, true, 0.0f, 2},       {"only_b", 50, 100, true, false, 0.0f, 3},
        {"only_a", 100, 50, false, true, 0.0f, 2},
    };
    // Byte 0x06 set on slot 3's selection places it in group B, as the case fields label it.
    put_u8(selection(3) + 0x06, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        entered.clear();
        put_u32(ai + ob::state_id, 3);
        put_u32(ai + ob::target, 0);
        // The lock starts set, and every attack is expected to clear it.
        put_u32(ai + ob::goal_locked, 1);
        put_u8(selection(2) + 0x05, k.a_in_play ? 1 : 0);
        put_u8(selection(3) + 0x05, k.b_in_play ? 1 : 0);
        // These healths are raw, unshifted values, and they are compared with each other; 99
        // against 100 is enough to make slot 2 the weaker.
        put_u32(player(2) + big::value, static_cast<std::uint32_t>(k.health_a));
        put_u32(player(3) + big::value, static_cast<std::uint32_t>(k.health_b));
        put_f32(ai + ob::timer_b, k.ramp);
        choose();
        EXPECT_EQ(entered, std::vector<std::int32_t>{2});
        EXPECT_EQ(u32_at(ai + ob::target), player(k.chosen));
        EXPECT_EQ(u32_at(ai + ob::goal_locked), 0u);
    }
}

TEST_F(CpGoalTest, EnemiesOutOfPlayProtectedOrDownAreNotAttacked) {
    // Slot 2 is the only slot marked in play, so each case disqualifies the single candidate.
    put_u8(selection(2) + 0x05, 1);
    struct Case {
        const char* name;
        std::uint32_t at;
        std::uint32_t value;
    } cases[] = {
        {"out_of_match", selection(2) + 0x02, 1},
        {"glowing", player(2) + big::glow_time, 0x3F800000},
        {"protected", player(2) + big::protect_time, 0x3F800000},
        {"down", player(2) + big::value, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        entered.clear();
        // The word that holds the changed field is saved. Aligning the address down lets the byte
        // write at selection + 0x02 be undone as a whole word.
        const std::uint32_t kept = u32_at(k.at & ~3u);
        if (k.at == selection(2) + 0x02)
            put_u8(k.at, static_cast<std::uint8_t>(k.value));
        else
            put_u32(k.at, k.value);
        choose();
        EXPECT_TRUE(entered.empty());
        // Each field is restored before the next case, so every case changes only one thing.
        put_u32(k.at & ~3u, kept);
    }
    // Once every field is restored, slot 2 is attacked again, which shows that each single field
    // alone kept the enemy from being attacked.
    choose();
    EXPECT_EQ(entered, std::vector<std::int32_t>{2});
}

class CpSupplyTest : public CpGoalTest {
protected:
    void SetUp() override {
        CpGoalTest::SetUp();
        // Kind 3 is type 5 with count slot 1, kind 4 type 6 with count slot 2.
        put_u32(0x800F34A4 + 4 * 3, 5);
        put_u32(0x800F34A4 + 4 * 4, 6);
        // The first byte of a type's info is its count slot.
        put_u8(type_infos + 0x10 * 5, 1);
        put_u8(type_infos + 0x10 * 6, 2);
        fake(game::obj_type_info, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(type_infos + 0x10 * vexo::arg_u32(c, 0)));
        });
        // The cap is looked up by count slot, and every lookup must pass 1 as its third argument.
        // A slot that is absent from caps gets 0, the uncapped case.
        fake(game::rec_kind_cap, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 2), 1u);
            vexo::return_s32(c, caps[vexo::arg_u32(c, 1)]);
        });
        // The owner carries both types, so kinds 3 and 4 are both present.
        put_u8(record + big::owned + 5, 1);
        put_u8(record + big::owned + 6, 1);
        put_u8(0x80124F12, 1);  // kind 3: both codes
        put_u8(0x80124F1B, 1);
        put_u8(0x80124F13, 1);  // kind 4: first code
        // Codes of the 20-byte entries of kinds 3 and 4.
        put_u32(0x800F31AC + 20 * 3 + 4, 3001);
        put_u32(0x800F31AC + 20 * 3 + 8, 3002);
        put_u32(0x800F31AC + 20 * 4 + 4, 4001);
        // Constant ratio used for a kind whose cap is 0.
        put_f32(0x800FCB20, 0.1f);
    }

    void counts(std::int16_t slot1, std::int16_t slot2) {
        // Counts are 16-bit, one per count slot, at counts + 2 * slot.
        put_u16(record + big::counts + 2, static_cast<std::uint16_t>(slot1));
        put_u16(record + big::counts + 4, static_cast<std::uint16_t>(slot2));
    }

    std::uint32_t low_list(float threshold, std::uint32_t capacity) {
        // The 0xEEEE marker fills the first four words, so any word the function leaves alone can
        // be seen.
        for (std::uint32_t i = 0; i < 4; ++i) put_u32(code_list + 4 * i, 0xEEEE);
        // The threshold is passed as the bit pattern of the float.
        call(game::objb_supply_low_list, {ai, std::bit_cast<std::uint32_t>(threshold), code_list, capacity});
        return v0();
    }

    std::map<std::uint32_t, std::int32_t> caps;
};

TEST_F(CpSupplyTest, KindsRunningLowGiveTheirCodesWithinTheCapacity) {
    struct Case {
        const char* name;
        std::int16_t count1;
        std::int32_t cap1;
        std::int16_t count2;
        std::int32_t cap2;
        std::uint32_t capacity;
        std::uint32_t n;
        std::vector<std::uint32_t> list;
    } cases[] = {
        // Count 9 with no cap takes the constant ratio 0.1; count 10 is never listed.
        {"uncapped", 9, 0, 10, 100, 20, 2, {3001, 3002, 0xEEEE}},
        {"both_low", 1, 10, 1, 10, 20, 3, {3001, 3002, 4001}},
        {"ratio_not_low", 5, 10, 1, 10, 20, 1, {4001, 0xEEEE}},
        {"capacity_1", 1, 10, 1, 10, 1, 1, {3001, 0xEEEE}},
        {"capacity_2", 1, 10, 1, 10, 2, 2, {3001, 3002, 0xEEEE}},
        // Carrying 30 in all is enough, whatever the list holds.
        {"enough_in_all", 9, 0, 21, 100, 20, 0, {3001, 3002, 0xEEEE}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        counts(k.count1, k.count2);
        caps[1] = k.cap1;
        caps[2] = k.cap2;
        EXPECT_EQ(low_list(0.2f, k.capacity), k.n);
        for (std::size_t i = 0; i < k.list.size(); ++i)
            EXPECT_EQ(u32_at(code_list + 4 * static_cast<std::uint32_t>(i)), k.list[i]);
    }
    // A marked selection lists nothing.
    counts(1, 1);
    // Byte 0x08 of the owner's selection is set to 17.
    put_u8(selection(1) + 0x08, 17);
    EXPECT_EQ(low_list(0.2f, 20), 0u);
}

TEST_F(CpSupplyTest, MissingKindsGiveTheirFirstCodeWhenTheModeAllows) {
    put_u8(0x80124ED4, 1);
    // Only kind 4 is missing, so a listing gives its first code, 4001.
    put_u8(record + big::owned + 6, 0);  // kind 4 missing, kind 3 carried
    put_f64(0x800FCB28, 0.5);            // share carried 1 of 2 enabled
    struct Case {
        const char* name;
        std::uint32_t mode;
        std::uint32_t flag;
        double share;
        std::uint32_t n;
        bool listed;  // the list was built before the result was decided
    } cases[] = {
        {"no_flag", 0, 0, 0.0, 1, true}, {"share_reached", 0, 1, 0.5, 1, true},   {"share_short", 0, 1, 0.49, 0, true},
        {"mode_6", 6, 0, 0.5, 0, false}, {"mode_8_carrying", 8, 0, 0.5, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        put_u32(mode_word, k.mode);
        put_f64(0x800FCB28, k.share);
        put_u32(code_list, 0xEEEE);
        call(game::objb_supply_missing_list, {ai, k.flag, code_list, 20});
        EXPECT_EQ(v0(), k.n);
        EXPECT_EQ(u32_at(code_list), k.listed ? 4001u : 0xEEEEu);
    }
    // Mode 8 lists the missing kinds only while nothing is carried.
    put_u32(mode_word, 8);
    // With nothing carried, mode 8 lists the first code of both kinds in kind order.
    put_u8(record + big::owned + 5, 0);
    call(game::objb_supply_missing_list, {ai, 1, code_list, 20});
    EXPECT_EQ(v0(), 2u);
    EXPECT_EQ(u32_at(code_list), 3001u);
    EXPECT_EQ(u32_at(code_list + 4), 4001u);
    // With the byte at 0x80124ED4 cleared, nothing is counted.
    put_u8(0x80124ED4, 0);
    call(game::objb_supply_missing_list, {ai, 0, code_list, 20});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(CpSupplyTest, TheGoalChoiceSeeksTheSuppliesItRunsLowOn) {
    // Kind 3's slot holds 1 of 10, ratio 0.1, so it is sought. Kind 4's slot holds 20 of 100 and
    // is not among the codes sought.
    counts(1, 20);
    caps[1] = 10;
    caps[2] = 100;
    answers["objb_idlist_add_groups"] = 1;
    choose();
    EXPECT_EQ(entered, std::vector<std::int32_t>{10});
    const player_test::Args& seek = last("objb_idlist_add_groups");
    ASSERT_EQ(seek.size(), 3u);
    EXPECT_EQ(seek[0], ai);
    EXPECT_EQ(seek[2], 2u);
    // The list handed to the groups lookup holds kind 3's two codes, and the count argument is 2.
    EXPECT_EQ(u32_at(seek[1]), 3001u);
    EXPECT_EQ(u32_at(seek[1] + 4), 3002u);
    // Building the supply search clears the lists exactly once.
    EXPECT_EQ(count("objb_lists_clear"), 1u);
}

}  // namespace
}  // namespace computer_player_goal_test
