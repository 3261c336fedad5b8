// Target selection: held targets, the nearest accepted candidate, line of sight and the
// wander step's point.

#include <bit>
#include <cstdint>
#include <deque>
#include <vector>

#include "../large_records.hpp"
#include "../world_records.hpp"
#include "game/functions.hpp"
#include "nav_fixture.hpp"

namespace {

namespace br = game::brain;
namespace obj = game::object;
namespace tr = game::type_record;

// Squared search range: a candidate at squared distance 121 is beyond 100. The probe fake writes
// the object that stopped a sight line into sight_stopper.
constexpr std::uint32_t farthest_sq = 0x800FCE88;
constexpr std::uint32_t world = game::world::record;
constexpr std::uint32_t sight_stopper = 0x80126FF0;

class TargetSelectTest : public nav_test::NavTest {
protected:
    void SetUp() override {
        NavTest::SetUp();
        put_f32(farthest_sq, 100.0f);
        // The angle is fixed at 0, and every random range draw pops the next scripted value (0
        // when none is left) and is counted.
        fake(game::math_vec_xz_angle, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
        fake(game::obj_falloff_max, [this](std::uint8_t*, MipsContext* c) { noticed.push_back(vexo::arg_u32(c, 2)); });
        fake(game::float_helper_1257, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, sequence_gate); });
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, rand_value); });
        fake(game::math_rand_range, [this](std::uint8_t*, MipsContext* c) {
            ++range_draws;
            float v = 0.0f;
            if (!draws.empty()) {
                v = draws.front();
                draws.pop_front();
            }
            vexo::set_fpr_f32(c, 0, v);
        });
        // A gathering actor (type id 300, not kind 1) at the origin; no player candidate.
        gatherer = object(0, obj::class_actor, 2);
        put_u16(gatherer + obj::type_id, 300);
        put_u32(type_of(gatherer) + tr::flags, 0x400);
    }
    // Runs the selection with the brain of who and flags for the sight test and the goal refresh.
    // The chosen target comes back in v0, and 0 means none.
    std::uint32_t pick(std::uint32_t who, bool sight, bool refresh) {
        call(game::brain_pick_target, {who, brain_of(who), sight ? 1 : 0, refresh ? 1 : 0});
        return v0();
    }
    // Living kind-1 objects of the world's active list, at (x, 0, z).
    std::uint32_t listed(std::uint32_t n, float x, float z) {
        const std::uint32_t o = actor(n, tr::kind_actor);
        put_vec3(o + obj::position, x, 0.0f, z);
        const std::uint32_t count = u32_at(world + game::world::active_count);
        put_u32(world + game::world::active_list + 4 * count, o);
        put_u32(world + game::world::active_count, count + 1);
        return o;
    }

    std::uint32_t gatherer = 0;
    std::int32_t sequence_gate = 0;  // non-zero: a camera sequence holds every search
    std::int32_t rand_value = 0;
    std::deque<float> draws;
    int range_draws = 0;
    std::vector<std::uint32_t> noticed;
};

TEST_F(TargetSelectTest, HeldTargetIsReturnedAndOnlyARefreshUpdatesTheGoal) {
    const std::uint32_t a = fleeing_actor(0, 0.0f, 0.0f);
    const std::uint32_t held = object(1, obj::class_scenery, 0);
    put_u16(held + obj::type_id, 1613);  // code 0: the goal node is the held target's
    put_u32(brain_of(a) + br::target, held);
    put_u16(brain_of(a) + br::goal_node, 3);
    // The nearest-node fake answers 2, so a refresh visibly changes the goal node from 3.
    nearest_node_answer = 2;
    EXPECT_EQ(pick(a, true, false), held);
    EXPECT_EQ(u16_at(brain_of(a) + br::goal_node), 3u);
    EXPECT_EQ(pick(a, true, true), held);
    EXPECT_EQ(u16_at(brain_of(a) + br::goal_node), 2u);
}

TEST_F(TargetSelectTest, NearestCandidateWinsAndTheFirstOfEquals) {
    // Both candidates lie at squared distance 25. The tie goes to whichever comes first in the
    // list, as the swap below shows.
    const std::uint32_t first = listed(1, 3.0f, 4.0f);
    const std::uint32_t second = listed(2, 4.0f, 3.0f);
    EXPECT_EQ(pick(gatherer, false, false), first);
    put_u32(world + game::world::active_list, second);
    put_u32(world + game::world::active_list + 4, first);
    EXPECT_EQ(pick(gatherer, false, false), second);
    const std::uint32_t nearer = listed(3, 0.0f, -2.0f);
    EXPECT_EQ(pick(gatherer, false, false), nearer);
    // A non-zero answer from the sequence helper makes the search return 0 even with candidates
    // present.
    sequence_gate = 1;
    EXPECT_EQ(pick(gatherer, false, false), 0u);
}

TEST_F(TargetSelectTest, CandidatesBeyondTheRangeOrUnfitAreNeverChosen) {
    listed(1, 11.0f, 0.0f);  // 121 is beyond the squared range 100
    // The next three lie at squared distance 1 but are each unfit: no hit points, the gatherer's
    // own type id 304, or the player-own flag.
    const std::uint32_t dead = listed(2, 1.0f, 0.0f);
    put_u32(dead + obj::hit_points, 0);
    const std::uint32_t own_kind = listed(3, 1.0f, 0.0f);
    put_u16(own_kind + obj::type_id, 304);
    const std::uint32_t player = listed(4, 1.0f, 0.0f);
    put_u32(player + obj::flags, obj::flag_player_own);
    EXPECT_EQ(pick(gatherer, false, false), 0u);
}

TEST_F(TargetSelectTest, SightProbeStoppedByTheActorItselfIsClear) {
    const std::uint32_t c = listed(1, 3.0f, 4.0f);
    std::uint32_t stopper = 0;
    float probed_y = 0.0f;
    // The probe fake notes the candidate's y at probe time and reports the stopper through
    // sight_stopper.
    fake(game::s0_float_1237, [&](std::uint8_t*, MipsContext* ctx) {
        probed_y = f32_at(vexo::arg_u32(ctx, 0) + obj::position + 4);
        put_u32(sight_stopper, stopper);
        vexo::return_s32(ctx, 1);
    });
    put_f32(c + obj::height_offset, 2.0f);
    stopper = gatherer;
    EXPECT_EQ(pick(gatherer, true, false), c);
    EXPECT_EQ(probed_y, 2.0f);  // lifted for the probe
    EXPECT_EQ(f32_at(c + obj::position + 4), 0.0f);  // and put back

    stopper = object(5, obj::class_scenery, 0);
    EXPECT_EQ(pick(gatherer, true, false), 0u);
    // A scenery stopper blocks the line unless its type flags hold 0x1000.
    put_u32(type_of(stopper) + tr::flags, 0x1000);  // a stopper that lets sight through
    EXPECT_EQ(pick(gatherer, true, false), c);
}

class WanderTest : public TargetSelectTest {
protected:
    void SetUp() override {
        TargetSelectTest::SetUp();
        a = fleeing_actor(0, 0.0f, 0.0f);
        b = brain_of(a);
        // A wandering actor whose home lies at (100, 0, 100) with territory radius 5. The script's
        // zero draws are therefore outside the territory.
        put_u8(b + br::state_bytes, 16);
        put_u32(type_of(a) + tr::kind_flags, 0x10);  // bound to a territory
        put_f32(type_of(a) + 0x40, 5.0f);           // of radius 5 around home
        put_vec3(b + br::home_point, 100.0f, 0.0f, 100.0f);
        put_f32(0x800FCECC, 1.0f);  // margins of a non-negative offset
        put_f32(0x800FCED0, 1.0f);
        put_f32(0x800FCED4, 2.0f);  // retry radius factor
        put_f32(0x800FCED8, 2.0f);  // wait base
        rand_value = 7;             // (7 mod 100000) / 10000 is 0: no waiting entry
    }
    // Two first draws outside the territory, then `redraws` x, z pairs.
    void script(const std::vector<float>& redraws) {
        draws = {0.0f, 0.0f};
        draws.insert(draws.end(), redraws.begin(), redraws.end());
    }
    std::uint32_t a = 0, b = 0;
};

TEST_F(WanderTest, SeventhRedrawInsideIsUsed) {
    // Six outside pairs are followed by (99, 98), whose squared distance to home is 1 + 4 = 5,
    // below 25. All 16 draws are made, and that point becomes the goal.
    std::vector<float> redraws(12, 0.0f);
    redraws.insert(redraws.end(), {99.0f, 98.0f});
    script(redraws);
    EXPECT_EQ(pick(a, false, true), 0u);
    EXPECT_EQ(range_draws, 2 + 14);
    EXPECT_EQ(f32_at(b + br::wander_goal), 99.0f);
    EXPECT_EQ(f32_at(b + br::wander_goal + 8), 98.0f);
    EXPECT_EQ(f32_at(b + br::wander_wait), 7.0f + 2.0f);
}

TEST_F(WanderTest, EighthRedrawIsDiscardedForTheHomePoint) {
    // Seven outside redraws use up the retries. The eighth pair is still drawn, giving 18 draws,
    // but the home point is used instead.
    std::vector<float> redraws(14, 0.0f);
    redraws.insert(redraws.end(), {99.0f, 98.0f});  // inside, but the eighth is never tested
    script(redraws);
    pick(a, false, true);
    EXPECT_EQ(range_draws, 2 + 16);
    EXPECT_EQ(f32_at(b + br::wander_goal), 100.0f);
    EXPECT_EQ(f32_at(b + br::wander_goal + 8), 100.0f);
}

TEST_F(WanderTest, LookForThePlayerNeedsAPlayerRecord) {
    put_u32(type_of(a) + tr::kind_flags, 0x8010);
    script(std::vector<float>(16, 0.0f));
    pick(a, false, true);  // no player record: no look, the wander point still chosen
    EXPECT_TRUE(noticed.empty());
    EXPECT_EQ(u32_at(b + br::flags) & br::flag_alerted, 0u);
    EXPECT_EQ(f32_at(b + br::wander_goal), 100.0f);
}

TEST_F(WanderTest, ALoudPlayerSeenWidensTheRangesAndAlertsTheActor) {
    put_u32(type_of(a) + tr::kind_flags, 0x8010);
    // The view distance 10 and horizontal angle 1 reach the sight check doubled as 20 and 2.
    put_f32(type_of(a) + tr::view_distance, 10.0f);
    put_f32(type_of(a) + tr::view_angle_horizontal, 1.0f);
    put_f32(0x800FCE90, 1.0f);
    put_f32(0x800FCEA0, 2.0f);  // mode 2, loud
    const std::uint32_t player = large_record(0);
    put_u8(player + game::bigrec::char_type, 2);
    put_u32(player + game::bigrec::player_state, 1);
    put_u32(0x8010A664 + 24, 0x80700300);
    put_u32(0x80700300, 0x80);
    std::vector<float> seen_ranges;
    fake(game::obj_can_see, [&](std::uint8_t*, MipsContext* c) {
        seen_ranges = {std::bit_cast<float>(vexo::arg_u32(c, 2)), std::bit_cast<float>(vexo::arg_u32(c, 3))};
        vexo::return_s32(c, vexo::arg_u32(c, 1) == player ? 1 : 0);
    });
    std::vector<std::uint32_t> alarms;
    fake(game::objlink_spawn, [&](std::uint8_t*, MipsContext* c) { alarms.push_back(vexo::arg_u32(c, 1)); });
    script(std::vector<float>(16, 0.0f));
    pick(a, false, true);
    EXPECT_EQ(seen_ranges, (std::vector<float>{20.0f, 2.0f}));
    EXPECT_EQ(noticed, (std::vector<std::uint32_t>{player + obj::position}));
    EXPECT_NE(u32_at(b + br::flags) & br::flag_alerted, 0u);
    // Seeing the player records its position through the fall-off call, sets the alerted flag and
    // spawns a link with argument 0x2000000.
    EXPECT_EQ(alarms, (std::vector<std::uint32_t>{0x2000000}));
}

TEST_F(WanderTest, OffsetsKeepAMarginFromZeroAndOneChanceInTenWaits) {
    put_vec3(b + br::home_point, 0.0f, 0.0f, 0.0f);
    put_f32(0x800FCEC4, 1.0f);
    // Because home is at the origin here, the first pair is already inside, and only two draws
    // happen.
    draws = {-2.5f, 0.5f};  // -2 - 1 = -3; 0 + 1 = 1
    pick(a, false, true);
    EXPECT_EQ(range_draws, 2);
    EXPECT_EQ(f32_at(b + br::wander_goal), -3.0f);
    EXPECT_EQ(f32_at(b + br::wander_goal + 8), 1.0f);

    std::vector<std::uint32_t> started;
    fake(game::obj_start_entry_by_id, [&](std::uint8_t*, MipsContext* c) { started.push_back(vexo::arg_u32(c, 2)); });
    put_f32(b + br::wander_wait, 0.0f);
    // The single draw 4.0 becomes both the wander wait and the wait of entry 10, which is started
    // by id.
    rand_value = 12345;  // (12345 mod 100000) / 10000 is 1
    draws = {4.0f};
    pick(a, false, true);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{10}));
    EXPECT_EQ(f32_at(b + br::wander_wait), 4.0f);
    EXPECT_EQ(f32_at(b + br::entry10_wait), 4.0f);

    range_draws = 0;  // waiting: no wander step, the actor gathers candidates instead
    pick(a, false, true);
    EXPECT_EQ(range_draws, 0);
}

}  // namespace
