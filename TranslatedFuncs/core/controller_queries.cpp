// Controller port queries, pak watching, the latched-word accessors and the small bit
// helpers beside them.

#include "../support/abi.hpp"
#include "controller_records.hpp"
#include "game/functions.hpp"
#include "ostrel/records/controllers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace c = controller;
using vexo::arg_u32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::return_s32;

constexpr std::uint32_t button_a = 0x8000;
constexpr std::uint32_t button_b = 0x4000;
constexpr std::uint32_t button_start = 0x1000;
constexpr std::uint32_t confirm_buttons = button_a | button_b | button_start;
// The nav masks are tested against latched_repeated, so they fire on the press and then on each
// auto-repeat.
constexpr std::uint32_t nav_left = c::stick_x_low | 0x0200 | 0x0002;          // stick, D-pad, C
constexpr std::uint32_t nav_right = c::stick_x_high | 0x0100 | 0x0001;
constexpr std::uint32_t nav_up = c::stick_y_low | 0x0800 | 0x0008;
constexpr std::uint32_t nav_down = c::stick_y_high | 0x0400 | 0x0004;

std::uint8_t status_byte(const std::uint8_t* rdram, std::uint32_t port, std::uint32_t field) {
    // This indexes the status array filled by the last osContGetQuery.
    return load_u8(rdram, c::statuses + ostrel::cont_status::size * port + field);
}

bool connected(const std::uint8_t* rdram, std::int32_t port) {
    // The answer comes from the last query's error bits, not from the record's connected word.
    return (status_byte(rdram, static_cast<std::uint32_t>(port), ostrel::cont_status::error) &
            ostrel::cont_error_no_response) == 0;
}

bool watched(const std::uint8_t* rdram, std::uint32_t port) { return load_u8(rdram, c::watched + port) != 0; }

void set_watch_flags(std::uint8_t* rdram, std::uint8_t value) {
    for (std::uint32_t p = 0; p < c::ports; ++p) vexo::store_u8(rdram, c::watched + p, value);
}

// v0 = the latched word at `offset` of the record in a0, masked.
void latched_test(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t offset, std::uint32_t mask) {
    return_s32(ctx, static_cast<std::int32_t>(load_u32(rdram, arg_u32(ctx, 0) + offset) & mask));
}

void latched_any(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t offset, std::uint32_t mask) {
    // The result is normalised to 0 or 1.
    return_s32(ctx, (load_u32(rdram, arg_u32(ctx, 0) + offset) & mask) != 0 ? 1 : 0);
}

void pak_event(std::uint8_t* rdram, MipsContext* ctx, bool take) {
    const std::uint32_t port = arg_u32(ctx, 0);
    // An unwatched port reports 0 and leaves its event word untouched.
    if (!watched(rdram, port)) {
        return_s32(ctx, 0);
        return;
    }
    const std::uint32_t event = c::pak_event + 4 * port;
    return_s32(ctx, static_cast<std::int32_t>(load_u32(rdram, event)));
    // A take clears the event after reading it, so each insertion is reported once; a peek leaves
    // it in place.
    if (take) vexo::store_u32(rdram, event, 0);
}

}  // namespace

GAME_FUNCTION(input_port_connected) { return_s32(ctx, connected(rdram, static_cast<std::int32_t>(arg_u32(ctx, 0)))); }

GAME_FUNCTION(input_port_pak_present) {
    // v0 is the masked status bit itself, not 0 or 1.
    return_s32(ctx, status_byte(rdram, arg_u32(ctx, 0), ostrel::cont_status::status) & ostrel::cont_status_pak_plugged);
}

GAME_FUNCTION(input_any_connected) {
    for (std::int32_t p = 0; p < static_cast<std::int32_t>(c::ports); ++p) {
        if (connected(rdram, p)) {
            return_s32(ctx, 1);
            return;
        }
    }
    return_s32(ctx, 0);
}

GAME_FUNCTION(input_count_connected) {
    std::int32_t count = 0;
    for (std::int32_t p = 0; p < static_cast<std::int32_t>(c::ports); ++p) count += connected(rdram, p) ? 1 : 0;
    return_s32(ctx, count);
}

// a0 n: the port at which the count of connected ports reaches n + 1, or -1. Port 0 is
// taken as is for n = -1 when it has no controller, as the game's loop does.
GAME_FUNCTION(input_nth_connected_port) {
    const auto n = static_cast<std::int32_t>(arg_u32(ctx, 0));
    // Example: with ports 0 and 2 connected and n = 1, seen is 1 at port 0, and 2 at port 2, which
    // is returned.
    std::int32_t seen = connected(rdram, 0) ? 1 : 0;
    if (seen == n + 1) {
        return_s32(ctx, 0);
        return;
    }
    for (std::int32_t p = 1; p < static_cast<std::int32_t>(c::ports); ++p) {
        if (!connected(rdram, p)) continue;
        if (++seen == n + 1) {
            return_s32(ctx, p);
            return;
        }
    }
    return_s32(ctx, -1);
}

GAME_FUNCTION(input_next_connected_port) {
    const auto from = static_cast<std::int32_t>(arg_u32(ctx, 0));
    // A from of -1 starts the search at port 0.
    for (std::int32_t p = from + 1; p < static_cast<std::int32_t>(c::ports); ++p) {
        if (connected(rdram, p)) {
            return_s32(ctx, p);
            return;
        }
    }
    return_s32(ctx, -1);
}

GAME_FUNCTION(input_prev_connected_port) {
    const auto from = static_cast<std::int32_t>(arg_u32(ctx, 0));
    // A negative from searches downward from the last port; otherwise the search starts just below
    // from.
    for (std::int32_t p = (from < 0 ? static_cast<std::int32_t>(c::ports) : from) - 1; p >= 0; --p) {
        if (connected(rdram, p)) {
            return_s32(ctx, p);
            return;
        }
    }
    return_s32(ctx, -1);
}

GAME_FUNCTION(input_port_watched) { return_s32(ctx, load_u8(rdram, c::watched + arg_u32(ctx, 0))); }
GAME_FUNCTION(input_watch_port) { vexo::store_u8(rdram, c::watched + arg_u32(ctx, 0), 1); }
GAME_FUNCTION(input_unwatch_port) { vexo::store_u8(rdram, c::watched + arg_u32(ctx, 0), 0); }
GAME_FUNCTION(input_watch_all) { set_watch_flags(rdram, 1); }
GAME_FUNCTION(input_unwatch_all) { set_watch_flags(rdram, 0); }

GAME_FUNCTION(input_any_port_watched) {
    bool any = false;
    // Every port is checked; the OR keeps any true result.
    for (std::uint32_t p = 0; p < c::ports; ++p) any = any || watched(rdram, p);
    return_s32(ctx, any ? 1 : 0);
}

GAME_FUNCTION(input_take_pak_event) { pak_event(rdram, ctx, true); }
GAME_FUNCTION(input_peek_pak_event) { pak_event(rdram, ctx, false); }

// a0 port mask (bits 0..3): the OR of the selected ports' latched buttons.
GAME_FUNCTION(input_buttons_of_mask) {
    // Example: a mask of 0b0101 ORs the latched buttons of ports 0 and 2; bits at or above
    // c::ports are ignored.
    const std::uint32_t mask = arg_u32(ctx, 0);
    std::uint32_t buttons = 0;
    for (std::uint32_t p = 0; p < c::ports; ++p) {
        if (mask & (1u << p)) buttons |= load_u32(rdram, c::record_of(p) + c::latched_buttons);
    }
    return_s32(ctx, static_cast<std::int32_t>(buttons));
}

GAME_FUNCTION(input_pressed_start) { latched_test(rdram, ctx, c::latched_pressed, button_start); }
// This gives the same result as input_pressed_start.
GAME_FUNCTION(input_pressed_start_b) { latched_test(rdram, ctx, c::latched_pressed, button_start); }
// Any of A, B or Start counts as a confirm, reported as 0 or 1.
GAME_FUNCTION(input_pressed_confirm) { latched_any(rdram, ctx, c::latched_pressed, confirm_buttons); }
GAME_FUNCTION(input_pressed_b) { latched_test(rdram, ctx, c::latched_pressed, button_b); }
// This gives the same result as input_pressed_b.
GAME_FUNCTION(input_pressed_b_b) { latched_test(rdram, ctx, c::latched_pressed, button_b); }
GAME_FUNCTION(input_pressed_a) { latched_test(rdram, ctx, c::latched_pressed, button_a); }
GAME_FUNCTION(input_nav_left) { latched_any(rdram, ctx, c::latched_repeated, nav_left); }
GAME_FUNCTION(input_nav_right) { latched_any(rdram, ctx, c::latched_repeated, nav_right); }
GAME_FUNCTION(input_nav_up) { latched_any(rdram, ctx, c::latched_repeated, nav_up); }
GAME_FUNCTION(input_nav_down) { latched_any(rdram, ctx, c::latched_repeated, nav_down); }

// These two return 0; the six that follow leave v0 as it was.
GAME_FUNCTION(input_return_zero) { return_s32(ctx, 0); }
GAME_FUNCTION(input_stub) { return_s32(ctx, 0); }
GAME_FUNCTION(input_stub_a) {}
GAME_FUNCTION(input_stub_b) {}
GAME_FUNCTION(input_stub_c) {}
GAME_FUNCTION(input_stub_d) {}
GAME_FUNCTION(input_stub_e) {}
GAME_FUNCTION(input_stub_f) {}

}  // namespace game
