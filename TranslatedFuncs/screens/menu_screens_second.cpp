// Three menu screens of the common shape (a plain one, one with a ticker and a countdown, and
// one whose items start the next steps), their creator, and three rows: the video mode, which
// switches only where the console has more than 4 MB and not again within its cooldown, the
// four-value setting, which wraps, and the text that reports the first player's count.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "menu_screen_common.hpp"
#include "menu_screen_records.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ms = menu_screen;
namespace gs = game_state;

// Template table and entry count that ui_obj_create builds the screen tree from.
constexpr std::uint32_t templates = 0x00433910;
constexpr std::uint32_t template_count = 11;
// Help pairs of the timed screen, handed to its shared cases; the plain and choice screens pass
// no_help instead.
constexpr std::uint32_t timed_help_pairs = 0x800F6E3C;

// The timed screen's ticker is created with id 2, and restart_ticker finds it again by the same id
// on button messages.
constexpr std::uint32_t ticker_id = 2;
constexpr std::uint32_t timed_ticker_partner = 0;

// The choice screen: its two items whose texts change for a player with the byte +0x6E1 set,
// the items that start something and the steps they defer.
constexpr std::uint32_t choice_item_a = 2;
constexpr std::uint32_t choice_item_b = 3;
constexpr std::uint32_t choice_text_a = 0x004132C8;
constexpr std::uint32_t choice_text_b = 0x004132D8;
constexpr std::uint32_t choice_marker_id = 29;
constexpr std::uint32_t leaf_intro = 5;
constexpr std::uint32_t leaf_open_screens = 4;
constexpr std::uint32_t intro_step = 0x0041828C;
constexpr std::uint32_t screen_eight_step = 0x00418970;
constexpr std::uint32_t cursor_screen_step = 0x004193DC;

// The rows.
constexpr std::uint32_t video_mode_labels = 0x800F6E20;  // word per mode
constexpr std::uint32_t four_value_labels = 0x800F6E2C;  // word per value
constexpr std::uint32_t video_label_id = 5;
constexpr std::uint32_t four_value_label_id = 6;
constexpr std::uint32_t video_row_first_delay = 0x800F6ECC;  // f32
constexpr std::uint32_t video_row_cooldown = 0x800F6ED0;     // f32
constexpr std::uint32_t smallest_memory_bytes = 0x400000;
constexpr std::int32_t last_video_mode = 2;
constexpr std::int32_t last_four_value = 3;

// The count text.
constexpr std::uint32_t format_one = 0x800F6EE0;
constexpr std::uint32_t format_many = 0x800F6EF8;
constexpr std::uint32_t format_none = 0x800F6F10;
constexpr std::uint32_t text_more_choices = 0x800F6F24;

using screen_helpers::call;

// Reinterprets a signed value as the unsigned word that call arguments take, so -1 becomes
// 0xFFFFFFFF.
std::uint32_t u(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// -1 for a step left, +1 for a step right, wrapping within 0..last.
std::int32_t stepped(std::int32_t value, std::uint32_t msg, std::int32_t last) {
    // Any message other than navigate_right steps down. With last 2, stepping left from 0 gives
    // -1, which wraps to 2; stepping right from 2 gives 3, which wraps to 0.
    const std::int32_t next = value + (msg == uimsg::navigate_right ? 1 : -1);
    if (next < 0) return last;
    if (next > last) return 0;
    return next;
}

void video_mode_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t row, std::uint32_t msg) {
    // Consoles with 0x400000 bytes or less never switch; exactly 4 MB counts as too small.
    if (call(rdram, ctx, util_mem_size, {}) <= smallest_memory_bytes) return;
    // The row's timer serves as the wait: any positive value left from the first delay or the last
    // switch blocks the step.
    if (vexo::load_f32(rdram, row + uiobj::timer) > 0.0f) return;
    const auto mode = static_cast<std::int32_t>(call(rdram, ctx, video_mode_word, {}));
    // The step starts from the mode video_mode_word reports, not from the saved option byte.
    call(rdram, ctx, vmode_request, {u(stepped(mode, msg, last_video_mode))});
    // video_mode_word is read again after the request, so the saved option holds whatever it
    // reports then, narrowed to a byte.
    vexo::store_u8(rdram, gs::option_video_mode, static_cast<std::uint8_t>(call(rdram, ctx, video_mode_word, {})));
    // Copies the cooldown float's raw bits into the timer, which restarts the wait.
    vexo::store_u32(rdram, row + uiobj::timer, vexo::load_u32(rdram, video_row_cooldown));
    call(rdram, ctx, ui_play_sound_516, {});
}

void show_label(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t row, std::uint32_t label_id,
                std::uint32_t label_words, std::uint32_t index) {
    // The label is found among the row's objects by id. index selects a 4-byte word of
    // label_words; for example, index 2 reads label_words + 8.
    const std::uint32_t label = call(rdram, ctx, obj_find_by_id, {row, label_id});
    call(rdram, ctx, ui_obj_set_word_38, {label, vexo::load_u32(rdram, label_words + 4 * index)});
}

}  // namespace

GAME_FUNCTION(scr_tree_create_c) {
    // Builds the screen from its eleven templates and returns the created object as the handler
    // result.
    vexo::return_s32(ctx, static_cast<std::int32_t>(call(rdram, ctx, ui_obj_create, {templates, template_count, 0})));
}

GAME_FUNCTION(scr_menu_plain_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    // Starts unconsumed; only the changed case or shared_cases set it before finish.
    std::uint32_t handled = 0;
    if (msg == uimsg::activate) {
        // Activation sets up the common parts; the plain screen passes 0 as the last common_a
        // argument, where the timed and choice screens pass 1.
        call(rdram, ctx, ui_handler_common_a, {screen, 0, 0, 1, 0, 0, 0});
        call(rdram, ctx, ui_handler_common_c, {screen, 0, 1, 0, 0});
    } else if (msg == uimsg::changed) {
        // On changed, closing starts with msg_closing_done as its follow-up message, and the
        // message is consumed.
        call(rdram, ctx, ui_handler_common_b, {screen, 0, 0, ms::msg_closing_done, 0, 0});
        handled = 1;
    } else {
        // Every other message goes to the shared cases without help text, and they may set
        // handled.
        menu_common::shared_cases(rdram, ctx, screen, msg, a2, a3, menu_common::no_help,
                                  menu_common::Closing::removes_then_runs, handled);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(ms::finish(rdram, ctx, screen, handled, msg, a2, a3)));
}

GAME_FUNCTION(scr_menu_timed_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    std::uint32_t handled = 0;
    switch (msg) {
        case uimsg::activate: {
            call(rdram, ctx, ui_handler_common_a, {screen, 0, 0, 1, 0, 0, 1});
            call(rdram, ctx, ui_handler_common_c, {screen, 1, 1, 0, 1});
            // A ticker with id 2 and a float argument of -1.0 is created and attached to the
            // screen, and the screen timer then starts at 0.
            const std::uint32_t ticker =
                call(rdram, ctx, ui_ticker_create,
                     {ticker_id, screen, timed_ticker_partner, std::bit_cast<std::uint32_t>(-1.0f)});
            call(rdram, ctx, ui_obj_attach, {screen, ticker});
            vexo::store_f32(rdram, screen + uiobj::timer, 0.0f);
            break;
        }
        case uimsg::changed:
            call(rdram, ctx, ui_handler_common_b, {screen, 0, 0, ms::msg_closing_done, 0, 1});
            handled = 1;
            break;
        case uimsg::button_down:
        case uimsg::button_up:
            // Any button press or release restarts the ticker and puts the screen timer back to 0.
            menu_common::restart_ticker(rdram, ctx, screen, ticker_id);
            vexo::store_f32(rdram, screen + uiobj::timer, 0.0f);
            break;
        case uimsg::timer_expired:
            // On expiry the screen gets the same left_backwards read-modify-write as
            // mark_left_backwards, and only then is obj_send_message3 sent to it.
            vexo::store_u32(rdram, screen + ms::close_flags,
                            vexo::load_u32(rdram, screen + ms::close_flags) | ms::left_backwards);
            call(rdram, ctx, obj_send_message3, {screen});
            break;
        default:
            menu_common::shared_cases(rdram, ctx, screen, msg, a2, a3, timed_help_pairs,
                                      menu_common::Closing::removes_then_runs, handled);
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(ms::finish(rdram, ctx, screen, handled, msg, a2, a3)));
}

GAME_FUNCTION(scr_menu_choice_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    std::uint32_t handled = 0;
    switch (msg) {
        case uimsg::activate: {
            // The word at table index 0 is taken as a large record and checked for 0 before its
            // byte is read.
            const std::uint32_t player = call(rdram, ctx, table_word_at, {0});
            call(rdram, ctx, ui_handler_common_a, {screen, 0, choice_marker_id, 1, 0, 1, 1});
            call(rdram, ctx, ui_handler_common_c, {screen, 1, 0, 1, 1});
            // Items 2 and 3 are relabelled only when that record exists and its byte_6e1 is
            // non-zero; a missing item is skipped on its own.
            if (player != 0 && vexo::load_u8(rdram, player + bigrec::byte_6e1) != 0) {
                const std::uint32_t a = call(rdram, ctx, ui_obj_find_descendant, {screen, choice_item_a});
                if (a != 0) vexo::store_u32(rdram, a + uiobj::text2, choice_text_a);
                const std::uint32_t b = call(rdram, ctx, ui_obj_find_descendant, {screen, choice_item_b});
                if (b != 0) vexo::store_u32(rdram, b + uiobj::text2, choice_text_b);
            }
            break;
        }
        case uimsg::changed:
            // Left unconsumed: the object core's own closing follows.
            call(rdram, ctx, ui_handler_common_b, {screen, 0, 0, ms::msg_closing_done, 1, 1});
            break;
        case uimsg::action_a:
        case uimsg::action_b: {
            const std::uint32_t leaf = call(rdram, ctx, obj_focus_leaf, {screen});
            // With no focused leaf the id is 0, which matches neither branch, so the action does
            // nothing.
            const std::uint32_t id = leaf != 0 ? vexo::load_u32(rdram, leaf + uiobj::id) : 0;
            if (id == leaf_intro) {
                // The intro step is queued before obj_send_message3 goes to the screen.
                call(rdram, ctx, ui_defer_call, {intro_step});
                call(rdram, ctx, obj_send_message3, {screen});
            } else if (id == leaf_open_screens) {
                // Deferred calls run last first: the cursor screen opens before screen eight.
                call(rdram, ctx, ui_defer_call, {screen_eight_step});
                call(rdram, ctx, ui_defer_call, {cursor_screen_step});
                call(rdram, ctx, obj_send_message3, {screen});
            }
            break;
        }
        default:
            menu_common::shared_cases(rdram, ctx, screen, msg, a2, a3, menu_common::no_help,
                                      menu_common::Closing::removes_then_runs, handled);
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(ms::finish(rdram, ctx, screen, handled, msg, a2, a3)));
}

GAME_FUNCTION(scr_video_mode_row_handler) {
    const std::uint32_t row = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::create) {
        // On create, the row timer starts at the first delay, so a switch cannot happen until it
        // has run out.
        vexo::store_u32(rdram, row + uiobj::timer, vexo::load_u32(rdram, video_row_first_delay));
    } else if (msg == uimsg::layout) {
        // Each layout shows the label of the mode video_mode_word reports, not the saved option
        // byte.
        show_label(rdram, ctx, row, video_label_id, video_mode_labels, call(rdram, ctx, video_mode_word, {}));
    } else if (msg == uimsg::navigate_left || msg == uimsg::navigate_right) {
        video_mode_step(rdram, ctx, row, msg);
    }
    // Both row handlers return 0 for every message.
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_four_value_row_handler) {
    const std::uint32_t row = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::layout) {
        show_label(rdram, ctx, row, four_value_label_id, four_value_labels,
                   vexo::load_u8(rdram, gs::option_team_markers));
    } else if (msg == uimsg::navigate_left || msg == uimsg::navigate_right) {
        // Steps the team-marker option through 0..3 with wrap (3 right becomes 0, 0 left becomes
        // 3); unlike the video row, there is no memory check or cooldown.
        const std::int32_t value = stepped(vexo::load_u8(rdram, gs::option_team_markers), msg, last_four_value);
        vexo::store_u8(rdram, gs::option_team_markers, static_cast<std::uint8_t>(value));
        call(rdram, ctx, ui_play_sound_516, {});
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_count_text_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Only activate builds the text; every other message returns 0 at once.
    if (vexo::arg_u32(ctx, 1) != uimsg::activate) return vexo::return_s32(ctx, 0);
    const std::uint32_t player = call(rdram, ctx, table_word_at, {0});
    // The text is allocated before the player check, so with no player it is left as allocated and
    // unformatted.
    const std::uint32_t text = call(rdram, ctx, obj_alloc_text, {obj, 0});
    if (player != 0) {
        // The signed 16-bit total chooses the format: exactly 1 uses format_one with a literal 1,
        // 2 or more uses format_many, and 0 or a negative value uses format_none.
        const std::int32_t count = vexo::load_s16(rdram, player + bigrec::point_entry_total);
        if (count == 1) {
            call(rdram, ctx, sprintf, {text, format_one, 1});
        } else if (count >= 2) {
            call(rdram, ctx, sprintf, {text, format_many, u(count)});
        } else {
            // sprintf returns the number of characters written, so text + n appends the extra text
            // right after the none text; this happens only when state_menu_choice is above 1.
            const std::uint32_t n = call(rdram, ctx, sprintf, {text, format_none, u(count)});
            if (vexo::load_u32(rdram, gs::state_menu_choice) > 1)
                call(rdram, ctx, sprintf, {text + n, text_more_choices});
        }
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
