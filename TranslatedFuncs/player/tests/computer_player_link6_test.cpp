// The kind-6 link choice of a computer-player record: the start on its path, the scores, the
// pick with its give-up cases and the steer point, and the whole sequence through the driver.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "computer_player_graph_fixture.hpp"
#include "game/functions.hpp"

namespace computer_player_link6_test {
namespace {

using computer_player_graph_fixture::GraphTest;
using computer_player_graph_fixture::Point;
namespace ng = game::nav_graph;
namespace objb = game::objb;
using Path = std::vector<std::int32_t>;

constexpr std::uint32_t score_start = 0x800FCA50;
constexpr std::uint32_t direction_length = 0x800FCA54;
constexpr std::uint32_t pick_spread = 0x800FCA58;
constexpr std::uint32_t average_spread = 0x800FCA5C;
constexpr std::uint32_t cands = 0x80580000;

class ComputerPlayerLink6Test : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        // These constants feed the worked numbers below: 2 is the score start, 1 the direction
        // length, 4 the spread used by the pick and 8 the spread used by later updates.
        put_f32(score_start, 2.0f);
        put_f32(direction_length, 1.0f);
        put_f32(pick_spread, 4.0f);
        put_f32(average_spread, 8.0f);
        add_line(3);                     // 0 - 1 - 2
        add_node({0.0f, 0.0f, -10.0f});  // 3
        add_node({20.0f, 0.0f, 10.0f});  // 4
        add_node({0.0f, 0.0f, -13.0f});  // 5: the goal
        // The two kind-6 links both start at node 1, making links 2 and 3 of the graph. Their far
        // nodes 3 and 4 each rejoin node 2 through a kind-1 link.
        add_link(1, 3, 6);
        add_link(1, 4, 6);
        add_link(3, 2, 1);
        add_link(4, 2, 1);
        put_s32(ai + objb::goal_node, 5);
        // The path runs through node 1 to node 2, so the search for kind-6 links starts at node 1.
        set_path({0, 1, 2});
        // The steer point scale of 0.5 is read from the entries of the far nodes.
        for (const std::int32_t n : {3, 4}) put_f32(entry_at(n) + ng::entry::scale, 0.5f);
    }

    void set_candidates(const std::vector<Point>& at) {
        put_s32(ai + objb::cand_count, static_cast<std::int32_t>(at.size()));
        for (std::uint32_t i = 0; i < at.size(); ++i) {
            // Candidates are 0x400 apart, and each one's position is at +8.
            put_u32(ai + objb::cand + 4 * i, cands + 0x400 * i);
            put_point(cands + 0x400 * i + 8, at[i]);
        }
    }
    // Each 12-byte slot holds the far node at +0, the near node at +4 and the score as a float at
    // +8.
    std::uint32_t slot(std::uint32_t k) const { return ai + objb::link6_slots + 12 * k; }
    std::uint32_t dir(std::uint32_t k) const { return ai + objb::dir_slots + 12 * k; }
    // This step counter also serves as the driver's phase: 1 scores, 3 picks, 4 is done and 23
    // marks a give-up.
    std::int32_t count() const { return s32_at(ai + objb::link6_count); }
    Point point() const {
        const std::uint32_t at = ai + objb::link6_point;
        return {f32_at(at), f32_at(at + 4), f32_at(at + 8)};
    }
};

TEST_F(ComputerPlayerLink6Test, APathWithoutKindSixLinksFindsNothingOnEveryCall) {
    // Nodes 0, 2 and 5 are not joined by kind-6 links, so the preset node 9 and total 4 are reset
    // to -1 and 0 on every call.
    set_path({0, 2, 5});
    put_s32(ai + objb::link6_node, 9);
    put_s32(ai + objb::link6_total, 4);
    for (int i = 0; i < 2; ++i) {
        call(game::objb_link6_update, {ai});
        EXPECT_EQ(v0(), 1u);
        EXPECT_EQ(count(), 0);
        EXPECT_EQ(s32_at(ai + objb::link6_node), -1);
        EXPECT_EQ(s32_at(ai + objb::link6_total), 0);
    }
}

TEST_F(ComputerPlayerLink6Test, ScoresWeighTheCandidateDirectionsByTheDistanceToTheGoal) {
    struct Case {
        std::vector<Point> candidates;
        // Node 3 at z = -10 against the goal at z = -13 gives 3 * 3 = 9.
        float score;  // of link 0, whose far node 3 lies 9 from the goal in squared distance
    };
    const Case cases[] = {
        {{}, 6.0f * 9.0f},                                     // 3q with no candidates
        {{{0.0f, 0.0f, 0.0f}}, 2.0f * 9.0f},                   // one candidate: -2 made positive
        {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -20.0f}}, -18.0f},  // directions (0,0,-1), (0,0,1)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidates.size());
        set_candidates(c.candidates);
        put_s32(ai + objb::link6_node, 1);
        // Starting at node 1 with the counter at the scoring step, one call scores and moves the
        // counter on to 2.
        put_s32(ai + objb::link6_count, 1);
        call(game::objb_link6_score, {ai});
        EXPECT_EQ(v0(), 0u);
        EXPECT_EQ(count(), 2);
        EXPECT_EQ(s32_at(slot(0)), 3);
        // The near node of the scored link is node 1.
        EXPECT_EQ(s32_at(slot(0) + 4), 1);
        EXPECT_EQ(f32_at(slot(0) + 8), c.score);
    }
    EXPECT_EQ(f32_at(dir(0) + 8), 1.0f);  // the last candidate's direction stays

    // The second link fills both slots' nodes and scores its far node 4.
    set_candidates({});
    put_s32(ai + objb::link6_count, 2);
    call(game::objb_link6_score, {ai});
    EXPECT_EQ(s32_at(slot(1)), 4);
    // Node 4 lies 20 along x and 23 along z from the goal, so 6 * (400 + 529) = 5574.
    EXPECT_EQ(f32_at(slot(1) + 8), 6.0f * (400.0f + 23.0f * 23.0f));
}

TEST_F(ComputerPlayerLink6Test, ThePickTakesTheLastPositiveScoreOrGivesUp) {
    struct Case {
        const char* name;
        float score0, score1;
        std::int32_t cand_count;
        Path path;
        std::int32_t picked;  // -1: gives up
    };
    const Case cases[] = {
        {"negative then positive", -3.0f, 5.0f, 2, {0, 1, 2}, 4},
        {"both positive", 5.0f, 2.0f, 2, {0, 1, 2}, 4},
        {"only the first", 5.0f, -1.0f, 2, {0, 1, 2}, 3},
        {"none positive", -1.0f, 0.0f, 2, {0, 1, 2}, -1},
        {"no candidates", 5.0f, 5.0f, 0, {0, 1, 2}, -1},
        {"node last in the path", 5.0f, 5.0f, 2, {0, 2, 1}, -1},
        {"node not in the first three", 5.0f, 5.0f, 2, {0, 2, 5, 1}, -1},
        {"far node not linked on", 5.0f, 5.0f, 2, {1, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put_s32(ai + objb::link6_node, 1);
        // Counter 3 is the pick step. The record has two kind-6 links from node 1.
        put_s32(ai + objb::link6_count, 3);
        put_s32(ai + objb::link6_total, 2);
        put_s32(ai + objb::cand_count, c.cand_count);
        put_s32(slot(0), 3);
        put_s32(slot(1), 4);
        put_f32(slot(0) + 8, c.score0);
        put_f32(slot(1) + 8, c.score1);
        put_point(dir(0), {1.0f, 0.0f, 0.0f});
        put_point(dir(1), {0.0f, 0.0f, 1.0f});
        put_point(ai + objb::link6_point, {0.0f, 0.0f, 0.0f});
        set_path({});
        // Path words beyond the case's nodes stay -1.
        for (std::uint32_t i = 0; i < c.path.size(); ++i) put_s32(ai + objb::path + 4 * i, c.path[i]);
        const Path before = path();
        call(game::objb_link6_pick, {ai});
        if (c.picked == -1) {
            EXPECT_EQ(v0(), 1u);
            // Giving up sets the counter to 23 and the total to 0, and leaves the path and the
            // steer point as they were.
            EXPECT_EQ(count(), 23);
            EXPECT_EQ(s32_at(ai + objb::link6_total), 0);
            EXPECT_EQ(path(), before);
            EXPECT_EQ(point().x, 0.0f);
            continue;
        }
        EXPECT_EQ(v0(), 0u);
        EXPECT_EQ(count(), 4);
        EXPECT_EQ(s32_at(ai + objb::link6_choice), c.picked);
        // The chosen far node is put into the path right after node 1, and the nodes after it move
        // back one place.
        EXPECT_EQ(path(), (Path{0, 1, c.picked, 2}));
        // The directions (1,0,0) + (0,0,1), times 4 / 2 candidates, times the entry's scale 0.5.
        const float base_x = c.picked == 3 ? 0.0f : 20.0f;
        const float base_z = c.picked == 3 ? -10.0f : 10.0f;
        EXPECT_EQ(point().x, base_x + 1.0f);
        EXPECT_EQ(point().y, 0.0f);
        EXPECT_EQ(point().z, base_z + 1.0f);
    }
}

TEST_F(ComputerPlayerLink6Test, TheDriverRunsStartScoresPickAndThenRepeatsThePoint) {
    // From node 3 the candidate lies 30 back along x and 40 forward along z, a length of 50.
    set_candidates({{-30.0f, 0.0f, 30.0f}});
    put_s32(ai + objb::link6_count, 0);
    std::vector<std::uint32_t> results;
    std::vector<std::int32_t> counts;
    for (int i = 0; i < 6; ++i) {
        call(game::objb_link6_update, {ai});
        results.push_back(v0());
        counts.push_back(count());
    }
    // The first four calls step through start, score, score and pick, answering 0. From the fifth
    // call the counter stays at 4 and every call answers 1.
    EXPECT_EQ(results, (std::vector<std::uint32_t>{0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 2, 3, 4, 4, 4}));
    EXPECT_EQ(s32_at(ai + objb::link6_node), 1);
    EXPECT_EQ(s32_at(ai + objb::link6_total), 2);
    // Both links score positive, but the pick reads only as many slots as there are
    // candidates: with one candidate, the first link's far node is chosen.
    EXPECT_GT(f32_at(slot(1) + 8), 0.0f);
    EXPECT_EQ(s32_at(ai + objb::link6_choice), 3);
    EXPECT_EQ(path(), (Path{0, 1, 3, 2}));
    // Its later updates place the point with their own spread: direction (0.6, 0, -0.8)
    // times 8 / 1 times 0.5 from node 3.
    EXPECT_FLOAT_EQ(point().x, 2.4f);
    EXPECT_FLOAT_EQ(point().z, -10.0f - 3.2f);
}

}  // namespace
}  // namespace computer_player_link6_test
