// Target acquisition: the cone search's defaults, ties and team rule, the kind-25 search's
// walls, and the class rules and line checks of one candidate.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace target_search_test {
namespace {

// Drives the game's target searches against faked math and sweep routines and objects built by
// hand in RAM, then reads back the chosen target, the aim point and the quaternion. The fixture
// points the player at a selection record and a shared descriptor, seeds the constants the
// searches read, fakes the rotation so that forward is +z, and fakes the quaternion builder so
// that it echoes its direction. Candidates sit 0x2000 bytes apart, each with its own type record,
// and reach the searches through the object table, the +0x15F0 chain or the kind-25 list. The cone
// tests stub the per-candidate check to accept, and the last test calls that check directly.
constexpr std::uint32_t player = 0x80300000;
constexpr std::uint32_t selection = 0x80310000;
constexpr std::uint32_t descriptor = 0x80350000;
constexpr std::uint32_t quat_out = 0x80360000;
constexpr std::uint32_t target_out = 0x80360010;
constexpr std::uint32_t aim_out = 0x80360020;
constexpr std::uint32_t candidates = 0x80400000;  // 0x2000 bytes apart
constexpr std::uint32_t types = 0x80380000;       // 0x100 bytes apart
constexpr std::uint32_t result_record = 0x80126FF0;

// Candidate n's address; at a 0x2000 stride, fields as far out as +0x15F0 stay clear of the next
// candidate.
std::uint32_t candidate(unsigned n) { return candidates + 0x2000 * n; }

class TargetSearchTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Builds a fake that answers a fixed float in f0; here it makes the three scaled-value
        // helpers answer 0.
        auto f0 = [](float value) {
            return [value](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, value); };
        };
        // Both routines take their argument in f12 and return in f0, so the host's cos and sqrt
        // give exact answers.
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        fake(game::sqrtf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sqrt(vexo::fpr_f32(c, 12))); });
        fake(game::bigrec_type_scaled_f8_b, f0(0.0f));
        fake(game::obj_type_scaled_f8, f0(0.0f));
        fake(game::util_1361, f0(0.0f));
        // Forward is the local z axis at the asked length.
        fake(game::obj_rotate_offset, [](std::uint8_t* ram, MipsContext* c) {
            const std::uint32_t out = vexo::arg_u32(c, 0);
            vexo::store_f32(ram, out, 0.0f);
            vexo::store_f32(ram, out + 4, 0.0f);
            // The asked length arrives as the first stack argument and is copied bit for bit into
            // z, with x and y left at 0.
            vexo::store_u32(ram, out + 8, vexo::stack_arg_u32(ram, c, 0));
        });
        // Copies the direction's three words and sets w to 9, so a test can read back which
        // direction was passed and can tell a built quaternion from the identity.
        fake(game::math_quat_from_dir, [](std::uint8_t* ram, MipsContext* c) {
            const std::uint32_t out = vexo::arg_u32(c, 0);
            const std::uint32_t dir = vexo::arg_u32(c, 1);
            for (std::uint32_t i = 0; i < 12; i += 4) vexo::store_u32(ram, out + i, vexo::load_u32(ram, dir + i));
            vexo::store_f32(ram, out + 12, 9.0f);
        });
        // Byte +0x1B of this selection record is the player's team in the team test.
        put_u32(player + 0x6D8, selection);
        put_u32(player + 0xBBC, 3);
        // Word entries 3 and 25 of the table at 0x8010BAC8 match the kinds the tests store at
        // +0xBBC, so both searches find the same descriptor.
        put_u32(0x8010BAC8 + 4 * 3, descriptor);
        put_u32(0x8010BAC8 + 4 * 25, descriptor);
        put_f32(descriptor + 0x24, 1.0f);
        for (std::uint32_t at : {0x800FD9E0u, 0x800FD9C8u}) put_f64(at, 1.0);
        for (std::uint32_t at : {0x800FD9E8u, 0x800FD9D0u, 0x800FDA04u, 0x800FD9F4u, 0x800FD9D4u}) put_f32(at, 1.0f);
        put_f32(0x800FDA08, 2.0f);
        put_f32(0x800FD9DC, 1.0f);
        // The faked sweeps write what they hit into the record this pointer names.
        put_u32(0x80126FE0, result_record);
    }

    // An object of the type class `cls` at (x, y, z).
    std::uint32_t object(unsigned n, std::uint32_t cls, float x, float y, float z) {
        const std::uint32_t c = candidate(n);
        // The class goes into the first word of candidate n's own type record, which +0x18 points
        // to; the position goes at +0x08, +0x0C and +0x10.
        put_u32(c + 0x18, types + 0x100 * n);
        put_u32(types + 0x100 * n, cls);
        put_f32(c + 0x08, x);
        put_f32(c + 0x0C, y);
        put_f32(c + 0x10, z);
        return c;
    }

    void eligible_always() {
        fake(game::target_check_eligible, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    }

    void search_cone() {
        // Junk is stored first so the expectations prove the search writes its defaults rather
        // than leaving memory as it was.
        put_u32(target_out, 0xDEAD);
        put_f32(aim_out, 5.0f);
        call(game::target_search_cone, {quat_out, player, target_out, aim_out});
    }
};

TEST_F(TargetSearchTest, AnEmptyObjectTableLeavesTheDefaultsAndTheIdentityQuaternion) {
    // An object count of 0 at 0x8013EAC0 means no candidate is looked at, yet target, aim and
    // quaternion are still all overwritten: 0, a zero vector, and (0, _, 0, 1) in place of the 7.
    put_u32(0x8013EAC0, 0);
    put_f32(quat_out, 7.0f);
    search_cone();
    EXPECT_EQ(u32_at(target_out), 0u);
    for (std::uint32_t i = 0; i < 12; i += 4) EXPECT_EQ(f32_at(aim_out + i), 0.0f);
    EXPECT_EQ(f32_at(quat_out), 0.0f);
    EXPECT_EQ(f32_at(quat_out + 8), 0.0f);
    EXPECT_EQ(f32_at(quat_out + 12), 1.0f);
}

// Candidates 0 and 1 both lie on +z and the expectation keeps candidate 0 although candidate 1 is
// nearer, so a later candidate has to beat the best score strictly to replace it; candidate 2 at x
// = 20 falls outside the cone.
TEST_F(TargetSearchTest, OfTwoEqualScoresTheFirstCandidateStays) {
    eligible_always();
    put_u32(0x8013EAC0, 3);
    put_u32(0x8013E8C0, object(0, 4, 0.0f, 0.0f, 30.0f));
    put_u32(0x8013E8C4, object(1, 4, 0.0f, 0.0f, 10.0f));
    put_u32(0x8013E8C8, object(2, 4, 20.0f, 0.0f, 0.0f));  // outside the cone
    search_cone();
    EXPECT_EQ(u32_at(target_out), candidate(0));
    // The aim point is the chosen candidate's own position, z = 30.
    EXPECT_FLOAT_EQ(f32_at(aim_out + 8), 30.0f);
    EXPECT_FLOAT_EQ(f32_at(quat_out + 8), 2.0f);  // the direction at its normalised length
    // The echo fake's w of 9 shows that the quaternion was built from the chosen direction.
    EXPECT_FLOAT_EQ(f32_at(quat_out + 12), 9.0f);
}

TEST_F(TargetSearchTest, OutsideModeZeroATeamMateIsNeverATarget) {
    eligible_always();
    // Mode 2 at 0x801659C0 is the "outside mode zero" that the test's name refers to.
    put_u32(0x801659C0, 2);
    put_u8(selection + 0x1B, 1);
    const std::uint32_t mate = object(0, 11, 0.0f, 0.0f, 10.0f);  // straight ahead
    const std::uint32_t enemy = object(1, 11, 1.0f, 0.0f, 10.0f);
    const std::uint32_t waiting = object(2, 11, 0.0f, 0.0f, 5.0f);
    // Each candidate gets its own selection record, 0x200 bytes apart; their teams at +0x1B are 1,
    // 2 and 2, against the player's 1.
    for (unsigned n = 0; n < 3; ++n) put_u32(candidate(n) + 0x6D8, selection + 0x200 * (n + 1));
    put_u8(selection + 0x200 + 0x1B, 1);
    put_u8(selection + 0x400 + 0x1B, 2);
    put_u8(selection + 0x600 + 0x1B, 2);
    put_f32(waiting + 0xD08, 1.0f);
    // No table entries are set here, so candidates come from the chain that starts at 0x801647A4
    // and runs mate, player, waiting, enemy through +0x15F0, with the player itself in the chain.
    put_u32(0x801647A4, mate);
    put_u32(mate + 0x15F0, player);
    put_u32(player + 0x15F0, waiting);
    put_u32(waiting + 0x15F0, enemy);
    search_cone();
    // The mate straight ahead shares the player's team and is skipped; waiting is nearer on z but
    // carries 1.0 at +0xD08 and is ruled out as well, which leaves the enemy.
    EXPECT_EQ(u32_at(target_out), enemy);
}

struct WallCase {
    const char* name;
    std::uint32_t hits;
    bool has_wall;
    std::uint16_t wall_type;
    bool found;
};

TEST_F(TargetSearchTest, ForKind25AWallHidesUnlessItIsOfType52) {
    // Kind 25 takes the list search; the stored kind also picks descriptor entry 25.
    put_u32(player + 0xBBC, 25);
    put_u32(0x8013DC70, 4);
    // This is the squared largest distance, as the next test shows: 10000 = 100², so the object at
    // 50 lies inside it.
    put_f32(0x8010A9C0, 10000.0f);
    const std::uint32_t x = object(0, 4, 0.0f, 0.0f, 50.0f);
    const std::uint32_t wall = candidate(5);
    // The list's entries start at 0x8015ADD4 and its count is at 0x8015ADF4.
    put_u32(0x8015ADD4, x);
    put_u32(0x8015ADF4, 1);
    const WallCase cases[] = {
        {"no hit", 0, false, 0, true},
        {"wall of type 52", 1, true, 52, true},
        {"wall of another type", 1, true, 51, false},
        {"level geometry", 1, false, 0, false},
    };
    for (const WallCase& k : cases) {
        fake(game::sweep_segment_once, [k, wall](std::uint8_t* ram, MipsContext* c) {
            // The search must pass 0x80126E00 as the sweep's fourth stack argument.
            EXPECT_EQ(vexo::stack_arg_u32(ram, c, 3), 0x80126E00u);
            // A hit with no object (0) models level geometry; otherwise the hit object is the
            // wall.
            vexo::store_u32(ram, result_record, k.has_wall ? wall : 0);
            vexo::return_s32(c, static_cast<std::int32_t>(k.hits));
        });
        fake(game::obj_kind_halfword, [k, wall](std::uint8_t*, MipsContext* c) {
            // The fake fails the case if the search asks the type of anything but the wall.
            EXPECT_EQ(vexo::arg_u32(c, 0), wall) << k.name;
            vexo::return_s32(c, k.wall_type);
        });
        call(game::target_search_world_list, {player, target_out, aim_out});
        // The target survives only with no hit or with a hit on a type-52 wall; a hit on level
        // geometry or on a wall of type 51 leaves target and aim at 0.
        EXPECT_EQ(u32_at(target_out), k.found ? x : 0u) << k.name;
        EXPECT_FLOAT_EQ(f32_at(aim_out + 8), k.found ? 50.0f : 0.0f) << k.name;
    }
}

TEST_F(TargetSearchTest, Kind25IgnoresWhatLiesBeyondItsLargestDistance) {
    put_u32(player + 0xBBC, 25);
    put_u32(0x8013DC70, 4);
    // 2500 = 50², the square of the largest distance.
    put_f32(0x8010A9C0, 2500.0f);
    fake(game::sweep_segment_once, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    put_u32(0x8015ADD4, object(0, 4, 0.0f, 0.0f, 50.5f));
    put_u32(0x8015ADD8, object(1, 4, 0.0f, 0.0f, 50.0f));  // exactly at the largest distance
    put_u32(0x8015ADF4, 2);
    call(game::target_search_world_list, {player, target_out, aim_out});
    // Candidate 0 at 50.5 (50.5² = 2550.25 > 2500) is dropped and candidate 1 at exactly 50 is
    // kept, so the limit is inclusive.
    EXPECT_EQ(u32_at(target_out), candidate(1));
}

// One row per rule of the per-candidate check: the fields set up the world and the fakes, and the
// row gives the expected answer and line checks.
struct EligibleCase {
    const char* name;
    std::int32_t kind;
    std::uint32_t mode;
    std::uint32_t cls;
    std::uint32_t obj_flags;
    std::uint32_t type_flags;
    std::uint8_t state_code;
    std::uint32_t aimable;
    std::int32_t helper;   // actor_helper_a's answer
    int hit;               // what the line check hits: 0 nothing, 1 the candidate, 2 the player, 3 another object
    std::uint32_t locked;  // the player's locked target
    int sweeps;            // -1 the mover must not matter; the sweeps expected
    std::uint32_t mover;   // 1 the player, 2 the candidate
    std::uint32_t answer;
};

TEST_F(TargetSearchTest, TheClassRulesAndLineChecksOfOneCandidate) {
    const std::uint32_t c = candidate(0);
    // Object 3, of class 1 at the origin, is the "another object" that a line check can hit.
    const std::uint32_t other = object(3, 1, 0, 0, 0);
    // The rows show that kind 25 accepts with no checks; a plain class-4 object needs +0x184
    // nonzero and a clear line from the player; class 11 needs no line when alone, is rejected in
    // state 33 and is line-checked in mode 2; class 7 is rejected; actors depend on state 53 and
    // on the helper's answer; cone kinds 21–23 sweep from the candidate and decide by object
    // flags, type flags, the locked target and the halfword 304.
    const EligibleCase cases[] = {
        {"kind 25 takes anything", 25, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"plain object that may not be aimed at", 3, 0, 4, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
        {"plain object in sight", 3, 0, 4, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1},
        {"plain object behind another", 3, 0, 4, 0, 0, 0, 1, 0, 3, 0, 1, 1, 0},
        {"class 11 alone needs no line", 3, 0, 11, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
        {"class 11 in state 33", 3, 0, 11, 0, 0, 33, 1, 0, 1, 0, 0, 0, 0},
        {"class 11 in multiplayer is line-checked", 3, 2, 11, 0, 0, 0, 1, 0, 3, 0, 1, 1, 0},
        {"actor in state 53", 3, 2, 1, 0, 0, 53, 1, 0, 1, 0, 0, 0, 0},
        {"actor with helper state 9 alone", 3, 0, 1, 0, 0, 0, 1, 9, 1, 0, 0, 0, 0},
        {"actor with helper state 2 alone", 3, 0, 1, 0, 0, 0, 1, 2, 1, 0, 1, 1, 1},
        {"class 7", 3, 0, 7, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0},
        {"cone kind, player-like without flag 0x20", 21, 0, 11, 0x100000, 0, 0, 1, 0, 2, 0, 0, 0, 0},
        {"cone kind, player-like seeing the player", 21, 0, 11, 0x100000, 0x20, 0, 1, 0, 2, 0, 1, 2, 1},
        {"cone kind, unlocked, line blocked", 22, 0, 11, 0x200000, 0x20, 0, 1, 0, 3, 0, 1, 2, 0},
        {"cone kind, locked, line clear", 22, 0, 11, 0x200000, 0x20, 0, 1, 0, 0, 0x1234, 1, 2, 1},
        {"cone kind, locked, actor in the way alone", 23, 0, 1, 0, 0x2000, 0, 1, 0, 3, 0x1234, 1, 2, 1},
        {"cone kind, locked, actor in the way in multiplayer", 23, 2, 1, 0, 0x400, 0, 1, 0, 3, 0x1234, 1, 2, 0},
        {"cone kind, actor of type 304", 23, 0, 1, 0, 0x400, 0, 1, 0, 2, 0, 0, 0, 0},
        {"cone kind, actor may not be aimed at", 23, 0, 1, 0, 0x400, 0, 0, 0, 2, 0, 0, 0, 0},
    };
    for (const EligibleCase& k : cases) {
        // Candidate 0 is rewritten for each row at the origin; positions do not matter because
        // every sweep is faked.
        object(0, k.cls, 0, 0, 0);
        put_u32(player + 0xBBC, static_cast<std::uint32_t>(k.kind));
        put_u32(0x801659C0, k.mode);
        put_u32(c + 0x114, k.obj_flags);
        put_u32(types + 0x18, k.type_flags);
        put_u8(c + 0x1B4, k.state_code);
        put_u32(c + 0x184, k.aimable);
        // The halfword at +0xF8 is 304 only for the row whose name mentions 304.
        put_u16(c + 0xF8, std::string_view(k.name).find("304") != std::string_view::npos ? 304 : 0);
        put_u32(player + 0xEF0, k.locked);
        int sweeps = 0;
        // These fakes capture this row's k and sweeps by reference, so each row installs its own
        // before the call.
        fake(game::actor_helper_a, [&](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, k.helper); });
        fake(game::sweep_segment_once, [&](std::uint8_t* ram, MipsContext* ctx) {
            ++sweeps;
            // The mover column names the record passed first: the player for 1, the candidate for
            // 2.
            EXPECT_EQ(vexo::arg_u32(ctx, 0), k.mover == 1 ? player : c) << k.name;
            const std::uint32_t hit[] = {0, c, player, other};
            // The hit column indexes this array: 0 nothing, 1 the candidate, 2 the player, 3 the
            // other object.
            vexo::store_u32(ram, result_record, hit[k.hit]);
            // The sweep reports a hit exactly when the row puts something in the way.
            vexo::return_s32(ctx, k.hit != 0);
        });
        call(game::target_check_eligible, {player, c, 0x80360040, 0x80360050});
        EXPECT_EQ(v0(), k.answer) << k.name;
        // Rows that expect 0 sweeps prove the rule decides before any line check.
        EXPECT_EQ(sweeps, k.sweeps) << k.name;
        restore_fakes();
    }
}

}  // namespace
}  // namespace target_search_test
