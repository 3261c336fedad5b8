// Rumble: the duty accumulator, the mute conditions, the pak reset under the input lock,
// and pausing around scenes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "controller_fixture.hpp"

namespace controller_test {
namespace {

using Log = std::vector<std::string>;

// The duty threshold written into the game; strengths in these tests are fractions of it.
constexpr float threshold = 1.0f;
constexpr std::uint32_t controller_rumble_rec0 = c::record_of(0);

class ControllerRumbleTest : public ControllerTest {
protected:
    // Every test starts with the threshold set and the play state at 1, a state in which the
    // rumble update drives the motor.
    void SetUp() override {
        ControllerTest::SetUp();
        if (HasFatalFailure()) return;
        put_f32(c::duty_threshold, threshold);
        put_u32(c::play_state_word, 1);
        // The world lookup gets the port's listening point, which is recorded; any other list
        // lookup must pass zeros; the chosen strength goes back in float register 0.
        fake(game::req_float_update, [this](std::uint8_t*, MipsContext* ctx) {
            const bool world = arg(ctx, 0) == c::world_effects;
            log.push_back(std::string("strength ") + (world ? "world" : list_name(arg(ctx, 0))));
            if (world) world_point = {arg(ctx, 1), arg(ctx, 2), arg(ctx, 3)};
            else EXPECT_EQ((std::vector<std::uint32_t>{arg(ctx, 1), arg(ctx, 2), arg(ctx, 3)}),
                           (std::vector<std::uint32_t>{0, 0, 0}));
            vexo::set_fpr_f32(ctx, 0, world ? world_strength : own_strength);
        });
        // The motor fakes log per port by matching the pfs address in the record; any other
        // address logs nothing.
        fake(game::osMotorStart, [this](std::uint8_t*, MipsContext* ctx) { motor_call(ctx, "motor start"); });
        fake(game::osMotorStop, [this](std::uint8_t*, MipsContext* ctx) { motor_call(ctx, "motor stop"); });
        // The motor init fake hands out the queued answers in order and 0 once the queue is empty;
        // the stop test shows 0 leaving a working motor and a non-zero answer failing.
        fake(varkon::varkon_motor_init, [this](std::uint8_t*, MipsContext* ctx) {
            EXPECT_EQ(arg(ctx, 0), c::si_queue);
            log.push_back("motor init port" + std::to_string(arg(ctx, 2)));
            const std::int32_t answer = motor_init_answers.empty() ? 0 : motor_init_answers.front();
            if (!motor_init_answers.empty()) motor_init_answers.erase(motor_init_answers.begin());
            vexo::return_s32(ctx, answer);
        });
    }

    // Connected, motor ready and a request set are the three things the update needs before it
    // drives a motor.
    void ready_port0(std::uint32_t request) {
        connect(0);
        put_u32(controller_rumble_rec0 + c::motor_ready, 1);
        put_u32(controller_rumble_rec0 + c::rumble_request, request);
    }

    // The motor calls of `retraces` updates of port 0: 1 for a start, 0 for a stop.
    std::vector<int> pulses(int retraces) {
        std::vector<int> seen;
        for (int i = 0; i < retraces; ++i) {
            // Clearing the log first keeps each retrace's motor calls separate from what came
            // before.
            take_log();
            call(game::input_rumble_update, {controller_rumble_rec0});
            for (const std::string& entry : take_log()) {
                if (entry == "motor start port0") seen.push_back(1);
                if (entry == "motor stop port0") seen.push_back(0);
            }
        }
        return seen;
    }

    // Strengths the world and own lookups return; their sum becomes the record's rumble strength.
    float world_strength = 0.0f;
    float own_strength = 0.0f;
    // The three arguments of the last world lookup.
    std::vector<std::uint32_t> world_point;
    std::vector<std::int32_t> motor_init_answers;

private:
    // A motor call on a pfs that belongs to no record is not logged.
    void motor_call(MipsContext* ctx, const char* what) {
        for (std::uint32_t p = 0; p < c::ports; ++p)
            if (arg(ctx, 0) == c::record_of(p) + c::motor_pfs) log.push_back(std::string(what) + " port" + std::to_string(p));
    }
};

// With a quarter from the world and a quarter of its own, the strength is half the threshold, so
// the accumulator reaches the threshold every second retrace, starting with a stop.
TEST_F(ControllerRumbleTest, HalfTheThresholdStartsTheMotorEverySecondRetrace) {
    ready_port0(1);
    world_strength = threshold / 4;
    own_strength = threshold / 4;
    // The second listening word is 2.5f, whose bit pattern 0x40200000 reaches the world lookup as
    // its second argument.
    put_f32(controller_rumble_rec0 + c::listen_position + 4, 2.5f);
    EXPECT_EQ(pulses(6), (std::vector<int>{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(f32_at(controller_rumble_rec0 + c::rumble_strength), threshold / 2);
    EXPECT_EQ(world_point, (std::vector<std::uint32_t>{0, 0x40200000u, 0})) << "the port's listening position";

    take_log();
    call(game::input_rumble_update, {controller_rumble_rec0});
    // Within one update the port's ended entries are dropped first, then the world and own
    // strengths are read, then the motor is set.
    EXPECT_EQ(take_log(), (Log{"list drop ended port0", "strength world", "strength port0", "motor stop port0"}));
}

TEST_F(ControllerRumbleTest, AQuarterAndThreeQuartersFollowTheAccumulator) {
    struct Case {
        float strength;
        std::vector<int> expected;
    };
    // The rows add the strength each retrace and start once the sum reaches the threshold, then
    // take the threshold off: 0.75 gives 0.75 (stop), 1.5 (start, 0.5 left), 1.25 (start), 1.0
    // (start), then 0.75 (stop) again.
    const Case cases[] = {
        {0.25f, {0, 0, 0, 1, 0, 0, 0, 1}},
        {0.75f, {0, 1, 1, 1, 0, 1, 1, 1}},
        {1.0f, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.strength);
        ready_port0(1);
        // Zeroing the accumulator gives each case the same starting point.
        put_f32(controller_rumble_rec0 + c::rumble_accumulator, 0.0f);
        world_strength = k.strength;
        EXPECT_EQ(pulses(8), k.expected);
    }
}

// Each mute condition stops the motor and clears the strength at once, but leaves the accumulator
// as it was.
TEST_F(ControllerRumbleTest, NoStrengthKeepsTheAccumulatorAndStopsTheMotor) {
    struct Case {
        const char* name;
        std::uint32_t request;
        std::uint8_t mute_byte;
        std::uint32_t mute_word;
        std::uint32_t play_state;
    };
    const Case cases[] = {
        {"request off", 0, 0, 0, 1},
        {"mute byte", 1, 1, 0, 1},
        {"mute word", 1, 0, 1, 1},
        {"not playing", 1, 0, 0, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ready_port0(k.request);
        // A strength far above the threshold shows it is the condition, not the strength, that
        // stops the motor.
        world_strength = 5.0f;
        put_u8(c::mute_byte, k.mute_byte);
        put_u32(c::mute_word, k.mute_word);
        put_u32(c::play_state_word, k.play_state);
        put_f32(controller_rumble_rec0 + c::rumble_accumulator, 0.625f);
        take_log();
        call(game::input_rumble_update, {controller_rumble_rec0});
        EXPECT_EQ(take_log(), (Log{"list clear port0", "motor stop port0"}));
        EXPECT_EQ(f32_at(controller_rumble_rec0 + c::rumble_accumulator), 0.625f);
        EXPECT_EQ(f32_at(controller_rumble_rec0 + c::rumble_strength), 0.0f);
    }
}

// A connected port with a request but no ready motor gets no motor calls at all.
TEST_F(ControllerRumbleTest, APortWithoutAMotorIsNotDriven) {
    connect(0);
    put_u32(controller_rumble_rec0 + c::rumble_request, 1);
    world_strength = 5.0f;
    EXPECT_TRUE(pulses(3).empty());
}

// Stopping waits for the read in flight, then re-initialises the pak and stops the motor, all
// inside one lock hold.
TEST_F(ControllerRumbleTest, StopResetsThePakUnderTheLockAfterTheReadInFlight) {
    set_up_input();
    ready_port0(3);
    // A motor that is not ready is what makes the stop run the pak reset.
    put_u32(controller_rumble_rec0 + c::motor_ready, 0);
    put_f32(controller_rumble_rec0 + c::rumble_accumulator, 0.5f);
    put_u8(c::si_phase, c::phase_read);
    si_in_flight = true;
    call(game::input_rumble_stop, {controller_rumble_rec0});
    // The read in flight is collected before the pak is touched, and the lock is only given back
    // after the second motor init.
    EXPECT_EQ(take_log(), (Log{"take lock", "si done", "get pads", "list init port0 3", "motor init port0",
                               "motor stop port0", "motor stop port0", "motor init port0", "give lock"}));
    EXPECT_EQ(u32_at(controller_rumble_rec0 + c::motor_ready), 1u);
    EXPECT_EQ(u32_at(controller_rumble_rec0 + c::rumble_request), 0u);
    EXPECT_EQ(f32_at(controller_rumble_rec0 + c::rumble_accumulator), 0.0f);
    // Collecting the read leaves the SI phase idle, with no new read started.
    EXPECT_EQ(u8_at(c::si_phase), c::phase_idle);
    EXPECT_TRUE(lock_free);

    // No rumble pak: the second initialisation fails and the flag keeps its value.
    put_u32(controller_rumble_rec0 + c::motor_ready, 0);
    // The first init succeeds and the second answers 1, so motor_ready stays 0.
    motor_init_answers = {0, 1};
    call(game::input_rumble_stop, {controller_rumble_rec0});
    EXPECT_EQ(u32_at(controller_rumble_rec0 + c::motor_ready), 0u);
}

// Without a connected controller, or with input disabled, the stop leaves no log entries.
TEST_F(ControllerRumbleTest, StopDoesNothingWithoutAControllerOrWhileInputIsOff) {
    set_up_input();
    call(game::input_rumble_stop, {controller_rumble_rec0});  // not connected
    connect(0);
    put_u8(c::enabled, 0);
    call(game::input_rumble_stop, {controller_rumble_rec0});
    EXPECT_TRUE(take_log().empty());
}

TEST_F(ControllerRumbleTest, RequestsForAllPorts) {
    set_up_input();
    connect(0);
    connect(2);
    // A non-zero request is only stored, on every port, connected or not, with no lock and no log.
    call(game::input_rumble_req_a, {7});
    EXPECT_TRUE(take_log().empty());
    for (std::uint32_t p = 0; p < 4; ++p) EXPECT_EQ(u32_at(c::record_of(p) + c::rumble_request), 7u);

    // A zero request stops each connected port under its own lock hold, then clears the world list
    // last.
    call(game::input_rumble_req_a, {0});
    const Log log_after = take_log();
    EXPECT_EQ(std::count(log_after.begin(), log_after.end(), "take lock"), 2) << "the two connected ports";
    EXPECT_EQ(log_after.back(), "list clear world");
    for (std::uint32_t p = 0; p < 4; ++p) EXPECT_EQ(u32_at(c::record_of(p) + c::rumble_request), 0u);
    // Stopping port 0 re-initialised its pak, which left the motor ready.
    EXPECT_EQ(u32_at(controller_rumble_rec0 + c::motor_ready), 1u);
}

TEST_F(ControllerRumbleTest, PauseKeepsTheRequestsUntilResume) {
    set_up_input();
    // Resume only acts after a pause.
    call(game::input_rumble_resume);
    EXPECT_TRUE(take_log().empty()) << "resume without a pause";

    connect(1);
    // Distinct requests per port let the resume check that each one comes back.
    for (std::uint32_t p = 0; p < 4; ++p) put_u32(c::record_of(p) + c::rumble_request, p + 10);
    call(game::input_rumble_pause);
    // Pause answers 1 and records that it is paused, so the later resume knows what to restore.
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(c::rumble_paused), 1u);
    EXPECT_EQ(take_log().front(), "list clear world");
    EXPECT_EQ(u32_at(c::record_of(1) + c::rumble_request), 0u) << "stopped";
    EXPECT_EQ(u32_at(c::record_of(3) + c::rumble_request), 13u) << "no controller: untouched";

    call(game::input_rumble_resume);
    // Resume puts back every port's saved request and clears the paused flag.
    for (std::uint32_t p = 0; p < 4; ++p) EXPECT_EQ(u32_at(c::record_of(p) + c::rumble_request), p + 10);
    EXPECT_EQ(u32_at(c::rumble_paused), 0u);
    EXPECT_EQ(take_log().back(), "list clear world");
}

}  // namespace
}  // namespace controller_test
