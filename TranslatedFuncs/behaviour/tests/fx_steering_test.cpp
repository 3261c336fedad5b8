// Steering by effect id: the generic homing with its turn limit and modifiers, and the
// tracking model.

#include <cmath>
#include <numbers>

#include "fx_steering_fixture.hpp"

namespace fx_steering_test {
namespace {

// Half of pi. It is the angle between the starting +x heading and a goal straight along +z, so a
// turn limit of half this angle should land exactly halfway.
constexpr float quarter_turn = std::numbers::pi_v<float> / 2.0f;

// Fixture for the generic path. Effect id 7 is one that the model test sends to the acceleration
// path. The two fakes return base_height and body_height through f0, read when called, so a test
// may change them after SetUp.
class GenericSteeringTest : public SteeringTest {
protected:
    void SetUp() override {
        SteeringTest::SetUp();
        put_f32(0x800FA72C, 0.5f);   // height factor for a busy player
        put_f32(0x800FA730, 0.25f);  // height factor otherwise
        put_f32(0x800FA734, 1.0f);   // goal and direction lengths
        put_f32(0x800FA738, 1.0f);
        put_f32(0x800FA73C, 0.01f);  // turn rate scale
        put_f32(0x800FA740, 1.0f);   // full turn
        put_f32(0x800FA744, 1.0f);   // forward length
        put_u16(element + el::effect_id, 7);
        fake(game::obj_kind_value, [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, base_height); });
        fake(game::util_1361, [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, body_height); });
    }
    // Arms homing with entry flag 0x40000, the turn rate at entry offset 0x0E and the element's
    // target. The rate is multiplied by the turn rate scale at 0x800FA73C, so 200 x 0.01 gives 2
    // radians.
    void homing(std::int16_t turn_rate) {
        put_u32(entry, 0x40000);
        put_u16(entry + 0x0E, static_cast<std::uint16_t>(turn_rate));
        put_u32(element + el::target, target);
    }
    float base_height = 0.0f;
    float body_height = 0.0f;
};

// Each case removes one condition of homing, so the direction must stay bit-exactly +x while the
// modifiers still run. The speed goes from 2 to 3, and the wobble phase advances by its rate, 0 +
// 0.5.
TEST_F(GenericSteeringTest, WithoutHomingItFliesStraightButStillAcceleratesAndWobbles) {
    struct Case {
        const char* name;
        std::uint32_t entry_flags;
        std::int16_t turn_rate;
        std::uint32_t goal;
    };
    const Case cases[] = {
        {"entry without the homing flag", 0, 100, target},
        {"turn rate 0", 0x40000, 0, target},
        {"no target", 0x40000, 100, 0},
    };
    put_vec(target + 8, {0.0f, 0.0f, 10.0f});
    motion_table(1.0f, 10.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put_u32(entry, c.entry_flags);
        put_u16(entry + 0x0E, static_cast<std::uint16_t>(c.turn_rate));
        put_u32(element + el::target, c.goal);
        // Reset on every case, because the previous call changed the velocity and the wobble
        // phase.
        place({0, 0, 0}, {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f});
        put_f32(element + el::wobble_phases, 0.0f);
        put_f32(element + el::wobble_rates, 0.5f);
        call(game::fx_element_steer, {element});
        expect_vec_near(vec_at(element + el::direction), {1.0f, 0.0f, 0.0f}, 0.0f);
        expect_vec_near(vec_at(element + el::velocity), {3.0f, 0.0f, 0.0f});
        EXPECT_FLOAT_EQ(f32_at(element + el::wobble_phases), 0.5f);
    }
}

TEST_F(GenericSteeringTest, ElementFlagsSwitchTheModifiersOff) {
    struct Case {
        std::uint32_t flags;
        std::size_t accelerations;
        std::size_t wobbles;
    };
    // Flags 0x10000 and 0x20000 each stop both modifiers, 0x40000 stops only the acceleration, and
    // 0x1000 stops neither.
    const Case cases[] = {{0, 1, 1}, {0x10000, 0, 0}, {0x20000, 0, 0}, {0x40000, 0, 1}, {0x1000, 1, 1}};
    count_modifiers();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        calls.clear();
        put_u32(element + el::flags, c.flags);
        call(game::fx_element_steer, {element});
        EXPECT_EQ(count("accelerate"), c.accelerations);
        ASSERT_EQ(count("wobble"), c.wobbles);
        if (c.wobbles != 0) {
            EXPECT_EQ(calls["wobble"][0][0], element);
            // The wobble's second argument is the float 1.0, passed as its raw register bits.
            EXPECT_EQ(calls["wobble"][0][1], std::bit_cast<std::uint32_t>(1.0f));
        }
    }
}

// With the modifiers only counted, the speed of 2 is kept and laid along the new direction. 2
// radians exceed the quarter turn of about 1.571, so the turn is not limited.
TEST_F(GenericSteeringTest, AMaximumTurnAtLeastTheAnglePointsStraightAtTheGoal) {
    count_modifiers();
    homing(200);  // 2 radians, more than the quarter turn to the goal
    put_vec(target + 8, {0.0f, 0.0f, 10.0f});
    place({0, 0, 0}, {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f});
    call(game::fx_element_steer, {element});
    expect_vec_near(vec_at(element + el::direction), {0.0f, 0.0f, 1.0f});
    expect_vec_near(vec_at(element + el::velocity), {0.0f, 0.0f, 2.0f});
}

TEST_F(GenericSteeringTest, ASmallerMaximumTurnsThatShareOfTheAngle) {
    count_modifiers();
    homing(100);
    // 100 x (pi/2)/200 = pi/4, half of the quarter turn, so the heading ends at 45 degrees between
    // +x and +z.
    put_f32(0x800FA73C, quarter_turn / 200.0f);  // half the angle to the goal
    put_vec(target + 8, {0.0f, 0.0f, 10.0f});
    // The velocity starts along +y to show that only its length, 3, survives: it is rebuilt along
    // the new direction as 3 x sqrt(0.5) on x and on z.
    place({0, 0, 0}, {1.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 0.0f});
    call(game::fx_element_steer, {element});
    const float r = std::sqrt(0.5f);
    expect_vec_near(vec_at(element + el::direction), {r, 0.0f, r}, 1e-3f);
    expect_vec_near(vec_at(element + el::velocity), {3.0f * r, 0.0f, 3.0f * r}, 1e-3f);
}

// The goal sits at (10, 0, 0) and the element heads +x, so any rise of the aim point shows as a y
// share of the new direction. Busy means kind 1 with a player flag and state 11 or 12, or a
// nonzero second factor. Kind 1 without flags, and kind 0 with every trigger set, both fall back
// to 0.25.
TEST_F(GenericSteeringTest, AimPointRisesByTheTargetsHeightsMoreForABusyPlayer) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::uint32_t flags;
        std::uint32_t second_factor;
        std::int32_t state;
        float aim_y;
    };
    // Base height 1, body height 4: 1 + 4 x 0.5 when busy, else 1 + 4 x 0.25.
    const Case cases[] = {
        {"player in state 11", 1, 0x100000, 0, 11, 3.0f},
        {"player in state 12", 1, 0x200000, 0, 12, 3.0f},
        {"player with the second factor", 1, 0x100000, 1, 0, 3.0f},
        {"player at rest", 1, 0x100000, 0, 5, 2.0f},
        {"actor that is no player", 1, 0, 1, 11, 2.0f},
        {"scenery with player bits", 0, 0x300000, 1, 11, 2.0f},
    };
    count_modifiers();
    // 300 x 0.01 = 3 radians, more than any angle here, so the direction points straight at the
    // raised aim point.
    homing(300);
    base_height = 1.0f;
    body_height = 4.0f;
    put_vec(target + 8, {10.0f, 0.0f, 0.0f});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put_u8(target, c.kind);
        put_u32(target + 0x114, c.flags);
        put_u32(target + 0xDC8, c.second_factor);
        put_u32(target + 0xCD0, static_cast<std::uint32_t>(c.state));
        place({0, 0, 0}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        call(game::fx_element_steer, {element});
        // The goal (10, aim_y, 0) from the origin, normalised: for aim_y 3, n = sqrt(109) and the
        // direction is about (0.958, 0.287, 0).
        const float n = std::sqrt(100.0f + c.aim_y * c.aim_y);
        expect_vec_near(vec_at(element + el::direction), {10.0f / n, c.aim_y / n, 0.0f});
    }
}

// Ids 60, 48 to 50, 4004 and 5000 each go to one model routine with the element as argument. Ids 7
// and 61 fall to the generic path, which logs both accelerate and wobble, hence the two names.
TEST_F(SteeringTest, EffectIdChoosesTheModel) {
    struct Case {
        std::uint16_t id;
        const char* model;
    };
    const Case cases[] = {{60, "return"}, {48, "seeker"}, {49, "seeker"}, {50, "seeker"},
                          {4004, "seeker"}, {5000, "track"}, {7, "accelerate"}, {61, "accelerate"}};
    count_calls(game::fx_steer_return, "return");
    count_calls(game::fx_steer_seeker, "seeker");
    count_calls(game::fx_steer_track, "track");
    count_modifiers();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        calls.clear();
        put_u16(element + el::effect_id, c.id);
        call(game::fx_element_steer, {element});
        ASSERT_EQ(calls.size(), std::string(c.model) == "accelerate" ? 2u : 1u);
        ASSERT_EQ(count(c.model), 1u);
        EXPECT_EQ(calls[c.model][0][0], element);
    }
}

// Track fixture: the target at (0, 0, 10) is a quarter turn from the +x heading, the speed is 2,
// and the 0.5 constant serves as both the turn share and the forward length.
class TrackSteeringTest : public SteeringTest {
protected:
    void SetUp() override {
        SteeringTest::SetUp();
        put_f32(0x800FA724, 1.0f);
        put_f32(0x800FA728, 0.5f);  // half the turn, and a forward length of one half
        count_modifiers();
        put_vec(target + 8, {0.0f, 0.0f, 10.0f});
        place({0, 0, 0}, {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f});
    }
};

// Half of 90 degrees gives 45 degrees at length 0.5, so each component is 0.5 x sqrt(0.5), about
// 0.354. The velocity is the old speed 2 times that direction, magnitude 1. Acceleration runs once
// and the wobble is not called.
TEST_F(TrackSteeringTest, TurnsAFixedShareTowardTheTargetAndAccelerates) {
    put_u32(element + el::target, target);
    call(game::fx_steer_track, {element});
    const float r = 0.5f * std::sqrt(0.5f);
    expect_vec_near(vec_at(element + el::direction), {r, 0.0f, r}, 1e-3f);
    expect_vec_near(vec_at(element + el::velocity), {2.0f * r, 0.0f, 2.0f * r}, 1e-3f);
    EXPECT_EQ(count("accelerate"), 1u);
    EXPECT_EQ(count("wobble"), 0u);
}

// With no target written, direction and velocity stay bit-exact and no acceleration is logged.
TEST_F(TrackSteeringTest, WithoutTargetNothingHappens) {
    call(game::fx_steer_track, {element});
    expect_vec_near(vec_at(element + el::direction), {1.0f, 0.0f, 0.0f}, 0.0f);
    expect_vec_near(vec_at(element + el::velocity), {2.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_EQ(count("accelerate"), 0u);
}

}  // namespace
}  // namespace fx_steering_test
