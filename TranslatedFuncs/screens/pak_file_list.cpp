// The controller-pak screen's file list, its sixteen file slots with their number and page
// texts, and the panel of the controller-port items.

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
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

// The list's local data is a one-float tween that drives the list's opacity: tick steps it and
// copies its current value into the object, and show_list restarts it from 0 toward 1.
constexpr std::uint32_t list_tween_size = tween::size(1);
// The screen shows the list: every slot refreshed, the list fading in, the focus on slot 0.
constexpr std::uint32_t show_list = 29;
// A slot's local data is one word: the directory entry index k, stored from a2 when the slot is
// created and read back for every later message.
constexpr std::uint32_t slot_local_size = 4;
// Size passed to obj_alloc_text for the number and pages texts of a slot; the composed text has to
// fit in it.
constexpr std::uint32_t slot_text_size = 20;
// Page counts are clamped to 0..999 before formatting, so a count of 1200 shows as 999 and a
// negative one as 0.
constexpr std::int32_t max_shown_pages = 999;

// Ids of the screen and of the objects inside it.
constexpr std::uint32_t screen_id = 1;
// The slot sends refresh_list to the object it finds by this id after taking the focus, so every
// slot is redrawn with the new selection.
constexpr std::uint32_t list_id = 26;
// Slot for entry index i has id first_slot_id + i; show_list focuses this id, which is the slot of
// entry 0.
constexpr std::uint32_t first_slot_id = 10;
constexpr std::uint32_t return_focus_id = 18;  // focused when the list is entered with argument 1
// Descendants looked up inside each slot on refresh; a slot without them still gets its frame set.
constexpr std::uint32_t pages_text_id = 27;
constexpr std::uint32_t number_text_id = 28;
// Port items carry ids from 6 up, so the port is the focused item's id minus 6; item id 8 gives
// port 2.
constexpr std::uint32_t first_port_item_id = 6;

// Game data: the number and page formats of a slot, and the picture frames of a slot holding
// the game's own file and another game's file.
constexpr std::uint32_t slot_number_format = 0x004130B8;
// Format for a slot's page count; the slot number format is used again by the info widgets for the
// file number.
constexpr std::uint32_t slot_pages_format = 0x004130BC;
// These words are loaded and stored as the slot's image frame, one for the game's own file and one
// for another game's file.
constexpr std::uint32_t own_file_frame = 0x800F7F50;
constexpr std::uint32_t other_file_frame = 0x800F7F4C;

using screen_helpers::bits;

// Sends one message with a single argument and a trailing 0; the value the receiving handler
// returns is passed back.
std::uint32_t send(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg, std::uint32_t a = 0) {
    return abi::call(rdram, ctx, obj_send_message, {obj, msg, a, 0});
}

// The nearest ancestor with the screen's id; slot_chosen, reread and back are all delivered there.
std::uint32_t screen_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    return abi::call(rdram, ctx, ui_obj_find_ancestor, {obj, screen_id});
}

// Only the visible bit of the state word changes; every other state bit is kept.
void set_visible(std::uint8_t* rdram, std::uint32_t obj, bool visible) {
    const std::uint32_t state = load_u32(rdram, obj + uiobj::state);
    store_u32(rdram, obj + uiobj::state, visible ? state | uiobj::state_visible : state & ~uiobj::state_visible);
}

// Entry k of the directory, or 0 when there is no valid directory or k is no entry index.
std::uint32_t dir_entry(const std::uint8_t* rdram, std::int32_t k) {
    // The directory pointer is read on each call, so once a port change sets it to 0 every slot
    // reads as empty.
    const std::uint32_t dir = load_u32(rdram, pk::dir);
    if (dir == 0 || k < 0 || k >= pk::dirrec::entry_count) return 0;
    return pk::entry_at(dir, k);
}

// False when there is no directory, when k is out of range, or when the entry's present word is 0.
bool entry_present(const std::uint8_t* rdram, std::int32_t k) {
    const std::uint32_t e = dir_entry(rdram, k);
    return e != 0 && load_u32(rdram, e + pk::entry::present) != 0;
}

// The format text is copied into the buffer first and the number is then composed into that copy,
// so the buffer must be large enough for the formatted result.
void compose_number(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t buffer, std::uint32_t format,
                    std::int32_t number) {
    abi::call(rdram, ctx, strcpy, {buffer, abi::call(rdram, ctx, ptr_or_default, {format})});
    abi::call(rdram, ctx, text_compose_fmt, {buffer, static_cast<std::uint32_t>(number), 0});
}

}  // namespace

// Handles the list as a whole. It fades in on show_list, stays visible only while the page kind is
// the list, and passes refresh_list on to every slot.
GAME_FUNCTION(pak_list_handler) {
    const std::uint32_t list = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t a2 = arg_u32(ctx, 2);
    switch (msg) {
        case uimsg::tick: {
            // a2 points at the frame time; the step moves the tween toward 1.0.
            const std::uint32_t tw = abi::call(rdram, ctx, obj_local_data, {list, list_tween_size});
            abi::call(rdram, ctx, tween1_step, {tw, load_u32(rdram, a2), bits(1.0f)});
            store_u32(rdram, list + uiobj::opacity, load_u32(rdram, tw + tween::current(1)));
            break;
        }
        case uimsg::layout: {
            // With no main screen state the list is hidden.
            const std::uint32_t state = load_u32(rdram, pk::state_ptr);
            set_visible(rdram, list,
                        state != 0 && load_s32(rdram, state + pk::state::page_kind) == pk::state::page_list);
            break;
        }
        case uimsg::focus_gained:
            // An argument of 1 returns the focus to the object with return_focus_id instead of
            // leaving it where it was.
            if (a2 == 1) abi::call(rdram, ctx, ui_focus_child_by_id, {list, return_focus_id});
            break;
        case uimsg::navigate_up:
        case uimsg::navigate_down:
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            // Any navigation clears the selected entry, so the info widgets show nothing until a
            // slot gains the focus and sets it again.
            abi::call(rdram, ctx, ui_play_sound_504, {});
            store_u32(rdram, pk::selected_entry, 0);
            break;
        case pk::msg::refresh_list:
            // Each slot is found by its id and refreshed with its own entry.
            for (std::uint32_t i = 0; i < pk::dirrec::entry_count; ++i)
                send(rdram, ctx, abi::call(rdram, ctx, obj_find_by_id, {list, first_slot_id + i}),
                     pk::msg::refresh_list);
            break;
        case show_list: {
            // The slots are refreshed before the fade starts and before slot 0 takes the focus, so
            // the first focus change works on current texts.
            send(rdram, ctx, list, pk::msg::refresh_list);
            const std::uint32_t tw = abi::call(rdram, ctx, obj_local_data, {list, list_tween_size});
            abi::call(rdram, ctx, tween1_init, {tw, bits(0.0f), bits(1.0f), bits(0.5f)});
            abi::call(rdram, ctx, ui_focus_child_by_id, {list, first_slot_id});
            break;
        }
        default:
            break;
    }
    vexo::return_s32(ctx, 0);
}

// Handles one file slot. It stores its entry index at create, copies its entry for the info
// widgets when it gains the focus, reports a choice to the screen, and redraws its frame and texts
// on refresh_list.
GAME_FUNCTION(pak_slot_handler) {
    const std::uint32_t slot = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t a2 = arg_u32(ctx, 2);
    const std::uint32_t local = abi::call(rdram, ctx, obj_local_data, {slot, slot_local_size});
    // Create returns at once; k is only read for the messages after it.
    if (msg == uimsg::create) {
        store_u32(rdram, local, a2);
        return vexo::return_s32(ctx, 0);
    }
    const std::int32_t k = load_s32(rdram, local);
    switch (msg) {
        case uimsg::focus_gained: {
            const std::uint32_t e = dir_entry(rdram, k);
            if (e == 0) break;
            // The directory records which index is selected; the entry is then copied word by word
            // into the entry_copy buffer, and selected_entry points at that copy, not at the
            // directory entry. Without a copy buffer selected_entry is left as it was.
            store_u32(rdram, load_u32(rdram, pk::dir) + pk::dirrec::selected_index, static_cast<std::uint32_t>(k));
            const std::uint32_t copy = load_u32(rdram, pk::entry_copy);
            if (copy != 0) {
                for (std::uint32_t w = 0; w < pk::entry::size; w += 4)
                    store_u32(rdram, copy + w, load_u32(rdram, e + w));
                store_u32(rdram, pk::selected_entry, copy);
            }
            // After the selection changes, the list is asked to refresh every slot.
            send(rdram, ctx, abi::call(rdram, ctx, obj_find_by_id, {slot, list_id}), pk::msg::refresh_list);
            break;
        }
        case uimsg::action_b:
            // a2 is kept as the port of the controller that chose, and the screen gets slot_chosen
            // with the entry index.
            store_u32(rdram, pk::chooser_port, a2);
            send(rdram, ctx, screen_of(rdram, ctx, slot), pk::msg::slot_chosen, static_cast<std::uint32_t>(k));
            break;
        case pk::msg::refresh_list: {
            // Without a directory the slot shows as empty.
            const std::uint32_t e = dir_entry(rdram, k);
            const bool present = entry_present(rdram, k);
            const std::uint32_t pages_text = abi::call(rdram, ctx, ui_obj_find_descendant, {slot, pages_text_id});
            const std::uint32_t number_text = abi::call(rdram, ctx, ui_obj_find_descendant, {slot, number_text_id});
            // An empty slot gets a frame of 0.0; a present one gets the own-file or other-file
            // frame word.
            std::uint32_t frame = bits(0.0f);
            if (present)
                frame = load_u32(rdram, load_u32(rdram, e + pk::entry::own) != 0 ? own_file_frame : other_file_frame);
            store_u32(rdram, slot + uiobj::image_frame, frame);
            if (pages_text != 0) {
                // The pages text shows only for a present entry whose present word has its low bit
                // set (pak_read_entry stores 1).
                set_visible(rdram, pages_text, present && (load_u32(rdram, e + pk::entry::present) & 1) != 0);
                // With no entry the pages text is sent 0, which its handler formats as 0.
                send(rdram, ctx, pages_text, pk::msg::refresh_list, e != 0 ? load_u32(rdram, e + pk::entry::pages) : 0);
            }
            if (number_text != 0) send(rdram, ctx, number_text, pk::msg::refresh_list, static_cast<std::uint32_t>(k));
            break;
        }
        default:
            break;
    }
    vexo::return_s32(ctx, 0);
}

// Handles a slot's number text. On refresh the buffer is always emptied first, and a number is
// composed only for a present entry, so empty slots show no number.
GAME_FUNCTION(pak_slot_number_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const auto k = static_cast<std::int32_t>(arg_u32(ctx, 2));
    if (msg == uimsg::create) {
        abi::call(rdram, ctx, obj_alloc_text, {obj, slot_text_size});
    } else if (msg == pk::msg::refresh_list) {
        const std::uint32_t buffer = abi::call(rdram, ctx, obj_field_3c, {obj});
        if (buffer != 0) {
            vexo::store_u8(rdram, buffer, 0);
            // The number shown is 1-based: entry index 0 shows as 1.
            if (entry_present(rdram, k)) compose_number(rdram, ctx, buffer, slot_number_format, k + 1);
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(pak_slot_pages_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    if (msg == uimsg::create) {
        abi::call(rdram, ctx, obj_alloc_text, {obj, slot_text_size});
    } else if (msg == pk::msg::refresh_list) {
        // The page count arrives in a2 from the slot's refresh_list and is clamped to 0..999
        // before formatting.
        const std::int32_t pages = std::clamp(static_cast<std::int32_t>(arg_u32(ctx, 2)), 0, max_shown_pages);
        const std::uint32_t buffer = abi::call(rdram, ctx, obj_field_3c, {obj});
        if (buffer != 0) compose_number(rdram, ctx, buffer, slot_pages_format, pages);
    }
    vexo::return_s32(ctx, 0);
}

// Handles the panel of port items. Left and right switch to another port and drop the old
// directory; A or B asks the screen to read the pak again.
GAME_FUNCTION(pak_port_panel_handler) {
    const std::uint32_t panel = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    std::uint32_t result = 0;
    switch (msg) {
        case uimsg::focus_gained:
        case uimsg::timer_expired:
            // Focus and timer expiry both make the panel refresh itself.
            send(rdram, ctx, panel, pk::msg::refresh_list);
            break;
        case uimsg::action_a:
        case uimsg::action_b:
            send(rdram, ctx, screen_of(rdram, ctx, panel), pk::msg::reread);
            break;
        case uimsg::navigate_up:
        case uimsg::navigate_down:
            // Up and down play the sound only while a directory is loaded.
            if (load_u32(rdram, pk::dir) != 0) abi::call(rdram, ctx, ui_play_sound_504, {});
            break;
        case uimsg::navigate_left:
        case uimsg::navigate_right: {
            // The port items move the focus; the item now focused names the port to show.
            result = abi::call(rdram, ctx, obj_call_handler, {panel, msg, arg_u32(ctx, 2), arg_u32(ctx, 3)});
            // The port changes only when the default handler returns non-zero; that value is also
            // what this handler returns.
            if (result == 0) break;
            const std::uint32_t leaf = abi::call(rdram, ctx, obj_focus_leaf, {panel});
            // With no focused leaf the port falls back to 0.
            const std::uint32_t port = leaf != 0 ? load_u32(rdram, leaf + uiobj::id) - first_port_item_id : 0;
            store_u32(rdram, pk::port, port);
            // Clearing the directory and the selected entry makes the slots and info widgets show
            // empty until the screen reads the directory again after back.
            store_u32(rdram, pk::dir, 0);
            store_u32(rdram, pk::selected_entry, 0);
            send(rdram, ctx, screen_of(rdram, ctx, panel), pk::msg::back);
            abi::call(rdram, ctx, ui_play_sound_504, {});
            break;
        }
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

}  // namespace game
