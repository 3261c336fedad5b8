// The entry-by-entry page of the page sequence: a heading (entry 0) that fades in, rises and
// gets an underline, then the other entries one at a time, each fading in, staying for a time
// that may grow with its text, and fading out. Held buttons keep an entry longer, step back to
// the previous one (never before entry 1) or skip to the end; the page then fades out, closes
// and tells its owner.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "page_columns.hpp"
#include "page_order.hpp"
#include "page_sequence_records.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ps = page_sequence;
namespace pl = page_sequence::entry_page_local;
namespace el = page_sequence::entry_local;
namespace hl = page_sequence::heading_local;
namespace ep = page_sequence::entry_params;

// Three message handlers share one pattern: each object keeps its state in the block returned by
// obj_local_data, and it arms its step clock with a time plus a word naming the message it should
// send itself when the clock runs out. That message starts the next step. The page copies its
// parameter block on create, builds the display order and adds a heading child; each next_message
// then builds one entry from a stack block and re-arms the page clock from the time the entry
// wrote back into that block. After the last entry the page sends itself msg_fade_out, whose
// expiry brings changed, which tells the owner and marks the page removed. The heading gets one
// next_message, which makes it rise from where its first draw placed it, and its underline starts
// growing only when that rise ends.
constexpr std::uint32_t all_ports = 15;
constexpr std::uint32_t hold_buttons = 0x0404;
constexpr std::uint32_t skip_buttons = 0x0838;
constexpr std::uint32_t back_buttons = 0x0102;
constexpr std::uint32_t longer_buttons = 0x0808;
// show_next_entry sends this once no entry is left, and its case below starts the page's fade-out.
constexpr std::uint32_t msg_fade_out = 30;

// These values are passed to ui_obj_create_handler when the heading and each entry are made.
constexpr std::uint32_t heading_handler = 0x0042EA88;
constexpr std::uint32_t entry_handler = 0x0042EFA0;
constexpr std::uint32_t heading_text_style = 5;

// The page's floats.
constexpr std::uint32_t page_size = 0x800F68C0;
constexpr std::uint32_t page_opacity = 0x800F68C4;
// On activate, one of these two is chosen as the wait before entry 1, depending on whether create
// made a heading.
constexpr std::uint32_t first_delay_plain = 0x800F68C8;
constexpr std::uint32_t first_delay_heading = 0x800F68CC;
constexpr std::uint32_t page_fade_out = 0x800F68D0;
// The page's wait before the next entry is this times the entry's final time. For example, a
// factor of 0.75 and a final time of 6.0 give 4.5.
constexpr std::uint32_t entry_delay_factor = 0x800F68D4;
constexpr std::uint32_t page_hold_delay = 0x800F68D8;

// The entry's.
constexpr std::uint32_t default_entry_time = 0x800F681C;   // f32
// This value and the next one are read with load_f64, so each takes 8 bytes, while the float words
// around them take 4.
constexpr std::uint32_t time_per_char = 0x800F6820;        // f64
constexpr std::uint32_t least_length_factor = 0x800F6828;  // f64
constexpr std::uint32_t longer_factor = 0x800F6830;        // f32
constexpr std::uint32_t fade_share = 0x800F6834;           // f32
constexpr std::uint32_t longest_fade = 0x800F6838;         // f32
constexpr std::uint32_t entry_centring = 0x800F683C;       // f32
constexpr std::uint32_t entry_hold_delay = 0x800F6840;     // f32

// The heading's.
constexpr float heading_fade_in = 2.5f;
constexpr float heading_rise_time = 1.5f;
constexpr std::uint32_t heading_delay = 0x800F679C;
constexpr std::uint32_t underline_start = 0x800F67A0;
constexpr std::uint32_t heading_rate = 0x800F67A4;  // also the underline's full strength
constexpr std::uint32_t heading_rise = 0x800F67A8;
constexpr std::uint32_t heading_centring = 0x800F67AC;
// Both colours go to ui_draw_fade_rect. The shadow box is drawn first and the light box is drawn
// over it.
constexpr std::uint32_t underline_light = 0x800F6724;   // colour record
constexpr std::uint32_t underline_shadow = 0x800F6728;  // colour record
// The screen scales serve as both the shadow's offset and the underline's thickness.
constexpr std::uint32_t screen_scale_x = 0x801149E8;    // f32
constexpr std::uint32_t screen_scale_y = 0x801149EC;    // f32

using screen_helpers::bits;
using screen_helpers::f32;

// This is true only when every bit of combination is among the buttons reported for all ports.
// Extra held buttons don't matter, but a two-bit mask needs both bits held.
bool all_held(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t combination) {
    return (abi::call(rdram, ctx, input_buttons_of_mask, {all_ports}) & combination) == combination;
}

// On activate, the page calls this with equal ends and zero time to give the tween a fixed
// starting value; the heading's first draw does the same.
void fade_set(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec, float from, float to, float time) {
    abi::call(rdram, ctx, tween1_init, {rec, bits(from), bits(to), bits(time)});
}

// A nonzero return from tween1_step is read as finished, and heading_tick uses that to end the
// rise. Every caller except the heading's own fade passes a rate of 0.
bool fade_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec, float dt, float rate) {
    return abi::call(rdram, ctx, tween1_step, {rec, bits(dt), bits(rate)}) != 0;
}

void set_timer(std::uint8_t* rdram, std::uint32_t obj, float t) { vexo::store_f32(rdram, obj + uiobj::timer, t); }

// The step clock ran out: a held 0x0404 makes the current step wait again, otherwise the
// message kept for this moment is sent.
void timer_expired(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t message_word,
                   std::uint32_t hold_delay) {
    // The clock is re-armed with hold_delay while the kept message stays, so the step keeps
    // waiting, checked again every hold_delay, for as long as the buttons are held.
    if (all_held(rdram, ctx, hold_buttons)) {
        vexo::store_u32(rdram, obj + uiobj::timer, vexo::load_u32(rdram, hold_delay));
        return;
    }
    const std::uint32_t message = vexo::load_u32(rdram, message_word);
    // The word is cleared before sending, so a later expiry with nothing armed sends nothing,
    // since zero means no message.
    vexo::store_u32(rdram, message_word, 0);
    if (message != 0) abi::call(rdram, ctx, obj_send_message, {obj, message, 0, 0});
}

void tell_owner(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t local) {
    // The owner and the owner message come from the parameter block copied on create. An owner
    // message of zero means the owner gets no notice.
    const std::uint32_t message = vexo::load_u32(rdram, local + ps::params::owner_message);
    if (message != 0)
        abi::call(rdram, ctx, obj_send_message, {vexo::load_u32(rdram, local + ps::params::owner), message, 0, 0});
}

void show_next_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t page, std::uint32_t local) {
    const std::int32_t count = vexo::load_s32(rdram, local + ps::params::count);
    std::int32_t next = vexo::load_s32(rdram, local + pl::next_entry);
    // Skip is checked first, so it wins over back. Setting next to count sends the page straight
    // to its fade-out.
    if (all_held(rdram, ctx, skip_buttons))
        next = count;
    else if (all_held(rdram, ctx, back_buttons))
        next = next - 2 >= 2 ? next - 2 : 1;
    if (next < count) {
        // The block lives only to the end of this branch. The entry's create handler reads it
        // during ui_obj_create_handler and writes its final time back into ep::time.
        abi::StackFrame frame(ctx, ep::size);
        const std::uint32_t block = frame.at(0);
        const std::uint32_t order = vexo::load_u32(rdram, local + pl::order);
        vexo::store_u32(rdram, block + ep::text,
                        ps::ordered_entry(rdram, local, order, static_cast<std::uint32_t>(next)));
        vexo::store_u32(rdram, block + ep::time, vexo::load_u32(rdram, local + ps::params::entry_time));
        vexo::store_u32(rdram, block + ep::scale_word, vexo::load_u32(rdram, local + ps::params::scale_word));
        const std::uint32_t entry = abi::call(rdram, ctx, ui_obj_create_handler, {0, entry_handler, block});
        abi::call(rdram, ctx, ui_obj_attach, {page, entry});
        // By now block + ep::time holds the time after entry_times has lengthened it, not the time
        // copied from the page's parameters.
        set_timer(rdram, page, f32(rdram, entry_delay_factor) * f32(rdram, block + ep::time));
        // Re-arming is needed because the clock's expiry cleared the message word.
        vexo::store_u32(rdram, local + pl::timer_message, ps::next_message);
        ++next;
    } else {
        abi::call(rdram, ctx, obj_send_message, {page, msg_fade_out, 0, 0});
    }
    // The value is stored even when the page fades out, so after a skip next_entry equals count.
    vexo::store_u32(rdram, local + pl::next_entry, static_cast<std::uint32_t>(next));
}

// The time an entry stays, its fades taking a share of it up to a longest fade.
void entry_times(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t local) {
    // A time of zero or less falls back to the default.
    float t = f32(rdram, local + el::time);
    if (t <= 0.0f) t = f32(rdram, default_entry_time);
    // When scale_word is nonzero, the time grows with the text length, but the multiplier is never
    // below the least factor. For example, 40 characters at 0.05 give 2.0, which turns a time of
    // 3.0 into 6.0.
    if (vexo::load_u32(rdram, local + el::scale_word) != 0) {
        const auto length = abi::call(rdram, ctx, strlen, {vexo::load_u32(rdram, local + el::text)});
        double factor = static_cast<double>(length) * vexo::load_f64(rdram, time_per_char);
        const double least = vexo::load_f64(rdram, least_length_factor);
        if (factor < least) factor = least;
        t = static_cast<float>(static_cast<double>(t) * factor);
    }
    // The longer buttons are applied after the length scaling and before the fade share is taken,
    // so the fades grow too.
    if (all_held(rdram, ctx, longer_buttons)) t = t * f32(rdram, longer_factor);
    float fade = t * f32(rdram, fade_share);
    // For example, a time of 6.0 with a share of 0.25 gives a fade of 1.5, which is cut to the
    // longest fade if that is smaller. The fade-in and fade-out always come out equal.
    if (fade > f32(rdram, longest_fade)) fade = f32(rdram, longest_fade);
    vexo::store_f32(rdram, local + el::time, t);
    vexo::store_f32(rdram, local + el::fade_in, fade);
    vexo::store_f32(rdram, local + el::fade_out, fade);
}

// Columns drawn with their row's top placed `share` of the way down the free height.
float placed_top(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t first, std::uint32_t share) {
    float gap = f32(rdram, obj + uiobj::h) - ps::tallest_column(rdram, first);
    // When the text is taller than the object, the gap is clamped to zero, so the text starts at
    // the object's top and does not rise above it. For example, with a height of 100, a tallest
    // column of 40 and a share of 0.5, the top is y plus 30.
    if (gap < 0.0f) gap = 0.0f;
    return f32(rdram, obj + uiobj::y) + gap * f32(rdram, share);
}

void draw_underline(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t heading, std::uint32_t first, float strength) {
    // The underline takes its x and width from the object linked at link_a4 of the first column
    // and sits at that object's bottom edge.
    const std::uint32_t second = vexo::load_u32(rdram, first + uiobj::link_a4);
    const float x = f32(rdram, second + uiobj::x);
    const float y = f32(rdram, second + uiobj::y);
    const float w = f32(rdram, second + uiobj::w);
    const float h = f32(rdram, second + uiobj::h);
    const float sx = f32(rdram, screen_scale_x);
    const float sy = f32(rdram, screen_scale_y);
    // Multiplying by the heading's effective opacity makes the underline fade along with the
    // heading.
    const float alpha = strength * f32(rdram, heading + uiobj::eff_opacity);
    // The 16 bytes hold the rectangle as four floats: x, y, width and height. The height is the
    // vertical screen scale, so the line is one scaled unit thick.
    abi::StackFrame frame(ctx, 16);
    const std::uint32_t rect = frame.at(0);
    const auto draw_box = [&](float bx, float by, std::uint32_t colour) {
        vexo::store_f32(rdram, rect, bx);
        vexo::store_f32(rdram, rect + 4, by);
        vexo::store_f32(rdram, rect + 8, w);
        vexo::store_f32(rdram, rect + 12, sy);
        abi::call(rdram, ctx, ui_draw_fade_rect, {rect, colour, bits(alpha)});
    };
    draw_box(x + sx, y + h + sy, underline_shadow);
    draw_box(x, y + h, underline_light);
}

void draw_heading(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t heading, std::uint32_t local) {
    const std::uint32_t first = vexo::load_u32(rdram, local + hl::columns);
    // The position tween is pinned only on the first draw. After that the drawn top follows the
    // tween's current value, which next_message makes rise.
    if (vexo::load_u32(rdram, local + hl::placed) == 0) {
        const float start = placed_top(rdram, heading, first, heading_centring);
        fade_set(rdram, ctx, local + hl::position, start, start, 0.0f);
        vexo::store_u32(rdram, local + hl::placed, 1);
    }
    ps::draw_columns_at(rdram, ctx, first, f32(rdram, local + hl::position + ps::fade::current));
    // The tallest column is recorded again on every draw, after the columns are drawn.
    vexo::store_f32(rdram, local + hl::tallest, ps::tallest_column(rdram, first));
    const float strength = f32(rdram, local + hl::underline);
    if (strength > 0.0f) draw_underline(rdram, ctx, heading, first, strength);
}

void heading_tick(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t heading, std::uint32_t local, float dt) {
    // The position tween advances only while the heading is moving. When it reports finished,
    // movement stops and the underline gets its starting strength, so the underline never shows
    // before the rise ends.
    if (vexo::load_u32(rdram, local + hl::moving) != 0 && fade_step(rdram, ctx, local + hl::position, dt, 0.0f)) {
        vexo::store_u32(rdram, local + hl::moving, 0);
        vexo::store_u32(rdram, local + hl::underline, vexo::load_u32(rdram, underline_start));
    }
    fade_step(rdram, ctx, local + hl::fade, dt, f32(rdram, heading_rate));
    const std::uint32_t value = vexo::load_u32(rdram, local + hl::fade + ps::fade::current);
    vexo::store_u32(rdram, heading + uiobj::opacity, value);
    // Opacity and brightness are both set to the same fade value.
    vexo::store_u32(rdram, heading + uiobj::brightness, value);
    const float strength = f32(rdram, local + hl::underline);
    if (strength > 0.0f) {
        const float full = f32(rdram, heading_rate);
        // Once started, the underline grows by 2 per unit of dt up to heading_rate. For example, a
        // start of 0.2 and a full strength of 1.0 reach full after 0.4.
        const float grown = strength + 2.0f * dt;
        vexo::store_f32(rdram, local + hl::underline, grown > full ? full : grown);
    }
}

}  // namespace

GAME_FUNCTION(scr_entry_page_handler) {
    const std::uint32_t page = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t local = abi::call(rdram, ctx, obj_local_data, {page, pl::size});
    std::uint32_t result = 0;
    switch (msg) {
        case uimsg::create: {
            const std::uint32_t size = vexo::load_u32(rdram, page_size);
            // The page size is given for both of the set's two values.
            abi::call(rdram, ctx, ui_obj_set_words_30, {page, size, size});
            // The parameter block at a2 is copied word by word, so it must be at least
            // ps::params::size bytes long.
            for (std::uint32_t off = 0; off < ps::params::size; off += 4)
                vexo::store_u32(rdram, local + off, vexo::load_u32(rdram, a2 + off));
            vexo::store_u32(rdram, local + pl::order,
                            ps::build_display_order(rdram, ctx, local, "scr_entry_page_handler"));
            // Entry 0's text pointer serves as the heading. A heading is made only when that
            // pointer is non-null and the string is not empty.
            const std::uint32_t heading_text =
                vexo::load_u32(rdram, vexo::load_u32(rdram, local + ps::params::entries));
            const bool has_heading = heading_text != 0 && vexo::load_u8(rdram, heading_text) != 0;
            vexo::store_u32(rdram, local + pl::has_heading, has_heading ? 1u : 0u);
            if (has_heading) {
                const std::uint32_t heading =
                    abi::call(rdram, ctx, ui_obj_create_handler, {0, heading_handler, heading_text});
                vexo::store_u32(rdram, heading + uiobj::text_style, heading_text_style);
                abi::call(rdram, ctx, ui_obj_attach, {page, heading});
            }
            // Entry 0 is the heading: the entries shown one by one start at 1.
            vexo::store_u32(rdram, local + pl::next_entry, 1);
            break;
        }
        case uimsg::activate: {
            const float opacity = f32(rdram, page_opacity);
            // The page's fade value is fixed at page_opacity until msg_fade_out starts the fade
            // from 1 to 0.
            fade_set(rdram, ctx, local + pl::fade, opacity, opacity, 0.0f);
            vexo::store_u32(rdram, local + pl::timer_message, ps::next_message);
            const bool has_heading = vexo::load_u32(rdram, local + pl::has_heading) != 0;
            // The first expiry sends next_message, which shows entry 1.
            vexo::store_u32(rdram, page + uiobj::timer,
                            vexo::load_u32(rdram, has_heading ? first_delay_heading : first_delay_plain));
            break;
        }
        case uimsg::changed:
            tell_owner(rdram, ctx, local);
            abi::call(rdram, ctx, ui_obj_mark_removed, {page});
            // A result of 1 is returned only after the owner has been told and the page has been
            // marked removed.
            result = 1;
            break;
        case uimsg::destroy:
            // This frees the order buffer made by build_display_order on create.
            abi::call(rdram, ctx, mem_free, {vexo::load_u32(rdram, local + pl::order)});
            break;
        case uimsg::tick:
            // Here a2 points at the tick's time step, which is read as a float.
            fade_step(rdram, ctx, local + pl::fade, f32(rdram, a2), 0.0f);
            vexo::store_u32(rdram, page + uiobj::opacity, vexo::load_u32(rdram, local + pl::fade + ps::fade::current));
            break;
        case uimsg::timer_expired:
            // Holding the hold buttons delays the page's next step by page_hold_delay each time.
            timer_expired(rdram, ctx, page, local + pl::timer_message, page_hold_delay);
            break;
        case ps::next_message:
            show_next_entry(rdram, ctx, page, local);
            break;
        case msg_fade_out: {
            const float time = f32(rdram, page_fade_out);
            fade_set(rdram, ctx, local + pl::fade, 1.0f, 0.0f, time);
            vexo::store_u32(rdram, local + pl::timer_message, uimsg::changed);
            // The clock runs for the same time as the fade, so changed arrives when the fade ends,
            // unless the hold buttons delay it.
            set_timer(rdram, page, time);
            break;
        }
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

GAME_FUNCTION(scr_page_heading_handler) {
    const std::uint32_t heading = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t local = abi::call(rdram, ctx, obj_local_data, {heading, hl::size});
    switch (msg) {
        case uimsg::create: {
            const std::uint32_t first = ps::create_columns(rdram, ctx, heading);
            vexo::store_u32(rdram, local + hl::columns, first);
            // a2 is the heading text given to ui_obj_create_handler, and it is split straight into
            // the heading's columns.
            ps::split_into_columns(rdram, ctx, first, a2);
            break;
        }
        case uimsg::activate:
            fade_set(rdram, ctx, local + hl::fade, 0.0f, 1.0f, heading_fade_in);
            vexo::store_u32(rdram, local + hl::timer_message, ps::next_message);
            // When heading_delay expires, the heading sends itself next_message, which starts the
            // rise.
            vexo::store_u32(rdram, heading + uiobj::timer, vexo::load_u32(rdram, heading_delay));
            break;
        case uimsg::tick:
            heading_tick(rdram, ctx, heading, local, f32(rdram, a2));
            break;
        case uimsg::draw:
            draw_heading(rdram, ctx, heading, local);
            break;
        case uimsg::timer_expired: {
            // Unlike the page and the entries, the heading sends its kept message without checking
            // the hold buttons.
            const std::uint32_t message = vexo::load_u32(rdram, local + hl::timer_message);
            vexo::store_u32(rdram, local + hl::timer_message, 0);
            if (message != 0) abi::call(rdram, ctx, obj_send_message, {heading, message, 0, 0});
            break;
        }
        case ps::next_message: {
            // Rise to a line above the page's top.
            const std::uint32_t page = vexo::load_u32(rdram, heading + uiobj::parent);
            // For example, a page at y 100 with a height of 200 and a rise share of 0.1 gives a
            // target of 80.
            const float target = f32(rdram, page + uiobj::y) - f32(rdram, page + uiobj::h) * f32(rdram, heading_rise);
            // The rise starts from the tween's current value, which the first draw set to the
            // placed top.
            fade_set(rdram, ctx, local + hl::position, f32(rdram, local + hl::position + ps::fade::current), target,
                     heading_rise_time);
            vexo::store_u32(rdram, local + hl::moving, 1);
            break;
        }
        default:
            break;
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_page_entry_handler) {
    const std::uint32_t entry = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t local = abi::call(rdram, ctx, obj_local_data, {entry, el::size});
    std::uint32_t result = 0;
    switch (msg) {
        case uimsg::create: {
            // Only the text, time and scale word are taken from the creator's block.
            vexo::store_u32(rdram, local + el::text, vexo::load_u32(rdram, a2 + ep::text));
            vexo::store_u32(rdram, local + el::time, vexo::load_u32(rdram, a2 + ep::time));
            vexo::store_u32(rdram, local + el::scale_word, vexo::load_u32(rdram, a2 + ep::scale_word));
            const std::uint32_t first = ps::create_columns(rdram, ctx, entry);
            vexo::store_u32(rdram, local + el::columns, first);
            ps::split_into_columns(rdram, ctx, first, vexo::load_u32(rdram, local + el::text));
            entry_times(rdram, ctx, local);
            // Writing the final time back into the creator's block is what lets show_next_entry
            // set the page's wait from it.
            vexo::store_u32(rdram, a2 + ep::time, vexo::load_u32(rdram, local + el::time));
            break;
        }
        case uimsg::activate:
            fade_set(rdram, ctx, local + el::fade, 0.0f, 1.0f, f32(rdram, local + el::fade_in));
            vexo::store_u32(rdram, local + el::timer_message, ps::next_message);
            // The clock is armed for the time minus the fade-out, so the fade-out ends at the
            // entry's full time. For example, a time of 6.0 with a 1.0 fade arms 5.0, and the fade
            // then runs to 6.0 unless the hold buttons delay it.
            set_timer(rdram, entry, f32(rdram, local + el::time) - f32(rdram, local + el::fade_out));
            break;
        case uimsg::changed:
            abi::call(rdram, ctx, ui_obj_mark_removed, {entry});
            result = 1;
            break;
        case uimsg::tick:
            fade_step(rdram, ctx, local + el::fade, f32(rdram, a2), 0.0f);
            vexo::store_u32(rdram, entry + uiobj::opacity, vexo::load_u32(rdram, local + el::fade + ps::fade::current));
            break;
        case uimsg::draw: {
            const std::uint32_t first = vexo::load_u32(rdram, local + el::columns);
            // The top is worked out again on every draw, so the entry stays placed within its
            // object's current height.
            ps::draw_columns_at(rdram, ctx, first, placed_top(rdram, entry, first, entry_centring));
            break;
        }
        case uimsg::timer_expired:
            timer_expired(rdram, ctx, entry, local + el::timer_message, entry_hold_delay);
            break;
        case ps::next_message: {
            // The fade-out and the clock share one length, so changed arrives when the entry has
            // faded out and then removes it.
            const float time = f32(rdram, local + el::fade_out);
            fade_set(rdram, ctx, local + el::fade, 1.0f, 0.0f, time);
            vexo::store_u32(rdram, local + el::timer_message, uimsg::changed);
            set_timer(rdram, entry, time);
            break;
        }
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

}  // namespace game
