/*
 * Keeps the game's event registrations and VI settings in one shared state under a single mutex.
 * The SP, SI and DP senders post the registered message to the external message queue when a queue
 * is set. The VI setters change only the next VI state, while get_vi_current_framebuffer reads the
 * current one.
 */
#include <cstring>

#include "event_state.hpp"
#include "ostrel/events.hpp"
#include "vexo/memory.hpp"

namespace ostrel {

namespace detail {

EventState& event_state() {
    // The function-local static is built on first use, by whichever thread calls first.
    static EventState state;
    return state;
}

void post_registration(const EventRegistration& registration, MessageSource source) {
    if (registration.mq == 0) return;
    // Posts as a normal send, never a jam.
    enqueue_external_message(registration.mq, registration.msg, false, source);
}

}  // namespace detail

namespace {

using detail::event_state;

std::uint32_t mode_control(const std::uint8_t* mode) {
    std::uint32_t value;
    // Copies the control word's host bytes as they are, with no byte swap, from the host view of
    // the mode record.
    std::memcpy(&value, mode + vi_mode::control, sizeof value);
    return value;
}

}  // namespace

void set_event_message(std::uint32_t event, std::uint32_t mq, std::uint32_t msg) {
    auto& state = event_state();
    std::lock_guard lock(state.mutex);
    // An event number outside the four is ignored.
    switch (static_cast<Event>(event)) {
        case Event::SP:
            state.sp = {mq, msg};
            break;
        case Event::SI:
            state.si = {mq, msg};
            break;
        case Event::AI:
            state.ai = {mq, msg};
            break;
        case Event::DP:
            state.dp = {mq, msg};
            break;
    }
}

void set_vi_event(std::uint32_t mq, std::uint32_t msg, std::uint32_t retrace_count) {
    auto& state = event_state();
    std::lock_guard lock(state.mutex);
    ViState& next = state.next_vi();
    next.event_queue = mq;
    next.event_message = msg;
    next.retrace_count = retrace_count;
}

void set_vi_mode(std::uint8_t* rdram, std::uint32_t mode) {
    auto& state = event_state();
    std::lock_guard lock(state.mutex);
    ViState& next = state.next_vi();
    // The host pointer is kept so that set_vi_special_features can read the mode's control word
    // again later.
    next.mode = vexo::host_ptr(rdram, mode);
    next.control = mode_control(next.mode);
}

void set_vi_framebuffer(std::uint32_t framebuffer) {
    auto& state = event_state();
    std::lock_guard lock(state.mutex);
    state.next_vi().framebuffer = framebuffer;
}

void set_vi_black(bool active) {
    auto& state = event_state();
    std::lock_guard lock(state.mutex);
    ViState& next = state.next_vi();
    next.flags = active ? (next.flags | vi_flag_black) : (next.flags & ~vi_flag_black);
}

void set_vi_special_features(std::uint32_t features) {
    constexpr std::uint32_t gamma = 0x08;
    constexpr std::uint32_t gamma_dither = 0x04;
    constexpr std::uint32_t divot = 0x10;
    constexpr std::uint32_t dither_filter = 0x10000;
    constexpr std::uint32_t anti_alias = 0x300;

    auto& state = event_state();
    std::lock_guard lock(state.mutex);
    ViState& next = state.next_vi();
    // Each pair of feature bits sets and then clears one control bit, so when both are given the
    // clear wins; e.g. 0x03 leaves gamma off.
    std::uint32_t& control = next.control;
    if (features & 0x01) control |= gamma;
    if (features & 0x02) control &= ~gamma;
    if (features & 0x04) control |= gamma_dither;
    if (features & 0x08) control &= ~gamma_dither;
    if (features & 0x10) control |= divot;
    if (features & 0x20) control &= ~divot;
    // The dither filter and anti-aliasing exclude each other, so turning the filter on clears both
    // anti-alias bits.
    if (features & 0x40) {
        control |= dither_filter;
        control &= ~anti_alias;
    }
    // Turning the filter off runs after any 0x40 in the same call and restores the anti-alias bits
    // from the mode's own control word.
    if (features & 0x80) {
        control &= ~dither_filter;
        // Without a mode there is nothing to restore the anti-alias bits from.
        if (next.mode) control = (control & ~anti_alias) | (mode_control(next.mode) & anti_alias);
    }
}

std::uint32_t get_vi_current_framebuffer() {
    auto& state = event_state();
    std::lock_guard lock(state.mutex);
    return state.current_vi().framebuffer;
}

void send_si_message() {
    auto& state = event_state();
    // The mutex is held while posting, so a registration being changed at the same moment is
    // posted either wholly old or wholly new.
    std::lock_guard lock(state.mutex);
    detail::post_registration(state.si, MessageSource::SI);
}

void send_sp_event() {
    auto& state = event_state();
    std::lock_guard lock(state.mutex);
    detail::post_registration(state.sp, MessageSource::SP);
}

void send_dp_event() {
    auto& state = event_state();
    std::lock_guard lock(state.mutex);
    detail::post_registration(state.dp, MessageSource::DP);
}

}  // namespace ostrel
