// The front end's two passes of every frame (the draw pass at the frame's start, the update
// pass at its end), the serving of each controller port to the screen that takes it, the
// reaping of removed screens, the screen fade and the small queries over the screen stack,
// the routine lists and the controllers.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "../core/controller_records.hpp"
#include "../gfx/gfx2d_records.hpp"
#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "screen_stack_records.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace st = ui_stack;
namespace sc = ui_stack::screen;
namespace o = uiobj;

// Game data.
namespace k {
// Each constant is the address of a game value that is read where it is used; nothing in this file
// writes to them.
constexpr std::uint32_t root_size = 0x800F59D0;            // f32, relative size of a root without a view
constexpr std::uint32_t fade_alpha_limit = 0x800F59D4;     // f32
constexpr std::uint32_t fade_colour = 0x800F59CC;          // red, green, blue, alpha
// refresh_pulse adds this when the scaled frame count reads as negative, so the double holds the
// word's unsigned value.
constexpr std::uint32_t unsigned_correction = 0x800F59D8;  // f64, 2^32
constexpr std::uint32_t pulse_frequency = 0x800F59E0;      // f32
constexpr std::uint32_t pulse_amplitude = 0x800F59E8;      // f64
constexpr std::uint32_t pulse_centre = 0x800F59F0;         // f64
constexpr std::uint32_t skip_threshold = 0x800F59F8;       // f32
constexpr std::uint32_t rising_fade_end = 0x800F59FC;      // f32
constexpr std::uint32_t fade_hold_time = 0x800F5A00;       // f64
constexpr std::uint32_t preset_duration = 0x800F5A08;      // f32
constexpr std::uint32_t preset_span = 0x800F5A10;          // f64
constexpr std::uint32_t preset_start_level = 0x800F5A18;   // f32
constexpr std::uint32_t zero_duration = 0x800F5A1C;        // f32
constexpr std::uint32_t zero_span = 0x800F5A20;            // f64
}  // namespace k

// Read as a signed word and converted to float. It is paired with gfx2d::screen_width to scale a
// view and to size the fade rectangle.
constexpr std::uint32_t screen_height = 0x801149E4;
// Multiplied by pulse_counter_step on every update; the product wraps modulo 2^32 as an unsigned
// word.
constexpr std::uint32_t frame_counter = 0x80104E70;
constexpr std::uint32_t pulse_counter_step = 25;
// Bits 0 to 3 set, one per controller port, so ui_all_buttons asks input_buttons_of_mask about
// every port at once.
constexpr std::uint32_t all_ports = 15;

using screen_helpers::bits;
using screen_helpers::f32;
using screen_helpers::put_f32;
using screen_helpers::u32;

// The count word is game memory: a value outside 0..30 is taken as the nearest end.
std::int32_t screen_count(const std::uint8_t* rdram) {
    // Every loop over the stack calls this again on each pass, so a count changed by a message
    // sent during the loop is seen at the next index.
    return std::clamp(vexo::load_s32(rdram, st::screen_count), 0, st::max_screens);
}

// The index is taken from loops bounded by screen_count, so it lies in 0..count-1 whenever a
// caller uses it.
std::uint32_t field(const std::uint8_t* rdram, std::int32_t index, std::uint32_t offset) {
    return u32(rdram, st::screen_at(index) + offset);
}

// A negative port selects the combined record. Any other port is used as an index into the
// per-port records, so callers pass only -1 or 0..3.
std::uint32_t port_buttons_word(std::int32_t port) {
    const std::uint32_t record =
        port < 0 ? controller::combined : controller::records + controller::size * static_cast<std::uint32_t>(port);
    return record + controller::latched_buttons;
}

// The root fills the whole screen, or the area of the view its screen names.
void place_root(std::uint8_t* rdram, std::uint32_t root, std::uint32_t view) {
    // Without a view the root takes relative origin 0,0, the game's root size for both width and
    // height, and the global screen scale factors.
    if (view == 0) {
        put_f32(rdram, root + o::rel_x, 0.0f);
        put_f32(rdram, root + o::rel_y, 0.0f);
        put_f32(rdram, root + o::rel_w, f32(rdram, k::root_size));
        put_f32(rdram, root + o::rel_h, f32(rdram, k::root_size));
        put_f32(rdram, root + o::scale_x, f32(rdram, gfx2d::screen_x_factor));
        put_f32(rdram, root + o::scale_y, f32(rdram, gfx2d::screen_y_factor));
        return;
    }
    // With a view, its area is divided by the screen size, and the relative size is the scale. For
    // example, a view 160 wide at x 160 on a 320-wide screen gives scale_x 0.5, rel_w 0.5 and
    // rel_x 0.5.
    const auto width = static_cast<float>(vexo::load_s32(rdram, gfx2d::screen_width));
    const auto height = static_cast<float>(vexo::load_s32(rdram, screen_height));
    const float scale_x = f32(rdram, view + st::view_area::width) / width;
    const float scale_y = f32(rdram, view + st::view_area::height) / height;
    put_f32(rdram, root + o::scale_x, scale_x);
    put_f32(rdram, root + o::scale_y, scale_y);
    put_f32(rdram, root + o::rel_x, f32(rdram, view + st::view_area::x) / width);
    put_f32(rdram, root + o::rel_y, f32(rdram, view + st::view_area::y) / height);
    put_f32(rdram, root + o::rel_w, scale_x);
    put_f32(rdram, root + o::rel_h, scale_y);
}

// Skips records without a root and any record whose hidden word is nonzero. ui_broadcast, by
// contrast, skips only a hidden word of exactly 1.
void send_to_shown(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t msg) {
    for (std::int32_t i = 0; i < screen_count(rdram); ++i) {
        const std::uint32_t root = field(rdram, i, sc::object);
        if (root != 0 && field(rdram, i, sc::hidden) == 0) abi::call(rdram, ctx, obj_send_message, {root, msg, 0, 0});
    }
}

// The pulse is centre + amplitude * sin(frequency * frame_counter * 25). The argument goes to sinf
// in f12 and the result is read from f0. The product is formed in double and narrowed to float
// before the call.
void refresh_pulse(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t n = u32(rdram, frame_counter) * pulse_counter_step;
    double t = static_cast<double>(static_cast<std::int32_t>(n));
    // For example, a product of 0x80000000 reads as -2^31, and adding 2^32 gives 2^31.
    if (static_cast<std::int32_t>(n) < 0) t += vexo::load_f64(rdram, k::unsigned_correction);
    vexo::set_fpr_f32(ctx, 12, static_cast<float>(static_cast<double>(f32(rdram, k::pulse_frequency)) * t));
    abi::call(rdram, ctx, sinf, {});
    const double sine = vexo::fpr_f32(ctx, 0);
    put_f32(
        rdram, st::pulse,
        static_cast<float>(vexo::load_f64(rdram, k::pulse_centre) + vexo::load_f64(rdram, k::pulse_amplitude) * sine));
}

// Once a skip is pending this returns at once, so the wait stops growing and the last buttons stay
// as they were until ui_take_skip clears the request.
void watch_for_skip(std::uint8_t* rdram, MipsContext* ctx, float dt) {
    if (vexo::load_u8(rdram, st::skip_requested) != 0) return;
    const std::uint32_t buttons = abi::call(rdram, ctx, ui_all_buttons, {});
    const float waited = f32(rdram, st::skip_time) + dt;
    put_f32(rdram, st::skip_time, waited);
    // A skip needs a change of buttons since the previous frame, some button held, and a wait of
    // at least the threshold. Releasing every button never requests one.
    if (buttons != u32(rdram, st::last_buttons) && buttons != 0 && waited >= f32(rdram, k::skip_threshold))
        vexo::store_u8(rdram, st::skip_requested, 1);
    vexo::store_u32(rdram, st::last_buttons, buttons);
}

// A remaining delay uses up the whole frame, even when dt is larger than what is left of it. Only
// later frames move the level.
void advance_fade(std::uint8_t* rdram, float dt) {
    if (vexo::load_u8(rdram, st::fade_active) == 0) return;
    const float delay = f32(rdram, st::fade_delay);
    if (delay > 0.0f) {
        put_f32(rdram, st::fade_delay, delay - dt);
        return;
    }
    const float rate = f32(rdram, st::fade_rate);
    const float level = f32(rdram, st::fade_level);
    // The end test uses the level from before this frame's step. The step is applied on every
    // frame past the delay, including frames spent holding.
    const bool at_end = rate > 0.0f ? level >= f32(rdram, k::rising_fade_end) : level <= 0.0f;
    put_f32(rdram, st::fade_level, level + rate * dt);
    if (!at_end) return;
    const float hold = f32(rdram, st::fade_hold) + dt;
    put_f32(rdram, st::fade_hold, hold);
    // The hold time grows only on frames that began at the end. When it reaches the game's hold
    // time, the fade stops.
    if (static_cast<double>(hold) >= vexo::load_f64(rdram, k::fade_hold_time))
        vexo::store_u8(rdram, st::fade_active, 0);
}

// The topmost record with a root that takes some port and whose input is not blocked; -1.
std::int32_t active_input_screen(const std::uint8_t* rdram) {
    // Searched from the top of the stack down, so the highest qualifying record wins.
    for (std::int32_t i = screen_count(rdram) - 1; i >= 0; --i) {
        if (field(rdram, i, sc::object) != 0 && field(rdram, i, sc::port_mask) != 0 &&
            field(rdram, i, sc::input_blocked) == 0)
            return i;
    }
    return -1;
}

// The rate is span / duration. For example, a span of 1.0 over a duration of 0.5 gives a level
// change of 2 per unit of time. Both callers replace a duration <= 0 with a default, so the
// division receives their defaults in that case. Starting clears the hold.
void start_fade(std::uint8_t* rdram, float delay, float duration, float level, std::uint32_t span) {
    vexo::store_u8(rdram, st::fade_active, 1);
    put_f32(rdram, st::fade_hold, 0.0f);
    put_f32(rdram, st::fade_delay, delay);
    put_f32(rdram, st::fade_rate, static_cast<float>(vexo::load_f64(rdram, span) / static_cast<double>(duration)));
    put_f32(rdram, st::fade_level, level);
}

// The word is passed through unchanged as a signed return value.
void return_word(MipsContext* ctx, std::uint32_t value) { vexo::return_s32(ctx, static_cast<std::int32_t>(value)); }

}  // namespace

// Every root, hidden ones included, is placed before layout is sent, so layout sees the current
// area. Layout is sent before draw, and the fade rectangle comes last so it covers all drawn
// screens. The record's group word is used as the view.
GAME_FUNCTION(ui_frame_draw) {
    abi::call(rdram, ctx, gfx2d_reset_state, {});
    for (std::int32_t i = 0; i < screen_count(rdram); ++i) {
        const std::uint32_t root = field(rdram, i, sc::object);
        if (root != 0) place_root(rdram, root, field(rdram, i, sc::group));
    }
    send_to_shown(rdram, ctx, uimsg::layout);
    send_to_shown(rdram, ctx, uimsg::draw);
    if (vexo::load_u8(rdram, st::fade_active) != 0 && f32(rdram, st::fade_level) > 0.0f) {
        const float alpha = std::min(f32(rdram, st::fade_level), f32(rdram, k::fade_alpha_limit));
        // Four floats x, y, w, h covering the whole screen. The frame lasts until the end of the
        // block, so the address passed to ui_draw_fade_rect stays valid during the call.
        abi::StackFrame rect(ctx, 16);
        put_f32(rdram, rect.at(0), 0.0f);
        put_f32(rdram, rect.at(4), 0.0f);
        put_f32(rdram, rect.at(8), static_cast<float>(vexo::load_s32(rdram, gfx2d::screen_width)));
        put_f32(rdram, rect.at(12), static_cast<float>(vexo::load_s32(rdram, screen_height)));
        // The alpha goes in an integer argument as its float bit pattern.
        abi::call(rdram, ctx, ui_draw_fade_rect, {rect.at(0), k::fade_colour, bits(alpha)});
    }
}

// f12 frame time.
GAME_FUNCTION(ui_frame_update) {
    const float dt = vexo::fpr_f32(ctx, 12);
    refresh_pulse(rdram, ctx);
    watch_for_skip(rdram, ctx, dt);
    // dt is stored on the stack, so every tick message receives a pointer to the same float.
    abi::StackFrame time(ctx, 8);
    put_f32(rdram, time.at(0), dt);
    // A tick may open or drop screens: the count is read again for every record.
    for (std::int32_t i = 0; i < screen_count(rdram); ++i) {
        // Ticks reach hidden screens as well; only records with blocked input are skipped.
        if (field(rdram, i, sc::input_blocked) == 0)
            abi::call(rdram, ctx, obj_send_message, {field(rdram, i, sc::object), uimsg::tick, time.at(0), 0});
    }
    // Screens are reaped after all ticks, and the fade advances last with the same dt.
    abi::call(rdram, ctx, ui_reap_screens, {});
    advance_fade(rdram, dt);
}

// Each connected, enabled port is served by at most one screen: the topmost one whose root exists,
// whose input is not blocked and whose port mask has the port's bit. The break ends the search for
// that port.
GAME_FUNCTION(ui_input_dispatch) {
    for (std::int32_t port = 0; port < static_cast<std::int32_t>(controller::ports); ++port) {
        const auto p = static_cast<std::uint32_t>(port);
        if (abi::call(rdram, ctx, input_port_connected, {p}) == 0) continue;
        if ((u32(rdram, st::port_enable) & (1u << p)) == 0) continue;
        for (std::int32_t i = screen_count(rdram) - 1; i >= 0; --i) {
            const std::uint32_t root = field(rdram, i, sc::object);
            if (root == 0 || field(rdram, i, sc::input_blocked) != 0) continue;
            if (abi::call(rdram, ctx, util_bit_test, {field(rdram, i, sc::port_mask), p}) == 0) continue;
            abi::call(rdram, ctx, ui_slot_select, {p});
            // The remembered input port becomes the last port served this frame whose latched
            // buttons are nonzero.
            if (u32(rdram, port_buttons_word(port)) != 0) vexo::store_u32(rdram, st::input_port, p);
            abi::call(rdram, ctx, ui_obj_dispatch_buttons, {root, p});
            break;
        }
    }
    abi::call(rdram, ctx, ui_reap_screens, {});
}

// A record is dropped when it has no root or when ui_obj_reap returns nonzero for it. The index is
// then not advanced, because the next record has moved into this slot.
GAME_FUNCTION(ui_reap_screens) {
    for (std::int32_t i = 0; i < screen_count(rdram);) {
        const std::uint32_t record = st::screen_at(i);
        const std::uint32_t root = u32(rdram, record + sc::object);
        const bool gone = root == 0 || abi::call(rdram, ctx, ui_obj_reap, {root}) != 0;
        if (!gone) {
            ++i;
            continue;
        }
        // The root word is cleared first. If the removed record is the top one, nothing moves, and
        // the freed slot is left holding 0.
        vexo::store_u32(rdram, record + sc::object, 0);
        const std::int32_t count = screen_count(rdram);
        // Every record above the removed one is moved down by one slot. For example, with a count
        // of 5, removing index 1 moves three records, which is 3 * size / 4 words.
        const auto moved_words = static_cast<std::uint32_t>(count - 1 - i) * sc::size / 4;
        for (std::uint32_t w = 0; w < moved_words; ++w)
            vexo::store_u32(rdram, record + 4 * w, u32(rdram, record + sc::size + 4 * w));
        vexo::store_u32(rdram, st::screen_count, static_cast<std::uint32_t>(count - 1));
        abi::call(rdram, ctx, ui_screen_stack_refresh, {});
    }
    // Last queued first.
    for (std::int32_t n = std::clamp(vexo::load_s32(rdram, st::release_count), 0, st::max_released); n > 0;
         n = std::clamp(vexo::load_s32(rdram, st::release_count), 0, st::max_released)) {
        // The release count is read again after each reap, because a reap may queue more objects.
        // The queue empties from its last entry down.
        abi::call(rdram, ctx, ui_obj_reap, {u32(rdram, st::release_queue + 4 * static_cast<std::uint32_t>(n - 1))});
        vexo::store_u32(rdram, st::release_count, static_cast<std::uint32_t>(n - 1));
    }
}

// a0 message, a1 and a2 its arguments, to every root from the bottom; hidden screens are not
// laid out or drawn.
GAME_FUNCTION(ui_broadcast) {
    // Records without a root are still sent the message. Only layout and draw skip a hidden word
    // of exactly 1.
    const std::uint32_t msg = vexo::arg_u32(ctx, 0);
    const std::uint32_t param = vexo::arg_u32(ctx, 1);
    const std::uint32_t extra = vexo::arg_u32(ctx, 2);
    for (std::int32_t i = 0; i < screen_count(rdram); ++i) {
        if (field(rdram, i, sc::hidden) == 1 && (msg == uimsg::layout || msg == uimsg::draw)) continue;
        abi::call(rdram, ctx, obj_send_message, {field(rdram, i, sc::object), msg, param, extra});
    }
}

// f12 delay, f14 duration (<= 0: the game's default).
GAME_FUNCTION(ui_fade_start_preset) {
    // Starts from the preset level and rises or falls by the preset span over the duration.
    float duration = vexo::fpr_f32(ctx, 14);
    if (duration <= 0.0f) duration = f32(rdram, k::preset_duration);
    start_fade(rdram, vexo::fpr_f32(ctx, 12), duration, f32(rdram, k::preset_start_level), k::preset_span);
}

// Starts from level 0 and changes by the zero span over the duration.
GAME_FUNCTION(ui_fade_start_zero) {
    float duration = vexo::fpr_f32(ctx, 14);
    if (duration <= 0.0f) duration = f32(rdram, k::zero_duration);
    start_fade(rdram, vexo::fpr_f32(ctx, 12), duration, 0.0f, k::zero_span);
}

// f0 the time gathered before a pending skip, which is then taken; 0.0 without one.
GAME_FUNCTION(ui_take_skip) {
    // Taking a pending skip clears both its time and its request, so one skip is reported once.
    float taken = 0.0f;
    if (vexo::load_u8(rdram, st::skip_requested) != 0) {
        taken = f32(rdram, st::skip_time);
        put_f32(rdram, st::skip_time, 0.0f);
        vexo::store_u8(rdram, st::skip_requested, 0);
    }
    vexo::set_fpr_f32(ctx, 0, taken);
}

// Returns the raw count word, while ui_call_list_entry limits the count to max_calls before
// indexing.
GAME_FUNCTION(ui_call_list_size) { return_word(ctx, u32(rdram, st::call_list_count)); }

GAME_FUNCTION(ui_call_list_entry) {
    // The argument is read as signed, so a large unsigned index falls below 0 and yields 0 like
    // any other index out of range.
    const auto index = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const std::int32_t count = std::clamp(vexo::load_s32(rdram, st::call_list_count), 0, st::max_calls);
    return_word(ctx,
                index >= 0 && index < count ? u32(rdram, st::call_list + 4 * static_cast<std::uint32_t>(index)) : 0);
}

GAME_FUNCTION(ui_call_list_position) { return_word(ctx, u32(rdram, st::call_list_pos)); }

// Returns the last entry pushed, or 0 when the list is empty.
GAME_FUNCTION(ui_deferred_top) {
    const std::int32_t count = std::clamp(vexo::load_s32(rdram, st::deferred_count), 0, st::max_deferred);
    return_word(ctx, count > 0 ? u32(rdram, st::deferred + 4 * static_cast<std::uint32_t>(count - 1)) : 0);
}

// Returns the flags of the lowest record holding the object, or 0 for a null object or one not on
// the stack.
GAME_FUNCTION(ui_screen_flags_of) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    std::uint32_t flags = 0;
    if (obj != 0) {
        for (std::int32_t i = 0; i < screen_count(rdram); ++i) {
            if (field(rdram, i, sc::object) != obj) continue;
            flags = field(rdram, i, sc::flags);
            break;
        }
    }
    return_word(ctx, flags);
}

// Returns the root of the highest record, which may itself be 0.
GAME_FUNCTION(ui_top_screen_object) {
    const std::int32_t count = screen_count(rdram);
    return_word(ctx, count > 0 ? field(rdram, count - 1, sc::object) : 0);
}

// Tag 0 is never matched, so it always yields 0.
GAME_FUNCTION(ui_screen_object_by_tag) {
    const std::uint32_t tag = vexo::arg_u32(ctx, 0);
    std::uint32_t obj = 0;
    if (tag != 0) {
        for (std::int32_t i = 0; i < screen_count(rdram); ++i) {
            if (field(rdram, i, sc::tag) != tag) continue;
            obj = field(rdram, i, sc::object);
            break;
        }
    }
    return_word(ctx, obj);
}

GAME_FUNCTION(ui_input_port_get) { return_word(ctx, u32(rdram, st::input_port)); }

GAME_FUNCTION(ui_active_port_mask) {
    const std::int32_t i = active_input_screen(rdram);
    return_word(ctx, i >= 0 ? field(rdram, i, sc::port_mask) : 0);
}

// The mask is obtained through the game call, so it follows active_input_screen: 0 when no screen
// takes input.
GAME_FUNCTION(ui_active_buttons) {
    const std::uint32_t mask = abi::call(rdram, ctx, ui_active_port_mask, {});
    return_word(ctx, abi::call(rdram, ctx, input_buttons_of_mask, {mask}));
}

GAME_FUNCTION(ui_all_buttons) { return_word(ctx, abi::call(rdram, ctx, input_buttons_of_mask, {all_ports})); }

// a0 port 0..3, or -1 for the record combining all four.
GAME_FUNCTION(ui_port_buttons) {
    // For example, port 7 and port -1 both read the combined record.
    const auto port = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    // A port outside 0..3 has no record of its own: it reads the combined one, as -1 does.
    const std::int32_t record = port >= 0 && port < static_cast<std::int32_t>(controller::ports) ? port : -1;
    return_word(ctx, u32(rdram, port_buttons_word(record)));
}

GAME_FUNCTION(ui_enabled_ports) { return_word(ctx, u32(rdram, st::port_enable)); }

GAME_FUNCTION(ui_set_enabled_ports) { vexo::store_u32(rdram, st::port_enable, vexo::arg_u32(ctx, 0)); }

// -1 disables every port. Any other value goes to util_bit_mask, and the result becomes the only
// enabled mask.
GAME_FUNCTION(ui_enable_single_port) {
    const auto port = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const std::uint32_t mask =
        port == -1 ? 0 : abi::call(rdram, ctx, util_bit_mask, {static_cast<std::uint32_t>(port)});
    vexo::store_u32(rdram, st::port_enable, mask);
}

}  // namespace game
