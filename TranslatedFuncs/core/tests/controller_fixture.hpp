/*
 * Test fixture for the controller code. It seeds RDRAM with stick thresholds and per-port records,
 * then replaces the SI, lock and effect-list calls with fakes. The fakes model the input lock as a
 * queue holding one message and allow only one SI operation at a time. Each call is recorded as a
 * string in log, which tests read and empty with take_log. Pad values and query statuses come from
 * the pads, status_flags and status_error arrays. Call set_up_input before code that takes the
 * lock, because lock_free starts false.
 */
#pragma once
// Fixture for the controller tests: the SI calls, the input lock, the effect lists and the
// motor calls are fakes that log what the game code asked for; pads and statuses come
// from the test.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../controller_records.hpp"
#include "game/functions.hpp"
#include "ostrel/controllers.hpp"
#include "ostrel/records/controllers.hpp"
#include "small_glue.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace controller_test {

namespace c = game::controller;

// One port's pad as the read-data fake writes it; x and y are stored as raw bytes.
struct Pad {
    std::uint16_t buttons = 0;
    std::int8_t x = 0;
    std::int8_t y = 0;
};

// Returned by every osGetThreadPri call.
inline constexpr std::int32_t holder_priority = 42;
inline constexpr float special_x = 5.0f;
inline constexpr float special_y = -6.0f;
inline constexpr float lower_x = -70.0f;
inline constexpr float lower_y = -71.0f;
inline constexpr float upper_x = 70.0f;
inline constexpr float upper_y = 72.0f;

class ControllerTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (HasFatalFailure()) return;
        // Thresholds are stored as doubles and their paired coordinates as floats; tests compare
        // results against these same float constants.
        put_f64(c::combined_stick_scale, 0.5);
        put_f64(c::stick_special, 80.0);
        put_f32(c::stick_special_x, special_x);
        put_f32(c::stick_special_y, special_y);
        put_f64(c::stick_lower, -70.0);
        put_f32(c::stick_lower_x, lower_x);
        put_f32(c::stick_lower_y, lower_y);
        put_f64(c::stick_upper, 70.0);
        put_f32(c::stick_upper_x, upper_x);
        put_f32(c::stick_upper_y, upper_y);
        put_u8(c::enabled, 1);
        put_u32(c::lock_holder_priority, 0xFFFFFFFFu);
        // Each port record gets its own index, and every port starts with a no-response error, so
        // no port is present until connect().
        for (std::uint32_t p = 0; p < c::ports; ++p) {
            put_u8(c::record_of(p) + c::port, static_cast<std::uint8_t>(p));
            status_error[p] = ostrel::cont_error_no_response;
        }
        // The combined record gets port byte 4, after the per-port indices.
        put_u8(c::combined + c::port, 4);
        install_fakes();
    }

    void install_fakes() {
        // A take of a held lock returns -1 only when the call is non-blocking (third argument 0);
        // a blocking take fails the test. Any other queue must be the SI queue with an operation
        // in flight, and receiving from it ends that operation.
        fake(game::osRecvMesg, [this](std::uint8_t*, MipsContext* ctx) {
            const std::uint32_t mq = arg(ctx, 0);
            if (mq == c::lock_queue) {
                if (!lock_free) {
                    ASSERT_EQ(arg(ctx, 2), 0u) << "a blocking take of a held lock never returns";
                    vexo::return_s32(ctx, -1);
                    return;
                }
                lock_free = false;
                log.push_back("take lock");
            } else {
                ASSERT_EQ(mq, c::si_queue);
                ASSERT_TRUE(si_in_flight) << "waiting for an SI event nobody will send";
                si_in_flight = false;
                log.push_back("si done");
            }
            vexo::return_s32(ctx, 0);
        });
        // Only the lock may be given back, and only while it is held.
        fake(game::osSendMesg, [this](std::uint8_t*, MipsContext* ctx) {
            ASSERT_EQ(arg(ctx, 0), c::lock_queue);
            ASSERT_FALSE(lock_free) << "the lock queue holds one message";
            lock_free = true;
            log.push_back("give lock");
            vexo::return_s32(ctx, 0);
        });
        fake(game::osGetThreadPri, [](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, holder_priority); });
        // Both start calls go through start_si, so a read and a query cannot overlap.
        fake(game::osContStartReadData, [this](std::uint8_t*, MipsContext* ctx) { start_si(ctx, "start read"); });
        fake(game::osContStartQuery, [this](std::uint8_t*, MipsContext* ctx) { start_si(ctx, "start query"); });
        // Writes each port's pad into the array at the first argument, with a stride of
        // cont_pad::size.
        fake(game::osContGetReadData, [this](std::uint8_t* mem, MipsContext* ctx) {
            for (std::uint32_t p = 0; p < c::ports; ++p) {
                const std::uint32_t pad = arg(ctx, 0) + ostrel::cont_pad::size * p;
                vexo::store_u16(mem, pad + ostrel::cont_pad::button, pads[p].buttons);
                vexo::store_u8(mem, pad + ostrel::cont_pad::stick_x, static_cast<std::uint8_t>(pads[p].x));
                vexo::store_u8(mem, pad + ostrel::cont_pad::stick_y, static_cast<std::uint8_t>(pads[p].y));
            }
            log.push_back("get pads");
        });
        fake(game::osContGetQuery, [this](std::uint8_t* mem, MipsContext* ctx) {
            for (std::uint32_t p = 0; p < c::ports; ++p) {
                const std::uint32_t status = arg(ctx, 0) + ostrel::cont_status::size * p;
                vexo::store_u8(mem, status + ostrel::cont_status::status, status_flags[p]);
                vexo::store_u8(mem, status + ostrel::cont_status::error, status_error[p]);
            }
            log.push_back("get query");
        });
        // req_list_a's log entry also includes its third argument.
        fake(game::req_list_a, [this](std::uint8_t*, MipsContext* ctx) {
            log.push_back("list init " + list_name(arg(ctx, 0)) + " " + std::to_string(arg(ctx, 2)));
        });
        fake(game::req_list_b, [this](std::uint8_t*, MipsContext* ctx) { log.push_back("list drop ended " + list_name(arg(ctx, 0))); });
        fake(game::req_list_c, [this](std::uint8_t*, MipsContext* ctx) { log.push_back("list clear " + list_name(arg(ctx, 0))); });
    }

    // Puts the statuses in RDRAM as a finished query leaves them.
    void write_statuses() {
        // Writes the same bytes osContGetQuery would, for tests that skip the query.
        for (std::uint32_t p = 0; p < c::ports; ++p) {
            put_u8(c::statuses + ostrel::cont_status::size * p + ostrel::cont_status::status, status_flags[p]);
            put_u8(c::statuses + ostrel::cont_status::size * p + ostrel::cont_status::error, status_error[p]);
        }
    }

    // Controller set-up as the section-1 start-up leaves it: lock free, nothing pending.
    void set_up_input() {
        lock_free = true;
        put_u8(c::si_phase, c::phase_idle);
        put_u32(c::first_scan, 1);
    }

    // Clearing the error lets a query report the port, and the record is marked connected.
    void connect(std::uint32_t port) {
        status_error[port] = 0;
        put_u32(c::record_of(port) + c::connected, 1);
    }

    static std::uint32_t arg(const MipsContext* ctx, unsigned n) { return vexo::arg_u32(ctx, n); }

    static std::string list_name(std::uint32_t list) {
        if (list == c::world_effects) return "world";
        for (std::uint32_t p = 0; p < c::ports; ++p)
            if (list == c::record_of(p) + c::effect_list) return "port" + std::to_string(p);
        return "unknown";
    }

    // Swapping leaves log empty, so the next call returns only newer entries.
    std::vector<std::string> take_log() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    std::array<Pad, 4> pads{};
    std::array<std::uint8_t, 4> status_flags{};
    std::array<std::uint8_t, 4> status_error{};
    bool lock_free = false;
    bool si_in_flight = false;
    std::vector<std::string> log;

private:
    void start_si(MipsContext* ctx, const char* what) {
        ASSERT_EQ(arg(ctx, 0), c::si_queue);
        ASSERT_FALSE(si_in_flight) << "one SI operation at a time";
        si_in_flight = true;
        log.push_back(what);
    }
};

}  // namespace controller_test
