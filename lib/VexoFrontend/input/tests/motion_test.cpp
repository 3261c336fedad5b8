/*
 * Tests the gyroscope and accelerometer handling. on_sdl_event feeds controller sensor events into
 * a per-controller MotionState, and poll_devices latches the motion gathered since the last poll.
 * process_motion, update_gravity and player_space_motion are also called directly on a MotionState
 * with a fixed time step. Calibration needs a still window: the threshold grows before spreads are
 * measured, the bias is taken after two seconds and then eased, and jolts empty the window.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "vexoinput/devices.hpp"
#include "vexoinput/motion.hpp"
#include "vexoui/config/general.hpp"

// CTest runs each case in a process of its own: every controller entry starts fresh.
namespace {

using vexoinput::MotionState;
using vexoinput::Vec3;

// The instance id every sensor event here names; no controller is attached for it.
constexpr SDL_JoystickID pad = 5;
// 32 of these steps make half a second and 128 make two seconds.
constexpr float sixty_fourth = 1.0f / 64.0f;  // exact in binary, so window times add up exactly

// Builds a controller sensor update for pad; the timestamp is in milliseconds, as 30000 becoming a
// sampled time of 30 s shows.
SDL_Event sensor_event(SDL_SensorType type, Vec3 values, Uint32 timestamp) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERSENSORUPDATE;
    event.csensor.which = pad;
    event.csensor.sensor = type;
    event.csensor.data[0] = values.x;
    event.csensor.data[1] = values.y;
    event.csensor.data[2] = values.z;
    event.csensor.timestamp = timestamp;
    return event;
}

// The motion latched by the latest poll_devices.
vexoinput::MotionSum latched() { return vexoinput::get_controller_motion_state(pad).latched; }

void expect_vec(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class Motion : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        vexoui::config::create_general_tab({true, true, true}, "General");
    }

    void TearDown() override { SDL_Quit(); }
};

TEST_F(Motion, TheFirstSampleStepsFromTimeZeroAndWithoutAccelerometerOnlyXMoves) {
    vexoinput::on_sdl_event(sensor_event(SDL_SENSOR_GYRO, {0.5f, 1.0f, -2.0f}, 30000));
    MotionState state = vexoinput::get_controller_motion_state(pad);
    // The first sample's step runs from time zero, so 30000 ms gives 30 s.
    EXPECT_FLOAT_EQ(state.window.sampled_time, 30.0f);
    EXPECT_EQ(state.last_gyro_time, 30000u);
    expect_vec(state.gravity, {});
    vexoinput::poll_devices();
    // 0.5 rad/s turned into degrees by 57.29578, which is 180/π, giving about 28.648.
    EXPECT_NEAR(latched().x, 0.5f * 57.29578f, 1e-3f);
    EXPECT_EQ(latched().y, 0.0f) << "no gravity, no vertical turn";

    // 16 ms after the first sample.
    vexoinput::on_sdl_event(sensor_event(SDL_SENSOR_GYRO, {0.25f, 3.0f, 1.0f}, 30016));
    EXPECT_EQ(vexoinput::get_controller_motion_state(pad).window.count, 2) << "too few samples to judge stillness";
    vexoinput::poll_devices();
    EXPECT_NEAR(latched().x, 0.25f * 57.29578f, 1e-3f);
    EXPECT_EQ(latched().y, 0.0f);
    vexoinput::poll_devices();
    EXPECT_EQ(latched().x, 0.0f) << "a poll without samples latches nothing";
}

TEST_F(Motion, AllZeroSamplesChangeOnlyTheTimeAndRepeatTheLastMotion) {
    vexoinput::on_sdl_event(sensor_event(SDL_SENSOR_GYRO, {0.1f, 0.0f, 0.0f}, 100));
    const MotionState before = vexoinput::get_controller_motion_state(pad);
    vexoinput::on_sdl_event(sensor_event(SDL_SENSOR_ACCEL, {}, 110));
    vexoinput::on_sdl_event(sensor_event(SDL_SENSOR_GYRO, {}, 120));
    const MotionState after = vexoinput::get_controller_motion_state(pad);
    EXPECT_EQ(after.last_gyro_time, 120u);
    EXPECT_EQ(after.window.count, before.window.count);
    EXPECT_EQ(after.threshold, before.threshold);
    expect_vec(after.calibrated_gyro, before.calibrated_gyro, 0.0f);
    vexoinput::poll_devices();
    // The zero gyro sample repeats 0.1, so the poll latches two samples of 0.1 rad/s in degrees,
    // about 11.459.
    EXPECT_NEAR(latched().x, 2.0f * 0.1f * 57.29578f, 1e-3f);
}

TEST_F(Motion, AccelerometerReadingsAreInG) {
    // Divided by 9.80665 m/s² per g: -9.80665 becomes -1 and 19.6133 becomes 2.
    vexoinput::on_sdl_event(sensor_event(SDL_SENSOR_ACCEL, {0.0f, -9.80665f, 19.6133f}, 1));
    expect_vec(vexoinput::get_controller_motion_state(pad).accelerometer, {0.0f, -1.0f, 2.0f});
}

TEST(MotionMath, PlayerSpaceTurns) {
    // With gravity straight down, a turn about y passes through unchanged.
    const vexoinput::MotionSum level = vexoinput::player_space_motion({0.0f, 90.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    EXPECT_FLOAT_EQ(level.x, 0.0f);
    EXPECT_FLOAT_EQ(level.y, 90.0f);
    const vexoinput::MotionSum relaxed = vexoinput::player_space_motion({2.0f, 30.0f, 40.0f}, {0.0f, 0.1f, 0.0f});
    EXPECT_FLOAT_EQ(relaxed.x, 2.0f);
    // The part about gravity is the dot product 30 × 0.1 = 3 with its sign flipped. 1.41 × 3 =
    // 4.23 is far below the turn's length of about 50, so y = -4.23.
    EXPECT_FLOAT_EQ(relaxed.y, -1.41f * 3.0f) << "the smaller of the turn and 1.41 times its part about gravity";
}

// Samples of a controller lying still, two alternating readings 0.1 apart on every gyroscope axis.
void lie_still(MotionState& state, int samples, Vec3 accel = {0.0f, -1.0f, 0.0f}) {
    for (int sample = 0; sample < samples; ++sample) {
        // Keyed on window.count rather than the loop index, so consecutive calls continue the same
        // pattern.
        const float wobble = (state.window.count % 2 == 0) ? 0.0f : 0.1f;
        vexoinput::process_motion(state, {1.0f + wobble, 2.0f + wobble, -3.0f + wobble}, accel, sixty_fourth);
    }
}

TEST(MotionMath, ALyingControllerIsCalibratedAfterTwoSecondsAndThenEases) {
    MotionState state;
    lie_still(state, 31);
    // Before 32 samples the threshold grows by 0.1 per second from 1: 31 steps of 1/64 s give
    // about 1.0484.
    EXPECT_NEAR(state.threshold, 1.0f + 31 * 0.1f * sixty_fourth, 1e-5f) << "no spreads before half a second";
    // 127 samples in all, 1.984 s, one step short of 2 s.
    lie_still(state, 96);
    EXPECT_EQ(state.calibration.count, 0) << "still, but for less than 2 s";
    // The two alternating readings differ by 0.1, the smallest spread seen.
    EXPECT_NEAR(state.min_gyro_spread.x, 0.1f, 1e-6f);

    lie_still(state, 1);  // the window spans 2 s
    ASSERT_EQ(state.calibration.count, 1);
    const Vec3 mean = state.window.gyro_mean;
    expect_vec(state.calibration.bias_sum, mean, 0.0f);  // no confidence yet: the mean at once
    EXPECT_FLOAT_EQ(state.calibration.magnitude_sum, 1.0f);
    EXPECT_FLOAT_EQ(state.confidence, sixty_fourth);
    // The 128th sample came at an odd count, so it carries the 0.1 wobble: 1.1, 2.1 and -2.9.
    expect_vec(state.calibrated_gyro, {1.1f - mean.x, 2.1f - mean.y, -2.9f - mean.z});  // the 128th sample

    const Vec3 old_bias = state.calibration.bias_sum;
    lie_still(state, 1);
    const Vec3 new_mean = state.window.gyro_mean;
    // With confidence at one step, the exponent is -((2/64)/3)(1/64)/(0.1/64) ≈ -0.104, so keep ≈
    // 0.930 and the bias moves about 7% of the way to the new mean.
    const float keep = std::exp2(-(2.0f * sixty_fourth / 3.0f) * sixty_fourth / (0.1f * sixty_fourth));
    // Half-time 0.1 × confidence, lengthened by the ease-in.
    EXPECT_NEAR(state.calibration.bias_sum.x, new_mean.x + keep * (old_bias.x - new_mean.x), 1e-6f);
    EXPECT_NEAR(state.calibration.bias_sum.y, new_mean.y + keep * (old_bias.y - new_mean.y), 1e-6f);
    EXPECT_GT(std::abs(state.calibration.bias_sum.x - old_bias.x), 0.0f);
    // Confidence grows by one step per calibrated sample.
    EXPECT_FLOAT_EQ(state.confidence, 2.0f * sixty_fourth);
}

TEST(MotionMath, JoltsBeforeAndAfterTheCorrectionStarts) {
    MotionState early;
    // 40 samples make 0.625 s: past half a second but short of the two seconds calibration needs.
    lie_still(early, 40);
    const float threshold = early.threshold;
    // 50 rad/s on x is far above any still threshold.
    vexoinput::process_motion(early, {50.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, sixty_fourth);
    EXPECT_EQ(early.window.count, 0);
    // Before the correction starts, a jolt raises the threshold by one step's worth of 0.1 per
    // second, capped at 2.
    EXPECT_FLOAT_EQ(early.threshold, std::min(threshold + 0.1f * sixty_fourth, 2.0f));

    MotionState late;
    // 140 samples make about 2.19 s, long enough for still_time to start running.
    lie_still(late, 140);
    ASSERT_GT(late.still_time, 0.0f);
    const float late_threshold = late.threshold;
    vexoinput::process_motion(late, {50.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, sixty_fourth);
    EXPECT_EQ(late.window.count, 0);
    EXPECT_EQ(late.still_time, 0.0f);
    // After the correction starts, a jolt lowers the threshold by a full 0.1, floored at 1, and
    // resets still_time.
    EXPECT_FLOAT_EQ(late.threshold, std::max(late_threshold - 0.1f, 1.0f));
}

TEST(MotionMath, GravityTurnsWithTheGyroscopeAndSettlesOnTheAccelerometer) {
    MotionState state;
    state.gravity = {0.0f, -1.0f, 0.0f};
    // The gyro here is in degrees per second, so 90 over a step of 1 s is the quarter turn.
    vexoinput::update_gravity(state, {0.0f, 0.0f, 90.0f}, {}, 1.0f, 1.0f);
    expect_vec(state.gravity, {-1.0f, 0.0f, 0.0f});  // a quarter turn about z, taken back

    MotionState settling;
    // 200 steps pull gravity from zero onto the accelerometer's line, and it ends at unit length
    // although the acceleration has length 2.
    for (int step = 0; step < 200; ++step) vexoinput::update_gravity(settling, {}, {0.0f, 0.0f, 2.0f}, 1.0f, 0.1f);
    expect_vec(settling.gravity, {0.0f, 0.0f, -1.0f});  // against the acceleration, at the gravity length
}

}  // namespace
