// The controller-pak screen's small text widgets: the pak's free pages with a pulsing warning
// when the save does not fit, the number, name, size, time and place of the file under the
// cursor, the pages a save needs, and the two views that show only with the message panel or
// with a dialog.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/tween_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "pak_screen_records.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace pk = pakscreen;
using vexo::arg_u32;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;
using vexo::store_u8;

// Local data of the free-pages widget: a one-float tween and the pulse flag.
constexpr std::uint32_t pulse_tween = 0x00;
// The pulse flag follows the 16-byte tween; 1 means the free-pages text is pulsing and its opacity
// comes from the tween.
constexpr std::uint32_t pulse_flag = 0x10;
constexpr std::uint32_t free_pages_local_size = 20;

// The place widget's buffer holds this many characters before its NUL.
constexpr std::uint32_t place_text_size = 100;

// Looked up from the root when a dialog closes: the message panel whose text is replaced, and the
// dialog shade whose shown bit is cleared.
constexpr std::uint32_t message_panel_id = 4;
constexpr std::uint32_t dialog_panel_id = 29;
constexpr std::uint32_t dialog_panel_shown = 0x1;
constexpr std::uint32_t first_port_item_id = 6;
// Message the dialog holder treats as a request to close the dialog.
constexpr std::uint32_t close_request = 3;
// Refresh here is the layout message; every text widget in this file rebuilds its text on it.
constexpr std::uint32_t refresh = uimsg::layout;
// Clamp for page counts of a file or of the save; the free-page count has a larger clamp of 9999.
constexpr std::int32_t max_pages_shown = 999;
constexpr std::int32_t max_free_pages_shown = 9999;
// The double-quote character that goes on both sides of the scene name in the place text.
constexpr std::uint32_t quote = 0x22;

// Game data: formats and texts.
constexpr std::uint32_t free_pages_format = 0x00412EDC;
// The same format address the file list uses for its slot number.
constexpr std::uint32_t file_number_format = 0x004130B8;
constexpr std::uint32_t file_name_format = 0x004130A0;
// An entry whose label equals this one gets no name composed; only its extension is added.
constexpr std::uint32_t undisplayable_name_label = 0x00412FF4;
constexpr std::uint32_t file_pages_format = 0x00412EA8;
constexpr std::uint32_t time_format = 0x800F7B60;
constexpr std::uint32_t place_format = 0x00412AD8;
constexpr std::uint32_t save_pages_format = 0x00412EB4;
// f32 game data of the free-pages highlight.
constexpr std::uint32_t steady_opacity = 0x800F7B70;
constexpr std::uint32_t pulse_start_time = 0x800F7B74;
constexpr std::uint32_t pulse_bright = 0x800F7B78;
constexpr std::uint32_t pulse_dim = 0x800F7B7C;
constexpr std::uint32_t shown_opacity = 0x800F7B80;

using screen_helpers::bits;
using screen_helpers::call;

// Only the visible bit of the state word changes.
void set_visible(std::uint8_t* rdram, std::uint32_t obj, bool visible) {
    const std::uint32_t state = load_u32(rdram, obj + uiobj::state);
    store_u32(rdram, obj + uiobj::state, visible ? state | uiobj::state_visible : state & ~uiobj::state_visible);
}

// A word of the main screen's state; `absent` when no pak screen exists.
std::int32_t state_word(const std::uint8_t* rdram, std::uint32_t offset, std::int32_t absent) {
    // Reads one word of the main screen's state through state_ptr; callers pass -1 as `absent` so
    // that no page kind or mode matches.
    const std::uint32_t state = load_u32(rdram, pk::state_ptr);
    return state != 0 ? load_s32(rdram, state + offset) : absent;
}

// The time and place of a file are only refreshed while the state's mode is save or load.
bool file_details_shown(const std::uint8_t* rdram) {
    const std::int32_t mode = state_word(rdram, pk::state::mode, -1);
    return mode == pk::mode::save || mode == pk::mode::load;
}

// This reads screen_mode directly, not the state word; load and startup_check both count.
bool summary_only_mode(const std::uint8_t* rdram) {
    const std::int32_t mode = load_s32(rdram, pk::screen_mode);
    return mode == pk::mode::load || mode == pk::mode::startup_check;
}

// Size of the save file in bytes, turned into pak pages.
std::int32_t save_pages(std::uint8_t* rdram, MipsContext* ctx) {
    return static_cast<std::int32_t>(call(rdram, ctx, pak_bytes_to_pages, {call(rdram, ctx, save_file_size, {})}));
}

// The format is resolved through ptr_or_default before it is copied into the buffer.
void copy_format(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t buffer, std::uint32_t format) {
    call(rdram, ctx, strcpy, {buffer, call(rdram, ctx, ptr_or_default, {format})});
}

// The format is copied, then the number is composed into it.
void compose_number(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t buffer, std::uint32_t format,
                    std::int32_t number) {
    copy_format(rdram, ctx, buffer, format);
    call(rdram, ctx, text_compose_fmt, {buffer, static_cast<std::uint32_t>(number), 0});
}

// The object's text buffer emptied, or 0 when it has none.
std::uint32_t cleared_text(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    // Emptying the buffer first means a widget whose conditions fail on refresh shows nothing
    // rather than stale text.
    const std::uint32_t buffer = call(rdram, ctx, obj_field_3c, {obj});
    if (buffer != 0) store_u8(rdram, buffer, 0);
    return buffer;
}

// The entry under the cursor when it is the game's own file, else 0.
std::uint32_t selected_own_entry(const std::uint8_t* rdram) {
    // Time and place come from the entry's summary, which is only filled for the game's own files,
    // so other files yield 0.
    const std::uint32_t e = load_u32(rdram, pk::selected_entry);
    return e != 0 && load_u32(rdram, e + pk::entry::own) != 0 ? e : 0;
}

// Appends the text at `from` to the buffer's first `end` characters, within the buffer's size.
std::uint32_t append(std::uint8_t* rdram, std::uint32_t buffer, std::uint32_t end, std::uint32_t from) {
    // Copying stops at the source's NUL, at a null source, or when end reaches 100, and no NUL is
    // written; from end 98 with "abc", only 'a' and 'b' are stored and 100 comes back.
    for (std::uint8_t c; from != 0 && end < place_text_size && (c = load_u8(rdram, from)) != 0; ++from, ++end)
        store_u8(rdram, buffer + end, c);
    return end;
}

std::uint32_t append_char(std::uint8_t* rdram, std::uint32_t buffer, std::uint32_t end, std::uint8_t c) {
    // A character past the buffer's 100 is dropped and end stays unchanged.
    if (end >= place_text_size) return end;
    store_u8(rdram, buffer + end, c);
    return end + 1;
}

// Steps the pulse tween with the frame time. When the step reports non-zero, a new leg starts from
// the current value: toward bright when below it, otherwise toward dim, so the opacity moves back
// and forth between the two levels.
void pulse_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t local, std::uint32_t frame_time) {
    const float bright = load_f32(rdram, pulse_bright);
    if (call(rdram, ctx, tween1_step, {local + pulse_tween, frame_time, bits(bright)}) == 0) return;
    const float current = load_f32(rdram, local + pulse_tween + tween::current(1));
    const float target = bright > current ? bright : load_f32(rdram, pulse_dim);
    call(rdram, ctx, tween1_init, {local + pulse_tween, bits(current), bits(target), bits(bright)});
}

}  // namespace

GAME_FUNCTION(pak_free_pages_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t frame_time = arg_u32(ctx, 2);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, free_pages_local_size});
    // The directory pointer is read once and used by both tick and refresh.
    const std::uint32_t dir = load_u32(rdram, pk::dir);
    if (msg == uimsg::create) {
        call(rdram, ctx, obj_alloc_text, {obj, 0});
    } else if (msg == uimsg::tick) {
        if (dir != 0) {
            const auto free = load_s32(rdram, dir + pk::dirrec::free_pages);
            // The warning stops, with the opacity set to the steady level, when the free pages
            // cover the save or the pak already holds one of the game's own files.
            if (free >= save_pages(rdram, ctx) || load_u32(rdram, dir + pk::dirrec::has_own) != 0) {
                store_u32(rdram, obj + uiobj::opacity, load_u32(rdram, steady_opacity));
                store_u32(rdram, local + pulse_flag, 0);
            } else if (load_u32(rdram, local + pulse_flag) == 0) {
                // The pulse starts once, from 0.6 with the start-time word as both further
                // arguments; the flag stops it from restarting on later ticks.
                const std::uint32_t k = load_u32(rdram, pulse_start_time);
                call(rdram, ctx, tween1_init, {local + pulse_tween, bits(0.6f), k, k});
                store_u32(rdram, local + pulse_flag, 1);
            }
        }
        // The pulse keeps stepping while the flag is set, even after the directory has gone.
        if (load_u32(rdram, local + pulse_flag) != 0) pulse_step(rdram, ctx, local, load_u32(rdram, frame_time));
    } else if (msg == refresh) {
        // The text shows only with a directory and outside the load and startup-check modes.
        const bool shown = dir != 0 && !summary_only_mode(rdram);
        set_visible(rdram, obj, shown);
        const std::uint32_t buffer = call(rdram, ctx, obj_field_3c, {obj});
        if (shown && buffer != 0) {
            const std::int32_t free =
                std::clamp(load_s32(rdram, dir + pk::dirrec::free_pages), 0, max_free_pages_shown);
            compose_number(rdram, ctx, buffer, free_pages_format, free);
            const bool pulsing = load_u32(rdram, local + pulse_flag) != 0;
            // While pulsing, refresh takes the opacity from the tween's current value; otherwise
            // it uses the shown opacity.
            store_u32(rdram, obj + uiobj::opacity,
                      load_u32(rdram, pulsing ? local + pulse_tween + tween::current(1) : shown_opacity));
        }
    }
    vexo::return_s32(ctx, 0);
}

// Hidden while no entry is selected; otherwise it shows the entry's file number, 1-based, so file
// 0 shows as 1.
GAME_FUNCTION(pak_info_number_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    if (msg == uimsg::create) {
        call(rdram, ctx, obj_alloc_text, {obj, 0});
    } else if (msg == refresh) {
        const std::uint32_t e = load_u32(rdram, pk::selected_entry);
        set_visible(rdram, obj, e != 0);
        const std::uint32_t buffer = call(rdram, ctx, obj_field_3c, {obj});
        if (e != 0 && buffer != 0)
            compose_number(rdram, ctx, buffer, file_number_format, load_s32(rdram, e + pk::entry::file_no) + 1);
    }
    vexo::return_s32(ctx, 0);
}

// The buffer is emptied first; with an entry selected, its label or else the name format is copied
// and the name and extension are composed into it.
GAME_FUNCTION(pak_info_name_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    if (msg == uimsg::create) {
        call(rdram, ctx, obj_alloc_text, {obj, 0});
    } else if (msg == refresh) {
        const std::uint32_t buffer = cleared_text(rdram, ctx, obj);
        const std::uint32_t e = load_u32(rdram, pk::selected_entry);
        if (buffer != 0 && e != 0) {
            // A name the pak's characters cannot show gives way to its label.
            const std::uint32_t label = load_u32(rdram, e + pk::entry::label);
            copy_format(rdram, ctx, buffer, label != 0 ? label : file_name_format);
            // For the unprintable-name label only the extension is added; any other label, or
            // none, also gets the name.
            if (label != undisplayable_name_label) call(rdram, ctx, text_compose, {buffer, e + pk::entry::name, 0});
            call(rdram, ctx, text_compose, {buffer, e + pk::entry::ext, 0});
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(pak_info_pages_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    if (msg == uimsg::create) {
        call(rdram, ctx, obj_alloc_text, {obj, 0});
    } else if (msg == refresh) {
        const std::uint32_t buffer = cleared_text(rdram, ctx, obj);
        const std::uint32_t e = load_u32(rdram, pk::selected_entry);
        if (buffer != 0 && e != 0) {
            // The entry's pages are clamped to 0..999.
            const std::int32_t pages = std::clamp(load_s32(rdram, e + pk::entry::pages), 0, max_pages_shown);
            compose_number(rdram, ctx, buffer, file_pages_format, pages);
        }
    }
    vexo::return_s32(ctx, 0);
}

// Refresh does nothing outside save and load, so the buffer keeps its old text there; inside those
// modes it is emptied and then filled only for the game's own file.
GAME_FUNCTION(pak_info_time_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    if (msg == uimsg::create) {
        call(rdram, ctx, obj_alloc_text, {obj, 0});
    } else if (msg == refresh && file_details_shown(rdram)) {
        const std::uint32_t buffer = cleared_text(rdram, ctx, obj);
        const std::uint32_t e = selected_own_entry(rdram);
        if (buffer != 0 && e != 0) {
            const std::uint32_t time =
                call(rdram, ctx, text_time_hour_min, {load_u32(rdram, e + pk::entry::summary_time), 0});
            call(rdram, ctx, strcpy, {buffer, time_format});
            call(rdram, ctx, text_compose, {buffer, time, 0});
        }
    }
    vexo::return_s32(ctx, 0);
}

// Builds the place text. For a side of 1 to 3 it takes the place format and the name from that
// side's record; then the scene name follows in double quotes.
GAME_FUNCTION(pak_info_place_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    if (msg == uimsg::create) {
        call(rdram, ctx, obj_alloc_text, {obj, place_text_size});
    } else if (msg == refresh && file_details_shown(rdram)) {
        const std::uint32_t buffer = cleared_text(rdram, ctx, obj);
        const std::uint32_t e = selected_own_entry(rdram);
        if (buffer != 0 && e != 0) {
            std::uint32_t end = 0;
            const std::uint8_t side = load_u8(rdram, e + pk::entry::summary_place);
            // With any other side byte the text is just the quoted scene name.
            if (side >= 1 && side <= 3) {
                copy_format(rdram, ctx, buffer, place_format);
                // A side without its record keeps the format's placeholder.
                const std::uint32_t record = call(rdram, ctx, find_record28, {side});
                if (record != 0) {
                    const std::uint32_t name = call(rdram, ctx, ptr_or_default, {load_u32(rdram, record + 8)});
                    call(rdram, ctx, text_compose, {buffer, name, 0});
                }
                // end is capped at 100 so the appends below stay inside the buffer; if the format
                // and name come to 20 characters, the opening quote goes at index 20.
                end = std::min(call(rdram, ctx, strlen, {buffer}), place_text_size);
            }
            end = append_char(rdram, buffer, end, quote);
            const std::uint32_t scene =
                call(rdram, ctx, text_load_world, {load_u8(rdram, e + pk::entry::summary_scene), 0});
            end = append(rdram, buffer, end, scene);
            end = append_char(rdram, buffer, end, quote);
            // append never ends the text, so the NUL is written here, at an end of at most 100.
            store_u8(rdram, buffer + end, 0);
        }
    }
    vexo::return_s32(ctx, 0);
}

// Shows the pages a save needs. The text is composed on activate and not on refresh.
GAME_FUNCTION(pak_save_size_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    std::int32_t result = 0;
    if (msg == uimsg::create) {
        call(rdram, ctx, obj_alloc_text, {obj, 0});
    } else if (msg == uimsg::activate) {
        const std::uint32_t buffer = call(rdram, ctx, obj_field_3c, {obj});
        const std::int32_t pages = std::clamp(save_pages(rdram, ctx), 0, max_pages_shown);
        if (buffer != 0) compose_number(rdram, ctx, buffer, save_pages_format, pages);
    } else if (msg == uimsg::draw) {
        // Draw returns 1 in the load and startup-check modes and 0 in every other mode.
        result = summary_only_mode(rdram) ? 1 : 0;
    }
    vexo::return_s32(ctx, result);
}

// Visible only while the state's page kind is the message panel; without state it is hidden.
GAME_FUNCTION(pak_panel_view_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    if (msg == uimsg::create)
        call(rdram, ctx, obj_alloc_text, {obj, 0});
    else if (msg == refresh)
        set_visible(rdram, obj, state_word(rdram, pk::state::page_kind, -1) == pk::state::page_panel);
    vexo::return_s32(ctx, 0);
}

// Visible only while the page kind is a dialog. It also handles a close request and message 30.
GAME_FUNCTION(pak_dialog_holder_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    std::int32_t result = 0;
    if (msg == refresh) {
        set_visible(rdram, obj, state_word(rdram, pk::state::page_kind, -1) == pk::state::page_dialog);
    } else if (msg == close_request) {
        // Closing a dialog goes back to the message panel with the focus on the port shown.
        const std::uint32_t root = call(rdram, ctx, ui_obj_root, {obj});
        const std::uint32_t panel = call(rdram, ctx, ui_obj_find_descendant, {root, message_panel_id});
        const std::uint32_t buffer = call(rdram, ctx, obj_field_3c, {panel});
        const std::uint32_t shade = call(rdram, ctx, ui_obj_find_descendant, {root, dialog_panel_id});
        // The shade is hidden by clearing its shown bit in the style word; the message panel's
        // text is then replaced with what copy_format gives for a format of 0.
        if (shade != 0)
            store_u32(rdram, shade + uiobj::style, load_u32(rdram, shade + uiobj::style) & ~dialog_panel_shown);
        if (buffer != 0) copy_format(rdram, ctx, buffer, 0);
        const std::uint32_t state = load_u32(rdram, pk::state_ptr);
        // With the page kind set to the panel, the next refresh shows the panel views and hides
        // this holder.
        if (state != 0) store_u32(rdram, state + pk::state::page_kind, pk::state::page_panel);
        const auto port = load_s32(rdram, pk::port);
        // The focus goes to child 0 when no port is chosen, and otherwise to that port's item,
        // whose id is port + 6.
        if (port == pk::no_port)
            call(rdram, ctx, ui_focus_child, {root, 0});
        else
            call(rdram, ctx, ui_focus_child_by_id, {root, static_cast<std::uint32_t>(port) + first_port_item_id});
        // Returns 1 for a close request and 0 for every other message.
        result = 1;
    } else if (msg == 30) {
        // Message 30 clears this holder's shown bit and asks the root to focus this holder.
        store_u32(rdram, obj + uiobj::style, load_u32(rdram, obj + uiobj::style) & ~dialog_panel_shown);
        call(rdram, ctx, ui_focus_child, {call(rdram, ctx, ui_obj_root, {obj}), obj});
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
