// The computer player's sector probes: the reset, the straight probe's distance, the ground
// probe's walkable distance, the nine-call sweep, the angle-to-sector mapping and the wrapping
// neighbours.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

#include "../../routines/sweep_records.hpp"
#include "../../world/large_records.hpp"
#include "../computer_player_record.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_probes_test {
namespace {

namespace big = game::bigrec;
namespace objb = game::objb;
namespace result = game::sweep::result;

// Checks the eight-sector probes of a computer-player record whose owner stands at (1, 2, 3).
// SetUp points every direction-table entry along +z, sets the probe length to 10 and fakes
// obj_kind_value_b to return reach. It fakes the sweep routine s0_float_1240 so that each call is
// logged as a Sweep and answered by answer, which receives the 1-based number of sweeps so far.
// Each routine is called directly and judged by the per-sector distance arrays or by its returned
// value.
constexpr std::uint32_t player = 0x80500000;
constexpr std::uint32_t ai = 0x80560000;
constexpr std::uint32_t hit_record = 0x80590000;
// Eight entries of 12 bytes; only the float at +8 is written, pointing every sector along +z.
constexpr std::uint32_t directions = 0x801098B0;

struct Sweep {
    float from_x, from_y, from_z, to_x, to_y, to_z;
    // The start comes from three argument registers; the end and the query come from the first
    // four stack slots.
    std::uint32_t query;
};

class ComputerPlayerProbesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(ai + objb::owner, player);
        put_u32(player + big::ai, ai);
        put_f32(player + big::pos, 1.0f);
        put_f32(player + big::pos + 4, 2.0f);
        put_f32(player + big::pos + 8, 3.0f);
        put_u32(game::sweep::result_pointer, hit_record);
        for (std::uint32_t d = 0; d < 8; ++d) put_f32(directions + 12 * d + 8, 1.0f);  // all along +z
        put_f32(0x800FCC40, 0.5f);  // straight probe raised at its start
        put_f32(0x800FCC44, 0.75f);
        put_f32(ai + objb::sector_probe_len, 10.0f);
        fake(game::obj_kind_value_b, [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, reach); });
        for (auto f : {game::util_float_1362, game::util_1361, game::obj_kind_value})
            fake(f, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
        fake(game::s0_float_1240, [this](std::uint8_t* r, MipsContext* c) {
            auto fl = [](std::uint32_t w) { return std::bit_cast<float>(w); };
            sweeps.push_back({fl(vexo::arg_u32(c, 1)), fl(vexo::arg_u32(c, 2)), fl(vexo::arg_u32(c, 3)),
                              fl(vexo::stack_arg_u32(r, c, 0)), fl(vexo::stack_arg_u32(r, c, 1)),
                              fl(vexo::stack_arg_u32(r, c, 2)), vexo::stack_arg_u32(r, c, 3)});
            // Returns 1 for a hit; the fake does not fill the hit record, so each test writes the
            // contact point and kind itself.
            vexo::return_s32(c, answer(sweeps.size()) ? 1 : 0);
        });
    }

    float hit_dist(std::uint32_t d) const { return f32_at(ai + objb::sector_hit_dist + 4 * d); }
    float free_dist(std::uint32_t d) const { return f32_at(ai + objb::sector_free_dist + 4 * d); }

    float reach = 1.0f;
    std::vector<Sweep> sweeps;
    // By default every sweep reports no hit.
    std::function<bool(std::size_t)> answer = [](std::size_t) { return false; };
};

TEST_F(ComputerPlayerProbesTest, TheNeighboursWrapBetweenSevenAndZero) {
    struct Case {
        std::int32_t sector, next, prev;
    };
    // Next and prev wrap modulo 8: 7 goes to 0, and 0 goes back to 7.
    for (const Case& c : {Case{7, 0, 6}, Case{3, 4, 2}, Case{0, 1, 7}, Case{5, 6, 4}}) {
        call(game::objb_sector_next, {c.sector});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.next) << c.sector;
        call(game::objb_sector_prev, {c.sector});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.prev) << c.sector;
    }
}

TEST_F(ComputerPlayerProbesTest, TheResetPresetsEverySectorUnlessTheOwnerIsMissing) {
    put_f32(0x800FCC80, 6.0f);
    put_f32(0x800FCC84, 40.0f);
    put_u32(ai + objb::sector_cursor, 5);
    // The cursor starts at 5 to show that the reset returns it to 0.
    call(game::objb_sector_reset, {ai});
    for (std::uint32_t d = 0; d < 8; ++d) {
        EXPECT_FLOAT_EQ(hit_dist(d), 6.0f);
        EXPECT_FLOAT_EQ(free_dist(d), 6.0f);
    }
    EXPECT_EQ(u32_at(ai + objb::sector_cursor), 0u);
    EXPECT_EQ(u32_at(ai + objb::sector_reset_done), 1u);
    EXPECT_FLOAT_EQ(f32_at(ai + objb::sector_probe_len), 40.0f);

    put_u32(ai + objb::owner, 0);
    put_f32(0x800FCC80, 1.0f);
    // With no owner the reset writes nothing: sector 0 keeps 6 although the preset value is now 1;
    // a null record is accepted too.
    call(game::objb_sector_reset, {ai});
    EXPECT_FLOAT_EQ(hit_dist(0), 6.0f);
    call(game::objb_sector_reset, {0});
}

TEST_F(ComputerPlayerProbesTest, TheStraightProbeStoresTheHitDistance) {
    struct Case {
        bool hit;
        float hit_x, hit_z;
        float stored;
    };
    // Distances come from the contact minus the owner's x 1 and z 3: (1, 6.5) gives dx 0 and dz
    // 3.5; (0, 5) gives -1 and 2, whose absolute values sum to 3, times 0.75.
    const Case cases[] = {
        {false, 0.0f, 0.0f, 10.0f},                 // no hit: the probe's length
        {true, 1.0f, 6.5f, 3.5f},                   // dx = 0: dz alone, without the factor
        {true, 3.0f, 3.0f, 2.0f},                   // dz = 0
        {true, 0.0f, 5.0f, (1.0f + 2.0f) * 0.75f},  // both: their sum times the factor
        {true, 1.0f, 3.0f, 99.0f},                  // both zero: unchanged
    };
    for (const Case& c : cases) {
        put_f32(ai + objb::sector_hit_dist + 4 * 2, 99.0f);
        put_f32(hit_record + result::last_contact, c.hit_x);
        put_f32(hit_record + result::last_contact + 8, c.hit_z);
        answer = [&c](std::size_t) { return c.hit; };
        sweeps.clear();
        call(game::objb_sector_probe_hit, {player, 2});
        EXPECT_FLOAT_EQ(hit_dist(2), c.stored) << c.hit_x << " " << c.hit_z;
    }
    // The log is cleared before each case, so this checks the last case's single sweep: from 0.5
    // above the owner down to the owner's height, 10 units along +z.
    ASSERT_EQ(sweeps.size(), 1u);
    EXPECT_FLOAT_EQ(sweeps[0].from_y, 2.5f);  // the start is raised, the end is not
    EXPECT_FLOAT_EQ(sweeps[0].to_y, 2.0f);
    EXPECT_FLOAT_EQ(sweeps[0].to_z, 13.0f);
    EXPECT_EQ(sweeps[0].query, 0x80126E00u);
}

TEST_F(ComputerPlayerProbesTest, TheGroundProbeStopsAtTheFirstStepWithoutGoodGround) {
    put_f32(0x800FCC48, 8.0f);  // longest walkable distance
    put_f32(0x800FCC4C, 1.0f);  // step = reach
    put_f32(0x800FCC50, 0.0f);
    put_f32(0x800FCC54, 1.0f);  // probes start 1 up
    put_f32(0x800FCC58, 4.0f);  // and reach 4 down: end y = -1
    put_f32(0x800FCC5C, 0.5f);  // ground must lie above -1.5
    reach = 2.0f;               // 4 steps of 2
    put_f32(hit_record + result::last_contact + 4, 0.0f);
    struct Case {
        std::size_t bad_step;  // 1-based sweep that fails; 0 none
        std::int32_t surface;
        float ground;
        float stored;
    };
    // The stored distance is one step short of the last good step: a failure on sweep 3 leaves 2 ×
    // (3 - 2) = 2, one on sweep 4 leaves 4, and one on sweep 1 or 2 leaves 0. Surface kinds 5 and
    // 6 count as failures even though the sweep hit.
    const Case cases[] = {
        {1, 0, 0.0f, 0.0f},                       // no ground on the first step
        {3, 0, 0.0f, 2.0f},                       // on the third: one step's reach
        {2, 5, 0.0f, 0.0f},                       // a hole surface
        {4, 6, 0.0f, 4.0f}, {0, 0, -2.0f, 0.0f},  // ground too low from the first step
        {0, 0, 0.0f, 8.0f},                       // every step clear
    };
    for (const Case& c : cases) {
        put_u32(hit_record + result::last_kind, 0);
        put_f32(hit_record + result::last_contact + 4, c.ground);
        sweeps.clear();
        // A bad step with surface 0 reports no hit; otherwise the sweep hits, and a bad step
        // stores the case's surface kind.
        answer = [this, &c](std::size_t n) {
            if (n == c.bad_step && c.surface == 0) return false;
            if (n == c.bad_step) put_u32(hit_record + result::last_kind, static_cast<std::uint32_t>(c.surface));
            return true;
        };
        call(game::objb_sector_probe_walk, {player, 4});
        EXPECT_FLOAT_EQ(free_dist(4), c.stored) << c.bad_step << " " << c.surface;
    }
    ASSERT_EQ(sweeps.size(), 4u);
    // Sweep n, counted from 0, starts (n + 1) × reach along +z from the owner's z of 3, so the
    // second one starts at 7.
    EXPECT_FLOAT_EQ(sweeps[1].from_z, 3.0f + 2.0f * 2.0f);
    EXPECT_FLOAT_EQ(sweeps[1].from_y, 3.0f);
    EXPECT_FLOAT_EQ(sweeps[1].to_y, -1.0f);
    EXPECT_EQ(sweeps[1].query, 0x80127380u);

    reach = 9.0f;  // longer than the longest distance: no probe, the longest is kept
    sweeps.clear();
    call(game::objb_sector_probe_walk, {player, 4});
    EXPECT_FLOAT_EQ(free_dist(4), 8.0f);
    EXPECT_TRUE(sweeps.empty());
}

TEST_F(ComputerPlayerProbesTest, TheSweepProbesOneSectorPerCallAndCompletesOnTheNinth) {
    std::vector<std::uint32_t> probed;
    fake(game::objb_sector_probe_hit, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), player);
        probed.push_back(vexo::arg_u32(c, 1));
    });
    fake(game::objb_sector_probe_walk, [&](std::uint8_t*, MipsContext* c) { probed.push_back(vexo::arg_u32(c, 1)); });
    std::vector<std::uint32_t> results;
    // Of the ten calls, nine probe: sectors 0 through 7 and then 0 again, each sector once per
    // probe; only the ninth call returns 1.
    for (int i = 0; i < 10; ++i) {
        call(game::objb_step_sector_sweep, {ai});
        results.push_back(v0());
    }
    EXPECT_EQ(results, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(probed, (std::vector<std::uint32_t>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 0, 0}));

    // With no owner, or with a null record, the step returns 1 at once and probes nothing, so the
    // log stays at 18 entries.
    put_u32(ai + objb::owner, 0);
    call(game::objb_step_sector_sweep, {ai});
    EXPECT_EQ(v0(), 1u);
    call(game::objb_step_sector_sweep, {0});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(probed.size(), 18u);
}

TEST_F(ComputerPlayerProbesTest, AnAngleMapsToItsSectorInsideTheTable) {
    put_f32(0x800FCC60, 0.5f);  // offset: half a sector
    put_f32(0x800FCC64, 8.0f);  // a full turn in sector units
    put_f32(0x800FCC68, 8.0f);
    put_f32(0x800FCC6C, 8.0f);
    put_f32(0x800FCC70, 0.0f);
    put_f32(0x800FCC74, 0.125f);
    put_f32(0x800FCC78, 8.0f);
    put_f32(0x800FCC7C, 7.0f);
    struct Case {
        float angle;
        std::int32_t sector;
    };
    // The cases behave as rounding the angle plus the half-sector offset down, modulo 8: 7.6 + 0.5
    // = 8.1 gives 0, -0.6 + 0.5 = -0.1 gives 7, and 17 + 0.5 = 17.5 gives 1.
    const Case cases[] = {{0.0f, 0}, {0.6f, 1}, {7.4f, 7}, {7.6f, 0}, {-0.6f, 7}, {17.0f, 1}, {-9.0f, 7}};
    for (const Case& c : cases) {
        // The angle goes in the first float argument register; the call passes no integer
        // arguments.
        set_f12(c.angle);
        call(game::objb_angle_to_sector);
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.sector) << c.angle;
    }
}

}  // namespace
}  // namespace computer_player_probes_test
