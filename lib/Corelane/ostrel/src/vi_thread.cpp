/*
 * Drives the emulated video interface from its own thread: each pass sleeps until the next
 * retrace, which falls 60 times a second scaled by the speed multiplier, then runs one tick. A
 * tick pushes the registers built on the previous tick to the screen, turns the pending VI state
 * into new registers and swaps it in under the event-state mutex. Once the game has started, it
 * posts the VI message every retrace_count ticks and the AI registration every tick. Before that,
 * it feeds a placeholder mode and two alternating placeholder framebuffers so the screen keeps
 * updating.
 */
#include <cstring>

#include "event_state.hpp"
#include "ostrel/address.hpp"
#include "ostrel/callbacks.hpp"
#include "ostrel/events.hpp"
#include "ostrel/gfx.hpp"
#include "ostrel/threads.hpp"
#include "ostrel/time.hpp"
#include "platform/signal_stack.hpp"
#include "platform/time.hpp"
#include "vexo/lifecycle.hpp"

namespace ostrel {

namespace {

constexpr std::uint64_t retraces_per_second = 60;
// vi_deadline drops a deadline this far ahead in favour of now, so the thread never sleeps for two
// seconds or more.
constexpr std::uint64_t max_deadline_ahead_ns = 2'000'000'000;

// The console's standard NTSC low-resolution, anti-aliased, non-interlaced 16-bit mode,
// word for word as an OSViMode record sits in RDRAM (the type byte is the top byte of
// the first word).
constexpr std::uint32_t placeholder_mode_words[vi_mode::size / 4] = {
    2u << 24, 0x311E, 320,        0x03E52239, 0x20D, 0xC15, 0x0C150C15, 0x006C02EC, 0x200, 0,  // type, registers
    0x280,    0x400,  0x002501FF, 0x000E0204, 2,                                               // field 0
    0x280,    0x400,  0x002501FF, 0x000E0204, 2,                                               // field 1
};

// Reads one 32-bit word of a mode record through memcpy, so the offset needs no alignment and the
// bytes are taken as a host-order integer.
std::uint32_t mode_word(const std::uint8_t* mode, std::uint32_t offset) {
    std::uint32_t value;
    std::memcpy(&value, mode + offset, sizeof value);
    return value;
}

// Builds the register set from a mode record, the control word and the framebuffer. Every
// per-field value comes from the first field block.
ViRegs compute_regs(const ViState& state) {
    const std::uint8_t* mode = state.mode;
    const std::uint32_t field = vi_mode::fields;  // always field 0
    ViRegs regs{};
    regs[vi_status] = state.control;
    regs[vi_origin] = virtual_to_physical(state.framebuffer) + mode_word(mode, field + vi_mode::field_origin);
    regs[vi_width] = mode_word(mode, vi_mode::width);
    regs[vi_intr] = mode_word(mode, field + vi_mode::field_v_intr);
    regs[vi_burst] = mode_word(mode, vi_mode::burst);
    regs[vi_v_sync] = mode_word(mode, vi_mode::v_sync);
    regs[vi_h_sync] = mode_word(mode, vi_mode::h_sync);
    regs[vi_leap] = mode_word(mode, vi_mode::leap);
    // With the black flag set, the horizontal start is 0. Every other register still comes from
    // the mode.
    regs[vi_h_start] = (state.flags & vi_flag_black) ? 0 : mode_word(mode, vi_mode::h_start);
    regs[vi_v_start] = mode_word(mode, field + vi_mode::field_v_start);
    regs[vi_v_burst] = mode_word(mode, field + vi_mode::field_v_burst);
    regs[vi_x_scale] = mode_word(mode, vi_mode::x_scale);
    regs[vi_y_scale] = mode_word(mode, field + vi_mode::field_y_scale);
    return regs;
}

}  // namespace

const std::uint8_t* placeholder_vi_mode() { return reinterpret_cast<const std::uint8_t*>(placeholder_mode_words); }

// At speed 1, tick n falls n/60 s after the start. Tick 31 gives 31 000 000 / 60 = 516 666 µs, so
// the deadline is start_ns + 516 666 000.
std::uint64_t vi_deadline(std::uint64_t tick_count, std::uint64_t start_ns, std::uint64_t now_ns) {
    const std::uint64_t target_us = tick_count * 1'000'000 / (retraces_per_second * get_speed_multiplier());
    const std::uint64_t deadline = start_ns + target_us * 1000;
    return deadline >= now_ns + max_deadline_ahead_ns ? now_ns : deadline;
}

// Counts the ticks already due and adds one for the next. For example, 0.5 s since the start gives
// 60 x 0.5 = 30, so 31.
std::uint64_t vi_tick_count(std::uint64_t ns_since_start) {
    return retraces_per_second * get_speed_multiplier() * ns_since_start / 1'000'000'000 + 1;
}

void vi_tick(ViTickState& tick) {
    auto& state = detail::event_state();
    // Read once, so the placeholder step and the message step agree for the whole tick.
    const bool started = vexo::game_started();

    if (!started) {
        const std::uint32_t framebuffer =
            tick.placeholder_toggle ? placeholder_framebuffer_second : placeholder_framebuffer_first;
        {
            std::lock_guard lock(state.mutex);
            ViState& next = state.next_vi();
            next.mode = placeholder_vi_mode();
            next.control = mode_word(next.mode, vi_mode::control);
            next.framebuffer = framebuffer;
        }
        tick.placeholder_toggle = !tick.placeholder_toggle;
        push_gfx_action(DummyWorkloadAction{framebuffer});
    }

    // Shows the registers computed on the previous tick, so this tick's result reaches the screen
    // one tick later.
    push_gfx_action(ScreenUpdateAction{tick.regs});

    {
        std::lock_guard lock(state.mutex);
        // A null mode means no mode has been set yet, so the registers shown stay as they are.
        if (state.next_vi().mode) {
            tick.regs = compute_regs(state.next_vi());
            // Flips so the pending state becomes current, then copies it back into the pending
            // slot, so later changes start from what is now shown.
            state.current ^= 1;
            state.next_vi() = state.current_vi();
        }
    }

    if (started) {
        std::lock_guard lock(state.mutex);
        const ViState& current = state.current_vi();
        // The VI message goes out once every retrace_count ticks, counted down from the retrace
        // count of the state now current.
        if (--tick.message_countdown == 0) {
            detail::post_registration({current.event_queue, current.event_message}, MessageSource::VI);
            tick.message_countdown = current.retrace_count;
        }
        detail::post_registration(state.ai, MessageSource::AI);
    }

    // The callback is copied first, and a null callback is just skipped.
    if (auto on_vertical_interrupt = event_callbacks().on_vertical_interrupt) on_vertical_interrupt();
}

void vi_thread_func() {
    const platform::AlternateSignalStack signal_stack;
    set_native_thread_name("VI Thread");
    set_native_thread_priority(4);

    ViTickState tick;
    while (!vexo::exit_requested()) {
        // sleep_until returns at once when the deadline has passed, so a late thread runs the tick
        // right away.
        sleep_until(vi_deadline(tick.tick_count, get_start_time(), platform::now_ns()));
        // Follows real time: retraces missed during a stall are skipped, not replayed.
        tick.tick_count = vi_tick_count(time_since_start());
        vi_tick(tick);
    }
}

}  // namespace ostrel
