// Acceleration along the direction with its speed limit, and the sideways wobble.

#include <cmath>

#include "fx_steering_fixture.hpp"

namespace fx_steering_test {
namespace {

// One row holds the motion-table acceleration and speed limit, plus the velocity before and after
// a single call at frame time 1 with the direction along +x.
struct AccelerationCase {
    const char* name;
    float acceleration;
    float speed_limit;
    SteerVec velocity_before;
    SteerVec velocity_after;
};

// For example, 2 + 2 = 4 passes the limit of 3 and is held at 3, while braking 3 - 2 = 1 falls
// below the floor of 2 and is held at 2. A zero acceleration ignores the limit.
TEST_F(SteeringTest, AccelerationPushesAlongTheDirectionUpToTheLimit) {
    const AccelerationCase cases[] = {
        {"below the limit", 1.0f, 8.0f, {0.0f, 2.0f, 0.0f}, {1.0f, 2.0f, 0.0f}},
        {"past the limit: held at it", 2.0f, 3.0f, {2.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}},
        {"exactly at the limit stays", 2.0f, 4.0f, {2.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}},
        {"braking above the floor", -1.0f, 2.0f, {5.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}},
        {"braking below the floor: held at it", -2.0f, 2.0f, {3.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}},
        {"no acceleration: limit ignored", 0.0f, 1.0f, {5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are stored as short floats at motion + 0x10 and motion + 0x12.
        motion_table(c.acceleration, c.speed_limit);
        place({0, 0, 0}, {1.0f, 0.0f, 0.0f}, c.velocity_before);
        call(game::fx_element_accelerate, {element});
        expect_vec_near(vec_at(element + el::velocity), c.velocity_after);
    }
}

// With rate 0.5 and frame time 2, the phase moves from 0.25 to 1.25. Each axis adds its amplitude
// times (sin new - sin old) to the velocity.
TEST_F(SteeringTest, WobbleCarriesTheSidewaysOffsetInTheVelocity) {
    const float rate = 0.5f;
    const float phase = 0.25f;
    place({0, 0, 0}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    put_f32(element + el::wobble_phases, phase);
    put_f32(element + el::wobble_phases + 4, phase);
    put_f32(element + el::wobble_rates, rate);
    put_f32(element + el::wobble_rates + 4, rate);
    put_f32(element + el::wobble_amplitudes, 2.0f);
    put_f32(element + el::wobble_amplitudes + 4, 3.0f);
    put_f32(frame_time, 2.0f);
    // The strength is a float, passed as its bit pattern in an integer argument.
    call(game::fx_element_wobble, {element, std::bit_cast<std::uint32_t>(1.0f)});

    const float after = phase + rate * 2.0f;
    const float swing = std::sin(after) - std::sin(phase);
    // Heading along +x: axis 1 is horizontal (-z), axis 2 vertical (-y).
    expect_vec_near(vec_at(element + el::velocity), {1.0f, -3.0f * swing, -2.0f * swing});
    EXPECT_FLOAT_EQ(f32_at(element + el::wobble_phases), after);
    EXPECT_FLOAT_EQ(f32_at(element + el::wobble_phases + 4), after);
}

// Amplitudes of 0 and -1 leave the velocity exactly unchanged, yet both phases still advance from
// 0 by rate x frame time 1.
TEST_F(SteeringTest, WobbleWithoutAmplitudeStillAdvancesItsPhase) {
    place({0, 0, 0}, {0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 0.5f});
    put_f32(element + el::wobble_rates, 0.3f);
    put_f32(element + el::wobble_rates + 4, 0.7f);
    put_f32(element + el::wobble_amplitudes + 4, -1.0f);
    call(game::fx_element_wobble, {element, std::bit_cast<std::uint32_t>(1.0f)});
    EXPECT_FLOAT_EQ(f32_at(element + el::wobble_phases), 0.3f);
    EXPECT_FLOAT_EQ(f32_at(element + el::wobble_phases + 4), 0.7f);
    expect_vec_near(vec_at(element + el::velocity), {0.5f, 0.5f, 0.5f}, 0.0f);
}

// The factor is min(age / ramp, 1) x strength, so age 2 with ramp 4 and strength 0.5 gives 0.25.
// It scales both the phase step and the offset, which is why z ends at -factor x sin(factor).
TEST_F(SteeringTest, WobbleRampGrowsWithTheAgeAndScalesByTheStrength) {
    struct RampCase {
        const char* name;
        std::int8_t ramp;
        float age;
        float strength;
        float factor;
    };
    const RampCase cases[] = {
        {"inside the ramp", 4, 1.0f, 1.0f, 0.25f},
        {"ramp over at its length", 4, 4.0f, 1.0f, 1.0f},
        {"no ramp", 0, 0.0f, 1.0f, 1.0f},
        {"strength halves it", 4, 2.0f, 0.5f, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The ramp length is a signed byte at wobble_table + 0x18, and 0 means no ramp.
        put_u8(wobble_table + 0x18, static_cast<std::uint8_t>(c.ramp));
        put_f32(element + el::age, c.age);
        place({0, 0, 0}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        put_f32(element + el::wobble_phases, 0.0f);
        put_f32(element + el::wobble_rates, 1.0f);
        put_f32(element + el::wobble_amplitudes, 1.0f);
        call(game::fx_element_wobble, {element, std::bit_cast<std::uint32_t>(c.strength)});
        EXPECT_FLOAT_EQ(f32_at(element + el::wobble_phases), c.factor);
        EXPECT_NEAR(f32_at(element + el::velocity + 8), -c.factor * std::sin(c.factor), 1e-6f);
    }
}

}  // namespace
}  // namespace fx_steering_test
