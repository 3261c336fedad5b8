// The feature list: a grid of 24 items, one per bit of the granted and active feature words.
// An item stays locked until a code grants its bit; a granted toggle switches its bit in the
// active word, a granted action runs its routine and, for five bits, opens the item page. The
// panel names the feature under the cursor and, one tick after a code was accepted, sets off the
// highlight of every item the code granted.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/section0_table_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "code_entry_records.hpp"
#include "game/functions.hpp"
#include "item_list_records.hpp"
#include "menu_screen_common.hpp"
#include "menu_screen_records.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace il = item_list;
namespace gs = game_state;
namespace t = s0table;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

constexpr std::uint32_t templates = 0x00429F7C;  // cartridge data
constexpr std::uint32_t template_count = 8;
// Each of the 24 items gets item_handler as its handler. open_item_page is queued through
// ui_defer_call when a page item is confirmed.
constexpr std::uint32_t item_handler = 0x00429880;
constexpr std::uint32_t open_item_page = 0x004194E4;
// Six columns place the 24 items in 4 rows. bottom_row_first = 3 * 6 = 18 is the index of the last
// row's first item.
constexpr std::uint32_t columns = 6;
constexpr std::uint32_t column_margin = 0x800F62E4;  // f32

constexpr std::uint32_t panel_id = 1;
constexpr std::uint32_t description_id = 3;
constexpr std::uint32_t state_id = 4;
constexpr std::uint32_t ticker_id = 30;
constexpr std::uint32_t list_help_id = 31;
// msg_highlight carries one item index in a2. msg_highlight_bits carries a whole mask, which the
// panel splits into one msg_highlight per set bit.
constexpr std::uint32_t msg_highlight = 201;       // a2: the item's index
constexpr std::uint32_t msg_highlight_bits = 202;  // a2: the bits granted
// Played once on the panel tick that finds newly granted bits.
constexpr std::uint32_t sound_granted = 4354;
// Message 10's argument for a focus entering from below, which lands on the bottom row.
constexpr std::uint32_t entered_from_below = 1;
constexpr std::uint32_t bottom_row_first = 18;

// Texts by the state of an item: the panel's and the answers to the root's text request.
struct StateTexts {
    // The fields follow ItemState's order, and text_of picks one field per state.
    std::uint32_t locked, action, on, off;
};
constexpr StateTexts panel_texts{0x00412728, 0x0041271C, 0x00412734, 0x00412738};
constexpr StateTexts query_texts{0x004111D8, 0x004112AC, 0x00411214, 0x00411260};
// Both panel texts are set to this first, so they stay empty while the panel does not hold its
// parent's focus.
constexpr std::uint32_t empty_text = 0x800F35A0;
constexpr std::uint32_t list_help_text = 0x004111A0;

// The item's floats in the game's data.
constexpr std::uint32_t highlight_opening = 0x800F61D4;
// Tick stops advancing progress once it equals this value. It is also the upper clamp.
constexpr std::uint32_t highlight_final = 0x800F61D8;
constexpr std::uint32_t highlight_rate = 0x800F61DC;
constexpr std::uint32_t opacity_active = 0x800F61E0;
constexpr std::uint32_t opacity_inactive = 0x800F61E4;
constexpr std::uint32_t opacity_locked = 0x800F61E8;
// When progress equals this, layout leaves the item's and image's effective opacity unscaled.
constexpr std::uint32_t highlight_unscaled = 0x800F61EC;
// When progress equals this, draw skips the highlight. Otherwise hidden - progress is passed to
// the image draw.
constexpr std::uint32_t highlight_hidden = 0x800F61F0;
constexpr std::uint32_t highlight_fps = 0x800F61F4;
constexpr std::uint32_t highlight_tint = 0x800F61D0;
constexpr std::uint32_t highlight_image = 3380;
constexpr std::uint32_t locked_image = 3700;

// The items' local data.
namespace item {
// 20 bytes of per-item local data: progress, frame, frame count, fps and image id.
inline constexpr std::uint32_t size = 20;
inline constexpr std::uint32_t progress = 0x00;     // f32
inline constexpr std::uint32_t frame = 0x04;        // f32
inline constexpr std::uint32_t frame_count = 0x08;  // s32
inline constexpr std::uint32_t fps = 0x0C;          // f32
inline constexpr std::uint32_t image = 0x10;        // s32
}  // namespace item

// The action items that open the item page, and the page each asks for.
constexpr struct {
    // Bits 18..22 map to pages 1..5. Other action bits only run their routine.
    std::uint32_t bit;
    std::int32_t page;
} page_items[] = {{1u << 18, 1}, {1u << 19, 2}, {1u << 20, 3}, {1u << 21, 4}, {1u << 22, 5}};

using screen_helpers::bits;
using screen_helpers::call;

bool left_backwards(const std::uint8_t* rdram, std::uint32_t obj) {
    return (load_u32(rdram, obj + menu_screen::close_flags) & menu_screen::left_backwards) != 0;
}

enum class ItemState { locked, action, on, off };

// The feature's entry when its bit is granted, else 0.
std::uint32_t granted_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t bit) {
    // Returns 0 both when table20c has no entry for the bit and when the bit is absent from the
    // granted word.
    const std::uint32_t entry = call(rdram, ctx, table20c_find, {bit});
    if (entry == 0 || (load_u32(rdram, gs::state_granted_bits) & bit) == 0) return 0;
    return entry;
}

// An ungranted item is locked. A non-zero kind makes it an action, and otherwise the active word
// decides between on and off.
ItemState state_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t bit) {
    const std::uint32_t entry = granted_entry(rdram, ctx, bit);
    if (entry == 0) return ItemState::locked;
    if (load_u32(rdram, entry + t::table20c_kind) != 0) return ItemState::action;
    return (load_u32(rdram, gs::state_active_bits) & bit) != 0 ? ItemState::on : ItemState::off;
}

std::uint32_t text_of(const StateTexts& texts, ItemState state) {
    switch (state) {
        case ItemState::locked:
            return texts.locked;
        case ItemState::action:
            return texts.action;
        case ItemState::on:
            return texts.on;
        case ItemState::off:
            break;
    }
    return texts.off;
}

// The item's bit: the console shifts by the low five bits of the count.
std::uint32_t bit_of_item(const std::uint8_t* rdram, std::uint32_t obj) {
    // Item ids start at 6, so id 6 is bit 0 and id 29 is bit 23.
    return 1u << ((load_u32(rdram, obj + uiobj::id) - il::first_item_id) & 31);
}

// Locked items do nothing. A page item stores its page, queues the page opening and closes the
// screen through the item. A toggle clears its bit if active and sets it otherwise. After either
// kind, the entry's routine runs when non-zero.
void confirm_item(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const std::uint32_t bit = bit_of_item(rdram, obj);
    const std::uint32_t entry = granted_entry(rdram, ctx, bit);
    if (entry == 0) return;
    if (load_u32(rdram, entry + t::table20c_kind) != 0) {
        for (const auto& p : page_items) {
            if (p.bit != bit) continue;
            store_u32(rdram, il::ui_item_page_index, static_cast<std::uint32_t>(p.page));
            call(rdram, ctx, ui_defer_and_drop, {0});
            call(rdram, ctx, ui_defer_call, {open_item_page});
            call(rdram, ctx, obj_send_message3, {obj});
        }
    } else if ((load_u32(rdram, gs::state_active_bits) & bit) != 0) {
        call(rdram, ctx, state_flags_clear, {bit});
    } else {
        call(rdram, ctx, state_set_bits, {bit});
    }
    const std::uint32_t routine = load_u32(rdram, entry + t::table20c_routine);
    // The routine is a game-code address run through abi::call_at with no arguments.
    if (routine != 0) abi::call_at(rdram, ctx, routine, {});
}

// Fills the panel's description and state texts for the focused item, using the child index of the
// focus as the bit number.
void show_panel_texts(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t panel) {
    const std::uint32_t description = call(rdram, ctx, obj_find_by_id, {panel, description_id});
    const std::uint32_t state = call(rdram, ctx, obj_find_by_id, {panel, state_id});
    if (description == 0 || state == 0) return;
    store_u32(rdram, description + uiobj::text2, empty_text);
    store_u32(rdram, state + uiobj::text2, empty_text);
    const std::uint32_t parent = load_u32(rdram, panel + uiobj::parent);
    if (parent == 0 || load_u32(rdram, parent + uiobj::focus) != panel) return;
    const auto n =
        static_cast<std::int32_t>(call(rdram, ctx, ui_obj_child_index, {panel, load_u32(rdram, panel + uiobj::focus)}));
    // The shift count is masked so it stays defined for a negative index. A negative n is then
    // treated as locked without any table lookup.
    const std::uint32_t bit = 1u << (static_cast<std::uint32_t>(n) & 31);
    const ItemState s = n >= 0 ? state_of(rdram, ctx, bit) : ItemState::locked;
    if (s == ItemState::locked) {
        store_u32(rdram, state + uiobj::text2, panel_texts.locked);
        return;
    }
    // Only reached for granted items, so table20c_find here returns the same entry that state_of
    // found.
    store_u32(rdram, description + uiobj::text2,
              load_u32(rdram, call(rdram, ctx, table20c_find, {bit}) + t::table20c_text));
    store_u32(rdram, state + uiobj::text2, text_of(panel_texts, s));
}

}  // namespace

// Builds the root from 8 templates and finds the panel, which has id 1. It then gives the panel 24
// focusable children with ids 6..29 and places them in 6 columns, using the data's column margin.
GAME_FUNCTION(scr_itemlist_create) {
    const std::uint32_t root = call(rdram, ctx, ui_obj_create, {templates, template_count, 0});
    const std::uint32_t panel = call(rdram, ctx, ui_obj_find_descendant, {root, panel_id});
    call(rdram, ctx, ui_create_child_row,
         {panel, il::item_count, uiobj::style_focusable, il::first_item_id, item_handler, 0, 0});
    call(rdram, ctx, ui_obj_place,
         {panel, columns, bits(0.0f), bits(0.0f), load_u32(rdram, column_margin), bits(0.0f)});
    vexo::return_s32(ctx, static_cast<std::int32_t>(root));
}

GAME_FUNCTION(scr_itemlist_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    std::uint32_t consumed = 0;
    switch (msg) {
        case uimsg::activate:
            call(rdram, ctx, ui_handler_common_a, {obj, 0, 0, 1, 0, 1, 1});
            call(rdram, ctx, ui_handler_common_c, {obj, 1, 2, 1, 1});
            // Attaches a ticker with id 30 and partner 2, whose delay is -1 passed as raw float
            // bits. Button messages later close this ticker.
            call(rdram, ctx, ui_obj_attach,
                 {obj, call(rdram, ctx, ui_ticker_create, {ticker_id, obj, 2, bits(-1.0f)})});
            store_f32(rdram, obj + uiobj::timer, 0.0f);
            break;
        case uimsg::changed:
            call(rdram, ctx, ui_handler_common_b,
                 {obj, 0, left_backwards(rdram, obj) ? 0u : 1u, menu_screen::msg_closing_done, 1, 1});
            consumed = 1;
            break;
        case uimsg::button_down:
        case uimsg::button_up:
            call(rdram, ctx, obj_send_message,
                 {call(rdram, ctx, ui_obj_find_descendant, {obj, ticker_id}), menu_screen::msg_closing_done, 0, 0});
            store_f32(rdram, obj + uiobj::timer, 0.0f);
            break;
        case uimsg::timer_expired:
        // An expired timer and back both mark the screen as left backwards before closing it.
        case uimsg::action_c:
            store_u32(rdram, obj + menu_screen::close_flags,
                      load_u32(rdram, obj + menu_screen::close_flags) | menu_screen::left_backwards);
            call(rdram, ctx, obj_send_message3, {obj});
            break;
        case uimsg::navigate_up:
        case uimsg::navigate_down:
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            menu_screen::move_focus(rdram, ctx, obj, msg, a2, a3);
            consumed = 1;
            break;
        case menu_screen::msg_text_request: {
            const std::uint32_t leaf = call(rdram, ctx, obj_focus_leaf, {obj});
            if (leaf == 0) break;
            const std::uint32_t id = load_u32(rdram, leaf + uiobj::id);
            std::uint32_t text = 0;
            if (id == list_help_id) {
                text = list_help_text;
            } else if (id - il::first_item_id < il::item_count) {
                text = text_of(query_texts, state_of(rdram, ctx, 1u << (id - il::first_item_id)));
            } else {
                break;
            }
            store_u32(rdram, a2, call(rdram, ctx, ptr_or_default, {text}));
            break;
        }
        case menu_screen::msg_closing_done:
            // Closing is delegated to menu_common, which decides between ending the transition and
            // going back.
            menu_common::transition_ended_or_back(rdram, ctx, obj);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(menu_screen::finish(rdram, ctx, obj, consumed, msg, a2, a3)));
}

GAME_FUNCTION(scr_itemlist_panel_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    switch (msg) {
        case uimsg::create:
            // Publishes the panel globally on create.
            store_u32(rdram, il::ui_item_list_panel, obj);
            break;
        case uimsg::activate: {
            const std::uint32_t cursor = call(rdram, ctx, ui_cursor_brackets_create, {});
            call(rdram, ctx, ui_obj_attach, {obj, cursor});
            store_u32(rdram, obj + uiobj::cursor, cursor);
            break;
        }
        case uimsg::tick: {
            // Non-zero when an accepted code has granted bits. The word is cleared after sending,
            // so each grant plays the sound and sets off the highlights only once.
            const std::uint32_t granted = load_u32(rdram, code_entry::ui_code_unlocked);
            if (granted == 0) break;
            call(rdram, ctx, snd_req_server_a_ex, {sound_granted});
            call(rdram, ctx, obj_send_message, {obj, msg_highlight_bits, granted, 0});
            store_u32(rdram, code_entry::ui_code_unlocked, 0);
            break;
        }
        case uimsg::layout:
            show_panel_texts(rdram, ctx, obj);
            break;
        case uimsg::focus_gained:
            call(rdram, ctx, ui_focus_child,
                 {obj, call(rdram, ctx, ui_obj_child_at, {obj, a2 == entered_from_below ? bottom_row_first : 0})});
            break;
        case msg_highlight: {
            const std::uint32_t target = call(rdram, ctx, ui_obj_child_at, {obj, a2});
            if (target != 0) call(rdram, ctx, obj_send_message, {target, msg_highlight, a2, 0});
            break;
        }
        case msg_highlight_bits:
            for (std::uint32_t n = 0; n < il::item_count; ++n)
                if ((a2 >> n) & 1) call(rdram, ctx, obj_send_message, {obj, msg_highlight, n, 0});
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_itemlist_item_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, item::size});
    // progress is read once before the switch, so tick, layout and draw all use the value held on
    // entry, even though tick stores a new one.
    const float progress = load_f32(rdram, local + item::progress);
    std::int32_t result = 0;
    switch (msg) {
        case uimsg::activate:
            // The new child becomes the item's first child, which layout treats as its image
            // object.
            call(rdram, ctx, ui_obj_attach, {obj, call(rdram, ctx, ui_obj_new, {})});
            store_u32(rdram, local + item::progress, load_u32(rdram, highlight_opening));
            break;
        case msg_highlight:
            // Restarts the highlight: the frame goes back to 0, the frame count comes from the
            // image header, progress goes to 0 and fps is loaded from the data.
            store_u32(rdram, local + item::image, highlight_image);
            store_f32(rdram, local + item::frame, 0.0f);
            store_u32(rdram, local + item::frame_count, call(rdram, ctx, gfx2d_image_header_short, {highlight_image}));
            store_f32(rdram, local + item::progress, 0.0f);
            store_u32(rdram, local + item::fps, load_u32(rdram, highlight_fps));
            break;
        case uimsg::tick: {
            call(rdram, ctx, obj_call_handler, {obj, msg, a2, a3});
            result = 1;
            const float final_progress = load_f32(rdram, highlight_final);
            if (progress == final_progress) break;
            // a2 points to the tick's elapsed time as an f32.
            const float dt = load_f32(rdram, a2);
            float next = progress + dt * load_f32(rdram, highlight_rate);
            // Clamps progress to the range from 0 to the final value. Once it reaches the final
            // value, later ticks return before this point.
            if (next <= 0.0f)
                next = 0.0f;
            else if (next > final_progress)
                next = final_progress;
            store_f32(rdram, local + item::progress, next);
            float frame = load_f32(rdram, local + item::frame) + dt * load_f32(rdram, local + item::fps);
            const std::int32_t frames = load_s32(rdram, local + item::frame_count);
            // Wraps the frame once when its whole part exceeds the count. With 8 frames, 9.5
            // becomes 1.5, while 8.7 truncates to 8, which is not above 8, so it is kept.
            if (abi::truncate_to_s32(frame) > frames) frame -= static_cast<float>(frames);
            store_f32(rdram, local + item::frame, frame);
            break;
        }
        case uimsg::layout: {
            const std::uint32_t bit = bit_of_item(rdram, obj);
            const std::uint32_t image = load_u32(rdram, obj + uiobj::first_child);
            const std::uint32_t entry = granted_entry(rdram, ctx, bit);
            // The item's box is invisible while the item is locked and fully opaque once it is
            // granted.
            vexo::store_u8(rdram, obj + uiobj::box_alpha, entry == 0 ? 0 : 0xFF);
            // The image object comes with message 2; until then there is nothing to show.
            if (image != 0) {
                if (entry == 0) {
                    vexo::store_u16(rdram, image + uiobj::image, locked_image);
                    store_u32(rdram, image + uiobj::opacity, load_u32(rdram, opacity_locked));
                } else {
                    vexo::store_u16(rdram, image + uiobj::image, vexo::load_u16(rdram, entry + t::table20c_image));
                    const bool active = (load_u32(rdram, gs::state_active_bits) & bit) != 0;
                    store_u32(rdram, image + uiobj::opacity,
                              load_u32(rdram, active ? opacity_active : opacity_inactive));
                }
            }
            // Apart from the unscaled value, layout runs the default handler and then multiplies
            // the item's and the image's effective opacity by progress.
            if (progress != load_f32(rdram, highlight_unscaled)) {
                call(rdram, ctx, obj_call_handler, {obj, msg, a2, a3});
                if (image != 0)
                    store_f32(rdram, image + uiobj::eff_opacity,
                              load_f32(rdram, image + uiobj::eff_opacity) * progress);
                store_f32(rdram, obj + uiobj::eff_opacity, load_f32(rdram, obj + uiobj::eff_opacity) * progress);
                result = 1;
            }
            break;
        }
        case uimsg::draw: {
            // Draws the highlight image frame at the item's position, after the default draw,
            // unless progress equals the hidden value.
            const float hidden = load_f32(rdram, highlight_hidden);
            if (progress == hidden) break;
            call(rdram, ctx, obj_call_handler, {obj, msg, a2, a3});
            call(rdram, ctx, gfx2d_draw_image_at,
                 {load_u32(rdram, local + item::image),
                  static_cast<std::uint32_t>(abi::truncate_to_s32(load_f32(rdram, local + item::frame))),
                  obj + uiobj::x, bits(hidden - progress), highlight_tint});
            break;
        }
        // Only action_b confirms an item. A locked item returns from confirm_item without any
        // effect.
        case uimsg::action_b:
            confirm_item(rdram, ctx, obj);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
