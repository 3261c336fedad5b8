// Walking and momentum motion and the view sway, on the game's own approach, limit and
// trigonometry routines with a frame-time factor of 1 unless a case says otherwise.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace player_walk_sway_test {
namespace {

// Runs the walking, momentum and view-sway routines on one record passed as both arguments, with
// constants seeded so that each result can be traced by hand. The record's +0x18 points at a type
// record; +0xD60 and +0xD64 hold the forward and side speeds, +0xD48 and +0xD44 the inputs, and
// +0xD88 and +0xD90 the pending x and z offset. Fakes put host sine and cosine in place of the
// library routines, report whether a sequence is active and record sound requests, while the
// approach and limit routines run as they are. The momentum and sway fixtures add their own
// constants on top.
constexpr std::uint32_t record = 0x80300000;
constexpr std::uint32_t type_rec = 0x80320000;
constexpr std::uint32_t block = 0x8010A47C;
constexpr std::uint32_t momentum_block = 0x8010A5E4;
constexpr float quarter_turn = 1.5707964f;

class PlayerWalkSwayTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // The frame-time factor; the dash test lowers it to 0.25 and the cooldown falls by that
        // much.
        put_f32(0x80104E78, 1.0f);
        put_f32(0x800FA40C, 99.0f);  // the approach's snap rate, out of the way
        put_f32(0x800FA408, 2.0f);   // reversal boost of math_limit
        put_u32(record + 0x18, type_rec);
        // Scale applied to the displacement before it is added to the pending position.
        put_f32(record + 0xCF0, 1.0f);
        // The library's trigonometry reads its coefficients from cartridge data; the host's
        // stands in for it.
        fake(game::sinf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        // A nonzero answer suspends walking.
        fake(game::current_rec_field38,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, sequence_active); });
        // Records the id, x, z, volume and owner from arguments 0, 1 and 3 and two stack
        // arguments.
        fake(game::snd_req_server_a, [this](std::uint8_t* r, MipsContext* c) {
            sounds.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 3),
                              vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1)});
        });
        // Walking block: forward accel 1, cap 2, decay 0.25; side accel 1, cap 1.5, decay
        // 0.25; dash 4 decaying at 1; dash sound 3001.
        const float values[] = {1.0f, 2.0f, 0.25f, 1.0f, 1.5f, 0.25f, 4.0f, 1.0f};
        for (std::uint32_t i = 0; i < 8; ++i) put_f32(block + 4 * i, values[i]);
        // The dash sound's id is a halfword at +0x22 of the block.
        put_u16(block + 0x22, 3001);
        put_f64(0x800FDC98, 2.0);            // forward brake
        put_f64(0x800FDCA8, 2.0);            // side brake
        put_f32(0x800FDCB0, -quarter_turn);  // side speed along +x at heading 0
        put_f64(0x800FDCB8, 0.5);            // backward dash
        put_f64(0x800FDCC8, 1.0);            // right dash
        put_f64(0x800FDCD0, 1.0);            // left dash
        put_f64(0x800FDCD8, 1.0);            // side dash decay scale
        put_f32(0x800FDCE0, -quarter_turn);
        put_f64(0x800FDCE8, 0.75);  // dash cooldown
    }

    // The record goes in as both of the first two arguments.
    void walk() { call(game::player_walk_motion, {record, record, block}); }

    struct Sound {
        std::uint32_t id, x, z, volume, owner;
    };
    std::vector<Sound> sounds;
    std::int32_t sequence_active = 0;
};

TEST_F(PlayerWalkSwayTest, SpeedsWithoutInputDecayToExactlyZero) {
    put_f32(record + 0xD60, 0.3f);
    put_f32(record + 0xD64, -0.3f);
    walk();
    // 0.3 − 0.25 = 0.05 and −0.3 + 0.25 = −0.05.
    EXPECT_FLOAT_EQ(f32_at(record + 0xD60), 0.05f);
    EXPECT_FLOAT_EQ(f32_at(record + 0xD64), -0.05f);
    walk();
    // 0.05 − 0.25 stops at exactly 0 instead of overshooting to −0.2, and the third walk keeps it
    // there.
    EXPECT_EQ(f32_at(record + 0xD60), 0.0f);
    EXPECT_EQ(f32_at(record + 0xD64), 0.0f);
    walk();
    EXPECT_EQ(f32_at(record + 0xD60), 0.0f);
    EXPECT_EQ(f32_at(record + 0xD64), 0.0f);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(PlayerWalkSwayTest, SpeedRulesAsATable) {
    struct Case {
        std::string name;
        float forward, side, forward_input, side_input;
        std::int32_t zoom_state;
        float forward_after, side_after;
    };
    // Traces: above the cap, 5 − 0.25 × 2 = 4.5 and −4 + 0.5 = −3.5, the decay times the brake,
    // even with the input held; accelerating gives 0 + 1 × 0.5 and 0 + 1 × 1; at the cap, 0.9 +
    // 0.5 = 1.4 is held to 2 × 0.5 = 1, and 1.2 + 1 = 2.2 to 1.5 × 1.
    const std::vector<Case> cases = {
        {"above the cap brakes with the input held", 5.0f, -4.0f, 1.0f, -1.0f, 0, 4.5f, -3.5f},
        {"input accelerates", 0.0f, 0.0f, 0.5f, 1.0f, 0, 0.5f, 1.0f},
        {"held at the cap scaled by the deflection", 0.9f, 1.2f, 0.5f, 1.0f, 0, 1.0f, 1.5f},
        {"reversing uses the boost", 0.5f, 0.0f, -0.25f, 0.0f, 0, 0.0f, 0.0f},
        {"zoom adjusted: forward decays, side follows", 1.0f, 0.0f, 1.0f, 1.0f, 2, 0.75f, 1.0f},
    };
    // Traces continued: reversing gives 0.5 + (−0.25 × 1 × 2) = 0 with the boost; in zoom state 2,
    // forward decays 1 − 0.25 = 0.75 despite its input while side still accelerates to 1.
    for (const Case& c : cases) {
        put_f32(record + 0xD60, c.forward);
        put_f32(record + 0xD64, c.side);
        put_f32(record + 0xD48, c.forward_input);
        put_f32(record + 0xD44, c.side_input);
        put_u32(record + 0xF4C, static_cast<std::uint32_t>(c.zoom_state));
        walk();
        EXPECT_FLOAT_EQ(f32_at(record + 0xD60), c.forward_after) << c.name;
        EXPECT_FLOAT_EQ(f32_at(record + 0xD64), c.side_after) << c.name;
    }
}

TEST_F(PlayerWalkSwayTest, DisplacementIsLimitedAndScaledIntoThePendingPosition) {
    put_f32(record + 0xD60, 1.0f);
    put_f32(record + 0xD48, 1.0f);  // forward 2 after the step, along +z
    // The scale of 0.5 halves the displacement of 2 into 1 on z, and x stays at 10 up to the
    // rounding of the host's sine and cosine.
    put_f32(record + 0xCF0, 0.5f);
    put_f32(record + 0xD88, 10.0f);
    walk();
    EXPECT_NEAR(f32_at(record + 0xD88), 10.0f, 1e-6f);
    EXPECT_FLOAT_EQ(f32_at(record + 0xD90), 1.0f);

    put_f32(record + 0xD60, 1.5f);
    put_f32(record + 0xD64, 1.5f);  // both at their caps: length 2.12 held to 2
    put_f32(record + 0xD48, 1.0f);
    put_f32(record + 0xD44, 1.0f);
    put_f32(record + 0xCF0, 1.0f);
    put_f32(record + 0xD88, 0.0f);
    put_f32(record + 0xD90, 0.0f);
    walk();
    const float x = f32_at(record + 0xD88), z = f32_at(record + 0xD90);
    // Only the length is checked, so how the heading splits it between x and z does not matter.
    EXPECT_NEAR(std::sqrt(x * x + z * z), 2.0f, 1e-5f);
}

TEST_F(PlayerWalkSwayTest, NoDashWhileTheCooldownRunsThenADashWithItsSound) {
    put_f32(0x80104E78, 0.25f);
    put_f32(record + 0xD7C, 0.5f);
    put_u32(record + 0xD50, 0x100);
    put_u32(record + 0xD58, 0x1);
    walk();
    EXPECT_EQ(f32_at(record + 0xD74), 0.0f);
    EXPECT_EQ(f32_at(record + 0xD78), 0.0f);
    // 0.5 − 0.25 with the lowered frame factor; a dash cannot fire while it runs.
    EXPECT_EQ(f32_at(record + 0xD7C), 0.25f) << "the cooldown only falls";
    EXPECT_TRUE(sounds.empty());

    // A cleared cooldown lets the held bits fire a dash.
    put_f32(record + 0xD7C, 0.0f);
    put_u32(record + 0xD50, 0x110);  // both forward bits: bit 0x100 wins
    put_u32(record + 0xD58, 0x3);    // both side bits: bit 1 wins
    put_f32(record + 0x08, 7.0f);
    put_f32(record + 0x10, 9.0f);
    walk();
    EXPECT_EQ(f32_at(record + 0xD74), 4.0f);
    EXPECT_EQ(f32_at(record + 0xD78), 4.0f);
    // The new cooldown is 0.75 from 0x800FDCE8, with no frame step taken off.
    EXPECT_EQ(f32_at(record + 0xD7C), 0.75f);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].id, 3001u);
    // The sound takes the record's position from +0x08 and +0x10, passed as raw float bits.
    EXPECT_EQ(sounds[0].x, std::bit_cast<std::uint32_t>(7.0f));
    EXPECT_EQ(sounds[0].z, std::bit_cast<std::uint32_t>(9.0f));
    EXPECT_EQ(sounds[0].volume, 0u);
    EXPECT_EQ(sounds[0].owner, 0xFFFFFFFFu);

    // The previous dash set the cooldown, so it is cleared again.
    put_f32(record + 0xD7C, 0.0f);
    put_u32(record + 0xD50, 0x10);
    put_u32(record + 0xD58, 0x2);
    walk();
    EXPECT_EQ(f32_at(record + 0xD74), -2.0f) << "backward dash at half speed";
    // The left dash scale is 1, so the side dash is the full 4 negated.
    EXPECT_EQ(f32_at(record + 0xD78), -4.0f);
}

TEST_F(PlayerWalkSwayTest, WalkingIsSuspendedBySequencesAndTheLock) {
    put_f32(record + 0xD60, 1.0f);
    sequence_active = 1;
    walk();
    EXPECT_EQ(f32_at(record + 0xD60), 1.0f);
    sequence_active = 0;
    // A nonzero +0x1358 locks walking just as an active sequence does.
    put_u32(record + 0x1358, 1);
    walk();
    EXPECT_EQ(f32_at(record + 0xD60), 1.0f);
}

class PlayerMomentumTest : public PlayerWalkSwayTest {
protected:
    void SetUp() override {
        PlayerWalkSwayTest::SetUp();
        put_f32(momentum_block + 0x00, 3.0f);  // acceleration
        put_f32(momentum_block + 0x04, 5.0f);  // friction doubles above
        put_f32(momentum_block + 0x08, 0.0f);  // friction
        put_f64(0x800FDCF0, 1.0);
        put_f32(0x800FDCFC, -quarter_turn);
        put_f64(0x800FDD00, 0.001);
        put_f32(0x800FDD08, 0.0f);
    }
    void step() { call(game::player_momentum_motion, {record, record, momentum_block}); }
    // The horizontal length of the velocity at +0xDA0 and +0xDA8.
    float speed() const {
        const float x = f32_at(record + 0xDA0), z = f32_at(record + 0xDA8);
        return std::sqrt(x * x + z * z);
    }
};

TEST_F(PlayerMomentumTest, PushAboveItsCapIsRescaledToTheSquareOfTheCap) {
    put_f32(record + 0xD48, 1.0f);
    put_f32(record + 0xD44, 1.0f);  // push (3, 3): longer than 3
    put_f32(record + 0xDA4, 4.0f);
    step();
    // The push (3, 3) has length ≈ 4.24 > 3, so it is rescaled to 9 = 3².
    EXPECT_NEAR(speed(), 9.0f, 1e-5f);
    EXPECT_EQ(f32_at(record + 0xDA4), 0.0f) << "no vertical momentum";
    // The pending x started at 0, so it now equals the velocity's x.
    EXPECT_NEAR(f32_at(record + 0xD88), f32_at(record + 0xDA0), 1e-6f)
        << "the velocity is added to the pending position";

    put_f32(record + 0xDA0, 0.0f);
    put_f32(record + 0xDA8, 0.0f);
    put_f32(record + 0xD44, 0.0f);
    put_f32(record + 0xD48, 0.5f);  // push 1.5: within the cap, kept
    step();
    // 0.5 × 3 = 1.5 lies within the cap and is kept.
    EXPECT_FLOAT_EQ(f32_at(record + 0xDA8), 1.5f);
}

TEST_F(PlayerMomentumTest, FrictionDoublesAboveItsSpeedAndStopsSlowRecords) {
    put_f32(momentum_block + 0x08, 1.0f);
    put_f32(record + 0xDA8, 10.0f);
    step();
    // 10 is above 5, so the friction doubles: 10 − 2 = 8.
    EXPECT_FLOAT_EQ(f32_at(record + 0xDA8), 8.0f);
    put_f32(record + 0xDA8, 4.0f);
    step();
    // 4 is not above 5: 4 − 1 = 3.
    EXPECT_FLOAT_EQ(f32_at(record + 0xDA8), 3.0f);
    put_f32(record + 0xDA8, 0.5f);
    step();
    // 0.5 − 1 would pass zero; the speed stops at 0.
    EXPECT_EQ(f32_at(record + 0xDA8), 0.0f);
}

// A standing record with no friction keeps a speed of 0 instead of dividing 0 by 0.
TEST_F(PlayerMomentumTest, StandingRecordStaysAtRest) {
    // With no push and no friction, and the double at 0x800FDD00 made negative, the record starts
    // at rest and all three words must come out exactly 0.
    put_f64(0x800FDD00, -1.0);
    step();
    EXPECT_EQ(f32_at(record + 0xDA0), 0.0f);
    EXPECT_EQ(f32_at(record + 0xDA8), 0.0f);
    EXPECT_EQ(f32_at(record + 0xD88), 0.0f);
}

class PlayerSwayTest : public PlayerWalkSwayTest {
protected:
    void SetUp() override {
        PlayerWalkSwayTest::SetUp();
        put_f32(type_rec + 0xF8, 2.0f);   // eye height
        put_f32(type_rec + 0x198, 1.0f);  // sway scale
        put_f32(type_rec + 0x19C, 1.0f);  // sway period
        put_f32(0x800FDD94, 0.5f);        // resting eye share: b = 1
        put_f32(0x800FDD98, 3.0f);        // resting eye height without a type
        put_f32(0x800FDDA0, 0.5f);        // resting ease
        put_f64(0x800FDD60, 100.0);
        put_f64(0x800FDD70, 100.0);
        put_f64(0x800FDD88, 0.01);
        put_f32(0x800FDDD4, 0.75f);  // walking eye share: b = 1.5
        put_f32(0x800FDDD8, 3.0f);   // walking eye height without a type
        put_f64(0x800FDDC0, 1.0);
        put_f32(0x800FDDC8, 0.5f);  // amplitude cap
        put_f32(0x800FDDCC, -1.0f);
        put_f32(0x800FDDD0, quarter_turn);
        put_f64(0x800FDDE0, 1.0);
        put_f64(0x800FDDE8, 2.0);
        put_f32(0x800FDDF0, 1.0f);  // walking ease: straight onto the target
        put_f32(0x800FDDF4, 1.0f);
        put_f32(0x800FDDFC, 1.0f);
        put_f64(0x800FDE00, 1.0);
        // Starting values that the tests watch being eased: +0xDE8 and +0xDF0 at 1, the roll at
        // +0xDE4 at 0.5.
        put_f32(record + 0xDE8, 1.0f);
        put_f32(record + 0xDF0, 1.0f);
        put_f32(record + 0xDE4, 0.5f);
    }
};

TEST_F(PlayerSwayTest, RestBelowTheAmplitudeFloorClearsTheSwayAndEasesTowardTheEyeHeight) {
    put_f32(record + 0xE04, 0.005f);
    put_f32(record + 0xE08, 3.0f);
    put_f32(record + 0xDD8, 1.0f);
    put_f32(record + 0xDD4, 1.0f);
    put_f32(0x800FDD58, 0.25f);
    call(game::player_view_sway_rest, {record, record});
    // Both sway words are cleared outright.
    EXPECT_EQ(f32_at(record + 0xE04), 0.0f);
    EXPECT_EQ(f32_at(record + 0xE08), 0.0f);
    // With the resting ease of 0.5, each of these eases halfway from 1 toward 0.
    EXPECT_FLOAT_EQ(f32_at(record + 0xDE8), 0.5f);
    EXPECT_FLOAT_EQ(f32_at(record + 0xDEC), 0.5f) << "halfway to b = 1";
    EXPECT_FLOAT_EQ(f32_at(record + 0xDF0), 0.5f);
    // 1 → 0.75 and 1 → 0.5 with the 0.25 at 0x800FDD58 in place.
    EXPECT_FLOAT_EQ(f32_at(record + 0xDD8), 0.75f);
    EXPECT_FLOAT_EQ(f32_at(record + 0xDD4), 0.5f);
    EXPECT_FLOAT_EQ(f32_at(record + 0xDE4), 0.25f) << "the roll decays at rest";

    put_u32(record + 0x18, 0);
    put_f32(record + 0xDEC, 0.0f);
    call(game::player_view_sway_rest, {record, record});
    // Without a type record the target is the 3 at 0x800FDD98, used unscaled: 0 + 0.5 × 3 = 1.5.
    EXPECT_FLOAT_EQ(f32_at(record + 0xDEC), 1.5f) << "halfway to the height without a type";
}

TEST_F(PlayerSwayTest, RestResetsAnOversizedSwayBeforeItDecays) {
    // Lowering these two limits from 100 to 1 makes both 4.0 values oversized.
    put_f64(0x800FDD60, 1.0);
    put_f32(0x800FDD68, 0.5f);
    put_f64(0x800FDD70, 1.0);
    put_f32(0x800FDD78, 0.75f);
    put_f32(0x800FDD7C, 0.125f);
    put_f32(0x800FDD80, 0.25f);
    put_f32(record + 0xE08, 4.0f);
    put_f32(record + 0xE04, 4.0f);
    call(game::player_view_sway_rest, {record, record});
    // The results fit resets to 0.5 less 0.125 and to 0.75 less 0.25, not any decay from 4.
    EXPECT_FLOAT_EQ(f32_at(record + 0xE08), 0.375f);
    EXPECT_FLOAT_EQ(f32_at(record + 0xE04), 0.5f);
}

TEST_F(PlayerSwayTest, WalkingAmplitudeFollowsTheForwardSpeedUpToItsCap) {
    struct Case {
        float forward;
        float height;  // b + a at a phase of a quarter turn
    };
    // b = 2 × 0.75 = 1.5 and a = |forward| capped at 0.5: 0 gives 1.5, −0.25 gives 1.75, 100 gives
    // 2.0; the walking ease of 1 lands exactly on the target.
    for (const Case& c : std::vector<Case>{{0.0f, 1.5f}, {-0.25f, 1.75f}, {100.0f, 2.0f}}) {
        put_f32(record + 0xD60, c.forward);
        put_f32(record + 0xCDC, 1.0f);
        put_f32(record + 0xE98, 1.0f);
        call(game::player_view_sway_walk, {record, record});
        EXPECT_FLOAT_EQ(f32_at(record + 0xDEC), c.height) << c.forward;
    }
}

TEST_F(PlayerSwayTest, WalkingWithZeroForwardSpeedEasesTheEyeTowardItsRestPoint) {
    put_f32(0x800FDDF0, 0.5f);
    put_f32(record + 0xDEC, 0.5f);
    call(game::player_view_sway_walk, {record, record});
    EXPECT_FLOAT_EQ(f32_at(record + 0xDE8), 0.5f);
    // Forward 0 leaves the target at b = 1.5: 0.5 + 0.5 × (1.5 − 0.5) = 1; +0xDE8 and +0xDF0 halve
    // from 1.
    EXPECT_FLOAT_EQ(f32_at(record + 0xDEC), 1.0f);
    EXPECT_FLOAT_EQ(f32_at(record + 0xDF0), 0.5f);
    EXPECT_FLOAT_EQ(f32_at(record + 0xDE4), 0.5f - 0.5f * 0.25f) << "the roll eases toward 0";
}

// The walking sway's period belongs to the character's type: a record without a type
// record keeps its eye at the default height instead of reading through address 0.
TEST_F(PlayerSwayTest, WalkingWithoutATypeRecordReadsNoTypeFields) {
    put_u32(record + 0x18, 0);
    put_f32(record + 0xD60, 1.0f);
    put_f32(record + 0xCDC, 1.0f);
    put_f32(record + 0xE98, 1.0f);
    call(game::player_view_sway_walk, {record, record});
    // The eye lands on the walking default of 3 at 0x800FDDD8, and with an ease of 1 the two side
    // words go straight to 0.
    EXPECT_FLOAT_EQ(f32_at(record + 0xDEC), 3.0f);
    EXPECT_FLOAT_EQ(f32_at(record + 0xDE8), 0.0f);
    EXPECT_FLOAT_EQ(f32_at(record + 0xDF0), 0.0f);
}

}  // namespace
}  // namespace player_walk_sway_test
