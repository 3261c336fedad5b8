// The text ticker: a text shown one line at a time, each line fading in, staying, fading out
// and making way for the next, with images for the tab markup sequences; the text comes from
// a source object and a partner object gives way while the ticker shows text.

#include <bit>
#include <cstdint>

#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "../support/heap_exhausted.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "ticker_records.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ob = uiobj;
namespace tk = ticker;

using screen_helpers::bits;

// The fourth argument is always 0, and the message's result is discarded.
void send(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg, std::uint32_t param) {
    abi::call(rdram, ctx, obj_send_message, {obj, msg, param, 0});
}

// Only the visible bit of the state word changes; every other bit is kept.
void set_visible(std::uint8_t* rdram, std::uint32_t obj, bool visible) {
    const std::uint32_t state = vexo::load_u32(rdram, obj + ob::state);
    vexo::store_u32(rdram, obj + ob::state, visible ? state | ob::state_visible : state & ~ob::state_visible);
}

// The opacity moved by `delta`, held between 0 and the ceiling.
void move_opacity(std::uint8_t* rdram, std::uint32_t obj, float delta, std::uint32_t ceiling_at) {
    // The ceiling is read from memory on each call. The partner passes a negative delta, so it
    // fades toward 0.
    float o = vexo::load_f32(rdram, obj + ob::opacity) + delta;
    const float ceiling = vexo::load_f32(rdram, ceiling_at);
    if (o <= 0.0f) o = 0.0f;
    if (o >= ceiling) o = ceiling;
    vexo::store_f32(rdram, obj + ob::opacity, o);
}

// The markup sequence the text at p starts with, or none.
const tk::Markup* markup_at(std::uint8_t* rdram, std::uint32_t p, std::uint32_t& length) {
    // Markups are tried in table order and the first whose whole text is a prefix of p wins. A
    // listed sequence that is a prefix of a later one shadows it. length is written only on a
    // match.
    for (const tk::Markup& m : tk::markups) {
        std::uint32_t i = 0;
        while (vexo::load_u8(rdram, m.text + i) != 0 && vexo::load_u8(rdram, m.text + i) == vexo::load_u8(rdram, p + i))
            ++i;
        if (vexo::load_u8(rdram, m.text + i) == 0) {
            length = i;
            return &m;
        }
    }
    return nullptr;
}

std::uint32_t new_child(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t parent) {
    const std::uint32_t obj = abi::call(rdram, ctx, ui_obj_new, {});
    abi::call(rdram, ctx, ui_obj_attach, {parent, obj});
    return obj;
}

// Replaces the line container's objects with those of the next line: runs of text between
// tabs and newlines, and an image for each known markup sequence after a tab.
void lay_out_line(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t data) {
    // The container's old children are marked, reaped and its words at 0x30 zeroed before the new
    // line is laid out.
    const std::uint32_t container = vexo::load_u32(rdram, data + tk::line_container);
    abi::call(rdram, ctx, ui_obj_mark_children_removed, {container});
    abi::call(rdram, ctx, ui_obj_reap, {container});
    abi::call(rdram, ctx, ui_obj_set_words_30, {container, bits(0.0f), bits(0.0f)});
    std::uint32_t p = vexo::load_u32(rdram, data + tk::position);
    while (vexo::load_u8(rdram, p) == tk::newline) ++p;
    if (vexo::load_u8(rdram, p) == 0) p = vexo::load_u32(rdram, vexo::load_u32(rdram, data + tk::text_buffer));
    // The loop stops on a newline or zero and leaves p there. The next call skips that newline.
    for (std::uint8_t c = vexo::load_u8(rdram, p); c != 0 && c != tk::newline; c = vexo::load_u8(rdram, p)) {
        const std::uint32_t t = abi::call(rdram, ctx, strchr, {p, tk::tab});
        const std::uint32_t n = abi::call(rdram, ctx, strchr, {p, tk::newline});
        std::uint32_t e = t;
        // The run ends at the earlier of the next tab and the next newline. For "ab\tX\ncd", the
        // tab at offset 2 comes before the newline at 4, so the first run is "ab".
        if (e == 0 || (n != 0 && n < e)) e = n;
        const std::uint32_t len = e != 0 ? e - p : abi::call(rdram, ctx, strlen, {p});
        if (len > 0) {
            const std::uint32_t run = new_child(rdram, ctx, container);
            // The text buffer gets len bytes plus the zero written after them.
            const std::uint32_t buffer = abi::call(rdram, ctx, obj_alloc_text, {run, len});
            abi::call(rdram, ctx, memmove, {buffer, p, len});
            vexo::store_u8(rdram, buffer + len, 0);
            vexo::store_u32(rdram, run + ob::style, tk::run_style);
            p += len;
            continue;
        }
        // A run length of 0 can only mean p is at a tab, since the loop condition excludes a
        // newline and a zero.
        ++p;  // past the tab
        std::uint32_t length = 0;
        const tk::Markup* m = markup_at(rdram, p, length);
        // After an unknown sequence, its characters become the start of the next text run.
        if (m == nullptr) continue;  // an unknown sequence: the tab is dropped
        p += length;
        const std::uint32_t image = new_child(rdram, ctx, container);
        abi::call(rdram, ctx, ui_obj_set_words_54, {image, tk::markup_image, bits(static_cast<float>(m->frame))});
        float w = vexo::load_f32(rdram, tk::image_rel_w);
        // Only the wide frame's width is scaled, by a double factor, and the result is narrowed
        // back to a float.
        if (m->frame == tk::wide_frame) w = static_cast<float>(w * vexo::load_f64(rdram, tk::wide_frame_factor));
        vexo::store_f32(rdram, image + ob::rel_w, w);
        vexo::store_u32(rdram, image + ob::rel_h, vexo::load_u32(rdram, tk::image_rel_h));
        vexo::store_u32(rdram, image + ob::style, vexo::load_u32(rdram, image + ob::style) | tk::image_style);
    }
    // The line starts invisible and fading in, and stays shown for line_time before its timer
    // expires.
    vexo::store_u32(rdram, data + tk::position, p);
    vexo::store_f32(rdram, obj + ob::opacity, 0.0f);
    vexo::store_u32(rdram, data + tk::fading, 0);
    vexo::store_u32(rdram, obj + ob::timer, vexo::load_u32(rdram, tk::line_time));
}

}  // namespace

// a0 id, a1 source object, a2 partner id, a3 delay (f32 bits; negative for the default):
// v0 a new ticker.
GAME_FUNCTION(ui_ticker_create) {
    // The create case copies block_size bytes from the block's address, so every field must be
    // stored before the create call.
    float delay = std::bit_cast<float>(vexo::arg_u32(ctx, 3));
    if (delay < 0.0f) delay = vexo::load_f32(rdram, tk::default_delay);
    abi::StackFrame block(ctx, tk::block_size);
    vexo::store_u32(rdram, block.at(tk::source), vexo::arg_u32(ctx, 1));
    vexo::store_u32(rdram, block.at(tk::partner_id), vexo::arg_u32(ctx, 2));
    vexo::store_f32(rdram, block.at(tk::delay), delay);
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(
                              rdram, ctx, ui_obj_create_handler, {vexo::arg_u32(ctx, 0), tk::handler_address, block.at(0)})));
}

// (ticker, message, a2, a3): v0 1 for a layout skipped while invisible, else 0.
GAME_FUNCTION(ui_ticker_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t param = vexo::arg_u32(ctx, 2);
    // The partner, active and fading values are read before the switch. Each case acts on the
    // values as they were on entry, even if it changes them.
    const std::uint32_t data = abi::call(rdram, ctx, obj_local_data, {obj, tk::data_size});
    const std::uint32_t partner = vexo::load_u32(rdram, data + tk::partner);
    const bool active = vexo::load_u32(rdram, data + tk::active) != 0;
    const bool fading = vexo::load_u32(rdram, data + tk::fading) != 0;
    std::int32_t result = 0;
    switch (msg) {
        case uimsg::create: {
            // The parameter is the stack block built by ui_ticker_create, copied word by word into
            // local data.
            for (std::uint32_t off = 0; off < tk::block_size; off += 4)
                vexo::store_u32(rdram, data + off, vexo::load_u32(rdram, param + off));
            vexo::store_u32(rdram, obj + ob::text_style, tk::text_style);
            vexo::store_u32(rdram, obj + ob::style, vexo::load_u32(rdram, obj + ob::style) | tk::ticker_style);
            abi::call(rdram, ctx, ui_obj_set_words_30, {obj, bits(tk::rel_w), bits(tk::rel_h)});
            const std::uint32_t v = vexo::load_u32(rdram, tk::ticker_rel_xy);
            abi::call(rdram, ctx, ui_obj_set_words_28, {obj, v, v});
            break;
        }
        case uimsg::activate: {
            // On activation the ticker hides itself, arms its timer with the delay, resolves the
            // partner id to an object, and attaches a fresh line container.
            const std::uint32_t container = abi::call(rdram, ctx, ui_obj_new, {});
            set_visible(rdram, obj, false);
            vexo::store_u32(rdram, obj + ob::timer, vexo::load_u32(rdram, data + tk::delay));
            vexo::store_u32(rdram, data + tk::partner,
                            abi::call(rdram, ctx, obj_find_by_id, {obj, vexo::load_u32(rdram, data + tk::partner_id)}));
            vexo::store_u32(rdram, container + ob::style,
                            vexo::load_u32(rdram, container + ob::style) | tk::container_style);
            abi::call(rdram, ctx, ui_obj_attach, {obj, container});
            vexo::store_u32(rdram, data + tk::line_container, container);
            break;
        }
        case uimsg::destroy:
            abi::call(rdram, ctx, mem_free_if_set, {vexo::load_u32(rdram, data + tk::text_buffer)});
            break;
        case uimsg::tick:
            // When fading, the ticker's opacity moves at the fade-out rate, otherwise at the
            // fade-in rate. While active, the partner loses opacity by dt per tick.
            if (active) {
                const float dt = vexo::load_f32(rdram, param);
                const float rate = vexo::load_f32(rdram, fading ? tk::fade_out_rate : tk::fade_in_rate);
                move_opacity(rdram, obj, rate * dt, tk::opacity_ceiling);
                if (partner != 0) move_opacity(rdram, partner, -dt, tk::partner_opacity_ceiling);
            }
            break;
        case uimsg::layout:
            // A hidden ticker answers 1. Copying the partner's rel_y keeps the ticker on the
            // partner's row.
            result = (vexo::load_u32(rdram, obj + ob::state) & ob::state_visible) == 0 ? 1 : 0;
            if (partner != 0) vexo::store_u32(rdram, obj + ob::rel_y, vexo::load_u32(rdram, partner + ob::rel_y));
            break;
        case uimsg::timer_expired:
            // Expiries cycle: a shown line starts its fade-out and the fade-out's end brings the
            // next line. An inactive ticker asks its source for text instead.
            if (active && fading) {
                send(rdram, ctx, obj, tk::msg_next_line, 0);
            } else if (active) {
                vexo::store_u32(rdram, obj + ob::timer, vexo::load_u32(rdram, tk::fade_out_time));
                vexo::store_u32(rdram, data + tk::fading, 1);
            } else if (vexo::load_u32(rdram, data + tk::source) != 0) {
                // The answer word is zeroed first, so a source that writes nothing leaves 0 and no
                // text is set.
                abi::StackFrame answer(ctx, 8);
                vexo::store_u32(rdram, answer.at(0), 0);
                send(rdram, ctx, vexo::load_u32(rdram, data + tk::source), tk::msg_text_request, answer.at(0));
                const std::uint32_t text = vexo::load_u32(rdram, answer.at(0));
                if (text != 0) send(rdram, ctx, obj, tk::msg_set_text, text);
            }
            break;
        case tk::msg_next_line:
            lay_out_line(rdram, ctx, obj, data);
            break;
        // A parameter of 0 is ignored, so an active ticker keeps its current text.
        case tk::msg_set_text:
            if (param != 0) {
                vexo::store_u32(rdram, data + tk::active, 1);
                abi::call(rdram, ctx, mem_free_if_set, {vexo::load_u32(rdram, data + tk::text_buffer)});
                vexo::store_u32(rdram, data + tk::text_buffer, 0);
                const std::uint32_t length = abi::call(rdram, ctx, strlen, {param});
                // text_block_alloc adds 10 bytes to a nonzero length, and to a length of 0 it
                // gives 110. For a 5-character text, the block has 15 bytes and the copy at +4
                // needs 6.
                const std::uint32_t buffer = abi::call(rdram, ctx, text_block_alloc, {length});
                // The copy is written through the block's first word: a block of 0 would put
                // the text at address 0.
                if (buffer == 0) heap_exhausted("ui_ticker_handler", "ticker's text copy", length, "characters", length);
                vexo::store_u32(rdram, data + tk::text_buffer, buffer);
                const std::uint32_t characters = vexo::load_u32(rdram, buffer);
                vexo::store_u32(rdram, data + tk::position, characters);
                abi::call(rdram, ctx, strcpy, {characters, param});
                // The first line is laid out before the ticker is made visible.
                send(rdram, ctx, obj, tk::msg_next_line, 0);
                set_visible(rdram, obj, true);
            }
            break;
        case tk::msg_stop:
            // The ticker is hidden only if it was active, and the partner's opacity is set
            // directly rather than faded.
            if (active) {
                vexo::store_u32(rdram, data + tk::active, 0);
                set_visible(rdram, obj, false);
                if (partner != 0)
                    vexo::store_u32(rdram, partner + ob::opacity, vexo::load_u32(rdram, tk::partner_stop_opacity));
            }
            // The timer is rearmed even when the ticker was inactive, so it asks its source again
            // after the delay.
            vexo::store_u32(rdram, obj + ob::timer, vexo::load_u32(rdram, data + tk::delay));
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
