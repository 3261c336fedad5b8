// The roster choice screen: the single player picks one of the first two roster entries. The
// focus alone writes the choice and its name into the profile record; a picture and the name
// follow it, and leaving forward runs the chosen entry's own front-end action first.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "menu_screen_common.hpp"
#include "menu_screen_records.hpp"
#include "menu_screen_steps.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ms = menu_screen;
namespace slot = player_slot;
using ms::call;

// The template table and count that scr_roster_create_a passes to ui_obj_create; variant b below
// builds from 8 templates instead of 7.
constexpr std::uint32_t templates_a = 0x00436B2C;
constexpr std::uint32_t template_count_a = 7;
constexpr std::uint32_t templates_b = 0x00436D78;
constexpr std::uint32_t template_count_b = 8;

constexpr std::uint32_t choice = slot::profile + slot::marker;  // u8, roster id 1 or 2
constexpr std::uint32_t name = slot::profile + slot::name;
constexpr std::uint32_t first_choice_item = 5;  // the other choice item picks the second entry
constexpr std::uint32_t waving_id = 3;
constexpr std::uint32_t roster_name_word = 0x08;  // in the data find_record28 returns

// Pictures of the two entries (game data), and the style bit that sets the second entry's name
// apart.
constexpr std::uint32_t picture_first = 0x0040F678;
constexpr std::uint32_t picture_second = 0x0040F820;
// The name handler clears this bit in the name object's style when the choice byte is 1 and sets
// it for any other value.
constexpr std::uint32_t second_name_style = 0x8;

// Front-end actions run on leaving.
constexpr std::uint32_t back_to_menu = 0x0021EB90;
// A forward leave queues this first and the chosen entry's action after it; the newer entry runs
// first, so the entry's action comes before the fade reset.
constexpr std::uint32_t fade_reset = 0x004199F4;
constexpr std::uint32_t first_entry_action = 0x0021ECDC;
constexpr std::uint32_t second_entry_action = 0x0021ED08;

using screen_helpers::bits;

// Stores the id first, then fetches that entry's record through find_record28. The word at offset
// 0x08 is passed through ptr_or_default, and the text is copied into the profile's name buffer, so
// choice and name change together. For id 2: the byte becomes 2, the record is find_record28(2),
// and its name text lands in the profile.
void choose(std::uint8_t* rdram, MipsContext* ctx, std::uint8_t roster_id) {
    vexo::store_u8(rdram, choice, roster_id);
    const std::uint32_t rec = call(rdram, ctx, find_record28, {roster_id});
    const std::uint32_t text = call(rdram, ctx, ptr_or_default, {vexo::load_u32(rdram, rec + roster_name_word)});
    call(rdram, ctx, strcpy, {name, text});
}

// Only a stored 2 counts as the second entry; any other byte reads as the first here.
bool second_chosen(const std::uint8_t* rdram) { return vexo::load_u8(rdram, choice) == 2; }

// Queues actions on the deferred-call stack, runs them, and only then marks the screen removed. A
// backwards leave queues just back_to_menu; a forward leave queues the fade reset and then the
// action matching the stored choice.
void leave(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen) {
    if (ms::left_backwards_set(rdram, screen)) {
        call(rdram, ctx, ui_defer_call, {back_to_menu});
    } else {
        call(rdram, ctx, ui_defer_call, {fade_reset});
        call(rdram, ctx, ui_defer_call, {second_chosen(rdram) ? second_entry_action : first_entry_action});
    }
    call(rdram, ctx, ui_run_deferred, {});
    call(rdram, ctx, ui_obj_mark_removed, {screen});
}

}  // namespace

GAME_FUNCTION(scr_roster_create_a) {
    vexo::return_s32(ctx,
                     static_cast<std::int32_t>(call(rdram, ctx, ui_obj_create, {templates_a, template_count_a, 0})));
}

GAME_FUNCTION(scr_roster_create_b) {
    vexo::return_s32(ctx,
                     static_cast<std::int32_t>(call(rdram, ctx, ui_obj_create, {templates_b, template_count_b, 0})));
}

GAME_FUNCTION(scr_roster_choice_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    std::uint32_t handled = 0;
    if (msg == uimsg::activate) {
        // On opening, choose re-runs with the stored choice folded to 1 or 2, so the name buffer
        // matches the choice before any item gains focus.
        call(rdram, ctx, ui_handler_common_a, {screen, 1, 0, 1, 0, 2, 1});
        call(rdram, ctx, ui_handler_common_c, {screen, 0, 3, 2, 1});
        choose(rdram, ctx, second_chosen(rdram) ? 2 : 1);
    } else if (msg == uimsg::changed) {
        // Starts the framework's close with ms::msg_closing_done as the follow-up message, which
        // later reaches the leave branch below.
        call(rdram, ctx, ui_handler_common_b, {screen, 1, 0, ms::msg_closing_done, 2, 1});
        handled = 1;
    } else if (msg == uimsg::draw) {
        // Side markers are drawn only when the child with id 3 exists, at its position and with
        // its effective opacity.
        const std::uint32_t child = call(rdram, ctx, ui_obj_find_descendant, {screen, waving_id});
        if (child != 0)
            call(rdram, ctx, ui_draw_side_markers,
                 {child + uiobj::x, bits(0.1f), bits(0.5f), vexo::load_u32(rdram, child + uiobj::eff_opacity), 1, 1, 1,
                  1});
    } else if (msg == uimsg::action_a || msg == uimsg::action_b) {
        // The message's third argument is kept in ui_bigrec_key before the screen gets the same
        // obj_send_message3 call the backwards action sends.
        vexo::store_u32(rdram, ms::ui_bigrec_key, a2);
        call(rdram, ctx, obj_send_message3, {screen});
    } else if (msg == uimsg::action_c) {
        // The mark must be set before the close begins, because leave reads it when
        // msg_closing_done arrives.
        ms::mark_left_backwards(rdram, screen);
        handled = 1;
        call(rdram, ctx, obj_send_message3, {screen});
    } else if (msg == ms::msg_closing_done) {
        leave(rdram, ctx, screen);
    } else {
        // Any other message goes to the shared menu cases with no help text; those cases may set
        // handled through the reference.
        menu_common::shared_cases(rdram, ctx, screen, msg, a2, a3, menu_common::no_help, menu_common::Closing::own,
                                  handled);
    }
    // Every branch ends here, and the handled flag and the original arguments go to the shared
    // finish.
    vexo::return_s32(ctx, static_cast<std::int32_t>(ms::finish(rdram, ctx, screen, handled, msg, a2, a3)));
}

GAME_FUNCTION(scr_roster_item_handler) {
    const std::uint32_t item = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::focus_gained)
        choose(rdram, ctx, vexo::load_u32(rdram, item + uiobj::id) == first_choice_item ? 1 : 2);
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_roster_choice_picture_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout)
        vexo::store_u32(rdram, obj + uiobj::text2, vexo::load_u8(rdram, choice) == 1 ? picture_first : picture_second);
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_roster_name_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout) {
        // The name object points at the profile's name buffer, so it shows whatever choose last
        // copied there.
        vexo::store_u32(rdram, obj + uiobj::text, name);
        const std::uint32_t style = vexo::load_u32(rdram, obj + uiobj::style);
        vexo::store_u32(rdram, obj + uiobj::style,
                        vexo::load_u8(rdram, choice) == 1 ? style & ~second_name_style : style | second_name_style);
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
