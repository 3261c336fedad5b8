// The computer player's enemy scan and target pick: which players become candidates, the
// awareness bands with their scalings and the aggressor rule, the best candidate of the two
// groups, and keeping, replacing or dropping the target.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../../player/computer_player_record.hpp"
#include "../../world/large_records.hpp"
#include "game/functions.hpp"
#include "player_fixture.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_targets_test {
namespace {

namespace ob = game::objb;
namespace big = game::bigrec;

constexpr std::uint32_t graph_pairs = 0x80610000;
constexpr std::uint32_t graph_nodes = 0x80600000;
constexpr std::uint32_t node_count = 4;
constexpr std::uint32_t other_ai = 0x80580000;  // 0x1000 apart
constexpr std::uint32_t selections = 0x80165C60;

// Fixture with four living players chained through the word at +0x15F8-stride records, the owner
// first; players 1 to 3 are on the other team, each standing on the graph node equal to its
// number, and every node pair starts in sight.
class CpTargetTest : public player_test::PlayerTest {
protected:
    // Player n (0 the owner) and its selection record.
    static std::uint32_t player(std::uint32_t n) { return record + n * 0x15F8; }
    // Selection records sit 264 bytes apart from selections; selection(0) belongs to the owner.
    static std::uint32_t selection(std::uint32_t n) { return selections + 264 * n; }

    // The owner's own AI record stands on node 0, so the owner's row of the pair table is the
    // first one.
    void SetUp() override {
        PlayerTest::SetUp();
        put_u32(ai + ob::owner, record);
        put_u32(ai + ob::cur_node, 0);
        for (std::uint32_t n = 0; n < 4; ++n) {
            const std::uint32_t p = player(n);
            put_u32(p + big::self, p);
            put_u32(p + big::sel, selection(n));
            // Byte +0x1B is the team: the owner gets 1 and the rest 2, so players 1 to 3 are
            // enemies until a test moves one onto team 1.
            put_u8(selection(n) + 0x1B, n == 0 ? 1 : 2);
            // A nonzero value marks the player as living; the scan test sets it to 0 for a dead
            // enemy.
            put_u32(p + big::value, 100 << 8);
            put_u32(p + big::ai_driven, 1);
            put_u32(p + big::obj_flags, 0x100000);
            if (n != 0) put_u32(p + big::ai, other_ai + 0x1000 * n);
            if (n != 0) put_u32(other_ai + 0x1000 * n + ob::cur_node, n);
            // Each player record links to the next, and player 3 ends the chain with 0, so a scan
            // walks all four.
            put_u32(p + 0x15F0, n < 3 ? player(n + 1) : 0);
        }
        put_u32(0x8015ABD0, graph_nodes);
        put_u32(0x8015ABD4, node_count);
        put_u32(0x8015ABE0, graph_pairs);
        put_u32(graph_nodes, 0x30);
        put_u32(graph_pairs, 1);
        // The pair table is a node_count by node_count byte matrix after an 8-byte header, row for
        // the owner's node, column for the candidate's; all ones means every node sees every
        // other.
        for (std::uint32_t pair = 0; pair < node_count * node_count; ++pair) put_u8(graph_pairs + 8 + pair, 1);

        // Awareness: ranges 100, 100, 50 at skill 1; bands up to 0.5 and 1.0 radians.
        float_answers["objb_skill_param_34"] = 1.0f;
        stub("objb_skill_param_34", game::objb_skill_param_34, 1);
        float_answers["objb_skill_param_2c"] = 1.0f;
        stub("objb_skill_param_2c", game::objb_skill_param_2c, 1);
        stub("obj_angle_to_point", game::obj_angle_to_point, 4);
        // The awareness cases below expect distances to scale by 2, 3, 4 and 0.5 in the side band,
        // the rear band, mode 5 and for a human candidate.
        put_f32(0x800FCC00, 100.0f);
        put_f32(0x800FCC04, 100.0f);
        put_f32(0x800FCC08, 50.0f);
        put_f32(0x800FCC0C, 0.5f);
        put_f32(0x800FCC10, 1.0f);
        put_f32(0x800FCC14, 2.0f);
        put_f32(0x800FCC18, 3.0f);
        put_f32(0x800FCC1C, 4.0f);
        put_f32(0x800FCC20, 0.5f);
        put_f32(0x800FCC24, 1.0f);
        put_f32(0x800FCC28, 1.0f);
        put_f32(0x800FCC2C, 1.0f);
        put_f32(0x800FCC30, 0.5f);
    }

    // Fills one of the six candidate slots: the player, its squared distance and its awareness
    // flag.
    void candidate(std::uint32_t slot, std::uint32_t who, std::int32_t dist, std::uint32_t aware = 1) {
        put_u32(ai + ob::cand + 4 * slot, who);
        put_u32(ai + ob::cand_dist + 4 * slot, static_cast<std::uint32_t>(dist));
        put_u32(ai + ob::cand_aware + 4 * slot, aware);
    }

    // Read back as signed, so an empty slot shows -1.
    std::int32_t dist(std::uint32_t slot) { return static_cast<std::int32_t>(u32_at(ai + ob::cand_dist + 4 * slot)); }

    // Only z is moved and the owner stays at the origin, so the squared distance is z squared; z
    // 30 gives 900.
    void place(std::uint32_t n, float z) { put_f32(player(n) + big::pos + 8, z); }
};

TEST_F(CpTargetTest, TheScanTakesLivingEnemiesOnlyWithTheirSquaredDistance) {
    stub("objb_cand_aware", game::objb_cand_aware, 2);
    answers["objb_cand_aware"] = 1;
    // Junk in all six slots shows that the scan rewrites every slot, not just the used ones.
    for (std::uint32_t slot = 0; slot < 6; ++slot) candidate(slot, 0xDEAD, 5);
    place(1, 3.5f);                      // an enemy at squared distance 12.25
    put_u8(selection(2) + 0x1B, 1);      // a team mate
    put_u32(player(3) + big::value, 0);  // a dead enemy
    call(game::objb_step_scan_enemies, {ai});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(ai + ob::cand_count), 1u);
    EXPECT_EQ(u32_at(ai + ob::cand), player(1));
    // The squared distance 12.25 is stored truncated to 12.
    EXPECT_EQ(dist(0), 12);
    EXPECT_EQ(u32_at(ai + ob::cand_aware), 1u);
    // Awareness is asked once, for slot 0, the only candidate kept.
    EXPECT_EQ(last("objb_cand_aware"), (player_test::Args{ai, 0}));
    // Unused slots hold player 0 and distance -1.
    for (std::uint32_t slot = 1; slot < 6; ++slot) {
        EXPECT_EQ(u32_at(ai + ob::cand + 4 * slot), 0u);
        EXPECT_EQ(dist(slot), -1);
    }

    // An enemy whose +0xD08 runs is skipped too.
    put_u32(player(3) + big::value, 1);
    put_f32(player(1) + big::glow_time, 1.0f);
    call(game::objb_step_scan_enemies, {ai});
    EXPECT_EQ(u32_at(ai + ob::cand_count), 1u);
    // With player 1 skipped and player 2 a team mate, the revived player 3 is the only candidate.
    EXPECT_EQ(u32_at(ai + ob::cand), player(3));
}

TEST_F(CpTargetTest, ALockedGoalClearsEverySlot) {
    stub("objb_cand_aware", game::objb_cand_aware, 2);
    for (std::uint32_t slot = 0; slot < 6; ++slot) candidate(slot, 0xDEAD, 5);
    put_u32(ai + ob::goal_locked, 1);
    call(game::objb_step_scan_enemies, {ai});
    EXPECT_EQ(u32_at(ai + ob::cand_count), 0u);
    for (std::uint32_t slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(u32_at(ai + ob::cand + 4 * slot), 0u);
        EXPECT_EQ(u32_at(ai + ob::cand_aware + 4 * slot), 0u);
        EXPECT_EQ(dist(slot), -1);
    }
    // A locked goal clears the slots before any awareness query.
    EXPECT_EQ(count("objb_cand_aware"), 0u);
}

TEST_F(CpTargetTest, AwarenessBandsScaleTheDistance) {
    struct Case {
        const char* name;
        float angle;
        std::int32_t d;
        bool in_sight;
        std::uint32_t driven;  // the candidate's +0x146C
        std::uint32_t mode;
        bool aware;
        std::int32_t after;
    } cases[] = {
        {"ahead", 0.0f, 90, true, 1, 0, true, 90},
        {"ahead_left", -0.5f, 90, true, 1, 0, true, 90},
        {"band_1", 0.7f, 90, true, 1, 0, true, 180},
        {"band_1_out_of_range", 0.7f, 100, true, 1, 0, false, 100},
        {"band_2", -2.0f, 40, true, 1, 0, true, 120},
        {"band_2_out_of_range", 2.0f, 50, true, 1, 0, false, 50},
        {"human", 0.0f, 90, true, 0, 0, true, 45},
        {"special_holder_mode_5", 0.0f, 90, true, 1, 5, true, 360},
        // Noticed but its node hidden from the owner's: not aware, the scaling stays.
        {"node_hidden", 0.7f, 90, false, 1, 0, false, 180},
    };
    put_u8(selection(1) + 0x00, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        float_answers["obj_angle_to_point"] = k.angle;
        // The slot starts unaware, so the result comes from the call alone; slot 2 shows that the
        // slot argument picks the arrays.
        candidate(2, player(1), k.d, 0);
        put_u32(player(1) + big::ai_driven, k.driven);
        put_u32(0x801659C0, k.mode);
        // Row 0 (the owner's node), column 1 (player 1's node) decides whether the candidate's
        // node is in sight.
        put_u8(graph_pairs + 8 + 1, k.in_sight ? 1 : 0);
        // In band_1, for example, angle 0.7 lies past 0.5 but within 1.0, so distance 90 doubles
        // to 180 and stays under range 100 before scaling; at 100 it is out of range and left
        // unscaled.
        call(game::objb_cand_aware, {ai, 2});
        EXPECT_EQ(v0(), k.aware ? 1u : 0u);
        EXPECT_EQ(dist(2), k.after);
    }
    // The angle is measured from the owner's player record.
    EXPECT_EQ(last("obj_angle_to_point")[0], record);
}

TEST_F(CpTargetTest, ACandidateOffTheGraphIsNotSeenFromTheOwnersNode) {
    float_answers["obj_angle_to_point"] = 0.0f;
    // The byte before the owner's row reads as "in sight" for a node -1.
    put_u32(ai + ob::cur_node, 1);
    // That is the byte a column of -1 would read from row 1.
    put_u8(graph_pairs + 8 + node_count - 1, 1);
    for (std::uint32_t node : {0xFFFFFFFFu, node_count}) {
        SCOPED_TRACE(node);
        // For node 4 this sets row 2, column 0, which a column index past the row would read; both
        // nodes are still refused.
        put_u8(graph_pairs + 8 + node_count + node, 1);
        put_u32(other_ai + 0x1000 + ob::cur_node, node);
        candidate(0, player(1), 90, 0);
        call(game::objb_cand_aware, {ai, 0});
        EXPECT_EQ(v0(), 0u);
    }
    // With the owner off the graph too.
    put_u32(ai + ob::cur_node, 0xFFFFFFFF);
    put_u32(other_ai + 0x1000 + ob::cur_node, 1);
    // Row -1, column 1: the byte an owner at node -1 would read.
    put_u8(graph_pairs + 8 - node_count + 1, 1);
    call(game::objb_cand_aware, {ai, 0});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(CpTargetTest, TheAggressorIsNoticedForItsFirstFiftyFrames) {
    struct Case {
        std::int32_t timer;
        std::int32_t d;
        bool aware;
        std::int32_t after;
    } cases[] = {
        // Band 2 out of range; below twice r0 the skill factor (1 - 1) x 0.5 + 0.5 halves it.
        {451, 150, true, 75},
        {450, 150, false, 150},
        {500, 199, true, 99},
        {500, 200, false, 200},
    };
    // Angle 2.0 puts every case in the rear band, whose range 50 each distance exceeds.
    float_answers["obj_angle_to_point"] = 2.0f;
    // Only player 1 counts as the aggressor.
    put_u32(ai + ob::aggressor, player(1));
    for (const Case& k : cases) {
        // The trace key packs the timer and the distance into one number.
        SCOPED_TRACE(k.timer * 1000 + k.d);
        candidate(0, player(1), k.d, 0);
        // Timers 451 to 500 notice the aggressor, 450 does not; the distance must also stay under
        // 200, twice the first range, and 199 halves to 99.
        put_u32(ai + ob::aggressor_timer, static_cast<std::uint32_t>(k.timer));
        call(game::objb_cand_aware, {ai, 0});
        EXPECT_EQ(v0(), k.aware ? 1u : 0u);
        EXPECT_EQ(dist(0), k.after);
    }
    // Another player is not the aggressor.
    candidate(0, player(2), 150, 0);
    call(game::objb_cand_aware, {ai, 0});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(CpTargetTest, CandidateCountsAndTheProvoker) {
    put_u32(ai + ob::cand_count, 2);
    candidate(0, player(1), 10, 1);
    candidate(1, player(2), 10, 0);
    candidate(5, player(3), 10, 1);  // beyond the count, still looked at
    call(game::objb_cand_count, {ai});
    EXPECT_EQ(v0(), 2u);
    // Player 2 sits in slot 1 but is unaware there, so it does not count as present.
    put_u32(ai + ob::provoker, player(2));
    call(game::objb_cand_has_provoker, {ai});
    EXPECT_EQ(v0(), 0u);  // not aware
    // Player 3 in slot 5 is aware, which is enough even past the count.
    put_u32(ai + ob::provoker, player(3));
    call(game::objb_cand_has_provoker, {ai});
    EXPECT_EQ(v0(), 1u);
    put_u32(ai + ob::cand_count, 0);
    call(game::objb_cand_count, {ai});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(CpTargetTest, TheBestCandidateOfTwoGroups) {
    // Large limits keep these two values from deciding any case.
    put_f32(0x800FCAF4, 1.0e9f);
    put_f32(0x800FCAF8, 1.0e9f);
    stub("rec264_none_open", game::rec264_none_open, 0);
    stub("rec264_count_active", game::rec264_count_active, 0);
    put_u32(ai + ob::cand_count, 3);
    candidate(0, player(1), 100);
    candidate(1, player(2), 100);
    candidate(2, player(3), 60);
    // Byte 0x07 puts players 1 and 2 in the first group, byte 0x06 puts player 3 in the second.
    put_u8(selection(1) + 0x07, 1);
    put_u8(selection(2) + 0x07, 1);
    put_u8(selection(3) + 0x06, 1);
    struct Case {
        double ratio;
        float timer_b;
        std::uint32_t none_open;
        std::int32_t best;
    } cases[] = {
        {2.0, 0.0f, 1, 0},  // 60 x 2 >= 100: the first group's earlier slot of two equal
        {1.5, 0.0f, 1, 2},  // 90 < 100: the second group
        {1.5, 1.0f, 0, 0},  // the ramp timer with an open slot keeps the first group
        {1.5, 1.0f, 1, 2},
    };
    answers["rec264_count_active"] = 1;
    for (const Case& k : cases) {
        // The trace key adds the three inputs into one number.
        SCOPED_TRACE(k.ratio + k.timer_b + k.none_open);
        // The second group's best distance times this ratio is weighed against the first group's:
        // 60 x 1.5 = 90 beats 100, 60 x 2 = 120 does not.
        put_f64(0x800FCB00, k.ratio);
        put_f32(ai + ob::timer_b, k.timer_b);
        answers["rec264_none_open"] = k.none_open;
        call(game::objb_cand_best, {ai});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), k.best);
    }

    // A slot needs the player flag bits and awareness; no qualifying slot at all gives -1.
    put_u32(player(3) + big::obj_flags, 0);
    put_u32(ai + ob::cand_aware, 0);
    put_u32(ai + ob::cand_aware + 4, 0);
    call(game::objb_cand_best, {ai});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
}

class CpPickTest : public CpTargetTest {
protected:
    void SetUp() override {
        CpTargetTest::SetUp();
        // Every state id is answered as in the set, so the state id alone steers the keep-or-drop
        // rule.
        stub("objb_state_in_set", game::objb_state_in_set, 1);
        answers["objb_state_in_set"] = 1;
        // Squared distance past which a chased target is dropped in state 1: z 30 gives 900, over
        // 500; z 20 gives 400, under it.
        put_f32(0x800FCAF0, 500.0f);
        put_f32(0x800FCAF4, 1.0e9f);
        put_f32(0x800FCAF8, 1.0e9f);
        put_u32(ai + ob::state_id, 1);
    }

    void pick() {
        call(game::objb_step_pick_target, {ai});
        // The step always returns 1, whatever it does to the target.
        EXPECT_EQ(v0(), 1u);
    }

    float point_z() { return f32_at(ai + ob::target_point + 8); }
};

TEST_F(CpPickTest, AChasedTargetTooFarAwayIsDroppedAndItsLastPointKept) {
    put_u32(ai + ob::target, player(1));
    place(1, 30.0f);  // 900 > 500
    pick();
    EXPECT_EQ(u32_at(ai + ob::target), 0u);
    // The dropped target's last position stays in the target point.
    EXPECT_EQ(point_z(), 30.0f);

    // Nearer than the distance, or in another state, it is kept.
    put_u32(ai + ob::target, player(1));
    place(1, 20.0f);
    pick();
    EXPECT_EQ(u32_at(ai + ob::target), player(1));
    // In state 4 the target is kept even at 900.
    put_u32(ai + ob::state_id, 4);
    place(1, 30.0f);
    pick();
    EXPECT_EQ(u32_at(ai + ob::target), player(1));
    EXPECT_EQ(point_z(), 30.0f);
}

TEST_F(CpPickTest, ANearerCandidateOrAProvokerReplacesTheTarget) {
    // State 4 keeps the drop rule out of the way, so only the replacement rule acts.
    put_u32(ai + ob::state_id, 4);
    put_u32(ai + ob::target, player(1));
    place(1, 20.0f);
    put_u32(ai + ob::cand_count, 1);
    put_u8(selection(2) + 0x07, 1);
    place(2, 10.0f);
    // The candidate at 100 (z 10) beats the target at 400 (z 20) and its position becomes the
    // target point.
    candidate(0, player(2), 100);
    pick();
    EXPECT_EQ(u32_at(ai + ob::target), player(2));
    EXPECT_EQ(point_z(), 10.0f);

    put_u32(ai + ob::provoker, player(3));
    place(3, 10.0f);  // as near as the target: the provoker wins ties
    pick();
    EXPECT_EQ(u32_at(ai + ob::target), player(3));
}

TEST_F(CpPickTest, WithoutALiveTargetTheProvokerOrTheBestCandidateIsTaken) {
    put_u32(ai + ob::cand_count, 2);
    put_u8(selection(1) + 0x07, 1);
    place(1, 40.0f);
    // 1600 is 40 squared, matching z 40.
    candidate(0, player(1), 1600);
    candidate(1, player(2), 100, 0);
    // The target died: the best aware candidate instead.
    put_u32(ai + ob::target, player(3));
    // A target whose value is 0 counts as dead and is replaced.
    put_u32(player(3) + big::value, 0);
    pick();
    EXPECT_EQ(u32_at(ai + ob::target), player(1));
    EXPECT_EQ(point_z(), 40.0f);

    put_u32(ai + ob::target, 0);
    put_u32(ai + ob::provoker, player(2));
    // The provoker must also be aware in its slot before it is taken.
    put_u32(ai + ob::cand_aware + 4, 1);
    pick();
    EXPECT_EQ(u32_at(ai + ob::target), player(2));

    // No aware candidate: no target.
    put_u32(ai + ob::target, 0);
    put_u32(ai + ob::cand_aware, 0);
    put_u32(ai + ob::cand_aware + 4, 0);
    pick();
    EXPECT_EQ(u32_at(ai + ob::target), 0u);
}

TEST_F(CpPickTest, AnAttackOrALockedGoalLeavesTheTargetAlone) {
    put_u32(ai + ob::cand_count, 1);
    put_u8(selection(2) + 0x07, 1);
    // Candidate at distance 1, nearer than the target, which would replace it in other states.
    candidate(0, player(2), 1);
    for (std::uint32_t locked : {0u, 1u}) {
        // State 2 with the goal free and state 4 with the goal locked both keep the target and its
        // point.
        put_u32(ai + ob::state_id, locked != 0 ? 4 : 2);
        put_u32(ai + ob::goal_locked, locked);
        put_u32(ai + ob::target, player(1));
        place(1, 20.0f);
        pick();
        EXPECT_EQ(u32_at(ai + ob::target), player(1));
        EXPECT_EQ(point_z(), 20.0f);
    }
}

TEST_F(CpPickTest, TheEngageCheckAsksTwiceWhenInLineAndAtTheGoalNode) {
    stub("objb_line_clear", game::objb_line_clear, 2);
    stub("objb_state56_update", game::objb_state56_update, 1);
    // Height limit for reaching the goal node: owner z 0 is 9 from node 2's z 9.0, inside 10; z -2
    // is 11 away.
    put_f32(0x800FCBF0, 10.0f);
    put_u32(ai + ob::goal_node, 2);
    // Nodes are 0x30 bytes apart after an 8-byte header; this writes node 2's z.
    put_f32(graph_nodes + 8 + 2 * 0x30 + 8, 9.0f);
    struct Case {
        std::uint32_t target;
        std::uint32_t line_clear;
        float owner_z;
        std::size_t asks;
    } cases[] = {{player(1), 1, 0.0f, 2}, {player(1), 0, 0.0f, 1}, {player(1), 1, -2.0f, 1}, {0, 1, 0.0f, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.owner_z);
        calls.clear();
        put_u32(ai + ob::target, k.target);
        answers["objb_line_clear"] = k.line_clear;
        put_f32(record + big::pos + 8, k.owner_z);
        call(game::objb_step_engage_check, {ai});
        EXPECT_EQ(v0(), 1u);
        EXPECT_EQ(count("objb_state56_update"), k.asks);
    }
    // No goal node, or one beyond the graph's count, is not reached.
    put_f32(graph_nodes + 8 + node_count * 0x30 + 8, 9.0f);
    for (std::uint32_t goal : {0xFFFFFFFFu, node_count}) {
        SCOPED_TRACE(goal);
        put_u32(ai + ob::target, player(1));
        put_u32(ai + ob::goal_node, goal);
        calls.clear();
        call(game::objb_step_engage_check, {ai});
        EXPECT_EQ(count("objb_state56_update"), 1u);
    }
}

}  // namespace
}  // namespace computer_player_targets_test
