// Controller set-up: the ports that answer, the five controller records with their request
// pools, the lock left free and the input layer enabled; leaving a running game for the
// front end returns the requests and runs the front end's start routine.

#include <cstdint>
#include <string>
#include <vector>

#include "core/controller_records.hpp"
#include "core/list_records.hpp"
#include "game/functions.hpp"
#include "ostrel/messages.hpp"
#include "ostrel/records/controllers.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"
#include "world/large_records.hpp"

namespace controller_setup_test {

namespace c = game::controller;
namespace il = game::intrusive_list;

constexpr std::uint32_t play_flag = 0x80125224;
constexpr std::uint32_t front_end_start = 0x004181B4;

// Fixture that fakes the OS routines input_init reaches, records each fake call in `log` so the
// order can be checked, and lets each test choose which ports answer through the `connected`
// bitmask.
class ControllerSetupTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (HasFatalFailure()) return;
        // Writes one error byte per port into the status array passed as the third argument: 0
        // when the port's bit is set in `connected`, no-response otherwise. It then stores the
        // whole mask at cont_pattern. With 0b1010, ports 1 and 3 get 0, ports 0 and 2 get
        // no-response, and the pattern byte is 0x0A.
        fake(game::osContInit, [this](std::uint8_t* r, MipsContext* ctx) {
            log.push_back("cont init");
            EXPECT_EQ(vexo::arg_u32(ctx, 0), c::si_queue);
            EXPECT_EQ(vexo::arg_u32(ctx, 1), c::cont_pattern);
            const std::uint32_t statuses = vexo::arg_u32(ctx, 2);
            for (std::uint32_t p = 0; p < c::ports; ++p) {
                const bool present = (connected >> p) & 1;
                vexo::store_u8(r, statuses + ostrel::cont_status::size * p + ostrel::cont_status::error,
                               present ? 0 : ostrel::cont_error_no_response);
            }
            vexo::store_u8(r, c::cont_pattern, static_cast<std::uint8_t>(connected));
        });
        // Logs the event number so the test can see that the event is registered on the SI queue
        // before the controllers are initialised.
        fake(game::osSetEventMesg, [this](std::uint8_t*, MipsContext* ctx) {
            log.push_back("event " + std::to_string(vexo::arg_u32(ctx, 0)));
            EXPECT_EQ(vexo::arg_u32(ctx, 1), c::si_queue);
        });
        // Returns a fixed priority of 10 so any priority read during set-up gets a defined value.
        fake(game::osGetThreadPri, [](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, 10); });
        // The send must go to the lock queue with message 0 and the blocking flag; returning 0
        // reports success, and the log entry shows that it comes last.
        fake(game::osSendMesg, [this](std::uint8_t*, MipsContext* ctx) {
            log.push_back("send");
            EXPECT_EQ(vexo::arg_u32(ctx, 0), c::lock_queue);
            EXPECT_EQ(vexo::arg_u32(ctx, 1), 0u);
            EXPECT_EQ(vexo::arg_u32(ctx, 2), ostrel::mesg_block);
            vexo::return_s32(ctx, 0);
        });
    }

    // Run-time leftovers a previous boot could have left, which the set-up must clear.
    void dirty_records() {
        // Records 0 to ports inclusive are filled with 0xA5A5A5A5, so a field the set-up does not
        // write can be told apart from one it zeroes.
        for (std::uint32_t k = 0; k <= c::ports; ++k)
            for (std::uint32_t i = 0; i < c::size; i += 4) put_u32(c::record_of(k) + i, 0xA5A5A5A5);
        // Non-zero pak flags and watched bytes, so the test can see each one cleared.
        for (std::uint32_t p = 0; p < c::ports; ++p) {
            put_u32(c::pak_event + 4 * p, 7);
            put_u32(c::pak_removed + 4 * p, 7);
            put_u32(c::pak_present + 4 * p, 7);
            put_u8(c::watched + p, 1);
        }
    }

    // Reads the count word of an intrusive list header at the given address.
    std::uint32_t list_count(std::uint32_t list) { return u32_at(list + il::count); }

    // Bit p set means port p answers the fake osContInit; 0 means no port answers.
    unsigned connected = 0;
    std::vector<std::string> log;
};

// Ports 1 and 3 answer, so there are two controllers and the lowest answering port, 1, becomes the
// first port.
TEST_F(ControllerSetupTest, PortsOneAndThreeGiveTwoControllersAndFirstPortOne) {
    connected = 0b1010;
    dirty_records();
    call(game::input_init);
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u8_at(c::connected_count), 2);
    EXPECT_EQ(u16_at(c::first_port), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"event 5", "cont init", "send"}));
    // The lock-holder priority is set to all ones.
    EXPECT_EQ(u32_at(c::lock_holder_priority), 0xFFFFFFFFu);
    EXPECT_EQ(u8_at(c::si_phase), c::phase_idle);
    EXPECT_EQ(u8_at(c::enabled), 1);
    EXPECT_EQ(u32_at(c::first_scan), 1u);
    // The world request pool goes wholly onto its list, with the first request node at the head.
    EXPECT_EQ(list_count(c::world_effects), c::request_node_count);
    EXPECT_EQ(u32_at(c::world_effects + il::head), c::request_nodes);

    for (std::uint32_t p = 0; p < c::ports; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(u32_at(c::pak_event + 4 * p), 0u);
        EXPECT_EQ(u32_at(c::pak_removed + 4 * p), 0u);
        EXPECT_EQ(u32_at(c::pak_present + 4 * p), 0u);
        EXPECT_EQ(u8_at(c::watched + p), 0);
    }
    // The loop includes record index `ports`, which no port sets, so only records 1 and 3 are
    // marked connected. Every record gets its own index as its port byte.
    for (std::uint32_t k = 0; k <= c::ports; ++k) {
        SCOPED_TRACE(k);
        const std::uint32_t rec = c::record_of(k);
        EXPECT_EQ(u32_at(rec + c::connected), (k == 1 || k == 3) ? 1u : 0u);
        EXPECT_EQ(u8_at(rec + c::port), k);
        // Each of the 32 counters starts at 0x3000.
        for (std::uint32_t bit = 0; bit < 32; ++bit) EXPECT_EQ(u32_at(rec + c::counters + 4 * bit), 0x00003000u);
        for (std::uint32_t field : {c::listen_position, c::previous_buttons, c::buttons, c::pressed, c::short_released,
                                    c::double_pressed, c::repeated, c::stick_x, c::motor_ready, c::rumble_request,
                                    c::rumble_strength, c::rumble_accumulator, c::detect_cleared})
            EXPECT_EQ(u32_at(rec + field), 0u) << field;
        // Each record's effect list holds all of its own effect nodes, with the head at that
        // record's first node.
        EXPECT_EQ(list_count(rec + c::effect_list), c::effect_node_count);
        EXPECT_EQ(u32_at(rec + c::effect_list + il::head), rec + c::effect_nodes);
        // The run-time fields the input layer fills are left alone.
        EXPECT_EQ(u32_at(rec + c::latched_buttons), 0xA5A5A5A5u);
    }
}

// No port answers, so the result, the 16-bit first port and the count all report none, yet the
// input layer is still enabled.
TEST_F(ControllerSetupTest, NoControllerGivesMinusOne) {
    dirty_records();
    call(game::input_init);
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
    EXPECT_EQ(u8_at(c::connected_count), 0);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(c::first_port)), -1);
    for (std::uint32_t k = 0; k <= c::ports; ++k) EXPECT_EQ(u32_at(c::record_of(k) + c::connected), 0u) << k;
    EXPECT_EQ(u8_at(c::enabled), 1);
}

TEST_F(ControllerSetupTest, PortRecordAnswersItsConnectedFlag) {
    connected = 0b0001;
    // Runs the fake directly so the status array at c::statuses shows only port 0 answering.
    // input_port_init then reads that array and returns 1 for port 0 and 0 for port 2.
    call(game::osContInit, {static_cast<std::int64_t>(c::si_queue), c::cont_pattern, c::statuses});
    call(game::input_port_init, {c::record_of(0), 0});
    EXPECT_EQ(v0(), 1u);
    call(game::input_port_init, {c::record_of(2), 2});
    EXPECT_EQ(v0(), 0u);
}

// The expected sequence is rumble off for port 0, the world requests returned, the player requests
// released from the large-record holder, and then the front end started.
TEST_F(ControllerSetupTest, LeavingTheGameReturnsTheRequestsAndRunsTheFrontEndStart) {
    std::vector<std::string> calls;
    fake(game::input_rumble_req_a, [&](std::uint8_t*, MipsContext* ctx) {
        calls.push_back("rumble off " + std::to_string(vexo::arg_u32(ctx, 0)));
    });
    fake(game::req_list_c, [&](std::uint8_t*, MipsContext* ctx) {
        EXPECT_EQ(vexo::arg_u32(ctx, 0), c::world_effects);
        calls.push_back("requests back");
    });
    fake(game::bigrec_list_release_requests, [&](std::uint8_t*, MipsContext* ctx) {
        EXPECT_EQ(vexo::arg_u32(ctx, 0), game::bigrec::holder);
        calls.push_back("player requests back");
    });
    // Faked by address. It checks that the play flag is already 0 when the front end starts.
    fake_at(front_end_start, [&](std::uint8_t* r, MipsContext*) {
        EXPECT_EQ(vexo::load_u32(r, play_flag), 0u);
        calls.push_back("front end");
    });
    // The flag is set to 1 first, so the check inside the front-end fake proves that the exit
    // clears it.
    put_u32(play_flag, 1);
    call(game::input_quiesce_and_exit, {0x8013D8C0});
    EXPECT_EQ(calls, (std::vector<std::string>{"rumble off 0", "requests back", "player requests back", "front end"}));
}

}  // namespace controller_setup_test
