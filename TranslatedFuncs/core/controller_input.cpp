// Controller reads: one SI operation per retrace under the input lock, the pad words of
// each port turned into buttons, stick and events, and the once-per-frame latch.

#include "../support/abi.hpp"
#include "controller_records.hpp"
#include "game/functions.hpp"
#include "os_calls.hpp"
#include "ostrel/controllers.hpp"
#include "ostrel/records/controllers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace c = controller;
using abi::call;
using vexo::load_s8;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;
using vexo::store_u8;

// Raw stick values beyond ±30 also set direction bits in the held word, so a stick tilt is counted
// like a button.
constexpr std::int8_t stick_bit_limit = 30;
// Subtracted toward zero, so raw values from -3 to 3 read as 0.
constexpr std::int8_t dead_zone = 3;
// count_bit runs only for bits 0..19, though reset_counters initialises all 32 counter slots.
constexpr std::uint32_t tracked_bits = 20;
constexpr std::int8_t window_reads = 30;  // double presses and the read counter
constexpr std::int8_t first_repeat = 48;  // countdown reloaded on every release
constexpr std::int8_t repeat_period = 4;
// hold grows by 2 per held read: 8 held reads leave 16, a short press; 9 leave 18, which is not.
constexpr std::uint8_t short_hold = 17;   // hold counter below it: a short press

// Examples: 10 becomes 7, -5 becomes -2, and 2 becomes 0.
std::int8_t apply_dead_zone(std::int8_t value) {
    if (value > 0) return static_cast<std::int8_t>(value - dead_zone > 0 ? value - dead_zone : 0);
    return static_cast<std::int8_t>(value + dead_zone < 0 ? value + dead_zone : 0);
}

// The dead-zoned stick as the game limits it: one special value mapped and the bounds
// clamped, with the cartridge's constants.
float clamp_axis(const std::uint8_t* rdram, float value, std::uint32_t special, std::uint32_t lower,
                 std::uint32_t upper) {
    // The three comparisons use shared f64 constants, while each axis supplies its own f32
    // replacement values.
    if (static_cast<double>(value) == vexo::load_f64(rdram, c::stick_special)) value = vexo::load_f32(rdram, special);
    if (static_cast<double>(value) < vexo::load_f64(rdram, c::stick_lower)) value = vexo::load_f32(rdram, lower);
    if (static_cast<double>(value) > vexo::load_f64(rdram, c::stick_upper)) value = vexo::load_f32(rdram, upper);
    return value;
}

// The limit is exclusive: x = 30 sets no bit, while x = -31 sets stick_x_low.
std::uint32_t stick_bits(std::int8_t x, std::int8_t y) {
    std::uint32_t bits = 0;
    if (x < -stick_bit_limit) bits |= c::stick_x_low;
    else if (x > stick_bit_limit) bits |= c::stick_x_high;
    if (y < -stick_bit_limit) bits |= c::stick_y_low;
    else if (y > stick_bit_limit) bits |= c::stick_y_high;
    return bits;
}

// Sign-extends so that a stick of -5 travels in its argument register as 0xFFFFFFFB;
// input_pad_process casts it back to int8.
std::uint32_t signed_word(std::int8_t value) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(value)); }

void or_word(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t bits) {
    store_u32(rdram, addr, load_u32(rdram, addr) | bits);
}

// One bit's counters after a read: double presses, auto-repeat and short releases.
void count_bit(std::uint8_t* rdram, std::uint32_t rec, std::uint32_t bit, std::uint32_t fresh, std::uint32_t held,
               std::uint32_t previous) {
    const std::uint32_t mask = 1u << bit;
    // Each bit owns counter::size bytes of counters, starting at rec + counters.
    const std::uint32_t counters = rec + c::counters + c::counter::size * bit;
    auto presses = load_s8(rdram, counters + c::counter::presses);
    auto since = load_s8(rdram, counters + c::counter::since);
    auto repeat = load_s8(rdram, counters + c::counter::repeat);
    auto hold = load_s8(rdram, counters + c::counter::hold);

    // since counts the reads since the last fresh press and stops at 30. A second fresh press
    // fewer than 30 reads later brings presses to 2, which sets double_pressed and restarts the
    // count. A press outside the window starts a new count at 1.
    if (fresh & mask) {
        if (since < window_reads) {
            since = 0;
            presses = static_cast<std::int8_t>(presses + 1);
            if (presses >= 2) {
                or_word(rdram, rec + c::double_pressed, mask);
                presses = 0;
            }
        } else {
            presses = 1;
            since = 0;
        }
    }
    // The cap keeps the int8 in range; a value of 30 simply means "long ago".
    since = static_cast<std::int8_t>(since + 1 > window_reads ? window_reads : since + 1);

    // Starting from 48, the first repeat fires on the 49th held read. After that, repeat drops
    // from 4 to 0 and fires again, which is every 5th read. The press read itself already set the
    // repeated bit in input_pad_process.
    if (held & mask) {
        // After 63 held reads hold is 126; the next +2 wraps it to -128. The guard then stops its
        // growth, so very long holds stay negative.
        if (hold >= 0) hold = static_cast<std::int8_t>(hold + 2);
        const auto next = static_cast<std::int8_t>(repeat - 1);
        if (next < 0) {
            repeat = static_cast<std::int8_t>(repeat + repeat_period);
            or_word(rdram, rec + c::repeated, mask);
        } else {
            repeat = next;
        }
    } else {
        // A release counts as short only if the bit was held on the previous read and hold, read
        // as unsigned, is below 17. A wrapped negative hold reads as 128 or more, so it never
        // counts.
        if (static_cast<std::uint8_t>(hold) < short_hold && (previous & mask)) or_word(rdram, rec + c::short_released, mask);
        hold = 0;
        // Releasing withdraws this bit's repeat event if it has not been latched yet.
        store_u32(rdram, rec + c::repeated, load_u32(rdram, rec + c::repeated) & ~mask);
        // Reloading 48 here makes every new hold wait the full first-repeat delay.
        repeat = first_repeat;
    }

    store_u8(rdram, counters + c::counter::presses, static_cast<std::uint8_t>(presses));
    store_u8(rdram, counters + c::counter::since, static_cast<std::uint8_t>(since));
    store_u8(rdram, counters + c::counter::repeat, static_cast<std::uint8_t>(repeat));
    store_u8(rdram, counters + c::counter::hold, static_cast<std::uint8_t>(hold));
}

// Puts every slot in the released state, with repeat loaded as count_bit's release branch would
// leave it.
void reset_counters(std::uint8_t* rdram, std::uint32_t rec) {
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        const std::uint32_t counters = rec + c::counters + c::counter::size * bit;
        store_u8(rdram, counters + c::counter::presses, 0);
        store_u8(rdram, counters + c::counter::since, 0);
        store_u8(rdram, counters + c::counter::repeat, static_cast<std::uint8_t>(first_repeat));
        store_u8(rdram, counters + c::counter::hold, 0);
    }
}

// Zeroes every 32-bit word from first through last inclusive, so the fields in between must be
// laid out as contiguous words.
void clear_words(std::uint8_t* rdram, std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t addr = first; addr <= last; addr += 4) store_u32(rdram, addr, 0);
}

void clear_sticks(std::uint8_t* rdram, std::uint32_t rec) {
    // Covers four bytes from stick_x, the same span that merge_into_combined sums and collect_pads
    // scales.
    for (std::uint32_t i = 0; i < 4; ++i) store_u8(rdram, rec + c::stick_x + i, 0);
}

void wait_for_si(std::uint8_t* rdram, MipsContext* ctx) {
    // Blocks until the SI operation started on the previous retrace posts its completion message.
    call(rdram, ctx, osRecvMesg, {c::si_queue, c::si_slot, os::block});
}

void collect_query(std::uint8_t* rdram, MipsContext* ctx) {
    wait_for_si(rdram, ctx);
    call(rdram, ctx, osContGetQuery, {c::statuses});
    // Each port record is refreshed from the status array that osContGetQuery just filled.
    for (std::uint32_t p = 0; p < c::ports; ++p) call(rdram, ctx, input_port_status_update, {c::record_of(p)});
}

void merge_into_combined(std::uint8_t* rdram, std::uint32_t rec) {
    // Event and button words are ORed, so the combined record reports a bit if any port has it.
    or_word(rdram, c::combined + c::connected, load_u32(rdram, rec + c::connected));
    for (std::uint32_t offset = c::previous_buttons; offset <= c::repeated; offset += 4)
        or_word(rdram, c::combined + offset, load_u32(rdram, rec + offset));
    for (std::uint32_t offset = c::latched_buttons; offset <= c::latched_repeated; offset += 4)
        or_word(rdram, c::combined + offset, load_u32(rdram, rec + offset));
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t addr = c::combined + c::stick_x + i;
        // Stick bytes are added as unsigned bytes and wrap modulo 256; collect_pads scales the
        // sums afterwards.
        store_u8(rdram, addr, static_cast<std::uint8_t>(load_u8(rdram, addr) + load_u8(rdram, rec + c::stick_x + i)));
    }
}

void collect_pads(std::uint8_t* rdram, MipsContext* ctx) {
    wait_for_si(rdram, ctx);
    call(rdram, ctx, osContGetReadData, {c::pads});
    // The combined record is emptied before the ports are merged, so it holds only this read's
    // union; port 0xFF marks it as belonging to no port.
    store_u8(rdram, c::combined + c::port, 0xFF);
    store_u32(rdram, c::combined + c::connected, 0);
    clear_sticks(rdram, c::combined);
    clear_words(rdram, c::combined + c::latched_previous, c::combined + c::latched_repeated);
    clear_words(rdram, c::combined + c::previous_buttons, c::combined + c::repeated);
    for (std::uint32_t p = 0; p < c::ports; ++p) {
        const std::uint32_t pad = c::pads + ostrel::cont_pad::size * p;
        const std::uint32_t rec = c::record_of(p);
        // The stick bytes are sign-extended into argument registers, and the buttons arrive as the
        // pad's 16-bit word.
        call(rdram, ctx, input_pad_process,
             {rec, signed_word(load_s8(rdram, pad + ostrel::cont_pad::stick_x)),
              signed_word(load_s8(rdram, pad + ostrel::cont_pad::stick_y)),
              vexo::load_u16(rdram, pad + ostrel::cont_pad::button)});
        merge_into_combined(rdram, rec);
    }
    // Each summed byte is read back signed, multiplied by the f64 at combined_stick_scale and
    // truncated.
    const double scale = vexo::load_f64(rdram, c::combined_stick_scale);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t addr = c::combined + c::stick_x + i;
        store_u8(rdram, addr, static_cast<std::uint8_t>(abi::truncate_to_s32(scale * load_s8(rdram, addr))));
    }
}

void note_lock_holder(std::uint8_t* rdram, MipsContext* ctx) {
    // Passing 0 to osGetThreadPri asks for the calling thread's priority, which is stored while
    // the lock is held.
    store_u32(rdram, c::lock_holder_priority, call(rdram, ctx, osGetThreadPri, {0}));
}

// With a port watched, the phases alternate: a read is followed by a query, which is followed by a
// read again. With no port watched, a read is followed by another read. Phases numerically above
// phase_presence start nothing.
void start_next_operation(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint8_t phase = load_u8(rdram, c::si_phase);
    if (phase == c::phase_read) {
        if (call(rdram, ctx, input_any_port_watched, {}) != 0) {
            store_u8(rdram, c::si_phase, c::phase_query);
            call(rdram, ctx, osContStartQuery, {c::si_queue});
        } else {
            call(rdram, ctx, osContStartReadData, {c::si_queue});
        }
    } else if (phase <= c::phase_presence) {
        store_u8(rdram, c::si_phase, c::phase_read);
        call(rdram, ctx, osContStartReadData, {c::si_queue});
    }
}

}  // namespace

// Per retrace: collects the operation started at the previous retrace, drives the rumble
// and starts the next read or query; skipped while someone else holds the input lock.
GAME_FUNCTION(input_start_read) {
    // While input is disabled, no SI operation is collected or started.
    if (load_u8(rdram, c::enabled) == 0) return;
    // This runs before the lock test, so it happens on every enabled retrace even when another
    // thread holds the lock.
    call(rdram, ctx, req_list_b, {c::world_effects});
    // This is a non-blocking take; a nonzero result means the lock is busy. The operation in
    // flight then stays uncollected until a later retrace.
    if (static_cast<std::int32_t>(call(rdram, ctx, osRecvMesg, {c::lock_queue, 0, os::no_block})) != 0) return;
    note_lock_holder(rdram, ctx);
    // Collecting before starting keeps a single SI operation in flight: each retrace receives the
    // message of the one the previous retrace started.
    call(rdram, ctx, input_read_pads, {});
    for (std::uint32_t p = 0; p < c::ports; ++p) call(rdram, ctx, input_rumble_update, {c::record_of(p)});
    start_next_operation(rdram, ctx);
    // This value is written whenever nobody holds the lock.
    store_u32(rdram, c::lock_holder_priority, 0xFFFFFFFFu);
    call(rdram, ctx, osSendMesg, {c::lock_queue, 0, os::block});
}

// Collects the SI operation in flight; the caller holds the input lock.
GAME_FUNCTION(input_read_pads) {
    switch (load_u8(rdram, c::si_phase)) {
    case c::phase_query: collect_query(rdram, ctx); break;
    case c::phase_read: collect_pads(rdram, ctx); break;
    // In the presence phase osPfsIsPlug is asked, with statuses as its output address.
    case c::phase_presence: call(rdram, ctx, ::osPfsIsPlug_native, {c::si_queue, c::statuses}); break;
    default: break;
    }
}

// a0 record: connected after a status query; a newly seen controller starts afresh.
GAME_FUNCTION(input_port_status_update) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const auto port = static_cast<std::uint32_t>(load_s8(rdram, rec + c::port));
    const std::uint8_t error = load_u8(rdram, c::statuses + ostrel::cont_status::size * port + ostrel::cont_status::error);
    // A port that does not answer is marked disconnected, but its counters are kept until it
    // reconnects.
    if (error & ostrel::cont_error_no_response) {
        store_u32(rdram, rec + c::connected, 0);
        return;
    }
    // An already-connected record is left alone; only a port seen anew is reset below.
    if (load_u32(rdram, rec + c::connected) == 1) return;
    for (std::uint32_t offset : {c::connected, c::motor_ready, c::rumble_request, c::detect_cleared})
        store_u32(rdram, rec + offset, 0);
    clear_words(rdram, rec + c::listen_position, rec + c::repeated);
    store_u32(rdram, rec + c::rumble_strength, 0);
    store_u32(rdram, rec + c::rumble_accumulator, 0);
    clear_sticks(rdram, rec);
    reset_counters(rdram, rec);
    call(rdram, ctx, req_list_a, {rec + c::effect_list, rec + c::effect_nodes, c::effect_node_count});
    // connected is set only after the reset, so the record reads as disconnected while it is being
    // cleared.
    store_u32(rdram, rec + c::connected, 1);
}

// a0 record, a1 stick x, a2 stick y, a3 buttons: one read of a connected port.
GAME_FUNCTION(input_pad_process) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    // A disconnected record ignores reads and keeps its last stick and event words.
    if (load_u32(rdram, rec + c::connected) == 0) return;
    const auto x = static_cast<std::int8_t>(vexo::arg_u32(ctx, 1));
    const auto y = static_cast<std::int8_t>(vexo::arg_u32(ctx, 2));
    // The 16 button bits have the stick's direction bits ORed in from stick_bits.
    const std::uint32_t held = (vexo::arg_u32(ctx, 3) & 0xFFFFu) | stick_bits(x, y);

    // The dead zone is applied first, then the clamp; truncation toward zero gives the stored
    // signed byte.
    const float fx = clamp_axis(rdram, apply_dead_zone(x), c::stick_special_x, c::stick_lower_x, c::stick_upper_x);
    const float fy = clamp_axis(rdram, apply_dead_zone(y), c::stick_special_y, c::stick_lower_y, c::stick_upper_y);
    store_u8(rdram, rec + c::stick_x, static_cast<std::uint8_t>(abi::truncate_to_s32(fx)));
    store_u8(rdram, rec + c::stick_y, static_cast<std::uint8_t>(abi::truncate_to_s32(fy)));

    const std::uint32_t previous = load_u32(rdram, rec + c::buttons);
    store_u32(rdram, rec + c::buttons, held);
    store_u32(rdram, rec + c::previous_buttons, previous);
    // Bits set now but not on the last read; for example, previous 0x8000 and held 0xC000 give
    // fresh 0x4000.
    const std::uint32_t fresh = (previous ^ held) & held;
    or_word(rdram, rec + c::pressed, fresh);
    // A fresh press counts as a repeat at once, so navigation responds on the press before any
    // auto-repeat.
    or_word(rdram, rec + c::repeated, fresh);
    // Counters run once per read, so their thresholds are in reads rather than frames.
    for (std::uint32_t bit = 0; bit < tracked_bits; ++bit) count_bit(rdram, rec, bit, fresh, held, previous);
}

// a0 record: the events gathered since the last latch become the frame's words.
GAME_FUNCTION(input_latch) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    store_u8(rdram, rec + c::latched_stick_x, load_u8(rdram, rec + c::stick_x));
    store_u8(rdram, rec + c::latched_stick_y, load_u8(rdram, rec + c::stick_y));
    // latched_previous takes the last frame's latched buttons, so frame-to-frame comparisons span
    // one latch and not one read.
    store_u32(rdram, rec + c::latched_previous, load_u32(rdram, rec + c::latched_buttons));
    store_u32(rdram, rec + c::latched_buttons, load_u32(rdram, rec + c::buttons));
    store_u32(rdram, rec + c::latched_pressed, load_u32(rdram, rec + c::pressed));
    store_u32(rdram, rec + c::latched_short_released, load_u32(rdram, rec + c::short_released));
    store_u32(rdram, rec + c::latched_double_pressed, load_u32(rdram, rec + c::double_pressed));
    store_u32(rdram, rec + c::latched_repeated, load_u32(rdram, rec + c::repeated));
    // The event words are cleared so the next frame gathers its own events; buttons and sticks are
    // states and are kept.
    clear_words(rdram, rec + c::pressed, rec + c::repeated);
}

GAME_FUNCTION(input_latch_all) {
    if (load_u8(rdram, c::enabled) == 0) return;
    for (std::uint32_t p = 0; p < c::ports; ++p) call(rdram, ctx, input_latch, {c::record_of(p)});
    // The combined record is latched after the ports, from the words that collect_pads merged.
    call(rdram, ctx, input_latch, {c::combined});
}

// Per frame: pak insertions on the watched ports become events; a pak already present at
// the first scan after set-up raises none.
GAME_FUNCTION(input_pak_scan) {
    for (std::uint32_t p = 0; p < c::ports; ++p) {
        const std::uint32_t present = c::pak_present + 4 * p;
        const std::uint32_t removed = c::pak_removed + 4 * p;
        const std::uint32_t event = c::pak_event + 4 * p;
        // An unwatched port has its pak state cleared, so watching it later starts from nothing.
        if (call(rdram, ctx, input_port_watched, {p}) == 0) {
            store_u32(rdram, event, 0);
            store_u32(rdram, removed, 0);
            store_u32(rdram, present, 0);
            continue;
        }
        // While first_scan is nonzero, fresh is false, so a pak already present raises no event.
        // Later, fresh marks a pak seen where none was before.
        const bool fresh = load_u32(rdram, c::first_scan) == 0 && load_u32(rdram, present) == 0;
        if (call(rdram, ctx, input_port_pak_present, {p}) != 0) {
            store_u32(rdram, present, 1);
            // A pak that returns after a removal raises an event and clears the removal.
            if (load_u32(rdram, removed) != 0) {
                store_u32(rdram, event, 1);
                store_u32(rdram, removed, 0);
            } else if (fresh) {
                store_u32(rdram, event, 1);
            }
        } else if (load_u32(rdram, present) != 0) {
            // A removal is only noted; the event comes when a pak is present again.
            store_u32(rdram, removed, 1);
        }
    }
    // Cleared after the loop, so every port's first scan sees the same first_scan value.
    store_u32(rdram, c::first_scan, 0);
}

// a0 1 to wait for the input lock, 0 not to: v0 1 when taken.
GAME_FUNCTION(input_queue_take) {
    const std::uint32_t block = vexo::arg_u32(ctx, 0);
    // The block argument goes straight to osRecvMesg; a nonzero result means the lock was not
    // taken.
    if (static_cast<std::int32_t>(call(rdram, ctx, osRecvMesg, {c::lock_queue, 0, block})) != 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    note_lock_holder(rdram, ctx);
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(input_queue_give) {
    // This mirrors the release at the end of input_start_read.
    store_u32(rdram, c::lock_holder_priority, 0xFFFFFFFFu);
    call(rdram, ctx, osSendMesg, {c::lock_queue, 0, os::block});
}

}  // namespace game
